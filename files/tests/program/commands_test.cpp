// qvfile.exe's commands through the program, on real files: download, open,
// upload, navigation, new folder, copy and paste, rename, delete.
#include "qvfile_site.h"

#include "qvtest/tempdir.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

using namespace qvsite;

const auto& kDrive = qvtest::ownDriveC();  // before anything reads the drive table

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(gen() & 0xff);
    return s;
}

// True when the file holds exactly the bytes (read in one go: the files
// compared are large).
bool sameBytes(const fs::path& p, const std::string& bytes) {
    std::error_code ec;
    if (fs::file_size(p, ec) != bytes.size() || ec) return false;
    std::ifstream in(p, std::ios::binary);
    std::string got(bytes.size(), '\0');
    in.read(got.data(), std::streamsize(got.size()));
    return in.gcount() == std::streamsize(got.size()) && got == bytes;
}

class Commands : public Site {
protected:
    fs::path shares;

    void SetUp() override {
        Site::SetUp();
        shares = root / "data/shares";
        fs::create_directories(shares / "Photos/2005");
        fs::create_directories(shares / "Photos/2006");
        fs::create_directories(root / "data/homes/ann");
        fs::create_directories(root / "outside/keep");
        spit(shares / "bin.dat", randomBytes(70000, 1));
        spit(shares / "a.pdf", "%PDF-1.4 fake");
        spit(shares / "n.txt", "notes");
        spit(shares / "p.htm", "<script>alert(1)</script>");
        spit(shares / "Photos/2005/x.jpg", "x");
        spit(shares / "Photos/2006/y.jpg", "y");
        spit(shares / "Photos/top.txt", "top");
        spit(root / "outside/keep/k.txt", "keep");
        site->writeRoot("Public", "C:\\data\\shares");
        site->writeRoot("All", "C:");
        site->writePermission("PermAll", "Public", "", {"1", "1", "1", "1"});
        site->writePermission("PermRO", "Public", "", {"1", "0", "1", "0"});
        site->writePermission("PermPhotos", "Public", "Photos", {"1", "1", "1", "1"});
        site->writeAccount(2, "ann", true, {"PermAll", "PermRO", "PermPhotos"});
        site->writeAccount(1, "boss", false, {});
    }

    // A request of ann on the address, with more fields.
    Fields ann(const std::string& fcb, const std::string& perm, const std::string& parent,
               const std::string& current, const Fields& more = {}) {
        return with(with(session("ann", "2", fcb),
                         {{"dfdrttp", "02"}, {"dfdrtpa", perm}, {"dfdrpr", parent}, {"dfdrcn", current}}),
                    more);
    }
    Fields boss(const std::string& fcb, const std::string& alias, const std::string& parent,
                const std::string& current, const Fields& more = {}) {
        return with(with(session("boss", "1", fcb),
                         {{"dfdrttp", "01"}, {"dfdrtpa", alias}, {"dfdrpr", parent}, {"dfdrcn", current}}),
                    more);
    }

    // The calls of a whole run of the request that make a folder, in order.
    std::vector<qvtest::TracedCall> foldersMade(const qvtest::Request& request) const {
        return qvtest::tracedCalls(request, site->scripts() / "qvfile.exe", "mkdir,mkdirat");
    }
    // The name of the folder such a call makes (named in its held folder,
    // or by its whole path).
    static std::string folderMade(const std::string& line) {
        const size_t end = line.rfind('"');
        const size_t start = end == std::string::npos ? end : line.find_last_of("\"/", end - 1);
        return start == std::string::npos ? "" : line.substr(start + 1, end - start - 1);
    }

    // The value of a hidden field of the page's fmFolderR form.
    static std::string hidden(const Response& r, const std::string& name) {
        const std::string form = "NAME=\"fmFolderR\">";
        const size_t start = r.raw.find(form);
        const std::string key = "<INPUT TYPE=HIDDEN NAME=\"" + name + "\" VALUE=\"";
        const size_t at = r.raw.find(key, start == std::string::npos ? 0 : start);
        if (at == std::string::npos) return "<none>";
        const size_t from = at + key.size();
        return r.raw.substr(from, r.raw.find('"', from) - from);
    }
};

// ---- download and open

TEST_F(Commands, DownloadSendsTheFileByteExact) {
    const Response r = post(ann("86", "PermAll", "", "shares", {{"ddrlst", "087bin.dat"}}));
    EXPECT_TRUE(r.headerHas("Content-Disposition: attachment;filename=\"bin.dat\"\r\n")) << r.header;
    EXPECT_TRUE(r.headerHas("Content-Type: application/x-download\n")) << r.header;
    EXPECT_TRUE(r.headerHas("X-Content-Type-Options: nosniff\r\n")) << r.header;
    EXPECT_TRUE(r.headerHas("Content-Security-Policy: sandbox\r\n")) << r.header;
    // The length of the file, so that a download cut short shows as such.
    EXPECT_EQ(r.field("Content-Length"), "70000") << r.header;
    EXPECT_EQ(r.body, slurp(shares / "bin.dat"));
}

TEST_F(Commands, DownloadRefusalsAnswerWithTheErrorLine) {
    fs::create_symlink(root / "outside/keep/k.txt", shares / "link.txt");
    spit(shares / "locked.txt", "locked");
    fs::permissions(shares / "locked.txt", fs::perms::none);
    const bool rootUser = ::geteuid() == 0;
    struct Case {
        std::string what, perm, current, item;
    } cases[] = {
        {"vanished file", "PermAll", "shares", "087gone.dat"},
        {"a folder", "PermAll", "shares", "057Photos"},
        {"empty selection", "PermAll", "shares", ""},
        {"blank name", "PermAll", "shares", "087  "},
        {"name with ..", "PermAll", "shares", "087..\\..\\qvinst\\qvsession.key"},
        {"name with /", "PermAll", "shares", "087Photos/top.txt"},
        {"link to a file outside", "PermAll", "shares", "087link.txt"},
        {"no Download right", "PermPhotos", "", "087top.txt"},
    };
    site->writePermission("PermPhotos", "Public", "Photos", {"0", "1", "1", "1"});
    for (const auto& c : cases) {
        const Response r = post(ann("86", c.perm, "", c.current, {{"ddrlst", c.item}}));
        EXPECT_FALSE(r.headerHas("attachment")) << c.what << r.header;
        EXPECT_TRUE(r.has("<CENTER>Error in opening file</CENTER>")) << c.what;
    }
    if (!rootUser) {
        const Response r = post(ann("86", "PermAll", "", "shares", {{"ddrlst", "087locked.txt"}}));
        EXPECT_FALSE(r.headerHas("attachment")) << "unreadable file";
        EXPECT_TRUE(r.has("<CENTER>Error in opening file</CENTER>"));
    }
}

TEST_F(Commands, OpenChoosesTheTypeByExtension) {
    struct Case {
        std::string item, type;
        bool attachment;
    } cases[] = {
        {"074a.pdf", "application/pdf", false},
        {"074n.txt", "text/plain", false},
        {"074p.htm", "text/html", false},
        {"084bin.dat", "", true},
    };
    for (const auto& c : cases) {
        const Response r = post(ann("92", "PermAll", "", "shares", {{"ddrlst", c.item}}));
        if (!c.type.empty()) {
            EXPECT_TRUE(r.headerHas("Content-Type: " + c.type)) << c.item << r.header;
        }
        EXPECT_EQ(r.headerHas("Content-Disposition: attachment;filename=\"" + c.item.substr(3) + "\""), c.attachment)
            << c.item << r.header;
        EXPECT_TRUE(r.headerHas("X-Content-Type-Options: nosniff\r\n")) << c.item;
        EXPECT_TRUE(r.headerHas("Content-Security-Policy: sandbox\r\n")) << c.item;
        EXPECT_EQ(r.field("Content-Length"), std::to_string(fs::file_size(shares / c.item.substr(3)))) << c.item;
        EXPECT_EQ(r.body, slurp(shares / c.item.substr(3))) << c.item;
    }
    // A vanished file: the error line, no file headers.
    const Response r = post(ann("92", "PermAll", "", "shares", {{"ddrlst", "074gone.txt"}}));
    EXPECT_TRUE(r.has("<CENTER>Error in opening file</CENTER>"));
    EXPECT_FALSE(r.headerHas("sandbox"));
}

// ---- upload

TEST_F(Commands, UploadFreeNames) {
    const Fields f = ann("87", "PermAll", "", "shares");
    for (int i = 0; i < 3; ++i) {
        const Response r = postMultipart(f, {{"file1", "C:\\docs\\r.txt", "v" + std::to_string(i)}});
        EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
    }
    EXPECT_EQ(slurp(shares / "r.txt"), "v0");
    EXPECT_EQ(slurp(shares / "Copy of r.txt"), "v1");
    EXPECT_EQ(slurp(shares / "Copy (2) of r.txt"), "v2");

    // Letter case and folders take names too.
    spit(shares / "A.TXT", "upper");
    fs::create_directories(shares / "d.txt");
    postMultipart(f, {{"file1", "a.txt", "lower"}, {"file2", "/home/me/d.txt", "dee"}});
    EXPECT_EQ(slurp(shares / "A.TXT"), "upper");
    EXPECT_EQ(slurp(shares / "Copy of a.txt"), "lower");
    EXPECT_EQ(slurp(shares / "Copy of d.txt"), "dee");
    EXPECT_TRUE(fs::is_directory(shares / "d.txt"));
}

// Counts the opens of one folder itself (its listings), as the kernel
// reports them, from the moment it is made.
class FolderOpens {
public:
    explicit FolderOpens(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        // Closes too: the kernel merges an event into an unread one just
        // like it, and opens and closes take turns.
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    }
    ~FolderOpens() { ::close(fd_); }
    // The opens since the last call.
    int take() {
        int opens = 0;
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if ((e->mask & IN_OPEN) && (e->mask & IN_ISDIR) && e->len == 0) ++opens;
                p += sizeof(inotify_event) + e->len;
            }
        return opens;
    }

private:
    int fd_;
};

