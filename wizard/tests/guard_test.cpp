// What keeps the wizard from taking a site or the package down: the places
// a deployment may go, the folders a removal takes, one action at a time
// among the wizards of an installation, and folders found as the file
// manager finds them.
#include "platform/codepage.h"
#include "platform/lock.h"
#include "qvtest/wizard.h"
#include "setuprun.h"

#include <chrono>
#include <thread>

namespace {

using namespace wiztest;

class GuardTest : public WizardTest {
protected:
    std::string recordsText() { return slurp(inst / "bin" / "qvi" / "qvi.cfg"); }
};

// Folders at or inside the installation root would have the deployment
// copy the package onto itself, and Delete then take the package's own
// pages; a folder that holds the installation would have the web server
// serve its configuration: every road refuses them, named, by where they
// really lie.
TEST_F(GuardTest, FoldersInTheInstallationAreRefused) {
    fs::create_directories(inst / "cfg" / "scripts");
    fs::create_directory_symlink(inst / "web-root", c / "web" / "toroot");
    fs::create_directory_symlink(c, c / "web" / "holder");
    struct Case {
        const char* home;
        const char* scripts;
        std::string message;
    } cases[] = {
        {"C:\\qv\\web-root", "C:\\web\\cgi-bin",
         "\"C:\\qv\\web-root\" is in the Quorvel installation folder \"C:\\qv\", which cannot hold the web server's "
         "folders."},
        {"C:\\qv", "C:\\web\\cgi-bin",
         "\"C:\\qv\" is in the Quorvel installation folder \"C:\\qv\", which cannot hold the web server's folders."},
        {"C:\\web\\htdocs", "C:\\qv\\cfg\\scripts\\",
         "\"C:\\qv\\cfg\\scripts\" is in the Quorvel installation folder \"C:\\qv\", which cannot hold the web "
         "server's folders."},
        {"C:\\QV\\web-root", "C:\\web\\cgi-bin",
         "\"C:\\QV\\web-root\" is in the Quorvel installation folder \"C:\\qv\", which cannot hold the web server's "
         "folders."},
        {"C:\\web\\toroot", "C:\\web\\cgi-bin",
         "\"C:\\web\\toroot\" is in the Quorvel installation folder \"C:\\qv\", which cannot hold the web server's "
         "folders."},
        // Nor may the web server serve the installation.
        {"C:\\web\\holder", "C:\\web\\cgi-bin",
         "\"C:\\web\\holder\" holds the Quorvel installation folder \"C:\\qv\", which the web server must not "
         "serve."},
        {"C:\\web\\htdocs", "C:\\web\\holder\\",
         "\"C:\\web\\holder\" holds the Quorvel installation folder \"C:\\qv\", which the web server must not "
         "serve."},
    };
    for (const auto& k : cases) {
        auto w = onNewFolders();
        messages.clear();
        w->form.txtFolderHomeApache = k.home;
        w->form.txtFolderScriptsApache = k.scripts;
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageApacheFolders) << k.home;
        EXPECT_EQ(messages, std::vector<std::string>{k.message}) << k.home;
    }
    // The IIS scripts folder, which need not exist yet, is refused too.
    auto w = started();
    w->action = wizard::kActionNew;
    wizard::selectOption(w->form, wizard::ServerExistOption::IIS);
    w->form.txtFolderHomeIIS = "C:\\web\\htdocs";
    w->form.txtFolderScriptsIIS = "C:\\qv\\scripts";
    messages.clear();
    EXPECT_EQ(w->wcfFoldersValidate(), 1);
    EXPECT_EQ(messages, std::vector<std::string>{"\"C:\\qv\\scripts\" is in the Quorvel installation folder "
                                                 "\"C:\\qv\", which cannot hold the web server's folders."});
    EXPECT_EQ(treeOf(inst / "web-root" / "qv"), (std::vector<std::string>{"Default.htm", "favicon.ico", "index.html"}));
}

