// The actions of the Finish page on temporary trees: what New, Modify,
// Delete, Backup and Upgrade leave in the web server's folders, the records
// and pointer files and the configuration, the Finish page's texts, and the
// failures they report.
#include "common/modCmnCfg.h"
#include "common/modQvCommon4Password.h"
#include "qvtest/cgi.h"
#include "qvtest/wizard.h"

#include <pwd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace {

using namespace wiztest;

class ActionsTest : public WizardTest {
protected:
    // What New (or Modify) deploys, relative to the web server's folder root.
    std::vector<std::string> deployedTree(const std::string& home, const std::string& cgi, bool siteRoot) {
        std::vector<std::string> out{home + "/", home + "/images/", home + "/images/qv/", home + "/images/qv/cimg/",
                                     home + "/images/qv/qvimg/", home + "/qv/", home + "/qv/qvi.cfg", cgi + "/", cgi + "/qv/",
                                     cgi + "/qv/qvi/", cgi + "/qv/qvi/qvi.cfg"};
        for (const auto& n : wizard::kProgramFiles) out.push_back(cgi + "/qv/" + n);
        for (const auto& n : wizard::kLibraryFiles) out.push_back(cgi + "/qv/" + n);
        for (const auto& n : wizard::kPageFiles) {
            out.push_back(home + "/qv/" + n);
            if (siteRoot) out.push_back(home + "/" + n);
        }
        for (const auto& n : wizard::kImageFiles) out.push_back(home + "/images/qv/qvimg/" + n);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<wizard::Wizard> newInstallation(bool siteRoot = false) {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin", siteRoot);
        return w;
    }
};

TEST_F(ActionsTest, NewDeploysTheSiteAndRecordsIt) {
    fs::remove(inst / "hlp" / "eng" / "qvhexiteng.html");
    auto w = newInstallation();
    EXPECT_EQ(treeOf(c / "web"), deployedTree("htdocs", "cgi-bin", false));
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Saving configuration settings | Ceating folders...",
                         "Saving configuration settings | Copying files...",
                         "Saving configuration settings | Writing settings to configuration file...",
                         "Configuration completed | The configuration completed, click on Finish to exit. The "
                         "built-in administrator (user id 1) logs on from this computer with the password " +
                             w->shownPassword + " (shown this once).",
                     }));
    EXPECT_FALSE(w->actionFailed);
    EXPECT_DOUBLE_EQ(w->form.progressWidth, wizard::kProgressFull);
    EXPECT_TRUE(w->buttons().finish.enabled);
    // Programs run; libraries, pages and the pointer file do not.
    EXPECT_TRUE(runnable(scripts / "qv" / "qv.exe"));
    EXPECT_FALSE(runnable(scripts / "qv" / "wtslob.dll"));
    EXPECT_FALSE(runnable(scripts / "qv" / "qvi" / "qvi.cfg"));
    EXPECT_FALSE(runnable(docroot / "qv" / "index.html"));
    EXPECT_EQ(slurp(scripts / "qv" / "qvhlp.exe"), "program qvhlp.exe");
    EXPECT_EQ(slurp(inst / "hlp" / "eng" / "qvhexiteng.html"), "<P>entry help</P>");

    // The records file reads back field by field.
    wizard::InstallRecords read;
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    ASSERT_EQ(read.records.size(), 1u);
    const auto& r = read.records[0];
    EXPECT_EQ(r.folderHome, "C:\\web\\htdocs\\");
    EXPECT_EQ(r.folderScripts, "C:\\web\\cgi-bin\\");
    EXPECT_EQ(r.installedDirectory, "C:\\qv\\");
    EXPECT_EQ(r.serverKind, "1");
    EXPECT_EQ(r.urlOption, "1");
    EXPECT_EQ(r.websiteIP, "");
    EXPECT_EQ(r.websitePort, "");
    EXPECT_EQ(read.property[0], "C:\\qv\\");
    EXPECT_EQ(read.header[3], "7");

    const CfgRead pointer = readCfg("C:\\web\\cgi-bin\\qv\\qvi", "qvi", "cfg");
    EXPECT_EQ(pointer.header[0], "1008");
    EXPECT_EQ(pointer.header[3], "1");
    EXPECT_EQ(pointer.properties[0], "C:\\qv\\");
    EXPECT_EQ(pointer.data, CfgList{"C:\\web\\htdocs\\"});

    // The generated password: 16 characters, stored only as its digest.
    ASSERT_EQ(w->shownPassword.size(), 16u);
    CfgRead admin;
    admin.header.resize(11);
    admin.properties.resize(4);
    std::string text;
    ASSERT_EQ(iocCfgReadFile("C:\\qv\\cfg\\user\\dadmin", "qvadm", "cfg", text, 0), 0);
    iocCfgReadFileParseData(text, admin.header, admin.properties, admin.data);
    EXPECT_TRUE(cmnpwPasswordCheck(w->shownPassword, admin.properties[1]));
    EXPECT_EQ(text.find(w->shownPassword), std::string::npos);
    EXPECT_EQ(logText().find(w->shownPassword), std::string::npos);
}

