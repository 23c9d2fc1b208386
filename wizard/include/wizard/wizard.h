// The configuration wizard's work, free of any window: the page flow (page
// stack, the Next/Back/Cancel/Finish buttons, the action buttons), the
// checks of the folder and address pages, the installation records and the
// pointer file, and the actions New, Modify, Delete, Backup and Upgrade with
// their deployment, removal and restore.
//
// A window shows `Form` (the values of its controls: option buttons, text
// boxes, the texts the program sets, the Finish page's progress) and calls
// the Wizard's handlers on clicks; tests and the serve command's deployment
// tool drive the same handlers without a window. Messages and repaints go
// out through the hooks.
#pragma once
#include "common/modQvIOCfg.h"
#include "platform/desktop.h"
#include "platform/lock.h"
#include "wizard/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wizard {

// WizardPage
enum Page : int16_t {
    kPageWelcome = 0,
    kPageServerExist = 1,
    kPageServerInstall = 2,
    kPageServerInstallApache = 3,
    kPageInstallIIS = 4,
    kPageInstallOtherServer = 5,
    kPageAccessQorvel = 6,
    kPageApacheFolders = 7,
    kPageIISFolders = 8,
    kPageOthersFolders = 9,
    kPageWritingConfirm = 10,
    kPageFinish = 11,
    kPageError = 12,
    kPageAction = 13,
    kPageIPAddressAndPort = 14,
};

// WizardAction
enum Action : int16_t { kActionNew = 0, kActionModify = 1, kActionDelete = 2, kActionBackup = 3, kActionUpgrade = 4 };

// Server kinds as the records store them.
enum class ServerKind { None, IIS, Apache, Other };

// The Finish page's progress bar: its design width and the width that fills
// its frame, in twips.
constexpr double kProgressStart = 255;
constexpr double kProgressFull = 5655;

// Texts shown by the flow and the actions.
extern const char* const kCaption;  // "Quorvel Configuration Wizard"
extern const char* const kCancelQuestion;
// The message of an action that waits for another wizard's action to end.
extern const char* const kWizardBusy;

// A button's state: enabled, default (Enter presses it), visible.
struct ButtonState {
    bool enabled = false;
    bool isDefault = false;
    bool visible = false;
    bool operator==(const ButtonState&) const = default;
};
struct Buttons {
    ButtonState next, back, cancel, finish;
};
// The four buttons for a page.
Buttons wcfButtonsFor(int16_t page);

// One of the five action buttons of page 13 with its label.
struct ActionButton {
    bool enabled = false;
    bool visible = false;
    bool labelVisible = false;
};

// The values of the window's controls.
struct Form {
    // Page 1: is a web server installed.
    bool optInstalledIIS = false, optInstalledApache = false, optInstalledOther = false, optInstalledNothing = false;
    // Page 2: which one will be installed.
    bool optInstallingIIS = false, optInstallingApache = false, optInstallingOther = false,
         optInstallingAnyone = false;
    // Page 6: the site's address.
    bool optUrlDefault = false, optUrlQv = false;
    // Pages 7, 8, 9: the folders, and the row labels of pages 7 and 8.
    std::string txtFolderHomeApache, txtFolderScriptsApache, txtFolderHomeIIS, txtFolderScriptsIIS,
        txtFolderHomeOthers, txtFolderScriptsOthers;
    std::string lblFolderHomeApache, lblFolderScriptsApache, lblFolderHomeIIS, lblFolderScriptsIIS;
    // Page 14.
    std::string txtWebsiteIP, txtWebsitePort;
    // Texts the program sets.
    std::string lblInstruction0, lblDescription13, lblInstruction13, lblInstruction10, lblErrInstruction;
    ActionButton cmdNew, cmdUpgrade, cmdModify, cmdBackup, cmdDelete;
    bool cmdHelpUpgradeVisible = true;
    // Finish stands where Next stands (moved before it is first shown).
    bool finishAtNext = false;
    // The Finish page.
    std::string lblFinishDescription = "Configuration completed";
    std::string lblFinishInstruction = "The configuration completed, click on Finish to exit.";
    double progressWidth = kProgressStart;
    bool finishEnabled = true;  // taken away while an action runs
};

