// What the wizard takes away after a run cut short, and what it leaves: it
// sweeps only the claims and new contents of the files it writes itself;
// an Upgrade killed anywhere in its restore is finished by the next run and
// never called completed before; the claims of a killed run stand in no
// way of the site's own saves; and its Finish pages say only what is true.
//
// A run is killed at an exact step by strace, which sends SIGKILL at the
// n-th call of a system call (the n found by tracing the same run first).
#include "common/modCmnCfg.h"
#include "qvtest/cgi.h"
#include "qvtest/strace.h"
#include "qvtest/wizard.h"

#include <pwd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

namespace {

using namespace wiztest;

class LeftoversTest : public WizardTest {
protected:
    static fs::path setupProgram() { return binDir().parent_path() / "tools" / "qvsetup"; }

    // qvsetup with the arguments; under strace with its options when given;
    // with the settings of env.
    qvtest::Response qvsetup(const std::vector<std::string>& args, const std::vector<std::string>& strace = {},
                             const std::map<std::string, std::string>& env = {}) {
        qvtest::Request rq;
        rq.workDir = c.string();
        rq.args = args;
        rq.env = env;
        if (strace.empty()) return qvtest::runCgi(setupProgram(), rq);
        return qvtest::runCgi(qvtest::kStrace, qvtest::underStrace(rq, setupProgram(), strace));
    }

