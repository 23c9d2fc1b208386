/*
 * Tests the folder and file helpers that take drive-letter paths with backslashes while working on
 * a POSIX filesystem. The areas covered are format checks on drive, characters and empty parts;
 * existence checks that count letter case and kind; level-by-level folder creation; file and
 * folder listings; file dates in local time; and tree deletion that leaves link targets alone.
 * Failures are reported as lines in the cmnlog pending buffer, which the fixture resets around
 * each test and reads through logged(). Paths go in as t.win produces them, and results are
 * checked on disk through the native t.path form.
 */
#include "common/modQvDir.h"

#include "common/modCmnLog.h"
#include "qvtest/install.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace stdfs = std::filesystem;

namespace {

// outside holds link targets whose contents must survive operations done inside t.
class DirTest : public ::testing::Test {
protected:
    void SetUp() override { cmnlog::resetForTest(); }
    void TearDown() override { cmnlog::resetForTest(); }
    static std::string logged() { return cmnlog::pendingBuffer(); }
    qvtest::TempDir t;
    qvtest::TempDir outside;
};

} // namespace

TEST(DirPathForm, DriveCharactersAndEmptyParts) {
    // The test program runs with the default table: drive C: only.
    struct Case { const char* path; int32_t format; int32_t empty; };
    // Format and empty-part checks run independently: "C:\\" passes the format check but its
    // trailing backslash leaves an empty last part, while "" fails the format yet yields no parts
    // at all. A lower-case drive letter is accepted in a full path, and a UNC path fails both
    // checks.
    const Case cases[] = {
        {"x:\\data", kDirPathNoDrive, 0},
        {"c:\\data", 0, 0},
        {"C:", 0, 0},
        {"C:\\", 0, kDirPathEmptyPart},
        {"C:\\data\\", 0, kDirPathEmptyPart},
        {"C:\\a\\\\b", 0, kDirPathEmptyPart},
        {"C:\\a|b", kDirPathBadForm, 0},
        {"C:\\a/b", kDirPathBadForm, 0},
        {"C:\\a<b", kDirPathBadForm, 0},
        {"C:\\a\"b", kDirPathBadForm, 0},
        {"C:\\a\tb", kDirPathControlChar, 0},
        {"\\\\server\\share", kDirPathBadForm, kDirPathEmptyPart},
        {"data", kDirPathBadForm, 0},
        {"", kDirPathBadForm, 0},
        {"CC:\\x", kDirPathBadForm, 0},
        {"C:\\a:b", 0, 0},  // refused later, by the existence test or the creation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dirFolderValidateFormat(c.path), c.format) << c.path;
        std::vector<std::string> parts;
        EXPECT_EQ(dirFolderValidateFormatForEmpty(c.path, parts), c.empty) << c.path;
    }
    // dirFolderValidate applies the drive check first, then empty parts, then existence; "C:"
    // passes the first two but names no folder, giving kDirPathMissing.
    EXPECT_EQ(dirFolderValidate("x:\\data"), kDirPathNoDrive);
    EXPECT_EQ(dirFolderValidate("C:\\"), kDirPathEmptyPart);
    EXPECT_EQ(dirFolderValidate("C:\\tmp\\"), kDirPathEmptyPart);
    EXPECT_EQ(dirFolderValidate("c:\\tmp"), 0);
    EXPECT_EQ(dirFolderValidate("C:"), kDirPathMissing);  // a drive alone is no named folder

    std::vector<std::string> parts;
    // Splitting at backslashes keeps the drive as the first part.
    EXPECT_EQ(dirFolderValidateFormatForEmpty("C:\\a\\b", parts), 0);
    EXPECT_EQ(parts, (std::vector<std::string>{"C:", "a", "b"}));
    // parts was filled by the previous call yet comes back empty, so the output is cleared before
    // splitting.
    EXPECT_EQ(dirFolderValidateFormatForEmpty("", parts), 0);
    EXPECT_TRUE(parts.empty());

    EXPECT_EQ(dirFolderValidateFormatForDrive("C:"), 0);
    // The drive check compares exactly against the table, so only the upper-case "C:" passes.
    EXPECT_EQ(dirFolderValidateFormatForDrive("c:"), kDirPathNoDrive);  // callers pass upper case
    EXPECT_EQ(dirFolderValidateFormatForDrive("X:"), kDirPathNoDrive);
    EXPECT_EQ(dirFolderValidateFormatForDrive("C"), kDirPathBadForm);
    EXPECT_EQ(dirFolderValidateFormatForDrive(":C"), kDirPathBadForm);
}