// Selects one option button of a page's group and clears the others of the
// same group, as the window's containers do.
enum class ServerExistOption { IIS, Apache, Other, Nothing };
enum class ServerInstallOption { IIS, Apache, Other, Anyone };
void selectOption(Form& form, ServerExistOption which);
void selectOption(Form& form, ServerInstallOption which);
void selectUrlOption(Form& form, bool siteRoot);

class Wizard {
public:
    struct Hooks {
        std::function<void(const std::string&)> message;  // an information box with OK
        std::function<void()> repaint;                    // after each step of an action
    };

    // programFolder: the wizard's folder as a Windows path (the
    // installation's bin folder), with or without a trailing "\".
    Wizard(std::string programFolder, Hooks hooks = {});

    // A window built after the wizard hands its hooks over here.
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Tells whether the window is gone (closed): an action that still
    // waits for another wizard then runs nothing.
    void setClosedCheck(std::function<bool()> closed) { closed_ = std::move(closed); }

    // Start-up: log folder, page stack, reading the records file, first page.
    void start();

    int16_t page() const { return pageStack_[size_t(top_)]; }
    Buttons buttons() const;

    // Clicks.
    void next();
    void back();
    void clickNew();
    void clickModify();
    void clickBackup();
    void clickDelete();
    void clickUpgrade();

    // Page-1/page-2 server kind of the road taken: page 1's choice when it
    // names a server, else page 2's.
    ServerKind serverKind() const;

    // Folder and address checks (0 passed).
    void wcfFolderDefaults4Apache();
    void wcfFolderDefaults4IIS();
    int wcfFoldersValidate();
    int wcfWebsiteValidate();
    int wcpFolderValidate(std::string& box);
    int wcpFolderValidate4Parent(std::string& box);
    // 0 when the deployment may use the folder of a box that passed its
    // check, else 3 with its message shown (wcpFolderPlaceRefused).
    int wcpFolderValidate4Place(const std::string& box);
    // Why a folder cannot take a deployment, "" when it can: it lies at or
    // inside the installation root, or holds it, or inside a folder that the removal of
    // the deployment in oldDocroot and oldScripts (none when empty) takes
    // away. Compared by real location, as the file system finds both.
    std::string wcpFolderPlaceRefused(std::string_view folder, std::string_view oldDocroot,
                                      std::string_view oldScripts) const;
    // Why the two folders cannot take a deployment together, "" when they
    // can: the scripts folder lies at or inside the document root, or
    // either folder is, holds or lies in a folder of another installation's
    // site (found by the document root's mark or the pointer file beside
    // the programs, naming another installation root that is there, and by
    // that installation's records).
    std::string wcpFoldersPairRefused(std::string_view documentRoot, std::string_view scriptsFolder) const;
    // The root of the other installation whose site a folder of the web
    // server holds, by the mark (kSiteMarkName) in markFolder: the document
    // root's qv folder, or the qv\qvi folder of the scripts folder, whose
    // mark is the pointer file. "" when there is no mark, it names this
    // installation, or the installation it names is not there.
    std::string wcpSiteOfAnother(std::string_view markFolder) const;
    // A folder of another installation's site, and that installation's root.
    struct OtherSiteFolder {
        std::string folder, installRoot;
    };
    // Adds the folders of other installations' sites found near a folder of
    // the web server: the folder itself, those above it and those right in
    // it that bear another installation's mark or pointer file, and the
    // folders each such installation records for its site.
    void othersFoldersNear(const std::string& folder, std::vector<OtherSiteFolder>& found) const;

    // The action of the Finish page.
    void wcpActionRun();

