/*
 * tickCount follows the boot clock in milliseconds, cut to 32 bits and read as signed, and is
 * shifted by QUORVEL_TICK_OFFSET_MS when that variable holds a whole number. OffsetGuard sets the
 * variable and removes it when destroyed.
 */
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

int64_t bootMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct OffsetGuard {
    explicit OffsetGuard(const std::string& v) { setenv("QUORVEL_TICK_OFFSET_MS", v.c_str(), 1); }
    ~OffsetGuard() { unsetenv("QUORVEL_TICK_OFFSET_MS"); }
};

TEST(TickCount, FollowsTheBootClock) {
    unsetenv("QUORVEL_TICK_OFFSET_MS");
    const int64_t before = bootMs();
    const int32_t t = platform::tickCount();
    const int64_t after = bootMs();
    // The count is compared as unsigned, against the boot clock taken modulo 2^32.
    EXPECT_GE(int64_t(uint32_t(t)), before % 4294967296LL);
    EXPECT_LE(int64_t(uint32_t(t)), after % 4294967296LL);
}

TEST(TickCount, OffsetPlacesTheCountAndItWrapsSigned) {
    // Aim just below the signed limit: the count passes 2147483647 and turns
    // negative, as the Windows count read as a signed number does.
    const int64_t aim = 2147483647LL - 5;
    OffsetGuard g(std::to_string(aim - bootMs()));
    const int32_t t = platform::tickCount();
    EXPECT_TRUE(t >= aim - 2 || t < -2147483000) << t;

    // g2 overwrites the variable while g still lives. An offset of 2^32 + 1000 minus the boot
    // clock wraps the count to about 1000, and up to a second may pass.
    OffsetGuard g2(std::to_string(4294967296LL + 1000 - bootMs()));
    const int32_t u = platform::tickCount();
    EXPECT_GE(u, 1000);
    EXPECT_LT(u, 1000 + 1000);
}

TEST(TickCount, BadOffsetIsIgnored) {
    OffsetGuard g("12abc");
    const int64_t before = bootMs();
    const int32_t t = platform::tickCount();
    EXPECT_GE(int64_t(uint32_t(t)), before % 4294967296LL);
}

} // namespace