TEST_F(Commands, UploadReadsTheFolderOncePerFile) {
    for (int i = 0; i < 40; ++i) spit(shares / ("entry-" + std::to_string(i) + ".dat"), "e");
    const Fields f = ann("87", "PermAll", "", "shares");
    const auto uploads = [](int from, int count) {
        std::vector<UploadFile> files;
        for (int i = from; i < from + count; ++i)
            files.push_back({"file" + std::to_string(i - from + 1), "up-" + std::to_string(i) + ".txt", "u"});
        return files;
    };
    FolderOpens opens(shares);
    ASSERT_TRUE(postMultipart(f, uploads(0, 1)).has("NAME=\"frmUpload\""));
    const int one = opens.take();
    ASSERT_TRUE(postMultipart(f, uploads(1, 11)).has("NAME=\"frmUpload\""));
    const int eleven = opens.take();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(slurp(shares / ("up-" + std::to_string(i) + ".txt")), "u") << i;
    // Ten files more cost ten reads of the folder (the runtime library's
    // test of each name), not one more for each look-up.
    EXPECT_LE(eleven - one, 10) << one << " " << eleven;

    // The names one request stores are taken for the files after them, in
    // any letter case and without trailing dots and blanks.
    const Response r = postMultipart(f, {{"file1", "twin.txt", "1"},
                                         {"file2", "TWIN.TXT", "2"},
                                         {"file3", "dot.txt. ", "3"},
                                         {"file4", "Dot.Txt", "4"},
                                         {"file5", "twin.txt", "5"}});
    EXPECT_FALSE(r.has("Not stored")) << r.body;
    EXPECT_EQ(slurp(shares / "twin.txt"), "1");
    EXPECT_EQ(slurp(shares / "Copy of TWIN.TXT"), "2");
    EXPECT_EQ(slurp(shares / "dot.txt"), "3");
    EXPECT_EQ(slurp(shares / "Copy of Dot.Txt"), "4");
    EXPECT_EQ(slurp(shares / "Copy (2) of twin.txt"), "5");
}

TEST_F(Commands, UploadThatIsNotStoredIsNamed) {
    spit(shares / "full.txt", "0");
    spit(shares / "Copy of full.txt", "1");
    for (int n = 2; n <= 20; ++n) spit(shares / ("Copy (" + std::to_string(n) + ") of full.txt"), "n");
    const auto before = snapshot({"qvinst"});
    const Response r = postMultipart(ann("87", "PermAll", "", "shares"),
                                     {{"file1", "full.txt", "new"}, {"file2", "", ""}, {"file3", "e.txt", ""}});
    EXPECT_TRUE(r.has("Not stored: full.txt")) << r.body;
    EXPECT_EQ(slurp(shares / "full.txt"), "0");
    // A named file without content is stored, empty; the empty row is not.
    ASSERT_TRUE(fs::exists(shares / "e.txt"));
    EXPECT_EQ(fs::file_size(shares / "e.txt"), 0u);
    auto after = snapshot({"qvinst"});
    after.erase("data/shares/e.txt");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));
}

TEST_F(Commands, UploadThatDoesNotFitOnTheDiskIsNamedAndTheNextIsStored) {
    // A small file system of the test's own, first under the library's
    // temporary folder (the spool fails), then as the target folder (the
    // save fails); root may mount one where the system lets it.
    const std::string big = randomBytes(8u << 20, 61), small = randomBytes(1024, 62);
    fs::create_directories(shares / "small");
    const fs::path places[] = {root / "qvinst/qvtmp", shares / "small"};
    for (const fs::path& place : places) {
        const std::string mount = "mount -t tmpfs -o size=4m,mode=0777 qvtest-full '" + place.string() + "' 2>/dev/null";
        if (::geteuid() != 0 || std::system(mount.c_str()) != 0) GTEST_SKIP() << "no small file system could be mounted here";
        const Response r = postMultipart(ann("87", "PermAll", "shares", "small"),
                                         {{"file1", "big.bin", big}, {"file2", "small.txt", small}, {"file3", "", ""}});
        EXPECT_TRUE(r.has("Not stored: big.bin")) << place << r.body;
        EXPECT_FALSE(r.has("small.txt")) << place;
        EXPECT_FALSE(fs::exists(shares / "small/big.bin")) << place;
        EXPECT_TRUE(slurp(shares / "small/small.txt") == small) << place;
        EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp")) << place;
        std::system(("umount -l '" + place.string() + "'").c_str());
        fs::remove_all(shares / "small");
        fs::create_directories(shares / "small");
    }
}

TEST_F(Commands, KilledUploadsOntoAnotherDiskLeaveTheFileWholeOrAbsent) {
    // A published drive D: on another file system (a second disk, as
    // QUORVEL_EXTRA_DRIVES adds one); the upload's spool stays in the
    // installation's temporary folder on drive C:, so its bytes are copied.
    const qvtest::OtherFileSystem other("qvdrived");
    if (!other) GTEST_SKIP() << "no second file system here: " << other.why();
    const fs::path far = other.native() / "far";
    fs::create_directories(far);
    struct ::stat spoolAt {}, farAt {};
    ASSERT_EQ(::stat((root / "qvinst/qvtmp").c_str(), &spoolAt), 0);
    ASSERT_EQ(::stat(far.c_str(), &farAt), 0);
    ASSERT_NE(spoolAt.st_dev, farAt.st_dev) << far;
    site->writeRoot("Far", "D:\\far");
    site->writePermission("PermFar", "Far", "", {"1", "1", "1", "1"});
    site->writeAccount(2, "ann", true, {"PermAll", "PermFar"});
    fs::copy_file(fs::path(QV_BIN_DIR) / "qvdir.exe", site->scripts() / "qvdir.exe",
                  fs::copy_options::overwrite_existing);
    const std::string drives = "C=" + root.string() + ";D=" + other.native().string();
    const std::string big = randomBytes(32u << 20, 71);
    const auto request = [&](const Fields& fields, const std::vector<UploadFile>& files = {}) {
        return postRequest(fields, files, drives);
    };
    qvtest::Request upload = request(ann("87", "PermFar", "", "far"), {{"file1", "big.bin", big}});

    // The folder holds the file whole or nothing under its name, and the
    // folder's page lists only a whole file (which downloads whole). How
    // many files were cut short, left nothing, or came whole.
    int cut = 0, absent = 0, whole = 0;
    const auto check = [&](const std::string& when, bool download = false) {
        bool there = false, complete = false;
        for (const auto& e : fs::directory_iterator(far)) {
            const std::string name = e.path().filename().string();
            if (name != "big.bin") {
                ADD_FAILURE() << when << ": " << name << " is no file of the upload";
                continue;
            }
            there = true;
            complete = sameBytes(e.path(), big);
            EXPECT_TRUE(complete) << when << ": " << e.file_size() << " of " << big.size() << " bytes under the name";
        }
        ++(!there ? absent : complete ? whole : cut);
        qvtest::Request view = qvtest::Request::get(formBody(ann("13", "PermFar", "", "far")), "192.0.2.7");
        view.set("SERVER_ADDR", "192.0.2.1");
        view.env["QUORVEL_DRIVES"] = drives;
        const Response page = site->run("qvdir.exe", view);
        EXPECT_TRUE(page.has("NAME=\"fmFolderR\"")) << when << page.raw.substr(0, 300);
        EXPECT_EQ(page.has("big.bin"), complete) << when;
        if (complete && download) {
            const Response d = site->run("qvfile.exe", request(ann("86", "PermFar", "", "far", {{"ddrlst", "087big.bin"}})));
            EXPECT_EQ(d.field("Content-Length"), std::to_string(big.size())) << when;
            EXPECT_TRUE(d.body == big) << when;
        }
        fs::remove(far / "big.bin");
        return complete;
    };

    // Unkilled, the upload is whole; a traced run tells the system calls of
    // its work.
    const Response r0 = site->run("qvfile.exe", upload);
    EXPECT_TRUE(r0.has("NAME=\"frmUpload\"")) << r0.raw.substr(0, 300);
    EXPECT_FALSE(r0.has("Not stored")) << r0.body;
    EXPECT_TRUE(check("a whole upload", true));
    const std::vector<qvtest::AtCall> calls =
        qvtest::fileChanges(qvtest::everyCall(upload, site->scripts() / "qvfile.exe"));
    EXPECT_TRUE(check("a whole upload, traced"));
    ASSERT_FALSE(calls.empty());

    // Killed at calls that change files, spread over that work: the spool,
    // the copy, the page.
    cut = absent = whole = 0;
    constexpr int kKills = 14;
    int killed = 0;
    for (int k = 0; k < kKills; ++k) {
        const qvtest::AtCall at = calls[calls.size() * size_t(k + 1) / (kKills + 1)];
        killed += killedAt("qvfile.exe", upload, at).signal == SIGKILL;
        check("killed at " + at.text());
    }
    EXPECT_EQ(killed, kKills) << "kills that landed";
    RecordProperty("uploads that left no file", absent);
    RecordProperty("uploads that left a part of the file", cut);
    // Unkilled uploads stay whole, and the spools are gone.
    const Response r = site->run("qvfile.exe", upload);
    EXPECT_FALSE(r.has("Not stored")) << r.body;
    EXPECT_TRUE(check("a whole upload after the killed ones"));
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));
}

TEST_F(Commands, UploadRoundTripsByteExact) {
    const size_t sizes[] = {1, 20479, 20480, 20481, 65536};
    std::vector<UploadFile> files;
    for (size_t i = 0; i < std::size(sizes); ++i)
        files.push_back({"file" + std::to_string(i + 1), "up" + std::to_string(sizes[i]) + ".bin",
                         randomBytes(sizes[i], unsigned(i + 7))});
    const Response r = postMultipart(ann("87", "PermAll", "", "shares"), files);
    EXPECT_FALSE(r.has("Not stored")) << r.body;
    for (const auto& f : files) {
        EXPECT_EQ(slurp(shares / f.fileName), f.content) << f.fileName;
        // And back through Download.
        const Response d = post(ann("86", "PermAll", "", "shares", {{"ddrlst", "087" + f.fileName}}));
        EXPECT_EQ(d.body, f.content) << f.fileName;
    }
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));
}

