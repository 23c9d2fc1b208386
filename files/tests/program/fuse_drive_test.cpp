// qvfile.exe's rename, upload and paste on FUSE drives (as NFS and CIFS,
// they refuse the system's no-replace rename and unnamed files): a drive D:
// published as QUORVEL_EXTRA_DRIVES adds one, through bindfs (hard links,
// letter case counts) and exfat-fuse (no hard links, letter case ignored);
// and a whole installation whose drive is seen through bindfs, where the
// upload's spool and its target share the file system.
#include "qvfile_site.h"

#include "qvtest/tempdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace qvsite;

const auto& kDrive = qvtest::ownDriveC();  // before anything reads the drive table

class FuseDrive : public Site, public ::testing::WithParamInterface<qvtest::FuseFolder::Kind> {
protected:
    std::unique_ptr<qvtest::FuseFolder> fuse;
    fs::path far;
    std::string drives;

    void SetUp() override {
        Site::SetUp();
        fuse = std::make_unique<qvtest::FuseFolder>(GetParam(), "qvdrivef");
        if (!*fuse) GTEST_SKIP() << fuse->why();
        far = fuse->native() / "far";
        fs::create_directories(far / "Photos/2005");
        spit(far / "n.txt", "notes");
        spit(far / "m.txt", "m");
        spit(far / "Photos/2005/x.jpg", "x");
        spit(far / "Photos/top.txt", "top");
        site->writeRoot("Far", "D:\\far");
        site->writePermission("PermFar", "Far", "", {"1", "1", "1", "1"});
        site->writeAccount(2, "ann", true, {"PermFar"});
        drives = "C=" + root.string() + ";D=" + fuse->native().string();
    }
    void TearDown() override {
        Site::TearDown();
        fuse.reset();
    }

