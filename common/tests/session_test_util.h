// Test fixture: a throw-away installation directory reachable through the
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

// Points the process's request context at a fresh installation and forgets
// any key kept from an earlier test.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ssnkey::resetForTest();
        requestContext() = RequestContext{};
        cmninstall::setForTest(installWin(), "");
    }
    void TearDown() override {
        ssnkey::resetForTest();
        requestContext() = RequestContext{};
        cmninstall::setForTest("", "");
    }
    // The installation directory: native, as a Windows path ending with "\",
    // and its session key file.
    std::string installNative() const { return install_.native().string(); }
    std::string installWin() const { return install_.win() + "\\"; }
    std::string keyPath() const { return installNative() + "/" + std::string(kSessionKeyFileName); }

private:
    qvtest::TempDir install_{"qvsess"};
};