// Modify removes the current deployment before it deploys into the new
// folders: new folders inside what that removal takes are refused on the
// folders page, and again by the action itself, before anything goes.
TEST_F(GuardTest, ModifyRefusesFoldersThatTheRemovalTakes) {
    {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
        ASSERT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    }
    struct Case {
        const char* home;
        const char* scripts;
        const char* refused;  // the folder named
        const char* removed;
    } cases[] = {
        {"C:\\web\\htdocs", "C:\\web\\cgi-bin\\qv", "C:\\web\\cgi-bin\\qv", "C:\\web\\cgi-bin\\qv"},
        {"C:\\web\\htdocs", "C:\\web\\cgi-bin\\qv\\qvi", "C:\\web\\cgi-bin\\qv\\qvi", "C:\\web\\cgi-bin\\qv"},
        {"C:\\web\\htdocs\\qv", "C:\\web\\cgi-bin", "C:\\web\\htdocs\\qv", "C:\\web\\htdocs\\qv"},
        {"C:\\web\\htdocs\\images\\qv\\qvimg", "C:\\web\\cgi-bin", "C:\\web\\htdocs\\images\\qv\\qvimg",
         "C:\\web\\htdocs\\images\\qv"},
        // Windows names: the trailing blank does not count (nor is it named).
        {"C:\\web\\htdocs", "C:\\web\\cgi-bin\\qv ", "C:\\web\\cgi-bin\\qv", "C:\\web\\cgi-bin\\qv"},
    };
    for (const auto& k : cases) {
        auto w = onModifyFolders();
        messages.clear();
        w->form.txtFolderHomeApache = k.home;
        w->form.txtFolderScriptsApache = k.scripts;
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageApacheFolders) << k.scripts;
        EXPECT_EQ(messages, std::vector<std::string>{"\"" + std::string(k.refused) + "\" is in \"" + k.removed +
                                                     "\", which Modify removes with the current deployment."})
            << k.home << " " << k.scripts;
    }
    // The folders of the site itself, and folders beside it, stay fine.
    {
        auto w = onModifyFolders();
        messages.clear();
        w->form.txtFolderHomeApache = "C:\\web\\htdocs\\images";
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageIPAddressAndPort) << (messages.empty() ? "" : messages[0]);
    }
    // The action checks again what it is given, before anything is removed.
    const std::string records = recordsText();
    auto w = onModifyFolders();
    w->next();
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageWritingConfirm);
    w->form.txtFolderScriptsApache = "C:\\web\\cgi-bin\\qv";
    w->next();
    EXPECT_TRUE(w->actionFailed);
    EXPECT_EQ(w->form.lblFinishDescription, "Configuration not completed");
    EXPECT_EQ(w->form.lblFinishInstruction,
              "\"C:\\web\\cgi-bin\\qv\" is in \"C:\\web\\cgi-bin\\qv\", which Modify removes with the current "
              "deployment. Nothing was changed; the log in C:\\qv\\log holds the details. Click on Finish to exit.");
    EXPECT_TRUE(fs::exists(scripts / "qv" / "qv.exe"));
    EXPECT_TRUE(fs::exists(scripts / "qv" / "qvi" / "qvi.cfg"));
    EXPECT_TRUE(fs::exists(docroot / "qv" / "index.html"));
    EXPECT_EQ(recordsText(), records);
}