TEST_F(Commands, WritesNeverGoThroughLinksPlacedInTheFolder) {
    // Another local user leaves links in a shared folder: dangling ones with
    // the names of coming uploads and copies, and one to a folder outside.
    fs::create_symlink(root / "outside/keep/up.txt", shares / "up.txt");
    fs::create_symlink(root / "outside/keep/n.txt", root / "data/homes/ann/n.txt");
    fs::create_symlink(root / "outside/keep", shares / "keeplink");
    const auto outside = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root / "outside")) names.push_back(e.path().string());
        return names;
    };
    const auto before = outside();
    postMultipart(ann("87", "PermAll", "", "shares"), {{"file1", "up.txt", "mine"}});
    postMultipart(ann("87", "PermAll", "shares", "keeplink"), {{"file1", "x.txt", "x"}});
    post(with(with(session("ann", "2", "94"), {{"dfdrttp", "00"}, {"dfdrtpa", "qvuhm"}, {"dfdrcn", "Home"}}),
              {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdcrt", "shares"}, {"fcitm", "074n.txt"}}));
    post(ann("90", "PermAll", "shares", "keeplink"));
    EXPECT_EQ(outside(), before);
    EXPECT_EQ(slurp(root / "outside/keep/k.txt"), "keep");
    // The data went under free names beside the links.
    EXPECT_EQ(slurp(shares / "Copy of up.txt"), "mine");
    EXPECT_EQ(slurp(root / "data/homes/ann/Copy of n.txt"), "notes");
    EXPECT_TRUE(fs::is_symlink(shares / "up.txt"));
}

TEST_F(Commands, UploadWithALargeClipboardKeepsTheSession) {
    std::string items;
    while (items.size() < 300 * 1024) items += "074a-rather-long-file-name-for-the-clipboard.txt|";
    Fields f = {{"fcitm", items}};
    for (const auto& kv : ann("87", "PermAll", "", "shares")) f.push_back(kv);
    const Response r = postMultipart(f, {{"file1", "big-clip.txt", "ok"}});
    EXPECT_FALSE(r.headerHas("Location")) << r.header;
    EXPECT_EQ(slurp(shares / "big-clip.txt"), "ok");
}

TEST_F(Commands, UploadRefusedStoresNothing) {
    const auto before = snapshot({"qvinst/log"});
    // No Upload right; a folder the account may not reach; names that leave
    // the folder.
    postMultipart(ann("87", "PermRO", "", "shares"), {{"file1", "x.txt", "x"}});
    postMultipart(with(session("ann", "2", "87"), {{"dfdrttp", "01"}, {"dfdrtpa", "Public"}, {"dfdrcn", "shares"}}),
                  {{"file1", "x.txt", "x"}});
    const Response r = postMultipart(ann("87", "PermAll", "", "shares"),
                                     {{"file1", "..", "x"}, {"file2", "a:b", "x"}, {"file3", "c*d", "x"}});
    EXPECT_TRUE(r.has("Not stored: .., a:b, c*d")) << r.body;
    EXPECT_EQ(snapshot({"qvinst/log"}), before);
}

TEST_F(Commands, HostileMultipartWithoutSessionTouchesNothing) {
    const auto before = snapshot({"qvinst/log", "qvinst/qvtmp"});
    for (const std::string boundary : {"../../../data/shares/evil", "..\\..\\..\\data\\shares\\evil", "/tmp/x"}) {
        postMultipart({{"fcb", "87"}, {"dfdrttp", "02"}, {"dfdrtpa", "PermAll"}, {"dfdrcn", "shares"}},
                      {{"file1", "../../../data/shares/n.txt", "owned"}, {"file2", "x.txt", "x"}}, boundary);
    }
    EXPECT_EQ(snapshot({"qvinst/log", "qvinst/qvtmp"}), before);
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));
}

// ---- navigation

TEST_F(Commands, NavigationOpenUpTop) {
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdcrt", "shares"}, {"fcitm", "074n.txt"}};
    // From the origin, open the permission item.
    Response r = post(with(session("ann", "2", "92"), with(clip, {{"ddrlst", "027PermAll"}})));
    EXPECT_EQ(hidden(r, "dfdrttp"), "02");
    EXPECT_EQ(hidden(r, "dfdrtpa"), "PermAll");
    EXPECT_EQ(hidden(r, "dfdrpr"), "");
    EXPECT_EQ(hidden(r, "dfdrcn"), "shares");
    EXPECT_TRUE(r.has("&nbsp;/shares</SPAN>"));
    // Home.
    r = post(with(session("ann", "2", "92"), {{"ddrlst", "007qvuhm"}}));
    EXPECT_EQ(hidden(r, "dfdrttp"), "00");
    EXPECT_EQ(hidden(r, "dfdrcn"), "Home");
    EXPECT_TRUE(r.has("&nbsp;/Home</SPAN>"));
    // A sub-folder, then one more.
    r = post(ann("92", "PermAll", "", "shares", with(clip, {{"ddrlst", "057Photos"}})));
    EXPECT_EQ(hidden(r, "dfdrpr"), "shares");
    EXPECT_EQ(hidden(r, "dfdrcn"), "Photos");
    r = post(ann("92", "PermAll", "shares", "Photos", with(clip, {{"ddrlst", "0572006"}})));
    EXPECT_EQ(hidden(r, "dfdrpr"), "shares/Photos");
    EXPECT_EQ(hidden(r, "dfdrcn"), "2006");
    EXPECT_TRUE(r.has("&nbsp;/shares/Photos/2006</SPAN>"));
    // Up, and up again.
    r = post(ann("88", "PermAll", "shares/Photos", "2006", with(clip, {{"ddrlst", "064qvprnt"}})));
    EXPECT_EQ(hidden(r, "dfdrpr"), "shares");
    EXPECT_EQ(hidden(r, "dfdrcn"), "Photos");
    r = post(ann("88", "PermAll", "", "shares", with(clip, {{"ddrlst", "064qvprnt"}})));
    EXPECT_EQ(hidden(r, "dfdrttp"), "");
    EXPECT_EQ(hidden(r, "dfdrcn"), "");
    EXPECT_EQ(hidden(r, "fcitm"), "074n.txt") << "the clipboard survives the origin";
    // Top from deep down (the script empties the chain).
    r = post(ann("89", "PermAll", "", "2006", with(clip, {{"ddrlst", "064qvprnt"}})));
    EXPECT_EQ(hidden(r, "dfdrcn"), "");
    EXPECT_EQ(hidden(r, "fcfdals"), "PermAll");
    EXPECT_TRUE(r.has("arrowtopd.gif"));
    // Opening what the account may not reach leaves the address as it was.
    for (const char* item : {"017Public", "047C", "027NoSuch", "037Folder1"}) {
        r = post(with(session("ann", "2", "92"), {{"ddrlst", item}}));
        EXPECT_EQ(hidden(r, "dfdrcn"), "") << item;
    }
    for (const char* item : {"057..", "057a/b", "057..\\x", "057C:x", "057missing"}) {
        r = post(ann("92", "PermAll", "", "shares", {{"ddrlst", item}}));
        EXPECT_EQ(hidden(r, "dfdrcn"), "shares") << item;
        EXPECT_EQ(hidden(r, "dfdrpr"), "") << item;
    }
    // An item without a kind: nothing is printed.
    r = post(ann("92", "PermAll", "", "shares", {{"ddrlst", ""}}));
    EXPECT_EQ(r.raw, "");
}

// ---- new, copy, paste, rename, delete

TEST_F(Commands, NewFolderOnce) {
    post(ann("90", "PermAll", "", "shares"));
    post(ann("90", "PermAll", "", "shares"));
    EXPECT_TRUE(fs::is_directory(shares / "New Folder"));
    int n = 0;
    for (const auto& e : fs::directory_iterator(shares)) n += e.path().filename().string().find("New Folder") == 0;
    EXPECT_EQ(n, 1);
}

// Two clicks on New Folder at the same moment: one looks for the folder and
// finds none, the other makes it, then the first goes to make it too. The
// folder the other click made is the one asked for: one folder, both pages
// the file manager's, and nothing logged.
TEST_F(Commands, ANewFolderMadeByAnotherClickMeanwhileCountsAsMade) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to hold the program at a system call";
    const qvtest::Request click = postRequest(ann("90", "PermAll", "", "shares"));
    const fs::path program = site->scripts() / "qvfile.exe";
    // The moment between a click's look for the folder and its taking of
    // the folder's naming lock: the last call before its first flock after
    // the first call that names the folder, a lock's waits and looks left
    // out (their counts move with what other processes do with the lock
    // files).
    Response alone;
    const qvtest::AtCall firstLook = qvtest::callWith(click, program, "%file", "New Folder\"", &alone);
    ASSERT_GT(firstLook.n, 0);
    ASSERT_TRUE(alone.has("NAME=\"frmUpload\"")) << alone.raw.substr(0, 300);
    fs::remove(shares / "New Folder");
    const std::vector<qvtest::AtCall> calls = qvtest::everyCall(click, program);
    fs::remove(shares / "New Folder");
    const auto looked = std::find(calls.begin(), calls.end(), firstLook);
    const auto locks = std::find_if(looked, calls.end(), [](const qvtest::AtCall& c) { return c.call == "flock"; });
    ASSERT_TRUE(looked != calls.end() && locks != calls.end()) << firstLook.text();
    const qvtest::AtCall look = qvtest::withoutLockCalls(std::vector<qvtest::AtCall>(looked, locks)).back();
    const std::string logBefore = site->logText();

    qvtest::PausedRun late(click, program, look);
    ASSERT_TRUE(late.held()) << "not held after " << look.text();
    ASSERT_FALSE(fs::exists(shares / "New Folder")) << look.text() << " made it";
    const Response other = site->run("qvfile.exe", click);
    EXPECT_TRUE(other.has("NAME=\"frmUpload\"")) << other.raw.substr(0, 300);
    ASSERT_TRUE(fs::is_directory(shares / "New Folder"));
    const Response r = late.finish();
    EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
    int n = 0;
    for (const auto& e : fs::directory_iterator(shares)) n += e.path().filename().string().find("New Folder") == 0;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(site->logText(), logBefore) << "held after " << look.text();
}

