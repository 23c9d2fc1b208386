// The actions of the Finish page: New, Modify, Delete, Backup and Upgrade,
// with the deployment into the web server's folders, its removal, and the
// restore of a backup set.
//
// The file work never stops on a failure: every folder and file is tried in
// turn and the progress advances after each. A failure is logged and marks
// the action as not completed, which the Finish page then says.
#include "wizard/wizard.h"

#include "common/modCmnCfg.h"
#include "common/modCmnCfgHomes.h"
#include "common/modCmnCfgLock.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvCommon4Password.h"
#include "common/modQvIO.h"
#include "common/modQvIOCopy.h"
#include "platform/codepage.h"
#include "platform/desktop.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "platform/treewalk.h"
#include "platform/worknames.h"

#include <algorithm>
#include <exception>

namespace wizard {

namespace {

// The removal takes the programs in the order of copying, but for the about
// program, which goes after the logon program.
std::vector<std::string> removalOrder(std::vector<std::string> programs) {
    const auto about = std::find(programs.begin(), programs.end(), "qvabout.exe");
    const auto logon = std::find(programs.begin(), programs.end(), "qvlogon.exe");
    if (about < logon && logon != programs.end()) std::rotate(about, about + 1, logon + 1);
    return programs;
}

} // namespace

// The build gives the programs and libraries of package/deliverables.txt.
const std::vector<std::string> kProgramFiles = {QV_DEPLOYED_PROGRAMS};
const std::vector<std::string> kProgramFilesDelete = removalOrder(kProgramFiles);
const std::vector<std::string> kLibraryFiles = {QV_DEPLOYED_LIBRARIES};
const std::vector<std::string> kPageFiles = {"favicon.ico", "index.html", "Default.htm"};
const std::vector<std::string> kImageFiles = {
    "arrowlsd.gif",     "arrowlse.gif",       "arrowrsd.gif",     "arrowrse.gif",     "arrowtopd.gif",
    "arrowtope.gif",    "arrowupd.gif",       "arrowupe.gif",     "btn-bgr.gif",      "chk_no11x11.gif",
    "chk_yes11x11.gif", "close16x16.gif",     "qvlogo30x60.gif",  "qvlogo60x120.gif", "qvlogo80x160.gif",
    "qvsite42x530.gif", "file11x11.gif",      "folder11x11.gif",  "quest_b.gif",      "red_dot1x1.gif",
    "red_v1x2.gif",     "arrowlde.gif",       "arrowrde.gif",     "gray_h1x1.gif",    "a.gif",
};

namespace {

std::string join(std::string_view a, std::string_view b) {
    std::string out(a);
    out += '\\';
    out += b;
    return out;
}

// The files the deployment writes in <docroot>\qv: the pages and the
// site's mark.
std::vector<std::string> pageFolderFiles() {
    std::vector<std::string> files = kPageFiles;
    files.push_back(kSiteMarkName);
    return files;
}

// Paths named in a sentence: "a, b, c".
std::string listed(const std::vector<std::string>& paths) {
    std::string out;
    for (const auto& p : paths) out += (out.empty() ? "" : ", ") + p;
    return out;
}

const char* const kCompletedTitle = "Configuration completed";
const char* const kCompletedText = "The configuration completed, click on Finish to exit.";

} // namespace

// ---- Progress and Finish page ----------------------------------------------

// Each unit's log lines reach the log file as the unit ends: a run that is
// cut short leaves what it logged.
void Wizard::stepProgress(double step) {
    form.progressWidth = std::min(form.progressWidth + step, kProgressFull);
    logFlush();
    refresh();
}

void Wizard::setFinishTexts(const char* title, const char* text) {
    if (title) form.lblFinishDescription = title;
    if (text) form.lblFinishInstruction = text;
    logFlush();
    refresh();
}

void Wizard::completeAction(const char* title, const char* text, const char* failure) {
    if (actionFailed) {
        // The log is named only when it holds a line of this action.
        logFlush();
        const bool logged = logLinesWritten() > logWrittenAtStart_;
        form.lblFinishDescription = "Configuration not completed";
        form.lblFinishInstruction = failure ? failure : "Some steps of the configuration failed";
        form.lblFinishInstruction += logged ? "; the log in " + installRoot + "\\log holds the details."
                                            : "; the log could not be written.";
        form.lblFinishInstruction += " Click on Finish to exit.";
    } else {
        form.lblFinishDescription = title;
        form.lblFinishInstruction = text;
    }
    if (!finishNote_.empty()) form.lblFinishInstruction += " " + finishNote_;
    if (!shownPassword.empty()) form.lblFinishInstruction += " " + wcpPasswordShownText(shownPassword);
    form.finishEnabled = true;
    refresh();
}

// ---- Deployment --------------------------------------------------------------

int32_t wcpFolderMake(std::string_view parent, std::string_view name) {
    if (wcpFolderMissing(parent, name) == 0) return 0;
    return ioMakeDirectory(join(parent, name));
}

// What the deployment puts onto the web server is read by the web server's
// user, whoever runs the wizard and under whatever mask; a folder or file
// that an earlier deployment left closed is opened again.
void Wizard::openCounted(const std::string& path) {
    const platform::WinError e = platform::fs::openToEveryone(path);
    if (e.ok()) return;
    logWrite(e.number, e.description + ": cannot open " + path + " to the web server's user", "openToEveryone",
             "WARN");
    actionFailed = true;
}

void Wizard::makeCounted(const std::string& parent, const std::string& name) {
    if (wcpFolderMake(parent, name) != 0) actionFailed = true;
    else openCounted(join(parent, name));
}

void Wizard::copyCounted(const std::string& source, const std::string& target, double step) {
    if (ioCopyFile(source, target, 1) != 0) actionFailed = true;
    else openCounted(target);
    stepProgress(step);
}

// The writability probe's files: a fresh name of its kind (worknames.h).
static std::string wcpProbeName() { return platform::worknames::probe(platform::randomHex(8)); }

// A copy or a rewrite cut short (the wizard killed) leaves its claim and
// maybe its whole new content under a name of its own beside the target;
// they go before the wizard works in the folder again. Only those of the
// files the wizard writes there (and of its probes) go: whatever else
// bears such a name is not the wizard's.
void wcpLeftoversSweep(std::string_view folder, const std::vector<std::string>& names) {
    platform::fs::sweepStaleReplacements(folder, [&](std::string_view target) {
        if (platform::worknames::isProbe(target)) return true;
        const std::string onDisk = platform::ansiToUtf8(target);
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return platform::namesEqualNoCase(platform::ansiToUtf8(name), onDisk);
        });
    });
}