TEST_F(ActionsTest, APasswordFromTheSettingIsStoredAndNotShown) {
    ::setenv("QUORVEL_ADMIN_PASSWORD", "open sesame", 1);
    auto w = newInstallation();
    ::unsetenv("QUORVEL_ADMIN_PASSWORD");
    EXPECT_TRUE(w->shownPassword.empty());
    EXPECT_EQ(w->form.lblFinishInstruction.find("password"), std::string::npos);
    const std::string text = slurp(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg");
    EXPECT_NE(text.find("*Password\x10" + cmnpwPasswordToConfigEntry("open sesame")), std::string::npos);
    // A later New keeps the password it finds.
    auto again = started();
    EXPECT_EQ(again->wcpDefaultAdminPasswordSet(), 0);
    EXPECT_TRUE(again->shownPassword.empty());
    EXPECT_EQ(slurp(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg"), text);
}

TEST_F(ActionsTest, NewWithTheSiteRootOptionAndDeleteAfterIt) {
    newInstallation(true);
    EXPECT_EQ(treeOf(c / "web"), deployedTree("htdocs", "cgi-bin", true));
    EXPECT_EQ(slurp(docroot / "index.html"), "root page index.html");
    spit(docroot / "images" / "other.gif", "someone else's");

    auto w = runFromActionPage(&wizard::Wizard::clickDelete);
    EXPECT_EQ(steps, (std::vector<std::string>{"Deleting configuration settings | Deleting files...",
                                               "Deleting configuration settings | Deleting folders...",
                                               "Deleting configuration settings | Writing settings to "
                                               "configuration file...",
                                               "Configuration completed | The configuration completed, click on "
                                               "Finish to exit."}));
    // The site-root copies, the images folder and the scripts folder stay.
    EXPECT_EQ(treeOf(c / "web"), (std::vector<std::string>{"cgi-bin/", "htdocs/", "htdocs/Default.htm",
                                                             "htdocs/favicon.ico", "htdocs/images/",
                                                             "htdocs/images/other.gif", "htdocs/index.html"}));
    const CfgRead records = readCfg("C:\\qv\\bin\\qvi", "qvi", "cfg");
    EXPECT_EQ(records.header[3], "0");
    EXPECT_EQ(records.properties[0], "C:\\qv\\");
    EXPECT_EQ(slurp(inst / "bin" / "qvi" / "qvi.cfg").find("Data Section"), std::string::npos);
    EXPECT_FALSE(w->actionFailed);
    // A folder that stays because it holds another file is logged as such.
    EXPECT_EQ(logText().find("ioDeleteDirectory"), std::string::npos);
}

// Delete takes every file of the site; a folder that also holds a file
// that is not the site's stays, and the Finish page names it.
TEST_F(ActionsTest, DeleteNamesTheFoldersItLeaves) {
    newInstallation();
    spit(scripts / "qv" / "notes.txt", "the administrator's");
    spit(docroot / "qv" / "old" / "page.html", "someone else's");
    auto w = runFromActionPage(&wizard::Wizard::clickDelete);
    EXPECT_FALSE(w->actionFailed) << logText();
    EXPECT_EQ(w->form.lblFinishDescription, "Configuration completed");
    EXPECT_EQ(w->form.lblFinishInstruction,
              "The configuration completed, click on Finish to exit. These folders stay, as they hold files that "
              "are not the site's: C:\\web\\cgi-bin\\qv, C:\\web\\htdocs\\qv.");
    EXPECT_EQ(w->keptFolders, (std::vector<std::string>{"C:\\web\\cgi-bin\\qv", "C:\\web\\htdocs\\qv"}));
    EXPECT_EQ(treeOf(c / "web"),
              (std::vector<std::string>{"cgi-bin/", "cgi-bin/qv/", "cgi-bin/qv/notes.txt", "htdocs/", "htdocs/images/",
                                        "htdocs/qv/", "htdocs/qv/old/", "htdocs/qv/old/page.html"}));
}

TEST_F(ActionsTest, ModifyMovesTheSiteToOtherFolders) {
    newInstallation();
    spit(scripts / "qv" / "mine.txt", "added by hand");
    fs::create_directories(d / "srv" / "www");
    fs::create_directories(d / "srv" / "cgi");
    auto w = onModifyFolders();
    w->form.txtFolderHomeApache = "D:\\srv\\www\\";
    w->form.txtFolderScriptsApache = "D:\\srv\\cgi";
    w->form.txtWebsitePort = " 8080 ";
    w->next();
    w->next();
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageFinish);
    EXPECT_EQ(treeOf(d / "srv"), deployedTree("www", "cgi", false));
    // The old site is gone but for the folder that holds a file of its own.
    EXPECT_EQ(treeOf(c / "web"), (std::vector<std::string>{"cgi-bin/", "cgi-bin/qv/", "cgi-bin/qv/mine.txt",
                                                             "htdocs/", "htdocs/images/"}));
    EXPECT_NE(logText().find("ioDeleteDirectory"), std::string::npos);
    wizard::InstallRecords read;
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].folderHome, "D:\\srv\\www\\");
    EXPECT_EQ(read.records[0].websitePort, "8080");
    EXPECT_EQ(readCfg("D:\\srv\\cgi\\qv\\qvi", "qvi", "cfg").data, CfgList{"D:\\srv\\www\\"});
    // The new site is in place before the old one goes.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Modifying configuration settings | Ceating folders...",
                         "Modifying configuration settings | Copying files...",
                         "Modifying configuration settings | Deleting files...",
                         "Modifying configuration settings | Deleting folders...",
                         "Modifying configuration settings | Writing settings to configuration file...",
                         "Configuration completed | The configuration completed, click on Finish to exit.",
                     }));
}

// Modify checks the new folders before it removes anything: onto folders
// that cannot be made or written it changes nothing, says so, naming the
// folder, and the old site still answers.
TEST_F(ActionsTest, ModifyOntoUnwritableFoldersKeepsTheSite) {
    installPackage(true);
    newInstallation();
    const auto siteBefore = treeOf(c / "web");
    const std::string recordsBefore = slurp(inst / "bin" / "qvi" / "qvi.cfg");
    const std::string pointerBefore = slurp(scripts / "qv" / "qvi" / "qvi.cfg");

    // A file where the document root needs a folder, the same on the scripts
    // side, and a file system mounted read-only.
    spit(d / "a" / "www" / "images", "in the way");
    fs::create_directories(d / "a" / "cgi");
    fs::create_directories(d / "b" / "www");
    spit(d / "b" / "cgi" / "qv", "in the way");
    fs::create_directories(d / "c" / "cgi");
    Mount readOnly(d / "c" / "www", "size=64k", true);
    struct Case {
        const char* what;
        const char* home;
        const char* cgi;
        fs::path target;
        std::vector<std::string> targetAfter;
        const char* refused;  // the folder named, and why
    } cases[] = {
        {"a file in the way of the images folder", "D:\\a\\www", "D:\\a\\cgi", d / "a",
         {"cgi/", "www/", "www/images"}, "\"D:\\a\\www\\images\" cannot be created or written (Path/File access error)"},
        {"a file in the way of the programs' folder", "D:\\b\\www", "D:\\b\\cgi", d / "b",
         {"cgi/", "cgi/qv", "www/"}, "\"D:\\b\\cgi\\qv\" cannot be created or written (Path/File access error)"},
        {"a read-only file system", "D:\\c\\www", "D:\\c\\cgi", d / "c", {"cgi/", "www/"},
         "\"D:\\c\\www\\qv\" cannot be created or written (Permission denied)"},
    };
    for (const auto& k : cases) {
        if (k.target == d / "c" && !readOnly.ok) {
            std::printf("mounting is not permitted here: %s left out\n", k.what);
            continue;
        }
        SCOPED_TRACE(k.what);
        cmnlog::resetForTest();
        auto w = onModifyFolders();
        ASSERT_EQ(w->page(), wizard::kPageApacheFolders);
        w->form.txtFolderHomeApache = k.home;
        w->form.txtFolderScriptsApache = k.cgi;
        w->next();
        w->next();
        w->next();
        ASSERT_EQ(w->page(), wizard::kPageFinish) << (messages.empty() ? "" : messages.back());
        EXPECT_TRUE(w->actionFailed);
        EXPECT_EQ(w->form.lblFinishDescription, "Configuration not completed");
        EXPECT_EQ(w->form.lblFinishInstruction, "The new folder " + std::string(k.refused) +
                                                    ", so the current configuration was kept; the log in "
                                                    "C:\\qv\\log holds the details. Click on Finish to exit.");
        EXPECT_TRUE(w->form.finishEnabled);
        // Nothing of the old site went, nothing of the check stayed.
        EXPECT_EQ(treeOf(c / "web"), siteBefore);
        EXPECT_EQ(treeOf(k.target), k.targetAfter);
        EXPECT_EQ(slurp(inst / "bin" / "qvi" / "qvi.cfg"), recordsBefore);
        EXPECT_EQ(slurp(scripts / "qv" / "qvi" / "qvi.cfg"), pointerBefore);
        EXPECT_NE(logText().find("wcpWebFoldersWritable"), std::string::npos);
        // The old site still answers.
        const qvtest::Response res = qvtest::runCgi(scripts / "qv" / "qv.exe", qvtest::Request::get("lng=eng"));
        EXPECT_TRUE(res.exitedOk()) << res.err;
        EXPECT_NE(res.body.find("qvlogon.exe"), std::string::npos) << res.body;
    }
}

