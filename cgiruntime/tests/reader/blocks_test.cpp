// The multipart reader in this process, its input read in blocks of every
// size from the smallest it takes on: wherever a block ends (inside the
// boundary line, between the CR and the LF before it, right after a file's
// last byte, inside a line that only looks like the boundary), every file
// is stored exactly as sent and the fields after it are read.
#include "wtslob_internal.h"

#include "platform/file.h"
#include "platform/system.h"
#include "qvtest/install.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using wtslob::CgiRequest;

const fs::path& kDrive = qvtest::ownDriveC();  // before anything reads the drive table

// What the reader made of a body: the files saved (in order) and a field.
struct Outcome {
    int32_t count = 0;
    std::vector<std::string> files;
    std::string after;
};

// Standard input is a pipe that a child process writes the body into, piece
// by piece with a short pause after each, as a web server passes a body on:
// a read comes back with what has come, cut where a piece ends.
class PipedInput {
public:
    PipedInput(const std::string& body, const std::vector<size_t>& cuts) {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("pipe");
        writer_ = ::fork();
        if (writer_ < 0) throw std::runtime_error("fork");
        if (writer_ == 0) {
            ::close(ends[0]);
            size_t at = 0;
            for (size_t cut : cuts) {
                cut = std::min(cut, body.size());
                if (cut <= at) continue;
                if (::write(ends[1], body.data() + at, cut - at) != ssize_t(cut - at)) ::_exit(1);
                at = cut;
                ::usleep(1500);
            }
            if (at < body.size() && ::write(ends[1], body.data() + at, body.size() - at) != ssize_t(body.size() - at))
                ::_exit(1);
            ::_exit(0);
        }
        ::close(ends[1]);
        savedInput_ = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
    }
    ~PipedInput() {
        ::dup2(savedInput_, STDIN_FILENO);
        ::close(savedInput_);
        int status = 0;
        ::waitpid(writer_, &status, 0);
    }

private:
    pid_t writer_ = -1;
    int savedInput_ = -1;
};

// block 0: the reader's own block size. With cuts, the body comes through a
// pipe in pieces that end there (PipedInput).
Outcome read(const std::string& boundary, const std::string& body, size_t block,
             const std::vector<size_t>& cuts = {}) {
    fs::create_directories(kDrive / "qvtmp");
    fs::remove_all(kDrive / "up");
    fs::create_directories(kDrive / "up");
    platform::setEnvironment("REQUEST_METHOD", "POST");
    platform::setEnvironment("CONTENT_TYPE", "multipart/form-data; boundary=" + boundary);
    platform::setEnvironment("CONTENT_LENGTH", std::to_string(body.size()));
    platform::removeEnvironment("QUERY_STRING");
    std::optional<PipedInput> piped;
    if (!cuts.empty()) piped.emplace(body, cuts);
    else EXPECT_TRUE(platform::setStandardInput(body));
    wtslob::setMultipartReadSize(block);
    Outcome out;
    {
        CgiRequest r;
        r.specifyContentType(std::string("multipart/form-data"));
        r.setContentLength(std::string("0"));
        r.setMaxUploadFiles(std::string("15"));
        r.setTempDirectory(std::string("C:\\qvtmp"));
        r.ensureParsed();
        out.count = r.countUploadFiles();
        for (int32_t i = 0; i < out.count; ++i) {
            const std::string path = "C:\\up\\f" + std::to_string(i);
            EXPECT_EQ(r.saveUploadFileAs(std::to_string(i), path), 0);
            out.files.push_back(qvtest::readFile(kDrive / "up" / ("f" + std::to_string(i))));
        }
        bool raw = false;
        out.after = r.getFormData(std::string("after"), std::string("1"), raw);
    }
    wtslob::setMultipartReadSize(0);
    EXPECT_TRUE(fs::is_empty(kDrive / "qvtmp"));
    return out;
}

std::string filePart(const std::string& boundary, const std::string& name, const std::string& content) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + name +
           ".bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

// Random bytes of the given size with a line that only looks like the
// boundary line (the marker and then `more`) every `every` bytes.
std::string withLookalikes(size_t size, const std::string& boundary, const std::string& more, unsigned seed,
                           size_t first, size_t every) {
    std::mt19937 gen(seed);
    std::string content(size, '\0');
    for (auto& c : content) c = char(gen() & 0xff);
    const std::string lookalike = "\r\n--" + boundary + more + "\r\n";
    for (size_t at = first; at + 40 < content.size(); at += every) content.replace(at, lookalike.size(), lookalike);
    return content;
}

} // namespace

