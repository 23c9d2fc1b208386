// A deployment cut short (the set-up program killed at any point) leaves
// nothing that the next run and a Delete do not take away, and what it
// logged before it ended is in the log.
#include "qvtest/cgi.h"
#include "qvtest/wizard.h"

#include <csignal>

namespace {

using namespace wiztest;

class KilledTest : public WizardTest {
protected:
    static fs::path setupProgram() { return binDir().parent_path() / "tools" / "qvsetup"; }

    qvtest::Response setup(std::vector<std::string> args, long killAfterUs = -1) {
        qvtest::Request rq;
        rq.args = std::move(args);
        rq.killAfterUs = killAfterUs;
        rq.workDir = c.string();
        return qvtest::runCgi(setupProgram(), rq);
    }
    qvtest::Response deploy(long killAfterUs = -1) {
        return setup({"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"}, killAfterUs);
    }
    qvtest::Response remove() { return setup({"delete", "C:\\qv"}); }

    // What copies and rewrites cut short leave in the web server's folders:
    // claims and named contents.
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(c / "web"))
            if (e.path().filename().string().ends_with(".qvtmp")) out.push_back(e.path().string());
        return out;
    }

    // After a rerun the site is whole; a Delete then takes all of it.
    void rerunAndDelete() {
        const qvtest::Response again = deploy();
        EXPECT_EQ(again.exitStatus, 0) << again.raw << again.err << logText();
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        for (const auto& name : wizard::kProgramFiles)
            EXPECT_EQ(fs::file_size(scripts / "qv" / name), fs::file_size(inst / "bin" / name)) << name;
        EXPECT_TRUE(fs::exists(scripts / "qv" / "qvi" / "qvi.cfg"));
        deleteWhole();
    }

    void deleteWhole() {
        const qvtest::Response gone = remove();
        EXPECT_EQ(gone.exitStatus, 0) << gone.raw << gone.err;
        EXPECT_NE(gone.raw.find("Configuration completed: The configuration completed"), std::string::npos)
            << gone.raw;
        EXPECT_EQ(treeOf(c / "web"), (std::vector<std::string>{"cgi-bin/", "htdocs/", "htdocs/images/"}));
    }
};

// What a copy killed between naming its new content and putting it in
// place leaves: the claim beside the target and the whole new content.
TEST_F(KilledTest, TheNextRunAndDeleteTakeWhatACutCopyLeft) {
    installPackage(true);
    for (const bool rerun : {true, false}) {
        SCOPED_TRACE(rerun ? "a rerun, then Delete" : "Delete at once");
        SetUp();
        installPackage(true);
        const qvtest::Response first = deploy();
        ASSERT_EQ(first.exitStatus, 0) << first.raw << first.err;
        spit(scripts / "qv" / "qvfile.exe.qvtmp", "");
        fs::copy_file(inst / "bin" / "qvfile.exe", scripts / "qv" / "qvfile.exe.0123456789abcdef.qvtmp");
        spit(docroot / "qv" / "index.html.qvtmp", "");
        spit(docroot / "images" / "qv" / "qvimg" / "a.gif.fedcba9876543210.qvtmp", "part");
        spit(scripts / "qv" / "qvi" / "qvi.cfg.qvtmp", "");
        if (rerun) rerunAndDelete();
        else deleteWhole();
    }
}

// Killed at several points of a first deployment and of a later one: the
// next run finishes the site, and Delete takes it away whole.
TEST_F(KilledTest, ADeploymentKilledAnywhereIsFinishedByTheNextRun) {
    installPackage(true);
    const qvtest::Response whole = deploy();
    ASSERT_EQ(whole.exitStatus, 0) << whole.raw << whole.err;
    const qvtest::Response later = deploy();
    ASSERT_EQ(later.exitStatus, 0) << later.raw << later.err;
    int killed = 0;
    for (const bool first : {true, false}) {
        for (const double part : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            SCOPED_TRACE(std::string(first ? "a first deployment" : "a later deployment") + " killed at " +
                         std::to_string(part));
            SetUp();
            installPackage(true);
            if (!first) {
                ASSERT_EQ(deploy().exitStatus, 0);
            }
            const double fullMs = first ? whole.wallMs : later.wallMs;
            const qvtest::Response cut = deploy(long(part * fullMs * 1000));
            killed += cut.signal == SIGKILL;
            rerunAndDelete();
        }
    }
    EXPECT_GT(killed, 0);
}

// Each step's log lines are written as the step ends: a run killed later
// leaves them.
TEST_F(KilledTest, AKilledRunLeavesTheLinesItLogged) {
    installPackage(true);
    fs::remove(inst / "bin" / "qvabout.exe");
    const qvtest::Response whole = deploy();
    ASSERT_EQ(whole.exitStatus, 3) << whole.raw << whole.err;
    int killed = 0;
    for (const double part : {0.6, 0.75, 0.9}) {
        SCOPED_TRACE("killed at " + std::to_string(part));
        SetUp();
        installPackage(true);
        fs::remove(inst / "bin" / "qvabout.exe");
        const qvtest::Response cut = deploy(long(part * whole.wallMs * 1000));
        if (cut.signal != SIGKILL) continue;
        ++killed;
        const std::string log = logText();
        EXPECT_NE(log.find("C:\\qv\\bin\\qvabout.exe, ioCopyFile"), std::string::npos) << log;
    }
    EXPECT_GT(killed, 0);
}

} // namespace