// A full disk during New: the failures are logged as Windows reports a full
// disk, and the Finish page sends the reader to the log only when the log
// could be written.
TEST_F(ActionsTest, NewOntoAFullDiskReportsDiskFull) {
    for (const bool logFull : {false, true}) {
        SCOPED_TRACE(logFull ? "the log on a full disk too" : "the log on a disk with room");
        installPackage(false);  // a fresh records file
        cmnlog::resetForTest();
        Mount full(c / "full", "size=128k");
        if (!full.ok) GTEST_SKIP() << "mounting a file system is not permitted here";
        fs::create_directories(c / "full" / "htdocs");
        fs::create_directories(c / "full" / "cgi-bin");
        fillUp(c / "full");
        std::unique_ptr<Mount> fullLog;
        if (logFull) {
            fullLog = std::make_unique<Mount>(inst / "log", "size=64k");
            ASSERT_TRUE(fullLog->ok);
            fillUp(inst / "log");
        }
        auto w = started();
        runNewApache(*w, "C:\\full\\htdocs", "C:\\full\\cgi-bin");
        EXPECT_TRUE(w->actionFailed);
        EXPECT_EQ(w->form.lblFinishDescription, "Configuration not completed");
        const std::string& text = w->form.lblFinishInstruction;
        if (logFull) {
            EXPECT_NE(text.find("Some steps of the configuration failed; the log could not be written. Click on "
                                "Finish to exit."),
                      std::string::npos)
                << text;
            EXPECT_EQ(text.find("holds the details"), std::string::npos) << text;
            // The lines wait for a log with room.
            EXPECT_NE(cmnlog::pendingBuffer().find("  61, Disk full: C:\\full\\htdocs\\qv\\index.html, ioCopyFile"),
                      std::string::npos)
                << cmnlog::pendingBuffer();
        } else {
            EXPECT_NE(text.find("Some steps of the configuration failed; the log in C:\\qv\\log holds the details."),
                      std::string::npos)
                << text;
            const std::string log = logText();
            EXPECT_NE(log.find("  61, Disk full: C:\\full\\htdocs\\qv\\index.html, ioCopyFile"), std::string::npos)
                << log;
            EXPECT_EQ(log.find("75, Path/File access error"), std::string::npos) << log;
        }
    }
}

TEST_F(ActionsTest, RecordsAreAddedReplacedAndReadInWholeGroups) {
    auto first = newInstallation();
    // A second New adds a record after the first.
    auto second = started();
    second->next();
    second->clickModify();  // mode 2 has no New: drive the writer itself
    second->form.txtWebsiteIP = "10.0.0.1";
    ASSERT_EQ(second->wcpConfigInstallWrite4New("C:\\b", "C:\\b-cgi"), 0);
    CfgRead two = readCfg("C:\\qv\\bin\\qvi", "qvi", "cfg");
    EXPECT_EQ(two.header[3], "14");
    ASSERT_EQ(two.data.size(), 14u);
    EXPECT_EQ(two.data[0], "C:\\web\\htdocs\\");
    EXPECT_EQ(two.data[7], "C:\\b\\");
    EXPECT_EQ(two.data[12], "10.0.0.1");
    auto third = started();
    ASSERT_EQ(third->install.records.size(), 2u);
    ASSERT_EQ(third->wcpConfigInstallWrite4Modify("C:\\m", "C:\\m-cgi"), 0);
    EXPECT_EQ(readCfg("C:\\qv\\bin\\qvi", "qvi", "cfg").header[3], "7");

    // D1 below 7 gives no record, 10 one; a blank property becomes the root.
    for (const auto& [d1, rows, expected] : std::vector<std::tuple<int, int, size_t>>{{0, 0, 0}, {6, 6, 0}, {10, 10, 1}}) {
        CfgList header;
        cmnCfgHeaderSet(header, kCfgKindInstall, 1, int16_t(d1), "");
        ASSERT_EQ(iocCfgWriteFile("C:\\qv\\cfg\\original", "qvi", "bak", header, CfgList{""}, CfgList(size_t(rows), "x"), 0), 0);
        wizard::InstallRecords read;
        EXPECT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\cfg\\original", "bak", "C:\\qv", read), 0);
        EXPECT_EQ(read.records.size(), expected) << d1;
        EXPECT_EQ(read.property[0], "C:\\qv\\");
    }
    wizard::InstallRecords none;
    EXPECT_NE(wizard::wcpConfigInstallRead("C:\\qv\\cfg\\original", "nothere", "C:\\qv", none), 0);
}

