// The wizard's page flow, button states and the checks of its folder and
// address pages.
#include "qvtest/wizard.h"

namespace {

using namespace wiztest;
using wizard::ButtonState;

// Each TEST_F runs on a new FlowTest object, so members such as messages start out as WizardTest
// sets them up and carry nothing over from an earlier test.
class FlowTest : public WizardTest {};

TEST_F(FlowTest, ButtonStatesFollowThePage) {
    // The empty braces in hidden set every field to false, so hidden differs from off in its third
    // field too, which on, enabled and off all set.
    const ButtonState on{true, true, true}, enabled{true, false, true}, off{false, false, true}, hidden{};
    // Each row gives a raw page number as wcfButtonsFor takes it, followed by the expected state
    // of each of the four buttons; on pages 11 and 12 Next is hidden and Finish is shown instead.
    struct Case {
        int16_t page;
        ButtonState next, back, cancel, finish;
    } cases[] = {
        {0, on, off, enabled, hidden},      {13, off, enabled, enabled, hidden}, {11, hidden, off, off, on},
        {12, hidden, off, off, on},         {1, on, enabled, enabled, hidden},   {7, on, enabled, enabled, hidden},
        {10, on, enabled, enabled, hidden}, {14, on, enabled, enabled, hidden},
    };
    // Each expectation streams the page number, so a failure names the row that broke.
    for (const auto& c : cases) {
        const auto b = wizard::wcfButtonsFor(c.page);
        EXPECT_EQ(b.next, c.next) << c.page;
        EXPECT_EQ(b.back, c.back) << c.page;
        EXPECT_EQ(b.cancel, c.cancel) << c.page;
        EXPECT_EQ(b.finish, c.finish) << c.page;
    }
}

TEST_F(FlowTest, AMissingRecordsFileStartsOnTheErrorPage) {
    // The records file is removed before started(), so the wizard finds no records when it opens.
    fs::remove(inst / "bin" / "qvi" / "qvi.cfg");
    auto w = started();
    EXPECT_EQ(w->page(), wizard::kPageError);
    EXPECT_EQ(w->form.lblErrInstruction, "The installation is not correct, please try the installation again, or send "
                                         "email to support@quorvel.org. Click on Finish to exit.");
    EXPECT_TRUE(w->form.finishAtNext);
    EXPECT_TRUE(w->buttons().finish.isDefault);
    // Neither Next nor Back leaves the error page, so Finish is the only way out.
    w->next();
    w->back();
    EXPECT_EQ(w->page(), wizard::kPageError);
}

// There are three starts. With no backup, Next goes straight to the server page for a new install.
// With a backup file, Next goes to the action page in mode 1. With a finished install and a
// backup, it goes there in mode 2.
TEST_F(FlowTest, WelcomeLeadsByRecordsAndBackup) {
    {
        auto w = started();
        EXPECT_NE(w->form.lblInstruction0.find("initail configuration"), std::string::npos);
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageServerExist);
        EXPECT_EQ(w->action, wizard::kActionNew);
    }
    // The presence of the backup file is what turns the welcome page's Next toward the action
    // page; the file's content does not matter to this check.
    spit(inst / "cfg" / "original" / "quorvel.bak", "kept");
    {
        auto w = started();
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageAction);
        EXPECT_EQ(w->mode, 1);
        EXPECT_TRUE(w->form.cmdNew.visible && w->form.cmdUpgrade.visible);
        EXPECT_FALSE(w->form.cmdModify.visible || w->form.cmdBackup.visible || w->form.cmdDelete.visible);
        EXPECT_EQ(w->form.lblDescription13, "New or Upgrading");
        // In mode 1, Next stays disabled until New or Upgrade is clicked.
        EXPECT_FALSE(w->buttons().next.enabled);
        w->clickModify();  // hidden: nothing happens
        EXPECT_EQ(w->page(), wizard::kPageAction);
        w->clickNew();
        EXPECT_EQ(w->page(), wizard::kPageServerExist);
    }
    // The backup is removed before the install, so runNewApache starts down the road without the
    // action page.
    fs::remove(inst / "cfg" / "original" / "quorvel.bak");
    {
        auto w = started();
        // The block scope ends this wizard before the next started() call reads the records it
        // wrote.
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
    }
    // Records count before any backup.
    spit(inst / "cfg" / "original" / "quorvel.bak", "kept");
    auto w = started();
    EXPECT_NE(w->form.lblInstruction0.find("modifying, backing up"), std::string::npos);
    w->next();
    // Mode 2 offers Modify, Backup and Delete; New and Upgrade are hidden.
    EXPECT_EQ(w->mode, 2);
    EXPECT_TRUE(w->form.cmdModify.visible && w->form.cmdBackup.visible && w->form.cmdDelete.visible);
    EXPECT_FALSE(w->form.cmdNew.visible || w->form.cmdUpgrade.visible);
    EXPECT_EQ(w->form.lblInstruction13,
              "Click on Midify, Backup, or Delete to continue, click on Back to previous, or click on Cancel to exit");
}