void Wizard::wcpConfigLeftoversSweep() {
    const std::string cfg = installRoot + "\\cfg";
    wcpLeftoversSweep(programFolder + "\\qvi", {"qvi.cfg"});
    wcpLeftoversSweep(cfg + "\\original", {"qvi.bak", "quorvel.bak", "qvadm.bak", "qvan.bak"});
    wcpLeftoversSweep(cfg + "\\general", {"quorvel.cfg", "qvhomes.lst"});
    wcpLeftoversSweep(cfg + "\\user\\dadmin", {"qvadm.cfg"});
    wcpLeftoversSweep(cfg + "\\user\\anony", {"qvan.cfg"});
    wcpLeftoversSweep(installRoot + "\\hlp\\eng", {"qvhexiteng.html"});
}

// The folders the writability probe writes in, for a deployment into
// documentRoot and scriptsFolder.
std::vector<std::string> Wizard::wcpProbeFolders(std::string_view documentRoot, std::string_view scriptsFolder) const {
    const std::string docroot(documentRoot), scripts(scriptsFolder);
    std::vector<std::string> folders;
    if (form.optUrlDefault) folders.push_back(docroot);
    for (const char* sub : {"\\qv", "\\images", "\\images\\qv", "\\images\\qv\\cimg", "\\images\\qv\\qvimg"})
        folders.push_back(docroot + sub);
    if (serverKind() == ServerKind::IIS) folders.push_back(scripts);
    folders.push_back(scripts + "\\qv");
    folders.push_back(scripts + "\\qv\\qvi");
    return folders;
}

// What a probe cut short left in the folders of a deployment, the document
// root itself included (named as the probe names its files, nothing else).
static void wcpProbeLeftoversSweep(std::string_view documentRoot, std::string_view scriptsFolder) {
    const std::string docroot(documentRoot), scripts(scriptsFolder);
    std::vector<std::string> folders;
    if (!docroot.empty())
        folders = {docroot, docroot + "\\qv", docroot + "\\images", docroot + "\\images\\qv",
                   docroot + "\\images\\qv\\cimg", docroot + "\\images\\qv\\qvimg"};
    if (!scripts.empty())
        folders.insert(folders.end(), {scripts, scripts + "\\qv", scripts + "\\qv\\qvi"});
    for (const std::string& folder : folders) wcpLeftoversSweep(folder, {});
}

void Wizard::wcpWebFoldersCreate(std::string_view documentRoot, std::string_view scriptsFolder, double step) {
    const std::string docroot(documentRoot), scripts(scriptsFolder);
    makeCounted(docroot, "qv");
    stepProgress(step);
    makeCounted(docroot, "images");
    stepProgress(step);
    makeCounted(docroot + "\\images", "qv");
    stepProgress(step);
    makeCounted(docroot + "\\images\\qv", "cimg");
    stepProgress(step);
    makeCounted(docroot + "\\images\\qv", "qvimg");
    stepProgress(step);
    if (serverKind() == ServerKind::IIS) {
        const size_t cut = scripts.rfind('\\');
        if (cut != std::string::npos) makeCounted(scripts.substr(0, cut), scripts.substr(cut + 1));
    }
    makeCounted(scripts, "qv");
    stepProgress(step);
    makeCounted(scripts + "\\qv", "qvi");
    stepProgress(step);
}

void Wizard::wcpProgramFilesCopy(std::string_view scriptsFolder, double step) {
    wcpLeftoversSweep(join(scriptsFolder, "qv"), kProgramFiles);
    for (const auto& name : kProgramFiles)
        copyCounted(join(installRoot + "\\bin", name), join(join(scriptsFolder, "qv"), name), step);
}

void Wizard::wcpLibraryFilesCopy(std::string_view scriptsFolder, double step) {
    wcpLeftoversSweep(join(scriptsFolder, "qv"), kLibraryFiles);
    for (const auto& name : kLibraryFiles)
        copyCounted(join(installRoot + "\\bin", name), join(join(scriptsFolder, "qv"), name), step);
}

void Wizard::wcpWebFilesCopy(std::string_view documentRoot, std::string_view scriptsFolder, double step) {
    wcpProgramFilesCopy(scriptsFolder, step);
    wcpLibraryFilesCopy(scriptsFolder, step);
    const std::string webRoot = installRoot + "\\web-root";
    wcpLeftoversSweep(join(documentRoot, "qv"), pageFolderFiles());
    for (const auto& name : kPageFiles)
        copyCounted(join(webRoot + "\\qv", name), join(join(documentRoot, "qv"), name), step);
    if (form.optUrlDefault) {
        wcpLeftoversSweep(documentRoot, kPageFiles);
        for (const auto& name : kPageFiles) copyCounted(join(webRoot, name), join(documentRoot, name), step);
    }
    wcpLeftoversSweep(join(documentRoot, "images\\qv\\qvimg"), kImageFiles);
    for (const auto& name : kImageFiles) {
        copyCounted(join(webRoot + "\\images\\qvimg", name), join(join(documentRoot, "images\\qv\\qvimg"), name),
                    step);
    }
}

bool Wizard::placeRefused(std::string_view docroot, std::string_view scripts, std::string_view oldDocroot,
                          std::string_view oldScripts) {
    std::string refused = wcpFolderPlaceRefused(docroot, oldDocroot, oldScripts);
    if (refused.empty()) refused = wcpFolderPlaceRefused(scripts, oldDocroot, oldScripts);
    if (refused.empty()) refused = wcpFoldersPairRefused(docroot, scripts);
    if (refused.empty()) return false;
    logWrite(1, refused, "wcpFolderPlaceRefused", "WARN");
    actionFailed = true;
    completeAction(kCompletedTitle, kCompletedText, (refused + " Nothing was changed").c_str());
    return true;
}