TEST_F(Commands, CopyThenPasteTwice) {
    // Copy a file and a folder tree.
    Response r = post(ann("93", "PermAll", "", "shares", {{"ddrlst", "074n.txt|057Photos"}}));
    EXPECT_EQ(hidden(r, "fcitm"), "074n.txt|057Photos");
    EXPECT_EQ(hidden(r, "fcfdcrt"), "shares");
    const Fields clip = {{"fcfdtpt", hidden(r, "fcfdtpt")}, {"fcfdals", hidden(r, "fcfdals")},
                         {"fcfdprn", hidden(r, "fcfdprn")}, {"fcfdcrt", hidden(r, "fcfdcrt")},
                         {"fcitm", hidden(r, "fcitm")}};
    fs::create_directories(root / "data/homes/ann");
    // Paste into the same folder twice.
    post(ann("94", "PermAll", "", "shares", clip));
    r = post(ann("94", "PermAll", "", "shares", clip));
    EXPECT_EQ(hidden(r, "fcitm"), "074n.txt|057Photos") << "the clipboard stays";
    for (const char* copy : {"Copy of ", "Copy (2) of "}) {
        EXPECT_EQ(slurp(shares / (std::string(copy) + "n.txt")), "notes") << copy;
        const fs::path tree = shares / (std::string(copy) + "Photos");
        EXPECT_EQ(slurp(tree / "2005/x.jpg"), "x") << copy;
        EXPECT_EQ(slurp(tree / "2006/y.jpg"), "y") << copy;
        EXPECT_EQ(slurp(tree / "top.txt"), "top") << copy;
    }
    EXPECT_EQ(slurp(shares / "n.txt"), "notes");
    // Into the home folder: the own names.
    post(with(with(session("ann", "2", "94"), {{"dfdrttp", "00"}, {"dfdrtpa", "qvuhm"}, {"dfdrcn", "Home"}}), clip));
    EXPECT_EQ(slurp(root / "data/homes/ann/n.txt"), "notes");
    EXPECT_EQ(slurp(root / "data/homes/ann/Photos/2006/y.jpg"), "y");
}

TEST_F(Commands, PasteOfAFolderIntoItselfCopiesWhatItHeld) {
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdprn", ""}, {"fcfdcrt", "shares"},
                         {"fcitm", "057Photos"}};
    const fs::path photos = shares / "Photos";
    // Into itself: a folder Photos in Photos with what Photos held before,
    // and nothing deeper.
    Response r = post(ann("94", "PermAll", "shares", "Photos", clip));
    EXPECT_TRUE(r.has("NAME=\"frmUpload\""));
    EXPECT_EQ(slurp(photos / "Photos/2005/x.jpg"), "x");
    EXPECT_EQ(slurp(photos / "Photos/2006/y.jpg"), "y");
    EXPECT_EQ(slurp(photos / "Photos/top.txt"), "top");
    EXPECT_FALSE(fs::exists(photos / "Photos/Photos"));
    // Below itself it would nest level by level: refused, nothing changes.
    const auto before = snapshot();
    post(ann("94", "PermAll", "shares/Photos", "2005", clip));
    EXPECT_TRUE(snapshot() == before);
    // Into itself again, through another top-level folder on the same
    // place: a free name, holding the copy made before but not itself.
    post(ann("94", "PermPhotos", "", "Photos", clip));
    EXPECT_EQ(slurp(photos / "Copy of Photos/Photos/top.txt"), "top");
    EXPECT_EQ(slurp(photos / "Copy of Photos/2005/x.jpg"), "x");
    EXPECT_FALSE(fs::exists(photos / "Copy of Photos/Copy of Photos"));
    // Beside itself it is a copy under a free name.
    post(ann("94", "PermAll", "", "shares", clip));
    EXPECT_TRUE(fs::exists(shares / "Copy of Photos/2005/x.jpg"));
}

TEST_F(Commands, KilledPastesLeaveEachEntryWholeOrAbsent) {
    const fs::path src = shares / "src", dst = shares / "dst";
    fs::create_directories(src / "Tree/deep");
    fs::create_directories(dst);
    std::map<std::string, std::string> expected;  // below dst: path -> bytes ("/" for a folder)
    const auto put = [&](const std::string& rel, const std::string& bytes) {
        spit(src / rel, bytes);
        expected[rel] = bytes;
    };
    put("big1.bin", randomBytes(12 << 20, 11));
    put("big2.bin", randomBytes(12 << 20, 12));
    put("Tree/t1.bin", randomBytes(3 << 20, 13));
    put("Tree/deep/t2.bin", randomBytes(3 << 20, 14));
    expected["Tree"] = expected["Tree/deep"] = "/";
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdprn", "shares"}, {"fcfdcrt", "src"},
                         {"fcitm", "087big1.bin|087big2.bin|057Tree"}};
    qvtest::Request paste = postRequest(ann("94", "PermAll", "shares", "dst", clip));

    // Every entry of the target is absent or whole; nothing else is there.
    const auto check = [&](const std::string& when) {
        size_t whole = 0;
        for (auto it = fs::recursive_directory_iterator(dst); it != fs::recursive_directory_iterator(); ++it) {
            const std::string rel = fs::relative(it->path(), dst).string();
            const auto e = expected.find(rel);
            if (e == expected.end()) {
                ADD_FAILURE() << when << ": " << rel << " is no entry of the paste";
                continue;
            }
            if (e->second == "/") EXPECT_TRUE(it->is_directory()) << when << ": " << rel;
            else EXPECT_TRUE(it->is_regular_file() && slurp(it->path()) == e->second) << when << ": " << rel
                                                                                      << " is not whole";
            ++whole;
        }
        return whole;
    };
    ASSERT_TRUE(site->run("qvfile.exe", paste).has("NAME=\"frmUpload\""));
    EXPECT_EQ(check("a whole paste"), expected.size());
    // The moments a traced whole paste changes the disk.
    fs::remove_all(dst);
    fs::create_directories(dst);
    const std::vector<qvtest::AtCall> changes =
        qvtest::fileChanges(qvtest::everyCall(paste, site->scripts() / "qvfile.exe"));
    EXPECT_EQ(check("a whole paste, traced"), expected.size());
    ASSERT_FALSE(changes.empty());
    // Killed at changes spread over the paste.
    constexpr int kKills = 12;
    int partial = 0, killed = 0;
    for (int k = 0; k < kKills; ++k) {
        fs::remove_all(dst);
        fs::create_directories(dst);
        const qvtest::AtCall at = changes[changes.size() * size_t(k) / kKills];
        const Response r = killedAt("qvfile.exe", paste, at);
        killed += r.signal == SIGKILL;
        const size_t present = check("killed at " + at.text());
        if (r.signal == SIGKILL && present < expected.size()) ++partial;
    }
    EXPECT_EQ(killed, kKills) << "kills that landed";
    RecordProperty("pastes cut short", partial);
}

// A Paste goes on in the folders it reached. Another program puts a link to
// a folder outside in place of a folder of the pasted tree's copy the moment
// dst\Tree\a is made (strace holds the paste right after that call): the
// copy goes on in the folder where it went, or fails there, and nothing
// arrives through the link.
TEST_F(Commands, APasteNeverGoesThroughALinkPutInPlaceOfAFolderItMade) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to hold the program at a system call";
    const fs::path src = shares / "src", dst = shares / "dst", away = root / "outside/away";
    const fs::path program = site->scripts() / "qvfile.exe";
    fs::create_directories(src / "Tree/a/b");
    spit(src / "Tree/t.txt", "t");
    spit(src / "Tree/a/a.txt", "a");
    spit(src / "Tree/a/b/b.txt", "b");
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdprn", "shares"}, {"fcfdcrt", "src"},
                         {"fcitm", "057Tree"}};
    const qvtest::Request paste = postRequest(ann("94", "PermAll", "shares", "dst", clip));
    // The moment: the call that makes dst\Tree\a, in a whole paste.
    fs::create_directories(dst);
    qvtest::AtCall madeA{"mkdir", 0};
    for (const qvtest::TracedCall& c : foldersMade(paste))
        if (madeA.n == 0 && folderMade(c.line) == "a") madeA = c.at;
    ASSERT_GT(madeA.n, 0);
    ASSERT_EQ(slurp(dst / "Tree/a/b/b.txt"), "b");
    struct Case {
        std::string swapped;                              // replaced by the link once dst/Tree/a is made
        std::map<std::string, std::string> movedHolds;    // what the moved folder then holds
    };
    const Case cases[] = {
        {"Tree/a", {}},
        {"Tree", {{"a", "dir"}, {"a/a.txt", "a"}, {"a/b", "dir"}, {"a/b/b.txt", "b"}, {"t.txt", "t"}}},
    };
    int heldThere = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swapped + ", after " + madeA.text());
        fs::remove_all(dst);
        fs::remove_all(away);
        fs::create_directories(dst);
        fs::create_directories(away);
        const fs::path moved = dst / (c.swapped + "-moved");
        qvtest::PausedRun running(paste, program, madeA);
        ASSERT_TRUE(running.held()) << "not held after " << madeA.text();
        EXPECT_EQ(folderMade(running.line()), "a") << running.line();
        ASSERT_TRUE(fs::is_directory(dst / "Tree/a"));
        ASSERT_FALSE(fs::exists(dst / "Tree/a/b"));
        heldThere += folderMade(running.line()) == "a";
        fs::rename(dst / c.swapped, moved);
        fs::create_directory_symlink(away, dst / c.swapped);
        const Response r = running.finish();
        EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
        EXPECT_EQ(qvtest::snapshot(away), (std::map<std::string, std::string>{})) << "the paste went through the link";
        EXPECT_EQ(qvtest::snapshot(moved), c.movedHolds);
    }
    EXPECT_EQ(heldThere, 2) << "pastes held right after making dst\\Tree\\a";
}

