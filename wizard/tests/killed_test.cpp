// A deployment cut short (the set-up program killed at any point) leaves
// nothing that the next run and a Delete do not take away, and what it
// logged before it ended is in the log.
#include "qvtest/cgi.h"
#include "qvtest/strace.h"
#include "qvtest/wizard.h"

#include <algorithm>
#include <csignal>

namespace {

using namespace wiztest;

class KilledTest : public WizardTest {
protected:
    void SetUp() override {
        // The calls of a run, where a kill is aimed, are the same in every
        // run (qvtest::ownNamingLocks()).
        qvtest::ownNamingLocks();
        WizardTest::SetUp();
    }
    static fs::path setupProgram() { return binDir().parent_path() / "tools" / "qvsetup"; }

    qvtest::Response setup(std::vector<std::string> args) {
        qvtest::Request rq;
        rq.args = std::move(args);
        rq.workDir = c.string();
        return qvtest::runCgi(setupProgram(), rq);
    }
    qvtest::Response deploy() { return qvtest::runCgi(setupProgram(), deployRequest()); }
    qvtest::Request deployRequest() const {
        qvtest::Request rq;
        rq.args = {"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"};
        rq.workDir = c.string();
        return rq;
    }
    // A deployment killed as it enters the call at the point.
    qvtest::Response deployKilledAt(const qvtest::AtCall& at) {
        return qvtest::runKilledAt(setupProgram(), deployRequest(), at);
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

// Killed at several points of a first deployment and of a later one (as it
// enters a system call spread over those of a whole run that change
// files): the next run
// finishes the site, and Delete takes it away whole.
TEST_F(KilledTest, ADeploymentKilledAnywhereIsFinishedByTheNextRun) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    installPackage(true);
    qvtest::Response whole, later;
    const std::vector<qvtest::AtCall> firstCalls =
        qvtest::fileChanges(qvtest::everyCall(deployRequest(), setupProgram(), &whole));
    ASSERT_EQ(whole.exitStatus, 0) << whole.raw << whole.err;
    const std::vector<qvtest::AtCall> laterCalls =
        qvtest::fileChanges(qvtest::everyCall(deployRequest(), setupProgram(), &later));
    ASSERT_EQ(later.exitStatus, 0) << later.raw << later.err;
    int killed = 0, aimed = 0;
    for (const bool first : {true, false}) {
        const std::vector<qvtest::AtCall>& calls = first ? firstCalls : laterCalls;
        for (const double part : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            const qvtest::AtCall at = calls[size_t(part * double(calls.size()))];
            SCOPED_TRACE(std::string(first ? "a first deployment" : "a later deployment") + " killed at " + at.text());
            SetUp();
            installPackage(true);
            if (!first) {
                ASSERT_EQ(deploy().exitStatus, 0);
            }
            ++aimed;
            killed += deployKilledAt(at).signal == SIGKILL;
            rerunAndDelete();
        }
    }
    EXPECT_EQ(killed, aimed) << "kills that landed";
}

// Each step's log lines are written as the step ends: a run killed later
// leaves them.
TEST_F(KilledTest, AKilledRunLeavesTheLinesItLogged) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    installPackage(true);
    fs::remove(inst / "bin" / "qvabout.exe");
    qvtest::Response whole;
    const std::vector<qvtest::AtCall> calls =
        qvtest::fileChanges(qvtest::everyCall(deployRequest(), setupProgram(), &whole));
    ASSERT_EQ(whole.exitStatus, 3) << whole.raw << whole.err;
    // The write of the line, in a run like it.
    SetUp();
    installPackage(true);
    fs::remove(inst / "bin" / "qvabout.exe");
    const qvtest::AtCall logged = qvtest::callWith(deployRequest(), setupProgram(), "write", "qvabout.exe, ioCopyFile");
    ASSERT_GT(logged.n, 0);
    const size_t from = size_t(std::find(calls.begin(), calls.end(), logged) - calls.begin());
    ASSERT_LT(from, calls.size());
    int killed = 0;
    for (const double part : {0.25, 0.5, 0.75}) {
        const qvtest::AtCall at = calls[from + 1 + size_t(part * double(calls.size() - from - 1))];
        SCOPED_TRACE("killed at " + at.text());
        SetUp();
        installPackage(true);
        fs::remove(inst / "bin" / "qvabout.exe");
        const qvtest::Response cut = deployKilledAt(at);
        killed += cut.signal == SIGKILL;
        const std::string log = logText();
        EXPECT_NE(log.find("C:\\qv\\bin\\qvabout.exe, ioCopyFile"), std::string::npos) << log;
    }
    EXPECT_EQ(killed, 3) << "kills that landed";
}

} // namespace
