// The users page's delete of a suspended account with its home folder,
// through qvcfg.exe run as a CGI process, where others meet it: a local user
// who swaps folders between the check and the delete, places that are the
// same folder under another name (a link, a bind mount, another letter case
// on a drive that ignores it), the User Home Folders the site had before,
// and a delete killed on the way.
#include "cfg_invariants.h"
#include "plan_moments.h"
#include "qvtest/install.h"
#include "qvtest/strace.h"
#include "qvtest/tempdir.h"

#include "common/modCmnCfg.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qvtest::Fields;
using qvtest::Response;
using Rows = std::vector<std::string>;

const std::string kServer = "127.0.0.1";

class HomeDelete : public ::testing::Test {
protected:
    HomeDelete() : inst({.programs = {"qvcfg.exe"}}) {}
    // Before anything is named: the calls of a delete, where a kill is
    // aimed, are the same in every run (qvtest::ownNamingLocks()).
    const bool ownLocks = qvtest::ownNamingLocks();
    qvtest::Installation inst;
    std::string drives;    // the programs' drive table, when a test adds a drive
    std::string codePage;  // the programs' code page, when a test sets one

    void SetUp() override {
        fs::create_directories(inst.path("shares/homes"));
        fs::create_directories(inst.path("shares/pub"));
        inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")}});
        inst.writeDefaultAdmin();
        inst.writeCfg("cfg\\root", "pub", kCfgKindRoot, {"pub", inst.win("shares\\pub"), "1"}, {"alpha"});
        inst.writePermission("alpha", "pub", "", {});
    }

    void TearDown() override {
        inst.activate();
        const Rows v = cfgInvariantViolations();
        EXPECT_TRUE(v.empty()) << ::testing::PrintToString(v);
    }

    qvtest::Request request(const std::string& fcb, const Fields& more) const {
        qvtest::Request rq = qvtest::Request::post(qvtest::formBody(qvtest::with(qvtest::session("0", "1", fcb), more)),
                                                   "application/x-www-form-urlencoded", kServer);
        if (!drives.empty()) rq.set("QUORVEL_DRIVES", drives);
        if (!codePage.empty()) rq.set("QUORVEL_ANSI_CODEPAGE", codePage);
        return rq;
    }
    Response post(const std::string& fcb, const Fields& more = {}) const {
        return inst.run("qvcfg.exe", request(fcb, more));
    }

    // The page's message: its text, after "(error) " when it is red.
    static std::string message(const Response& r) {
        const std::string cell = "<TD HEIGHT=\"13PX\" VALIGN=\"BOTTOM\"><FONT ";
        size_t at = r.body.find(cell);
        if (at == std::string::npos) return "(no message)";
        const size_t colour = r.body.find("COLOR: #", at);
        const size_t text = r.body.find(";\">&nbsp;", at);
        const size_t end = r.body.find("</FONT></TD>", at);
        if (colour == std::string::npos || text == std::string::npos || end == std::string::npos) return "(no message)";
        std::string t = r.body.substr(text + 9, end - text - 9);
        for (const std::string blink : {"<BLINK>", "</BLINK>"})
            if (const size_t b = t.find(blink); b != std::string::npos) t.erase(b, blink.size());
        return (r.body.compare(colour + 8, 6, "FF0000") == 0 ? "(error) " : "") + t;
    }

    // A suspended user holding alpha, with a home folder (the flag) and
    // a file in it.
    void suspendedUser(const std::string& id, const std::string& base = "shares/homes") const {
        inst.writeAccount(2, id, true, {"alpha"});
        inst.activate();
        EXPECT_EQ(cmnCfgReadFilePermission("alpha"), 0);
        Rows rows = cfgPermission.rows();
        rows.push_back(id);
        inst.writePermission("alpha", "pub", "", {}, rows);
        qvtest::writeFile(inst.path(base + "/" + id + "/mine/own.txt"), id + "'s");
        EXPECT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", id}})), "The following data has been saved.") << id;
    }
    Response remove(const std::string& id) const {
        return post("72", {{"cuct", "2"}, {"cuid", id}, {"cfdlt", "1"}});
    }
    std::string kept(const std::string& homeRel, const Rows& why) const {
        std::string out = "The following data has been deleted.";
        for (const std::string& w : why) out += " Home Folder " + inst.win(homeRel) + " was kept: " + w + ".";
        return out;
    }
    bool accountGone(const std::string& id) const {
        return !fs::exists(inst.path("qvinst/cfg/user/user/susp/" + id + ".cfg"));
    }

