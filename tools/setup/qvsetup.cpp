// qvsetup: the serve command's set-up, done the way an administrator does
// it: through the configuration wizard's own code, driven page by page
// without a window.
//
//   qvsetup check-password
//       refuses a QUORVEL_ADMIN_PASSWORD that the pages would not take
//   qvsetup backup <installation root> <document root> <scripts folder>
//       before the package is installed over an installation: Backup keeps
//       the records, the main configuration, the built-in administrator's
//       and the anonymous folders' files in cfg\original (refused, exit
//       status 1, when no site is recorded: there is nothing to back up)
//   qvsetup deploy <installation root> <document root> <scripts folder>
//       after the package is installed: Upgrade (when a backup is there)
//       and then Modify to refresh the site, or New on a fresh installation
//   qvsetup delete <installation root>
//       Delete: takes the recorded site off the web server's folders
//   qvsetup backup-current <installation root>
//       exit status 0 when the wizard's backup set in cfg\original is a
//       Backup of the installation as it is (its records and its three
//       configuration files), 1 when it is older (the files it is older
//       than are named); the package's install asks it before it lets the
//       records come fresh for an Upgrade
//
// Paths are Windows paths through the drive table (QUORVEL_DRIVES), without
// a trailing "\", e.g. C:\qvinst C:\htdocs C:\cgi-bin, given in UTF-8 and
// taken in the ANSI code page (QUORVEL_ANSI_CODEPAGE). A new site is an
// Apache site reached under "/qv", with no address or port of its own; a
// recorded site keeps its server kind, address option, address and port.
// Exit status: 0 completed, 3 the action ran but a step failed or was
// refused (the Finish page and the log say which), 1 it could not run (a
// page refused a folder, or no site is recorded to back up or delete: its
// message says why), 2 usage, a path the code
// page cannot hold, or a refused password. The Finish
// page's texts are printed; a password that New generates for the built-in
// administrator (or the run that finishes a New cut short) is printed this
// once, on a line of its own before the Finish page's, and stored only as
// its digest.
#include "common/modCmnLog.h"
#include "platform/codepage.h"
#include "platform/system.h"
#include "wizard/wizard.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct Setup {
    std::string installRoot, docroot, scripts;
};

// A wizard's messages go to standard error, and the built-in
// administrator's generated password to standard output the moment the
// wizard has it, before it is stored: a run killed once it is stored has
// printed it.
void printingHooks(wizard::Wizard& w) {
    wizard::Wizard::Hooks hooks;
    hooks.message = [](const std::string& text) { std::fprintf(stderr, "qvsetup: %s\n", text.c_str()); };
    hooks.repaint = [&w, printed = std::string()]() mutable {
        if (w.shownPassword.empty() || w.shownPassword == printed) return;
        printed = w.shownPassword;
        std::printf("%s\n", wizard::wcpPasswordShownText(printed).c_str());
        std::fflush(stdout);
    };
    w.setHooks(std::move(hooks));
}

// The Finish page's texts as one line (without the password, printed
// already).
std::string finishLine(const wizard::Wizard& w) {
    std::string text = w.form.lblFinishInstruction;
    if (!w.shownPassword.empty()) {
        const std::string shown = " " + wizard::wcpPasswordShownText(w.shownPassword);
        if (const size_t at = text.find(shown); at != std::string::npos) text.erase(at, shown.size());
    }
    return w.form.lblFinishDescription + ": " + text;
}

// Goes from the Finish page's texts to an exit status, and prints them. An
// earlier action's Finish page (Upgrade's, before Modify) comes first,
// unless it says no more than this one: a command that ran both then says
// once that the configuration completed.
int finished(const wizard::Wizard& w, const std::string& earlier = "") {
    const bool reached = w.page() == wizard::kPageFinish;
    if (!earlier.empty() && (!reached || earlier != finishLine(w))) std::printf("%s\n", earlier.c_str());
    std::fflush(stdout);
    if (!reached) {
        std::fprintf(stderr, "qvsetup: the wizard stopped on page %d\n", int(w.page()));
        return 1;
    }
    std::printf("%s\n", finishLine(w).c_str());
    std::fflush(stdout);
    return w.actionFailed ? 3 : 0;
}