bool Wizard::wcpWebFoldersWritable(std::string_view documentRoot, std::string_view scriptsFolder,
                                   std::string* failed) {
    const std::vector<std::string> folders = wcpProbeFolders(documentRoot, scriptsFolder);
    // What an earlier probe cut short left goes first.
    wcpProbeLeftoversSweep(documentRoot, scriptsFolder);
    std::vector<std::string> made;
    bool writable = true;
    for (const auto& folder : folders) {
        platform::WinError e;
        if (!platform::fs::folderExists(folder)) {
            e = platform::fs::createFolder(folder);
            if (e.ok()) made.push_back(folder);
        }
        if (e.ok()) {
            // A file of a few bytes, under a name nothing else uses,
            // written as any replacement is, and dropped: a wizard killed
            // meanwhile leaves only what the next sweep of the folder takes.
            platform::fs::Replacement probe;
            e = probe.begin(join(folder, wcpProbeName()));
            if (e.ok() && !probe.write("Quorvel")) e = probe.error();
            probe.abandon();
        }
        if (!e.ok()) {
            logWrite(e.number, e.description + ": " + folder, "wcpWebFoldersWritable", "WARN");
            if (failed) *failed = "\"" + folder + "\" cannot be created or written (" + e.description + ")";
            writable = false;
            break;
        }
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) platform::fs::removeFolder(*it);
    return writable;
}

// ---- Removal -----------------------------------------------------------------

void Wizard::wcpWebFilesDelete(std::string_view documentRoot, std::string_view scriptsFolder, double step) {
    const std::string scripts = join(scriptsFolder, "qv");
    const auto remove = [&](const std::string& path) {
        // A file already gone is no failure; one that stays is.
        if (ioDeleteFile(path, 0) != 0 && platform::fs::fileExists(path)) {
            logWrite(platform::kPathFileAccess, "cannot delete " + path, "wcpWebFilesDelete", "WARN");
            actionFailed = true;
        }
        stepProgress(step);
    };
    if (!scriptsFolder.empty()) {
        remove(join(scripts, "qvi\\qvi.cfg"));
        for (const auto& name : kProgramFilesDelete) remove(join(scripts, name));
        for (const auto& name : kLibraryFiles) remove(join(scripts, name));
    }
    if (!documentRoot.empty()) {
        for (const auto& name : kPageFiles) remove(join(join(documentRoot, "qv"), name));
        for (const auto& name : kImageFiles) remove(join(join(documentRoot, "images\\qv\\qvimg"), name));
        // The site's mark goes last: a removal cut short leaves the rest
        // still marked as this installation's.
        remove(join(join(documentRoot, "qv"), kSiteMarkName));
    }
}

void Wizard::wcpWebFoldersDelete(std::string_view documentRoot, std::string_view scriptsFolder, double step) {
    const std::string docroot(documentRoot), scripts(scriptsFolder);
    keptFolders.clear();
    std::vector<std::string> programs = kProgramFiles;
    programs.insert(programs.end(), kLibraryFiles.begin(), kLibraryFiles.end());
    // Each folder with the files the deployment writes there (cimg and
    // images\qv hold none of its own); a side given empty stays.
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;
    if (!scripts.empty()) {
        folders.push_back({scripts + "\\qv\\qvi", {"qvi.cfg"}});
        folders.push_back({scripts + "\\qv", programs});
    }
    if (!docroot.empty()) {
        folders.push_back({docroot + "\\images\\qv\\qvimg", kImageFiles});
        folders.push_back({docroot + "\\images\\qv\\cimg", {}});
        folders.push_back({docroot + "\\images\\qv", {}});
        folders.push_back({docroot + "\\qv", pageFolderFiles()});
    }
    wcpProbeLeftoversSweep(docroot, scripts);
    for (const auto& [folder, own] : folders) {
        wcpLeftoversSweep(folder, own);
        if (ioDeleteDirectory(folder) != 0 && platform::fs::folderExists(folder)) {
            // A folder that holds what is not the site's stays, and is named;
            // one that stays for any other reason is a failure.
            bool holds = false;
            platform::fs::walkTree(folder, [&](const platform::fs::TreeEntry&) { holds = true; });
            if (holds) keptFolders.push_back(folder);
            else actionFailed = true;
        }
        stepProgress(step);
    }
    // Named are the folders that stay: one that a later step emptied and
    // removed (the scripts folder's qv inside images\qv, say) is not, nor
    // one named twice.
    std::vector<std::string> kept;
    for (const std::string& folder : keptFolders) {
        if (!platform::fs::folderExists(folder)) continue;
        if (std::find(kept.begin(), kept.end(), folder) == kept.end()) kept.push_back(folder);
    }
    keptFolders = std::move(kept);
}

// ---- Actions -------------------------------------------------------------------

void Wizard::wcpFoldersFromForm(std::string& documentRoot, std::string& scriptsFolder) const {
    const auto trim = [](const std::string& s) { return wcpBoxFolder(std::string(cmnTrimBlanks(s))); };
    switch (serverKind()) {
    case ServerKind::Apache:
        documentRoot = trim(form.txtFolderHomeApache);
        scriptsFolder = trim(form.txtFolderScriptsApache);
        break;
    case ServerKind::IIS:
        documentRoot = trim(form.txtFolderHomeIIS);
        scriptsFolder = trim(form.txtFolderScriptsIIS);
        break;
    case ServerKind::Other:
        documentRoot = trim(form.txtFolderHomeOthers);
        scriptsFolder = trim(form.txtFolderScriptsOthers);
        break;
    case ServerKind::None: break;
    }
}

// The folders of a record, without their trailing "\" ("" without a record).
static void wcpFoldersFromRecord(const std::vector<InstallRecord>& records, std::string& documentRoot,
                          std::string& scriptsFolder) {
    if (records.empty()) return;
    documentRoot = beforeLastBackslash(records[0].folderHome);
    scriptsFolder = beforeLastBackslash(records[0].folderScripts);
}

