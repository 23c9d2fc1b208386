// Multipart form data: fields rebuilt from the parts, uploads in temporary
// files of the library's own making, saving without replacing anything.
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <random>
#include <set>

using wtstest::Env;
using wtstest::runDriver;

namespace {

// One part of a multipart body, in the form partText writes it. Every header line ends in CR LF.
struct Part {
    std::string disposition;          // the Content-Disposition value
    std::string contentType;          // "" for none
    std::string content;
    // The default {} lets the three-member brace forms used by field() and file() leave this
    // member out.
    std::vector<std::string> extraHeaders = {};
};

// Writes the delimiter line, the headers, a blank line, the content, and a closing CR LF. That
// last CR LF belongs to the next delimiter, so the content is expected back exactly as given.
std::string partText(const std::string& boundary, const Part& p) {
    std::string s = "--" + boundary + "\r\n";
    s += "Content-Disposition: " + p.disposition + "\r\n";
    if (!p.contentType.empty()) s += "Content-Type: " + p.contentType + "\r\n";
    for (const auto& h : p.extraHeaders) s += h + "\r\n";
    s += "\r\n" + p.content + "\r\n";
    return s;
}

// Closes the body with "--boundary--". An empty parts list gives only that closing line.
std::string multipart(const std::string& boundary, const std::vector<Part>& parts) {
    std::string s;
    for (const auto& p : parts) s += partText(boundary, p);
    return s + "--" + boundary + "--\r\n";
}

Part field(const std::string& name, const std::string& value) {
    return {"form-data; name=\"" + name + "\"", "", value};
}

// With no type given, a file part says application/octet-stream. An empty fileName still produces
// a filename parameter (EmptyFilesAndEmptyFileInput).
Part file(const std::string& name, const std::string& fileName, const std::string& content,
          const std::string& type = "application/octet-stream") {
    return {"form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"", type, content};
}

// The seed makes each size's bytes repeatable from run to run. Forty places are overwritten with
// the six traps in turn, and only when n > 8, so that n − t.size() stays positive for the 7-byte
// longest trap.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(gen() & 0xFF);
    // Line ends of every kind, and a false boundary, where they are hard to
    // tell from the real one.
    const std::string traps[] = {"\r\n", "\n", "\r", "\r\n--", "\r\n--XyZ", "\r\r\n"};
    for (size_t i = 0; n > 8 && i < 40; ++i) {
        const std::string& t = traps[i % 6];
        // at is at most n − t.size() − 1, so the replaced stretch always ends inside the string.
        const size_t at = gen() % (n - t.size());
        s.replace(at, t.size(), t);
    }
    return s;
}

// A snapshot of every path under root. Comparing two snapshots proves a run created or removed
// nothing.
std::set<std::string> allFiles(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        out.insert(e.path().string());
    return out;
}

// Each test gets a fresh folder with three subfolders: qvtmp is the temporary folder the program
// names, up is where uploads are saved, and systmp is TMPDIR.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Destroying the TempDir in TearDown removes the whole tree, including anything a failed
        // test left behind.
        dir_ = std::make_unique<qvtest::TempDir>("wtslob-test");
        root_ = dir_->native().string();
        mkdir((root_ + "/qvtmp").c_str(), 0700);
        mkdir((root_ + "/up").c_str(), 0700);
        mkdir((root_ + "/systmp").c_str(), 0700);
    }
    void TearDown() override { dir_.reset(); }

    Env env(const std::string& body, const std::string& boundary = kBoundary) const {
        return {{"REQUEST_METHOD", "POST"},
                {"CONTENT_TYPE", "multipart/form-data; boundary=" + boundary},
                {"CONTENT_LENGTH", std::to_string(body.size())},
                {"QUORVEL_DRIVES", "C=" + root_},
                {"TMPDIR", root_ + "/systmp"}};
    }

    // The settings the file manager makes before an upload.
    static std::vector<std::string> settings(const std::string& maxKb = "100000") {
        // Accept POST only (mode "0") with a limit of maxKb kilobytes, accept multipart, allow 15
        // uploads, and use C:\qvtmp\. These four calls fill result(0) to result(3), so a test's
        // own calls start at result(4).
        return {"SetRequestMethodB", "0", maxKb, "SpecityContentTypeB", "multipart/form-data",
                "SetMaxUploadFilesB", "15", "SetTempDirectoryB", "C:\\qvtmp\\"};
    }

    // calls is taken by value so the settings vector can be extended and returned without changing
    // the caller's copy.
    static std::vector<std::string> with(std::vector<std::string> calls,
                                         const std::vector<std::string>& more) {
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    }

    // True only when neither the program's temporary folder nor the system's holds any entry,
    // meaning no upload file was left behind.
    bool tempEmpty() const {
        return std::filesystem::is_empty(root_ + "/qvtmp") &&
               std::filesystem::is_empty(root_ + "/systmp");
    }

    static constexpr const char* kBoundary = "---------------------------7d41a3";
    std::unique_ptr<qvtest::TempDir> dir_;
    std::string root_;
};

} // namespace