    Form form;
    std::string programFolder;  // no trailing "\"
    std::string installRoot;    // no trailing "\"
    int16_t action = kActionNew;
    int16_t mode = 0;
    InstallRecords install;   // the records file read at start-up
    InstallRecords upgrade;   // the backed-up records read by Upgrade
    bool actionFailed = false;
    // The built-in administrator's password made by New, shown once: set
    // (and the window repainted) just before it is stored, and taken back
    // when it could not be.
    std::string shownPassword;
    // The folders of the deployment that the last removal left because they
    // hold what is not the site's (named on Delete's Finish page).
    std::vector<std::string> keptFolders;
    // A password to give the built-in administrator instead of a generated
    // one (from the setting QUORVEL_ADMIN_PASSWORD).
    std::optional<std::string> adminPassword;

    // Web pages of the maker's site opened by the help buttons: the site
    // (QUORVEL_HELP_SITE) followed by the page's path.
    static std::string helpAddress(std::string_view path);
    // The support e-mail address of the Error page (QUORVEL_SUPPORT_EMAIL).
    static std::string supportAddress();

private:
    void push(int16_t p);
    void refresh();
    void stepProgress(double step);
    void setFinishTexts(const char* title, const char* text);
    // The Finish page's last texts: title and text, or when the action
    // failed, what failed (failure, or that some steps failed) and where its
    // details are, if the log could be written.
    void completeAction(const char* title, const char* text, const char* failure = nullptr);
    void wcfWelcomeTextSet();
    void wcfActionPageSet();
    void wcfConfirmTextSet();
    void wcfErrorTextSet();
    void showMessage(const std::string& text);
    bool windowClosed() const { return closed_ && closed_(); }
    bool folderBoxGiven(std::string& box);
    void fillFromRecord(const InstallRecord& r);
    InstallRecord recordFromForm(std::string_view installedDirectory, std::string_view documentRoot,
                                 std::string_view scriptsFolder) const;
    void wcpFoldersFromForm(std::string& documentRoot, std::string& scriptsFolder) const;