TEST(MultipartBlocks, FilesAreExactWhereverABlockEnds) {
    const std::string b = "b7";
    // Endings of a file's content that put a CR, a LF, dashes or a line much
    // like the boundary line right before the real one.
    const std::string tails[] = {"",          "\r",           "\n",          "\r\n",         "\r\r",
                                 "\n\n",      "--b7x",        "\r\n--b7x",   "\r\n--b7-",    "\r\n--b7--x",
                                 "\n---b7",   "\r--b7\r\n",   "\r\n--b7\r\r\n", "\r\n--b",   "\r\n--b7--\r",
                                 "\r\n--B7x", "\r\n--b7 \r\n"};
    std::mt19937 gen(5);
    const std::string letters = "ab\r\n-";  // no line of them can be the boundary line
    int runs = 0;
    for (const std::string& tail : tails) {
        for (size_t lead = 0; lead <= 9; lead += 3) {
            std::string content;
            for (size_t i = 0; i < lead; ++i) content += letters[gen() % letters.size()];
            content += tail;
            const std::string body = "preamble\r\n" + filePart(b, "one", content) + filePart(b, "two", content) +
                                     "--" + b + "\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\n2\r\n--" +
                                     b + "--\r\nepilogue";
            for (size_t block = 1; block <= 48; ++block) {
                const Outcome o = read(b, body, block);
                ASSERT_EQ(o.count, 2) << "tail " << tail.size() << " lead " << lead << " block " << block;
                EXPECT_EQ(o.files[0], content) << "block " << block;
                EXPECT_EQ(o.files[1], content) << "block " << block;
                EXPECT_EQ(o.after, "2") << "block " << block;
                ++runs;
            }
        }
    }
    EXPECT_GT(runs, 3000);
}

TEST(MultipartBlocks, ALargeFileAcrossManyBlocks) {
    // Random bytes with line ends and lookalikes of the boundary, read in
    // blocks of odd sizes and in the usual ones.
    const std::string b = "----qvBlocks5Xq";
    const std::string content = withLookalikes(300000, b, "x", 9, 97, 4099);
    const std::string body = filePart(b, "one", content) + "--" + b + "--\r\n";
    for (const size_t block : {size_t(37), size_t(4096), size_t(65535), size_t(65536), size_t(0)}) {
        const Outcome o = read(b, body, block);
        ASSERT_EQ(o.count, 1) << block;
        EXPECT_TRUE(o.files[0] == content) << block;
    }
}

TEST(MultipartBlocks, ABodyThatArrivesInPiecesThroughAPipe) {
    // Two files with line ends and lookalikes of the boundary, and a field,
    // through a pipe: the reader takes what has come and writes it out
    // before it reads again. The input is cut in turn at every place in and
    // around each boundary line, and at random places.
    const std::string b = "----qvPieces3Rt";
    const std::string content = withLookalikes(40000, b, "-x", 21, 51, 3001) + "\r\n--" + b.substr(0, 8);
    std::mt19937 gen(22);
    const std::string body = filePart(b, "one", content) + filePart(b, "two", content.substr(0, 20000)) + "--" + b +
                             "\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\n2\r\n--" + b + "--\r\n";
    std::vector<std::vector<size_t>> cutLists;
    for (size_t line = body.find("\r\n--" + b); line != std::string::npos; line = body.find("\r\n--" + b, line + 1)) {
        if (body.compare(line + 4 + b.size(), 3, "-x\r") == 0) continue;  // a lookalike inside the content
        for (size_t k = 0; k <= b.size() + 8; ++k) cutLists.push_back({line + k});
    }
    for (int i = 0; i < 5; ++i) {
        std::vector<size_t> cuts;
        for (size_t at = 0; at < body.size(); at += 1 + gen() % 9000) cuts.push_back(at);
        cutLists.push_back(cuts);
    }
    ASSERT_GT(cutLists.size(), 60u);
    for (const auto& cuts : cutLists) {
        const Outcome o = read(b, body, 0, cuts);
        ASSERT_EQ(o.count, 2) << "cut at " << cuts[0];
        EXPECT_TRUE(o.files[0] == content) << "cut at " << cuts[0];
        EXPECT_TRUE(o.files[1] == content.substr(0, 20000)) << "cut at " << cuts[0];
        EXPECT_EQ(o.after, "2") << "cut at " << cuts[0];
    }
}