TEST_F(UploadTest, FieldsAndOneFile) {
    // The file part's field value is the client's whole path, while GetUploadFileNameB keeps only
    // the last component, "r.txt".
    const std::string body = multipart(kBoundary, {field("a", "1"), file("f", "C:\\docs\\r.txt", "xyz", "text/plain")});
    const auto r = runDriver(env(body), body,
                             with(settings(), {"GetFormDataB", "a", "@null", "GetFormDataB", "f",
                                               "@null", "CountUploadFilesB", "GetUploadFileNameB",
                                               "0", "GetUploadFileSizeB", "0",
                                               "GetUploadFileTypeB", "0", "CountFormDataB",
                                               "@null", "GetRetrievedContentLengthB"}));
    EXPECT_EQ(r.result(4), "GetFormDataB=1");
    EXPECT_EQ(r.result(5), "GetFormDataB=C:\\docs\\r.txt");
    EXPECT_EQ(r.result(6), "CountUploadFilesB=1");
    EXPECT_EQ(r.result(7), "GetUploadFileNameB=r.txt");
    EXPECT_EQ(r.result(8), "GetUploadFileSizeB=3");
    EXPECT_EQ(r.result(9), "GetUploadFileTypeB=text/plain");
    // CountFormDataB counts two fields: "a" and the file input "f".
    EXPECT_EQ(r.result(10), "CountFormDataB=2");
    EXPECT_EQ(r.result(11), "GetRetrievedContentLengthB=" + std::to_string(body.size()));
    EXPECT_TRUE(tempEmpty());
}

TEST_F(UploadTest, BinaryFilesRoundTripByteExact) {
    // Sizes on either side of 16384 and 20480, plus 0 to 2 bytes. The seed changes for each size
    // so every file gets different bytes.
    const size_t sizes[] = {0, 1, 2, 20479, 20480, 20481, 65536, 16383, 16384, 16385};
    unsigned seed = 1;
    for (size_t n : sizes) {
        const std::string content = randomBytes(n, seed++);
        const std::string body = multipart(kBoundary, {field("x", "before"), file("f", "b.bin", content), field("y", "after")});
        const std::string target = "C:\\up\\f" + std::to_string(n) + ".bin";
        const auto r = runDriver(env(body), body,
                                 with(settings(), {"CountUploadFilesB", "GetUploadFileSizeB", "0",
                                                   "SaveUploadFileAsB", "0", target,
                                                   "GetFormDataB", "y", "@null"}));
        EXPECT_EQ(r.result(4), "CountUploadFilesB=1") << n;
        EXPECT_EQ(r.result(5), "GetUploadFileSizeB=" + std::to_string(n)) << n;
        EXPECT_EQ(r.result(6), "SaveUploadFileAsB=0") << n;
        EXPECT_EQ(r.result(7), "GetFormDataB=after") << n;
        // EXPECT_TRUE avoids printing binary content when the check fails.
        EXPECT_TRUE(wtstest::readFile(root_ + "/up/f" + std::to_string(n) + ".bin") == content) << n;
        // Saved with the permissions of any new file, not the private ones
        // of the temporary file.
        struct stat st{};
        ASSERT_EQ(::stat((root_ + "/up/f" + std::to_string(n) + ".bin").c_str(), &st), 0);
        // umask(0) returns the current mask, which is then put back. With a mask of 022, for
        // example, the expected mode is 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << n;
        EXPECT_TRUE(tempEmpty()) << n;
    }
}

TEST_F(UploadTest, LineEndsAtTheEdgeOfAReadPiece) {
    // Lines exactly as long as one read piece, ending in CR, LF or CR LF.
    const std::string a(16383, 'a');
    // 16383 bytes plus one line-end byte fill exactly 16384. Each case places CR, LF, or the two
    // halves of CR LF across that edge.
    const std::string contents[] = {a + "\r\nb", a + "\r", a + "\r\r\n", a + "\n", a,
                                    std::string(16384, 'c') + "\r\n", "\r\n", "\r", "\n\n"};
    for (const auto& content : contents) {
        const std::string body = multipart(kBoundary, {file("f", "e.txt", content)});
        const auto r = runDriver(env(body), body,
                                 with(settings(), {"SaveUploadFileAsB", "0", "C:\\up\\e.txt"}));
        EXPECT_EQ(r.result(4), "SaveUploadFileAsB=0");
        EXPECT_TRUE(wtstest::readFile(root_ + "/up/e.txt") == content) << content.size();
        // Removed each time, because saving never replaces a file: the next case would otherwise
        // get -4.
        std::filesystem::remove(root_ + "/up/e.txt");
    }
}

TEST_F(UploadTest, FieldValuesComeBackExactlyAsSent) {
    // Lines of 253 to 256 bytes, one longer than 16384, empty values, bare line ends, characters
    // that URL coding treats specially, and bytes outside ASCII.
    const std::string values[] = {
        "l1\r\nl2",
        std::string(254, 'x') + "\r\n" + std::string(255, 'y') + "\r\n" + std::string(256, 'z'),
        std::string(253, 'p') + "\r\nq",
        std::string(300, 'v'),
        std::string(16384, 'w') + "\r\n" + std::string(20000, 'u'),
        "",
        "\r\n",
        "\r\n\r\n",
        "only\nline\nfeeds",
        "trailing\r\n",
        "a&b=c%d+e",
        std::string("\x80\xff\x01", 3),
    };
    for (const auto& v : values) {
        // Each value both as a middle and as the last field.
        const std::string body = multipart(kBoundary, {field("v", v), field("w", v)});
        const auto r = runDriver(env(body), body,
                                 with(settings(), {"SetMaxFormDataForFileUploadB", "200",
                                                   "wts.getFormData", "v", "@null",
                                                   "wts.getFormData", "w", "@null"}));
        // Writes bytes below 0x20 or from 0x7F as upper-case \xHH, the form in which the driver
        // prints them.
        const auto escaped = [](const std::string& s) {
            std::string out;
            for (unsigned char c : s) {
                char buf[8];
                if (c < 0x20 || c >= 0x7F) {
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                } else {
                    out += char(c);
                }
            }
            return out;
        };
        EXPECT_EQ(r.result(5), "wts.getFormData=" + escaped(v)) << v.size();
        EXPECT_EQ(r.result(6), "wts.getFormData=" + escaped(v)) << v.size();
    }
}