// A folder is found as the file manager finds it: through a symbolic link,
// and with a name's trailing blanks and dots not counted; a folder that is
// not there for that reason is told so.
TEST_F(GuardTest, FoldersAreFoundAsTheFileManagerFindsThem) {
    fs::create_directory_symlink(docroot, c / "web" / "linked");
    spit(c / "web" / "afile", "a file");
    fs::create_symlink(c / "web" / "afile", c / "web" / "tofile");
    fs::create_directory_symlink(c / "web" / "gone", c / "web" / "dangling");
    fs::create_directories(c / "web" / "spaced ");
    auto w = started();
    struct Case {
        const char* typed;
        int result;
        const char* message;
    } cases[] = {
        {"C:\\web\\linked", 0, nullptr},
        {"C:\\web\\linked\\", 0, nullptr},
        {"C:\\web\\htdocs ", 0, nullptr},
        {"C:\\web\\htdocs. ", 0, nullptr},
        {"C:\\web \\htdocs", 0, nullptr},
        {"C:\\web\\tofile", 2, "\"C:\\web\\tofile\" does not exist."},
        {"C:\\web\\dangling", 2, "\"C:\\web\\dangling\" does not exist."},
        {"C:\\web\\spaced ", 2,
         "\"C:\\web\\spaced \" does not exist: a name's trailing blanks and dots do not count, so it names "
         "\"C:\\web\\spaced\"."},
    };
    for (const auto& k : cases) {
        messages.clear();
        std::string box = k.typed;
        EXPECT_EQ(w->wcpFolderValidate(box), k.result) << k.typed;
        if (k.message) EXPECT_EQ(messages, std::vector<std::string>{k.message}) << k.typed;
        else EXPECT_TRUE(messages.empty()) << k.typed << ": " << (messages.empty() ? "" : messages[0]);
    }
    // An IIS scripts folder under a linked folder: its parent is there.
    std::string box = "C:\\web\\linked\\scripts";
    EXPECT_EQ(w->wcpFolderValidate4Parent(box), 0);

    // The site goes through the link into the folder it stands for.
    runNewApache(*w, "C:\\web\\linked", "C:\\web\\cgi-bin ");
    EXPECT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    EXPECT_TRUE(fs::exists(docroot / "qv" / "index.html"));
    EXPECT_TRUE(fs::exists(scripts / "qv" / "qv.exe"));
}

// A wizard's action works on the records as they are when it runs: after
// another wizard moved the site, a Delete confirmed before it is refused
// instead of writing empty records over the moved site's.
TEST_F(GuardTest, AnActionOnRecordsThatAnotherWizardChangedIsRefused) {
    {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
    }
    auto first = started();
    first->next();
    first->clickDelete();
    ASSERT_EQ(first->page(), wizard::kPageWritingConfirm);

    fs::create_directories(c / "moved" / "htdocs");
    fs::create_directories(c / "moved" / "cgi-bin");
    SetupRun other({"deploy", "C:\\qv", "C:\\moved\\htdocs", "C:\\moved\\cgi-bin"});
    ASSERT_EQ(other.finish(), 0) << other.outText << other.errText;
    const std::string moved = recordsText();
    ASSERT_NE(moved.find("C:\\moved\\cgi-bin\\"), std::string::npos);

    first->next();
    EXPECT_TRUE(first->actionFailed);
    EXPECT_EQ(first->form.lblFinishDescription, "Configuration not completed");
    EXPECT_EQ(first->form.lblFinishInstruction.rfind(
                  "Another Quorvel Configuration Wizard changed this installation while this one was open, so "
                  "nothing was changed. Start the wizard again to see the installation as it is now; the log in ",
                  0),
              0u)
        << first->form.lblFinishInstruction;
    EXPECT_EQ(recordsText(), moved);
    EXPECT_TRUE(fs::exists(c / "moved" / "cgi-bin" / "qv" / "qv.exe"));
    EXPECT_TRUE(fs::exists(c / "moved" / "cgi-bin" / "qv" / "qvi" / "qvi.cfg"));
    EXPECT_TRUE(fs::exists(c / "moved" / "htdocs" / "qv" / "index.html"));
}

// While one wizard's action runs, another waits, says why, and goes on
// when the first has finished.
TEST_F(GuardTest, ASecondWizardWaitsForTheFirstAndSaysWhy) {
    {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
    }
    platform::WinError err;
    platform::fs::FileLock held = platform::fs::lockFile("C:\\qv\\bin\\qvi\\qvwcfg.lck", &err, 0);
    ASSERT_TRUE(held.held()) << err.description;
    const std::string records = recordsText();
    SetupRun second({"delete", "C:\\qv"});
    ASSERT_TRUE(second.saysWithin(wizard::kWizardBusy, std::chrono::seconds(60))) << second.errText;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(second.running());
    EXPECT_EQ(recordsText(), records);
    EXPECT_TRUE(fs::exists(scripts / "qv" / "qv.exe"));
    held.release();
    EXPECT_EQ(second.finish(), 0) << second.outText << second.errText;
    EXPECT_NE(second.outText.find("Configuration completed"), std::string::npos) << second.outText;
    EXPECT_FALSE(fs::exists(scripts / "qv"));
    wizard::InstallRecords read;
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    EXPECT_TRUE(read.records.empty());
}