TEST_F(ActionsTest, BackupReinstallAndUpgradeBringTheSettingsBack) {
    newInstallation();
    // Settings changed on the running site.
    fs::path mainFile = inst / "cfg" / "general" / "quorvel.cfg";
    std::string main = slurp(mainFile);
    const auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = main.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        main.replace(at, from.size(), to);
    };
    replace("\x0F*Anonymous\x10" "0", "\x0F*Anonymous\x10" "1");
    replace("\x0F*Session expire time\x10" "60", "\x0F*Session expire time\x10" "15");
    spit(mainFile, main);
    const std::string adminBefore = slurp(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg");
    spit(inst / "cfg" / "user" / "user" / "alice.cfg", "an account");

    runFromActionPage(&wizard::Wizard::clickBackup);
    EXPECT_EQ(steps.back(),
              "Configuration backup completed | The configuration backup completed, click on Finish to exit.");
    EXPECT_EQ(treeOf(inst / "cfg" / "original"),
              (std::vector<std::string>{"quorvel.bak", "qvadm.bak", "qvan.bak", "qvi.bak"}));
    EXPECT_EQ(slurp(inst / "cfg" / "original" / "qvi.bak"), slurp(inst / "bin" / "qvi" / "qvi.cfg"));

    // A newer package over the root: its four files come fresh.
    installPackage(false);
    spit(inst / "bin" / "qvdir.exe", "newer qvdir");
    const std::string pointerBefore = slurp(scripts / "qv" / "qvi" / "qvi.cfg");
    steps.clear();
    auto w = started();
    w->next();
    ASSERT_EQ(w->mode, 1);
    w->clickUpgrade();
    ASSERT_EQ(w->page(), wizard::kPageWritingConfirm);
    // The backup's records are kept apart from the installation's.
    EXPECT_TRUE(w->install.records.empty());
    EXPECT_EQ(w->upgrade.records.size(), 1u);
    w->next();
    EXPECT_FALSE(w->actionFailed) << logText();
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Updating configuration settings | Copying files...",
                         "Updating configuration settings | Restoring data...",
                         "Configuration completed | The configuration completed, click on Finish to exit."}));
    EXPECT_EQ(slurp(scripts / "qv" / "qvdir.exe"), "newer qvdir");
    EXPECT_EQ(slurp(scripts / "qv" / "qvi" / "qvi.cfg"), pointerBefore);
    EXPECT_EQ(slurp(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg"), adminBefore);
    EXPECT_EQ(slurp(mainFile), main);
    EXPECT_EQ(slurp(inst / "cfg" / "user" / "user" / "alice.cfg"), "an account");
    EXPECT_EQ(slurp(inst / "bin" / "qvi" / "qvi.cfg"), slurp(inst / "cfg" / "original" / "qvi.bak"));
    // The next start offers Modify, Backup and Delete again.
    auto after = started();
    after->next();
    EXPECT_EQ(after->mode, 2);
}

// Without the configuration lock the restore writes nothing: the package's
// fresh files stay as they are and the action says it did not complete.
TEST_F(ActionsTest, UpgradeRestoresNothingWithoutTheConfigurationLock) {
    newInstallation();
    runFromActionPage(&wizard::Wizard::clickBackup);
    installPackage(false);
    const fs::path mainFile = inst / "cfg" / "general" / "quorvel.cfg";
    const fs::path records = inst / "bin" / "qvi" / "qvi.cfg";
    const fs::path admin = inst / "cfg" / "user" / "dadmin" / "qvadm.cfg";
    const std::string mainBefore = slurp(mainFile), recordsBefore = slurp(records), adminBefore = slurp(admin);
    ASSERT_NE(recordsBefore, slurp(inst / "cfg" / "original" / "qvi.bak"));
    // A folder where the lock file belongs: the lock cannot be taken.
    fs::remove(inst / "cfg" / "qvcfg.lck");
    fs::create_directories(inst / "cfg" / "qvcfg.lck");
    auto w = started();
    w->next();
    w->clickUpgrade();
    ASSERT_EQ(w->page(), wizard::kPageWritingConfirm);
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageFinish);
    EXPECT_TRUE(w->actionFailed);
    EXPECT_EQ(w->form.lblFinishDescription, "Configuration not completed");
    EXPECT_EQ(slurp(mainFile), mainBefore);
    EXPECT_EQ(slurp(records), recordsBefore);
    EXPECT_EQ(slurp(admin), adminBefore);
    EXPECT_NE(logText().find("wcpConfigRestore"), std::string::npos) << logText();
}

TEST_F(ActionsTest, UpgradeWithoutAUsableBackupShowsTheErrorPage) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"no qvi.bak", [&] { fs::remove(inst / "cfg" / "original" / "qvi.bak"); }},
        {"no record in qvi.bak",
         [&] {
             CfgList header;
             cmnCfgHeaderSet(header, kCfgKindInstall, 1, 0, "");
             iocCfgWriteFile("C:\\qv\\cfg\\original", "qvi", "bak", header, CfgList{"C:\\qv\\"}, {}, 0);
         }},
    };
    for (const auto& k : cases) {
        SetUp();
        newInstallation();
        runFromActionPage(&wizard::Wizard::clickBackup);
        installPackage(false);
        k.spoil();
        auto w = started();
        w->next();
        ASSERT_EQ(w->mode, 1) << k.what;
        w->clickUpgrade();
        EXPECT_EQ(w->page(), wizard::kPageError) << k.what;
        EXPECT_EQ(w->form.lblErrInstruction, "The previous settings are not available, click on Help for detailed "
                                             "instructions to get upgrading done.");
        EXPECT_TRUE(w->buttons().finish.isDefault);
        EXPECT_FALSE(w->buttons().back.enabled);
    }
}

// After Upgrade has read the backup, Back and New add the new site to the
// records the installation holds (none), never to the backup's.
TEST_F(ActionsTest, BackAfterAnUpgradeReadKeepsTheInstallationsRecords) {
    newInstallation();
    runFromActionPage(&wizard::Wizard::clickBackup);
    installPackage(false);
    fs::create_directories(d / "www");
    fs::create_directories(d / "cgi");
    auto w = started();
    w->next();
    w->clickUpgrade();
    ASSERT_EQ(w->page(), wizard::kPageWritingConfirm);
    w->back();
    w->clickNew();
    ASSERT_EQ(w->page(), wizard::kPageServerExist);
    wizard::selectOption(w->form, wizard::ServerExistOption::Apache);
    w->next();
    wizard::selectUrlOption(w->form, false);
    w->next();
    w->form.txtFolderHomeApache = "D:\\www";
    w->form.txtFolderScriptsApache = "D:\\cgi";
    w->next();
    w->next();
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageFinish);
    wizard::InstallRecords read;
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].folderHome, "D:\\www\\");
    // The backup set is as Backup left it.
    EXPECT_NE(slurp(inst / "cfg" / "original" / "qvi.bak"), slurp(inst / "bin" / "qvi" / "qvi.cfg"));
}

TEST_F(ActionsTest, FailedStepsAreReportedAndLogged) {
    fs::remove(inst / "bin" / "qvjs.exe");
    fs::remove_all(scripts);  // Apache's scripts folder must exist: nothing lands
    auto w = onNewFolders();
    w->form.txtFolderHomeApache = "C:\\web\\htdocs";
    w->form.txtFolderScriptsApache = "C:\\web\\cgi-bin";
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageApacheFolders);  // the check refuses it
    fs::create_directories(scripts);
    w->next();
    w->next();
    // The scripts folder vanishes between the check and the action.
    fs::remove_all(scripts);
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageFinish);
    EXPECT_TRUE(w->actionFailed);
    EXPECT_EQ(w->form.lblFinishDescription, "Configuration not completed");
    EXPECT_NE(w->form.lblFinishInstruction.find("C:\\qv\\log holds the details"), std::string::npos);
    // The password is shown all the same: it is stored.
    EXPECT_NE(w->form.lblFinishInstruction.find(w->shownPassword), std::string::npos);
    const std::string log = logText();
    EXPECT_NE(log.find("C:\\qv\\bin\\qvjs.exe, ioCopyFile"), std::string::npos) << log;
    EXPECT_NE(log.find("ioMakeDirectory"), std::string::npos) << log;
    EXPECT_LT(w->form.progressWidth, wizard::kProgressFull);
}