    static std::vector<std::string> deployArgs() {
        return {"deploy", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"};
    }

    qvtest::Request setupRequest(const std::vector<std::string>& args) const {
        qvtest::Request rq;
        rq.workDir = c.string();
        rq.args = args;
        return rq;
    }

    // The number (from 1) of the call of the system call that a whole run of
    // qvsetup makes with a line holding the text; 0 when it makes none.
    int callNumber(const std::vector<std::string>& args, const std::string& syscall, const std::string& text) {
        qvtest::Response run;
        const qvtest::AtCall at = qvtest::callWith(setupRequest(args), setupProgram(), syscall, text, &run);
        EXPECT_TRUE(run.signal == 0) << run.err;
        return at.n;
    }

    // qvsetup killed at the n-th call of the system call.
    qvtest::Response killedAt(const std::vector<std::string>& args, const std::string& syscall, int n) {
        return qvtest::runKilledAt(setupProgram(), setupRequest(args), {syscall, n});
    }

    // The built-in administrator logs on with the password through the
    // deployed logon program, from the server itself.
    bool adminLogsOn(const std::string& password) {
        const qvtest::Response res = qvtest::runCgi(
            scripts / "qv" / "qvlogon.exe",
            qvtest::Request::post(qvtest::formBody({{"fcb", "7"}, {"ui", "1"}, {"pw", password}, {"lng", "eng"},
                                                    {"uuc", "0"}}),
                                  "application/x-www-form-urlencoded", "127.0.0.1"));
        return res.body.find("top.to_settings(") != std::string::npos;
    }

    // The password a run's Finish page shows for the built-in
    // administrator; "" when it shows none.
    static std::string shownPassword(const std::string& output) {
        const std::string before = "logs on from this computer with the password ";
        const size_t at = output.find(before);
        if (at == std::string::npos) return "";
        const size_t from = at + before.size();
        return output.substr(from, output.find(' ', from) - from);
    }

    static bool haveStrace() { return qvtest::straceRuns(); }

    // What runs cut short left below a folder.
    static std::vector<std::string> leftoversUnder(const fs::path& root) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename().string().ends_with(".qvtmp")) out.push_back(fs::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    fs::path mainFile() const { return inst / "cfg" / "general" / "quorvel.cfg"; }
    fs::path adminFile() const { return inst / "cfg" / "user" / "dadmin" / "qvadm.cfg"; }
    fs::path anonFile() const { return inst / "cfg" / "user" / "anony" / "qvan.cfg"; }

    // A site set up by New, with anonymous access opened, backed up.
    void siteBackedUp() {
        auto w = started();
        runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
        ASSERT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
        spit(mainFile(), replaced(slurp(mainFile()), "*Anonymous\x10" "0", "*Anonymous\x10" "1"));
        runFromActionPage(&wizard::Wizard::clickBackup);
    }

    // The two roads on which a deploy runs Upgrade. The documented road for
    // loading a backup: Backup, Delete, the three files removed. The
    // upgrade road with a newer package: the site's main file and its
    // backup as a version without the user home folder wrote them, the
    // package over the root (its fresh main file holds the property).
    enum class Road { LoadBackup, NewerPackage };
    void prepare(Road road) {
        SetUp();
        siteBackedUp();
        if (road == Road::LoadBackup) {
            runFromActionPage(&wizard::Wizard::clickDelete);
            for (const fs::path& f : {mainFile(), adminFile(), anonFile()}) fs::remove(f);
        } else {
            for (const fs::path& f : {mainFile(), inst / "cfg" / "original" / "quorvel.bak"}) {
                std::string text = slurp(f);
                const size_t at = text.find("112\x0F");
                ASSERT_NE(at, std::string::npos);
                text.erase(at, text.find("\r\n", at) + 2 - at);
                spit(f, text);
            }
            installPackage(false);
        }
    }

    // The upgrade is done: every setting of the backup, the new property,
    // the files and records of the set, the site deployed, nothing left.
    void expectUpgraded() {
        const std::string main = slurp(mainFile());
        EXPECT_NE(main.find("\x0F*Anonymous\x10" "1"), std::string::npos) << main;
        EXPECT_NE(main.find("112\x0F*User Home Folder\x10"), std::string::npos) << main;
        const fs::path original = inst / "cfg" / "original";
        EXPECT_EQ(slurp(adminFile()), slurp(original / "qvadm.bak"));
        EXPECT_EQ(slurp(anonFile()), slurp(original / "qvan.bak"));
        EXPECT_EQ(slurp(inst / "bin" / "qvi" / "qvi.cfg"), slurp(original / "qvi.bak"));
        EXPECT_TRUE(fs::exists(scripts / "qv" / "qvi" / "qvi.cfg"));
        EXPECT_EQ(leftoversUnder(inst), std::vector<std::string>{});
        EXPECT_EQ(leftoversUnder(c / "web"), std::vector<std::string>{});
    }

    // The mode a new wizard's Action page comes up in: 1 New or Upgrade
    // (nothing recorded), 2 Modify, Backup or Delete.
    int16_t modeNow() {
        auto w = started();
        w->next();
        return w->mode;
    }
};

// ---- 1. Only the wizard's own leftovers ------------------------------------

TEST_F(LeftoversTest, OnlyTheWizardsOwnLeftoversAreSwept) {
    auto w = started();
    runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin", true);
    ASSERT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    const fs::path qvimg = docroot / "images" / "qv" / "qvimg", cimg = docroot / "images" / "qv" / "cimg";
    // What copies and rewrites of the wizard's own files left when cut short:
    // claims and named new contents (any letter case).
    const std::vector<fs::path> own = {
        scripts / "qv" / "qvfile.exe.qvtmp",        scripts / "qv" / "qvfile.exe.0123456789abcdef.qvtmp",
        scripts / "qv" / "WTSLOB.DLL.qvtmp",        docroot / "qv" / "index.html.qvtmp",
        docroot / "Default.htm.fedcba9876543210.qvtmp", qvimg / "a.gif.qvtmp",
        scripts / "qv" / "qvi" / "qvi.cfg.qvtmp",
    };
    // What is not the wizard's: an administrator's notes, a logo in the
    // custom images, another account's draft in the document root, and
    // names shaped like a copy's of files the wizard never writes there.
    const std::vector<fs::path> foreign = {
        docroot / "qv" / "notes.qvtmp", cimg / "logo.qvtmp", docroot / "draft.qvtmp",
        scripts / "qv" / "readme.txt.0123456789abcdef.qvtmp", qvimg / "index.html.qvtmp",
    };
    for (const auto& f : own) spit(f, "left");
    for (const auto& f : foreign) spit(f, "mine");
    if (::geteuid() == 0) {
        const struct passwd* nobody = ::getpwnam("nobody");
        if (nobody) {
            ASSERT_EQ(::chown((docroot / "draft.qvtmp").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
    }

    // Modify onto the same folders: the wizard's leftovers go, the rest stays.
    auto m = started();
    m->next();
    m->clickModify();
    for (int i = 0; i < 5; ++i) m->next();
    ASSERT_EQ(m->page(), wizard::kPageFinish);
    EXPECT_FALSE(m->actionFailed) << m->form.lblFinishInstruction << logText();
    for (const auto& f : own) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : foreign) EXPECT_EQ(slurp(f), "mine") << f;

    // Delete (which leaves the site-root pages): the same, and the folders
    // that hold what is not the site's stay and are named; the Finish page
    // names nothing else.
    for (const auto& f : own)
        if (f.parent_path() != docroot) spit(f, "left");
    auto d = runFromActionPage(&wizard::Wizard::clickDelete);
    EXPECT_FALSE(d->actionFailed) << d->form.lblFinishInstruction << logText();
    for (const auto& f : foreign) EXPECT_EQ(slurp(f), "mine") << f;
    EXPECT_EQ(d->keptFolders, (std::vector<std::string>{"C:\\web\\cgi-bin\\qv", "C:\\web\\htdocs\\images\\qv\\qvimg",
                                                        "C:\\web\\htdocs\\images\\qv\\cimg",
                                                        "C:\\web\\htdocs\\images\\qv", "C:\\web\\htdocs\\qv"}));
    EXPECT_EQ(treeOf(c / "web"),
              (std::vector<std::string>{"cgi-bin/", "cgi-bin/qv/", "cgi-bin/qv/readme.txt.0123456789abcdef.qvtmp",
                                        "htdocs/", "htdocs/Default.htm", "htdocs/draft.qvtmp", "htdocs/favicon.ico",
                                        "htdocs/images/", "htdocs/images/qv/", "htdocs/images/qv/cimg/",
                                        "htdocs/images/qv/cimg/logo.qvtmp", "htdocs/images/qv/qvimg/",
                                        "htdocs/images/qv/qvimg/index.html.qvtmp", "htdocs/index.html", "htdocs/qv/",
                                        "htdocs/qv/notes.qvtmp"}));
}

// New saves the built-in administrator's and the main configuration through
// the configuration store, whose sweep takes away in those folders only the
// claims and new contents of the files it writes there: an administrator's
// files that merely look like them stay.
TEST_F(LeftoversTest, NewKeepsWhatIsNotTheStoresInTheConfigurationFolders) {
    const fs::path dadmin = inst / "cfg" / "user" / "dadmin", general = inst / "cfg" / "general";
    const std::vector<fs::path> foreign = {dadmin / "notes.qvtmp", dadmin / "index.html.0123.qvtmp",
                                           dadmin / "quorvel.cfg.bak.qvtmp", general / "notes.qvtmp",
                                           general / "backup" / "notes.txt.0123456789abcdef.qvtmp"};
    for (const auto& f : foreign) spit(f, "mine");
    auto w = started();
    runNewApache(*w, "C:\\web\\htdocs", "C:\\web\\cgi-bin");
    ASSERT_FALSE(w->actionFailed) << w->form.lblFinishInstruction;
    for (const auto& f : foreign) EXPECT_EQ(slurp(f), "mine") << f;
}

// ---- 2. An Upgrade cut short -------------------------------------------------

// Killed at the rename that puts each restored file in place, on both roads
// of an Upgrade: the installation stays unrecorded (the wizard offers
// Upgrade again), and the next run finishes the restore and only then says
// the configuration completed.
TEST_F(LeftoversTest, AnUpgradeKilledInItsRestoreIsFinishedByTheNextRun) {
    if (!haveStrace()) GTEST_SKIP() << "strace cannot run here";
    int killed = 0;
    for (const Road road : {Road::LoadBackup, Road::NewerPackage}) {
        for (const char* target : {"cfg/general/quorvel.cfg\"", "cfg/user/dadmin/qvadm.cfg\"",
                                   "cfg/user/anony/qvan.cfg\""}) {
            SCOPED_TRACE(std::string(road == Road::LoadBackup ? "loading a backup" : "a newer package") +
                         ", killed at the rename to " + target);
            prepare(road);
            const int n = callNumber(deployArgs(), "rename", target);
            ASSERT_GT(n, 0);
            prepare(road);
            const qvtest::Response cut = killedAt(deployArgs(), "rename", n);
            ASSERT_EQ(cut.signal, SIGKILL) << cut.raw << cut.err;
            ++killed;
            EXPECT_EQ(cut.raw.find("Configuration completed"), std::string::npos) << cut.raw;
            EXPECT_EQ(modeNow(), 1);

            const qvtest::Response again = qvsetup(deployArgs());
            EXPECT_EQ(again.exitStatus, 0) << again.raw << again.err << logText();
            EXPECT_NE(again.raw.find("Configuration completed: The configuration completed"), std::string::npos)
                << again.raw;
            // The restore's own files hold nothing newer than the set.
            EXPECT_EQ(again.raw.find("older"), std::string::npos) << again.raw;
            expectUpgraded();
            EXPECT_EQ(modeNow(), 2);
        }
    }
    EXPECT_EQ(killed, 6);
}

// A first set-up (qvsetup deploy on a fresh installation) killed at renames
// and unlinks it makes: at each one on the installation's own files (the
// records, the built-in administrator's file) and on the pointer file, and
// at a spread of those that put the programs, pages and images in place.
// The next run finishes it, the built-in administrator's password included,
// and a password that was shown, or the setting's, logs on through the
// deployed logon program. A generated password is shown once (by the run
// that stores it, before it does), and no run says completed while the
// built-in administrator has none.
TEST_F(LeftoversTest, AFirstSetUpKilledAnywhereIsFinishedWithItsPasswordByTheNextRun) {
    if (!haveStrace()) GTEST_SKIP() << "strace cannot run here";
    const std::map<std::string, std::string> setting = {{"QUORVEL_ADMIN_PASSWORD", "open sesame"}};
    // The package with the real logon program (the others stand-ins).
    const auto package = [&] {
        SetUp();
        fs::copy_file(binDir() / "qvlogon.exe", inst / "bin" / "qvlogon.exe", fs::copy_options::overwrite_existing);
    };
    package();
    struct Point {
        qvtest::AtCall at;
        bool configuration;  // a call on the installation's own files or the pointer file
    };
    std::vector<Point> points;
    std::vector<qvtest::AtCall> copies;  // the calls that put the web server's other files in place
    bool admin = false, pointer = false;
    qvtest::Response whole;
    for (const qvtest::TracedCall& c : qvtest::tracedCalls(setupRequest(deployArgs()), setupProgram(),
                                                           "rename,renameat,renameat2,unlink,unlinkat", &whole)) {
        const bool isAdmin = c.line.find("cfg/user/dadmin/qvadm.cfg") != std::string::npos;
        const bool isPointer = c.line.find("cgi-bin/qv/qvi/qvi.cfg") != std::string::npos;
        admin = admin || isAdmin;
        pointer = pointer || isPointer;
        if (c.line.find("/c/qv/") != std::string::npos || isPointer) points.push_back({c.at, true});
        else copies.push_back(c.at);
    }
    ASSERT_EQ(whole.exitStatus, 0) << whole.raw << whole.err;
    // The run puts the built-in administrator's file and the pointer file
    // in place by renames of its own, and many files by a rename and an
    // unlink each.
    ASSERT_TRUE(admin && pointer) << points.size();
    ASSERT_GT(copies.size(), 16u);
    for (const qvtest::AtCall& at : qvtest::spreadOver(copies, 8)) points.push_back({at, false});
    int runs = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        // Each point with one of the two kinds of rerun, those on the
        // installation's files with both.
        for (const bool fromSetting : {false, true}) {
            if (!p.configuration && fromSetting != (i % 2 == 1)) continue;
            SCOPED_TRACE(std::string(fromSetting ? "rerun with the setting" : "a generated password") +
                         ", killed at " + p.at.text());
            package();
            const qvtest::Response cut = killedAt(deployArgs(), p.at.call, p.at.n);
            EXPECT_EQ(cut.signal, SIGKILL) << cut.raw << cut.err;
            EXPECT_EQ(cut.raw.find("Configuration completed"), std::string::npos) << cut.raw;

            const qvtest::Response again = qvsetup(deployArgs(), {}, fromSetting ? setting : std::map<std::string, std::string>{});
            ++runs;
            EXPECT_EQ(again.exitStatus, 0) << again.raw << again.err << logText();
            EXPECT_NE(again.raw.find("Configuration completed: The configuration completed"), std::string::npos)
                << again.raw;
            // The password the killed run showed stands when it stored it;
            // one the rerun shows replaces it.
            const std::string shownBefore = shownPassword(cut.raw), shownAgain = shownPassword(again.raw);
            if (fromSetting) {
                EXPECT_EQ(shownAgain, "") << again.raw;
                EXPECT_TRUE(adminLogsOn("open sesame") || (!shownBefore.empty() && adminLogsOn(shownBefore)))
                    << cut.raw << again.raw << logText();
            } else {
                const std::string shown = shownAgain.empty() ? shownBefore : shownAgain;
                ASSERT_EQ(shown.size(), 16u) << cut.raw << again.raw;
                EXPECT_TRUE(adminLogsOn(shown)) << cut.raw << again.raw << logText();
                if (i % 8 == 0) {
                    // Shown once: a run after keeps it and shows nothing.
                    const qvtest::Response third = qvsetup(deployArgs());
                    EXPECT_EQ(third.exitStatus, 0) << third.raw << third.err;
                    EXPECT_EQ(shownPassword(third.raw), "") << third.raw;
                    EXPECT_TRUE(adminLogsOn(shown));
                }
            }
            EXPECT_EQ(slurp(inst / "cfg" / "general" / "qvhomes.lst"), "");
            EXPECT_EQ(leftoversUnder(inst), std::vector<std::string>{});
            EXPECT_EQ(leftoversUnder(c / "web"), std::vector<std::string>{});
        }
    }
    EXPECT_GT(runs, int(points.size()));
}

// A first Upgrade that fails (the package's fresh main file holds a line
// the configuration reader refuses) is not completed and leaves the site
// unrecorded; once the cause is gone the next run does the whole merge.
TEST_F(LeftoversTest, AFailedUpgradeIsDoneByTheNextRunOnceItsCauseIsGone) {
    prepare(Road::NewerPackage);
    const fs::path fresh = inst / "cfg" / "general" / "quorvel.new";
    const std::string good = slurp(fresh);
    spit(fresh, replaced(good, "# *Peoperty Section\r\n#\r\n", "# *Peoperty Section\r\n#\r\n\t\t\r\n"));
    const qvtest::Response first = qvsetup(deployArgs());
    EXPECT_EQ(first.exitStatus, 3) << first.raw << first.err;
    EXPECT_EQ(first.raw.find("Configuration completed"), std::string::npos) << first.raw;
    EXPECT_NE(first.raw.find("Configuration not completed"), std::string::npos) << first.raw;
    EXPECT_EQ(modeNow(), 1);

    spit(fresh, good);
    const qvtest::Response again = qvsetup(deployArgs());
    EXPECT_EQ(again.exitStatus, 0) << again.raw << again.err << logText();
    EXPECT_NE(again.raw.find("Configuration completed: The configuration completed"), std::string::npos)
        << again.raw;
    expectUpgraded();
}

// ---- 3. Claims of a killed run ------------------------------------------------

// An Upgrade run as root over a site whose configuration belongs to the web
// server's user, killed while it puts the built-in administrator's file in
// place: the claim it leaves is no obstacle to that user's own save of the
// file, and the next run of any action removes the wizard's leftovers in
// the configuration folders.
TEST_F(LeftoversTest, ClaimsOfAKilledRunNeverBlockTheSitesSaves) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the wizard and the site as two users";
    if (!haveStrace()) GTEST_SKIP() << "strace cannot run here";
    const struct passwd* web = ::getpwnam("www-data");
    if (!web) web = ::getpwnam("nobody");
    ASSERT_NE(web, nullptr);
    const auto handOver = [&] {
        for (const auto& e : fs::recursive_directory_iterator(inst / "cfg"))
            ASSERT_EQ(::lchown(e.path().c_str(), web->pw_uid, web->pw_gid), 0) << e.path();
        ASSERT_EQ(::chown((inst / "cfg").c_str(), web->pw_uid, web->pw_gid), 0);
        // The way down to it, whatever the mask the folders were made under.
        for (const fs::path& way : {c, inst})
            fs::permissions(way, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add);
    };
    // The site's own save of the file, by a program of its own run as the
    // web server's user, through the configuration store's writer: a copy
    // of it with the libraries it loads beside it as in the build, on drive
    // C:, which that user reaches wherever the build folder lies (a
    // checkout in a home folder is out of its reach).
    const auto siteSaves = [&]() -> bool {
        const fs::path tools = c / "tools";
        const auto place = [](const fs::path& from, const fs::path& to, fs::perms mode) {
            fs::create_directories(to.parent_path());
            fs::permissions(to.parent_path(), fs::perms(0755));
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            fs::permissions(to, mode);
        };
        place(binDir().parent_path() / "tests" / "qvcfgwrite", tools / "tests" / "qvcfgwrite", fs::perms(0755));
        for (const auto& name : wizard::kLibraryFiles) place(binDir() / name, tools / "bin" / name, fs::perms(0644));
        fs::permissions(tools, fs::perms(0755));
        qvtest::Request rq;
        rq.args = {"--reuid=" + std::to_string(web->pw_uid), "--regid=" + std::to_string(web->pw_gid),
                   "--clear-groups", "--", (tools / "tests" / "qvcfgwrite").string(),
                   "write", "C:\\qv\\cfg\\user\\dadmin", "qvadm", "1002", "1", "0", "", "20250101", "eng"};
        const qvtest::Response res = qvtest::runCgi("/usr/bin/setpriv", rq);
        EXPECT_EQ(res.exitStatus, 0) << res.raw << res.err;
        return res.exitStatus == 0;
    };
    const std::string target = "cfg/user/dadmin/qvadm.cfg\"";
    prepare(Road::LoadBackup);
    handOver();
    const int n = callNumber(deployArgs(), "rename", target);
    ASSERT_GT(n, 0);
    prepare(Road::LoadBackup);
    handOver();
    const qvtest::Response cut = killedAt(deployArgs(), "rename", n);
    ASSERT_EQ(cut.signal, SIGKILL) << cut.raw << cut.err;
    const fs::path dadmin = inst / "cfg" / "user" / "dadmin";
    ASSERT_TRUE(fs::exists(dadmin / "qvadm.cfg.qvtmp"));
    EXPECT_TRUE(siteSaves());
    EXPECT_EQ(leftoversUnder(dadmin), std::vector<std::string>{});

    // Left by a killed run once more (as a run that knew no better left
    // them: the wizard's, closed to everyone else), then any action of the
    // wizard: the next Upgrade, or a Backup of the recorded site.
    for (const bool upgrade : {true, false}) {
        SCOPED_TRACE(upgrade ? "the next Upgrade" : "a Backup");
        prepare(Road::LoadBackup);
        if (!upgrade) {
            ASSERT_EQ(qvsetup(deployArgs()).exitStatus, 0);
        }
        handOver();
        const std::vector<fs::path> left = {
            dadmin / "qvadm.cfg.qvtmp", dadmin / "qvadm.cfg.0123456789abcdef.qvtmp",
            inst / "cfg" / "general" / "quorvel.cfg.qvtmp", inst / "cfg" / "user" / "anony" / "qvan.cfg.qvtmp",
            inst / "cfg" / "original" / "qvadm.bak.qvtmp", inst / "bin" / "qvi" / "qvi.cfg.fedcba9876543210.qvtmp"};
        for (const auto& f : left) {
            spit(f, "");
            ::chmod(f.c_str(), 0600);
        }
        // Not the wizard's: a file the store keeps for itself.
        spit(inst / "cfg" / "general" / "notes.qvtmp", "mine");
        const qvtest::Response run =
            upgrade ? qvsetup(deployArgs()) : qvsetup({"backup", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"});
        EXPECT_EQ(run.exitStatus, 0) << run.raw << run.err;
        for (const auto& f : left) EXPECT_FALSE(fs::exists(f)) << f;
        EXPECT_EQ(slurp(inst / "cfg" / "general" / "notes.qvtmp"), "mine");
        EXPECT_TRUE(siteSaves());
    }
}

// ---- 7. Smaller untruths --------------------------------------------------------

TEST_F(LeftoversTest, BackupWithNoSiteRecordedSaysThereIsNothingToBackUp) {
    const qvtest::Response none = qvsetup({"backup", "C:\\qv", "C:\\web\\htdocs", "C:\\web\\cgi-bin"});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.err, "qvsetup: no site is recorded, so there is nothing to back up\n");
    EXPECT_EQ(treeOf(inst / "cfg" / "original"), std::vector<std::string>{});
}

// A site whose scripts folder is the document root's images folder: its
// programs folder is images\qv, which the removal finds holding the image
// folders first and removes once they are gone. Delete names as kept only
// the folders that stay, each once.
TEST_F(LeftoversTest, DeleteNamesAsKeptOnlyTheFoldersThatStay) {
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "a custom logo in cimg" : "nothing but the site");
        SetUp();
        fs::create_directories(docroot / "images");
        auto w = started();
        wizard::selectOption(w->form, wizard::ServerExistOption::Apache);
        wizard::selectUrlOption(w->form, false);
        w->wcpWebFoldersCreate("C:\\web\\htdocs", "C:\\web\\htdocs\\images", 100);
        w->wcpWebFilesCopy("C:\\web\\htdocs", "C:\\web\\htdocs\\images", 100);
        ASSERT_EQ(w->wcpConfigInstallWrite4New("C:\\web\\htdocs", "C:\\web\\htdocs\\images"), 0);
        ASSERT_EQ(w->wcpConfigInstallWrite4Scripts("C:\\web\\htdocs", "C:\\web\\htdocs\\images"), 0);
        ASSERT_TRUE(fs::exists(docroot / "images" / "qv" / "qvfile.exe"));
        if (foreign) spit(docroot / "images" / "qv" / "cimg" / "logo80x160", "logo");
        auto d = runFromActionPage(&wizard::Wizard::clickDelete);
        EXPECT_FALSE(d->actionFailed) << d->form.lblFinishInstruction << logText();
        const std::vector<std::string> kept =
            foreign ? std::vector<std::string>{"C:\\web\\htdocs\\images\\qv", "C:\\web\\htdocs\\images\\qv\\cimg"}
                    : std::vector<std::string>{};
        EXPECT_EQ(d->keptFolders, kept);
        if (foreign) {
            EXPECT_NE(d->form.lblFinishInstruction.find(
                          "These folders stay, as they hold files that are not the site's: C:\\web\\htdocs\\images\\qv, "
                          "C:\\web\\htdocs\\images\\qv\\cimg."),
                      std::string::npos)
                << d->form.lblFinishInstruction;
        } else {
            EXPECT_EQ(d->form.lblFinishInstruction.find("stay"), std::string::npos) << d->form.lblFinishInstruction;
            EXPECT_EQ(treeOf(c / "web"), (std::vector<std::string>{"cgi-bin/", "htdocs/", "htdocs/images/"}));
        }
    }
}

// A Modify killed while it checks that the new folders can be written
// leaves its probe's claim; the next run takes it away.
TEST_F(LeftoversTest, AProbeCutShortIsTakenAwayByTheNextRun) {
    if (!haveStrace()) GTEST_SKIP() << "strace cannot run here";
    const auto deployed = [&] {
        SetUp();
        ASSERT_EQ(qvsetup(deployArgs()).exitStatus, 0);
    };
    deployed();
    // The probe drops its claim with unlink: the call in <docroot>\images.
    const int n = callNumber(deployArgs(), "unlink", "/htdocs/images/qvwcfg");
    ASSERT_GT(n, 0);
    deployed();
    const qvtest::Response cut = killedAt(deployArgs(), "unlink", n);
    ASSERT_EQ(cut.signal, SIGKILL) << cut.raw << cut.err;
    const std::vector<std::string> left = leftoversUnder(docroot / "images");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with("qvwcfg") && left[0].ends_with(".tmp.qvtmp")) << left[0];
    const qvtest::Response again = qvsetup(deployArgs());
    EXPECT_EQ(again.exitStatus, 0) << again.raw << again.err;
    EXPECT_EQ(leftoversUnder(c / "web"), std::vector<std::string>{});
}

// A drive's root given as a folder is there; what keeps it from serving is
// said: here, that it holds the installation.
TEST_F(LeftoversTest, ADriveRootIsRefusedForWhatItHolds) {
    const qvtest::Response res = qvsetup({"deploy", "C:\\qv", "C:\\", "C:\\web\\cgi-bin"});
    EXPECT_EQ(res.exitStatus, 1);
    EXPECT_EQ(res.err, "qvsetup: \"C:\\\" holds the Quorvel installation folder \"C:\\qv\", which the web server must "
                       "not serve.\nqvsetup: the wizard stopped on page 7\n");
    EXPECT_EQ(treeOf(c / "web"), (std::vector<std::string>{"cgi-bin/", "htdocs/"}));
}

} // namespace