TEST_F(UploadTest, FieldDataLimit) {
    // A limit of 1 KB is 1024 bytes. "a=" plus 1000 a's is 1002 bytes and fits.
    const std::string body = multipart(kBoundary, {field("a", std::string(1000, 'a')), field("b", std::string(100, 'b')), field("c", "c")});
    const auto r = runDriver(env(body), body,
                             with(settings(), {"SetMaxFormDataForFileUploadB", "1", "GetFormDataB",
                                               "a", "@null", "GetFormDataB", "b", "@null",
                                               "GetFormDataB", "c", "@null"}));
    EXPECT_EQ(r.result(5), "GetFormDataB=" + std::string(1000, 'a'));
    // "b=" and its value went over 1024 bytes; "c" is no longer appended.
    EXPECT_EQ(r.result(6), "GetFormDataB=" + std::string(100, 'b'));
    EXPECT_EQ(r.result(7), "GetFormDataB=");
}

TEST_F(UploadTest, EmptyFilesAndEmptyFileInput) {
    // The second file part has an empty file name and no content, yet it still counts as an
    // upload: the count is 2.
    const std::string body = multipart(kBoundary, {file("f", "empty.txt", ""), file("g", "", "")});
    const auto r = runDriver(env(body), body,
                             with(settings(), {"CountUploadFilesB", "GetUploadFileSizeB", "0",
                                               "GetUploadFileNameB", "1", "GetUploadFileSizeB",
                                               "1", "SaveUploadFileAsB", "0", "C:\\up\\empty.txt"}));
    EXPECT_EQ(r.result(4), "CountUploadFilesB=2");
    EXPECT_EQ(r.result(5), "GetUploadFileSizeB=0");
    EXPECT_EQ(r.result(6), "GetUploadFileNameB=");
    EXPECT_EQ(r.result(7), "GetUploadFileSizeB=0");
    EXPECT_EQ(r.result(8), "SaveUploadFileAsB=0");
    // Saving an empty upload still creates the target file.
    EXPECT_TRUE(std::filesystem::exists(root_ + "/up/empty.txt"));
    EXPECT_TRUE(tempEmpty());
}