void Wizard::wcpActionRun() {
    actionFailed = false;
    logWrittenAtStart_ = logLinesWritten();
    shownPassword.clear();
    finishNote_.clear();
    keptFolders.clear();
    std::string refused;
    const platform::fs::FileLock lock = wcpActionLock(refused);
    if (!lock.held()) {
        actionFailed = true;
        completeAction(kCompletedTitle, kCompletedText, refused.c_str());
        logFlush();
        return;
    }
    // What a run cut short left beside the files the wizard writes in the
    // installation goes first, whichever action runs now: no claim of its
    // stands in the way of the site's own saves.
    wcpConfigLeftoversSweep();
    switch (action) {
    case kActionNew: wcpActionRun4New(); break;
    case kActionModify: wcpActionRun4Modify(); break;
    case kActionDelete: wcpActionRun4Delete(); break;
    case kActionBackup: wcpActionRun4Backup(); break;
    case kActionUpgrade: wcpActionRun4Upgrade(); break;
    default: break;
    }
    logFlush();
}

// The second half of New and Modify: the deployment into the new folders,
// the records and the pointer file.
void Wizard::deployAndRecord(std::string_view docroot, std::string_view scripts, double step, bool replaceRecords) {
    setFinishTexts(nullptr, "Ceating folders...");
    wcpProbeLeftoversSweep(docroot, scripts);
    wcpWebFoldersCreate(docroot, scripts, step);
    // The site is marked as this installation's before anything of it is
    // copied there.
    if (wcpConfigInstallWrite4Site(docroot) != 0) actionFailed = true;
    setFinishTexts(nullptr, "Copying files...");
    wcpWebFilesCopy(docroot, scripts, step);
    recordAndPoint(docroot, scripts, replaceRecords);
}

void Wizard::recordAndPoint(std::string_view docroot, std::string_view scripts, bool replaceRecords) {
    setFinishTexts(nullptr, "Writing settings to configuration file...");
    const int32_t written = replaceRecords ? wcpConfigInstallWrite4Modify(docroot, scripts)
                                           : wcpConfigInstallWrite4New(docroot, scripts);
    if (written == 0) stepProgress(100);
    else actionFailed = true;
    if (wcpConfigInstallWrite4Scripts(docroot, scripts) == 0) {
        // The programs read it as the web server's user.
        openCounted(std::string(scripts) + "\\qv\\qvi\\qvi.cfg");
        form.progressWidth = kProgressFull;
    } else {
        actionFailed = true;
    }
}

void Wizard::wcpActionRun4New() {
    std::string docroot, scripts;
    wcpFoldersFromForm(docroot, scripts);
    form.finishEnabled = false;
    if (placeRefused(docroot, scripts, "", "")) return;
    setFinishTexts("Saving configuration settings", "Ceating folders...");
    deployAndRecord(docroot, scripts, 100, false);
    wcpSetupComplete();
    completeAction(kCompletedTitle, kCompletedText);
}

void Wizard::wcpSetupComplete() {
    const std::string exitHelp = installRoot + "\\hlp\\eng\\qvhexiteng.html";
    if (ioCopyFile(installRoot + "\\hlp\\eng\\qvhentryeng.html", exitHelp, 0) == 0) openCounted(exitHelp);
    if (wcpHomeFoldersListStart() != 0) actionFailed = true;
    // The password is stored last: a built-in administrator without one
    // is what tells a later run that the set-up was cut short.
    if (wcpDefaultAdminPasswordSet() != 0) actionFailed = true;
}

int32_t Wizard::wcpHomeFoldersListStart() {
    // The list's name is the configuration store's (modCmnCfgHomes.h).
    const std::string general = installRoot + "\\cfg\\general";
    platform::fs::FileLock lock = cmnCfgLock(installRoot, "wcpHomeFoldersListStart");
    if (!lock.held()) return 1;
    // A list the site has (its earlier User Home Folders) stays as it is.
    if (wcpFileMissing(general, "qvhomes.lst") == 0) return 0;
    const std::string list = general + "\\qvhomes.lst";
    const std::optional<platform::fs::Ownership> owner = ownershipToKeep(list, installRoot + "\\cfg");
    if (iocCfgWriteFileText(general, "qvhomes", "lst", "", 0) != 0) return 1;
    if (owner) giveOwnershipCounted(list, *owner);
    return 0;
}

void Wizard::othersSitesLeftOut(std::string& documentRoot, std::string& scriptsFolder) {
    const auto leaveOut = [&](std::string& side, const std::string& markFolder) {
        if (side.empty()) return;
        const std::string other = wcpSiteOfAnother(markFolder);
        if (other.empty()) return;
        const std::string note = wcpSiteOfAnotherText(side, other) + " Nothing of it was removed.";
        logWrite(1, note, "wcpWebFilesDelete", "WARN");
        finishNote_ += (finishNote_.empty() ? "" : " ") + note;
        side.clear();
    };
    leaveOut(documentRoot, documentRoot + "\\qv");
    leaveOut(scriptsFolder, scriptsFolder + "\\qv\\qvi");
}