// The programs folder <scripts>\qv of the backed-up site, made again when a
// deployment never completed (or the folder was taken away): Upgrade then
// puts the new programs there like anywhere else, and the Modify that
// follows deploys the whole site.
void remakeProgramsFolder(const wizard::Wizard& w) {
    if (w.upgrade.records.empty()) return;
    const std::string scripts = wizard::withoutTrailingBackslash(w.upgrade.records[0].folderScripts);
    if (scripts.empty() || wizard::wcpFolderMissing(scripts, "qv") == 0) return;
    wizard::wcpFolderMake(scripts, "qv");
}

// From page 1 on, the pages 1, 6, the folders page and 14 as an
// administrator fills them for this site, then the confirmation and the
// Finish page. A Modify keeps what the record filled in (the server kind,
// how the site is reached, its address and port), as the window's Modify
// does; only a choice the record leaves open is made here: an Apache site
// reached under "/qv".
// A page that refuses what it was given has said why (once): the road
// stops there.
int fillRoadAndFinish(wizard::Wizard& w, const Setup& s, const std::string& earlier = "") {
    if (w.page() != wizard::kPageServerExist) return finished(w, earlier);
    wizard::Form& f = w.form;
    if (!f.optInstalledIIS && !f.optInstalledApache && !f.optInstalledOther && !f.optInstalledNothing)
        wizard::selectOption(f, wizard::ServerExistOption::Apache);
    w.next();  // page 6
    if (!f.optUrlDefault && !f.optUrlQv) wizard::selectUrlOption(f, false);
    w.next();  // the folders page of the server kind
    switch (w.page()) {
    case wizard::kPageApacheFolders:
        f.txtFolderHomeApache = s.docroot;
        f.txtFolderScriptsApache = s.scripts;
        break;
    case wizard::kPageIISFolders:
        f.txtFolderHomeIIS = s.docroot;
        f.txtFolderScriptsIIS = s.scripts;
        break;
    case wizard::kPageOthersFolders:
        f.txtFolderHomeOthers = s.docroot;
        f.txtFolderScriptsOthers = s.scripts;
        break;
    default: return finished(w, earlier);
    }
    w.next();  // page 14: the address and port the record holds (none for New)
    if (w.page() != wizard::kPageIPAddressAndPort) return finished(w, earlier);
    w.next();  // page 10
    if (w.page() != wizard::kPageWritingConfirm) return finished(w, earlier);
    w.next();  // page 11: the action runs
    return finished(w, earlier);
}

// An installation laid out before the package existed has its configuration
// but no records file: it gets one naming its site, so that Backup and
// Upgrade keep its settings as for any other.
bool adoptUnrecorded(const Setup& s) {
    const std::string bin = s.installRoot + "\\bin";
    if (wizard::wcpFileMissing(s.installRoot + "\\cfg\\general", "quorvel.cfg") != 0) return false;
    if (wizard::wcpFileMissing(bin + "\\qvi", "qvi.cfg") == 0) return false;
    if (wizard::wcpFolderMake(s.installRoot, "bin") != 0 || wizard::wcpFolderMake(bin, "qvi") != 0) return false;
    wizard::Wizard w(bin);
    printingHooks(w);
    wizard::selectOption(w.form, wizard::ServerExistOption::Apache);
    wizard::selectUrlOption(w.form, false);
    return w.wcpConfigInstallWrite4New(s.docroot, s.scripts) == 0;
}

int backup(const Setup& s) {
    adoptUnrecorded(s);
    wizard::Wizard w(s.installRoot + "\\bin");
    printingHooks(w);
    w.start();
    if (w.page() == wizard::kPageError) {
        std::fprintf(stderr, "qvsetup: the installation's records file cannot be read, so there is nothing to "
                             "back up\n");
        return 1;
    }
    w.next();
    // The wizard offers Backup only for a recorded site.
    if (w.page() != wizard::kPageAction || !w.form.cmdBackup.enabled) {
        std::fprintf(stderr, "qvsetup: no site is recorded, so there is nothing to back up\n");
        return 1;
    }
    w.clickBackup();
    w.next();
    return finished(w);
}

int remove(const Setup& s) {
    wizard::Wizard w(s.installRoot + "\\bin");
    printingHooks(w);
    w.start();
    w.next();
    if (w.page() != wizard::kPageAction || !w.form.cmdDelete.enabled) {
        std::fprintf(stderr, "qvsetup: no site is recorded\n");
        return 1;
    }
    w.clickDelete();
    w.next();
    return finished(w);
}