TEST_F(ActionsTest, TheMergeTakesTheThirteenKeptLinesAndNothingElse) {
    const auto line = [](const std::string& key, const std::string& name, const std::string& value) {
        return key + "\x0F" + name + "\x10" + value;
    };
    std::vector<std::string> fresh{"# new comment", line("00", "T", "1001"), line("01", "V", "2.0.0"),
                                   line("13", "*Anonymous", "0"), line("14", "*Default Language", "eng"),
                                   line("112", "*User Home Folder", "new"), line("113", "*Fourteenth", "new"),
                                   line("20", "2", "row"), ""};
    const std::vector<std::string> kept{"# old comment", line("01", "V", "1.0.0"), line("13", "*Anon (old)", "1"),
                                        line("14", "*Default Language", "deu"), line("14", "*Default Language", "fra"),
                                        line("113", "*Fourteenth", "old"), line("20", "2", "old row"), "",
                                        line("112", "*User Home Folder", "after an empty line")};
    std::vector<std::string> merged = fresh;
    ASSERT_TRUE(wizard::wcpConfigMainMergeLines(merged, &kept));
    EXPECT_EQ(merged, (std::vector<std::string>{"# new comment", line("00", "T", "1001"), line("01", "V", "2.0.0"),
                                                line("13", "*Anon (old)", "1"), line("14", "*Default Language", "deu"),
                                                line("112", "*User Home Folder", "after an empty line"),
                                                line("113", "*Fourteenth", "new"), line("20", "2", "row"), ""}));
    // Without a kept file nothing changes; a line that is no value line stops it.
    merged = fresh;
    ASSERT_TRUE(wizard::wcpConfigMainMergeLines(merged, nullptr));
    EXPECT_EQ(merged, fresh);
    merged = fresh;
    merged.insert(merged.begin() + 2, "garbage");
    EXPECT_FALSE(wizard::wcpConfigMainMergeLines(merged, &kept));
}

TEST_F(ActionsTest, TheMergeWritesNothingWhenTheNewFileIsBroken) {
    spit(inst / "cfg" / "original" / "quorvel.bak", "# kept\r\n");
    const fs::path mainFile = inst / "cfg" / "general" / "quorvel.cfg";
    const fs::path fresh = inst / "cfg" / "general" / "quorvel.new";
    // The new file is the package's fresh copy, or, from a package that
    // left none, the main configuration itself.
    for (const bool packageCopy : {true, false}) {
        SCOPED_TRACE(packageCopy ? "quorvel.new" : "quorvel.cfg");
        if (packageCopy) {
            spit(fresh, "# fine\r\nbroken line\r\n");
            spit(mainFile, "# the site's\r\n");
        } else {
            fs::remove(fresh);
            spit(mainFile, "# fine\r\nbroken line\r\n");
        }
        const std::string before = slurp(mainFile);
        auto w = started();
        EXPECT_NE(w->wcpConfigMainMerge(), 0);
        EXPECT_EQ(slurp(mainFile), before);
        // No temporary file is left beside it.
        std::vector<std::string> files{"backup/", "quorvel.cfg"};
        if (packageCopy) files.push_back("quorvel.new");
        EXPECT_EQ(treeOf(inst / "cfg" / "general"), files);
    }
}

// The package lays its fresh main configuration beside the site's own: the
// merge takes its comments, header and new properties, and the thirteen
// kept settings of the backup.
TEST_F(ActionsTest, UpgradeMergesTheKeptSettingsIntoThePackagesFreshMainFile) {
    newInstallation();
    const fs::path mainFile = inst / "cfg" / "general" / "quorvel.cfg";
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const std::string anonymousOff = "\x0F*Anonymous\x10" "0", anonymousOn = "\x0F*Anonymous\x10" "1";
    spit(mainFile, replaced(slurp(mainFile), anonymousOff, anonymousOn));
    const std::string site = slurp(mainFile);
    runFromActionPage(&wizard::Wizard::clickBackup);
    // A newer package over the root: the site's file stays; its fresh copy
    // has a new version and a property of its own.
    installPackage(false);
    EXPECT_EQ(slurp(mainFile), site);
    const fs::path fresh = inst / "cfg" / "general" / "quorvel.new";
    const std::string newer = replaced(slurp(fresh), "\x10" "1.3.0", "\x10" "1.4.0") +
                              "113\x0F*Added Property\x10" "fresh\r\n";
    spit(fresh, newer);
    runFromActionPage(&wizard::Wizard::clickUpgrade);
    EXPECT_EQ(slurp(mainFile), replaced(newer, anonymousOff, anonymousOn));
    EXPECT_EQ(slurp(fresh), newer);
}

// Every site has its list of earlier User Home Folders from its set-up on:
// New starts it empty (a list the site has stays as it is), and the
// restore's merge that replaces the User Home Folder adds the one it
// replaces before the main file changes (and changes nothing when it
// cannot).
TEST_F(ActionsTest, TheEarlierUserHomeFoldersAreListedFromTheSetUpOn) {
    const fs::path list = inst / "cfg" / "general" / "qvhomes.lst";
    const fs::path mainFile = inst / "cfg" / "general" / "quorvel.cfg";
    const fs::path kept = inst / "cfg" / "original" / "quorvel.bak";
    newInstallation();
    ASSERT_TRUE(fs::is_regular_file(list));
    EXPECT_EQ(slurp(list), "");
    spit(list, "C:\\shares\\old\r\n");
    runFromActionPage(&wizard::Wizard::clickDelete);
    newInstallation();
    EXPECT_EQ(slurp(list), "C:\\shares\\old\r\n");

    // The main file's text with the User Home Folder given.
    const auto withHome = [](std::string text, const std::string& folder) {
        const std::string line = "112\x0F*User Home Folder\x10";
        const size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) text.replace(at + line.size(), text.find("\r\n", at) - at - line.size(), folder);
        return text;
    };
    const std::string fresh = slurp(mainFile);
    struct Case {
        const char* site;   // the User Home Folder before the restore
        const char* kept;   // the backup's
        bool keepSite;      // the site's settings are newer than the backup's
        const char* listed; // the list after
    } cases[] = {
        {"C:\\shares\\homes\\old", "C:\\shares\\homes", false, "C:\\shares\\homes\\old\r\n"},
        {"C:\\shares\\homes\\", "c:\\SHARES\\Homes", false, ""},
        {"", "C:\\shares\\homes", false, ""},
        {"C:\\shares\\homes", "", false, "C:\\shares\\homes\r\n"},
        {"C:\\shares\\homes\\old", "C:\\shares\\homes", true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.site) + " to " + k.kept + (k.keepSite ? ", the site's kept" : ""));
        spit(list, "");
        spit(mainFile, withHome(fresh, k.site));
        spit(kept, withHome(fresh, k.kept));
        auto w = started();
        EXPECT_EQ(w->wcpConfigMainMerge(k.keepSite), 0) << logText();
        EXPECT_EQ(slurp(list), k.listed);
        EXPECT_EQ(slurp(mainFile), withHome(fresh, k.keepSite ? k.site : k.kept));
    }
    // A list that cannot be written: the main file keeps its User Home Folder.
    fs::remove(list);
    fs::create_directory(list);
    spit(mainFile, withHome(fresh, "C:\\shares\\homes\\old"));
    spit(kept, withHome(fresh, "C:\\shares\\homes"));
    auto w = started();
    EXPECT_NE(w->wcpConfigMainMerge(false), 0);
    EXPECT_EQ(slurp(mainFile), withHome(fresh, "C:\\shares\\homes\\old"));
}