// A Paste reads a copied tree only in the folders its listings saw. Account
// ann reaches Photos alone (PermPhotos) and pastes Photos\T into
// Photos\dst; the moment the copy makes its third folder in dst\T (strace
// holds it right after that call), another program replaces every
// sub-folder of the source not copied yet by a link: into another root, to
// a folder outside every share, into the installation's account files.
// Those sub-folders are skipped, as links in a listing are; nothing the
// links lead to lands in the copy.
TEST_F(Commands, APasteNeverReadsThroughALinkPutInPlaceOfASourceFolder) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to hold the program at a system call";
    const fs::path src = shares / "Photos/T", dst = shares / "Photos/dst", moved = shares / "Photos/moved";
    const fs::path program = site->scripts() / "qvfile.exe";
    fs::create_directories(root / "data/secret/inner");
    spit(root / "data/secret/inner/s.txt", "another root's");
    site->writeRoot("Secret", "C:\\data\\secret");
    constexpr int kFolders = 12, kMoment = 3;
    const auto sub = [](int i) { return std::string("sub") + (i < 10 ? "0" : "") + std::to_string(i); };
    for (int i = 0; i < kFolders; ++i) spit(src / sub(i) / (sub(i) + ".txt"), sub(i));
    const auto copiedSoFar = [&] {
        std::error_code ec;
        const auto n = std::distance(fs::directory_iterator(dst / "T", ec), fs::directory_iterator());
        return ec ? 0 : int(n);
    };
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermPhotos"}, {"fcfdprn", ""}, {"fcfdcrt", "Photos"},
                         {"fcitm", "057T"}};
    const qvtest::Request paste = postRequest(ann("94", "PermPhotos", "Photos", "dst", clip));
    // The moment: the call that makes the third folder in dst\T, in a
    // whole paste.
    const auto isSub = [](const std::string& line) { return folderMade(line).starts_with("sub"); };
    fs::create_directories(dst);
    std::vector<qvtest::TracedCall> subs;
    for (const qvtest::TracedCall& c : foldersMade(paste))
        if (isSub(c.line)) subs.push_back(c);
    ASSERT_EQ(subs.size(), size_t(kFolders));
    const qvtest::AtCall third = subs[kMoment - 1].at;
    struct Case {
        std::string what;
        fs::path target;  // what the links lead to
    };
    const Case cases[] = {
        {"another root's folder", root / "data/secret/inner"},
        {"a folder outside every share", root / "outside/keep"},
        {"the installation's account files", root / "qvinst/cfg/user/user"},
    };
    int heldThere = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + ", after " + third.text());
        ASSERT_TRUE(fs::is_directory(c.target));
        fs::remove_all(dst);
        fs::create_directories(dst);
        fs::create_directories(moved);
        qvtest::PausedRun running(paste, program, third);
        ASSERT_TRUE(running.held()) << "not held after " << third.text();
        EXPECT_TRUE(isSub(running.line())) << running.line();
        EXPECT_EQ(copiedSoFar(), kMoment);
        heldThere += isSub(running.line()) && copiedSoFar() == kMoment;
        std::vector<int> swapped;
        for (int i = 0; i < kFolders; ++i) {
            if (fs::exists(dst / "T" / sub(i))) continue;
            fs::rename(src / sub(i), moved / sub(i));
            fs::create_directory_symlink(c.target, src / sub(i));
            swapped.push_back(i);
        }
        const Response r = running.finish();
        EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
        // The copy: T and the sub-folders copied before the swap, each whole.
        std::map<std::string, std::string> copied = {{"T", "dir"}};
        for (int i = 0; i < kFolders; ++i) {
            if (std::find(swapped.begin(), swapped.end(), i) != swapped.end()) continue;
            copied["T/" + sub(i)] = "dir";
            copied["T/" + sub(i) + "/" + sub(i) + ".txt"] = sub(i);
        }
        EXPECT_EQ(copied.size(), size_t(1 + 2 * kMoment));
        EXPECT_EQ(qvtest::snapshot(dst), copied) << "the paste read through a link";
        // The source as it was, for the next case.
        for (const int i : swapped) {
            fs::remove(src / sub(i));
            fs::rename(moved / sub(i), src / sub(i));
        }
    }
    EXPECT_EQ(heldThere, 3) << "pastes held right after making their third folder in dst\\T";
}

// A Paste of a tree killed at each folder it makes and each copy it names:
// what it leaves is each entry whole or absent, and the next Paste into the
// same folder copies the whole tree beside it.
TEST_F(Commands, APasteKilledAtEachNamingLeavesEachEntryWholeOrAbsent) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    const fs::path src = shares / "src", dst = shares / "dst";
    fs::create_directories(src / "Tree/a/b");
    const std::map<std::string, std::string> tree = {{"Tree", "dir"},          {"Tree/t.txt", "top"},
                                                     {"Tree/a", "dir"},        {"Tree/a/a.txt", "a"},
                                                     {"Tree/a/b", "dir"},      {"Tree/a/b/b.txt", "b"}};
    for (const auto& [rel, content] : tree)
        if (content != "dir") spit(src / rel, content);
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdprn", "shares"}, {"fcfdcrt", "src"},
                         {"fcitm", "057Tree"}};
    const qvtest::Request paste = postRequest(ann("94", "PermAll", "shares", "dst", clip));
    int killed = 0;
    for (const char* call : {"mkdirat", "linkat"}) {
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(std::string(call) + " " + std::to_string(n));
            fs::remove_all(dst);
            fs::create_directories(dst);
            killed += killedAt("qvfile.exe", paste, {call, n}).signal == SIGKILL;
            const auto left = qvtest::snapshot(dst);
            EXPECT_LT(left.size(), tree.size()) << "not killed where meant";
            for (const auto& [rel, content] : left) {
                const auto it = tree.find(rel);
                EXPECT_TRUE(it != tree.end() && it->second == content) << rel << " is not whole";
            }
            // The next Paste copies the tree whole, beside what was left.
            ASSERT_TRUE(site->run("qvfile.exe", paste).has("NAME=\"frmUpload\""));
            const auto after = qvtest::snapshot(dst);
            const std::string copy = left.empty() ? "Tree" : "Copy of Tree";
            for (const auto& [rel, content] : tree)
                EXPECT_EQ(after.count(copy + rel.substr(4)) ? after.at(copy + rel.substr(4)) : "(none)", content)
                    << copy + rel.substr(4);
        }
    }
    EXPECT_EQ(killed, 6);
}

// A Paste of many files into one folder gives their names under the
// folder's naming lock, taken (and its generation read and moved on) once
// for the run of names, not once per name: strace counts the lock's system
// calls of the whole request against the files.
TEST_F(Commands, APasteTakesTheNamingLockOncePerFolderNotPerFile) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace to count the program's system calls";
    constexpr int kFiles = 300;
    std::string items;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f-" + std::to_string(i) + ".txt";
        spit(shares / "many" / name, name);
        items += (items.empty() ? "077" : "|077") + name;
    }
    const fs::path counted = root / "strace-counts.txt";
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdprn", "shares"}, {"fcfdcrt", "many"},
                         {"fcitm", items}};
    fs::create_directories(shares / "dst");
    const Response r = qvtest::runCgi(
        "/usr/bin/strace", traced(postRequest(ann("94", "PermAll", "shares", "dst", clip)), "qvfile.exe",
                                  {"-c", "-o", counted.string(), "-e", "trace=flock,pread64,pwrite64"}));
    ASSERT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
    for (int i = 0; i < kFiles; i += 37) {
        const std::string name = "f-" + std::to_string(i) + ".txt";
        EXPECT_EQ(slurp(shares / "dst" / name), name);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(shares / "dst"), fs::directory_iterator()), kFiles);
    // strace -c: "% time  seconds  usecs/call  calls  [errors]  syscall".
    std::map<std::string, long> calls;
    std::istringstream table(slurp(counted));
    for (std::string line; std::getline(table, line);) {
        std::istringstream in(line);
        std::vector<std::string> cells;
        for (std::string cell; in >> cell;) cells.push_back(cell);
        if (cells.size() >= 5 && std::isdigit(static_cast<unsigned char>(cells[3][0])))
            calls[cells.back()] = std::atol(cells[3].c_str());
    }
    ASSERT_FALSE(calls.empty()) << slurp(counted);
    std::string seen;
    for (const auto& [call, n] : calls) seen += call + " " + std::to_string(n) + "; ";
    RecordProperty("system calls", seen);
    // Taken, its generation read, and let go, its generation marked and
    // moved on (two flock, one pread64 and two pwrite64 a time): a few
    // times for the whole paste, and once more for each half second it
    // kept the lock (a paste runs longer on a loaded machine); whether
    // another process waits: read every few names at most.
    const long times = 2 + long(r.wallMs / 500);
    EXPECT_LE(calls["flock"] + calls["pwrite64"], 4 * times) << seen << r.wallMs << " ms";
    EXPECT_LT(calls["pread64"], kFiles / 4 + times) << seen << r.wallMs << " ms";
}

TEST_F(Commands, PasteSkipsLinksAndNeverOverwrites) {
    fs::create_symlink(root / "outside/keep", shares / "Photos/outlink");
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdcrt", "shares"},
                         {"fcitm", "057Photos|074outlink|074n.txt"}};
    post(with(with(session("ann", "2", "94"), {{"dfdrttp", "00"}, {"dfdrtpa", "qvuhm"}, {"dfdrcn", "Home"}}), clip));
    const fs::path home = root / "data/homes/ann";
    EXPECT_TRUE(fs::exists(home / "Photos/top.txt"));
    EXPECT_FALSE(fs::exists(home / "Photos/outlink"));
    EXPECT_FALSE(fs::exists(home / "outlink"));
    EXPECT_EQ(slurp(home / "n.txt"), "notes");
}

// The installation's own folders stay out of a pasted tree at every depth,
// wherever the paths that reach them lead: the tree reached through a link
// above it, links inside it (never followed), and folders that only bear
// an own folder's name (copied like any other).
TEST_F(Commands, PasteThroughALinkKeepsTheInstallationOutAtEveryDepth) {
    spit(root / "htdocs/index.htm", "welcome");
    spit(root / "htdocs/images/logo.gif", "gif");
    spit(root / "htdocs/images/qv/qvimg/b.gif", "own");
    const fs::path deep = root / "htdocs/images/a/b/c";
    fs::create_directories(deep / "qvinst");
    spit(deep / "qvinst/look.txt", "alike");
    spit(deep / "c.txt", "c");
    fs::create_directory_symlink(root / "qvinst", deep / "inst");
    fs::create_directory_symlink(root / "htdocs/qv", deep / "pages");
    fs::create_directory_symlink(root, root / "data/via");
    site->writeRoot("Via", "C:\\data\\via");
    const Fields clip = {{"fcfdtpt", "01"}, {"fcfdals", "Via"}, {"fcfdprn", ""}, {"fcfdcrt", "Via"},
                         {"fcitm", "057htdocs"}};
    auto before = snapshot();
    post(boss("94", "Public", "", "shares", clip));
    auto after = snapshot();
    std::vector<std::string> added;
    for (const auto& [path, content] : after)
        if (!before.count(path)) added.push_back(path);
    const std::vector<std::string> expected = {
        "data/shares/htdocs",
        "data/shares/htdocs/images",
        "data/shares/htdocs/images/a",
        "data/shares/htdocs/images/a/b",
        "data/shares/htdocs/images/a/b/c",
        "data/shares/htdocs/images/a/b/c/c.txt",
        "data/shares/htdocs/images/a/b/c/qvinst",
        "data/shares/htdocs/images/a/b/c/qvinst/look.txt",
        "data/shares/htdocs/images/logo.gif",
        "data/shares/htdocs/index.htm"};
    EXPECT_EQ(added, expected);
}