// On a drive that ignores letter case (exFAT through FUSE, where each
// spelling of a folder even has an inode of its own) a folder typed in
// another case is the same folder: a scripts folder in the document root
// is refused however either is spelled, and Modify onto the site's own
// folders typed otherwise refreshes the site in place instead of removing
// it as the old deployment.
TEST_F(GuardTest, OnADriveThatIgnoresCaseAnotherSpellingIsTheSameFolder) {
    qvtest::FuseFolder exfat(qvtest::FuseFolder::kExfat, "qvwcase", d);
    if (!exfat) GTEST_SKIP() << exfat.why();
    const fs::path x = exfat.native();
    const std::string m = "D:\\" + x.filename().string();
    const std::string lowerAo = "\xC3\xA4\xC3\xB6", upperAo = "\xC3\x84\xC3\x96";  // äö, ÄÖ
    fs::create_directories(x / "web" / "cgi");
    fs::create_directories(x / lowerAo / "cgi");
    fs::create_directories(x / "cgi");
    const struct {
        std::string home, scripts;
    } refused[] = {
        {m + "\\web", m + "\\WEB\\cgi"},
        {m + "\\WEB", m + "\\web\\CGI"},
        {m + "\\" + upperAo, m + "\\" + lowerAo + "\\cgi"},
        {m + "\\" + lowerAo, m + "\\" + upperAo + "\\cgi"},
    };
    for (const auto& k : refused) {
        SetupRun s({"deploy", "C:\\qv", k.home, k.scripts});
        EXPECT_EQ(s.finish(), 1) << k.scripts << ": " << s.outText;
        // Said in the code page's bytes.
        EXPECT_EQ(s.errText, "qvsetup: \"" + platform::utf8ToAnsi(k.scripts) + "\" is in the document root \"" +
                                 platform::utf8ToAnsi(k.home) +
                                 "\", which the web server serves as files: it cannot hold the scripts folder.\n"
                                 "qvsetup: the wizard stopped on page 7\n");
    }
    EXPECT_EQ(treeOf(x), (std::vector<std::string>{"cgi/", "web/", "web/cgi/", lowerAo + "/", lowerAo + "/cgi/"}));

    {
        SetupRun s({"deploy", "C:\\qv", m + "\\web", m + "\\cgi"});
        ASSERT_EQ(s.finish(), 0) << s.outText << s.errText;
    }
    const std::vector<std::string> site = treeOf(x);
    ASSERT_TRUE(fs::exists(x / "cgi" / "qv" / "qvi" / "qvi.cfg"));
    auto w = onModifyFolders();
    w->form.txtFolderHomeApache = m + "\\WEB";
    w->form.txtFolderScriptsApache = m + "\\CGI";
    w->next();
    w->next();
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageFinish) << (messages.empty() ? "" : messages.back());
    EXPECT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    EXPECT_EQ(w->form.lblFinishDescription, "Configuration completed");
    EXPECT_EQ(treeOf(x), site);
    wizard::InstallRecords read;
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].folderScripts, m + "\\CGI\\");
}