void Wizard::wcpActionRun4Modify() {
    std::string oldDocroot, oldScripts, docroot, scripts;
    wcpFoldersFromRecord(install.records, oldDocroot, oldScripts);
    wcpFoldersFromForm(docroot, scripts);
    form.finishEnabled = false;
    // The old site goes only once the new one is in place: a Modify that
    // cannot finish leaves the old site answering and its records as they
    // were.
    if (placeRefused(docroot, scripts, oldDocroot, oldScripts)) return;
    std::string failed;
    if (!wcpWebFoldersWritable(docroot, scripts, &failed)) {
        actionFailed = true;
        completeAction(kCompletedTitle, kCompletedText,
                       ("The new folder " + failed + ", so the current configuration was kept").c_str());
        return;
    }
    // A side (document root or scripts folder) that stays where it was is
    // refreshed in place, file by file, and not removed afterwards.
    const auto samePlace = [](const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() && platform::fs::pathAtOrBelow(a, b) && platform::fs::pathAtOrBelow(b, a);
    };
    const bool docrootStays = samePlace(docroot, oldDocroot), scriptsStay = samePlace(scripts, oldScripts);
    // What the new deployment makes that is not there yet, to take away
    // again when it cannot be completed.
    std::vector<std::string> madeFolders;
    if (wcpFolderMissing(docroot, "images") != 0) madeFolders.push_back(docroot + "\\images");
    if (serverKind() == ServerKind::IIS && !platform::fs::folderExists(scripts)) madeFolders.push_back(scripts);
    setFinishTexts("Modifying configuration settings", "Ceating folders...");
    wcpWebFoldersCreate(docroot, scripts, 50);
    if (wcpConfigInstallWrite4Site(docroot) != 0) actionFailed = true;
    setFinishTexts(nullptr, "Copying files...");
    wcpWebFilesCopy(docroot, scripts, 50);
    if (actionFailed && !(docrootStays && scriptsStay)) {
        // The new deployment goes again where it is not the old site, which
        // keeps answering; the records stay as they are. (In the folders it
        // is in, the site was refreshed in place: a copy that failed there
        // left its file as it was.)
        const std::string newDocroot = docrootStays ? "" : docroot, newScripts = scriptsStay ? "" : scripts;
        setFinishTexts(nullptr, "Deleting files...");
        wcpWebFilesDelete(newDocroot, newScripts, 50);
        setFinishTexts(nullptr, "Deleting folders...");
        wcpWebFoldersDelete(newDocroot, newScripts, 50);
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) platform::fs::removeFolder(*it);
        logWrite(1, "the new deployment in " + docroot + " and " + scripts + " could not be completed; the "
                    "current one in " + oldDocroot + " and " + oldScripts + " was kept",
                 "wcpActionRun4Modify", "WARN");
        completeAction(kCompletedTitle, kCompletedText,
                       ("The site could not be put in place in \"" + docroot + "\" and \"" + scripts +
                        "\", so the current configuration was kept")
                           .c_str());
        return;
    }
    // What the old folders hold of another installation's site stays.
    std::string oldDocrootGoes = docrootStays ? "" : oldDocroot, oldScriptsGo = scriptsStay ? "" : oldScripts;
    othersSitesLeftOut(oldDocrootGoes, oldScriptsGo);
    setFinishTexts(nullptr, "Deleting files...");
    wcpWebFilesDelete(oldDocrootGoes, oldScriptsGo, 50);
    setFinishTexts(nullptr, "Deleting folders...");
    wcpWebFoldersDelete(oldDocrootGoes, oldScriptsGo, 50);
    recordAndPoint(docroot, scripts, true);
    // A set-up cut short is finished here.
    if (wcpDefaultAdminPasswordMissing()) wcpSetupComplete();
    completeAction(kCompletedTitle, kCompletedText);
}

void Wizard::wcpActionRun4Delete() {
    std::string docroot, scripts;
    wcpFoldersFromRecord(install.records, docroot, scripts);
    form.finishEnabled = false;
    othersSitesLeftOut(docroot, scripts);
    setFinishTexts("Deleting configuration settings", "Deleting files...");
    wcpWebFilesDelete(docroot, scripts, 100);
    setFinishTexts(nullptr, "Deleting folders...");
    wcpWebFoldersDelete(docroot, scripts, 100);
    if (!keptFolders.empty()) {
        const std::string note =
            "These folders stay, as they hold files that are not the site's: " + listed(keptFolders) + ".";
        logWrite(platform::kPathFileAccess, note, "wcpActionRun4Delete", "WARN");
        finishNote_ += (finishNote_.empty() ? "" : " ") + note;
    }
    setFinishTexts(nullptr, "Writing settings to configuration file...");
    if (wcpConfigInstallWrite4Delete() == 0) form.progressWidth = kProgressFull;
    else actionFailed = true;
    completeAction(kCompletedTitle, kCompletedText);
}

void Wizard::wcpActionRun4Backup() {
    form.finishEnabled = false;
    setFinishTexts("Backing up configuration settings", "backing up files...");
    const std::string original = installRoot + "\\cfg\\original";
    const std::string cfg = installRoot + "\\cfg";
    wcpLeftoversSweep(original, {"qvi.bak", "quorvel.bak", "qvadm.bak", "qvan.bak"});
    // Each copy belongs to whom the file it keeps belongs, with its mode: a
    // backup opens nothing that the file itself keeps closed.
    const auto keep = [&](const std::string& source, const std::string& target) {
        const std::optional<platform::fs::Ownership> owner = platform::fs::ownershipOf(source);
        if (ioCopyFile(source, target, 1) != 0) actionFailed = true;
        else if (owner) giveOwnershipCounted(target, *owner);
        stepProgress(1000);
    };
    keep(programFolder + "\\qvi\\qvi.cfg", original + "\\qvi.bak");
    keep(cfg + "\\general\\quorvel.cfg", original + "\\quorvel.bak");
    keep(cfg + "\\user\\dadmin\\qvadm.cfg", original + "\\qvadm.bak");
    // An installation without anonymous access has no qvan.cfg: nothing to
    // keep, and no older copy may come back with the next Upgrade.
    if (wcpFileMissing(cfg + "\\user\\anony", "qvan.cfg") == 0) {
        keep(cfg + "\\user\\anony\\qvan.cfg", original + "\\qvan.bak");
    } else {
        ioDeleteFile(original + "\\qvan.bak", 0);
        stepProgress(1000);
    }
    form.progressWidth = kProgressFull;
    completeAction("Configuration backup completed", "The configuration backup completed, click on Finish to exit.");
}