// A main file the merge does not change keeps its bytes, upgrade after
// upgrade; one it changes differs in the merged lines alone. Either way no
// empty line is added at its end, with or without the package's fresh copy.
TEST_F(ActionsTest, TheMergeKeepsTheMainFilesBytesAndAddsNoLine) {
    newInstallation();
    const fs::path mainFile = inst / "cfg" / "general" / "quorvel.cfg";
    const fs::path fresh = inst / "cfg" / "general" / "quorvel.new";
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const std::string site = slurp(mainFile);
    ASSERT_TRUE(site.ends_with("\r\n"));
    runFromActionPage(&wizard::Wizard::clickBackup);
    for (const bool withFreshCopy : {true, false, true}) {
        SCOPED_TRACE(withFreshCopy ? "beside the package's fresh copy" : "without it");
        installPackage(false);
        if (!withFreshCopy) fs::remove(fresh);
        runFromActionPage(&wizard::Wizard::clickUpgrade);
        EXPECT_EQ(slurp(mainFile), site);
        EXPECT_EQ(lines(slurp(mainFile)), lines(site));
    }

    // A kept setting comes back into the package's fresh file where the
    // site's own file is gone; nothing else moves.
    const std::string sessionNow = "\x0F*Session expire time\x10" "60", sessionKept = "\x0F*Session expire time\x10" "15";
    std::string changed = site;
    const size_t at = changed.find(sessionNow);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, sessionNow.size(), sessionKept);
    spit(mainFile, changed);
    runFromActionPage(&wizard::Wizard::clickBackup);
    installPackage(false);
    fs::remove(mainFile);
    runFromActionPage(&wizard::Wizard::clickUpgrade);
    EXPECT_EQ(slurp(mainFile), changed);
}