// The same under the code page 65001 with letters of other scripts, in the
// case the drive folds them: the document root typed in one case and the
// scripts folder in it in the other.
TEST_F(GuardTest, OnADriveThatIgnoresCaseEveryScriptsOtherCaseIsTheSameFolder) {
    qvtest::FuseFolder exfat(qvtest::FuseFolder::kExfat, "qvwfold", d);
    if (!exfat) GTEST_SKIP() << exfat.why();
    const fs::path x = exfat.native();
    const std::string m = "D:\\" + x.filename().string();
    const std::pair<std::string, std::string> names[] = {
        // έγγραφα / Έγγραφα (Greek with tonos)
        {"\xCE\xAD\xCE\xB3\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xB1",
         "\xCE\x88\xCE\xB3\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xB1"},
        // ςπίτια / ΣΠΊΤΙΑ (the final sigma)
        {"\xCF\x82\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9\xCE\xB1", "\xCE\xA3\xCE\xA0\xCE\x8A\xCE\xA4\xCE\x99\xCE\x91"},
        // ｈｏｍｅｓ / ＨＯＭＥＳ (full-width Latin)
        {"\xEF\xBD\x88\xEF\xBD\x8F\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93",
         "\xEF\xBC\xA8\xEF\xBC\xAF\xEF\xBC\xAD\xEF\xBC\xA5\xEF\xBC\xB3"},
        // տներ / ՏՆԵՐ (Armenian)
        {"\xD5\xBF\xD5\xB6\xD5\xA5\xD6\x80", "\xD5\x8F\xD5\x86\xD4\xB5\xD5\x90"},
    };
    std::vector<std::string> tree;
    for (const auto& [lower, upper] : names) {
        fs::create_directories(x / lower / "cgi");
        tree.push_back(lower + "/");
        tree.push_back(lower + "/cgi/");
    }
    std::sort(tree.begin(), tree.end());
    ::setenv("QUORVEL_ANSI_CODEPAGE", "65001", 1);
    for (const auto& [lower, upper] : names)
        for (const auto& [home, scripts] : {std::pair(upper, lower), std::pair(lower, upper)}) {
            const std::string h = m + "\\" + home, s = m + "\\" + scripts + "\\cgi";
            SetupRun run({"deploy", "C:\\qv", h, s});
            EXPECT_EQ(run.finish(), 1) << s << ": " << run.outText;
            EXPECT_EQ(run.errText, "qvsetup: \"" + s + "\" is in the document root \"" + h +
                                       "\", which the web server serves as files: it cannot hold the scripts folder.\n"
                                       "qvsetup: the wizard stopped on page 7\n");
        }
    ::unsetenv("QUORVEL_ANSI_CODEPAGE");
    EXPECT_EQ(treeOf(x), tree);
}

// qvsetup takes its paths in UTF-8 and gives the wizard the code page's
// bytes; a refused folder is said once.
TEST_F(GuardTest, SetupTakesNamesBeyondAsciiAndSaysARefusalOnce) {
    fs::create_directories(c / "w\xC3\xA9" "b" / "htdocs");
    fs::create_directories(c / "w\xC3\xA9" "b" / "cgi-bin");
    {
        SetupRun s({"deploy", "C:\\qv", "C:\\w\xC3\xA9" "b\\htdocs", "C:\\nowhere"});
        EXPECT_EQ(s.finish(), 1);
        EXPECT_EQ(s.errText, "qvsetup: \"C:\\nowhere\" does not exist.\nqvsetup: the wizard stopped on page 7\n");
    }
    {
        SetupRun s({"deploy", "C:\\qv", "C:\\w\xC3\xA9" "b\\htdocs", "C:\\w\xC3\xA9" "b\\cgi-bin"});
        EXPECT_EQ(s.finish(), 0) << s.outText << s.errText;
    }
    EXPECT_TRUE(fs::exists(c / "w\xC3\xA9" "b" / "cgi-bin" / "qv" / "qv.exe"));
    EXPECT_TRUE(fs::exists(c / "w\xC3\xA9" "b" / "htdocs" / "qv" / "index.html"));
    wizard::InstallRecords read;
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].folderScripts, "C:\\w\xE9" "b\\cgi-bin\\");
    // A character the code page cannot hold is refused, named.
    SetupRun s({"delete", "C:\\\xE2\x82\xAC\xE4\xB8\xAD"});
    EXPECT_EQ(s.finish(), 2);
    EXPECT_NE(s.errText.find("\"C:\\\xE2\x82\xAC\xE4\xB8\xAD\" holds a character that the ANSI code page"),
              std::string::npos)
        << s.errText;
}

} // namespace
