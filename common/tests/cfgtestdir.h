// A fresh folder for one test, known both by its native path and by its
// Windows path through the drive table.
#pragma once

#include "common/modCmnLog.h"
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cfgtest {

namespace fs = std::filesystem;

class TempDirTest : public ::testing::Test {
protected:
    fs::path native;  // the folder on disk
    std::string win;  // the same folder as a Windows path, no trailing "\"

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        native = fs::temp_directory_path() /
                 ("qv-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(native);
        fs::create_directories(native);
        const auto w = platform::toWindowsPath(native.string());
        ASSERT_TRUE(w) << "the temporary folder lies outside every drive";
        win = *w;
        cmnlog::resetForTest();
    }
    void TearDown() override { fs::remove_all(native); }

    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void spit(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
};

} // namespace cfgtest