    Fields ann(const std::string& fcb, const Fields& more = {}) const {
        return with(with(session("ann", "2", fcb), {{"dfdrttp", "02"}, {"dfdrtpa", "PermFar"}, {"dfdrpr", ""},
                                                    {"dfdrcn", "far"}}),
                    more);
    }
    Response request(const Fields& fields, const std::vector<UploadFile>& files = {}) const {
        return site->run("qvfile.exe", postRequest(fields, files, drives));
    }
    Response rename(const std::string& item, const std::string& to) const {
        return request(ann("95", {{"ddrlst", item}, {"dnwnm", to}}));
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, FuseDrive, ::testing::Values(qvtest::FuseFolder::kBind, qvtest::FuseFolder::kExfat),
                         [](const auto& info) { return info.param == qvtest::FuseFolder::kBind ? "Bindfs" : "Exfat"; });

TEST_P(FuseDrive, RenamesWorkAndNeverReplace) {
    struct Step {
        const char* item;
        const char* to;
        bool refused;
    } steps[] = {
        {"074n.txt", "renamed.txt", false},
        {"074renamed.txt", "M.TXT", true},   // another file's name, in another case
        {"074renamed.txt", "photos", true},  // a folder's
        {"074renamed.txt", "RENAMED.txt", false},
        {"057Photos", "pics", false},
        {"057pics", "PICS", false},
        {"057PICS", "m.txt", true},
    };
    for (const Step& s : steps) {
        const Response r = rename(s.item, s.to);
        EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << s.item << " " << r.raw.substr(0, 300);
        EXPECT_FALSE(r.has("Path/File access error")) << s.item << " -> " << s.to;
        EXPECT_EQ(r.has("File already exists"), s.refused) << s.item << " -> " << s.to;
    }
    EXPECT_EQ(qvtest::snapshot(far), (std::map<std::string, std::string>{{"PICS", "dir"},
                                                                        {"PICS/2005", "dir"},
                                                                        {"PICS/2005/x.jpg", "x"},
                                                                        {"PICS/top.txt", "top"},
                                                                        {"RENAMED.txt", "notes"},
                                                                        {"m.txt", "m"}}));
}

// A rename on a drive without the system's no-replace rename takes its
// steps (a hard link and the old name's removal, or an empty folder that
// holds the new name and the rename over it) in the folder it checked.
// Account ann reaches far alone; the moment a step is about to give the new
// name (strace holds it right before that call), another program replaces
// the shown folder far\sub by a link to a folder of another root that holds
// entries of the same names: they stay as they were, and the rename is
// done in the folder checked, wherever that went.
TEST_P(FuseDrive, ARenameTakesItsStepsInTheFolderItCheckedNeverThroughALink) {
    if (GetParam() != qvtest::FuseFolder::kBind) GTEST_SKIP() << "exFAT holds no link to put in a folder's place";
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to hold the program at a system call";
    const fs::path shown = far / "sub", moved = far / "sub-moved", other = fuse->native() / "secret";
    site->writeRoot("Secret", "D:\\secret");
    const fs::path program = fs::canonical(site->scripts() / "qvfile.exe");
    struct Case {
        std::string what;
        std::string item, to;
        std::string calls;  // the step that gives the name: held as it enters its call
        std::map<std::string, std::string> movedHolds;  // the checked folder then
    };
    const Case cases[] = {
        {"a file, by a hard link", "087x.txt", "z.txt", "link,linkat",
         {{"y", "dir"}, {"y/in.txt", "in"}, {"z.txt", "x"}}},
        {"a folder, over an empty folder", "057y", "w", "mkdir,mkdirat",
         {{"w", "dir"}, {"w/in.txt", "in"}, {"x.txt", "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layOut = [&] {
            for (const fs::path& p : {shown, moved, other}) fs::remove_all(p);
            spit(shown / "x.txt", "x");
            spit(shown / "y/in.txt", "in");
            spit(other / "x.txt", "another root's");
            spit(other / "y/in.txt", "another root's");
        };
        layOut();
        const qvtest::Request request = postRequest(
            with(session("ann", "2", "95"), {{"dfdrttp", "02"}, {"dfdrtpa", "PermFar"}, {"dfdrpr", "far"},
                                             {"dfdrcn", "sub"}, {"ddrlst", c.item}, {"dnwnm", c.to}}),
            {}, drives);
        const qvtest::AtCall at = qvtest::lastCallWith(request, program, c.calls, c.to + "\"");
        ASSERT_GT(at.n, 0) << "no " << c.calls << " of " << c.to;
        layOut();
        const qvtest::AtCall heldAfter = callBefore(request, at);
        ASSERT_GT(heldAfter.n, 0) << "no call before " << at.text();
        layOut();
        const auto before = qvtest::snapshot(other);
        Response r;
        ASSERT_TRUE(swappedWhileHeld(request, heldAfter, shown, moved, other, r))
            << "not held after " << heldAfter.text() << ", before " << at.text();
        EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
        EXPECT_EQ(qvtest::snapshot(other), before) << "the rename acted through the link";
        EXPECT_EQ(qvtest::snapshot(moved), c.movedHolds);
    }
}

TEST_P(FuseDrive, UploadsAndPastesLandWholeUnderFreeNames) {
    // Two uploads, the second onto a name taken in another letter case.
    std::string big(2 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7) >> 5);
    Response r = request(ann("87"), {{"file1", "up.bin", big}, {"file2", "N.TXT", "upper"}});
    EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
    EXPECT_FALSE(r.has("Not stored")) << r.body;

    // A file and a folder tree pasted into the folder they came from.
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermFar"}, {"fcfdprn", ""}, {"fcfdcrt", "far"},
                         {"fcitm", "074m.txt|057Photos"}};
    r = request(ann("94", clip));
    EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);

    auto got = qvtest::snapshot(far);
    for (auto& [name, bytes] : got)
        if (bytes == big) bytes = "(the big bytes)";
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"Copy of N.TXT", "upper"},
                                                       {"Copy of Photos", "dir"},
                                                       {"Copy of Photos/2005", "dir"},
                                                       {"Copy of Photos/2005/x.jpg", "x"},
                                                       {"Copy of Photos/top.txt", "top"},
                                                       {"Copy of m.txt", "m"},
                                                       {"Photos", "dir"},
                                                       {"Photos/2005", "dir"},
                                                       {"Photos/2005/x.jpg", "x"},
                                                       {"Photos/top.txt", "top"},
                                                       {"m.txt", "m"},
                                                       {"n.txt", "notes"},
                                                       {"up.bin", "(the big bytes)"}}));
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));
}