void Wizard::wcpActionRun4Upgrade() {
    std::string docroot, scripts;
    wcpFoldersFromRecord(upgrade.records, docroot, scripts);
    form.finishEnabled = false;
    setFinishTexts("Updating configuration settings", "Copying files...");
    if (scripts.empty()) {
        logWrite(1, "the backed-up records name no installation", "wcpActionRun4Upgrade", "WARN");
        actionFailed = true;
    } else if (wcpFolderMissing(scripts, "qv") != 0) {
        // Delete took the site away after the Backup: there are no programs
        // to refresh. The settings still come back, and with the records
        // Modify deploys the site again.
        logWrite(platform::kPathNotFound,
                 "the site's programs folder " + scripts + "\\qv is gone; no program was copied. Run Modify to "
                 "deploy the site again",
                 "wcpActionRun4Upgrade", "WARN");
        actionFailed = true;
        stepProgress(300 * double(kProgramFiles.size() + kLibraryFiles.size()));
    } else {
        openCounted(scripts + "\\qv");
        wcpProgramFilesCopy(scripts, 300);
        wcpLibraryFilesCopy(scripts, 300);
        // A site deployed before its document root was marked gets its mark.
        if (wcpFolderMissing(docroot, "qv") == 0 && wcpSiteOfAnother(docroot + "\\qv").empty() &&
            wcpConfigInstallWrite4Site(docroot) != 0) {
            actionFailed = true;
        }
    }
    setFinishTexts(nullptr, "Restoring data...");
    wcpConfigRestore(300);
    // A set-up cut short is finished once its settings are all back.
    if (!actionFailed && wcpDefaultAdminPasswordMissing()) wcpSetupComplete();
    form.progressWidth = kProgressFull;
    completeAction(kCompletedTitle, kCompletedText);
}

// ---- Restore and merge -----------------------------------------------------------

void Wizard::wcpConfigRestore(double step) {
    platform::fs::FileLock lock = cmnCfgLock(installRoot, "wcpConfigRestore");
    if (!lock.held()) {
        // Nothing is written without the lock (logged by cmnCfgLock): the
        // package's fresh files stay and the action reports the failure.
        actionFailed = true;
        return;
    }
    const std::string original = installRoot + "\\cfg\\original";
    const std::string cfg = installRoot + "\\cfg";
    // A file the site changed after the Backup holds newer settings than
    // the set: it stays as it is, and the Finish page says so.
    const std::vector<std::string> newer = wcpBackupSetOlder(installRoot, false);
    const auto isNewer = [&](const std::string& file) {
        return std::find(newer.begin(), newer.end(), file) != newer.end();
    };
    if (!newer.empty()) {
        finishNote_ = "The backup in " + original + " is older than the site's own settings in " + listed(newer) +
                      ", which were kept.";
        logWrite(1, finishNote_, "wcpConfigRestore", "WARN");
    }
    // Each file keeps the owner and mode of the file it replaces (the web
    // server's user must still read it), or takes those of its folder.
    const auto restore = [&](const std::string& source, const std::string& target, const std::string& folder) {
        if (isNewer(target)) {
            stepProgress(step);
            return;
        }
        const std::string targetFolder = beforeLastBackslash(target);
        wcpLeftoversSweep(targetFolder, {target.substr(targetFolder.size() + 1)});
        const std::optional<platform::fs::Ownership> owner = ownershipToKeep(target, folder);
        if (ioCopyFile(source, target, 1) != 0) actionFailed = true;
        else if (owner) giveOwnershipCounted(target, *owner);
        stepProgress(step);
    };
    // The records come back last, and only once the settings all have: until
    // then the installation counts as not recorded, so the next run (the
    // window's or the set-up program's) offers Upgrade again and finishes
    // the restore, instead of taking the site for done.
    const bool failedBefore = actionFailed;
    actionFailed = false;
    if (wcpConfigMainMerge(isNewer(cfg + "\\general\\quorvel.cfg")) != 0) actionFailed = true;
    stepProgress(step);
    restore(original + "\\qvadm.bak", cfg + "\\user\\dadmin\\qvadm.cfg", cfg);
    // A backup made without anonymous access has no qvan.bak.
    if (wcpFileMissing(original, "qvan.bak") == 0) {
        restore(original + "\\qvan.bak", cfg + "\\user\\anony\\qvan.cfg", cfg);
    } else {
        stepProgress(step);
    }
    if (actionFailed) {
        logWrite(1, "the settings were not all restored, so the records stay as they are: the next Upgrade "
                    "restores the rest",
                 "wcpConfigRestore", "WARN");
        stepProgress(step);
    } else {
        restore(original + "\\qvi.bak", installRoot + "\\bin\\qvi\\qvi.cfg", installRoot + "\\bin\\qvi");
    }
    actionFailed = actionFailed || failedBefore;
}

// True when the main file's settings are those the restore would give it
// from its kept copy (defined with the merge below).
static bool wcpMainSettingsAsKept(const std::string& installRoot, const std::string& live, const std::string& kept);

std::vector<std::string> wcpBackupSetOlder(std::string_view installRoot, bool withRecords) {
    const std::string root(installRoot);
    const std::string original = root + "\\cfg\\original\\";
    struct Pair {
        std::string live, kept;
    };
    std::vector<Pair> pairs;
    if (withRecords) pairs.push_back({root + "\\bin\\qvi\\qvi.cfg", original + "qvi.bak"});
    pairs.push_back({root + "\\cfg\\general\\quorvel.cfg", original + "quorvel.bak"});
    pairs.push_back({root + "\\cfg\\user\\dadmin\\qvadm.cfg", original + "qvadm.bak"});
    pairs.push_back({root + "\\cfg\\user\\anony\\qvan.cfg", original + "qvan.bak"});
    std::vector<std::string> older;
    for (const Pair& p : pairs) {
        // Nothing of the site's is lost where it has no such file.
        if (!platform::fs::entryExists(p.live)) continue;
        std::string live, kept;
        bool same = platform::fs::readFile(p.live, live).ok() && platform::fs::readFile(p.kept, kept).ok() &&
                    live == kept;
        // The main file is the merge's work: it holds nothing newer while its
        // settings are the kept ones (a restore cut short after the merge,
        // a newer version's comments and properties).
        if (!same && p.live.ends_with("\\quorvel.cfg") && !kept.empty())
            same = wcpMainSettingsAsKept(root, live, kept);
        if (!same) older.push_back(p.live);
    }
    return older;
}

std::optional<platform::fs::Ownership> Wizard::ownershipToKeep(const std::string& file, const std::string& folder) {
    if (std::optional<platform::fs::Ownership> kept = platform::fs::ownershipOf(file)) {
        if (!kept->folder) return kept;
    }
    return platform::fs::ownershipOf(folder);
}