TEST_F(UploadTest, MoreFilesThanAllowed) {
    std::vector<Part> parts;
    // Each part carries an extra Content-Transfer-Encoding header, which the second run shows has
    // no effect on the count.
    for (int i = 0; i < 11; ++i) {
        Part p = file("f" + std::to_string(i), "n" + std::to_string(i) + ".txt", "c" + std::to_string(i), "text/plain");
        p.extraHeaders = {"Content-Transfer-Encoding: binary"};
        parts.push_back(p);
    }
    const std::string body = multipart(kBoundary, parts);
    // The default of 10 uploads.
    auto r = runDriver(env(body), body,
                       {"SetRequestMethodB", "0", "1000", "SpecityContentTypeB",
                        "multipart/form-data", "SetTempDirectoryB", "C:\\qvtmp",
                        "CountUploadFilesB", "GetUploadFileNameB", "9", "GetUploadFileNameB", "10",
                        "SaveUploadFileAsB", "10", "C:\\up\\x", "GetFormDataB", "f10", "@null"});
    EXPECT_EQ(r.result(3), "CountUploadFilesB=10");
    EXPECT_EQ(r.result(4), "GetUploadFileNameB=n9.txt");
    EXPECT_EQ(r.result(5), "GetUploadFileNameB=");
    EXPECT_EQ(r.result(6), "SaveUploadFileAsB=-1");
    // The refused upload's field still stands.
    EXPECT_EQ(r.result(7), "GetFormDataB=n10.txt");
    EXPECT_TRUE(tempEmpty());

    // One allowed: the headers of the other uploads change nothing.
    r = runDriver(env(body), body,
                  {"SetRequestMethodB", "0", "1000", "SpecityContentTypeB", "multipart/form-data",
                   "SetMaxUploadFilesB", "1", "SetTempDirectoryB", "C:\\qvtmp", "CountUploadFilesB",
                   "GetUploadFileTypeB", "0", "GetUploadFileSizeB", "0", "GetUploadFileSizeB", "1"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.result(4), "CountUploadFilesB=1");
    EXPECT_EQ(r.result(5), "GetUploadFileTypeB=text/plain");
    EXPECT_EQ(r.result(6), "GetUploadFileSizeB=2");
    EXPECT_EQ(r.result(7), "GetUploadFileSizeB=0");
    EXPECT_TRUE(tempEmpty());
}

TEST_F(UploadTest, SavingNeverReplacesAFile) {
    wtstest::writeFile(root_ + "/up/taken.txt", "keep me");
    const std::string body = multipart(kBoundary, {file("f", "a.txt", "new bytes"), file("g", "b.txt", "more")});
    // -4 comes from an existing target in any letter case and from a missing folder, -2 from an
    // upload already saved, -1 from indexes 2 and -1, and -5 from an @null index and from a blank
    // path. The path with '/' separators works.
    const auto r = runDriver(env(body), body,
                             with(settings(), {"SaveUploadFileAsB", "0", "C:\\up\\taken.txt",
                                               "SaveUploadFileAsB", "0", "C:\\UP\\TAKEN.TXT",
                                               "SaveUploadFileAsB", "0", "C:\\missing\\a.txt",
                                               "SaveUploadFileAsB", "0", "C:\\up\\a.txt",
                                               "SaveUploadFileAsB", "0", "C:\\up\\a2.txt",
                                               "CountUploadFilesB", "SaveUploadFileAsB", "2",
                                               "C:\\up\\c.txt", "SaveUploadFileAsB", "-1",
                                               "C:\\up\\c.txt", "SaveUploadFileAsB", "@null",
                                               "C:\\up\\c.txt", "SaveUploadFileAsB", "1", " ",
                                               "wts.saveUploadFileAs", "1", "C:/up/b.txt"}));
    EXPECT_EQ(r.result(4), "SaveUploadFileAsB=-4");
    EXPECT_EQ(r.result(5), "SaveUploadFileAsB=-4");
    EXPECT_EQ(r.result(6), "SaveUploadFileAsB=-4");
    EXPECT_EQ(r.result(7), "SaveUploadFileAsB=0");
    EXPECT_EQ(r.result(8), "SaveUploadFileAsB=-2");
    // Index 0 is saved: the complete uploads from the start are none.
    EXPECT_EQ(r.result(9), "CountUploadFilesB=0");
    EXPECT_EQ(r.result(10), "SaveUploadFileAsB=-1");
    EXPECT_EQ(r.result(11), "SaveUploadFileAsB=-1");
    EXPECT_EQ(r.result(12), "SaveUploadFileAsB=-5");
    EXPECT_EQ(r.result(13), "SaveUploadFileAsB=-5");
    EXPECT_EQ(r.result(14), "wts.saveUploadFileAs=0");
    EXPECT_EQ(wtstest::readFile(root_ + "/up/taken.txt"), "keep me");
    EXPECT_EQ(wtstest::readFile(root_ + "/up/a.txt"), "new bytes");
    EXPECT_EQ(wtstest::readFile(root_ + "/up/b.txt"), "more");
    EXPECT_TRUE(tempEmpty());
}

// A bare name is saved in the process's current folder (the folder a
// program made current for the call), with the rules of a whole path: the
// name as Windows keeps it, never over an entry of any letter case, never
// through a link. A text with a separator or a step up is no bare name and,
// with no drive of the table, names nothing.
TEST_F(UploadTest, ABareNameIsSavedInTheCurrentFolder) {
    const std::string up = root_ + "/up";
    mkdir((up + "/sub").c_str(), 0700);
    wtstest::writeFile(up + "/taken.txt", "keep me");
    // A dangling link to a file that does not exist in systmp. Following it would create
    // systmp/led.txt, which would break both the snapshot check and tempEmpty.
    symlink((root_ + "/systmp/led.txt").c_str(), (up + "/link.txt").c_str());
    struct Case {
        std::string name;
        std::string in;     // the current folder
        std::string result; // of SaveUploadFileAsB
        std::string saved;  // where the bytes are then ("" none)
    } cases[] = {
        {"new.txt", up, "0", up + "/new.txt"},
        {"dots.txt. ", up, "0", up + "/dots.txt"},
        {"TAKEN.TXT", up, "-4", ""},
        {"link.txt", up, "-4", ""},
        {"sub", up, "-4", ""},
        {"..", up + "/sub", "-4", ""},
        {"..\\up.txt", up + "/sub", "-4", ""},
        {"../up.txt", up + "/sub", "-4", ""},
        {"sub\\in.txt", up, "-4", ""},
        {"./here.txt", up, "-4", ""},
    };
    for (const auto& c : cases) {
        // A new snapshot each time, because a successful case adds its file.
        const auto before = allFiles(root_);
        const std::string body = multipart(kBoundary, {file("f", "a.txt", "new bytes")});
        wtstest::Options in;
        in.workDir = c.in;
        const auto r = runDriver(env(body), body, with(settings(), {"SaveUploadFileAsB", "0", c.name}), in);
        EXPECT_EQ(r.result(4), "SaveUploadFileAsB=" + c.result) << c.name;
        auto after = allFiles(root_);
        if (!c.saved.empty()) {
            EXPECT_EQ(wtstest::readFile(c.saved), "new bytes") << c.name;
            // erase returns 1 only if the saved path exists now. Once it is removed, after must
            // equal before, which means nothing else was created or changed.
            EXPECT_EQ(after.erase(c.saved), 1u) << c.name;
        }
        EXPECT_EQ(after, before) << c.name;
        EXPECT_EQ(wtstest::readFile(up + "/taken.txt"), "keep me");
        EXPECT_TRUE(tempEmpty()) << c.name;
    }
}

// A path holding a NUL is refused whole, through either face: cut at the
// NUL it would name another file (here one that is free).
TEST_F(UploadTest, SavingRefusesAPathWithANul) {
    const std::string body = multipart(kBoundary, {file("f", "a.txt", "bytes")});
    const auto r = runDriver(env(body), body,
                             with(settings(), {"SaveUploadFileAsB", "0", "C:\\up\\cut.txt\\x00.txt",
                                               "SaveUploadFileAsB", "0", "C:\\up\\cut\\x00\\a.txt",
                                               "wts.saveUploadFileAs", "0", "C:\\up\\cut.txt\\x00",
                                               "SaveUploadFileAsB", "0", "\\x00C:\\up\\cut.txt",
                                               "SaveUploadFileAsB", "0", " \\x00C:\\up\\cut.txt",
                                               "SaveUploadFileAsB", "0", "C:\\up\\whole.txt"}));
    EXPECT_EQ(r.result(4), "SaveUploadFileAsB=-4");
    EXPECT_EQ(r.result(5), "SaveUploadFileAsB=-4");
    EXPECT_EQ(r.result(6), "wts.saveUploadFileAs=-4");
    // Blank up to the NUL: missing, as before.
    EXPECT_EQ(r.result(7), "SaveUploadFileAsB=-5");
    EXPECT_EQ(r.result(8), "SaveUploadFileAsB=-5");
    EXPECT_EQ(r.result(9), "SaveUploadFileAsB=0");
    // Only whole.txt exists, so no shortened form of the paths with a NUL was created either.
    EXPECT_EQ(allFiles(root_ + "/up"), std::set<std::string>{root_ + "/up/whole.txt"});
    EXPECT_EQ(wtstest::readFile(root_ + "/up/whole.txt"), "bytes");
    EXPECT_TRUE(tempEmpty());
}

TEST_F(UploadTest, HostileNamesCreateNothingOutsideTheTemporaryFolder) {
    wtstest::writeFile(root_ + "/victim.txt", "original");
    const auto before = allFiles(root_);
    // Boundaries with dots and slashes, and names that step up or start at the root, run alongside
    // a 400-character name.
    const std::string boundaries[] = {"../../..", "/../victim.txt", "x/../../victim"};
    const std::string names[] = {"../../victim.txt", "..\\..\\victim.txt", "/etc/passwd",
                                 std::string(400, 'n') + ".txt"};
    for (const auto& b : boundaries) {
        std::vector<Part> parts;
        for (const auto& n : names) parts.push_back(file("f", n, "evil"));
        const std::string body = multipart(b, parts);
        const auto r = runDriver(env(body, b), body,
                                 with(settings(), {"CountUploadFilesB", "GetUploadFileNameB", "0",
                                                   "GetUploadFileNameB", "3"}));
        EXPECT_EQ(r.result(4), "CountUploadFilesB=4") << b;
        // The stored name keeps only the last component ("victim.txt"). The 400-character name is
        // cut to 255 characters, which leaves only n's.
        EXPECT_EQ(r.result(5), "GetUploadFileNameB=victim.txt") << b;
        EXPECT_EQ(r.result(6), "GetUploadFileNameB=" + std::string(255, 'n')) << b;
        // The unchanged snapshot shows that every temporary file was removed and nothing was
        // written outside it.
        EXPECT_EQ(allFiles(root_), before) << b;
        EXPECT_EQ(wtstest::readFile(root_ + "/victim.txt"), "original");
    }
}

TEST_F(UploadTest, TemporaryFilesGoWhenTheProgramDoesNotSave) {
    // Complete uploads, and one cut off by the end of the body.
    const std::string content = randomBytes(50000, 7);
    std::string body = multipart(kBoundary, {file("f", "a.bin", content), file("g", "b.bin", content)});
    // The last 30000 bytes are dropped while CONTENT_LENGTH still announces the whole body. The
    // second file is cut off, so only the first upload counts.
    const std::string cut = body.substr(0, body.size() - 30000);
    const auto r = runDriver(env(body), cut, with(settings(), {"CountUploadFilesB"}));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.result(4), "CountUploadFilesB=1");
    EXPECT_TRUE(tempEmpty());

    // Without a folder of the program's, the system's temporary folder.
    const auto r2 = runDriver(env(body), body,
                              {"SetRequestMethodB", "0", "1000", "SpecityContentTypeB",
                               "multipart/form-data", "CountUploadFilesB", "SaveUploadFileAsB",
                               "1", "C:\\up\\b.bin"});
    EXPECT_EQ(r2.result(2), "CountUploadFilesB=2");
    EXPECT_EQ(r2.result(3), "SaveUploadFileAsB=0");
    EXPECT_TRUE(wtstest::readFile(root_ + "/up/b.bin") == content);
    EXPECT_TRUE(tempEmpty());
}

