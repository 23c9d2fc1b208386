// The configuration lock: one holder at a time across processes, taken
// without following a planted link, released with its holder.
#include "common/modCmnCfgLock.h"

#include "qvtest/install.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The child tries the lock while the parent holds it, so it waits. The parent's 200 ms sleep and
// its mark come first, and only after the release does the child write, so the file reads parent
// then child.
TEST(CfgLockTest, SecondProcessWaitsUntilTheFirstLetsGo) {
    qvtest::TempDir dir;
    std::filesystem::create_directories(dir.path("cfg"));
    const std::string marks = dir.path("marks").string();

    auto lock = cmnCfgLock(dir.win(), "test");
    ASSERT_TRUE(lock.held());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        lock.release(); // the copy of the parent's open lock this process inherited
        // The installation path is accepted with or without a trailing backslash.
        auto other = cmnCfgLock(dir.win() + "\\", "child");
        std::ofstream(marks, std::ios::app) << (other.held() ? "child\n" : "fail\n");
        ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(marks, std::ios::app) << "parent\n";
    lock.release();
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(marks);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "parent\nchild\n");
}

// A symbolic link already at cfg/qvcfg.lck makes taking the lock fail, and the file it points to
// keeps its text.
TEST(CfgLockTest, PlantedLinkIsNotFollowed) {
    qvtest::TempDir dir;
    std::filesystem::create_directories(dir.path("cfg"));
    dir.file("target", "keep");
    std::filesystem::create_symlink(dir.path("target"), dir.path("cfg/qvcfg.lck"));
    auto lock = cmnCfgLock(dir.win(), "test");
    EXPECT_FALSE(lock.held());
    std::ifstream in(dir.path("target"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "keep");
}

// Without a cfg folder to put the lock file in, the lock is not held.
TEST(CfgLockTest, MissingConfigurationFolderFails) {
    qvtest::TempDir dir;
    auto lock = cmnCfgLock(dir.win(), "test");
    EXPECT_FALSE(lock.held());
}

} // namespace
