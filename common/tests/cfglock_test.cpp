// The configuration lock: one holder at a time across processes, taken
// without following a planted link, released with its holder.
#include "common/modCmnCfgLock.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(CfgLockTest, SecondProcessWaitsUntilTheFirstLetsGo) {
    TempFolder dir;
    std::filesystem::create_directories(dir.disk("cfg"));
    const std::string marks = dir.disk("marks").string();

    auto lock = cmnCfgLock(dir.win(), "test");
    ASSERT_TRUE(lock.held());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        lock.release(); // the copy of the parent's open lock this process inherited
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

TEST(CfgLockTest, PlantedLinkIsNotFollowed) {
    TempFolder dir;
    std::filesystem::create_directories(dir.disk("cfg"));
    dir.file("target", "keep");
    std::filesystem::create_symlink(dir.disk("target"), dir.disk("cfg/qvcfg.lck"));
    auto lock = cmnCfgLock(dir.win(), "test");
    EXPECT_FALSE(lock.held());
    std::ifstream in(dir.disk("target"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "keep");
}

TEST(CfgLockTest, MissingConfigurationFolderFails) {
    TempFolder dir;
    auto lock = cmnCfgLock(dir.win(), "test");
    EXPECT_FALSE(lock.held());
}

} // namespace
