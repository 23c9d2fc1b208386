// A fresh folder for one test, known both by its native path and by its
// Windows path through the drive table.
#pragma once

#include "qvtest/install.h"

#include "common/modCmnLog.h"
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace cfgtest {

namespace fs = std::filesystem;

class TempDirTest : public ::testing::Test {
protected:
    std::unique_ptr<qvtest::TempDir> dir;
    fs::path native;  // the folder on disk
    std::string win;  // the same folder as a Windows path, no trailing "\"

    void SetUp() override {
        dir = std::make_unique<qvtest::TempDir>("qv-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        native = dir->native();
        win = dir->win();
        ASSERT_FALSE(win.empty()) << "the temporary folder lies outside every drive";
        cmnlog::resetForTest();
    }
    void TearDown() override { dir.reset(); }

    static std::string slurp(const fs::path& p) { return qvtest::readFile(p); }
    static void spit(const fs::path& p, const std::string& text) { qvtest::writeFile(p, text); }
};

} // namespace cfgtest
