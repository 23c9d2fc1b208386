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

#include <filesystem>
#include <random>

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

Outcome read(const std::string& boundary, const std::string& body, size_t block) {
    fs::create_directories(kDrive / "qvtmp");
    fs::remove_all(kDrive / "up");
    fs::create_directories(kDrive / "up");
    platform::setEnvironment("REQUEST_METHOD", "POST");
    platform::setEnvironment("CONTENT_TYPE", "multipart/form-data; boundary=" + boundary);
    platform::setEnvironment("CONTENT_LENGTH", std::to_string(body.size()));
    platform::removeEnvironment("QUERY_STRING");
    EXPECT_TRUE(platform::setStandardInput(body));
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
    std::mt19937 gen(9);
    std::string content(300000, '\0');
    for (auto& c : content) c = char(gen() & 0xff);
    for (size_t at = 97; at + 40 < content.size(); at += 4099) content.replace(at, 20, "\r\n--" + b + "x\r\n");
    const std::string body = filePart(b, "one", content) + "--" + b + "--\r\n";
    for (const size_t block : {size_t(37), size_t(4096), size_t(65535), size_t(65536), size_t(0)}) {
        const Outcome o = read(b, body, block);
        ASSERT_EQ(o.count, 1) << block;
        EXPECT_TRUE(o.files[0] == content) << block;
    }
}
