// Test helper: a throw-away folder reachable through the drive table, with
// its Windows path (no trailing "\").
#pragma once

#include "qvtest/install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolder {
public:
    TempFolder() : dir_("qvtmp") { EXPECT_FALSE(dir_.win().empty()); }
    // Windows path of a part below the folder ("" for the folder itself).
    std::string win(const std::string& rel = "") const { return rel.empty() ? dir_.win() : dir_.win() + "\\" + rel; }
    std::filesystem::path disk(const std::string& rel = "") const { return dir_.path(rel); }
    void file(const std::string& rel, const std::string& content = "x") const { qvtest::writeFile(disk(rel), content); }
    static std::string slurp(const std::filesystem::path& p) { return qvtest::readFile(p); }

private:
    qvtest::TempDir dir_;
};