    // The moments of a delete of a suspended account holding alpha, found
    // in a whole delete of the account id laid out by layOut. A save of
    // alpha keeps its two last versions: a delete before fills its backups,
    // so that the delete traced makes the calls every later one makes.
    PlanMoments deleteMoments(const std::string& id, const std::function<void()>& layOut) const {
        suspendedUser("warm");
        EXPECT_EQ(message(remove("warm")), "The following data has been deleted.");
        layOut();
        const PlanMoments m =
            planMoments(request("72", {{"cuct", "2"}, {"cuid", id}, {"cfdlt", "1"}}), inst.scripts() / "qvcfg.exe");
        EXPECT_TRUE(accountGone(id)) << "the whole delete, traced";
        EXPECT_EQ(m.steps.size(), 3u) << ::testing::PrintToString(m.stepLines);
        return m;
    }
};

// ---- the folder deleted is the folder checked

// A local user who may write the User Home Folder swaps another account's
// home folder (or a link to it) into the name of the folder being deleted,
// at a fixed moment between the check and the delete (strace holds the
// delete there): right after its plan is laid down, and right after the
// last step before the folder's removal (the permission written). What
// took the name stays, and the page says the home folder was not deleted.
TEST_F(HomeDelete, OnlyTheFolderCheckedIsDeleted) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to hold the program at a system call";
    inst.writeAccount(2, "al", false);
    const fs::path al = inst.path("shares/homes/al");
    qvtest::writeFile(al / "docs/al-notes.txt", "al's");
    const PlanMoments moments = deleteMoments("probe", [&] { suspendedUser("probe"); });
    ASSERT_EQ(moments.steps.size(), 3u);
    struct Case {
        std::string id;
        bool link;
        qvtest::AtCall at;
        std::string names;  // what the call the delete is held after names
    };
    const Case cases[] = {{"bob", false, moments.laidDown, "/qvcfg.pln\""},
                          {"ben", false, moments.steps[1], "/perm/alpha.cfg\""},
                          {"bea", true, moments.laidDown, "/qvcfg.pln\""},
                          {"bev", true, moments.steps[1], "/perm/alpha.cfg\""}};
    int heldThere = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + (c.link ? " link" : " swap") + " after " + c.at.text());
        suspendedUser(c.id);
        const fs::path home = inst.path("shares/homes/" + c.id);
        qvtest::PausedRun running(request("72", {{"cuct", "2"}, {"cuid", c.id}, {"cfdlt", "1"}}),
                                  inst.scripts() / "qvcfg.exe", c.at);
        const bool held = running.held();
        EXPECT_TRUE(held) << "the delete was not held at its point";
        EXPECT_NE(running.line().find(c.names), std::string::npos) << running.line();
        heldThere += held && running.line().find(c.names) != std::string::npos;
        // The swap: the checked folder moves aside, al's home folder (or a
        // link to it) takes its name.
        fs::rename(home, inst.path("shares/homes/" + c.id + "-away"));
        if (c.link)
            fs::create_directory_symlink(al, home);
        else
            fs::rename(al, home);
        const Response r = running.finish();
        EXPECT_EQ(message(r), kept("shares\\homes\\" + c.id, {"another folder took its place while it was checked"}));
        EXPECT_TRUE(accountGone(c.id));
        EXPECT_EQ(qvtest::readFile(home / "docs/al-notes.txt"), "al's");
        // Put back as it was.
        if (c.link)
            fs::remove(home);
        else
            fs::rename(home, al);
        EXPECT_EQ(qvtest::readFile(al / "docs/al-notes.txt"), "al's");
        EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/" + c.id + "-away/mine/own.txt")), c.id + "'s");
    }
    EXPECT_EQ(heldThere, 4) << "deletes held at the moment aimed at";
    // Without a swap the folder goes.
    suspendedUser("solo");
    EXPECT_EQ(message(remove("solo")), "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(fs::symlink_status(inst.path("shares/homes/solo"))));
}

// ---- the same folder under any name