    // One action at a time among the wizards of an installation: waits
    // (saying why) while another wizard's action runs (and gives up when
    // the window is closed meanwhile), then reads the
    // records file again under the lock. Held while the action runs; holds
    // nothing, with the reason in failure (logged), when the lock could not
    // be had or the records changed since this wizard read them.
    platform::fs::FileLock wcpActionLock(std::string& failure);
    // Modify's check before the old site is removed: every folder the
    // deployment puts files into can be made and written. Leaves nothing
    // behind; a folder that fails is logged, and named in failed with the
    // reason.
    bool wcpWebFoldersWritable(std::string_view documentRoot, std::string_view scriptsFolder,
                               std::string* failed = nullptr);
    // The folders that check writes in.
    std::vector<std::string> wcpProbeFolders(std::string_view documentRoot, std::string_view scriptsFolder) const;
    // Removes what a run cut short left beside the files the wizard writes
    // in the installation (records, backup set, configuration files, help
    // page): their claims and named new contents.
    void wcpConfigLeftoversSweep();
    // New's and Modify's check of the two folders before anything changes
    // (wcpFolderPlaceRefused): true when the action ended refused.
    bool placeRefused(std::string_view docroot, std::string_view scripts, std::string_view oldDocroot,
                      std::string_view oldScripts);
    void deployAndRecord(std::string_view docroot, std::string_view scripts, double step, bool replaceRecords);
    // The records (added to, or replaced by, the site's record) and the
    // pointer file beside the programs.
    void recordAndPoint(std::string_view docroot, std::string_view scripts, bool replaceRecords);
    // The last steps of New, after the site is recorded: the exit help
    // page, the list of earlier User Home Folders (none yet, where the site
    // has no list) and, last of all, the built-in administrator's password.
    // Until that is stored the set-up counts as cut short, and the next
    // action that deploys or restores the site takes these steps again.
    void wcpSetupComplete();
    // The list of earlier User Home Folders, written empty where there is
    // none. 0 there or written.
    int32_t wcpHomeFoldersListStart();
    // Leaves out of a removal each side (document root, scripts folder)
    // that holds the site of another installation (wcpSiteOfAnother), and
    // says so on the Finish page.
    void othersSitesLeftOut(std::string& documentRoot, std::string& scriptsFolder);
    void wcpActionRun4New();
    void wcpActionRun4Modify();
    void wcpActionRun4Delete();
    void wcpActionRun4Backup();
    void wcpActionRun4Upgrade();

public:
    // Deployment and removal (each unit advances the progress by step). The
    // removal leaves alone a side (document root or scripts folder) given
    // empty.
    void wcpWebFoldersCreate(std::string_view documentRoot, std::string_view scriptsFolder, double step);
    void wcpWebFilesCopy(std::string_view documentRoot, std::string_view scriptsFolder, double step);
    void wcpProgramFilesCopy(std::string_view scriptsFolder, double step);
    void wcpLibraryFilesCopy(std::string_view scriptsFolder, double step);
    void wcpWebFilesDelete(std::string_view documentRoot, std::string_view scriptsFolder, double step);
    void wcpWebFoldersDelete(std::string_view documentRoot, std::string_view scriptsFolder, double step);
    // Records, pointer file and the document root's mark (0 written).
    int32_t wcpConfigInstallWrite4New(std::string_view documentRoot, std::string_view scriptsFolder);
    int32_t wcpConfigInstallWrite4Modify(std::string_view documentRoot, std::string_view scriptsFolder);
    int32_t wcpConfigInstallWrite4Delete();
    int32_t wcpConfigInstallWrite4Scripts(std::string_view documentRoot, std::string_view scriptsFolder);
    // The mark of this installation's site in <documentRoot>\qv: the
    // installation root, in a file the web server's user is not given.
    int32_t wcpConfigInstallWrite4Site(std::string_view documentRoot);
    // Restore of the backup set and the main-file merge (under the
    // configuration lock).
    void wcpConfigRestore(double step);
    // keepSiteSettings: the site changed its main file after the Backup, and
    // its own settings go into the new file instead of the kept ones.
    int32_t wcpConfigMainMerge(bool keepSiteSettings = false);
    // Adds the User Home Folder of the main file's lines before to the
    // earlier ones when the lines after name another (under the
    // configuration lock). 0 added or nothing to add.
    int32_t wcpHomeFolderReplaced(const std::vector<std::string>& before, const std::vector<std::string>& after);
    // New: gives the built-in administrator a password when the package's
    // account file holds none. 0 done or nothing to do.
    int32_t wcpDefaultAdminPasswordSet();
    // True when the built-in administrator's file reads whole and holds no
    // password: a New cut short left the site so.
    bool wcpDefaultAdminPasswordMissing() const;

private:
    int32_t writeRecords(const std::vector<InstallRecord>& records);
    void copyCounted(const std::string& source, const std::string& target, double step);
    // The owner and mode a rewritten file must keep: the file's own, or,
    // when there is none, its folder's.
    static std::optional<platform::fs::Ownership> ownershipToKeep(const std::string& file,
                                                                  const std::string& folder);
    // Gives a written file its owner and mode; a failure is logged and
    // marks the action as not completed.
    void giveOwnershipCounted(const std::string& file, const platform::fs::Ownership& owner);
    void makeCounted(const std::string& parent, const std::string& name);
    // Opens a deployed folder or file to the web server's user; a failure is
    // logged and marks the action as not completed.
    void openCounted(const std::string& path);

    Hooks hooks_;
    std::function<bool()> closed_;
    uint64_t logWrittenAtStart_ = 0;  // the log's written lines when the action started
    std::string finishNote_;          // a sentence the Finish page adds to its text
    std::array<int16_t, 16> pageStack_{};
    int16_t top_ = 0;
};

