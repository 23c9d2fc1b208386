// One site, one installation, and a site that stays up: the wizard's lock
// says what is true, a closed wizard runs nothing, Modify through qvsetup
// keeps how the site is reached, no installation takes over another's
// site, no scripts folder lies where the web server sends files, and a
// Modify that cannot finish leaves the old site answering.
#include "platform/lock.h"
#include "qvtest/cgi.h"
#include "qvtest/wizard.h"
#include "setuprun.h"

#include <sys/mount.h>

#include <chrono>
#include <tuple>

namespace {

using namespace wiztest;

class SiteTest : public WizardTest {
protected:
    std::string recordsText() { return slurp(inst / "bin" / "qvi" / "qvi.cfg"); }

    // The first record of the installation's records file.
    wizard::InstallRecord firstRecord(const std::string& bin = "C:\\qv\\bin") {
        wizard::InstallRecords read;
        EXPECT_EQ(wizard::wcpConfigInstallRead(bin + "\\qvi", "cfg", "C:\\qv", read), 0);
        return read.records.empty() ? wizard::InstallRecord{} : read.records[0];
    }

    // The old site's entry page answers.
    void siteAnswers() {
        const qvtest::Response res = qvtest::runCgi(scripts / "qv" / "qv.exe", qvtest::Request::get("lng=eng"));
        EXPECT_TRUE(res.exitedOk()) << res.err;
        EXPECT_NE(res.body.find("qvlogon.exe"), std::string::npos) << res.body;
    }
};

// A folder this process may not write: read-only where the process is root
// (a read-only bind mount), its mode otherwise. Undone when it goes.
struct ReadOnlyFolder {
    fs::path at;
    bool mounted = false, ok = false;
    explicit ReadOnlyFolder(const fs::path& folder) : at(folder) {
        if (::geteuid() == 0) {
            mounted = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
            ok = mounted &&
                 ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        } else {
            fs::permissions(folder, fs::perms(0555));
            ok = true;
        }
    }
    ~ReadOnlyFolder() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
        else fs::permissions(at, fs::perms(0755));
    }
};