TEST(DirNames, NameFromFullName) {
    // The result is the text after the last backslash; a trailing backslash, or no backslash at
    // all, gives the input unchanged.
    EXPECT_EQ(dirNameFromFullName("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(dirNameFromFullName("C:\\a\\"), "C:\\a\\");
    EXPECT_EQ(dirNameFromFullName("abc"), "abc");
    EXPECT_EQ(dirNameFromFullName("D:\\Data\\Documents"), "Documents");
    EXPECT_EQ(dirNameFromFullName(""), "");
}

TEST(DirDrives, SystemDrivesEndWithAnEmptyText) {
    std::vector<std::string> drives;
    ASSERT_TRUE(dirGetSystemDrives(drives));
    // Each drive in the table is listed with a trailing backslash, and the list ends with an empty
    // text.
    EXPECT_EQ(drives, (std::vector<std::string>{"C:\\", ""}));
}

TEST_F(DirTest, ExistenceCountsLetterCaseAndKind) {
    stdfs::create_directories(t.path("Data"));
    t.file("notes");
    // The existence check matches letter case exactly, accepts only folders, does not expand
    // wildcards and does not accept ".." as a part; an empty path fails as an empty part. None of
    // these failures is logged.
    EXPECT_EQ(dirFolderValidateExistWithFullName(t.win("Data")), 0);
    EXPECT_EQ(dirFolderValidate(t.win("Data")), 0);
    EXPECT_EQ(dirFolderValidateExistWithFullName(t.win("data")), kDirPathMissing);
    EXPECT_EQ(dirFolderValidateExistWithFullName(t.win("notes")), kDirPathMissing);  // a file
    EXPECT_EQ(dirFolderValidateExistWithFullName(t.win("none")), kDirPathMissing);
    EXPECT_EQ(dirFolderValidateExistWithFullName(t.win("Da*")), kDirPathMissing);
    EXPECT_EQ(dirFolderValidateExistWithFullName(t.win("Data\\..")), kDirPathMissing);
    EXPECT_EQ(dirFolderValidateExistWithFullName(""), kDirPathEmptyPart);

    // The two-argument form takes a parent ending in a backslash and a single name, with the same
    // case and kind rules.
    EXPECT_TRUE(dirFolderValidateExist(t.win() + "\\", "Data"));
    EXPECT_FALSE(dirFolderValidateExist(t.win() + "\\", "DATA"));
    EXPECT_FALSE(dirFolderValidateExist(t.win() + "\\", "notes"));
    EXPECT_TRUE(logged().empty());
}

TEST_F(DirTest, CreateLevelsOfAPath) {
    stdfs::create_directories(t.path("a"));
    // With an empty parent the second argument is a full path; otherwise it is relative to the
    // parent. Missing levels are made in order, existing ones are passed over, and an empty
    // relative path is accepted with nothing made.
    EXPECT_EQ(dirFolderValidateAndCreate("", t.win("a\\b\\c")), 0);
    EXPECT_TRUE(stdfs::is_directory(t.path("a/b/c")));
    EXPECT_EQ(dirFolderValidateAndCreate(t.win() + "\\", "x\\y"), 0);
    EXPECT_TRUE(stdfs::is_directory(t.path("x/y")));
    EXPECT_EQ(dirFolderValidateAndCreate(t.win() + "\\", "x\\y"), 0);  // all there already
    EXPECT_EQ(dirFolderValidateAndCreate(t.win() + "\\", ""), 0);
    EXPECT_TRUE(logged().empty());
    // Format failures come back with the same codes the validators give.
    EXPECT_EQ(dirFolderValidateAndCreate("", "x:\\a"), kDirPathNoDrive);
    EXPECT_EQ(dirFolderValidateAndCreate(t.win() + "\\", "p\\\\q"), kDirPathEmptyPart);
    EXPECT_EQ(dirFolderValidateAndCreate(t.win() + "\\", "p|q"), kDirPathBadForm);
}

TEST_F(DirTest, CreateStopsAtALevelThatCannotBeMade) {
    stdfs::create_directories(t.path("Data"));
    t.file("afile");
    // The folder in another letter case: making "data" fails.
    EXPECT_EQ(dirFolderValidateAndCreate("", t.win("data\\sub")), kDirPathCannotCreate);
    // Because of that failure nothing is made under Data, and the log gets WARN 75 naming
    // dirFolderCreate.
    EXPECT_FALSE(stdfs::exists(t.path("Data/sub")));
    EXPECT_NE(logged().find("  WARN  75, Path/File access error, dirFolderCreate"), std::string::npos) << logged();
    // A file under a level's name is no folder to go on in.
    EXPECT_EQ(dirFolderValidateAndCreate("", t.win("afile\\sub")), kDirPathCannotCreate);
    // Levels made before the failing one stay.
    EXPECT_EQ(dirFolderValidateAndCreate(t.win() + "\\", "new\\bad*name\\x"), kDirPathCannotCreate);
    // "new" was made before "bad*name" failed and is not removed afterwards.
    EXPECT_TRUE(stdfs::is_directory(t.path("new")));
    // ".." is no name to make: the walk cannot climb out.
    EXPECT_EQ(dirFolderValidateAndCreate(t.win() + "\\", "new\\..\\..\\escape"), kDirPathCannotCreate);
    // Looking in the folder above t shows that no ".." part carried the walk outside.
    EXPECT_FALSE(stdfs::exists(t.path().parent_path() / "escape"));
}

TEST_F(DirTest, CreateFolderKeepsAnExistingOne) {
    const std::string parent = t.win() + "\\";
    // Creating a folder that already exists succeeds and keeps its contents without a log line; a
    // name differing only in letter case fails, and a missing parent fails with WARN 76 logged.
    EXPECT_TRUE(dirFolderCreate(parent, "New Folder"));
    t.file("New Folder/inside");
    EXPECT_TRUE(dirFolderCreate(parent, "New Folder"));
    EXPECT_TRUE(stdfs::exists(t.path("New Folder/inside")));
    EXPECT_TRUE(logged().empty());
    EXPECT_FALSE(dirFolderCreate(parent, "new folder"));
    EXPECT_FALSE(dirFolderCreate(t.win("missing") + "\\", "x"));
    EXPECT_NE(logged().find("  WARN  76, Path not found, dirFolderCreate"), std::string::npos) << logged();
}

TEST_F(DirTest, ListingFillsFilesAndFolders) {
    // 120 text files plus ro.dll make 121 files; the symlink and the FIFO appear in neither list,
    // so the folders are just d1 to d3.
    for (int i = 0; i < 120; ++i) t.file("f" + std::to_string(i) + ".txt");
    for (const char* d : {"d1", "d2", "d3"}) stdfs::create_directories(t.path(d));
    t.file("ro.dll");
    ::chmod(t.path("ro.dll").c_str(), 0444);
    stdfs::create_symlink(outside.path(), t.path("link"));
    ::mkfifo(t.path("pipe").c_str(), 0644);

    ASSERT_TRUE(dirFileList(t.win() + "\\", "*.*"));
    EXPECT_EQ(dirListedFiles().size(), 121u);
    EXPECT_EQ(dirListedFolders().size(), 3u);
    // Every listed file carries the archive attribute, and mode 0444 adds read-only.
    for (const auto& f : dirListedFiles())
        EXPECT_EQ(f.attributes, f.name == "ro.dll" ? kAttrArchive | kAttrReadOnly : kAttrArchive) << f.name;
    std::vector<std::string> folders = dirListedFolders();
    // The listing order is not fixed, so the folders are sorted before comparing.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"d1", "d2", "d3"}));

    // Each call replaces the lists.
    ASSERT_TRUE(dirFileList(t.win() + "\\", "*.dll"));
    ASSERT_EQ(dirListedFiles().size(), 1u);
    EXPECT_EQ(dirListedFiles()[0].name, "ro.dll");
    EXPECT_TRUE(dirListedFolders().empty());
    EXPECT_TRUE(logged().empty());

    // A failed listing clears the file list and logs WARN 76 naming dirFileList.
    EXPECT_FALSE(dirFileList(t.win("missing") + "\\", "*.*"));
    EXPECT_TRUE(dirListedFiles().empty());
    EXPECT_NE(logged().find("  WARN  76, Path not found, dirFileList"), std::string::npos) << logged();
}

// The names-only listing gives the same files as the full one, more than a
// list's first growth of them, and the same failure.
TEST_F(DirTest, NameListingGivesTheFilesOfTheFullListing) {
    // 1234 files make the listing grow its list several times. The names-only form reports only
    // the archive attribute, even for the read-only ro.cfg, and never fills the folder list.
    for (int i = 0; i < 1234; ++i) t.file("acct" + std::to_string(i) + ".cfg");
    t.file("notes.txt");
    t.file("ro.cfg");
    ::chmod(t.path("ro.cfg").c_str(), 0444);
    stdfs::create_directories(t.path("susp.cfg"));
    stdfs::create_symlink(t.path("acct1.cfg"), t.path("link.cfg"));
    ::mkfifo(t.path("pipe.cfg").c_str(), 0644);
    t.file("bad?.cfg");  // a name Windows cannot hold

    // Patterns ignore letter case: "ACCT1?.CFG" finds acct1.cfg and acct10.cfg to acct19.cfg, so ?
    // also matches no character before the dot but never two, which leaves acct100.cfg out.
    for (const char* pattern : {"*.cfg", "*.*", "ACCT1?.CFG"}) {
        ASSERT_TRUE(dirFileList(t.win() + "\\", pattern));
        std::vector<std::string> full;
        for (const auto& f : dirListedFiles()) full.push_back(f.name);
        ASSERT_TRUE(dirFileNameList(t.win() + "\\", pattern)) << pattern;
        std::vector<std::string> names;
        for (const auto& f : dirListedFiles()) {
            names.push_back(f.name);
            EXPECT_EQ(f.attributes, kAttrArchive) << f.name;
        }
        EXPECT_TRUE(dirListedFolders().empty());
        std::sort(full.begin(), full.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, full) << pattern;
    }
    EXPECT_EQ(dirListedFiles().size(), 11u);  // acct1.cfg and acct10.cfg to acct19.cfg
    EXPECT_TRUE(logged().empty());

    // Failure behaves as in the full listing: an empty list and the same WARN 76 line naming
    // dirFileList.
    EXPECT_FALSE(dirFileNameList(t.win("missing") + "\\", "*.cfg"));
    EXPECT_TRUE(dirListedFiles().empty());
    EXPECT_NE(logged().find("  WARN  76, Path not found, dirFileList"), std::string::npos) << logged();
}

TEST_F(DirTest, FileDateInLocalTime) {
    t.file("dated.txt");
    // Only the modification time is set; UTIME_OMIT leaves the access time alone.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1168834753, 0}};
    ::utimensat(AT_FDCWD, t.path("dated.txt").c_str(), times, 0);
    std::tm tm{};
    // The lookup in upper case still finds dated.txt, and the fields returned match localtime_r on
    // the same seconds, so the date comes back in local time.
    ASSERT_EQ(dirFileDateTime(t.win("DATED.TXT"), tm), 0);
    std::time_t secs = 1168834753;
    std::tm expect{};
    ::localtime_r(&secs, &expect);
    EXPECT_EQ(tm.tm_year, expect.tm_year);
    EXPECT_EQ(tm.tm_mon, expect.tm_mon);
    EXPECT_EQ(tm.tm_mday, expect.tm_mday);
    EXPECT_EQ(tm.tm_hour, expect.tm_hour);
    EXPECT_EQ(tm.tm_min, expect.tm_min);
    EXPECT_EQ(tm.tm_sec, expect.tm_sec);
    ASSERT_EQ(dirFileDateTime(t.win(), tm), 0);  // folders have dates too
    EXPECT_TRUE(logged().empty());

    // A missing file returns 100 and logs SERV 53; a missing parent folder also returns 100 but
    // logs SERV 76.
    EXPECT_EQ(dirFileDateTime(t.win("none.txt"), tm), 100);
    EXPECT_NE(logged().find("  SERV  53, File not found, dirFileDateTime"), std::string::npos) << logged();
    EXPECT_EQ(dirFileDateTime(t.win("none\\x.txt"), tm), 100);
    EXPECT_NE(logged().find("  SERV  76, Path not found, dirFileDateTime"), std::string::npos) << logged();
}

TEST_F(DirTest, FileExistence) {
    t.file("Report.txt");
    stdfs::create_directories(t.path("folder"));
    t.file("outside-target");
    stdfs::create_symlink(t.path("outside-target"), t.path("link"));
    // A file is found only under its exact letter case and only as a regular file: a folder, a
    // symlink to a file and a name ending in a backslash all give kFilePathMissing, and an empty
    // name gives kFilePathEmptyName.
    EXPECT_EQ(dirFileValidateExistWithFullName(t.win("Report.txt")), 0);
    EXPECT_EQ(dirFileValidateExistWithFullName(t.win("report.txt")), kFilePathMissing);
    EXPECT_EQ(dirFileValidateExistWithFullName(t.win("folder")), kFilePathMissing);
    EXPECT_EQ(dirFileValidateExistWithFullName(t.win("link")), kFilePathMissing);
    EXPECT_EQ(dirFileValidateExistWithFullName(t.win("none")), kFilePathMissing);
    EXPECT_EQ(dirFileValidateExistWithFullName(t.win("folder") + "\\"), kFilePathMissing);
    EXPECT_EQ(dirFileValidateExistWithFullName(""), kFilePathEmptyName);
}

TEST_F(DirTest, DeleteTreeLeavesLinkTargetsAlone) {
    stdfs::create_directories(t.path("tree/a/b"));
    t.file("tree/a/b/deep.txt");
    t.file("tree/top.txt");
    outside.file("precious.txt", "keep");
    stdfs::create_directories(outside.path("sub"));
    outside.file("sub/also.txt", "keep");
    stdfs::create_symlink(outside.path(), t.path("tree/a/link-to-folder"));
    stdfs::create_symlink(outside.path("precious.txt"), t.path("tree/link-to-file"));

    // Links inside the tree are removed as links; the folder and file they point to keep their
    // contents, and nothing is logged.
    EXPECT_EQ(dirFolderDelete(t.win("tree")), 0);
    EXPECT_FALSE(stdfs::exists(t.path("tree")));
    EXPECT_EQ(qvtest::readFile(outside.path("precious.txt")), "keep");
    EXPECT_EQ(qvtest::readFile(outside.path("sub/also.txt")), "keep");
    EXPECT_TRUE(logged().empty());

    // A folder that is itself a link is not deleted through.
    stdfs::create_symlink(outside.path(), t.path("linked"));
    // When the path itself is a link, the call returns 1 and the target is untouched.
    EXPECT_EQ(dirFolderDelete(t.win("linked")), 1);
    EXPECT_EQ(qvtest::readFile(outside.path("precious.txt")), "keep");
}

TEST_F(DirTest, DeleteTreeThatCannotBeRemovedWhole) {
    stdfs::create_directories(t.path("tree/held"));
    t.file("tree/held/locked.txt");
    ::chmod(t.path("tree/held/locked.txt").c_str(), 0444);
    t.file("tree/loose.txt");
    // The read-only file stays, so held and tree stay too and the call returns 1, while loose.txt
    // is still removed.
    EXPECT_EQ(dirFolderDelete(t.win("tree")), 1);
    EXPECT_TRUE(stdfs::exists(t.path("tree/held/locked.txt")));
    EXPECT_FALSE(stdfs::exists(t.path("tree/loose.txt")));
    // The held folder and the tree itself each report their removal.
    const std::string log = logged();
    size_t lines = 0;
    // Counts occurrences by searching again from one past each hit.
    for (size_t at = 0; (at = log.find("SERV  75, Path/File access error, ioDeleteDirectory", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
}
