// The installation records file (in the wizard's folder) and the pointer
// file (beside the deployed programs). Both are kind 1008 and written whole
// in one atomic replace: a failed write leaves the previous file.
#include "wizard/wizard.h"

#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvIO.h"
#include "platform/lock.h"
#include "platform/tick.h"

#include <exception>

namespace wizard {

namespace {

// Row counts are 16-bit: at most this many records fit.
constexpr size_t kMaxRecords = 32767 / kInstallRecordFields;

// Writes <folder>\qvi.cfg with the data rows given, under the header and
// the installation property of the records file read at start-up (the
// installation root when it had none).
int32_t wcpConfigInstallFileWrite(const InstallRecords& read, const std::string& installRoot,
                                  const std::string& folder, const CfgList& data) {
    CfgList header = read.header;
    CfgList property = read.property;
    if (property.empty()) property.push_back(installRoot + "\\");
    cmnCfgHeaderSet(header, kCfgKindInstall, 1, int16_t(data.size()), "");
    std::string text;
    if (iocCfgFileText(header, property, data, text) != 0) return 1;
    // Written as the configuration store writes, but what a cut write left
    // in the folder goes only where it is this file's.
    wcpLeftoversSweep(folder, {"qvi.cfg"});
    int file = 0;
    try {
        file = ioOpenFile4Write(folder + "\\qvi.cfg");
        ioPutString(file, text);
        ioCloseFile(file);
        return 0;
    } catch (...) {
        if (file) ioAbandonFile(file);
        cmnLogCaught("iocCfgWriteFile");
        return 1;
    }
}

// How long an action waits for another wizard's action to end, and how
// often the window is repainted meanwhile.
constexpr uint64_t kWizardWaitMs = 2 * 60 * 1000;
constexpr int kWizardPollMs = 250;

} // namespace

const char* const kWizardBusy = "Another Quorvel Configuration Wizard is at work on this installation. This one "
                                "goes on when the other has finished.";

platform::fs::FileLock Wizard::wcpActionLock(std::string& failure) {
    const std::string path = programFolder + "\\qvi\\qvwcfg.lck";
    platform::WinError err;
    platform::fs::FileLock lock = platform::fs::lockFile(path, &err, 0);
    // Only a lock that another holder keeps means another wizard at work;
    // a lock file that cannot be opened at all is said at once.
    bool closed = false;
    if (!lock.held() && lock.busy()) {
        // Another wizard's action runs: this one says so and waits its turn,
        // unless its window is closed meanwhile: then it runs nothing.
        showMessage(kWizardBusy);
        setFinishTexts(nullptr, "Waiting for the other configuration wizard to finish...");
        const uint64_t deadline = platform::tickCount64() + kWizardWaitMs;
        while (!lock.held() && lock.busy() && platform::tickCount64() < deadline) {
            refresh();
            if ((closed = windowClosed())) break;
            lock = platform::fs::lockFile(path, &err, kWizardPollMs);
        }
    }
    const auto refuse = [&](int32_t number, const std::string& why, std::string text) {
        logWrite(number, why, "wcpActionLock", "WARN");
        failure = std::move(text);
        lock.release();
        return platform::fs::FileLock{};
    };
    if (closed) {
        return refuse(1, "the window was closed while this wizard waited for another configuration wizard: "
                         "nothing was changed",
                      "The wizard was closed while it waited for another Quorvel Configuration Wizard, so "
                      "nothing was changed");
    }
    if (!lock.held()) {
        if (lock.busy()) {
            return refuse(err.number, "another configuration wizard kept working on this installation: " + path,
                          "Another Quorvel Configuration Wizard kept working on this installation, so nothing "
                          "was changed");
        }
        const int32_t number = err.number ? err.number : 1;
        std::string why = err.description.empty() ? "it cannot be opened" : err.description;
        if (number == platform::kPermissionDenied)
            why += ": this account may not write it or its folder, or the folder is read-only";
        return refuse(number, "the wizard's lock file " + path + " cannot be opened (" + why + ")",
                      "The wizard's lock file " + path + " cannot be taken (" + why + "), so nothing was changed");
    }
    // Under the lock the records are read again: the action works on what
    // the file holds now, and only when that is what this wizard was shown.
    InstallRecords now;
    if (wcpConfigInstallRead(programFolder + "\\qvi", "cfg", installRoot, now) != 0) {
        return refuse(1, "the records file cannot be read again", "The installation records file cannot be read, "
                                                                   "so nothing was changed");
    }
    if (now.records != install.records) {
        return refuse(1, "the records file was changed by another configuration wizard since this one started",
                      "Another Quorvel Configuration Wizard changed this installation while this one was open, so "
                      "nothing was changed. Start the wizard again to see the installation as it is now");
    }
    install = std::move(now);
    return lock;
}

InstallRecord Wizard::recordFromForm(std::string_view installedDirectory, std::string_view documentRoot,
                                     std::string_view scriptsFolder) const {
    InstallRecord r;
    r.folderHome = std::string(documentRoot) + "\\";
    r.folderScripts = std::string(scriptsFolder) + "\\";
    r.installedDirectory = std::string(installedDirectory) + "\\";
    switch (serverKind()) {
    case ServerKind::IIS: r.serverKind = "0"; break;
    case ServerKind::Apache: r.serverKind = "1"; break;
    case ServerKind::Other: r.serverKind = "2"; break;
    case ServerKind::None: break;
    }
    r.urlOption = form.optUrlDefault ? "0" : form.optUrlQv ? "1" : "";
    r.websiteIP = std::string(cmnTrimBlanks(form.txtWebsiteIP));
    r.websitePort = std::string(cmnTrimBlanks(form.txtWebsitePort));
    return r;
}

int32_t Wizard::writeRecords(const std::vector<InstallRecord>& records) {
    if (records.size() > kMaxRecords) {
        logWrite(1, "the records file holds no more installations", "wcpConfigInstallWrite", "WARN");
        return 1;
    }
    CfgList data;
    for (const auto& r : records) {
        data.insert(data.end(), {r.folderHome, r.folderScripts, r.installedDirectory, r.serverKind, r.urlOption,
                                 r.websiteIP, r.websitePort});
    }
    return wcpConfigInstallFileWrite(install, installRoot, programFolder + "\\qvi", data);
}

int32_t Wizard::wcpConfigInstallWrite4New(std::string_view documentRoot, std::string_view scriptsFolder) {
    std::vector<InstallRecord> records = install.records;
    records.push_back(recordFromForm(installRoot, documentRoot, scriptsFolder));
    return writeRecords(records);
}

int32_t Wizard::wcpConfigInstallWrite4Modify(std::string_view documentRoot, std::string_view scriptsFolder) {
    return writeRecords({recordFromForm(installRoot, documentRoot, scriptsFolder)});
}

int32_t Wizard::wcpConfigInstallWrite4Delete() { return writeRecords({}); }

int32_t Wizard::wcpConfigInstallWrite4Scripts(std::string_view documentRoot, std::string_view scriptsFolder) {
    return wcpConfigInstallFileWrite(install, installRoot, std::string(scriptsFolder) + "\\qv\\qvi",
                                     {std::string(documentRoot) + "\\"});
}

const char* const kSiteMarkName = "qvi.cfg";

// The mark tells the wizards of other installations whose site the
// document root holds. The web server has no use for it and serves the
// folder it lies in: it is kept to the wizard's own account.
int32_t Wizard::wcpConfigInstallWrite4Site(std::string_view documentRoot) {
    const std::string folder = std::string(documentRoot) + "\\qv";
    if (wcpConfigInstallFileWrite(install, installRoot, folder, {}) != 0) return 1;
    std::optional<platform::fs::Ownership> own = platform::fs::ownershipOf(folder + "\\" + kSiteMarkName);
    if (!own) return 1;
    own->mode = 0600;
    const platform::WinError e = platform::fs::giveOwnership(folder + "\\" + kSiteMarkName, *own);
    if (e.ok()) return 0;
    logWrite(e.number, e.description + ": cannot keep " + folder + "\\" + kSiteMarkName + " to its owner",
             "wcpConfigInstallWrite4Site", "WARN");
    return 1;
}

} // namespace wizard