namespace {

// True when the process holds a file open in the folder (named or not).
bool holdsFileIn(pid_t pid, const std::string& folder) {
    std::error_code ec;
    // A process that has ended makes the iterator fail through ec, and the result is false.
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        // On Linux the link of a deleted file still begins with its folder's path (followed by "
        // (deleted)"), so the prefix check also finds files that no longer have a name.
        if (target.rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

} // namespace

TEST_F(UploadTest, AProcessKilledAtAnyPointLeavesNoTemporaryFile) {
    // The web server ends the program of a client that went away halfway:
    // whenever that happens, nothing of the upload may stay on the disk.
    const std::string content = randomBytes(300000, 11);
    const std::string body = multipart(kBoundary, {file("f", "a.bin", content), file("g", "b.bin", content)});
    const std::vector<std::string> calls = with(settings(), {"CountUploadFilesB"});
    // The three cut points fall inside the first file, inside the second, and just before the
    // closing delimiter.
    for (const size_t sent : {size_t(100000), size_t(350000), body.size() - 40}) {
        std::vector<std::string> args{WTSLOB_DRIVER};
        args.insert(args.end(), calls.begin(), calls.end());
        std::vector<std::string> envStrings;
        for (const auto& [k, v] : env(body)) envStrings.push_back(k + "=" + v);
        int in[2];
        // The child reads the body from this pipe.
        ASSERT_EQ(::pipe(in), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<char*> argv, envp;
            for (auto& a : args) argv.push_back(a.data());
            for (auto& e : envStrings) envp.push_back(e.data());
            argv.push_back(nullptr);
            envp.push_back(nullptr);
            ::dup2(in[0], 0);
            ::close(in[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ASSERT_EQ(::write(in[1], body.data(), sent), ssize_t(sent));
        // Killed once the upload is being written (the body's rest never comes).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!holdsFileIn(pid, root_ + "/qvtmp") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(holdsFileIn(pid, root_ + "/qvtmp")) << sent;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(in[1]);
        EXPECT_TRUE(WIFSIGNALED(status)) << sent;
        EXPECT_TRUE(tempEmpty()) << "after " << sent << " of " << body.size() << " bytes";
    }
}

TEST_F(UploadTest, UploadOverTheFormLimitNeverCompletes) {
    // settings("2") limits the body to 2048 bytes. The 5000-byte file starts inside that limit and
    // is cut off, and "late.bin" never arrives.
    const std::string body = multipart(kBoundary, {field("a", "1"), file("f", "big.bin", randomBytes(5000, 3)), file("g", "late.bin", "x")});
    const auto r = runDriver(env(body), body,
                             with(settings("2"), {"CountUploadFilesB", "GetUploadFileSizeB", "0",
                                                  "SaveUploadFileAsB", "0", "C:\\up\\big.bin",
                                                  "SaveUploadFileAsB", "1", "C:\\up\\late.bin",
                                                  "GetFormDataB", "a", "@null",
                                                  "GetRetrievedContentLengthB"}));
    // A cut-off upload does not count and reports size 0. Saving it or the missing second upload
    // gives -2, yet field "a", read before the cut, remains.
    EXPECT_EQ(r.result(4), "CountUploadFilesB=0");
    EXPECT_EQ(r.result(5), "GetUploadFileSizeB=0");
    EXPECT_EQ(r.result(6), "SaveUploadFileAsB=-2");
    EXPECT_EQ(r.result(7), "SaveUploadFileAsB=-2");
    EXPECT_EQ(r.result(8), "GetFormDataB=1");
    EXPECT_EQ(r.result(9), "GetRetrievedContentLengthB=2048");
    EXPECT_FALSE(std::filesystem::exists(root_ + "/up/big.bin"));
    EXPECT_TRUE(tempEmpty());
}

// A header line longer than the reader keeps (8 KB) loses its end: a file
// name read from the part that came would name another file ("victim.txt"
// of "victim.txt.exe", less the quote the cut took). A cut header line
// makes the form not whole, and the upload it belongs to never completes;
// the files of whole parts around it are read as ever. A line of exactly
// the limit is whole.
TEST_F(UploadTest, AHeaderLineCutAtItsLimitMakesTheFormNotWhole) {
    // The header-line limit, 8192 bytes, against which the file names below are sized.
    constexpr size_t kMaxHeaderLine = 8192;
    // A disposition whose header line is `size` bytes long, its file name
    // ending in `name`.
    const auto lineOf = [](size_t size, const std::string& name) {
        const std::string head = "Content-Disposition: form-data; name=\"f\"; filename=\"C:\\";
        const std::string folder(size - head.size() - 1 - name.size() - 1, 'd');
        return head.substr(21) + folder + "\\" + name + "\"";
    };
    struct Case {
        std::string what;
        Part part;
        bool whole;
    } cases[] = {
        // The first kMaxHeaderLine bytes end in "victim.txt.".
        {"a file name cut short", {lineOf(kMaxHeaderLine + 4, "victim.txt.exe"), "text/plain", "payload"}, false},
        {"a long header line of the file part",
         {"form-data; name=\"f\"; filename=\"ok.txt\"", "text/plain", "payload",
          {"X-Note: " + std::string(kMaxHeaderLine, 'n')}},
         false},
        {"a header line of exactly the limit", {lineOf(kMaxHeaderLine, "victim.txt"), "text/plain", "payload"}, true},
    };
    // These asserts check the sizing: case 0's first 8192 bytes end in "victim.txt.", and case 2's
    // line is exactly 8192 bytes.
    ASSERT_EQ(("Content-Disposition: " + cases[0].part.disposition).substr(kMaxHeaderLine - 11, 11), "victim.txt.");
    ASSERT_EQ(("Content-Disposition: " + cases[2].part.disposition).size(), kMaxHeaderLine);
    for (const auto& c : cases) {
        const std::string body = multipart(kBoundary, {file("g", "before.txt", "one"), c.part, field("a", "1"),
                                                       file("h", "after.txt", "two")});
        // The saved name carries the case's index (pointer difference), so no case can fail only
        // because an earlier one already saved its file.
        const std::string saved = "saved" + std::to_string(&c - cases);
        const auto r = runDriver(env(body), body,
                                 with(settings(), {"CountUploadFilesB", "GetUploadFileNameB", "1",
                                                   "SaveUploadFileAsB", "1", "C:\\up\\" + saved,
                                                   "GetRetrievedContentLengthB", "GetUploadFileNameB", "2"}));
        if (c.whole) {
            EXPECT_EQ(r.result(4), "CountUploadFilesB=3") << c.what;
            EXPECT_EQ(r.result(6), "SaveUploadFileAsB=0") << c.what;
            EXPECT_EQ(r.result(7), "GetRetrievedContentLengthB=" + std::to_string(body.size())) << c.what;
            continue;
        }
        // Only before.txt is counted, because the count stops at the first upload that did not
        // complete. Index 1 has no name and cannot be saved, the read ended before the body did,
        // and index 2 still names after.txt.
        EXPECT_EQ(r.result(4), "CountUploadFilesB=1") << c.what;
        EXPECT_EQ(r.result(5), "GetUploadFileNameB=") << c.what;
        EXPECT_EQ(r.result(6), "SaveUploadFileAsB=-2") << c.what;
        EXPECT_NE(r.result(7), "GetRetrievedContentLengthB=" + std::to_string(body.size())) << c.what;
        EXPECT_EQ(r.result(8), "GetUploadFileNameB=after.txt") << c.what;
        EXPECT_FALSE(std::filesystem::exists(root_ + "/up/" + saved)) << c.what;
        EXPECT_TRUE(tempEmpty()) << c.what;
    }
}

TEST_F(UploadTest, MixedPartHoldsTwoFiles) {
    const std::string inner = "BbC04y";
    // A multipart/mixed part with its own boundary, holding two attachments.
    std::string mixed = "--" + inner + "\r\nContent-Disposition: attachment; filename=\"one.txt\"\r\n"
                        "Content-Type: text/plain\r\n\r\nfirst\r\n"
                        "--" + inner + "\r\nContent-Disposition: attachment; filename=\"two.gif\"\r\n"
                        "Content-Type: image/gif\r\n\r\nGIF89a\r\n--" + inner + "--";
    Part outer = {"form-data; name=\"files\"", "multipart/mixed; boundary=" + inner, mixed};
    const std::string body = multipart(kBoundary, {field("a", "1"), outer, field("b", "2")});
    const auto r = runDriver(env(body), body,
                             with(settings(), {"CountUploadFilesB", "GetUploadFileNameB", "0",
                                               "GetUploadFileNameB", "1", "GetUploadFileTypeB",
                                               "1", "GetFormDataB", "files", "@null",
                                               "CountFormDataB", "files", "GetFormDataB", "b",
                                               "@null", "SaveUploadFileAsB", "0",
                                               "C:\\up\\one.txt"}));
    // The two attachments become uploads 0 and 1. The field "files" counts once but has an empty
    // value, and the field "b" after the part is still read.
    EXPECT_EQ(r.result(4), "CountUploadFilesB=2");
    EXPECT_EQ(r.result(5), "GetUploadFileNameB=one.txt");
    EXPECT_EQ(r.result(6), "GetUploadFileNameB=two.gif");
    EXPECT_EQ(r.result(7), "GetUploadFileTypeB=image/gif");
    EXPECT_EQ(r.result(8), "GetFormDataB=");
    EXPECT_EQ(r.result(9), "CountFormDataB=1");
    EXPECT_EQ(r.result(10), "GetFormDataB=2");
    EXPECT_EQ(r.result(11), "SaveUploadFileAsB=0");
    EXPECT_EQ(wtstest::readFile(root_ + "/up/one.txt"), "first");
    EXPECT_TRUE(tempEmpty());
}

TEST_F(UploadTest, OddForms) {
    // A field name with '&' upsets the pairs; uploads stay available.
    std::string body = multipart(kBoundary, {field("a&b", "1"), file("f", "r.txt", "xyz")});
    auto r = runDriver(env(body), body,
                       with(settings(), {"GetFormDataB", "f", "@null", "CountUploadFilesB"}));
    EXPECT_EQ(r.result(4), "GetFormDataB=");
    EXPECT_EQ(r.result(5), "CountUploadFilesB=1");

    // An empty form.
    body = "--" + std::string(kBoundary) + "--\r\n";
    r = runDriver(env(body), body,
                  with(settings(), {"GetFormDataB", "", "@null", "CountUploadFilesB"}));
    EXPECT_EQ(r.result(4), "GetFormDataB=");
    EXPECT_EQ(r.result(5), "CountUploadFilesB=0");

    // No boundary: no fields, no uploads.
    body = multipart(kBoundary, {field("a", "1")});
    Env e = env(body);
    e["CONTENT_TYPE"] = "multipart/form-data";
    r = runDriver(e, body, with(settings(), {"GetFormDataB", "a", "@null", "CountUploadFilesB"}));
    EXPECT_EQ(r.result(4), "GetFormDataB=");
    EXPECT_EQ(r.result(5), "CountUploadFilesB=0");

    // Multipart bodies are read only when a declared type lets them.
    body = multipart(kBoundary, {field("a", "1")});
    // Without the settings, multipart is not a declared type and nothing is read.
    r = runDriver(env(body), body, {"GetFormDataB", "a", "@null"});
    EXPECT_EQ(r.result(0), "GetFormDataB=");

    // Upload getters with a blank index do not parse: settings still act.
    r = runDriver(env(body), body,
                  {"GetUploadFileNameB", " ", "SpecityContentTypeB", "multipart/form-data",
                   "GetFormDataB", "a", "@null"});
    EXPECT_EQ(r.result(0), "GetUploadFileNameB=");
    EXPECT_EQ(r.result(2), "GetFormDataB=1");
}

TEST_F(UploadTest, CxxFace) {
    const std::string body = multipart(kBoundary, {file("f", "C:\\x\\w.txt", "hello")});
    // Three setup calls, so wts.countUploadFiles is result(3). The C++ interface also keeps only
    // "w.txt" from the client's path.
    const auto r = runDriver(env(body), body,
                             {"SetRequestMethodB", "0", "100", "SpecityContentTypeB",
                              "multipart/form-data", "wts.setTempDirectory", "C:\\qvtmp",
                              "wts.countUploadFiles", "wts.getUploadFileName", "0",
                              "wts.getUploadFileSize", "0", "wts.saveUploadFileAs", "0",
                              "C:\\up\\w.txt"});
    EXPECT_EQ(r.result(3), "wts.countUploadFiles=1");
    EXPECT_EQ(r.result(4), "wts.getUploadFileName=w.txt");
    EXPECT_EQ(r.result(5), "wts.getUploadFileSize=5");
    EXPECT_EQ(r.result(6), "wts.saveUploadFileAs=0");
    EXPECT_EQ(wtstest::readFile(root_ + "/up/w.txt"), "hello");
}

TEST_F(UploadTest, BoundaryLookalikesStayInTheFile) {
    const std::string m = "--" + std::string(kBoundary);
    // Lines that begin like the boundary line, or hold it after something
    // else than a line end, are content.
    const std::string contents[] = {
        "a\r\n" + m + "x\r\nb",
        m + " \r\nb",
        "a\r\n" + m + "--x\r\n",
        "a\r\n-" + m.substr(1, 10) + "\r\nb",
        "a\r" + m + "\r\nb",
        "a\r\n" + m + "\r\r\nb",
        "a\r\n" + m.substr(0, m.size() - 1) + "\r\nb",
        "a\r\n" + m + "-\r\nb",
        "a\r\r\n",
        "a\n",
    };
    for (const std::string& content : contents) {
        const std::string body = multipart(kBoundary, {file("f", "l.bin", content), field("after", "2")});
        const auto r = runDriver(env(body), body,
                                 with(settings(), {"SaveUploadFileAsB", "0", "C:\\up\\l.bin", "GetFormDataB", "after",
                                                   "@null"}));
        ASSERT_EQ(r.result(4), "SaveUploadFileAsB=0") << content;
        EXPECT_EQ(r.result(5), "GetFormDataB=2") << content;
        EXPECT_TRUE(wtstest::readFile(root_ + "/up/l.bin") == content) << content;
        std::filesystem::remove(root_ + "/up/l.bin");
    }
    // A line feed alone before the boundary line ends the content too, and
    // belongs to the boundary.
    for (const auto& [content, stored] : {std::pair<std::string, std::string>{"a\n", "a"}, {"a\r\r\n", "a\r"}, {"\n", ""}}) {
        const std::string body = "--" + std::string(kBoundary) +
                                 "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"l.bin\"\r\n\r\n" + content +
                                 "--" + kBoundary + "--\r\n";
        const auto r = runDriver(env(body), body, with(settings(), {"SaveUploadFileAsB", "0", "C:\\up\\l.bin"}));
        ASSERT_EQ(r.result(4), "SaveUploadFileAsB=0") << content;
        EXPECT_TRUE(wtstest::readFile(root_ + "/up/l.bin") == stored) << content;
        std::filesystem::remove(root_ + "/up/l.bin");
    }
    // The boundary in other letters ends the content, as a boundary line does.
    std::string upper = kBoundary;
    // The boundary in capitals ends the file after "x", so the delimiter is matched without case.
    for (auto& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    const std::string body = multipart(kBoundary, {file("f", "u.bin", "x\r\n--" + upper + "\r\ny"), field("after", "2")});
    const auto r = runDriver(env(body), body,
                             with(settings(), {"SaveUploadFileAsB", "0", "C:\\up\\u.bin"}));
    EXPECT_EQ(r.result(4), "SaveUploadFileAsB=0");
    EXPECT_EQ(wtstest::readFile(root_ + "/up/u.bin"), "x");
}

TEST_F(UploadTest, MemoryStaysTheSameForAnySize) {
    long rss[2] = {0, 0};
    // 1 MB and 48 MB files. A peak that grows by less than 4096 KB shows that memory does not grow
    // with the upload's size.
    const size_t sizes[2] = {1u << 20, 48u << 20};
    for (int i = 0; i < 2; ++i) {
        const std::string content = randomBytes(sizes[i], unsigned(i + 40));
        const std::string body = multipart(kBoundary, {file("f", "big.bin", content)});
        const auto r = runDriver(env(body), body,
                                 with(settings(), {"SaveUploadFileAsB", "0", "C:\\up\\big" + std::to_string(i),
                                                   "@peakMemoryKb"}));
        ASSERT_EQ(r.result(4), "SaveUploadFileAsB=0");
        EXPECT_EQ(std::filesystem::file_size(root_ + "/up/big" + std::to_string(i)), sizes[i]);
        ASSERT_EQ(r.result(5).rfind("@peakMemoryKb=", 0), 0u) << r.result(5);
        // "@peakMemoryKb=" is 14 characters, so substr(14) is the number.
        rss[i] = std::stol(r.result(5).substr(14));
    }
    EXPECT_LT(rss[1] - rss[0], 4096) << rss[0] << " KB for 1 MB, " << rss[1] << " KB for 48 MB";
}

// A small file system of the test's own over the temporary folder: root may
// mount one where the system lets it.
class FullDiskUploadTest : public UploadTest {
protected:
    void SetUp() override {
        UploadTest::SetUp();
        // A 1 MB tmpfs over qvtmp, with the 0700 mode of the other folders. Mount errors are
        // silenced.
        const std::string cmd = "mount -t tmpfs -o size=1m,mode=0700 qvtest-full '" + root_ + "/qvtmp' 2>/dev/null";
        // Mounting is tried only as root, and mounted_ records success so TearDown unmounts only
        // what was mounted.
        mounted_ = ::geteuid() == 0 && std::system(cmd.c_str()) == 0;
    }
    void TearDown() override {
        // umount -l detaches the file system even if something still holds it.
        if (mounted_) std::system(("umount -l '" + root_ + "/qvtmp'").c_str());
        UploadTest::TearDown();
    }
    bool mounted_ = false;
};

TEST_F(FullDiskUploadTest, AFileTheDiskCannotTakeIsListedAndTheNextOnesAreTaken) {
    if (!mounted_) GTEST_SKIP() << "no small file system could be mounted here";
    const std::string big = randomBytes(3u << 20, 51), small = randomBytes(1024, 52);
    // The 3 MB file cannot fit in 1 MB, while the 1024-byte file and the empty third upload can.
    const std::string body = multipart(kBoundary, {file("file1", "C:\\a\\big.bin", big), field("x", "1"),
                                                   file("file2", "small.bin", small), file("file3", "", "")});
    const auto r = runDriver(env(body), body,
                             with(settings(), {"CountUploadFilesB", "GetUploadFileNameB", "0", "GetUploadFileSizeB",
                                               "0", "SaveUploadFileAsB", "0", "C:\\up\\big.bin", "GetUploadFileNameB",
                                               "1", "SaveUploadFileAsB", "1", "C:\\up\\small.bin", "GetFormDataB",
                                               "x", "@null"}));
    // Unlike a cut header, a full disk does not stop the count: big.bin is listed with size 0 and
    // cannot be saved (-2), and the uploads after it are taken and counted.
    EXPECT_EQ(r.result(4), "CountUploadFilesB=3");
    EXPECT_EQ(r.result(5), "GetUploadFileNameB=big.bin");
    EXPECT_EQ(r.result(6), "GetUploadFileSizeB=0");
    EXPECT_EQ(r.result(7), "SaveUploadFileAsB=-2");
    EXPECT_EQ(r.result(8), "GetUploadFileNameB=small.bin");
    EXPECT_EQ(r.result(9), "SaveUploadFileAsB=0");
    EXPECT_EQ(r.result(10), "GetFormDataB=1");
    EXPECT_FALSE(std::filesystem::exists(root_ + "/up/big.bin"));
    EXPECT_TRUE(wtstest::readFile(root_ + "/up/small.bin") == small);
    EXPECT_TRUE(tempEmpty());
}
