/*
 * Tests the drive table built from QUORVEL_DRIVES and the mapping between Windows paths and native
 * ones. A global environment makes a temporary tree and sets the variable before any test runs.
 * The tests then check which entries are kept, how paths take their on-disk letter case, that ..
 * stays inside a drive, the ANSI and UTF-8 conversion of names, and the mapping back through the
 * longest matching root.
 */
#include "platform/drives.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The table is read once per process, so every test here shares one table
// made from a fresh temporary tree.
struct DriveEnv : ::testing::Environment {
    // Static, so the tests can reach the roots that SetUp chose; d lies inside c, so a path below
    // d also starts with c's root.
    static inline fs::path c, d;
    void SetUp() override {
        const fs::path base = qvtest::makeTempFolder("qv-drives");
        c = base / "c";
        d = base / "c" / "mnt" / "d";
        fs::create_directories(c / "Data" / "Sub");
        fs::create_directories(d / "Share");
        std::ofstream(c / "Data" / "Report.TXT") << "x";
        // Four entries: a lowercase letter with a trailing slash, an upper-case one, a digit, and
        // a relative root; the tests expect only the first two to survive.
        const std::string spec = "c=" + c.string() + "/;D=" + d.string() + ";9=/x;E=relative";
        ::setenv("QUORVEL_DRIVES", spec.c_str(), 1);
    }
    // Removing the parent of c removes d and the whole temporary tree.
    void TearDown() override { qvtest::removeTree(c.parent_path()); }
};
// The environment object is handed to gtest; env is kept only so the registration runs during
// static initialisation.
const auto* env = ::testing::AddGlobalTestEnvironment(new DriveEnv);

} // namespace

TEST(Drives, TableKeepsOnlyWellFormedEntries) {
    // The lowercase c is stored as 'C', and its root carries no trailing slash.
    ASSERT_EQ(driveTable().size(), 2u);
    EXPECT_EQ(driveTable()[0].letter, 'C');
    EXPECT_EQ(driveTable()[0].root, DriveEnv::c.string());
    EXPECT_NE(findDrive('d'), nullptr);
    EXPECT_EQ(findDrive('E'), nullptr);
}

TEST(Drives, MapsWindowsPathsAndResolvesCase) {
    const std::string c = DriveEnv::c.string();
    EXPECT_EQ(toNativePath("C:"), c);
    EXPECT_EQ(toNativePath("c:\\"), c);
    EXPECT_EQ(toNativePath("C:\\data\\sub"), c + "/Data/Sub");
    // Parts that exist take their spelling from the disk, so DATA and report.txt come back as Data
    // and Report.TXT.
    EXPECT_EQ(toNativePath("C:\\DATA\\report.txt"), c + "/Data/Report.TXT");
    // New does not exist, so it and what follows keep the spelling given.
    EXPECT_EQ(toNativePath("C:\\Data\\New\\x"), c + "/Data/New/x");
    // The lexical form never looks at the disk, so DATA stays as typed.
    EXPECT_EQ(toNativePathLexical("C:\\DATA"), c + "/DATA");
}

TEST(Drives, DotDotNeverLeavesTheDrive) {
    const std::string c = DriveEnv::c.string();
    EXPECT_EQ(toNativePath("C:\\..\\..\\etc"), c + "/etc");
    EXPECT_EQ(toNativePath("C:\\Data\\..\\Data\\.\\Sub"), c + "/Data/Sub");
}

TEST(Drives, RefusesPathsWithoutAKnownDrive) {
    EXPECT_FALSE(toNativePath("X:\\a"));
    EXPECT_FALSE(toNativePath("\\\\server\\share"));
    EXPECT_FALSE(toNativePath("relative\\a"));
    EXPECT_FALSE(toNativePath(""));
}

TEST(Drives, APathHoldingANulNamesNothing) {
    // The system would take it only up to the NUL: another path.
    EXPECT_FALSE(toNativePath(std::string("C:\\a.txt\0.jpg", 13)));
    EXPECT_FALSE(toNativePathLexical(std::string("C:\\a\0\\b", 8)));
    EXPECT_TRUE(toNativePath("C:\\a.txt"));
}

TEST(Drives, ConvertsNamesBetweenAnsiAndUtf8) {
    const std::string c = DriveEnv::c.string();
    // The ANSI byte E9 becomes the UTF-8 pair C3 A9, and the pair turns back into E9.
    EXPECT_EQ(toNativePath("C:\\caf\xE9"), c + "/caf\xC3\xA9");
    EXPECT_EQ(toWindowsPath(c + "/caf\xC3\xA9"), "C:\\caf\xE9");
}

TEST(Drives, NativeToWindowsUsesTheLongestRoot) {
    const std::string c = DriveEnv::c.string();
    EXPECT_EQ(toWindowsPath(c), "C:\\");
    EXPECT_EQ(toWindowsPath(c + "/Data/Sub"), "C:\\Data\\Sub");
    // d is inside c, yet this gives D: rather than C:\mnt\d\Share, because the longer root wins.
    EXPECT_EQ(toWindowsPath(DriveEnv::d.string() + "/Share"), "D:\\Share");
    EXPECT_FALSE(toWindowsPath("/elsewhere"));
    // The string starts with c's root, but "x" continues the same name, so it is not below c.
    EXPECT_FALSE(toWindowsPath(c + "x/y"));
}

// What a person types or a folder chooser gives: this machine's paths take
// their drive form, anything else is a Windows path in UTF-8.
TEST(Drives, EnteredPathsTakeTheirWindowsForm) {
    const std::string c = DriveEnv::c.string(), d = DriveEnv::d.string();
    const std::string outside = DriveEnv::c.parent_path().string();
    struct Case {
        std::string entered;
        std::optional<std::string> windows;
    } cases[] = {
        {"C:\\caf\xC3\xA9", "C:\\caf\xE9"},
        {"C:\\Data\\", "C:\\Data\\"},  // as typed: the caller's checks judge it
        {"relative", "relative"},
        {"", ""},
        {c + "/caf\xC3\xA9", "C:\\caf\xE9"},
        {c + "/Data/Sub/", "C:\\Data\\Sub"},
        {c + "//Data/./Sub", "C:\\Data\\Sub"},
        {c, "C:\\"},
        {d + "/Share", "D:\\Share"},
        {c + "/mnt/d/../d/Share", "D:\\Share"},
        // ".." is resolved before the drive is chosen: this path is not on C:.
        {c + "/../elsewhere", std::nullopt},
        {c + "/../../../..", std::nullopt},
        {outside, std::nullopt},
        {"/elsewhere", std::nullopt},
    };
    for (const auto& k : cases) EXPECT_EQ(windowsPathFromEntered(k.entered), k.windows) << k.entered;
}

TEST(Drives, LogicalDriveStringsAndTypes) {
    // Each drive is written as letter, colon, backslash and NUL, 4 bytes each, so two drives make
    // 8.
    EXPECT_EQ(logicalDriveStrings(), std::string("C:\\\0D:\\\0", 8));
    EXPECT_EQ(driveType("C:\\"), kDriveFixed);
    EXPECT_EQ(driveType("d:"), kDriveFixed);
    EXPECT_EQ(driveType("X:\\"), kDriveNoRootDir);
    // Only a bare drive root counts; a folder on a known drive is treated like an unknown letter.
    EXPECT_EQ(driveType("C:\\Data"), kDriveNoRootDir);
    EXPECT_EQ(driveType(""), kDriveNoRootDir);
}