TEST_F(Commands, WriteZeroRefusesChangesPostedByHand) {
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdcrt", "shares"}, {"fcitm", "074n.txt"}};
    const auto before = snapshot();
    post(ann("90", "PermRO", "", "shares"));
    post(ann("94", "PermRO", "", "shares", clip));
    post(ann("95", "PermRO", "", "shares", {{"ddrlst", "074n.txt"}, {"dnwnm", "m.txt"}}));
    post(ann("96", "PermRO", "", "shares", {{"ddrlst", "074n.txt|057Photos"}}));
    // Read without Copy in the source: no paste either.
    site->writePermission("PermNoRead", "Public", "", {"1", "1", "0", "1"});
    site->writeAccount(2, "ann", true, {"PermAll", "PermRO", "PermPhotos", "PermNoRead"});
    post(ann("94", "PermAll", "", "shares",
             {{"fcfdtpt", "02"}, {"fcfdals", "PermNoRead"}, {"fcfdcrt", "shares"}, {"fcitm", "074n.txt"}}));
    auto after = snapshot();
    after.erase("qvinst/cfg/perm/PermNoRead.cfg");
    after.erase("qvinst/cfg/user/user/backup/ann-1.cfg");
    after.erase("qvinst/cfg/user/user/ann.cfg");
    auto expected = before;
    expected.erase("qvinst/cfg/user/user/ann.cfg");
    EXPECT_EQ(after, expected);
}

TEST_F(Commands, RenameNeverReplaces) {
    spit(shares / "m.txt", "m");
    Response r = post(ann("95", "PermAll", "", "shares", {{"ddrlst", "074n.txt"}, {"dnwnm", "m.txt"}}));
    EXPECT_EQ(slurp(shares / "n.txt"), "notes");
    EXPECT_EQ(slurp(shares / "m.txt"), "m");
    EXPECT_TRUE(r.has("File already exists")) << r.body;
    r = post(ann("95", "PermAll", "", "shares", {{"ddrlst", "074n.txt"}, {"dnwnm", "PHOTOS"}}));
    EXPECT_TRUE(fs::exists(shares / "n.txt"));
    // Names that leave the folder change nothing.
    const auto before = snapshot();
    for (const char* name : {"..\\..\\x.txt", "../x.txt", "..", "C:x", "a|b"})
        post(ann("95", "PermAll", "", "shares", {{"ddrlst", "074n.txt"}, {"dnwnm", name}}));
    post(ann("95", "PermAll", "", "shares", {{"ddrlst", "074..\\..\\qvinst"}, {"dnwnm", "y"}}));
    EXPECT_EQ(snapshot(), before);
    // A plain rename works, letter case included.
    post(ann("95", "PermAll", "", "shares", {{"ddrlst", "074n.txt"}, {"dnwnm", "renamed.txt"}}));
    EXPECT_EQ(slurp(shares / "renamed.txt"), "notes");
    post(ann("95", "PermAll", "", "shares", {{"ddrlst", "057Photos"}, {"dnwnm", "photos"}}));
    EXPECT_TRUE(fs::exists(shares / "photos/top.txt"));
}

// The folders of PermPhotos that the link-swapping tests show: one below the
// permission's folder, and the permission's folder itself. Each is moved
// aside (to moved) and a link put in its place while a command runs.
struct ShownFolder {
    std::string what;
    fs::path shown, moved;
    std::string parent, current;  // its address
};
std::vector<ShownFolder> shownFolders(const fs::path& shares) {
    return {{"a folder below the permission's", shares / "Photos/sub", shares / "Photos/sub-moved", "Photos", "sub"},
            {"the permission's folder", shares / "Photos", shares / "Photos-moved", "", "Photos"}};
}

// Delete and Rename act in the folder whose address they checked. Account
// ann reaches Photos alone; the moment the request is about to remove or
// rename the entry (strace holds it at that call), another program replaces
// the shown folder (Photos\sub, or the permission's folder Photos itself)
// by a link to a folder of another root that holds entries of the same
// names: they stay as they were, and the command acts in the folder it
// checked, wherever that went.
TEST_F(Commands, DeleteAndRenameActInTheFolderTheyCheckedNeverThroughALink) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace to hold the program at a system call";
    const fs::path other = root / "data/secret";
    site->writeRoot("Secret", "C:\\data\\secret");
    const fs::path program = fs::canonical(site->scripts() / "qvfile.exe");
    struct Case {
        std::string what;
        Fields more;                      // the command and its fields
        std::vector<std::string> calls;   // where it is held: the call that acts
        std::vector<long> numbers;        // their numbers
        std::map<std::string, std::string> movedHolds;  // the checked folder then
    };
    const Case cases[] = {
        {"delete", {{"fcb", "96"}, {"ddrlst", "087x.txt"}}, {"unlink", "unlinkat"}, {87, 263}, {{"y.txt", "y"}}},
        {"rename",
         {{"fcb", "95"}, {"ddrlst", "087x.txt"}, {"dnwnm", "z.txt"}},
         {"rename", "renameat", "renameat2"},
         {82, 264, 316},
         {{"y.txt", "y"}, {"z.txt", "x"}}},
    };
    for (const ShownFolder& f : shownFolders(shares)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + " in " + f.what);
            const fs::path &shown = f.shown, &moved = f.moved;
            for (const fs::path& p : {shown, moved, other}) fs::remove_all(p);
            spit(shown / "x.txt", "x");
            spit(shown / "y.txt", "y");
            spit(other / "x.txt", "another root's");
            const auto before = qvtest::snapshot(other);
            std::string calls;
            for (const auto& call : c.calls) calls += (calls.empty() ? "" : ",") + call;
            const qvtest::Request request =
                traced(postRequest(with(ann(c.more.front().second, "PermPhotos", f.parent, f.current), c.more)),
                       "qvfile.exe", {"-e", "trace=" + calls, "-e", "inject=" + calls + ":delay_enter=300000:when=1"});
            bool swapped = false;
            std::thread swap([&] {
                if (!heldInSystemCall(program, c.numbers)) return;
                std::error_code ec;
                fs::rename(shown, moved, ec);
                if (!ec) fs::create_directory_symlink(other, shown, ec);
                swapped = !ec;
            });
            const Response r = qvtest::runCgi("/usr/bin/strace", request);
            swap.join();
            ASSERT_TRUE(swapped) << "not held at " << calls;
            EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
            EXPECT_EQ(qvtest::snapshot(other), before) << "the command acted through the link";
            EXPECT_EQ(qvtest::snapshot(moved), c.movedHolds);
        }
    }
}

// Download, Open and Upload act in the folder whose address they checked,
// where the runtime library opens or saves the file. Account ann reaches
// Photos alone; the moment the library is about to open the file or give
// the upload its name (strace holds it right before that call), another
// program replaces the shown folder (Photos\sub, or the permission's folder
// Photos itself) by a link to a folder of another root, or to a folder
// outside every share, that holds a file of the same name: the file the
// folder checked holds is sent, and the upload lands there, wherever that
// folder went; the link's folder stays as it was.
TEST_F(Commands, DownloadOpenAndUploadActInTheFolderTheyCheckedNeverThroughALink) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to hold the program at a system call";
    site->writeRoot("Secret", "C:\\data\\secret");
    const fs::path program = fs::canonical(site->scripts() / "qvfile.exe");
    struct Command {
        std::string what;
        Fields more;                     // the command and its fields
        std::vector<UploadFile> files;   // an upload's
        std::string call, named;         // held as it enters the last call of this kind naming this
        std::string sent;                // the body
        std::map<std::string, std::string> movedHolds;  // the checked folder then
    };
    const Command commands[] = {
        {"download", {{"fcb", "86"}, {"ddrlst", "087x.txt"}}, {}, "openat", "x.txt", "x", {{"x.txt", "x"}}},
        {"open", {{"fcb", "92"}, {"ddrlst", "074x.txt"}}, {}, "openat", "x.txt", "x", {{"x.txt", "x"}}},
        {"upload",
         {{"fcb", "87"}},
         {{"file1", "up.txt", "uploaded"}},
         "linkat",
         "up.txt",
         "",
         {{"x.txt", "x"}, {"up.txt", "uploaded"}}},
    };
    const std::pair<std::string, fs::path> places[] = {{"another root", root / "data/secret"},
                                                       {"outside every share", root / "outside/elsewhere"}};
    for (const ShownFolder& f : shownFolders(shares)) {
        for (const Command& c : commands) {
            for (const auto& [where, other] : places) {
                SCOPED_TRACE(c.what + " in " + f.what + ", a link to " + where);
                const fs::path &shown = f.shown, &moved = f.moved;
                for (const fs::path& p : {shown, moved, other}) fs::remove_all(p);
                spit(shown / "x.txt", "x");
                spit(other / "x.txt", where + "'s");
                const auto before = qvtest::snapshot(other);
                const qvtest::Request request =
                    postRequest(with(ann(c.more.front().second, "PermPhotos", f.parent, f.current), c.more), c.files);
                const qvtest::AtCall at = qvtest::lastCallWith(request, program, c.call, c.named);
                ASSERT_GT(at.n, 0) << "no " << c.call << " of " << c.named;
                fs::remove(shown / "up.txt");  // saved by the run that found the call
                const qvtest::AtCall heldAfter = callBefore(request, at);
                ASSERT_GT(heldAfter.n, 0) << "no call before " << at.text();
                fs::remove(shown / "up.txt");
                Response r;
                ASSERT_TRUE(swappedWhileHeld(request, heldAfter, shown, moved, other, r))
                    << "not held after " << heldAfter.text() << ", before " << at.text();
                if (c.files.empty()) EXPECT_EQ(r.body, c.sent) << r.header;
                else EXPECT_TRUE(r.has("NAME=\"frmUpload\"")) << r.raw.substr(0, 300);
                EXPECT_EQ(qvtest::snapshot(other), before) << "the command acted through the link";
                EXPECT_EQ(qvtest::snapshot(moved), c.movedHolds);
            }
        }
    }
}