// The folder a folder box names, from the text the box shows (UTF-8): the
// Windows path in the ANSI code page that the checks and the records take.
// A path of this machine ("/srv/www") is taken in its drive form through
// the drive table, as the folder chooser gives it; one that no drive holds
// stays as entered, and the check then finds it missing.
std::string wcpFolderFromBox(std::string_view shown);
// The text a box or label shows for a value of the form (ANSI): UTF-8.
std::string wcpShownText(std::string_view value);
// A folder as the wizard names it in a message or a box: a drive's root
// with its "\" ("C:\"; "C:" alone is the current folder of drive C).
std::string wcpFolderShown(std::string_view folder);
// The folder that a box's text names, for the checks and the records: a
// drive's root without the "\" that the box keeps ("C:\" is "C:").
std::string wcpBoxFolder(std::string folder);

// The folder of a deployment in documentRoot and scriptsFolder that its
// removal takes away with all it holds, and that the folder lies at or
// inside; none when it lies in none of them (or no deployment is given).
std::optional<std::string> wcpFolderInRemoval(std::string_view folder, std::string_view documentRoot,
                                              std::string_view scriptsFolder);

// Existence tests: 1 when <parent>\<name> is not a folder (files do not
// count) or its on-disk name differs in letter case; 0 when it is there.
int32_t wcpFolderMissing(std::string_view parent, std::string_view name);
// 1 when <folder>\<name> is not a regular file, 0 when it is there.
int32_t wcpFileMissing(std::string_view folder, std::string_view name);
// Makes <parent>\<name> when it is missing. 0 made or there, 1 failed.
int32_t wcpFolderMake(std::string_view parent, std::string_view name);
// Removes what copies and rewrites cut short (a wizard killed) left in a
// folder: the claims and new contents of the replacements of the files
// named (letter case not counting) and of the wizard's writability probes
// (platform/worknames.h), none of which a live writer holds. Nothing else
// goes.
void wcpLeftoversSweep(std::string_view folder, const std::vector<std::string>& names);

// Merges the thirteen property lines of the kept main file's lines into the
// new file's lines: each takes the first kept line of its key, lines being
// read as the configuration reader reads them (empty lines, lines of blanks
// and comments passed over, keys without their blanks). False when a line of
// the new file is one the reader refuses (the merge then writes nothing).
bool wcpConfigMainMergeLines(std::vector<std::string>& newLines, const std::vector<std::string>* oldLines);

// True when the configuration reader reads the main file's text whole.
bool wcpConfigMainReadable(const std::string& text);

// The site's files that its backup set in <installRoot>\cfg\original is
// older than: each of the main configuration, the built-in administrator's
// and the anonymous folders' file (and, withRecords, the records file) that
// is there and holds anything but its kept copy (or has none). Restoring
// the set over them would bring older settings back. Empty when the set is
// a Backup of the site as it is.
std::vector<std::string> wcpBackupSetOlder(std::string_view installRoot, bool withRecords);

// Why a folder of the web server is refused: it holds the site of the
// installation other (its own wizard alone may change or delete it).
std::string wcpSiteOfAnotherText(std::string_view folder, std::string_view other);

// The name of the mark of an installation's site in the document root's qv
// folder, and of the pointer file (in the scripts folder's qv\qvi).
extern const char* const kSiteMarkName;

// The lists of deployed files.
extern const std::vector<std::string> kProgramFiles;      // the order of copying
extern const std::vector<std::string> kProgramFilesDelete;  // the order of removal
extern const std::vector<std::string> kLibraryFiles;
extern const std::vector<std::string> kPageFiles;
extern const std::vector<std::string> kImageFiles;

// Opens an address (a help page, the download page, the local site) in the
// desktop's browser, never through a shell; nothing is reported when no
// browser opens.
void wcpUrlOpen(std::string_view address);

// A random password of letters and digits, as long as the logon form takes.
std::string wcpPasswordGenerate();
// The sentence that shows the built-in administrator's generated password.
std::string wcpPasswordShownText(std::string_view password);
// Checks a given password as the logon form will send it (ANSI bytes, no
// surrounding blanks, no control characters, at most 16 characters); the
// ANSI form, or nullopt with the reason in why.
std::optional<std::string> wcpPasswordAccept(std::string_view utf8, std::string* why);

} // namespace wizard