// Each Next pressed with nothing chosen stays on its page and adds one message. The three expected
// messages come from the server page, the install page and, on the second Next after the Apache
// page, the address page.
TEST_F(FlowTest, UnansweredPagesSayWhatIsMissing) {
    auto w = started();
    w->next();
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageServerExist);
    wizard::selectOption(w->form, wizard::ServerExistOption::Nothing);
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageServerInstall);
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageServerInstall);
    // Choosing Anyone leads to the Apache pages, as the folders page reached at the end shows.
    wizard::selectOption(w->form, wizard::ServerInstallOption::Anyone);
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageServerInstallApache);
    w->next();
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageAccessQorvel);
    wizard::selectUrlOption(w->form, false);
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageApacheFolders);
    EXPECT_EQ(messages, (std::vector<std::string>{"Please select one of four choices.",
                                                  "Please select one of four options.",
                                                  "Please select one of two options."}));
}

// The server kind comes from the road taken: a server named on page 1 wins
// over a page-2 choice left from an earlier road.
TEST_F(FlowTest, TheServerKindIsThatOfTheRoadTaken) {
    // The test takes the Apache road to its install page, goes back two pages and then names IIS.
    // The stale Apache answer on the install page must not decide the folders page or
    // serverKind().
    auto w = started();
    w->next();
    wizard::selectOption(w->form, wizard::ServerExistOption::Nothing);
    w->next();
    wizard::selectOption(w->form, wizard::ServerInstallOption::Apache);
    w->next();
    w->back();
    w->back();
    EXPECT_EQ(w->page(), wizard::kPageServerExist);
    wizard::selectOption(w->form, wizard::ServerExistOption::IIS);
    w->next();
    wizard::selectUrlOption(w->form, false);
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageIISFolders);
    EXPECT_EQ(w->serverKind(), wizard::ServerKind::IIS);
}

TEST_F(FlowTest, DefaultFoldersAreFoundOnTheFirstDriveThatHasThem) {
    // Only the D: drive has Inetpub\wwwroot, so the IIS home default comes from D:. No drive has a
    // scripts folder or an Apache root, so those boxes stay empty and their labels ask for a path
    // instead.
    fs::create_directories(d / "Inetpub" / "wwwroot");
    auto w = started();
    w->wcfFolderDefaults4IIS();
    EXPECT_EQ(w->form.txtFolderHomeIIS, "D:\\Inetpub\\wwwroot");
    EXPECT_EQ(w->form.lblFolderHomeIIS, "If the Home directory is incorrect, please click on [...] to find it");
    EXPECT_EQ(w->form.txtFolderScriptsIIS, "");
    EXPECT_EQ(w->form.lblFolderScriptsIIS, "Enter full path / name for Scripts directory, or click on [...] to find it");
    w->wcfFolderDefaults4Apache();
    EXPECT_EQ(w->form.txtFolderHomeApache, "");
    EXPECT_EQ(w->form.lblFolderHomeApache, "Enter full path / name for document root, or click on [...] to find it");
    // A typed value is never replaced.
    w->form.txtFolderHomeApache = "C:\\mine";
    w->wcfFolderDefaults4Apache();
    EXPECT_EQ(w->form.txtFolderHomeApache, "C:\\mine");
}

