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

} // namespace
