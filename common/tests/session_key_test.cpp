/*
 * Tests how the session key is made and used. sessionKeyGet reads or creates a 32-byte key file
 * under the installation directory, and ssnHiddenTimeStampCreate and ssnIsHiddenTimeStampValid
 * depend on that key. ssnkey::resetForTest forgets the key held in memory, so the next call must
 * go back to the file; the tests use it to act as a fresh process. The cases cover concurrent
 * creation, reading back, replacement, wrong-sized files, missing or unwritable folders, and
 * keeping the key out of logs and stamps. Each failure must refuse, with an empty stamp or a false
 * check.
 */
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "session_test_util.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lower-case hex of each byte, high nibble first, for finding the key in hex form.
std::string hex(std::string_view bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

class KeyTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // The log is cleared after fixture setup, so each test sees only its own lines.
        cmnlog::resetForTest();
    }
};

// Sixteen forked children each start with no key in memory and report their key through a pipe.
// All keys must agree, the file must hold exactly that key with mode 0600, and the folder must
// hold nothing else.
TEST_F(KeyTest, ConcurrentFirstRequestsMakeOneKey) {
    constexpr int kProcs = 16;
    int fds[kProcs][2];
    pid_t pids[kProcs];
    for (int i = 0; i < kProcs; ++i) {
        ASSERT_EQ(pipe(fds[i]), 0);
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
            // A fresh process: no key in memory; all race for the file.
            ssnkey::resetForTest();
            close(fds[i][0]);
            SessionKey key{};
            std::string why;
            const bool ok = sessionKeyGet(installWin(), key, why);
            std::string out = ok ? std::string(key.begin(), key.end()) : std::string();
            // A child writes 32 bytes on success and nothing on failure, so the parent's size
            // check also catches a failed child.
            ssize_t w = write(fds[i][1], out.data(), out.size());
            (void)w;
            _exit(ok ? 0 : 1);
        }
        // The parent closes its copy of the write end, so read sees end of file once the child
        // exits.
        close(fds[i][1]);
    }
    std::string first;
    for (int i = 0; i < kProcs; ++i) {
        std::string got;
        char buf[64];
        ssize_t n;
        while ((n = read(fds[i][0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
        close(fds[i][0]);
        int status = 0;
        waitpid(pids[i], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(got.size(), 32u);
        // The first child's key is the reference the others are compared with.
        if (i == 0) first = got;
        EXPECT_EQ(got, first) << "process " << i << " got another key";
    }
    EXPECT_EQ(readFile(keyPath()), first);
    struct stat st{};
    ASSERT_EQ(stat(keyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing but the key file is left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(installNative())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(KeyTest, KeyIsReadBackNotReplaced) {
    SessionKey a{}, b{};
    std::string why;
    ASSERT_TRUE(sessionKeyGet(installWin(), a, why));
    ssnkey::resetForTest();
    ASSERT_TRUE(sessionKeyGet(installWin(), b, why));
    EXPECT_EQ(a, b);
    // A stamp made before the key was forgotten in memory still checks.
    const std::string lf = ssnHiddenTimeStampCreate(77, "ann", "2");
    ssnkey::resetForTest();
    EXPECT_TRUE(ssnIsHiddenTimeStampValid(lf, "77", "ann", "2"));
}

TEST_F(KeyTest, ReplacedKeyInvalidatesStamps) {
    const std::string lf = ssnHiddenTimeStampCreate(77, "ann", "2");
    // Removing the file and forgetting the in-memory copy forces a new key, and the old stamp
    // fails under it.
    std::filesystem::remove(keyPath());
    ssnkey::resetForTest();
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, "77", "ann", "2"));
}

TEST_F(KeyTest, ShortOrLongKeyFailsClosed) {
    // Files of 0, 16, 31 and 33 bytes are all refused as keys.
    for (size_t size : {size_t(0), size_t(16), size_t(31), size_t(33)}) {
        SCOPED_TRACE(size);
        ssnkey::resetForTest();
        cmnlog::resetForTest();
        {
            std::ofstream f(keyPath(), std::ios::binary | std::ios::trunc);
            f << std::string(size, 'k');
        }
        EXPECT_EQ(ssnHiddenTimeStampCreate(77, "ann", "2"), "");
        EXPECT_NE(cmnlog::pendingBuffer().find("ssnHiddenTimeStampCreate"), std::string::npos);
        // A stamp made under any key is refused too.
        EXPECT_FALSE(ssnIsHiddenTimeStampValid("wzqahwmtejxrbuk", "1", "ann", "2"));
        EXPECT_NE(cmnlog::pendingBuffer().find("ssnIsHiddenTimeStampValid"), std::string::npos);
        // The file is left as it is: no second key is made over it.
        EXPECT_EQ(readFile(keyPath()).size(), size);
    }
}

TEST_F(KeyTest, NoInstallationDirectoryNoKey) {
    // With an empty installation directory, no key file is created and stamp creation returns "".
    cmninstall::setForTest("", "");
    EXPECT_EQ(ssnHiddenTimeStampCreate(77, "ann", "2"), "");
    EXPECT_FALSE(std::filesystem::exists(keyPath()));
}

TEST_F(KeyTest, MissingFolderFailsClosed) {
    cmninstall::setForTest(installWin() + "gone\\", "");
    EXPECT_EQ(ssnHiddenTimeStampCreate(77, "ann", "2"), "");
    EXPECT_FALSE(ssnIsHiddenTimeStampValid("wzqahwmtejxrbuk", "1", "ann", "2"));
}

TEST_F(KeyTest, UnwritableFolderFailsClosed) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    // Mode 0500 removes write permission so the key file cannot be created; the test restores 0700
    // afterwards so the folder is writable again.
    chmod(installNative().c_str(), 0500);
    EXPECT_EQ(ssnHiddenTimeStampCreate(77, "ann", "2"), "");
    chmod(installNative().c_str(), 0700);
}

TEST_F(KeyTest, KeyNeverReachesTheLog) {
    // Fail a few checks and a creation so that the log has lines, then look
    // for the key in every form a careless line could carry it.
    const std::string lf = ssnHiddenTimeStampCreate(77, "ann", "2");
    const std::string key = readFile(keyPath());
    ASSERT_EQ(key.size(), 32u);
    std::filesystem::remove(keyPath());
    {
        std::ofstream f(keyPath(), std::ios::binary);
        f << key.substr(0, 20);
    }
    ssnkey::resetForTest();
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, "77", "ann", "2"));
    const std::string log = cmnlog::pendingBuffer();
    EXPECT_FALSE(log.empty());
    // The log is searched for the first 8 key bytes, raw and in hex, and the stamp for the first 4
    // key bytes in hex.
    EXPECT_EQ(log.find(key.substr(0, 8)), std::string::npos);
    EXPECT_EQ(log.find(hex(key.substr(0, 8))), std::string::npos);
    EXPECT_EQ(lf.find(hex(key.substr(0, 4))), std::string::npos);
}

} // namespace