void Wizard::giveOwnershipCounted(const std::string& file, const platform::fs::Ownership& owner) {
    const platform::WinError e = platform::fs::giveOwnership(file, owner);
    if (e.ok()) return;
    logWrite(e.number, e.description + ": cannot give " + file + " the owner and mode it must have",
             "giveOwnership", "WARN");
    actionFailed = true;
}

namespace {

constexpr const char* kMergedKeys[] = {"10", "11", "12", "13", "14", "15", "16",
                                       "17", "18", "19", "110", "111", "112"};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t cut = text.find("\r\n", from);
        if (cut == std::string::npos) {
            out.push_back(text.substr(from));
            return out;
        }
        out.push_back(text.substr(from, cut - from));
        from = cut + 2;
    }
}

// A line as the configuration reader takes it: passed over (empty, a
// comment, or blanks only), a value line with its key, or one it refuses.
enum class LineKind { Passed, Value, Refused };
LineKind lineKind(const std::string& line, std::string& key) {
    if (line.empty() || line[0] == '#') return LineKind::Passed;
    CfgValueTriple triple;
    if (iocfgReadConfigRetrieveValue(line, triple) != 0) return LineKind::Refused;
    if (triple.section.empty()) return LineKind::Passed;
    key = triple.section + triple.index;
    return LineKind::Value;
}

void wcpConfigMainMergeLine(std::string& line, const std::vector<std::string>* oldLines, const std::string& key) {
    if (!oldLines) return;
    for (const auto& old : *oldLines) {
        // The kept file is one the reader reads whole: every line it does not
        // pass over is a value line.
        std::string oldKey;
        if (lineKind(old, oldKey) != LineKind::Value) continue;
        if (oldKey == key) {
            line = old;
            return;
        }
    }
}

} // namespace

bool wcpConfigMainMergeLines(std::vector<std::string>& newLines, const std::vector<std::string>* oldLines) {
    for (auto& line : newLines) {
        std::string key;
        const LineKind kind = lineKind(line, key);
        if (kind == LineKind::Passed) continue;
        if (kind == LineKind::Refused) return false;
        for (const char* merged : kMergedKeys) {
            if (key == merged) {
                wcpConfigMainMergeLine(line, oldLines, key);
                break;
            }
        }
    }
    return true;
}

bool wcpConfigMainReadable(const std::string& text) {
    CfgFileContent content(kCfgKindMain);
    CfgList rows;
    return iocCfgReadFileParseData(text, content.header, content.properties, rows) == 0;
}

// The thirteen settings of a main file's lines: each key's first line.
static std::vector<std::pair<std::string, std::string>> mainSettings(const std::vector<std::string>& lines) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* merged : kMergedKeys) {
        for (const auto& line : lines) {
            std::string key;
            if (lineKind(line, key) == LineKind::Value && key == merged) {
                out.emplace_back(key, line);
                break;
            }
        }
    }
    return out;
}

static bool wcpMainSettingsAsKept(const std::string& installRoot, const std::string& live, const std::string& kept) {
    if (!wcpConfigMainReadable(live) || !wcpConfigMainReadable(kept)) return false;
    // The restore merges the kept settings into the package's fresh file
    // when there is one, else into the site's own.
    std::string fresh;
    if (!platform::fs::readFile(installRoot + "\\cfg\\general\\quorvel.new", fresh).ok()) fresh = live;
    std::vector<std::string> restored = splitLines(fresh);
    const std::vector<std::string> keptLines = splitLines(kept);
    if (!wcpConfigMainMergeLines(restored, &keptLines)) return false;
    return mainSettings(restored) == mainSettings(splitLines(live));
}

// The value of a main file's setting: its key's first value line.
static std::string settingValue(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const auto& line : lines) {
        std::string key;
        if (lineKind(line, key) != LineKind::Value || key != wanted) continue;
        CfgValueTriple triple;
        iocfgReadConfigRetrieveValue(line, triple);
        return triple.value;
    }
    return {};
}

int32_t Wizard::wcpHomeFolderReplaced(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    const std::string key = "1" + std::to_string(int(kCfgMainUserHomeFolder));
    const std::string was = settingValue(before, key), now = settingValue(after, key);
    const auto shown = [](const std::string& folder) {
        return platform::ansiToUtf8(withoutTrailingBackslash(std::string(cmnTrimBlanks(folder))));
    };
    if (cmnTrimBlanks(was).empty() || platform::namesEqualNoCase(shown(was), shown(now))) return 0;
    const std::string list = installRoot + "\\cfg\\general\\qvhomes.lst";
    const std::optional<platform::fs::Ownership> owner = ownershipToKeep(list, installRoot + "\\cfg");
    // The configuration store's list is that of this installation.
    cmnInstallationDirectorySet(installRoot);
    if (cmnCfgHomeFolderEarlierAdd(was) != 0) {
        logWrite(1, "the User Home Folder " + was + " cannot be added to the earlier ones; the main configuration "
                    "was left as it is",
                 "wcpConfigMainMerge", "WARN");
        return 1;
    }
    if (owner) giveOwnershipCounted(list, *owner);
    return 0;
}

