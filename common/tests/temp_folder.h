// Test helper: a throw-away folder reachable through the drive table, with
// its Windows path (no trailing "\").
#pragma once

#include "platform/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolder {
public:
    TempFolder() {
        char tmpl[] = "/tmp/qvtmpXXXXXX";
        const char* d = ::mkdtemp(tmpl);
        EXPECT_NE(d, nullptr);
        native_ = d ? d : "";
        win_ = platform::toWindowsPath(native_).value_or("");
        EXPECT_FALSE(win_.empty());
    }
    ~TempFolder() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(native_, ec);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            if (!it->is_symlink())
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(native_, ec);
    }
    // Windows path of a part below the folder ("" for the folder itself).
    std::string win(const std::string& rel = "") const { return rel.empty() ? win_ : win_ + "\\" + rel; }
    std::filesystem::path disk(const std::string& rel = "") const {
        return rel.empty() ? std::filesystem::path(native_) : std::filesystem::path(native_) / rel;
    }
    void file(const std::string& rel, const std::string& content = "x") const {
        std::ofstream(disk(rel), std::ios::binary) << content;
    }
    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string native_;
    std::string win_;
};
