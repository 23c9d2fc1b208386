// Test helpers: a throw-away installation directory reachable through the
// drive table, and the request context pointed at it.
#pragma once

#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modCmnSessionKey.h"
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempInstall {
public:
    TempInstall() {
        char tmpl[] = "/tmp/qvsessXXXXXX";
        const char* d = mkdtemp(tmpl);
        EXPECT_NE(d, nullptr);
        native_ = d ? d : "";
        auto win = platform::toWindowsPath(native_);
        EXPECT_TRUE(win.has_value());
        win_ = win.value_or("") + "\\";
    }
    ~TempInstall() {
        std::error_code ec;
        std::filesystem::remove_all(native_, ec);
    }
    const std::string& native() const { return native_; }
    const std::string& win() const { return win_; }
    std::string keyPath() const { return native_ + "/" + std::string(kSessionKeyFileName); }

private:
    std::string native_;
    std::string win_;
};

// Points the process's request context at a fresh installation and forgets
// any key kept from an earlier test.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ssnkey::resetForTest();
        requestContext() = RequestContext{};
        cmninstall::setForTest(install.win(), "");
    }
    void TearDown() override {
        ssnkey::resetForTest();
        requestContext() = RequestContext{};
        cmninstall::setForTest("", "");
    }
    TempInstall install;
};