// On exFAT a folder pasted into its own sub-folder, the sub-folder's path
// spelled in the other case of letters the drive folds (under the code page
// 65001), is below itself: refused, as in its own spelling, and nothing
// changes.
TEST_P(FuseDrive, AFolderPastedBelowItselfInItsOtherCaseIsRefused) {
    if (GetParam() != qvtest::FuseFolder::kExfat) GTEST_SKIP() << "bindfs tells letter case apart";
    const std::pair<std::string, std::string> names[] = {
        {"\xD4\xB1\xD5\xA2", "\xD5\xA1\xD5\xA2"},  // Աբ / աբ (Armenian)
        // ΣΠΊΤΙΑ / ςπίτια (Greek with tonos, the final sigma)
        {"\xCE\xA3\xCE\xA0\xCE\x8A\xCE\xA4\xCE\x99\xCE\x91", "\xCF\x82\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9\xCE\xB1"},
        // ＨＯＭＥＳ / ｈｏｍｅｓ (full-width Latin)
        {"\xEF\xBC\xA8\xEF\xBC\xAF\xEF\xBC\xAD\xEF\xBC\xA5\xEF\xBC\xB3",
         "\xEF\xBD\x88\xEF\xBD\x8F\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93"},
        {"AB", "ab"},
    };
    for (const auto& [item, spelled] : names) {
        fs::create_directories(far / spelled / "sub");
        spit(far / spelled / "sub/s.txt", "s");
    }
    const auto before = qvtest::snapshot(far);
    for (const auto& [item, spelled] : names) {
        const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermFar"}, {"fcfdprn", ""}, {"fcfdcrt", "far"},
                             {"fcitm", "057" + item}};
        qvtest::Request paste =
            postRequest(with(ann("94", clip), {{"dfdrpr", "far/" + spelled}, {"dfdrcn", "sub"}}), {}, drives);
        paste.set("QUORVEL_ANSI_CODEPAGE", "65001");
        const Response r = site->run("qvfile.exe", paste);
        EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << item << ": " << r.raw.substr(0, 300);
        std::error_code ec;
        EXPECT_FALSE(fs::exists(far / spelled / "sub" / item, ec)) << item << " pasted into " << spelled << "/sub";
    }
    if (!HasFailure()) {
        EXPECT_TRUE(qvtest::snapshot(far) == before);
    }
}

// On exFAT (no hard links) an upload's whole copy takes its name by a rename
// over an empty file that holds the name. The program killed right before
// that rename: the folder view that lists the folder next finds the upload
// whole under its name, never the empty file, and nothing left beside it.
TEST_P(FuseDrive, AnUploadKilledBeforeTheRenameOverItsNameEndsWhole) {
    if (GetParam() != qvtest::FuseFolder::kExfat) GTEST_SKIP() << "bindfs makes hard links: no reservation";
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    const std::string big(300000, 'u');
    const Response cut = killedAt("qvfile.exe", postRequest(ann("87"), {{"file1", "up.bin", big}}, drives), {"rename", 1});
    ASSERT_EQ(cut.signal, SIGKILL) << cut.err;
    // Killed where meant: the name is held, the bytes are in a hidden copy.
    ASSERT_TRUE(fs::exists(far / "up.bin"));
    ASSERT_EQ(fs::file_size(far / "up.bin"), 0u);

    // The folder view lists the folder.
    fs::copy_file(fs::path(QV_BIN_DIR) / "qvdir.exe", site->scripts() / "qvdir.exe",
                  fs::copy_options::overwrite_existing);
    qvtest::Request view = qvtest::Request::get(formBody(ann("13")), "192.0.2.7");
    view.set("SERVER_ADDR", "192.0.2.1");
    view.env["QUORVEL_DRIVES"] = drives;
    const Response page = site->run("qvdir.exe", view);
    EXPECT_TRUE(page.has("up.bin")) << page.raw.substr(0, 300);
    auto got = qvtest::snapshot(far);
    for (auto& [name, bytes] : got)
        if (bytes == big) bytes = "(the upload)";
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"Photos", "dir"},
                                                       {"Photos/2005", "dir"},
                                                       {"Photos/2005/x.jpg", "x"},
                                                       {"Photos/top.txt", "top"},
                                                       {"m.txt", "m"},
                                                       {"n.txt", "notes"},
                                                       {"up.bin", "(the upload)"}}));
}