// A lock file that cannot be opened is no other wizard at work: the wizard
// says at once that the lock cannot be taken, and why, and changes nothing.
TEST_F(SiteTest, ALockThatCannotBeTakenIsSaidAtOnce) {
    {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
        ASSERT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    }
    const std::string records = recordsText();
    struct Case {
        const char* what;
        std::function<std::unique_ptr<ReadOnlyFolder>()> make;
        const char* why;
    } cases[] = {
        {"a folder the wizard may not write",
         [&] {
             fs::remove(inst / "bin" / "qvi" / "qvwcfg.lck");
             return std::make_unique<ReadOnlyFolder>(inst / "bin" / "qvi");
         },
         "Permission denied: this account may not write it or its folder, or the folder is read-only"},
        {"a folder where the lock file should be",
         [&] {
             fs::create_directories(inst / "bin" / "qvi" / "qvwcfg.lck");
             return std::unique_ptr<ReadOnlyFolder>();
         },
         "Path/File access error"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto undo = k.make();
        if (undo && !undo->ok) {
            std::printf("a read-only folder cannot be made here: %s left out\n", k.what);
            continue;
        }
        SetupRun run({"delete", "C:\\qv"});
        const int rc = run.endsWithin(std::chrono::seconds(30));
        ASSERT_NE(rc, -2) << "still waiting after 30 s: " << run.errText;
        EXPECT_EQ(rc, 3) << run.outText << run.errText;
        EXPECT_EQ(run.errText.find(wizard::kWizardBusy), std::string::npos) << run.errText;
        EXPECT_EQ(run.outText, "Configuration not completed: The wizard's lock file C:\\qv\\bin\\qvi\\qvwcfg.lck "
                               "cannot be taken (" +
                                   std::string(k.why) +
                                   "), so nothing was changed; the log in C:\\qv\\log holds the details. Click "
                                   "on Finish to exit.\n");
        EXPECT_EQ(recordsText(), records);
        EXPECT_TRUE(fs::exists(scripts / "qv" / "qv.exe"));
        EXPECT_TRUE(fs::exists(docroot / "qv" / "index.html"));
    }
}

// A wizard whose window is closed while it waits for another wizard's
// action runs nothing, then or later.
TEST_F(SiteTest, AWizardClosedWhileItWaitsRunsNothing) {
    {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
    }
    const std::string records = recordsText();
    platform::WinError err;
    platform::fs::FileLock held = platform::fs::lockFile("C:\\qv\\bin\\qvi\\qvwcfg.lck", &err, 0);
    ASSERT_TRUE(held.held()) << err.description;
    bool closed = false;
    int repaints = 0;
    wizard::Wizard w("C:\\qv\\bin");
    w.setHooks({[&](const std::string& m) { messages.push_back(m); },
                [&] {
                    // The window is closed once the wait has begun.
                    if (!messages.empty() && ++repaints == 3) closed = true;
                }});
    w.setClosedCheck([&] { return closed; });
    w.start();
    w.next();
    w.clickDelete();
    const auto t0 = std::chrono::steady_clock::now();
    w.next();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(messages, std::vector<std::string>{wizard::kWizardBusy});
    EXPECT_TRUE(w.actionFailed);
    EXPECT_EQ(w.form.lblFinishInstruction.rfind("The wizard was closed while it waited for another Quorvel "
                                                "Configuration Wizard, so nothing was changed",
                                                0),
              0u)
        << w.form.lblFinishInstruction;
    held.release();
    EXPECT_EQ(recordsText(), records);
    EXPECT_TRUE(fs::exists(scripts / "qv" / "qv.exe"));
    EXPECT_TRUE(fs::exists(docroot / "qv" / "index.html"));
    // The lock is free again for the next wizard.
    platform::fs::FileLock again = platform::fs::lockFile("C:\\qv\\bin\\qvi\\qvwcfg.lck", &err, 0);
    EXPECT_TRUE(again.held());
}

// qvsetup's Modify (the upgrade road) keeps what the record holds: the
// server kind, how the site is reached, its address and port.
TEST_F(SiteTest, SetupModifyKeepsHowTheSiteIsReached) {
    struct Case {
        const char* what;
        wizard::ServerExistOption server;
        bool siteRoot;
        const char* kind;
        const char* ip;
        const char* port;
    } cases[] = {
        {"Apache at the site root", wizard::ServerExistOption::Apache, true, "1", "", ""},
        {"IIS under /qv, with an address and port", wizard::ServerExistOption::IIS, false, "0", "10.1.2.3", "8080"},
        {"another server at the site root", wizard::ServerExistOption::Other, true, "2", "", "81"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        installPackage(false);  // a fresh records file
        for (const auto& e : fs::directory_iterator(c / "web")) fs::remove_all(e.path());
        fs::create_directories(docroot);
        fs::create_directories(scripts);
        {
            auto w = started();
            w->next();
            wizard::selectOption(w->form, k.server);
            w->next();
            wizard::selectUrlOption(w->form, k.siteRoot);
            w->next();
            w->form.txtFolderHomeApache = w->form.txtFolderHomeIIS = w->form.txtFolderHomeOthers = "C:\\web\\htdocs";
            w->form.txtFolderScriptsApache = w->form.txtFolderScriptsIIS = w->form.txtFolderScriptsOthers =
                "C:\\web\\cgi-bin";
            w->next();
            ASSERT_EQ(w->page(), wizard::kPageIPAddressAndPort) << (messages.empty() ? "" : messages.back());
            w->form.txtWebsiteIP = k.ip;
            w->form.txtWebsitePort = k.port;
            w->next();
            w->next();
            ASSERT_EQ(w->page(), wizard::kPageFinish);
            ASSERT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
        }
        const wizard::InstallRecord before = firstRecord();
        EXPECT_EQ(before.serverKind, k.kind);
        EXPECT_EQ(before.urlOption, k.siteRoot ? "0" : "1");
        fs::remove(docroot / "index.html");
        SetupRun run({"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"});
        EXPECT_EQ(run.finish(), 0) << run.outText << run.errText;
        const wizard::InstallRecord after = firstRecord();
        EXPECT_EQ(after.serverKind, before.serverKind);
        EXPECT_EQ(after.urlOption, before.urlOption);
        EXPECT_EQ(after.websiteIP, before.websiteIP);
        EXPECT_EQ(after.websitePort, before.websitePort);
        EXPECT_EQ(after, before);
        // The site-root pages are deployed again, or not at all.
        EXPECT_EQ(fs::exists(docroot / "index.html"), k.siteRoot);
        EXPECT_TRUE(fs::exists(scripts / "qv" / "qv.exe"));
    }
}

// New into folders whose pointer file names another installation would
// take that installation's site: refused on the folders page and by the
// action, naming the installation that has the site.
TEST_F(SiteTest, NewIntoAnotherInstallationsSiteIsRefused) {
    // A second installation beside C:\qv, before C:\qv has a site.
    fs::copy(inst, c / "qv2", fs::copy_options::recursive);
    {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
        ASSERT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    }
    const std::string pointer = slurp(scripts / "qv" / "qvi" / "qvi.cfg");
    const std::string otherRecords = slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg");
    const auto siteBefore = treeOf(c / "web");
    const std::string refused = "\"C:\\web\\cgi-bin\" holds the site of the Quorvel installation \"C:\\qv\"; only "
                                "that installation's wizard may change or delete it.";
    const auto onFolders = [&] {
        auto w = std::make_unique<wizard::Wizard>("C:\\qv2\\bin", hooks());
        w->start();
        toNewFolders(*w);
        return w;
    };
    {
        auto w = onFolders();
        messages.clear();
        w->form.txtFolderHomeApache = "C:\\web\\htdocs";
        w->form.txtFolderScriptsApache = "C:\\web\\cgi-bin";
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageApacheFolders);
        EXPECT_EQ(messages, std::vector<std::string>{refused});
    }
    // The action checks again, before anything changes.
    {
        auto w = onFolders();
        fs::create_directories(c / "web" / "other-cgi");
        fs::create_directories(c / "web" / "other-htdocs");
        w->form.txtFolderHomeApache = "C:\\web\\other-htdocs";
        w->form.txtFolderScriptsApache = "C:\\web\\other-cgi";
        w->next();
        w->next();
        ASSERT_EQ(w->page(), wizard::kPageWritingConfirm) << (messages.empty() ? "" : messages.back());
        w->form.txtFolderScriptsApache = "C:\\web\\cgi-bin";
        fs::remove(c / "web" / "other-cgi");
        fs::remove(c / "web" / "other-htdocs");
        w->next();
        ASSERT_EQ(w->page(), wizard::kPageFinish);
        EXPECT_TRUE(w->actionFailed);
        EXPECT_EQ(w->form.lblFinishInstruction.rfind(refused + " Nothing was changed; the log in C:\\qv2\\log", 0),
                  0u)
            << w->form.lblFinishInstruction;
    }
    EXPECT_EQ(slurp(scripts / "qv" / "qvi" / "qvi.cfg"), pointer);
    EXPECT_EQ(slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg"), otherRecords);
    EXPECT_EQ(treeOf(c / "web"), siteBefore);
    // The installation's own site is its own: Modify onto the same folders
    // passes, as does New into a site whose installation is gone.
    {
        auto w = onModifyFolders();
        messages.clear();
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageIPAddressAndPort) << (messages.empty() ? "" : messages.back());
    }
    fs::remove_all(inst);
    auto w = onFolders();
    messages.clear();
    w->form.txtFolderHomeApache = "C:\\web\\htdocs";
    w->form.txtFolderScriptsApache = "C:\\web\\cgi-bin";
    w->next();
    EXPECT_EQ(w->page(), wizard::kPageIPAddressAndPort) << (messages.empty() ? "" : messages.back());
}

// A document root that holds another installation's site is that
// installation's, as its scripts folder is: a second installation is
// refused it, and where both installations' records name it (sites set up
// before document roots were marked), the Delete or Modify of the one whose
// mark it does not bear removes nothing of it.
TEST_F(SiteTest, AnotherInstallationsDocumentRootIsRefusedAndNeverRemoved) {
    const auto setup = [](const std::vector<std::string>& args) {
        SetupRun run(args);
        const int rc = run.finish();
        return std::tuple{rc, run.outText, run.errText};
    };
    const auto twoInstallations = [&] {
        SetUp();
        installPackage(true);
        // A second installation beside C:\qv, before C:\qv has a site.
        fs::copy(inst, c / "qv2", fs::copy_options::recursive);
        for (const char* folder : {"cgi2", "htdocs3", "cgi3"}) fs::create_directories(c / "web" / folder);
    };
    const fs::path mark = docroot / "qv" / "qvi.cfg";
    twoInstallations();
    ASSERT_EQ(std::get<0>(setup({"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"})), 0);
    const auto site = treeOf(c / "web");
    const std::string records2 = slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg");
    const auto [refused, refusedOut, refusedErr] = setup({"deploy", "C:\\qv2", "C:\\web\\htdocs", "C:\\web\\cgi2"});
    EXPECT_EQ(refused, 1) << refusedOut;
    EXPECT_EQ(refusedErr, "qvsetup: \"C:\\web\\htdocs\" holds the site of the Quorvel installation \"C:\\qv\"; only "
                          "that installation's wizard may change or delete it.\nqvsetup: the wizard stopped on page 7\n");
    EXPECT_EQ(treeOf(c / "web"), site);
    EXPECT_EQ(slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg"), records2);

    struct Road {
        const char* what;
        std::vector<std::string> args;
    } roads[] = {
        {"Delete", {"delete", "C:\\qv2"}},
        {"Modify onto other folders", {"deploy", "C:\\qv2", "C:\\web\\htdocs3", "C:\\web\\cgi3"}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        twoInstallations();
        // Both set up unmarked, then the first site's next run marks it.
        ASSERT_EQ(std::get<0>(setup({"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"})), 0);
        fs::remove(mark);
        ASSERT_EQ(std::get<0>(setup({"deploy", "C:\\qv2", "C:\\web\\htdocs", "C:\\web\\cgi2"})), 0);
        fs::remove(mark);
        ASSERT_EQ(std::get<0>(setup({"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"})), 0);
        const auto pages = treeOf(docroot);
        const auto [rc, out, err] = setup(road.args);
        EXPECT_EQ(rc, 0) << out << err << logText();
        EXPECT_NE(out.find("Configuration completed: The configuration completed, click on Finish to exit. \"C:\\web\\"
                           "htdocs\" holds the site of the Quorvel installation \"C:\\qv\"; only that installation's "
                           "wizard may change or delete it. Nothing of it was removed."),
                  std::string::npos)
            << out;
        // The first site keeps its pages, images and mark, and answers.
        EXPECT_EQ(treeOf(docroot), pages);
        EXPECT_TRUE(fs::exists(docroot / "images" / "qv" / "qvimg" / "qvlogo80x160.gif"));
        siteAnswers();
        // The second site's own scripts folder is emptied.
        EXPECT_EQ(treeOf(c / "web" / "cgi2"), std::vector<std::string>{});
    }
}

// A second installation's folders that are, hold or lie in the folders of
// an installation's site (found by real location, a link too) are refused
// on the folders page of New and Modify and by qvsetup deploy, with the
// text that names the installation: otherwise the first site would serve
// the second's programs and libraries as files, or lose its own. Nothing
// of the first site changes; its own Modify still passes.
TEST_F(SiteTest, AnotherInstallationsFoldersCrossedOrNestedAreRefused) {
    const auto setup = [](const std::vector<std::string>& args) {
        SetupRun run(args);
        const int rc = run.finish();
        return std::tuple{rc, run.outText, run.errText};
    };
    // A second installation beside C:\qv, before C:\qv has a site.
    fs::copy(inst, c / "qv2", fs::copy_options::recursive);
    ASSERT_EQ(std::get<0>(setup({"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"})), 0);
    for (const char* folder : {"web/htdocs/sub", "b/htdocs", "b/cgi-bin"}) fs::create_directories(c / folder);
    fs::create_directory_symlink(docroot / "sub", c / "b" / "linked");
    // Every file of the first site with a digest of its bytes (the
    // libraries are too large to show whole when they differ).
    const auto siteFiles = [&] {
        std::vector<std::pair<std::string, size_t>> files;
        for (const auto& e : fs::recursive_directory_iterator(c / "web"))
            files.emplace_back(e.path().string(), e.is_regular_file() ? std::hash<std::string>{}(slurp(e.path())) : 0);
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto site = siteFiles();
    const std::string records2 = slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg");
    struct Case {
        const char* docroot;
        const char* scripts;
        const char* refused;  // the folder the message names
    } cases[] = {
        // A document root that is, or lies in, a folder of the first site.
        {"C:\\web\\cgi-bin", "C:\\b\\cgi-bin", "C:\\web\\cgi-bin"},
        {"C:\\web\\htdocs\\sub", "C:\\b\\cgi-bin", "C:\\web\\htdocs\\sub"},
        {"C:\\web\\htdocs\\qv", "C:\\b\\cgi-bin", "C:\\web\\htdocs\\qv"},
        {"C:\\web\\htdocs\\images", "C:\\b\\cgi-bin", "C:\\web\\htdocs\\images"},
        {"C:\\web\\cgi-bin\\qv", "C:\\b\\cgi-bin", "C:\\web\\cgi-bin\\qv"},
        // A scripts folder that is, or lies in, one.
        {"C:\\b\\htdocs", "C:\\web\\htdocs", "C:\\web\\htdocs"},
        {"C:\\b\\htdocs", "C:\\web\\cgi-bin\\qv", "C:\\web\\cgi-bin\\qv"},
        {"C:\\b\\htdocs", "C:\\web\\htdocs\\images\\qv", "C:\\web\\htdocs\\images\\qv"},
        // Folders that hold both of them, and one that lies in the document
        // root through a link.
        {"C:\\web", "C:\\b\\cgi-bin", "C:\\web"},
        {"C:\\b\\htdocs", "C:\\web", "C:\\web"},
        {"C:\\b\\linked", "C:\\b\\cgi-bin", "C:\\b\\linked"},
    };
    const auto refusedText = [](const std::string& folder) {
        return "\"" + folder + "\" holds the site of the Quorvel installation \"C:\\qv\"; only that installation's "
               "wizard may change or delete it.";
    };
    // The folders page of the second installation's New or Modify, given
    // the two folders.
    const auto onFolders = [&](bool modify, const Case& k) {
        auto w = std::make_unique<wizard::Wizard>("C:\\qv2\\bin", hooks());
        w->start();
        if (modify) {
            w->next();
            w->clickModify();
            w->next();
            w->next();
            EXPECT_EQ(w->page(), wizard::kPageApacheFolders);
        } else {
            toNewFolders(*w);
        }
        messages.clear();
        w->form.txtFolderHomeApache = k.docroot;
        w->form.txtFolderScriptsApache = k.scripts;
        return w;
    };
    for (const bool modify : {false, true}) {
        SCOPED_TRACE(modify ? "Modify" : "New");
        if (modify) {
            // The second installation gets a site of its own.
            const auto [rc, out, err] = setup({"deploy", "C:\\qv2", "C:\\b\\htdocs", "C:\\b\\cgi-bin"});
            ASSERT_EQ(rc, 0) << out << err;
        }
        const std::string records2Now = slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg");
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.docroot) + " " + k.scripts);
            {
                auto w = onFolders(modify, k);
                w->next();
                EXPECT_EQ(w->page(), wizard::kPageApacheFolders);
                EXPECT_EQ(messages, std::vector<std::string>{refusedText(k.refused)});
            }
            const auto [rc, out, err] = setup({"deploy", "C:\\qv2", k.docroot, k.scripts});
            EXPECT_EQ(rc, 1) << out;
            EXPECT_EQ(err, "qvsetup: " + refusedText(k.refused) + "\nqvsetup: the wizard stopped on page 7\n");
            EXPECT_EQ(siteFiles(), site);
            EXPECT_EQ(slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg"), records2Now);
        }
        // The action checks again, before anything changes.
        auto w = onFolders(modify, {"C:\\b\\htdocs", "C:\\b\\cgi-bin", ""});
        w->next();
        w->next();
        ASSERT_EQ(w->page(), wizard::kPageWritingConfirm) << (messages.empty() ? "" : messages.back());
        w->form.txtFolderScriptsApache = "C:\\web\\htdocs\\images\\qv";
        w->next();
        ASSERT_EQ(w->page(), wizard::kPageFinish);
        EXPECT_TRUE(w->actionFailed);
        EXPECT_EQ(w->form.lblFinishInstruction.rfind(refusedText("C:\\web\\htdocs\\images\\qv") +
                                                         " Nothing was changed; the log in C:\\qv2\\log",
                                                     0),
                  0u)
            << w->form.lblFinishInstruction;
        EXPECT_EQ(siteFiles(), site);
        EXPECT_EQ(slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg"), records2Now);
    }
    EXPECT_NE(slurp(c / "qv2" / "bin" / "qvi" / "qvi.cfg"), records2);
    // Each installation's Modify on its own folders passes.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"},
             {"deploy", "C:\\qv2", "C:\\b\\htdocs", "C:\\b\\cgi-bin"}}) {
        const auto [rc, out, err] = setup(args);
        EXPECT_EQ(rc, 0) << args[1] << out << err;
    }
    EXPECT_TRUE(fs::exists(scripts / "qv" / "qv.exe"));
    EXPECT_TRUE(fs::exists(c / "b" / "cgi-bin" / "qv" / "qv.exe"));
}

// A scripts folder at or inside the document root would have the web
// server send the programs and the pointer file as plain files: refused as
// folders inside the installation are, on the page and by the action.
TEST_F(SiteTest, AScriptsFolderInsideTheDocumentRootIsRefused) {
    fs::create_directories(docroot / "images");
    fs::create_directory_symlink(docroot / "images", c / "web" / "linked");
    struct Case {
        const char* scripts;
    } cases[] = {{"C:\\web\\htdocs\\images"}, {"C:\\web\\htdocs"}, {"C:\\web\\linked"}, {"C:\\WEB\\HTDOCS\\images"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.scripts);
        auto w = onNewFolders();
        messages.clear();
        w->form.txtFolderHomeApache = "C:\\web\\htdocs";
        w->form.txtFolderScriptsApache = k.scripts;
        w->next();
        EXPECT_EQ(w->page(), wizard::kPageApacheFolders);
        EXPECT_EQ(messages, std::vector<std::string>{"\"" + std::string(k.scripts) +
                                                     "\" is in the document root \"C:\\web\\htdocs\", which the web "
                                                     "server serves as files: it cannot hold the scripts folder."});
    }
    // The action checks again what it is given.
    auto w = onNewFolders();
    w->form.txtFolderHomeApache = "C:\\web\\htdocs";
    w->form.txtFolderScriptsApache = "C:\\web\\cgi-bin";
    w->next();
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageWritingConfirm);
    w->form.txtFolderScriptsApache = "C:\\web\\htdocs\\images";
    w->next();
    EXPECT_TRUE(w->actionFailed);
    EXPECT_EQ(w->form.lblFinishInstruction,
              "\"C:\\web\\htdocs\\images\" is in the document root \"C:\\web\\htdocs\", which the web server serves "
              "as files: it cannot hold the scripts folder. Nothing was changed; the log in C:\\qv\\log holds the "
              "details. Click on Finish to exit.");
    EXPECT_EQ(treeOf(docroot), std::vector<std::string>{"images/"});
    EXPECT_EQ(treeOf(scripts), std::vector<std::string>{});
    wizard::InstallRecords read;
    ASSERT_EQ(wizard::wcpConfigInstallRead("C:\\qv\\bin\\qvi", "cfg", "C:\\qv", read), 0);
    EXPECT_TRUE(read.records.empty());
}