// A local user who may write in a root's folder replaces a permission's or
// anonymous folder, or a folder of a permission's path below the root's
// folder, by a link: to a folder outside every share, or to another root's
// folder. Through that address Download sends nothing (the error line, as
// for a folder that is gone), Upload and Delete change nothing anywhere. A
// root whose own folder is a link, as the administrator set it, is reached
// as before.
TEST_F(Commands, APermissionsOrAnonymousFolderThatIsALinkIsNotReached) {
    const fs::path pub = shares / "pub", outside = root / "outside/elsewhere", secret = root / "data/secret";
    site->writeRoot("Secret", "C:\\data\\secret");
    site->writeRoot("Linked", "C:\\data\\linked");
    site->writePermission("PermPub", "Public", "pub", {"1", "1", "1", "1"});
    site->writePermission("PermDeep", "Public", "pub\\mid\\deep", {"1", "1", "1", "1"});
    site->writePermission("PermViaLink", "Linked", "pub", {"1", "1", "1", "1"});
    site->writeAccount(2, "ann", true, {"PermPub", "PermDeep", "PermViaLink"});
    site->writeAnonymous({{"Public", "pub", "1"}});
    struct Case {
        std::string what;
        Fields address;          // the account and the folder
        fs::path link, to;       // the link put in place, and where it leads
        fs::path target;         // the folder the address names through it
        bool reached;            // the address reaches the target
    };
    const auto user = [&](const std::string& perm, const std::string& parent, const std::string& current) {
        return with(session("ann", "2", ""),
                    {{"dfdrttp", "02"}, {"dfdrtpa", perm}, {"dfdrpr", parent}, {"dfdrcn", current}});
    };
    const Fields visitor = with(session("0", "3", ""),
                                {{"dfdrttp", "03"}, {"dfdrtpa", "Folder1"}, {"dfdrpr", ""}, {"dfdrcn", "pub"}});
    const Case cases[] = {
        {"a permission's folder, a link to a folder outside every share", user("PermPub", "", "pub"), pub, outside,
         outside, false},
        {"a permission's folder, a link to another root's folder", user("PermPub", "", "pub"), pub, secret, secret,
         false},
        {"a folder below a permission's folder that is a link", user("PermPub", "pub", "sub"), pub, outside,
         outside / "sub", false},
        {"a middle folder of a permission's path", user("PermDeep", "", "deep"), pub / "mid", outside,
         outside / "deep", false},
        {"an anonymous folder", visitor, pub, outside, outside, false},
        {"a root's own folder that is a link", user("PermViaLink", "", "pub"), root / "data/linked", shares, pub,
         true},
    };
    const auto command = [](const Fields& address, const std::string& fcb, const Fields& more = {}) {
        Fields f = address;
        for (auto& [k, v] : f)
            if (k == "fcb") v = fcb;
        return with(f, more);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {pub, fs::path(pub.string() + ".real"), outside, secret}) fs::remove_all(p);
        fs::remove(root / "data/linked");
        for (const char* f : {"x.txt", "sub/x.txt", "mid/deep/x.txt"}) spit(pub / f, "the share's");
        const fs::path aside = c.link.string() + ".real";  // the folder moved aside
        if (!c.reached) {
            for (const char* f : {"x.txt", "sub/x.txt", "deep/x.txt", "mid/deep/x.txt"}) spit(c.to / f, "the link's");
            fs::rename(c.link, aside);
        }
        fs::create_directory_symlink(c.to, c.link);
        // A user's permissions grant Write; the visitor's folder does not.
        const bool writes = std::find(c.address.begin(), c.address.end(), std::pair<std::string, std::string>(
                                                                               "ut", "2")) != c.address.end();
        const auto linked = qvtest::snapshot(c.to);
        const auto moved = c.reached ? linked : qvtest::snapshot(aside);
        const std::string held = slurp(c.target / "x.txt");

        const Response download = post(command(c.address, "86", {{"ddrlst", "087x.txt"}}));
        const Response upload = postMultipart(command(c.address, "87"), {{"file1", "up.txt", "uploaded"}});
        if (writes) post(command(c.address, "96", {{"ddrlst", "087x.txt"}}));
        if (c.reached) {
            EXPECT_EQ(download.body, held) << download.header;
            EXPECT_EQ(slurp(c.target / "up.txt"), "uploaded");
            EXPECT_EQ(fs::exists(c.target / "x.txt"), !writes);
        } else {
            EXPECT_FALSE(download.headerHas("attachment")) << download.header;
            EXPECT_TRUE(download.has("<CENTER>Error in opening file</CENTER>")) << download.raw.substr(0, 300);
            EXPECT_TRUE(upload.has("NAME=\"frmUpload\"")) << upload.raw.substr(0, 300);
            EXPECT_EQ(qvtest::snapshot(c.to), linked) << "a command acted through the link";
            EXPECT_EQ(qvtest::snapshot(aside), moved);
        }
    }
}

TEST_F(Commands, DeleteRemovesLinksNotWhatTheyPointTo) {
    fs::create_symlink(root / "outside/keep", shares / "Photos/outlink");
    fs::create_symlink(root / "outside/keep/k.txt", shares / "klink.txt");
    post(ann("96", "PermAll", "", "shares", {{"ddrlst", "057Photos|074klink.txt|074a.pdf"}}));
    EXPECT_FALSE(fs::exists(shares / "Photos"));
    // A link is no item of a listing; named by hand it is left alone.
    EXPECT_TRUE(fs::is_symlink(shares / "klink.txt"));
    EXPECT_FALSE(fs::exists(shares / "a.pdf"));
    EXPECT_EQ(slurp(root / "outside/keep/k.txt"), "keep");
    EXPECT_TRUE(fs::exists(shares / "n.txt"));
    // Items of other kinds and names that leave the folder are skipped.
    const auto before = snapshot();
    post(ann("96", "PermAll", "", "shares", {{"ddrlst", "017Public|027PermAll|057..|074..\\n.txt|057.|06"}}));
    EXPECT_EQ(snapshot(), before);
}

// ---- forms longer than the program takes

// The program reads 1 MB of form data; the library cuts a longer body
// there. No command acts on what is left of a cut form, and the page says
// so: the last item of a delete cut inside its name would name another
// entry, the ticked items before it would go, a paste would paste a part.
TEST_F(Commands, AFormCutAtItsLimitIsNotActedOn) {
    constexpr size_t kLimit = 1024 * 1024;
    spit(shares / "victim", "nobody ticked this");
    spit(shares / "victimXYZ", "ticked");
    // A body whose first kLimit bytes end with "...|077victim" of the last
    // item "077victimXYZ"; the items between are of a kind no command
    // acts on.
    const auto listUpTo = [&](const std::string& head, const std::string& lastItem, size_t end) {
        std::string body = head + "074n.txt%7C";
        const std::string tail = lastItem.substr(0, 9);  // "077victim"
        const size_t room = end - body.size() - tail.size();
        const size_t fillers = room / 7 - 1;
        for (size_t i = 0; i < fillers; ++i) body += "099x%7C";
        body += "099" + std::string(room - 7 * fillers - 6, 'y') + "%7C";
        return body + lastItem;
    };
    const auto send = [&](const std::string& body) {
        qvtest::Request request = qvtest::Request::post(body, "application/x-www-form-urlencoded", "192.0.2.7");
        request.set("SERVER_ADDR", "192.0.2.1");
        return site->run("qvfile.exe", request);
    };
    const std::string cutMessage = "&nbsp; Failed to save the changes</TD>";

    // Delete: cut just after "077victim".
    const std::string deleteHead = formBody(ann("96", "PermAll", "", "shares")) + "&ddrlst=";
    std::string body = listUpTo(deleteHead, "077victimXYZ", kLimit);
    ASSERT_EQ(body.substr(kLimit - 9, 12), "077victimXYZ");
    const auto before = snapshot();
    Response r = send(body);
    EXPECT_TRUE(r.has(cutMessage)) << r.body.substr(0, 300);
    EXPECT_EQ(snapshot(), before) << "nothing deleted: not victim, not n.txt";
    EXPECT_EQ(hidden(r, "dfdrcn"), "shares") << "the page stays where it was";

    // Paste: a clipboard over the limit.
    const std::string pasteHead =
        formBody(ann("94", "PermAll", "", "shares",
                     {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdprn", ""}, {"fcfdcrt", "shares"}})) +
        "&fcitm=";
    r = send(listUpTo(pasteHead, "074victimXYZ", kLimit + 200));
    EXPECT_TRUE(r.has(cutMessage)) << r.body.substr(0, 300);
    EXPECT_EQ(snapshot(), before) << "nothing pasted";

    // A form of exactly the limit is whole: the delete goes through.
    body = listUpTo(deleteHead, "077victimXYZ", kLimit - 3);
    ASSERT_EQ(body.size(), kLimit);
    r = send(body);
    EXPECT_FALSE(r.has(cutMessage));
    EXPECT_FALSE(fs::exists(shares / "victimXYZ"));
    EXPECT_FALSE(fs::exists(shares / "n.txt"));
    EXPECT_EQ(slurp(shares / "victim"), "nobody ticked this");

    // A body that did not arrive as announced: an upload stores nothing of
    // it, not even the files that came whole before the cut.
    const auto [upload, type] = multipart(ann("87", "PermAll", "", "shares"),
                                          {{"file1", "first.txt", "whole"}, {"file2", "second.txt", "cut"}});
    qvtest::Request request = qvtest::Request::post(upload.substr(0, upload.size() - 60), type, "192.0.2.7");
    request.set("SERVER_ADDR", "192.0.2.1").set("CONTENT_LENGTH", std::to_string(upload.size()));
    r = site->run("qvfile.exe", request);
    EXPECT_TRUE(r.has(cutMessage)) << r.body.substr(0, 300);
    EXPECT_FALSE(fs::exists(shares / "first.txt"));
    EXPECT_FALSE(fs::exists(shares / "second.txt"));
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));

    // An upload whose fields pass the limit (the body itself arrives whole):
    // the fields after the cut are lost, so nothing of it is stored either.
    r = postMultipart(ann("87", "PermAll", "", "shares", {{"fcitm", std::string(kLimit + 4096, 'x')}}),
                      {{"file1", "third.txt", "whole"}});
    EXPECT_TRUE(r.has(cutMessage)) << r.body.substr(0, 300);
    EXPECT_FALSE(fs::exists(shares / "third.txt"));
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));

    // An upload whose header line passes its 8 KB limit just after
    // "victim.txt." of the file name "...\victim.txt.exe": the name read
    // from the part that came would be "victim.txt". Nothing is stored.
    const std::string lineHead = "Content-Disposition: form-data; name=\"file1\"; filename=\"C:\\";
    const std::string longName =
        "C:\\" + std::string(8192 - lineHead.size() - 1 - 11, 'd') + "\\victim.txt.exe";
    r = postMultipart(ann("87", "PermAll", "", "shares"), {{"file1", longName, "cut name"}});
    EXPECT_TRUE(r.has(cutMessage)) << r.body.substr(0, 300);
    EXPECT_FALSE(fs::exists(shares / "victim.txt"));
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));
}

