// Test helpers: a throw-away installation directory reachable through the
// drive table, and the request context pointed at it.
#pragma once

#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modCmnSessionKey.h"
#include "qvtest/install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempInstall {
public:
    TempInstall() : dir_("qvsess") { EXPECT_FALSE(dir_.win().empty()); }
    std::string native() const { return dir_.native().string(); }
    std::string win() const { return dir_.win() + "\\"; }
    std::string keyPath() const { return native() + "/" + std::string(kSessionKeyFileName); }

private:
    qvtest::TempDir dir_;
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