// The User Home Folder saved as a link into another account's home folder
// (the page keeps the one it replaces): a new account's folder there is a
// folder of al's.
TEST_F(HomeDelete, AHomeFolderReachedThroughALinkIntoAnotherAccountsHomeStays) {
    post("69", {{"cuid", "al"}, {"cupwnw", "secret1"}, {"cupwcf", "secret1"}, {"cuct", "2"}, {"cuhf", "1"}});
    qvtest::writeFile(inst.path("shares/homes/al/docs/al-notes.txt"), "al's");
    fs::create_directory_symlink(inst.path("shares/homes/al"), inst.path("shares/nh"));
    ASSERT_EQ(message(post("58", {{"cfpthnm", inst.win("shares\\nh")}})), "The following data has been saved.");
    Response r = post("69", {{"cuid", "docs"}, {"cupwnw", "secret1"}, {"cupwcf", "secret1"}, {"cuct", "2"}, {"cuhf", "1"}});
    ASSERT_EQ(message(r), "The following data has been saved. Home Folder " + inst.win("shares\\nh\\docs") +
                              " existed already.");
    ASSERT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", "docs"}})), "The following data has been saved.");
    r = remove("docs");
    EXPECT_EQ(message(r), kept("shares\\nh\\docs", {"it lies in the earlier home folder " +
                                                    inst.win("shares\\homes\\al") + " of the account al"}));
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/al/docs/al-notes.txt")), "al's");
    EXPECT_TRUE(accountGone("docs"));
}