TEST_F(FlowTest, FolderChecks) {
    // The folder is created as Mixed, so the later case that types mixed shows that letter case
    // counts when checking a folder.
    fs::create_directories(c / "web" / "Mixed");
    spit(c / "web" / "afile", "not a folder");
    auto w = started();
    struct Case {
        const char* typed;
        int result;
        const char* boxAfter;
        const char* message;
    } cases[] = {
        {"C:\\web\\htdocs", 0, "C:\\web\\htdocs", nullptr},
        {"C:\\web\\htdocs\\", 0, "C:\\web\\htdocs", nullptr},
        {"C:\\web\\htdocs\\\\", 2, "C:\\web\\htdocs\\", "\"C:\\web\\htdocs\\\" does not exist."},
        {"C:\\web", 0, "C:\\web", nullptr},  // right under the drive root
        {"   ", 1, "   ", "Please enter folder's full path name."},
        {"C:\\web\\missing", 2, "C:\\web\\missing", "\"C:\\web\\missing\" does not exist."},
        {"C:\\web\\afile", 2, "C:\\web\\afile", "\"C:\\web\\afile\" does not exist."},
        {"C:\\web\\mixed", 2, "C:\\web\\mixed", "\"C:\\web\\mixed\" does not exist."},
        // A drive's root is there with its drive (what it may hold is the
        // place check's to say); its box keeps the "\\" that names it, and
        // a message names it so.
        {"C:", 0, "C:", nullptr},
        {"C:\\", 0, "C:\\", nullptr},
        {"Q:\\", 2, "Q:\\", "\"Q:\\\" does not exist."},
        {"Q:", 2, "Q:", "\"Q:\\\" does not exist."},
        {"htdocs", 2, "htdocs", "\"htdocs\" does not exist."},
        {"Q:\\web", 2, "Q:\\web", "\"Q:\\web\" does not exist."},
    };
    for (const auto& k : cases) {
        // messages is cleared for each row, so each row is checked against only the message its
        // own call adds.
        messages.clear();
        std::string box = k.typed;
        EXPECT_EQ(w->wcpFolderValidate(box), k.result) << k.typed;
        EXPECT_EQ(box, k.boxAfter) << k.typed;
        if (k.message) EXPECT_EQ(messages, std::vector<std::string>{k.message}) << k.typed;
        else EXPECT_TRUE(messages.empty()) << k.typed;
    }
    // The IIS scripts folder may be missing as long as its parent is there.
    struct ParentCase {
        const char* typed;
        int result;
    } parents[] = {{"C:\\web\\newscripts", 0}, {"C:\\web\\htdocs\\", 0}, {"C:\\nowhere\\scripts", 2},
                   {"C:\\scripts", 0},          {"C:", 0},                {"C:\\", 0},
                   {"Q:\\scripts", 2},          {"Q:", 2}};
    for (const auto& k : parents) {
        std::string box = k.typed;
        EXPECT_EQ(w->wcpFolderValidate4Parent(box), k.result) << k.typed;
    }
    // A drive's root as the document root: the site lands in it, the box
    // keeps its name and the record names it.
    runNewApache(*w, "D:\\", "C:\\web\\cgi-bin");
    // On failure, the finish page's instruction text is printed to explain why.
    EXPECT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    EXPECT_EQ(w->form.txtFolderHomeApache, "D:\\");
    // The site's qv folder is created right under the D: folder.
    EXPECT_TRUE(fs::exists(d / "qv" / "index.html"));
    wizard::InstallRecords read;
    // The call returns 0 when the records file was read, and it fills read from the configuration
    // under the install's bin\qvi folder.
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].folderHome, "D:\\");
}

