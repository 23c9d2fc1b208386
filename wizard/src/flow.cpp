// The wizard's page flow and the checks of its folder and address pages.
#include "wizard/wizard.h"
#include "platform/system.h"

#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "platform/codepage.h"
#include "platform/desktop.h"
#include "platform/drives.h"
#include "platform/fs.h"

#include <cctype>
#include <cstdlib>

namespace wizard {

const char* const kCaption = "Quorvel Configuration Wizard";
const char* const kCancelQuestion = "Are you sure you want to cancel Quorvel configuration?";

namespace {

std::string trimmed(std::string_view s) { return std::string(cmnTrimBlanks(s)); }

// Plain decimal digits, at least one.
bool numeric(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Splits a folder path into parent and name at its last "\". A path right
// under a drive root ("C:\web") has the parent "C:"; one without any "\"
// ("C:", "web") has none and is never found.
bool splitFolder(std::string_view path, std::string& parent, std::string& name) {
    // The last backslash splits the path, so "C:\web\site" gives the parent "C:\web" and the name
    // "site"; a trailing backslash ("C:\web\") leaves an empty name and fails, which is why
    // folderBoxGiven drops one first.
    const size_t cut = path.rfind('\\');
    if (cut == std::string_view::npos) return false;
    parent = std::string(path.substr(0, cut));
    name = std::string(path.substr(cut + 1));
    return !name.empty();
}

// A drive's root folder as a box holds it once its trailing "\" is dropped
// ("C:").
bool driveRoot(std::string_view path) {
    // Only the bare two-character form passes: "C:\" is three characters and does not, and
    // wcpBoxFolder is what turns it into "C:".
    return path.size() == 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A folder a box names is found as the file manager finds a folder: a
// name's trailing blanks and dots do not count ("htdocs " is "htdocs"), and
// a symbolic link at its end is followed to the folder it stands for (a web
// server's folders are often links). The letter case of its name must be
// that on disk.
bool folderThere(std::string_view path) {
    // A drive's root is there with its drive; what it may hold is the
    // place check's to say.
    if (driveRoot(path)) return platform::fs::folderExists(std::string(path) + "\\");
    std::string parent, name;
    // A path with no backslash, such as a relative "web", is never found here.
    if (!splitFolder(path, parent, name)) return false;
    platform::fs::EntryInfo found;
    // The entry is looked up with the third argument true, and its name must equal storedName of
    // the typed name, so a name typed in a letter case that differs from the one stat reports is
    // not found.
    return platform::fs::stat(path, found, true).ok() && found.isDirectory() &&
           found.name == platform::fs::storedName(name);
}

// The message for a folder that is not there. A name whose trailing blanks
// or dots would make it look there says what it names instead.
std::string notThere(const std::string& path) {
    std::string parent, name;
    // A name made only of blanks or dots has an empty stored name and gets the plain message;
    // "C:\web\htdocs." gets the longer one, which names "C:\web\htdocs".
    if (splitFolder(path, parent, name) && platform::fs::storedName(name) != name &&
        !platform::fs::storedName(name).empty()) {
        return "\"" + path + "\" does not exist: a name's trailing blanks and dots do not count, so it names \"" +
               parent + "\\" + std::string(platform::fs::storedName(name)) + "\".";
    }
    // wcpFolderShown gives a bare drive its backslash back, so "C:" is reported as "C:\".
    return "\"" + wcpFolderShown(path) + "\" does not exist.";
}

} // namespace

std::string wcpBoxFolder(std::string folder) {
    // Only an exact drive root such as "C:\" is shortened, to "C:"; "C:\web\" is returned
    // unchanged. wcpFolderShown undoes this, so "C:\" -> "C:" -> "C:\".
    if (folder.size() == 3 && folder.back() == '\\' && driveRoot(std::string_view(folder).substr(0, 2)))
        folder.pop_back();
    return folder;
}

std::string wcpFolderShown(std::string_view folder) {
    std::string shown(folder);
    if (driveRoot(shown)) shown += '\\';
    return shown;
}

// A path that windowsPathFromEntered accepts is used as it returns it; any other text is taken as
// UTF-8 box text and converted to the ANSI code page that the checks and files use. wcpShownText
// goes the other way.
std::string wcpFolderFromBox(std::string_view shown) {
    // Typed or picked, a folder is read the same way.
    if (auto windows = platform::windowsPathFromEntered(shown)) return std::move(*windows);
    return platform::utf8ToAnsi(shown);
}

std::string wcpShownText(std::string_view value) { return platform::ansiToUtf8(value); }

int32_t wcpFolderMissing(std::string_view parent, std::string_view name) {
    // An empty name counts as missing, so the parent alone never passes.
    if (name.empty()) return 1;
    std::string path(parent);
    path += '\\';
    path += name;
    const auto onDisk = platform::fs::folderNameOnDisk(path);
    // Returns 0 for present and 1 for missing. The name on disk must equal the asked name exactly,
    // so one that differs only in letter case counts as missing.
    return onDisk && *onDisk == name ? 0 : 1;
}

int32_t wcpFileMissing(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += '\\';
    path += name;
    const auto onDisk = platform::fs::fileNameOnDisk(path);
    // Like wcpFolderMissing, this returns 0 only when the file's name on disk matches exactly.
    return onDisk && *onDisk == name ? 0 : 1;
}

Buttons wcfButtonsFor(int16_t page) {
    const ButtonState yesYes{true, true, true}, yesNo{true, false, true}, noNo{false, false, true},
        hidden{false, false, false};
    // Finish and Error share one row, and any page not named here takes the default row; buttons()
    // can only turn Finish off on top of these.
    switch (page) {
    case kPageWelcome: return {yesYes, noNo, yesNo, hidden};
    case kPageAction: return {noNo, yesNo, yesNo, hidden};
    case kPageFinish:
    case kPageError: return {hidden, noNo, noNo, yesYes};
    default: return {yesYes, yesNo, yesNo, hidden};
    }
}

void selectOption(Form& f, ServerExistOption which) {
    // Exactly one flag of the group is set, like a radio group; a value outside the four clears
    // all of them.
    f.optInstalledIIS = which == ServerExistOption::IIS;
    f.optInstalledApache = which == ServerExistOption::Apache;
    f.optInstalledOther = which == ServerExistOption::Other;
    f.optInstalledNothing = which == ServerExistOption::Nothing;
}

void selectOption(Form& f, ServerInstallOption which) {
    f.optInstallingIIS = which == ServerInstallOption::IIS;
    f.optInstallingApache = which == ServerInstallOption::Apache;
    f.optInstallingOther = which == ServerInstallOption::Other;
    f.optInstallingAnyone = which == ServerInstallOption::Anyone;
}

void selectUrlOption(Form& f, bool siteRoot) {
    // The two URL flags are always kept opposite.
    f.optUrlDefault = siteRoot;
    f.optUrlQv = !siteRoot;
}

Wizard::Wizard(std::string folder, Hooks hooks) : hooks_(std::move(hooks)) {
    InstallFolders folders = installFoldersOf(std::move(folder));
    programFolder = std::move(folders.programFolder);
    installRoot = std::move(folders.installRoot);
    // -1 marks an empty slot of the page stack; start() clears the stack again before it uses it.
    pageStack_.fill(-1);
    form.lblErrInstruction = "The installation is not correct, please try the installation again, or send email to " +
                             supportAddress() + ". Click on Finish to exit.";
    // The administrator password is taken from the environment only when that variable is set;
    // otherwise the member keeps what it held.
    if (auto pw = platform::environment("QUORVEL_ADMIN_PASSWORD")) adminPassword = *pw;
}

std::string Wizard::helpAddress(std::string_view path) {
    const auto site = platform::environment("QUORVEL_HELP_SITE");
    // An empty variable counts as unset and gives the default.
    std::string base = site && !site->empty() ? *site : "https://quorvel.org";
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + std::string(path);
}

void wcpUrlOpen(std::string_view address) { platform::openWithDesktop(address); }

std::string Wizard::supportAddress() {
    const auto address = platform::environment("QUORVEL_SUPPORT_EMAIL");
    // As in helpAddress, an empty value falls back to the default.
    return address && !address->empty() ? *address : "support@quorvel.org";
}

void Wizard::showMessage(const std::string& text) {
    // An unset hook turns the call into nothing, so the flow also runs without a window.
    if (hooks_.message) hooks_.message(text);
}

void Wizard::refresh() {
    if (hooks_.repaint) hooks_.repaint();
}

void Wizard::push(int16_t p) {
    // top_ indexes the current page in the fixed-size stack. On a full stack the push is dropped
    // without a message and the current page stays.
    if (top_ + 1 >= int16_t(pageStack_.size())) return;
    ++top_;
    pageStack_[size_t(top_)] = p;
    refresh();
}

Buttons Wizard::buttons() const {
    Buttons b = wcfButtonsFor(page());
    // finishEnabled can only disable Finish; it never shows it on a page whose row hides it.
    if (!form.finishEnabled) b.finish.enabled = false;
    return b;
}

void Wizard::start() {
    // The log folder is set first, so that anything logged while reading the records lands under
    // installRoot.
    logFolderSet(installRoot + "\\log");
    pageStack_.fill(-1);
    form.cmdNew = form.cmdUpgrade = form.cmdModify = form.cmdBackup = form.cmdDelete = ActionButton{};
    top_ = 0;
    // Reading the records file fills install; the welcome text chosen next depends on whether it
    // holds records.
    if (wcpConfigInstallRead(programFolder + "\\qvi", "cfg", installRoot, install) == 0) {
        pageStack_[0] = kPageWelcome;
        wcfWelcomeTextSet();
    } else {
        pageStack_[0] = kPageError;
        // A failed read makes the error page the only page on the stack, and Next then acts as
        // Finish.
        form.finishAtNext = true;
    }
    refresh();
}

void Wizard::wcfWelcomeTextSet() {
    form.lblInstruction0 =
        install.records.empty()
            ? "The Configuration Wizard will help you for the initail configuration to make the Quorvel work "
              "properly. Click on Next to contihue or Cancel to exit the Configuration Wizard."
            : "The Configuration Wizard will help you for the modifying, backing up, or deleting current "
              "configuration. Click on Next to contihue or Cancel to exit the Configuration Wizard.";
}

void Wizard::wcfActionPageSet() {
    const auto set = [](ActionButton& b, bool on) { b.enabled = b.visible = b.labelVisible = on; };
    // Mode 1 offers only New and Upgrade, and mode 2 offers only Modify, Backup and Delete. Any
    // other mode leaves the buttons as start() reset them.
    if (mode == 1) {
        set(form.cmdNew, true);
        set(form.cmdUpgrade, true);
        set(form.cmdModify, false);
        set(form.cmdBackup, false);
        set(form.cmdDelete, false);
        form.lblDescription13 = "New or Upgrading";
        form.lblInstruction13 =
            "Click on New, or Upgrading to continue, click on Back to previous, or click on Cancel to exit";
    } else if (mode == 2) {
        set(form.cmdNew, false);
        set(form.cmdUpgrade, false);
        set(form.cmdModify, true);
        set(form.cmdBackup, true);
        set(form.cmdDelete, true);
        form.lblDescription13 = "Modification, Backing Up, or Deletion";
        form.lblInstruction13 =
            "Click on Midify, Backup, or Delete to continue, click on Back to previous, or click on Cancel to exit";
    }
}

void Wizard::wcfConfirmTextSet() {
    // An action outside these five leaves the previous confirmation text.
    switch (action) {
    case kActionNew:
    case kActionModify:
    case kActionUpgrade:
        form.lblInstruction10 = "Configuration Wizard is going to write settings to disk and copy files to web "
                                "server's folders. Click on Next to continue, or click on Cancel to exit.";
        break;
    case kActionBackup:
        form.lblInstruction10 = "Configuration Wizard is going to backup settings to disk. Click on Next to "
                                "continue, or click on Cancel to exit.";
        break;
    case kActionDelete:
        form.lblInstruction10 = "Configuration Wizard is going to delete settings from disk and files to web "
                                "server's folders. Click on Next to continue, or click on Cancel to exit.";
        break;
    default: break;
    }
}

void Wizard::wcfErrorTextSet() {
    // This replaces the text that the constructor set. clickUpgrade uses it when the backed-up
    // records cannot be used.
    form.lblErrInstruction = "The previous settings are not available, click on Help for detailed instructions "
                             "to get upgrading done.";
    form.cmdHelpUpgradeVisible = true;
}

ServerKind Wizard::serverKind() const {
    // The installed-server choices win. With none of them and Nothing unset, the kind is None.
    // Only with Nothing set do the installing choices decide, and there Anyone counts as Apache,
    // matching next(), which sends Anyone to the Apache install page.
    if (form.optInstalledApache) return ServerKind::Apache;
    if (form.optInstalledIIS) return ServerKind::IIS;
    if (form.optInstalledOther) return ServerKind::Other;
    if (!form.optInstalledNothing) return ServerKind::None;
    if (form.optInstallingApache || form.optInstallingAnyone) return ServerKind::Apache;
    if (form.optInstallingIIS) return ServerKind::IIS;
    if (form.optInstallingOther) return ServerKind::Other;
    return ServerKind::None;
}

void Wizard::next() {
    const int16_t p = page();
    int16_t to = -1;
    switch (p) {
    case kPageWelcome:
        // Records already present lead to mode 2. Otherwise a backup file under cfg\original leads
        // to mode 1, which offers Upgrade. With neither, New is the only action and the server
        // pages follow at once.
        if (!install.records.empty()) {
            mode = 2;
            wcfActionPageSet();
            to = kPageAction;
        } else if (wcpFileMissing(installRoot + "\\cfg\\original", "quorvel.bak") == 0) {
            mode = 1;
            wcfActionPageSet();
            to = kPageAction;
        } else {
            action = kActionNew;
            to = kPageServerExist;
        }
        break;
    case kPageServerExist:
        // With no choice made, the message is shown and `to` stays -1, so the page does not
        // change.
        if (form.optInstalledIIS || form.optInstalledApache || form.optInstalledOther) to = kPageAccessQorvel;
        else if (form.optInstalledNothing) to = kPageServerInstall;
        else showMessage("Please select one of four choices.");
        break;
    case kPageServerInstall:
        if (form.optInstallingIIS) to = kPageInstallIIS;
        else if (form.optInstallingApache) to = kPageServerInstallApache;
        else if (form.optInstallingOther) to = kPageInstallOtherServer;
        else if (form.optInstallingAnyone) to = kPageServerInstallApache;
        else showMessage("Please select one of four options.");
        break;
    case kPageServerInstallApache:
    case kPageInstallIIS:
    case kPageInstallOtherServer: to = kPageAccessQorvel; break;
    case kPageAccessQorvel:
        // Both URL flags unset means that neither option was picked; fillFromRecord may already
        // have set one for Modify.
        if (!form.optUrlDefault && !form.optUrlQv) {
            showMessage("Please select one of two options.");
            break;
        }
        switch (serverKind()) {
        case ServerKind::Apache:
            // The defaults fill only empty boxes, so folders typed earlier or loaded by Modify are
            // kept.
            wcfFolderDefaults4Apache();
            to = kPageApacheFolders;
            break;
        case ServerKind::IIS:
            wcfFolderDefaults4IIS();
            to = kPageIISFolders;
            break;
        case ServerKind::Other: to = kPageOthersFolders; break;
        // None here means Nothing was chosen on the first page without an install choice, for
        // example after Back.
        case ServerKind::None: showMessage("Please select one of four choices."); break;
        }
        break;
    case kPageApacheFolders:
    case kPageIISFolders:
    case kPageOthersFolders:
        if (wcfFoldersValidate() == 0) to = kPageIPAddressAndPort;
        break;
    case kPageIPAddressAndPort:
        if (wcfWebsiteValidate() == 0) {
            wcfConfirmTextSet();
            to = kPageWritingConfirm;
        }
        break;
    case kPageWritingConfirm:
        // finishAtNext is set before the push, so the finish page is already in that state when
        // push repaints it.
        form.finishAtNext = true;
        to = kPageFinish;
        break;
    default: break;
    }
    // A failed check or a missing choice leaves `to` at -1, and the wizard stays on its page.
    if (to < 0) return;
    push(to);
    // The action runs only after the finish page has been pushed and repainted.
    if (to == kPageFinish) wcpActionRun();
}

void Wizard::back() {
    // Back does nothing while its button is disabled or on the first page. Form values are kept,
    // so going forward again shows what was entered.
    if (!buttons().back.enabled || top_ == 0) return;
    // The left slot is reset to -1, so the stack holds only the pages still on the path.
    pageStack_[size_t(top_)] = -1;
    --top_;
    refresh();
}

void Wizard::clickNew() {
    // Each action button answers only on the action page and only while enabled, so a call from
    // any other page does nothing.
    if (page() != kPageAction || !form.cmdNew.enabled) return;
    action = kActionNew;
    push(kPageServerExist);
}

void Wizard::fillFromRecord(const InstallRecord& r) {
    // recordFromForm stores each folder with a trailing backslash. What beforeLastBackslash
    // returns goes through wcpFolderShown, so a bare drive gets its backslash back for the box.
    const std::string home = wcpFolderShown(beforeLastBackslash(r.folderHome));
    const std::string scripts = wcpFolderShown(beforeLastBackslash(r.folderScripts));
    // The codes match recordFromForm: "0" is IIS, "1" is Apache and "2" is Other. Any other code
    // leaves the server options as they were, as "0"/"1" do for the URL option.
    if (r.serverKind == "1") {
        selectOption(form, ServerExistOption::Apache);
        form.txtFolderHomeApache = home;
        form.txtFolderScriptsApache = scripts;
    } else if (r.serverKind == "0") {
        selectOption(form, ServerExistOption::IIS);
        form.txtFolderHomeIIS = home;
        form.txtFolderScriptsIIS = scripts;
    } else if (r.serverKind == "2") {
        selectOption(form, ServerExistOption::Other);
        form.txtFolderHomeOthers = home;
        form.txtFolderScriptsOthers = scripts;
    }
    if (r.urlOption == "0") selectUrlOption(form, true);
    else if (r.urlOption == "1") selectUrlOption(form, false);
    form.txtWebsiteIP = r.websiteIP;
    form.txtWebsitePort = r.websitePort;
}

void Wizard::clickModify() {
    // The empty-records guard comes before records[0] is read. Only the first record fills the
    // form.
    if (page() != kPageAction || !form.cmdModify.enabled || install.records.empty()) return;
    action = kActionModify;
    fillFromRecord(install.records[0]);
    push(kPageServerExist);
}

void Wizard::clickBackup() {
    if (page() != kPageAction || !form.cmdBackup.enabled) return;
    action = kActionBackup;
    // Backup and Delete skip the server and folder pages and go straight to confirmation.
    wcfConfirmTextSet();
    push(kPageWritingConfirm);
}

void Wizard::clickDelete() {
    if (page() != kPageAction || !form.cmdDelete.enabled) return;
    action = kActionDelete;
    wcfConfirmTextSet();
    push(kPageWritingConfirm);
}

void Wizard::clickUpgrade() {
    if (page() != kPageAction || !form.cmdUpgrade.enabled) return;
    action = kActionUpgrade;
    // The backed-up records go into a list of their own: the installation's
    // records stay what the records file holds.
    upgrade = InstallRecords{};
    // The backed-up files are all it needs: a site that Delete took away
    // after the Backup comes back with its records.
    const bool usable = wcpConfigInstallRead(installRoot + "\\cfg\\original", "bak", installRoot, upgrade) == 0 &&
                        !upgrade.records.empty();
    if (!usable) {
        // The error page overwrites the action page's slot instead of being pushed on top of it.
        pageStack_[size_t(top_)] = kPageError;
        wcfErrorTextSet();
        form.finishAtNext = true;
        refresh();
        return;
    }
    wcfConfirmTextSet();
    push(kPageWritingConfirm);
}

// ---- Folder and address pages ---------------------------------------------

namespace {

// Fills an empty box with the default on the first of C, D, E that has it.
void wcpFolderDefaultFind(std::string& box, std::string_view defaultPath) {
    // A box that already holds text is left as it is.
    if (!box.empty()) return;
    const size_t cut = defaultPath.rfind('\\');
    // The default must start with a drive letter. "C:\Inetpub\wwwroot" gives the middle
    // ":\Inetpub" and the name "wwwroot", and "C:\Inetpub" with "wwwroot", then the same on D and
    // E, are tried in turn.
    const std::string middle(defaultPath.substr(1, cut - 1));
    const std::string name(defaultPath.substr(cut + 1));
    for (const char letter : {'C', 'D', 'E'}) {
        // wcpFolderMissing wants the exact name on disk, so a folder found only in another letter
        // case is not taken.
        if (wcpFolderMissing(std::string(1, letter) + middle, name) == 0) {
            box = std::string(1, letter) + middle + "\\" + name;
            return;
        }
    }
    box.clear();
}

// A folder row: its box filled with the default where that exists, and its
// label asking to check the box or to fill it.
void wcpFolderRowDefault(std::string& box, std::string& label, std::string_view defaultPath, const char* found,
                         const char* enter) {
    wcpFolderDefaultFind(box, defaultPath);
    // The label is chosen after the search, so it asks the user to check a box the search filled
    // or to fill one it left empty.
    label = box.empty() ? enter : found;
}

} // namespace

void Wizard::wcfFolderDefaults4Apache() {
    wcpFolderRowDefault(form.txtFolderHomeApache, form.lblFolderHomeApache,
                        "C:\\Program Files\\Apache Group\\Apache2\\htdocs",
                        "If the Document Root is incorrect, please click on [...] to find it",
                        "Enter full path / name for document root, or click on [...] to find it");
    wcpFolderRowDefault(form.txtFolderScriptsApache, form.lblFolderScriptsApache,
                        "C:\\Program Files\\Apache Group\\Apache2\\cgi-bin",
                        "If the cgi-bin folder is incorrect, please click on [...] to find it",
                        "Enter full path / name for cgi-bin folder, or click on [...] to find it");
}

void Wizard::wcfFolderDefaults4IIS() {
    wcpFolderRowDefault(form.txtFolderHomeIIS, form.lblFolderHomeIIS, "C:\\Inetpub\\wwwroot",
                        "If the Home directory is incorrect, please click on [...] to find it",
                        "Enter full path / name for Home directory, or click on [...] to find it");
    wcpFolderRowDefault(form.txtFolderScriptsIIS, form.lblFolderScriptsIIS, "C:\\Inetpub\\scripts",
                        "If the Scripts folder is incorrect, please click on [...] to find it",
                        "Enter full path / name for Scripts directory, or click on [...] to find it");
}

// The first two steps of both folder checks: a box that holds something,
// with one trailing "\" dropped.
bool Wizard::folderBoxGiven(std::string& box) {
    // A box of blanks alone counts as empty. The box itself is not trimmed here; the place and
    // pair checks trim their own copies.
    if (trimmed(box).empty()) {
        showMessage("Please enter folder's full path name.");
        return false;
    }
    // A drive's root keeps its "\": "C:" alone names the current folder of
    // drive C.
    if (box.back() == '\\' && wcpBoxFolder(box) == box) box.pop_back();
    return true;
}

int Wizard::wcpFolderValidate(std::string& box) {
    // Returns 1 when the box is empty, 2 when the folder is not there and 0 otherwise; each
    // failure has already shown its message.
    if (!folderBoxGiven(box)) return 1;
    const std::string folder = wcpBoxFolder(box);
    if (!folderThere(folder)) {
        showMessage(notThere(folder));
        return 2;
    }
    return 0;
}

// Here the folder itself may be missing, and only its parent must exist: "C:\Inetpub\scripts"
// passes when "C:\Inetpub" exists.
int Wizard::wcpFolderValidate4Parent(std::string& box) {
    if (!folderBoxGiven(box)) return 1;
    const std::string folder = wcpBoxFolder(box);
    std::string parent, name;
    const bool split = splitFolder(folder, parent, name);
    // A drive's root has no parent: it is there or not, itself.
    if (!split && driveRoot(folder) && folderThere(folder)) return 0;
    if (!split || !folderThere(parent)) {
        // When no parent could be split off, the message names the folder itself.
        showMessage(notThere(parent.empty() ? folder : parent));
        return 2;
    }
    return 0;
}

std::optional<std::string> wcpFolderInRemoval(std::string_view folder, std::string_view documentRoot,
                                              std::string_view scriptsFolder) {
    // With either old folder unknown, as for any action but Modify, nothing counts as removed.
    if (documentRoot.empty() || scriptsFolder.empty()) return std::nullopt;
    const std::string docroot(documentRoot), scripts(scriptsFolder);
    // The first removed folder that holds or is the given folder is returned.
    for (const std::string& removed : {scripts + "\\qv", docroot + "\\qv", docroot + "\\images\\qv"}) {
        if (platform::fs::pathAtOrBelow(folder, removed)) return removed;
    }
    return std::nullopt;
}

std::string Wizard::wcpFolderPlaceRefused(std::string_view folder, std::string_view oldDocroot,
                                          std::string_view oldScripts) const {
    const std::string shown = wcpFolderShown(folder);
    // Equal folders are caught by this first test. An empty result means the place is allowed.
    if (platform::fs::pathAtOrBelow(folder, installRoot)) {
        return "\"" + shown + "\" is in the Quorvel installation folder \"" + wcpFolderShown(installRoot) +
               "\", which cannot hold the web server's folders.";
    }
    // The other way round, the web server would serve the installation's
    // configuration files, password digests and all.
    if (platform::fs::pathAtOrBelow(installRoot, folder)) {
        return "\"" + shown + "\" holds the Quorvel installation folder \"" + wcpFolderShown(installRoot) +
               "\", which the web server must not serve.";
    }
    if (const auto removed = wcpFolderInRemoval(folder, oldDocroot, oldScripts)) {
        return "\"" + shown + "\" is in \"" + *removed + "\", which Modify removes with the current deployment.";
    }
    return {};
}

std::string Wizard::wcpSiteOfAnother(std::string_view markFolder) const {
    const std::string folder(markFolder);
    InstallRecords mark;
    // A folder with no mark file, an unreadable mark or a mark without a property line gives an
    // empty result, meaning no other site.
    if (folder.empty() || wcpFileMissing(folder, kSiteMarkName) != 0 ||
        wcpConfigInstallRead(folder, "cfg", "", mark) != 0 || mark.property.empty()) {
        return {};
    }
    // property[0] holds the installation root that wcpConfigInstallFileWrite stores with a
    // trailing backslash, so the backslash is dropped before the root is compared.
    const std::string other = withoutTrailingBackslash(trimmed(mark.property[0]));
    // Each path at or below the other means both name one folder, so this installation's own mark
    // is not taken as another's.
    const bool same = platform::fs::pathAtOrBelow(other, installRoot) && platform::fs::pathAtOrBelow(installRoot, other);
    // The mark of an installation whose root no longer exists is ignored.
    if (other.empty() || same || !platform::fs::folderExists(other)) return {};
    return other;
}

std::string wcpSiteOfAnotherText(std::string_view folder, std::string_view other) {
    return "\"" + wcpFolderShown(folder) + "\" holds the site of the Quorvel installation \"" +
           wcpFolderShown(other) + "\"; only that installation's wizard may change or delete it.";
}

std::string Wizard::wcpFoldersPairRefused(std::string_view documentRoot, std::string_view scriptsFolder) const {
    const std::string docroot(documentRoot), scripts(scriptsFolder);
    // The web server would send the programs, the libraries and the
    // pointer file (which names the installation) as plain files.
    if (platform::fs::pathAtOrBelow(scripts, docroot)) {
        return "\"" + wcpFolderShown(scripts) + "\" is in the document root \"" + wcpFolderShown(docroot) +
               "\", which the web server serves as files: it cannot hold the scripts folder.";
    }
    // The site of another installation, which that installation records
    // and would remove with its own Delete: a folder that is one of its
    // folders, or lies in one, or holds one. Its programs and libraries
    // would be sent as files by a web server that serves a folder holding
    // them, and its site would be taken by this one's deployment.
    std::vector<OtherSiteFolder> others;
    // Both folders are searched first, so each one is then compared with what was found near
    // either of them.
    for (const std::string& folder : {scripts, docroot}) othersFoldersNear(folder, others);
    for (const std::string& folder : {scripts, docroot}) {
        for (const OtherSiteFolder& other : others) {
            // Overlap is tested both ways, so a folder refuses another site's folder that lies in
            // it, that holds it or that equals it.
            if (platform::fs::pathAtOrBelow(folder, other.folder) || platform::fs::pathAtOrBelow(other.folder, folder))
                return wcpSiteOfAnotherText(folder, other.installRoot);
        }
    }
    return {};
}

void Wizard::othersFoldersNear(const std::string& folder, std::vector<OtherSiteFolder>& found) const {
    // Where a site's folder would show itself: the folder, the folders
    // above it (as named, and as the file system finds it through links),
    // and the folders right in it.
    std::vector<std::string> places;
    const auto withAbove = [&](std::string path) {
        // The folder and each folder above it are added up to the drive: "C:\web\site" adds
        // "C:\web\site", "C:\web" and "C:". The loop stops at a bare drive or at a path without a
        // backslash.
        for (;;) {
            places.push_back(path);
            const size_t cut = path.rfind('\\');
            if (driveRoot(path) || cut == std::string::npos) break;
            path.resize(cut);
        }
    };
    withAbove(folder);
    if (const auto real = platform::fs::realLocation(folder)) {
        // The location found through links is passed through wcpBoxFolder, so a real location at
        // "C:\" becomes "C:" and stops the climb.
        if (auto shown = platform::toWindowsPath(real->path)) withAbove(wcpBoxFolder(std::move(*shown)));
    }
    // A bare drive is listed with its backslash, since "C:" alone names the drive's current
    // folder.
    const std::string listed = driveRoot(folder) ? folder + "\\" : folder;
    platform::fs::forEachEntry(
        listed, "*",
        [&](const platform::fs::EntryView& e) {
            // Only directories are added, under the folder as named rather than its real location.
            if (e.isDirectory()) places.push_back(folder + "\\" + std::string(e.name));
        },
        false);
    std::vector<std::string> roots;
    for (const std::string& place : places) {
        // The document root's mark, or the pointer file beside the programs.
        for (const std::string& mark : {place + "\\qv", place + "\\qv\\qvi"}) {
            std::string other = wcpSiteOfAnother(mark);
            if (other.empty()) continue;
            // The place where the mark was found is stored, not the mark's own folder, so the
            // overlap test in wcpFoldersPairRefused uses the site's folder.
            found.push_back({place, other});
            roots.push_back(std::move(other));
        }
    }
    // The folders that each installation found records for its site, marked
    // or not.
    for (const std::string& root : roots) {
        InstallRecords records;
        // Each installation found has its records read from its own "bin\qvi"; one whose records
        // cannot be read adds only its marked places.
        if (wcpConfigInstallRead(root + "\\bin\\qvi", "cfg", root, records) != 0) continue;
        for (const InstallRecord& r : records.records) {
            for (const std::string& recorded : {r.folderHome, r.folderScripts}) {
                // Recorded folders are trimmed and cut at their last backslash; an empty result is
                // skipped.
                const std::string site = beforeLastBackslash(trimmed(recorded));
                if (!site.empty()) found.push_back({site, root});
            }
        }
    }
}

// The last check of a folder box: a place the deployment may use. For
// Modify, the folders the current deployment lies in are those of the
// first record.
int Wizard::wcpFolderValidate4Place(const std::string& box) {
    std::string oldDocroot, oldScripts;
    // For New and the other actions, the old folders stay empty, so wcpFolderInRemoval refuses
    // nothing.
    if (action == kActionModify && !install.records.empty()) {
        oldDocroot = beforeLastBackslash(install.records[0].folderHome);
        oldScripts = beforeLastBackslash(install.records[0].folderScripts);
    }
    const std::string refused = wcpFolderPlaceRefused(wcpBoxFolder(trimmed(box)), oldDocroot, oldScripts);
    if (refused.empty()) return 0;
    showMessage(refused);
    // Returns 3, which sets a refused place apart from an empty box (1) and a missing folder (2).
    return 3;
}

int Wizard::wcfFoldersValidate() {
    const auto both = [&](std::string& home, std::string& scripts, bool scriptsMayBeMissing) {
        // The checks stop at the first failure, and each one has already shown its message. The
        // order is: home there, home place, scripts there (or only its parent for IIS), scripts
        // place, then the pair.
        if (wcpFolderValidate(home) != 0 || wcpFolderValidate4Place(home) != 0) return 1;
        const int there = scriptsMayBeMissing ? wcpFolderValidate4Parent(scripts) : wcpFolderValidate(scripts);
        if (there != 0 || wcpFolderValidate4Place(scripts) != 0) return 1;
        const std::string refused = wcpFoldersPairRefused(wcpBoxFolder(trimmed(home)), wcpBoxFolder(trimmed(scripts)));
        if (refused.empty()) return 0;
        showMessage(refused);
        return 1;
    };
    switch (serverKind()) {
    case ServerKind::Apache: return both(form.txtFolderHomeApache, form.txtFolderScriptsApache, false);
    case ServerKind::IIS: return both(form.txtFolderHomeIIS, form.txtFolderScriptsIIS, true);
    case ServerKind::Other: return both(form.txtFolderHomeOthers, form.txtFolderScriptsOthers, false);
    case ServerKind::None: break;
    }
    // A server kind of None fails without a message of its own.
    return 1;
}

int Wizard::wcfWebsiteValidate() {
    int result = 0;
    const std::string ip = trimmed(form.txtWebsiteIP);
    // An empty address is allowed and stored empty.
    if (ip.empty()) {
        form.txtWebsiteIP = ip;
    } else {
        std::vector<std::string> parts;
        size_t from = 0;
        for (;;) {
            const size_t dot = ip.find('.', from);
            parts.push_back(trimmed(ip.substr(from, dot == std::string::npos ? std::string::npos : dot - from)));
            if (dot == std::string::npos) break;
            from = dot + 1;
        }
        // Only the form is checked: exactly four parts, each made of digits.
        bool good = parts.size() == 4;
        for (const auto& part : parts) good = good && numeric(part);
        if (good) {
            // The box is rewritten with the trimmed parts only when the address passes.
            form.txtWebsiteIP = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
        } else {
            showMessage("The Web site IP address is incorrect.");
            result = 1;
        }
    }
    // A wrong address does not stop the port check, so both messages can show. A wrong port
    // returns at once, and an empty port is allowed.
    const std::string port = trimmed(form.txtWebsitePort);
    if (port.empty()) {
        form.txtWebsitePort = port;
    } else if (!numeric(port)) {
        showMessage("The Web site Port is incorrect.");
        return 1;
    } else {
        // Like the address, the port is checked only for digits and is stored trimmed.
        form.txtWebsitePort = port;
    }
    return result;
}

} // namespace wizard
