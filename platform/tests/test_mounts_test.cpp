// The tests' own file systems: a test that dies before it can unmount what
// it mounted leaves nothing mounted on the machine.
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

namespace stdfs = std::filesystem;

TEST(TestMounts, AFileSystemInMemoryGoesWithATestThatDies) {
    const qvtest::TempDir root("qvmounts");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        // The test in the child: mounts, tells where, and is killed before
        // any destructor can run.
        const qvtest::OtherFileSystem memory("gone", root.native());
        const std::string said = std::string(memory.mounted() ? "1" : "0") + memory.native().string() + "\n" +
                                 memory.why();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], said.data(), said.size());
        ::close(fds[1]);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    ::close(fds[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_FALSE(said.empty());
    const stdfs::path point = said.substr(1, said.find('\n') - 1);
    if (said[0] != '1') {
        // Not mounted: a folder below /dev/shm that the child did not live
        // to remove.
        if (!point.empty()) qvtest::removeTree(point);
        GTEST_SKIP() << "no file system can be mounted here: " << said.substr(said.find('\n') + 1);
    }
    struct ::stat at {}, above {};
    ASSERT_EQ(::stat(point.c_str(), &at), 0) << point;
    ASSERT_EQ(::stat(root.native().c_str(), &above), 0);
    const bool left = at.st_dev != above.st_dev;
    if (left) ::umount2(point.c_str(), MNT_DETACH);
    EXPECT_FALSE(left) << "still mounted on " << point;
}

} // namespace