int32_t Wizard::wcpConfigMainMerge(bool keepSiteSettings) {
    const std::string general = installRoot + "\\cfg\\general";
    std::string newText, oldText;
    // The package lays its fresh main configuration beside the site's own
    // (which an installation over the root keeps): that is the new file.
    // A package without one left its file in place of the site's.
    const bool fromPackage = wcpFileMissing(general, "quorvel.new") == 0;
    const bool haveNew = iocCfgReadFile(general, "quorvel", fromPackage ? "new" : "cfg", newText, 1) == 0;
    // The settings come from the backup, or, where the site changed them
    // after it, from the site's own file.
    const std::string keptFolder = keepSiteSettings ? general : installRoot + "\\cfg\\original";
    const std::string keptExtension = keepSiteSettings ? "cfg" : "bak";
    const bool haveOld = iocCfgReadFile(keptFolder, "quorvel", keptExtension, oldText, 1) == 0;
    if (!haveNew) return 1;
    // Settings are taken only from a file the site itself reads: where it
    // reads a setting, the merge finds it.
    if (haveOld && !wcpConfigMainReadable(oldText)) {
        logWrite(1, "the site's configuration reader refuses " + keptFolder + "\\quorvel." + keptExtension +
                        "; nothing merged",
                 "wcpConfigMainMerge", "WARN");
        return 1;
    }
    std::vector<std::string> newLines = splitLines(newText);
    std::vector<std::string> oldLines;
    if (haveOld) oldLines = splitLines(oldText);
    if (!wcpConfigMainMergeLines(newLines, haveOld ? &oldLines : nullptr)) {
        logWrite(1, "a line of the main configuration is no value line; nothing merged", "wcpConfigMainMerge",
                 "WARN");
        return 1;
    }
    // The lines go back between the separators they came from: a text that
    // ends with CR LF ends with it again, and a file the merge does not
    // change keeps its bytes.
    std::string merged;
    for (size_t i = 0; i < newLines.size(); ++i) merged += (i ? "\r\n" : "") + newLines[i];
    const std::string target = general + "\\quorvel.cfg";
    std::string current;
    const bool haveCurrent = iocCfgReadFile(general, "quorvel", "cfg", current, 0) == 0;
    if (haveCurrent && current == merged) return 0;
    // A User Home Folder that the merged file replaces joins the earlier
    // ones before the file changes: the home folders of those days may
    // still lie there.
    if (haveCurrent && wcpHomeFolderReplaced(splitLines(current), newLines) != 0) return 1;
    const std::optional<platform::fs::Ownership> owner = ownershipToKeep(target, installRoot + "\\cfg");
    wcpLeftoversSweep(general, {"quorvel.cfg"});
    int file = 0;
    try {
        file = ioOpenFile4Write(target);
        ioPutString(file, merged);
        ioCloseFile(file);
        if (owner) giveOwnershipCounted(target, *owner);
        return 0;
    } catch (...) {
        if (file) ioAbandonFile(file);
        cmnLogCaught("wcpConfigMainMerge");
        return 1;
    }
}

// ---- The built-in administrator's password -----------------------------------------

std::string wcpPasswordGenerate() {
    static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string out;
    while (out.size() < 16) {
        unsigned char b = 0;
        platform::randomBytes(&b, 1);
        // Rejection keeps every character equally likely.
        if (b >= 256 - 256 % alphabet.size()) continue;
        out += alphabet[b % alphabet.size()];
    }
    return out;
}

std::optional<std::string> wcpPasswordAccept(std::string_view utf8, std::string* why) {
    const auto refuse = [&](const char* reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (utf8.empty()) return refuse("it is empty");
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (blank(utf8.front()) || blank(utf8.back()))
        return refuse("it begins or ends with a blank; the logon would never match it");
    bool lossy = false;
    std::string ansi = platform::utf8ToAnsi(utf8, &lossy);
    if (lossy) return refuse("it holds characters the ANSI code page cannot hold");
    for (unsigned char c : ansi)
        if (c < 32 || c == 127) return refuse("it holds a control character");
    if (!cmnpwPasswordLengthOk(ansi)) return refuse("it is not 6 to 16 characters long, as the pages take a password");
    return ansi;
}

namespace {

// The built-in administrator's file, read whole. False when it cannot be
// (logged with logFlag).
bool readDefaultAdmin(const std::string& installRoot, CfgList& header, CfgList& properties, CfgList& data,
                      int16_t logFlag) {
    header.assign(kCfgHeaderCount, "");
    properties.assign(kCfgDadmPropertyCount, "");
    data.clear();
    std::string text;
    return iocCfgReadFile(installRoot + "\\cfg\\user\\dadmin", "qvadm", "cfg", text, logFlag) == 0 &&
           iocCfgReadFileParseData(text, header, properties, data) == 0;
}

bool passwordBlank(const CfgList& properties) {
    return properties[kCfgDadmPassword].find_first_not_of(' ') == std::string::npos;
}

} // namespace

bool Wizard::wcpDefaultAdminPasswordMissing() const {
    CfgList header, properties, data;
    return readDefaultAdmin(installRoot, header, properties, data, 0) && passwordBlank(properties);
}

int32_t Wizard::wcpDefaultAdminPasswordSet() {
    const std::string folder = installRoot + "\\cfg\\user\\dadmin";
    platform::fs::FileLock lock = cmnCfgLock(installRoot, "wcpDefaultAdminPasswordSet");
    if (!lock.held()) return 1;
    CfgList header, properties, data;
    if (!readDefaultAdmin(installRoot, header, properties, data, 1)) return 1;
    // An account file that holds a password keeps it.
    if (!passwordBlank(properties)) return 0;
    std::string password;
    bool generated = false;
    if (adminPassword) {
        std::string why;
        const std::optional<std::string> accepted = wcpPasswordAccept(*adminPassword, &why);
        if (!accepted) {
            logWrite(1, "QUORVEL_ADMIN_PASSWORD is refused: " + why, "wcpDefaultAdminPasswordSet", "WARN");
            return 1;
        }
        password = *accepted;
    } else {
        password = wcpPasswordGenerate();
        generated = true;
    }
    const std::string entry = password.empty() ? std::string() : cmnpwPasswordToConfigEntry(password);
    if (entry.empty()) {
        logWrite(1, "no password could be made", "wcpDefaultAdminPasswordSet", "WARN");
        return 1;
    }
    properties[kCfgDadmPassword] = entry;
    properties[kCfgDadmPasswordSetDate] = cmnpwPasswordSetDate();
    data.clear();
    cmnCfgHeaderSet(header, kCfgKindDefaultAdmin, kCfgDadmPropertyCount, 0, "");
    // A generated password is handed to the front end before it is stored
    // (the set-up program prints it at once): a run cut short in between
    // has shown one that was never stored, which the next run replaces by
    // one it stores and shows; none is stored unshown.
    if (generated) {
        shownPassword = password;
        refresh();
    }
    if (iocCfgWriteFile(folder, "qvadm", "cfg", header, properties, data, 0) != 0) {
        shownPassword.clear();
        return 1;
    }
    return 0;
}

std::string wcpPasswordShownText(std::string_view password) {
    return "The built-in administrator (user id 1) logs on from this computer with the password " +
           std::string(password) + " (shown this once).";
}

} // namespace wizard