// The installation's drive C: seen through bindfs (an installation on a
// FUSE or NFS disk): the upload's spool has a name of its own in the
// installation's temporary folder, on the file system of its target.
TEST(FuseInstallation, UploadsAndRenamesWhereTheSpoolSharesTheFileSystem) {
    qvtest::Installation site(qvtest::ownDriveC(), qvtest::Installation::Options{.programs = {"qvfile.exe"}});
    const fs::path root = site.root();
    const fs::path shares = root / "data/shares";
    fs::create_directories(shares / "Dir");
    qvtest::writeFile(shares / "n.txt", "notes");
    site.writeMain({{kCfgMainUserHomeFolder, "C:\\data\\homes"}});
    site.writeRoot("Public", "C:\\data\\shares");
    site.writePermission("PermAll", "Public", "", {"1", "1", "1", "1"});
    site.writeAccount(2, "ann", true, {"PermAll"});

    const qvtest::FuseFolder probe;
    if (!probe) GTEST_SKIP() << probe.why();
    const std::string over = "bindfs '" + root.string() + "' '" + root.string() + "' 2>/dev/null";
    if (std::system(over.c_str()) != 0) GTEST_SKIP() << "bindfs could not mount the installation over itself";
    struct Unmount {
        fs::path at;
        ~Unmount() { std::system(("umount -l '" + at.string() + "'").c_str()); }
    } unmount{root};
    struct ::stat top {}, above {}, spool {}, target {};
    ASSERT_EQ(::stat(root.c_str(), &top), 0);
    ASSERT_EQ(::stat(root.parent_path().c_str(), &above), 0);
    ASSERT_NE(top.st_dev, above.st_dev) << "the installation is seen through FUSE";
    ASSERT_EQ(::stat((root / "qvinst/qvtmp").c_str(), &spool), 0);
    ASSERT_EQ(::stat(shares.c_str(), &target), 0);
    ASSERT_EQ(spool.st_dev, target.st_dev);

    const auto post = [&](const std::string& fcb, const Fields& more, const std::vector<UploadFile>& files = {}) {
        const Fields fields = with(with(qvtest::session("2", "ann", fcb), {{"dfdrttp", "02"}, {"dfdrtpa", "PermAll"},
                                                                           {"dfdrpr", ""}, {"dfdrcn", "shares"}}),
                                   more);
        return site.run("qvfile.exe", postRequest(fields, files));
    };
    Response r = post("87", {}, {{"file1", "up.txt", "uploaded"}, {"file2", "N.txt", "second"}});
    EXPECT_FALSE(r.has("Not stored")) << r.body;
    r = post("95", {{"ddrlst", "074n.txt"}, {"dnwnm", "N.TXT"}});
    EXPECT_FALSE(r.has("Path/File access error")) << r.body;
    r = post("95", {{"ddrlst", "057Dir"}, {"dnwnm", "Folder"}});
    EXPECT_FALSE(r.has("Path/File access error")) << r.body;
    EXPECT_EQ(qvtest::snapshot(shares), (std::map<std::string, std::string>{{"Copy of N.txt", "second"},
                                                                           {"Folder", "dir"},
                                                                           {"N.TXT", "notes"},
                                                                           {"up.txt", "uploaded"}}));
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));
}

} // namespace