// Backup / Delete / Upgrade: the backed-up files are all Upgrade needs.
// The settings and the records come back; there were no programs to
// refresh, which the Finish page and the log say; Modify then deploys the
// site again.
TEST_F(ActionsTest, UpgradeAfterBackupAndDeleteBringsTheSettingsBack) {
    newInstallation();
    const fs::path mainFile = inst / "cfg" / "general" / "quorvel.cfg";
    std::string main = slurp(mainFile);
    const size_t at = main.find("\x0F*Anonymous\x10" "0");
    ASSERT_NE(at, std::string::npos);
    main.replace(at, 13, "\x0F*Anonymous\x10" "1");
    spit(mainFile, main);
    const std::string admin = slurp(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg");
    runFromActionPage(&wizard::Wizard::clickBackup);
    runFromActionPage(&wizard::Wizard::clickDelete);
    ASSERT_FALSE(fs::exists(scripts / "qv"));
    // The site's files are gone (a new disk, say): the set fills them.
    fs::remove(mainFile);
    fs::remove(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg");

    auto w = started();
    w->next();
    ASSERT_EQ(w->mode, 1);
    w->clickUpgrade();
    ASSERT_EQ(w->page(), wizard::kPageWritingConfirm) << w->form.lblErrInstruction;
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageFinish);
    EXPECT_NE(slurp(mainFile).find("\x0F*Anonymous\x10" "1"), std::string::npos);
    EXPECT_EQ(slurp(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg"), admin);
    EXPECT_EQ(slurp(inst / "bin" / "qvi" / "qvi.cfg"), slurp(inst / "cfg" / "original" / "qvi.bak"));
    EXPECT_FALSE(fs::exists(scripts / "qv"));
    EXPECT_TRUE(w->actionFailed);
    EXPECT_EQ(w->form.lblFinishDescription, "Configuration not completed");
    EXPECT_EQ(w->form.progressWidth, wizard::kProgressFull);
    const std::string log = logText();
    EXPECT_NE(log.find("C:\\web\\cgi-bin\\qv is gone; no program was copied. Run Modify"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("ioCopyFile"), std::string::npos) << log;

    auto m = started();
    m->next();
    ASSERT_EQ(m->mode, 2);
    m->clickModify();
    for (int i = 0; i < 5; ++i) m->next();
    ASSERT_EQ(m->page(), wizard::kPageFinish) << (messages.empty() ? "" : messages.back());
    EXPECT_FALSE(m->actionFailed) << logText();
    EXPECT_TRUE(fs::exists(scripts / "qv" / "qvi" / "qvi.cfg"));
    EXPECT_TRUE(fs::exists(scripts / "qv" / "qvfile.exe"));
}

// Backup, restore and merge write each configuration file with the owner
// and mode of the file it replaces, or of the configuration folder where
// there was none (as root the files are handed to another user first).
TEST_F(ActionsTest, BackupAndUpgradeKeepEachFilesOwnerAndMode) {
    newInstallation();
    const bool root = ::geteuid() == 0;
    const struct passwd* other = ::getpwnam("nobody");
    const uid_t uid = root && other ? other->pw_uid : ::geteuid();
    const gid_t gid = root && other ? other->pw_gid : ::getegid();
    const fs::path cfg = inst / "cfg";
    const fs::path mainFile = cfg / "general" / "quorvel.cfg", adminFile = cfg / "user" / "dadmin" / "qvadm.cfg",
                   anonFile = cfg / "user" / "anony" / "qvan.cfg", records = inst / "bin" / "qvi" / "qvi.cfg";
    const auto give = [&](const fs::path& p, mode_t mode) {
        ASSERT_EQ(::chown(p.c_str(), uid, gid), 0) << p;
        ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
    };
    const auto expectOwned = [&](const fs::path& p, mode_t mode) {
        struct ::stat st {};
        ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_uid, uid) << p;
        EXPECT_EQ(st.st_gid, gid) << p;
        EXPECT_EQ(st.st_mode & 07777, mode) << p;
    };
    give(mainFile, 0600);
    give(adminFile, 0640);
    give(anonFile, 0604);
    give(cfg, 0750);
    runFromActionPage(&wizard::Wizard::clickBackup);
    expectOwned(cfg / "original" / "quorvel.bak", 0600);
    expectOwned(cfg / "original" / "qvadm.bak", 0640);
    expectOwned(cfg / "original" / "qvan.bak", 0604);

    installPackage(false);
    ::chmod(records.c_str(), 0640);
    fs::remove(anonFile);  // restored where there was none: like the folder
    auto w = runFromActionPage(&wizard::Wizard::clickUpgrade);
    EXPECT_FALSE(w->actionFailed) << logText();
    expectOwned(mainFile, 0600);
    expectOwned(adminFile, 0640);
    expectOwned(anonFile, 0640);
    struct ::stat st {};
    ASSERT_EQ(::lstat(records.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing is left beside them.
    EXPECT_EQ(treeOf(cfg / "general"),
              (std::vector<std::string>{"backup/", "quorvel.cfg", "quorvel.new", "qvhomes.lst"}));
}

// The pointer file written by New is what the deployed programs read.
TEST_F(ActionsTest, ADeployedHelpSenderFindsTheHelpPagesThroughThePointerFile) {
    installPackage(true);
    spit(inst / "hlp" / "eng" / "qvhfileseng.html", "<P>the help of the file manager</P>");
    newInstallation();
    const qvtest::Response res = qvtest::runCgi(scripts / "qv" / "qvhlp.exe", qvtest::Request::get("htpc=files&lng=eng"));
    EXPECT_TRUE(res.exitedOk()) << res.err;
    const std::string& out = res.body;
    EXPECT_NE(out.find("the help of the file manager"), std::string::npos) << out;
}

// Settings the site changed after its Backup are newer than the set: an
// Upgrade (offered again after Delete) keeps them, brings the records back,
// and says what it kept; what the site did not change comes from the set.
TEST_F(ActionsTest, UpgradeNeverBringsBackSettingsOlderThanTheSites) {
    const fs::path cfg = inst / "cfg";
    const fs::path mainFile = cfg / "general" / "quorvel.cfg", adminFile = cfg / "user" / "dadmin" / "qvadm.cfg",
                   anonFile = cfg / "user" / "anony" / "qvan.cfg";
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::vector<fs::path> changed;
        std::function<void()> change;
    } cases[] = {
        {"nothing changed", {}, [] {}},
        {"Anonymous closed", {mainFile},
         [&] { spit(mainFile, replaced(slurp(mainFile), "*Anonymous\x10" "1", "*Anonymous\x10" "0")); }},
        {"a new password", {adminFile},
         [&] {
             spit(adminFile, replaced(slurp(adminFile), "*Password\x10", "*Password\x10" +
                                                                              cmnpwPasswordToConfigEntry("newer-Pass1") +
                                                                              "#"));
         }},
        {"both, and the anonymous folders", {mainFile, adminFile, anonFile},
         [&] {
             spit(mainFile, replaced(slurp(mainFile), "*Session expire time\x10" "60", "*Session expire time\x10" "5"));
             spit(adminFile, slurp(adminFile) + "\r\n");
             spit(anonFile, slurp(anonFile) + "\r\n");
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        newInstallation();
        spit(mainFile, replaced(slurp(mainFile), "*Anonymous\x10" "0", "*Anonymous\x10" "1"));
        runFromActionPage(&wizard::Wizard::clickBackup);
        k.change();
        std::map<fs::path, std::string> site;
        for (const auto& f : {mainFile, adminFile, anonFile}) site[f] = slurp(f);
        runFromActionPage(&wizard::Wizard::clickDelete);
        EXPECT_EQ(wizard::wcpBackupSetOlder("C:\\qv", false).size(), k.changed.size());

        auto w = started();
        w->next();
        ASSERT_EQ(w->mode, 1);
        w->clickUpgrade();
        ASSERT_EQ(w->page(), wizard::kPageWritingConfirm);
        w->next();
        // Every file holds what the site had: changed or not, nothing older.
        for (const auto& f : {mainFile, adminFile, anonFile}) EXPECT_EQ(slurp(f), site[f]) << f;
        EXPECT_EQ(slurp(inst / "bin" / "qvi" / "qvi.cfg"), slurp(cfg / "original" / "qvi.bak"));
        const std::string& text = w->form.lblFinishInstruction;
        if (k.changed.empty()) {
            EXPECT_EQ(text.find("older"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("The backup in C:\\qv\\cfg\\original is older than the site's own settings in "),
                      std::string::npos)
                << text;
            for (const auto& f : k.changed) EXPECT_NE(text.find(f.filename().string()), std::string::npos) << text;
            EXPECT_NE(logText().find("is older than the site's own settings"), std::string::npos);
        }
    }
}

// The rule for "older", which the package's install asks through the
// set-up program as well: a file of the site that is there and holds
// anything but its kept copy.
TEST_F(ActionsTest, TheBackupSetIsOlderWhereTheSitesFileDiffersFromItsCopy) {
    newInstallation();
    runFromActionPage(&wizard::Wizard::clickBackup);
    const fs::path original = inst / "cfg" / "original";
    const std::string records = "C:\\qv\\bin\\qvi\\qvi.cfg", main = "C:\\qv\\cfg\\general\\quorvel.cfg",
                      admin = "C:\\qv\\cfg\\user\\dadmin\\qvadm.cfg", anon = "C:\\qv\\cfg\\user\\anony\\qvan.cfg";
    using List = std::vector<std::string>;
    EXPECT_EQ(wizard::wcpBackupSetOlder("C:\\qv", true), List{});
    struct Case {
        const char* what;
        std::function<void()> change;
        List withRecords, without;
    } cases[] = {
        {"a site's file changed", [&] { spit(inst / "cfg" / "general" / "quorvel.cfg", "changed"); }, {main}, {main}},
        {"a site's file gone", [&] { fs::remove(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg"); }, {}, {}},
        {"a kept copy gone", [&] { fs::remove(original / "qvan.bak"); }, {anon}, {anon}},
        {"both gone",
         [&] {
             fs::remove(original / "qvan.bak");
             fs::remove(inst / "cfg" / "user" / "anony" / "qvan.cfg");
         },
         {}, {}},
        {"the records changed", [&] { installPackage(false); }, {records}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        runFromActionPage(&wizard::Wizard::clickBackup);
        ASSERT_EQ(wizard::wcpBackupSetOlder("C:\\qv", true), List{});
        k.change();
        EXPECT_EQ(wizard::wcpBackupSetOlder("C:\\qv", true), k.withRecords);
        EXPECT_EQ(wizard::wcpBackupSetOlder("C:\\qv", false), k.without);
        SetUp();
        newInstallation();
    }
}

// The merge takes every setting the site's own reader reads from the kept
// main file, whatever lines the reader passes over before it; from a file
// the reader refuses it takes nothing and says the upgrade did not complete.
TEST_F(ActionsTest, TheUpgradeMergeKeepsEverySettingTheSiteReads) {
    const fs::path mainFile = inst / "cfg" / "general" / "quorvel.cfg";
    struct Case {
        const char* what;
        std::string extra;  // put after the property section's comment
        bool readable;
    } cases[] = {
        {"an empty line", "\r\n", true},
        {"a line of blanks", "   \r\n", true},
        {"two empty lines and a comment", "\r\n# a note of the site's\r\n\r\n", true},
        {"a line of tabs", "\t\t\r\n", false},
        {"a CR alone", "\r\r\n", false},
        {"a line without a separator", "settings\r\n", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        newInstallation();
        std::string main = slurp(mainFile);
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"*Anonymous\x10" "0", "*Anonymous\x10" "1"},
                                       {"*Session expire time\x10" "60", "*Session expire time\x10" "15"},
                                       {"*User Home Folder\x10", "*User Home Folder\x10" "C:\\homes"}}) {
            const size_t at = main.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            main.replace(at, from.size(), to);
        }
        const std::string section = "# *Peoperty Section\r\n#\r\n";
        const size_t at = main.find(section);
        ASSERT_NE(at, std::string::npos);
        main.insert(at + section.size(), k.extra);
        spit(mainFile, main);
        CfgFileContent read(kCfgKindMain);
        CfgList rows;
        EXPECT_EQ(iocCfgReadFileParseData(main, read.header, read.properties, rows) == 0, k.readable);
        EXPECT_EQ(wizard::wcpConfigMainReadable(main), k.readable);

        // The documented upgrade: Backup, the package over the root (its
        // fresh main file beside the site's), Upgrade.
        runFromActionPage(&wizard::Wizard::clickBackup);
        installPackage(false);
        auto w = runFromActionPage(&wizard::Wizard::clickUpgrade);
        const std::string after = slurp(mainFile);
        if (k.readable) {
            EXPECT_FALSE(w->actionFailed) << logText();
            CfgFileContent merged(kCfgKindMain);
            ASSERT_EQ(iocCfgReadFileParseData(after, merged.header, merged.properties, rows), 0);
            EXPECT_EQ(merged.properties, read.properties);
        } else {
            // Nothing is taken from a file the site cannot read, and the
            // Finish page says the upgrade did not complete.
            EXPECT_TRUE(w->actionFailed);
            EXPECT_EQ(w->form.lblFinishDescription, "Configuration not completed");
            EXPECT_EQ(after, main);
            EXPECT_NE(logText().find("the site's configuration reader refuses C:\\qv\\cfg\\original\\quorvel.bak"),
                      std::string::npos)
                << logText();
        }
    }
}

// Under any mask the deployment leaves what the web server's user reads:
// folders 0755, programs 0755, every other file (the pointer file and the
// copied help page included) 0644; a file or folder an earlier deployment
// left closed is opened again, and the configuration stays private.
TEST_F(ActionsTest, TheDeploymentOpensWhatItDeploysWhateverTheMask) {
    struct Mask {
        mode_t old;
        Mask() : old(::umask(077)) {}
        ~Mask() { ::umask(old); }
    } mask;
    const auto modeOf = [](const fs::path& p) {
        struct ::stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return unsigned(st.st_mode & 07777);
    };
    const auto expectOpen = [&](const std::string& what) {
        SCOPED_TRACE(what);
        for (const auto& e : fs::recursive_directory_iterator(c / "web")) {
            const unsigned mode = modeOf(e.path());
            if (e.is_directory()) EXPECT_EQ(mode & 0755, 0755u) << e.path();
            // The site's mark is the wizard's alone: the web server serves its folder.
            else if (e.path() == docroot / "qv" / "qvi.cfg") EXPECT_EQ(mode, 0600u) << e.path();
            else if (e.path().extension() == ".exe") EXPECT_EQ(mode, 0755u) << e.path();
            else EXPECT_EQ(mode, 0644u) << e.path();
        }
        EXPECT_EQ(modeOf(inst / "hlp" / "eng" / "qvhexiteng.html"), 0644u);
    };
    fs::remove(inst / "hlp" / "eng" / "qvhexiteng.html");
    fs::permissions(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg", fs::perms(0600));
    fs::permissions(docroot, fs::perms(0755));
    fs::permissions(scripts, fs::perms(0755));
    auto w = newInstallation(true);
    EXPECT_FALSE(w->actionFailed) << logText();
    expectOpen("New");
    EXPECT_EQ(modeOf(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg"), 0600u);

    // Closed by hand as a deployment under the mask once left them: Upgrade
    // and Modify open them again.
    fs::permissions(scripts / "qv", fs::perms(0700));
    fs::permissions(scripts / "qv" / "qvfile.exe", fs::perms(0700));
    fs::permissions(scripts / "qv" / "wtslob.dll", fs::perms(0600));
    fs::permissions(docroot / "qv" / "index.html", fs::perms(0600));
    fs::permissions(docroot / "images" / "qv", fs::perms(0700));
    runFromActionPage(&wizard::Wizard::clickBackup);
    auto m = started();
    m->next();
    m->clickModify();
    for (int i = 0; i < 5; ++i) m->next();
    ASSERT_EQ(m->page(), wizard::kPageFinish);
    EXPECT_FALSE(m->actionFailed) << logText();
    expectOpen("Modify");
    fs::permissions(scripts / "qv", fs::perms(0700));
    fs::permissions(scripts / "qv" / "qvfile.exe", fs::perms(0700));
    installPackage(false);
    auto u = runFromActionPage(&wizard::Wizard::clickUpgrade);
    EXPECT_FALSE(u->actionFailed) << logText();
    EXPECT_EQ(modeOf(scripts / "qv"), 0755u);
    EXPECT_EQ(modeOf(scripts / "qv" / "qvfile.exe"), 0755u);
    EXPECT_EQ(modeOf(inst / "cfg" / "user" / "dadmin" / "qvadm.cfg"), 0600u);
}

// The programs come from the list of deliverables; the wizard copies them in
// the list's order and removes the about program after the logon program.
TEST(DeployedFiles, ProgramsAreCopiedInTheirOrderAndTheAboutProgramIsRemovedTenth) {
    EXPECT_EQ(wizard::kProgramFiles,
              (std::vector<std::string>{"qv.exe", "qvabout.exe", "qvcfg.exe", "qvclpbd.exe", "qvdir.exe", "qvfile.exe",
                                        "qvhlp.exe", "qvimg.exe", "qvjs.exe", "qvlogon.exe", "qvwlcm.exe"}));
    EXPECT_EQ(wizard::kProgramFilesDelete,
              (std::vector<std::string>{"qv.exe", "qvcfg.exe", "qvclpbd.exe", "qvdir.exe", "qvfile.exe", "qvhlp.exe",
                                        "qvimg.exe", "qvjs.exe", "qvlogon.exe", "qvabout.exe", "qvwlcm.exe"}));
    EXPECT_EQ(wizard::kLibraryFiles, (std::vector<std::string>{"wtmdb.dll", "wtslob.dll"}));
}

} // namespace