// Modify onto a file system too small for the programs passes the check
// that the folders can be written, and cannot complete: the old site keeps
// answering, nothing new is recorded, the new folders are left as they
// were, and the Finish page says so.
TEST_F(SiteTest, AModifyThatCannotFinishLeavesTheOldSite) {
    installPackage(true);
    {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
        ASSERT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    }
    Mount small(d / "small", "size=256k");
    if (!small.ok) GTEST_SKIP() << "mounting a file system is not permitted here";
    fs::create_directories(d / "small" / "www");
    fs::create_directories(d / "small" / "cgi");
    const auto siteBefore = treeOf(c / "web");
    const std::string recordsBefore = recordsText();
    const std::string pointerBefore = slurp(scripts / "qv" / "qvi" / "qvi.cfg");
    auto w = onModifyFolders();
    w->form.txtFolderHomeApache = "D:\\small\\www";
    w->form.txtFolderScriptsApache = "D:\\small\\cgi";
    w->next();
    w->next();
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageFinish) << (messages.empty() ? "" : messages.back());
    EXPECT_TRUE(w->actionFailed);
    EXPECT_EQ(w->form.lblFinishDescription, "Configuration not completed");
    EXPECT_EQ(w->form.lblFinishInstruction,
              "The site could not be put in place in \"D:\\small\\www\" and \"D:\\small\\cgi\", so the current "
              "configuration was kept; the log in C:\\qv\\log holds the details. Click on Finish to exit.");
    EXPECT_NE(logText().find("61, Disk full"), std::string::npos);
    EXPECT_EQ(treeOf(c / "web"), siteBefore);
    EXPECT_EQ(recordsText(), recordsBefore);
    EXPECT_EQ(slurp(scripts / "qv" / "qvi" / "qvi.cfg"), pointerBefore);
    EXPECT_EQ(treeOf(d / "small"), (std::vector<std::string>{"cgi/", "www/"}));
    siteAnswers();
}

// Modify onto the folders the site is in refreshes every file in place: the
// site is never without its programs, and what stays is the site's.
TEST_F(SiteTest, AModifyOntoTheSameFoldersRefreshesInPlace) {
    {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin", true);
    }
    const auto siteBefore = treeOf(c / "web");
    spit(inst / "bin" / "qv.exe", "a newer program");
    auto w = onModifyFolders();
    w->next();
    w->next();
    w->next();
    ASSERT_EQ(w->page(), wizard::kPageFinish);
    EXPECT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    EXPECT_EQ(treeOf(c / "web"), siteBefore);
    EXPECT_EQ(slurp(scripts / "qv" / "qv.exe"), "a newer program");
    EXPECT_EQ(readCfg("C:\\web\\cgi-bin\\qv\\qvi", "qvi", "cfg").data, CfgList{"C:\\web\\htdocs\\"});
    EXPECT_EQ(firstRecord().urlOption, "0");
}

} // namespace
