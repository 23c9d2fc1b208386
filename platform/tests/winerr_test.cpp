/*
 * winErrorFromErrno turns an errno value into a Windows-style error number, with the description
 * winErrorDescription gives for that number. With the folder flag set, ENOENT gives 76 instead of
 * 53.
 */
#include "platform/winerr.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;

TEST(WinErr, ErrnoMapsToWhatWindowsReports) {
    struct Case { int err; bool folder; int number; };
    const Case cases[] = {
        {ENOENT, false, 53}, {ENOENT, true, 76}, {ENOTDIR, true, 76}, {ELOOP, false, 53},
        {EACCES, false, 70}, {EPERM, false, 70}, {EROFS, false, 70}, {EBUSY, false, 55},
        {EEXIST, false, 58}, {ENAMETOOLONG, false, 52}, {ENOTEMPTY, false, 75}, {EIO, false, 75},
        {ENOSPC, false, 61}, {EDQUOT, false, 61}, {ENOSPC, true, 61},
    };
    for (const auto& c : cases) {
        const WinError e = winErrorFromErrno(c.err, c.folder);
        EXPECT_EQ(e.number, c.number) << c.err;
        EXPECT_EQ(e.description, winErrorDescription(c.number));
        EXPECT_FALSE(e.ok());
    }
    EXPECT_STREQ(winErrorDescription(53), "File not found");
    EXPECT_STREQ(winErrorDescription(76), "Path not found");
    EXPECT_STREQ(winErrorDescription(75), "Path/File access error");
    EXPECT_STREQ(winErrorDescription(61), "Disk full");
    // A number with no description gives an empty string, and a default WinError counts as
    // success.
    EXPECT_STREQ(winErrorDescription(1), "");
    EXPECT_TRUE(WinError{}.ok());
}