// A published folder reached through a bind mount: of a folder in the home
// folder (the root names the mount), or the User Home Folder itself seen
// through one (the root names the folder below the mount). Bind mounts need
// root.
TEST_F(HomeDelete, APublishedFolderThroughABindMountStays) {
    struct Mount {
        fs::path point;
        ~Mount() {
            if (!point.empty()) ::umount2(point.c_str(), MNT_DETACH);
        }
    };
    // 1: the root's folder below a mount of a folder of the home folder.
    suspendedUser("bm1");
    qvtest::writeFile(inst.path("shares/homes/bm1/data/pub2/p.txt"), "published");
    fs::create_directories(inst.path("shares/mnt1"));
    Mount m1;
    if (::mount(inst.path("shares/homes/bm1/data").c_str(), inst.path("shares/mnt1").c_str(), nullptr, MS_BIND,
                nullptr) != 0)
        GTEST_SKIP() << "no bind mount here (they need root): " << std::strerror(errno);
    m1.point = inst.path("shares/mnt1");
    inst.writeCfg("cfg\\root", "pubm", kCfgKindRoot, {"pubm", inst.win("shares\\mnt1\\pub2"), "1"});
    EXPECT_EQ(message(remove("bm1")), kept("shares\\homes\\bm1", {"it holds the folder of the root pubm"}));
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/bm1/data/pub2/p.txt")), "published");
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/bm1/mine/own.txt")), "bm1's");

    // 2: the User Home Folder through a mount; the root names the folder
    // where it lies.
    fs::create_directories(inst.path("shares/real"));
    fs::create_directories(inst.path("shares/hb"));
    Mount m2;
    ASSERT_EQ(::mount(inst.path("shares/real").c_str(), inst.path("shares/hb").c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    m2.point = inst.path("shares/hb");
    inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\hb")}});
    suspendedUser("bm2", "shares/hb");
    qvtest::writeFile(inst.path("shares/real/bm2/site/index.html"), "published");
    inst.writeCfg("cfg\\root", "pubh", kCfgKindRoot, {"pubh", inst.win("shares\\real\\bm2\\site"), "1"});
    EXPECT_EQ(message(remove("bm2")), kept("shares\\hb\\bm2", {"it holds the folder of the root pubh"}));
    EXPECT_EQ(qvtest::readFile(inst.path("shares/real/bm2/site/index.html")), "published");
    // Without the published folder the same home folder goes.
    fs::remove(inst.path("qvinst/cfg/root/pubh.cfg"));
    suspendedUser("bm3", "shares/hb");
    EXPECT_EQ(message(remove("bm3")), "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(inst.path("shares/real/bm3")));
}

// On a drive that ignores letter case (exFAT through FUSE: two spellings of
// one folder even get two inode numbers), published folders that spell the
// home folder, or a folder in it, in another case.
TEST_F(HomeDelete, OnADriveThatIgnoresCaseAnotherSpellingIsTheSameFolder) {
    qvtest::FuseFolder exfat(qvtest::FuseFolder::kExfat, "qvdelcase");
    if (!exfat) GTEST_SKIP() << exfat.why();
    const char* table = std::getenv("QUORVEL_DRIVES");
    drives = std::string(table && *table ? table : "C=/") + ";D=" + exfat.native().string();
    const fs::path d = exfat.native();
    inst.writeMain({{kCfgMainUserHomeFolder, "D:\\homes"}});
    inst.writeCfg("cfg\\root", "far", kCfgKindRoot, {"far", "D:\\", "1"}, {"pe1", "pe2"});
    inst.writeCfg("cfg\\root", "farc", kCfgKindRoot, {"farc", "D:\\HOMES\\Fz3\\docs", "1"});
    inst.writePermission("pe1", "far", "homes\\FZ1", {});
    inst.writePermission("pe2", "far", "Homes\\fZ2\\Sub", {});
    for (const std::string id : {"fz1", "fz2", "fz3", "fz4"}) {
        qvtest::writeFile(d / "homes" / id / "docs/d.txt", id);
        fs::create_directories(d / "homes" / id / "sub");
        inst.writeAccount(2, id, true);
        ASSERT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", id}})), "The following data has been saved.") << id;
    }
    const std::pair<std::string, std::string> cases[] = {
        {"fz1", "it is the folder of the permission pe1"},
        {"fz2", "it holds the folder of the permission pe2"},
        {"fz3", "it holds the folder of the root farc"},
    };
    for (const auto& [id, why] : cases) {
        EXPECT_EQ(message(remove(id)), "The following data has been deleted. Home Folder D:\\homes\\" + id +
                                           " was kept: " + why + ".");
        EXPECT_EQ(qvtest::readFile(d / "homes" / id / "docs/d.txt"), id);
    }
    EXPECT_EQ(message(remove("fz4")), "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(d / "homes/fz4"));

    // Names with no ASCII letter: the User Home Folder typed "ÄÖ", the
    // folder on the drive and the published folders spelled "äö" (in the
    // code page "\xC4\xD6" and "\xE4\xF6"; on the drive UTF-8).
    const std::string lowerAo = "\xC3\xA4\xC3\xB6";
    inst.writeMain({{kCfgMainUserHomeFolder, "D:\\\xC4\xD6"}});
    inst.writeCfg("cfg\\root", "far", kCfgKindRoot, {"far", "D:\\", "1"}, {"pe1", "pe2", "pe3"});
    inst.writeCfg("cfg\\root", "fard", kCfgKindRoot, {"fard", "D:\\\xE4\xF6\\FZ6\\docs", "1"});
    inst.writePermission("pe3", "far", "\xE4\xF6\\fz5", {});
    for (const std::string id : {"fz5", "fz6", "fz7"}) {
        qvtest::writeFile(d / lowerAo / id / "docs/d.txt", id);
        inst.writeAccount(2, id, true);
        ASSERT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", id}})), "The following data has been saved.") << id;
    }
    const std::pair<std::string, std::string> beyondAscii[] = {
        {"fz5", "it is the folder of the permission pe3"},
        {"fz6", "it holds the folder of the root fard"},
    };
    for (const auto& [id, why] : beyondAscii) {
        EXPECT_EQ(message(remove(id)), "The following data has been deleted. Home Folder D:\\\xC4\xD6\\" + id +
                                           " was kept: " + why + ".");
        EXPECT_EQ(qvtest::readFile(d / lowerAo / id / "docs/d.txt"), id);
    }
    EXPECT_EQ(message(remove("fz7")), "The following data has been deleted.");
    // As the folder lists it (this process looked "fz7" up under "äö",
    // which the delete never named: FUSE may still hold that look-up).
    Rows left;
    for (const auto& e : fs::directory_iterator(d / lowerAo)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (Rows{"fz5", "fz6"}));
}

// The same under the code page 65001, with letters of other scripts: each
// User Home Folder below is typed in one case and the root that lies in a
// home folder in the other, as the drive folds them.
TEST_F(HomeDelete, OnADriveThatIgnoresCaseEveryScriptsOtherCaseIsTheSameFolder) {
    qvtest::FuseFolder exfat(qvtest::FuseFolder::kExfat, "qvdelfold");
    if (!exfat) GTEST_SKIP() << exfat.why();
    const char* table = std::getenv("QUORVEL_DRIVES");
    drives = std::string(table && *table ? table : "C=/") + ";D=" + exfat.native().string();
    codePage = "65001";
    const fs::path d = exfat.native();
    const struct {
        std::string id, home, typed;
    } cases[] = {
        // έγγραφα / Έγγραφα (Greek with tonos)
        {"gusk", "\xCE\xAD\xCE\xB3\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xB1",
         "\xCE\x88\xCE\xB3\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xB1"},
        // ςπίτια / ΣΠΊΤΙΑ (the final sigma)
        {"gusk2", "\xCF\x82\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9\xCE\xB1",
         "\xCE\xA3\xCE\xA0\xCE\x8A\xCE\xA4\xCE\x99\xCE\x91"},
        // ｈｏｍｅｓ / ＨＯＭＥＳ (full-width Latin)
        {"gusk3", "\xEF\xBD\x88\xEF\xBD\x8F\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93",
         "\xEF\xBC\xA8\xEF\xBC\xAF\xEF\xBC\xAD\xEF\xBC\xA5\xEF\xBC\xB3"},
        // տներ / ՏՆԵՐ (Armenian)
        {"gusk4", "\xD5\xBF\xD5\xB6\xD5\xA5\xD6\x80", "\xD5\x8F\xD5\x86\xD4\xB5\xD5\x90"},
        {"gusk5", "homes3", "HOMES3"},
        // ფაილებიhomes / ფაილებიHOMES: Georgian letters whose upper case
        // (Mtavruli) the drive's table does not have, and ASCII it folds.
        {"gusk6", "\xE1\x83\xA4\xE1\x83\x90\xE1\x83\x98\xE1\x83\x9A\xE1\x83\x94\xE1\x83\x91\xE1\x83\x98homes",
         "\xE1\x83\xA4\xE1\x83\x90\xE1\x83\x98\xE1\x83\x9A\xE1\x83\x94\xE1\x83\x91\xE1\x83\x98HOMES"},
    };
    for (const auto& c : cases) {
        const std::string root = "Team" + c.id;
        inst.writeMain({{kCfgMainUserHomeFolder, "D:\\" + c.home}});
        inst.writeCfg("cfg\\root", root, kCfgKindRoot, {root, "D:\\" + c.typed + "\\" + c.id + "\\team", "1"});
        qvtest::writeFile(d / c.home / c.id / "team/data.txt", c.id);
        inst.writeAccount(2, c.id, true);
        ASSERT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", c.id}})), "The following data has been saved.") << c.id;
        EXPECT_EQ(message(remove(c.id)), "The following data has been deleted. Home Folder D:\\" + c.home + "\\" +
                                             c.id + " was kept: it holds the folder of the root " + root + ".")
            << c.home;
        EXPECT_EQ(qvtest::readFile(d / c.home / c.id / "team/data.txt"), c.id) << c.home;
    }
}

// ---- what may be another's stays, what is the account's own goes

TEST_F(HomeDelete, FoldersNamedLikeOtherAccountsAreNoReasonToKeep) {
    // An account named like a folder above the User Home Folder, and one
    // named like a folder inside the home folder.
    inst.writeAccount(2, "shares", false);
    inst.writeAccount(2, "photos", false);
    suspendedUser("own1");
    qvtest::writeFile(inst.path("shares/homes/own1/Photos/2005/x.jpg"), "x");
    EXPECT_EQ(message(remove("own1")), "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(inst.path("shares/homes/own1")));
    // Unless it is photos' home folder of an earlier User Home Folder.
    ASSERT_EQ(message(post("58", {{"cfpthnm", inst.win("shares\\homes\\own2")}, {"cfcrt", "1"}})),
              "The following data has been saved.");
    ASSERT_EQ(message(post("58", {{"cfpthnm", inst.win("shares\\homes")}})), "The following data has been saved.");
    suspendedUser("own2");
    qvtest::writeFile(inst.path("shares/homes/own2/Photos/p.jpg"), "photos'");
    EXPECT_EQ(message(remove("own2")),
              kept("shares\\homes\\own2", {"it holds the earlier home folder " + inst.win("shares\\homes\\own2\\photos") +
                                               " of the account photos"}));
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/own2/Photos/p.jpg")), "photos'");
}

// The user home folder page keeps every User Home Folder it replaced, each
// once, beside the main configuration (a site has the list, empty, from its
// set-up on).
TEST_F(HomeDelete, TheUserHomeFolderPageKeepsTheFoldersItReplaced) {
    const fs::path list = inst.path("qvinst/cfg/general/qvhomes.lst");
    EXPECT_EQ(qvtest::readFile(list), "");
    fs::create_directories(inst.path("shares/h2"));
    for (const std::string to : {"shares\\h2", "shares\\homes", "shares\\h2"})
        ASSERT_EQ(message(post("58", {{"cfpthnm", inst.win(to)}})), "The following data has been saved.") << to;
    EXPECT_EQ(qvtest::readFile(list), inst.win("shares\\homes") + "\r\n" + inst.win("shares\\h2") + "\r\n");
    // A refused path adds nothing.
    EXPECT_EQ(message(post("58", {{"cfpthnm", inst.win("shares\\missing")}})).rfind("(error) ", 0), 0u);
    EXPECT_EQ(qvtest::readFile(list), inst.win("shares\\homes") + "\r\n" + inst.win("shares\\h2") + "\r\n");
    // On a site without the list the folders before the one replaced stay
    // unknown, and the list begun says so.
    fs::remove(list);
    ASSERT_EQ(message(post("58", {{"cfpthnm", inst.win("shares\\homes")}})), "The following data has been saved.");
    EXPECT_EQ(qvtest::readFile(list), "?\r\n" + inst.win("shares\\h2") + "\r\n");
    ASSERT_EQ(message(post("58", {{"cfpthnm", inst.win("shares\\h2")}})), "The following data has been saved.");
    EXPECT_EQ(qvtest::readFile(list), "?\r\n" + inst.win("shares\\h2") + "\r\n" + inst.win("shares\\homes") + "\r\n");
}

// Where the list of earlier User Home Folders is missing (a site set up
// before it was kept, or one that lost it), cannot be read, or was begun on
// such a site, the earlier home folders are not known: a home folder that
// holds, or lies in, a folder named by another account's id stays, and the
// page says why. An ordinary home folder there still goes, and so does a
// folder merely named like an account on a site with its list.
TEST_F(HomeDelete, WithoutTheListAFolderNamedByAnotherAccountStays) {
    inst.writeAccount(2, "alice", false);
    inst.writeAccount(2, "bob", false);
    const fs::path list = inst.path("qvinst/cfg/general/qvhomes.lst");
    struct Case {
        std::string label, list;  // the list's text; "(none)" missing, "(folder)" unreadable
    };
    const Case cases[] = {
        {"missing", "(none)"},
        {"unreadable", "(folder)"},
        {"begun without one", "?\r\n" + inst.win("shares\\h0") + "\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(list);
        if (c.list == "(folder)")
            fs::create_directories(list);
        else if (c.list != "(none)")
            qvtest::writeFile(list, c.list);
        const std::string k = std::to_string(++n);
        // The User Home Folder was shares\homes\old<k> once: alice's home
        // folder of those days lies in the one of the account old<k>.
        suspendedUser("old" + k);
        qvtest::writeFile(inst.path("shares/homes/old" + k + "/alice/letters/a.txt"), "alice's");
        EXPECT_EQ(message(remove("old" + k)),
                  kept("shares\\homes\\old" + k, {"it holds the folder " + inst.win("shares\\homes\\old" + k + "\\alice") +
                                                   " named by the account alice"}));
        EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/old" + k + "/alice/letters/a.txt")), "alice's");
        EXPECT_TRUE(accountGone("old" + k));
        // The User Home Folder moved down into bob's home folder of an
        // earlier one: a home folder there lies in bob's files.
        inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes\\bob")}});
        qvtest::writeFile(inst.path("shares/homes/bob/b.txt"), "bob's");
        suspendedUser("docs" + k, "shares/homes/bob");
        EXPECT_EQ(message(remove("docs" + k)),
                  kept("shares\\homes\\bob\\docs" + k,
                       {"it lies in the folder " + inst.win("shares\\homes\\bob") + " named by the account bob"}));
        EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/bob/docs" + k + "/mine/own.txt")), "docs" + k + "'s");
        inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")}});
        // An ordinary home folder goes.
        suspendedUser("plain" + k);
        EXPECT_EQ(message(remove("plain" + k)), "The following data has been deleted.");
        EXPECT_FALSE(fs::exists(inst.path("shares/homes/plain" + k)));
    }
    // A site with its list knows alice never had a home folder there.
    fs::remove_all(list);
    qvtest::writeFile(list, "");
    suspendedUser("old9");
    qvtest::writeFile(inst.path("shares/homes/old9/alice/letters/a.txt"), "old9's");
    EXPECT_EQ(message(remove("old9")), "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(inst.path("shares/homes/old9")));
}

// A home folder whose name is a link (to a folder of no one, or to nothing):
// the delete never follows it, names why it kept it, and logs it.
TEST_F(HomeDelete, AHomeFolderThatIsALinkIsKeptAndTheReasonNamed) {
    qvtest::writeFile(inst.path("shares/elsewhere/e.txt"), "elsewhere");
    const std::pair<std::string, std::string> cases[] = {{"lnk1", "shares/elsewhere"}, {"lnk2", "shares/nothing"}};
    for (const auto& [id, target] : cases) {
        SCOPED_TRACE(id);
        suspendedUser(id);
        const fs::path home = inst.path("shares/homes/" + id);
        fs::remove_all(home);
        fs::create_directory_symlink(inst.path(target), home);
        const std::string homeWin = inst.win("shares\\homes\\" + id);
        // Named once: as not deleted, with why.
        EXPECT_EQ(message(remove(id)), "(error) Failed to delete following data: Home Folder " + homeWin +
                                           " was kept: it is a link; the link and what it leads to were kept.");
        EXPECT_TRUE(accountGone(id));
        EXPECT_TRUE(fs::is_symlink(home));
        EXPECT_EQ(fs::read_symlink(home), inst.path(target));
        EXPECT_NE(inst.logText().find("The home folder " + homeWin + " is a link"), std::string::npos)
            << inst.logText();
    }
    EXPECT_EQ(qvtest::readFile(inst.path("shares/elsewhere/e.txt")), "elsewhere");
}

// ---- a killed delete is finished

// The delete killed at fixed points: once its plan is laid down (as it
// enters the erase of the account's file), after the account's file, after
// the permission (as it enters the first removal in the home folder), and
// inside the removal of the home folder after 1, 20 and 61 of its 68
// entries. The next save finishes it: the account and its folder are gone,
// and a new account of the same id gets an empty folder of its own.
TEST_F(HomeDelete, AKilledDeleteIsFinishedByTheNextSave) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    const fs::path home = inst.path("shares/homes/gone");
    const fs::path program = inst.scripts() / "qvcfg.exe";
    const auto layOut = [&] {
        suspendedUser("gone");
        for (int f = 0; f < 6; ++f)
            for (int i = 0; i < 10; ++i)
                qvtest::writeFile(home / ("f" + std::to_string(f)) / ("x" + std::to_string(i) + ".txt"), "old");
    };
    const auto deleteRequest = [&] { return request("72", {{"cuct", "2"}, {"cuid", "gone"}, {"cfdlt", "1"}}); };
    const auto alphaListsGone = [&] {
        inst.activate();
        cfgPermission.clear();
        const Rows rows = cmnCfgReadFilePermission("alpha") == 0 ? cfgPermission.rows() : Rows{"(unreadable)"};
        return std::find(rows.begin(), rows.end(), "gone") != rows.end();
    };
    constexpr size_t kEntries = 6 * 10 + 6 + 2;  // and the folder itself
    const PlanMoments moments = deleteMoments("gone", layOut);
    ASSERT_FALSE(fs::exists(home));
    ASSERT_EQ(moments.steps.size(), 3u);
    ASSERT_EQ(moments.entries.size(), kEntries + 1);
    struct Point {
        std::string label;
        qvtest::AtCall at;
        int steps;       // steps done when killed
        size_t removed;  // entries of the home folder removed
    };
    const Point points[] = {
        {"0", moments.afterSteps(0), 0, 0},     {"1", moments.afterSteps(1), 1, 0},
        {"2", moments.afterSteps(2), 2, 0},     {"3.1", moments.entries[1], 2, 1},
        {"3.20", moments.entries[20], 2, 20},   {"3.61", moments.entries[61], 2, 61},
    };
    int landed = 0;
    for (const Point& p : points) {
        SCOPED_TRACE("killed after " + p.label + ", at " + p.at.text());
        layOut();
        const Response cut = qvtest::runKilledAt(program, deleteRequest(), p.at);
        ASSERT_EQ(cut.signal, SIGKILL) << cut.raw << cut.err;
        ASSERT_TRUE(fs::exists(home)) << "cut before the folder was gone";
        EXPECT_EQ(accountGone("gone"), p.steps >= 1);
        EXPECT_EQ(alphaListsGone(), p.steps < 2);
        EXPECT_EQ(qvtest::snapshot(home).size(), kEntries - p.removed);
        landed += accountGone("gone") == (p.steps >= 1) && alphaListsGone() == (p.steps < 2) &&
                  qvtest::snapshot(home).size() == kEntries - p.removed;

        const Response next =
            post("69", {{"cuid", "gone"}, {"cupwnw", "secret1"}, {"cupwcf", "secret1"}, {"cuct", "2"}, {"cuhf", "1"}});
        EXPECT_EQ(message(next), "The following data has been saved.");
        EXPECT_TRUE(fs::is_directory(home));
        EXPECT_TRUE(fs::is_empty(home));
        EXPECT_FALSE(fs::exists(inst.path("qvinst/cfg/qvcfg.pln")));
        // Gone again for the next round.
        ASSERT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", "gone"}})), "The following data has been saved.");
        ASSERT_EQ(message(remove("gone")), "The following data has been deleted.");
    }
    EXPECT_EQ(landed, 6) << "kills that landed at the moment aimed at";
}

// Killed at random moments of the whole request (as it enters a system
// call drawn from those of a whole delete that change files): after the
// next save either nothing of the delete happened (the account and its
// whole folder are there) or all of it did (both are gone).
TEST_F(HomeDelete, ADeleteKilledAtRandomMomentsIsWholeAfterTheNextSave) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::srand(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const fs::path home = inst.path("shares/homes/rnd");
    const auto layOut = [&] {
        suspendedUser("rnd");
        for (int f = 0; f < 20; ++f)
            for (int i = 0; i < 50; ++i)
                qvtest::writeFile(home / ("f" + std::to_string(f)) / ("x" + std::to_string(i) + ".txt"), "old");
    };
    const auto deleteRequest = [&] { return request("72", {{"cuct", "2"}, {"cuid", "rnd"}, {"cfdlt", "1"}}); };
    layOut();
    const std::vector<qvtest::AtCall> calls =
        qvtest::fileChanges(qvtest::everyCall(deleteRequest(), inst.scripts() / "qvcfg.exe"));
    ASSERT_TRUE(accountGone("rnd")) << "the whole delete, traced";
    ASSERT_GT(calls.size(), 1000u);
    constexpr int kRuns = 10;
    int cut = 0, none = 0, whole = 0;
    for (int run = 0; run < kRuns; ++run) {
        layOut();
        const qvtest::AtCall at = calls[size_t(std::rand()) % calls.size()];
        SCOPED_TRACE("killed at " + at.text());
        cut += qvtest::runKilledAt(inst.scripts() / "qvcfg.exe", deleteRequest(), at).signal == SIGKILL;
        ASSERT_EQ(message(post("59", {{"calisrt", "r" + std::to_string(run)}, {"cfpthnm", inst.win("shares\\pub")}})),
                  "The following data has been saved.");
        if (accountGone("rnd")) {
            ++whole;
            EXPECT_FALSE(fs::exists(home));
        } else {
            ++none;
            EXPECT_EQ(qvtest::snapshot(home).size(), 1000u + 20u + 2u);
            ASSERT_EQ(message(remove("rnd")), "The following data has been deleted.");
        }
        EXPECT_FALSE(fs::exists(inst.path("qvinst/cfg/qvcfg.pln")));
    }
    EXPECT_EQ(cut, kRuns) << "kills that landed";
    std::printf("random kills: %d cut short, %d deletes whole after the next save, %d not begun\n", cut, whole, none);
}

// A folder that took the place of the home folder while its delete was cut
// short (killed once its plan was laid down, as it enters the erase of the
// account's file) stays when the next save finishes the delete.
TEST_F(HomeDelete, AFinishedDeleteLeavesAFolderThatTookThePlace) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    inst.writeAccount(2, "al", false);
    qvtest::writeFile(inst.path("shares/homes/al/docs/al-notes.txt"), "al's");
    const fs::path program = inst.scripts() / "qvcfg.exe";
    const PlanMoments moments = deleteMoments("probe", [&] { suspendedUser("probe"); });
    ASSERT_EQ(moments.steps.size(), 3u);
    suspendedUser("cut");
    const qvtest::Request rq = request("72", {{"cuct", "2"}, {"cuid", "cut"}, {"cfdlt", "1"}});
    ASSERT_EQ(qvtest::runKilledAt(program, rq, moments.afterSteps(0)).signal, SIGKILL);
    ASSERT_TRUE(fs::exists(inst.path("qvinst/cfg/qvcfg.pln")));
    ASSERT_FALSE(accountGone("cut")) << "killed after the plan's first step, at " << moments.afterSteps(0).text();
    fs::rename(inst.path("shares/homes/cut"), inst.path("shares/homes/cut-away"));
    fs::rename(inst.path("shares/homes/al"), inst.path("shares/homes/cut"));
    ASSERT_EQ(message(post("59", {{"calisrt", "later"}, {"cfpthnm", inst.win("shares\\pub")}})),
              "The following data has been saved.");
    EXPECT_FALSE(fs::exists(inst.path("qvinst/cfg/qvcfg.pln")));
    EXPECT_TRUE(accountGone("cut"));
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/cut/docs/al-notes.txt")), "al's");
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/cut-away/mine/own.txt")), "cut's");
    fs::rename(inst.path("shares/homes/cut"), inst.path("shares/homes/al"));
}

} // namespace