// A folder box shows UTF-8 and the checks compare names in the ANSI code
// page: a typed folder goes through the same reading as a picked one, and a
// path of this machine is taken in its drive form.
TEST_F(FlowTest, AFolderTypedIsReadAsAPickedOne) {
    fs::create_directories(c / "w\xC3\xA9" "b");  // "web" with an e acute, as the disk names it
    // This folder sits under the test's base but inside no drive's folder, so its native path maps
    // to no drive letter and passes through unchanged.
    const fs::path outside = drives().base.path("elsewhere");  // on no drive
    fs::create_directories(outside);
    // nativeC is the host path behind C:, so rows built on it check the conversion from a native
    // path to its drive form.
    const std::string nativeC = c.string();
    auto w = started();
    struct Case {
        std::string shown;  // what the box shows
        std::string value;  // what the checks get
        int result;
        std::string message;
    } cases[] = {
        {"C:\\w\xC3\xA9" "b", "C:\\w\xE9" "b", 0, ""},
        {nativeC + "/w\xC3\xA9" "b", "C:\\w\xE9" "b", 0, ""},
        {nativeC + "/w\xC3\xA9" "b/", "C:\\w\xE9" "b", 0, ""},
        {nativeC + "/web/cgi-bin/../htdocs", "C:\\web\\htdocs", 0, ""},
        {d.string(), "D:\\", 0, ""},
        {"C:\\W\xC3\x89" "B", "C:\\W\xC9" "B", 2, "\"C:\\W\xC9" "B\" does not exist."},  // letter case counts
        {outside.string(), outside.string(), 2, "\"" + outside.string() + "\" does not exist."},
        {nativeC + "/../elsewhere", nativeC + "/../elsewhere", 2,
         "\"" + nativeC + "/../elsewhere\" does not exist."},
    };
    for (const auto& k : cases) {
        messages.clear();
        std::string box = wizard::wcpFolderFromBox(k.shown);
        EXPECT_EQ(box, k.value) << k.shown;
        EXPECT_EQ(w->wcpFolderValidate(box), k.result) << k.shown;
        if (k.message.empty()) EXPECT_TRUE(messages.empty()) << k.shown;
        else EXPECT_EQ(messages, std::vector<std::string>{k.message}) << k.shown;
    }
    // wcpShownText goes the other way, from the code-page name back to the UTF-8 text the box
    // shows.
    EXPECT_EQ(wizard::wcpShownText("C:\\w\xE9" "b"), "C:\\w\xC3\xA9" "b");

    // The whole road: the site lands in the folder typed, and the records
    // keep its name in the code page of the configuration files.
    runNewApache(*w, wizard::wcpFolderFromBox(nativeC + "/w\xC3\xA9" "b"), wizard::wcpFolderFromBox("C:\\web\\cgi-bin"));
    EXPECT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    EXPECT_TRUE(fs::exists(c / "w\xC3\xA9" "b" / "qv" / "index.html"));
    wizard::InstallRecords read;
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    ASSERT_EQ(read.records.size(), 1u);
    // The record stores the home folder with a trailing backslash, although the box value had
    // none.
    EXPECT_EQ(read.records[0].folderHome, "C:\\w\xE9" "b\\");
}

TEST_F(FlowTest, AddressAndPortChecks) {
    auto w = started();
    struct Case {
        const char* ip;
        const char* port;
        int result;
        const char* ipAfter;
        const char* portAfter;
        size_t messages;
    } cases[] = {
        {"", "", 0, "", "", 0},
        {"  10 . 0 .0. 1  ", " 8080 ", 0, "10.0.0.1", "8080", 0},
        {"300.1.1.1", "0", 0, "300.1.1.1", "0", 0},
        {"1.2.3", "80", 1, "1.2.3", "80", 1},
        {"1.2.3.4.5", "", 1, "1.2.3.4.5", "", 1},
        {"1.2.x.4", "", 1, "1.2.x.4", "", 1},
        {"1..3.4", "", 1, "1..3.4", "", 1},
        {"1.2.3.4", "80a", 1, "1.2.3.4", "80a", 1},
        {"1.2.3", "8o", 1, "1.2.3", "8o", 2},
        {"1.2.3.4;x", "", 1, "1.2.3.4;x", "", 1},
    };
    for (const auto& k : cases) {
        messages.clear();
        w->form.txtWebsiteIP = k.ip;
        w->form.txtWebsitePort = k.port;
        EXPECT_EQ(w->wcfWebsiteValidate(), k.result) << k.ip << "/" << k.port;
        // The trimmed values are written back to the boxes, as the second row's results show.
        EXPECT_EQ(w->form.txtWebsiteIP, k.ipAfter);
        EXPECT_EQ(w->form.txtWebsitePort, k.portAfter);
        EXPECT_EQ(messages.size(), k.messages) << k.ip << "/" << k.port;
    }
}

TEST_F(FlowTest, ModifyFillsThePagesFromTheFirstRecord) {
    {
        auto w = started();
        // The first install writes one record; the next wizard reads it when Modify is clicked.
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin", true);
    }
    auto w = started();
    w->next();
    // Modify skips to the server page with the options and both Apache folders already filled from
    // the stored record.
    w->clickModify();
    EXPECT_EQ(w->page(), wizard::kPageServerExist);
    EXPECT_TRUE(w->form.optInstalledApache);
    EXPECT_TRUE(w->form.optUrlDefault);
    EXPECT_EQ(w->form.txtFolderHomeApache, "C:\\web\\htdocs");
    EXPECT_EQ(w->form.txtFolderScriptsApache, "C:\\web\\cgi-bin");
    w->next();
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageApacheFolders);
    // The folder label changes from asking for a path to asking for a check, because the box
    // already holds a value.
    EXPECT_EQ(w->form.lblFolderHomeApache, "If the Document Root is incorrect, please click on [...] to find it");
    EXPECT_EQ(w->action, wizard::kActionModify);
}

} // namespace