// The menu's page (13, 16) from a form cut at the limit just after "074vic"
// of the clipboard's last item "074victim.txt": the page says the changes
// failed, stays on its folder and hands on no clipboard, so that a Paste
// from it copies neither "vic" nor anything else of the cut list.
TEST_F(Commands, TheMenuPageOfACutFormHandsOnNothingOfIt) {
    constexpr size_t kLimit = 1024 * 1024;
    spit(shares / "vic", "not on the clipboard");
    spit(shares / "victim.txt", "on the clipboard");
    const fs::path home = root / "data/homes/ann";
    const auto inHome = [&](const std::string& fcb, const Fields& more) {
        return with(with(session("ann", "2", fcb), {{"dfdrttp", "00"}, {"dfdrtpa", "qvuhm"}, {"dfdrcn", "Home"}}),
                    more);
    };
    const auto send = [&](const std::string& body) {
        qvtest::Request request = qvtest::Request::post(body, "application/x-www-form-urlencoded", "192.0.2.7");
        request.set("SERVER_ADDR", "192.0.2.1");
        return site->run("qvfile.exe", request);
    };
    const std::string cutMessage = "&nbsp; Failed to save the changes</TD>";
    for (const std::string fcb : {"13", "16"}) {
        // The page's own forms are smaller than this one by the padding,
        // so that a Paste from the page arrives whole.
        std::string body = formBody(inHome(fcb, {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdprn", ""},
                                                 {"fcfdcrt", "shares"}, {"pad", std::string(1000, 'p')}})) +
                           "&fcitm=074n.txt%7C";
        // Items of a kind no command acts on fill the list up to the cut.
        const size_t room = kLimit - body.size() - 6;
        const size_t fillers = room / 7 - 1;
        for (size_t i = 0; i < fillers; ++i) body += "099x%7C";
        body += "099" + std::string(room - 7 * fillers - 6, 'y') + "%7C074victim.txt";
        ASSERT_EQ(body.substr(kLimit - 6, 13), "074victim.txt");

        Response r = send(body);
        EXPECT_TRUE(r.has(cutMessage)) << fcb << r.body.substr(0, 300);
        EXPECT_EQ(hidden(r, "dfdrcn"), "Home") << fcb << ": the page stays on its folder";
        EXPECT_TRUE(hidden(r, "fcitm").empty()) << fcb << ": no clipboard handed on";
        EXPECT_FALSE(r.has("074vic")) << fcb;

        // A Paste from that page.
        Fields paste = inHome("94", {});
        for (const char* name : {"fcfdtpt", "fcfdals", "fcfdprn", "fcfdcrt", "fcitm"})
            paste = with(paste, {{name, hidden(r, name)}});
        ASSERT_LT(formBody(paste).size(), kLimit);
        send(formBody(paste));
        EXPECT_FALSE(fs::exists(home / "vic")) << fcb;
        EXPECT_FALSE(fs::exists(home / "n.txt")) << fcb;

        // The same form ending at the limit is whole: its page carries the
        // clipboard as it came.
        r = send(body.substr(0, kLimit));
        EXPECT_FALSE(r.has(cutMessage)) << fcb;
        const std::string items = hidden(r, "fcitm");
        EXPECT_EQ(items.substr(0, 9), "074n.txt|") << fcb;
        EXPECT_EQ(items.substr(items.size() - 7), "|074vic") << fcb;
    }
}

// Trees deeper than a path can name (chains made by a shell): the delete
// takes all of one, and a paste of the other copies what the paths of the
// copy can name, leaving the tree as it was, without taking the program
// down. (The copied chain has long names, so that the paths end after a
// few hundred folders: each level of a copy looks its path up anew.)
TEST_F(Commands, DeleteAndPasteOfADeepTree) {
    constexpr int kDepth = 15000;
    // In memory where a file system can be mounted: on a busy disk the
    // chains alone take a minute to make and remove.
    const qvtest::OtherFileSystem memory("area", shares);
    const fs::path area = memory.mounted() ? memory.native() : shares / "area";
    const std::string name = area.filename().string();
    const std::string longName(60, 'n');
    for (const char* top : {"deep", "kept"}) {
        fs::create_directories(area / top);
        spit(area / top / "top.txt", "top");
        qvtest::makeFolderChain(area / top, top == std::string("deep") ? "d" : longName, kDepth, [](int bottom) {
            ::close(::openat(bottom, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        });
    }
    fs::create_directories(area / "dst");
    // The programs run with the descriptors a web server's process is
    // usually given (a soft limit of 1,024): far fewer than the levels.
    struct ::rlimit kept {};
    ::getrlimit(RLIMIT_NOFILE, &kept);
    struct Restore {
        struct ::rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{kept};
    struct ::rlimit usual = kept;
    usual.rlim_cur = std::min<rlim_t>(kept.rlim_cur, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    const Fields clip = {{"fcfdtpt", "02"}, {"fcfdals", "PermAll"}, {"fcfdprn", "shares"}, {"fcfdcrt", name},
                         {"fcitm", "054kept"}};
    Response r = post(ann("94", "PermAll", "shares/" + name, "dst", clip));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.has("NAME=\"frmUpload\""));
    EXPECT_EQ(slurp(area / "dst/kept/top.txt"), "top");
    EXPECT_TRUE(fs::is_directory(area / "dst/kept" / longName / longName / longName));
    EXPECT_EQ(slurp(area / "kept/top.txt"), "top");

    r = post(ann("96", "PermAll", "shares", name, {{"ddrlst", "054deep|054dst"}}));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.has("NAME=\"frmUpload\""));
    EXPECT_FALSE(fs::exists(area / "deep"));
    EXPECT_FALSE(fs::exists(area / "dst"));
    EXPECT_EQ(slurp(area / "kept/top.txt"), "top");
    qvtest::removeTree(area / "kept");
}

TEST_F(Commands, InstallationFoldersAreOutOfReach) {
    // An administrator's root on the whole drive: the installation's own
    // folders can be neither opened, deleted nor renamed.
    site->writeAccount(1, "boss", false, {});
    const auto before = snapshot();
    Response r = post(boss("92", "All", "", "All", {{"ddrlst", "057qvinst"}}));
    EXPECT_EQ(hidden(r, "dfdrcn"), "All");
    r = post(boss("92", "All", "All", "cgi-bin", {{"ddrlst", "057qv"}}));
    EXPECT_EQ(hidden(r, "dfdrcn"), "cgi-bin");
    r = post(boss("86", "All", "All/qvinst", "cfg", {{"ddrlst", "087qvsession.key"}}));
    EXPECT_TRUE(r.has("<CENTER>Error in opening file</CENTER>"));
    EXPECT_FALSE(r.headerHas("attachment"));
    post(boss("96", "All", "", "All", {{"ddrlst", "057qvinst|057cgi-bin|057htdocs"}}));
    post(boss("95", "All", "", "All", {{"ddrlst", "057qvinst"}, {"dnwnm", "moved"}}));
    post(boss("95", "All", "All", "htdocs", {{"ddrlst", "057qv"}, {"dnwnm", "moved"}}));
    post(boss("87", "All", "All", "qvinst", {}));
    EXPECT_EQ(snapshot(), before);
    // Other folders of the drive work as usual.
    post(boss("96", "All", "", "All", {{"ddrlst", "057outside"}}));
    EXPECT_FALSE(fs::exists(root / "outside"));
}

TEST_F(Commands, PasteNeverCopiesTheInstallation) {
    // The installation's own folders, named by hand in a clipboard from an
    // administrator's root on the whole drive, are not copied out of reach
    // of their protection; the rest of a tree that holds them is.
    spit(root / "htdocs/index.htm", "welcome");
    spit(root / "htdocs/images/logo.gif", "gif");
    const Fields clip = {{"fcfdtpt", "01"}, {"fcfdals", "All"}, {"fcfdprn", ""}, {"fcfdcrt", "All"},
                         {"fcitm", "057qvinst|057QVINST|057cgi-bin|057htdocs"}};
    const Fields inside = {{"fcfdtpt", "01"}, {"fcfdals", "All"}, {"fcfdprn", "All"}, {"fcfdcrt", "qvinst"},
                           {"fcitm", "057cfg|087qvsession.key"}};
    auto before = snapshot();
    post(boss("94", "Public", "", "shares", clip));
    post(boss("94", "Public", "", "shares", inside));
    auto after = snapshot();
    std::vector<std::string> added;
    for (const auto& [path, content] : after)
        if (!before.count(path)) added.push_back(path);
    const std::vector<std::string> expected = {"data/shares/cgi-bin", "data/shares/htdocs",
                                               "data/shares/htdocs/images", "data/shares/htdocs/images/logo.gif",
                                               "data/shares/htdocs/index.htm"};
    EXPECT_EQ(added, expected);
    EXPECT_EQ(slurp(shares / "htdocs/index.htm"), "welcome");
}

} // namespace