int deploy(const Setup& s) {
    const std::string bin = s.installRoot + "\\bin";
    int upgraded = 0;
    std::string upgradeLine;
    {
        wizard::Wizard w(bin);
        printingHooks(w);
        w.start();
        if (w.page() == wizard::kPageError) {
            std::fprintf(stderr, "qvsetup: the installation's records file cannot be read\n");
            return 1;
        }
        w.next();
        if (w.page() == wizard::kPageServerExist) return fillRoadAndFinish(w, s);  // fresh: New
        if (w.page() == wizard::kPageAction && w.form.cmdUpgrade.enabled) {
            w.clickUpgrade();
            if (w.page() == wizard::kPageWritingConfirm) {
                remakeProgramsFolder(w);
                w.next();
                if (w.page() != wizard::kPageFinish) return finished(w);
                upgradeLine = finishLine(w);
                upgraded = w.actionFailed ? 3 : 0;
            } else {
                // The backup cannot be used: a new site.
                wizard::Wizard fresh(bin);
                printingHooks(fresh);
                fresh.start();
                fresh.next();
                fresh.clickNew();
                return fillRoadAndFinish(fresh, s);
            }
        }
    }
    // Recorded (again, after Upgrade): Modify refreshes the whole deployment.
    wizard::Wizard w(bin);
    printingHooks(w);
    w.start();
    w.next();
    if (w.page() != wizard::kPageAction || !w.form.cmdModify.enabled) {
        // An Upgrade that could not restore all the settings left the site
        // unrecorded, as it found it: its Finish page says so, and the next
        // run upgrades again.
        if (!upgradeLine.empty()) {
            std::printf("%s\n", upgradeLine.c_str());
            return upgraded != 0 ? upgraded : 3;
        }
        return finished(w, upgradeLine);
    }
    w.clickModify();
    const int modified = fillRoadAndFinish(w, s, upgradeLine);
    return modified != 0 ? modified : upgraded;
}

// A path argument (UTF-8, as the shell gives it) in the ANSI code page the
// wizard takes paths in, without a trailing "\"; nullopt, said, when the
// code page cannot hold one of its characters.
std::optional<std::string> pathArgument(const char* utf8) {
    bool lossy = false;
    std::string ansi = platform::utf8ToAnsi(utf8, &lossy);
    if (lossy) {
        std::fprintf(stderr, "qvsetup: \"%s\" holds a character that the ANSI code page %d cannot hold\n", utf8,
                     platform::ansiCodePage());
        return std::nullopt;
    }
    return wizard::withoutTrailingBackslash(std::move(ansi));
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "check-password") {
        const auto given = platform::environment("QUORVEL_ADMIN_PASSWORD");
        std::string why;
        if (given && !wizard::wcpPasswordAccept(*given, &why)) {
            std::fprintf(stderr, "qvsetup: QUORVEL_ADMIN_PASSWORD is refused: %s\n", why.c_str());
            return 2;
        }
        return 0;
    }
    if (command == "backup-current" && argc == 3) {
        const std::vector<std::string> older =
            wizard::wcpBackupSetOlder(wizard::withoutTrailingBackslash(argv[2]), true);
        for (const auto& file : older) std::printf("the backup set is older than %s\n", file.c_str());
        return older.empty() ? 0 : 1;
    }
    if (command == "delete" && argc == 3) {
        const auto root = pathArgument(argv[2]);
        if (!root) return 2;
        const int rc = remove(Setup{*root, "", ""});
        logFlush();
        return rc;
    }
    if ((command != "backup" && command != "deploy") || argc != 5) {
        std::fprintf(stderr, "usage: qvsetup check-password\n"
                             "       qvsetup backup|deploy <installation root> <document root> <scripts folder>\n"
                             "       qvsetup delete <installation root>\n"
                             "       qvsetup backup-current <installation root>\n"
                             "       (Windows paths through QUORVEL_DRIVES, e.g. C:\\qvinst C:\\htdocs C:\\cgi-bin)\n");
        return 2;
    }
    const auto root = pathArgument(argv[2]), docroot = pathArgument(argv[3]), scripts = pathArgument(argv[4]);
    if (!root || !docroot || !scripts) return 2;
    const Setup s{*root, *docroot, *scripts};
    const int rc = command == "backup" ? backup(s) : deploy(s);
    logFlush();
    return rc;
}
