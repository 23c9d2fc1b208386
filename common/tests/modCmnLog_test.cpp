/*
 * Exercises the cmnlog logger as the rest of the program uses it. It checks the layout of one line
 * and its trailing context, that INFO lines are dropped, and that text waits in
 * cmnlog::pendingBuffer until logFlush or a buffer reaching 5000 characters writes it. It also
 * covers rotation over qvtest00.log to qvtest50.log, escaping of control characters, and the
 * refusal of links and FIFOs in place of a log file. The fixture sets the program name, which
 * gives the file prefix, and calls cmnlog::resetForTest before and after each test so no pending
 * text passes from one test to the next.
 */
#include "common/modCmnLog.h"

#include "qvtest/install.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <regex>

namespace stdfs = std::filesystem;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        cmnlog::setProgramName("qvtest");
        cmnlog::resetForTest();
    }
    void TearDown() override { cmnlog::resetForTest(); }

    // Builds the path of log file number nn with two digits, so 7 gives qvtest07.log in the
    // temporary folder; 32 characters hold the name for any int.
    stdfs::path logFile(int nn) const {
        char name[32];
        std::snprintf(name, sizeof name, "qvtest%02d.log", nn);
        return t.path(name);
    }
    // Creates or empties the file, then truncate extends it with zeros to exactly size bytes, so a
    // test can make a file look full without writing to it. A failed ASSERT returns only from this
    // helper.
    void sized(int nn, off_t size) const {
        { std::ofstream(logFile(nn)); }
        ASSERT_EQ(::truncate(logFile(nn).c_str(), size), 0);
    }
    // The length of a line with an empty description in the current context.
    static size_t bareLineLength() {
        // The resets on both sides make the buffer hold only this probe line and leave nothing
        // behind for the caller.
        cmnlog::resetForTest();
        logWrite(1, "", "p", "WARN");
        // The count covers stamp, level, number and procedure plus whatever context applies, so a
        // description of k characters gives a line of this length plus k.
        const size_t n = cmnlog::pendingBuffer().size();
        cmnlog::resetForTest();
        return n;
    }

    // Temporary folder: path gives the native form for checks on disk, win the drive-letter form
    // passed to the logger.
    qvtest::TempDir t;
};

} // namespace

TEST_F(LogTest, LineFormat) {
    logContextSet("user1", "10.0.0.7");
    const std::time_t before = std::time(nullptr);
    logWrite(53, "File not found", "dirFileDateTime", "SERV");
    const std::string line = cmnlog::pendingBuffer();
    // The line is a bracketed local timestamp, two blanks, the level, two blanks, the number, then
    // description, procedure, address and user joined by ", ".
    const std::regex form(R"(\[(\d{4})/(\d{2})/(\d{2}) (\d{2}):(\d{2}):(\d{2})\]  SERV  53, File not found, dirFileDateTime, 10\.0\.0\.7, user1)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    std::tm tm{};
    tm.tm_year = std::stoi(m[1]) - 1900;
    tm.tm_mon = std::stoi(m[2]) - 1;
    tm.tm_mday = std::stoi(m[3]);
    tm.tm_hour = std::stoi(m[4]);
    tm.tm_min = std::stoi(m[5]);
    tm.tm_sec = std::stoi(m[6]);
    // A tm_isdst of -1 lets mktime decide daylight saving; allowing 2 seconds covers a second
    // boundary between taking before and the write.
    tm.tm_isdst = -1;
    const std::time_t stamped = std::mktime(&tm);  // local time
    EXPECT_LE(std::abs(double(stamped - before)), 2.0);

    cmnlog::resetForTest();
    // The level text is written as given, not upper-cased, and a negative number keeps its sign.
    logWrite(-1, "d", "proc", "Warn");
    EXPECT_NE(cmnlog::pendingBuffer().find("]  Warn  -1, d, proc"), std::string::npos);
    logWrite(2, "second", "proc", "WARN");
    // A second line is joined to the first by CR LF, so the new one starts with its bracket right
    // after the separator.
    EXPECT_NE(cmnlog::pendingBuffer().find("proc\r\n["), std::string::npos);
}

TEST_F(LogTest, ContextEndsEveryLine) {
    struct Case { const char* user; const char* addr; const char* ending; };
    // Context parts that are empty or only blanks are left out, and the address comes before the
    // user.
    const Case cases[] = {
        {"", "", ", proc"},
        {"", "10.0.0.7", ", proc, 10.0.0.7"},
        {"user1", "10.0.0.7", ", proc, 10.0.0.7, user1"},
        {"user1", "", ", proc, user1"},
        {"  ", "   ", ", proc"},
    };
    for (const auto& c : cases) {
        cmnlog::resetForTest();
        logContextSet(c.user, c.addr);
        logWrite(1, "d", "proc", "WARN");
        const std::string& b = cmnlog::pendingBuffer();
        const std::string ending = c.ending;
        ASSERT_GE(b.size(), ending.size());
        EXPECT_EQ(b.substr(b.size() - ending.size()), ending) << b;
        // The character before the ending is the description "d", so nothing else stands between
        // it and the context.
        EXPECT_EQ(b.substr(b.size() - ending.size() - 1, 1), "d") << b;
    }
}

TEST_F(LogTest, InfoIsDropped) {
    // INFO in any letter case is never buffered; with nothing pending, a flush creates no file.
    for (const char* level : {"INFO", "Info", "info"}) logWrite(1, "x", "p", level);
    EXPECT_TRUE(cmnlog::pendingBuffer().empty());
    logFolderSet(t.win());
    logFlush();
    EXPECT_FALSE(stdfs::exists(logFile(0)));
}

TEST_F(LogTest, NothingLoggedNothingWritten) {
    logFolderSet(t.win());
    logFlush();
    EXPECT_TRUE(stdfs::is_empty(t.path()));
    // The current file name is reported even though no file was made.
    EXPECT_EQ(logFileNameGet(), t.win("qvtest00.log"));
}

TEST_F(LogTest, LinesBeforeTheFolderWaitForTheFinalFlush) {
    logWrite(7, "early", "Main", "WARN");
    logFlush();  // no folder yet: nowhere to write, the line waits
    EXPECT_FALSE(cmnlog::pendingBuffer().empty());
    logFolderSet(t.win());
    logWrite(8, "late", "Main", "WARN");
    logFlush();
    // Once the folder is set, the waiting line is written first, then the new one, each ended by
    // CR LF.
    const std::string text = qvtest::readFile(logFile(0));
    const std::regex form(R"(\[[^\]]*\]  WARN  7, early, Main\r\n\[[^\]]*\]  WARN  8, late, Main\r\n)");
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    EXPECT_TRUE(cmnlog::pendingBuffer().empty());

    logWrite(9, "again", "Main", "WARN");
    logFlush();
    // A later flush appends to the same file rather than replacing it.
    EXPECT_NE(qvtest::readFile(logFile(0)).find("Main\r\n[" ), std::string::npos);
}

TEST_F(LogTest, FlushesAtFiveThousandCharacters) {
    // Measured before any folder is set, so the probe cannot flush. The first line is exactly 4999
    // characters and stays pending; with, say, bare = 40 the second line brings the total to 4999
    // + 2 + 40 = 5041, which flushes and writes 4999 + 2 + 40 + 2 = 5043 bytes, the last CR LF
    // being added at flush.
    const size_t bare = bareLineLength();
    logFolderSet(t.win());
    logWrite(1, std::string(4999 - bare, 'a'), "p", "WARN");
    EXPECT_EQ(cmnlog::pendingBuffer().size(), 4999u);
    EXPECT_FALSE(stdfs::exists(logFile(0)));
    logWrite(1, "", "p", "WARN");  // brings it past 5000
    EXPECT_TRUE(cmnlog::pendingBuffer().empty());
    EXPECT_EQ(stdfs::file_size(logFile(0)), 4999u + 2 + bare + 2);

    logWrite(1, std::string(5000 - bare, 'b'), "p", "WARN");  // exactly 5000 at once
    // A single line of exactly 5000 characters flushes at once, so the limit is inclusive.
    EXPECT_TRUE(cmnlog::pendingBuffer().empty());
}

TEST_F(LogTest, RotatesOverFiftyOneFiles) {
    logFolderSet(t.win());
    // A file of 500000 bytes counts as full and is passed over; 01, at 10 bytes, takes the line
    // while 00 keeps its size.
    sized(0, 500000);
    sized(1, 10);
    logWrite(1, "to-01", "p", "WARN");
    logFlush();
    EXPECT_EQ(stdfs::file_size(logFile(0)), 500000u);
    EXPECT_NE(qvtest::readFile(logFile(1)).find("to-01"), std::string::npos);

    // An administrator removes 00: it is used again first.
    stdfs::remove(logFile(0));
    logWrite(1, "to-00", "p", "WARN");
    logFlush();
    EXPECT_NE(qvtest::readFile(logFile(0)).find("to-00"), std::string::npos);

    // All 51 full: 00 starts afresh, the others stay.
    for (int nn = 0; nn <= 50; ++nn) sized(nn, 500000 + nn);
    // Asking for the name already deletes 00 before anything is logged; the later write finds only
    // the new line there, 50 keeps its size and no 51 is made.
    EXPECT_EQ(logFileNameGet(), t.win("qvtest00.log"));
    EXPECT_FALSE(stdfs::exists(logFile(0)));
    logWrite(1, "fresh", "p", "WARN");
    logFlush();
    const std::string fresh = qvtest::readFile(logFile(0));
    EXPECT_LT(fresh.size(), 200u);
    EXPECT_NE(fresh.find("fresh"), std::string::npos);
    EXPECT_EQ(stdfs::file_size(logFile(50)), 500050u);
    EXPECT_FALSE(stdfs::exists(logFile(51)));
}

TEST_F(LogTest, NoTextCanForgeALine) {
    logFolderSet(t.win());
    logContextSet("evil\r\n[2007/01/15 04:19:13]  WARN  0, forged, user", "10.0.0.7");
    // CR, LF and other control characters in context, description, procedure and level are written
    // as backslash escapes such as \r, \n and \x01.
    logWrite(1, "desc\r\n[2007/01/15 04:19:13]  WARN  0, forged\x01", "proc\n", "WARN\r");
    logFlush();
    const std::string text = qvtest::readFile(logFile(0));
    // One line only, ended by the CR LF of the flush.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.find('\r'), text.size() - 2) << text;
    EXPECT_NE(text.find("desc\\r\\n[2007/01/15"), std::string::npos) << text;
    EXPECT_NE(text.find("forged\\x01"), std::string::npos) << text;
}

TEST_F(LogTest, UnwritableFolderKeepsTheLines) {
    // logLinesWritten counts only lines that reached a file: a failed flush to a missing folder
    // keeps both lines pending, and the next flush to a usable folder counts both.
    const uint64_t before = logLinesWritten();
    logFolderSet(t.win("missing"));
    logWrite(1, "kept", "p", "WARN");
    logWrite(2, "kept too", "p", "WARN");
    logFlush();
    EXPECT_NE(cmnlog::pendingBuffer().find("kept"), std::string::npos);
    EXPECT_EQ(logLinesWritten(), before);  // nothing reached a file
    logFolderSet(t.win());
    logFlush();
    EXPECT_NE(qvtest::readFile(logFile(0)).find("kept"), std::string::npos);
    EXPECT_EQ(logLinesWritten(), before + 2);
}

TEST_F(LogTest, PlantedLinksAndPipesNeverTakeTheLines) {
    // A link in place of the log file must not carry the lines elsewhere,
    // and a FIFO must not hold the program up; the lines stay pending.
    qvtest::TempDir elsewhere;
    elsewhere.file("target.txt", "untouched");
    stdfs::create_symlink(elsewhere.path("target.txt"), logFile(0));
    logFolderSet(t.win());
    logWrite(1, "through the link", "p", "WARN");
    logFlush();
    // A flush through the link would change target.txt; instead the target, the link and the
    // pending line are all unchanged.
    EXPECT_EQ(qvtest::readFile(elsewhere.path("target.txt")), "untouched");
    EXPECT_TRUE(stdfs::is_symlink(logFile(0)));
    EXPECT_NE(cmnlog::pendingBuffer().find("through the link"), std::string::npos);

    stdfs::remove(logFile(0));
    ASSERT_EQ(::mkfifo(logFile(0).c_str(), 0644), 0);
    // This flush must return without blocking on the FIFO, leaving it in place with the line still
    // pending.
    logFlush();
    EXPECT_TRUE(stdfs::is_fifo(logFile(0)));
    EXPECT_NE(cmnlog::pendingBuffer().find("through the link"), std::string::npos);

    // A plain file takes them.
    stdfs::remove(logFile(0));
    // With the FIFO gone, the flush creates a plain 00 file and empties the buffer.
    logFlush();
    EXPECT_NE(qvtest::readFile(logFile(0)).find("through the link"), std::string::npos);
    EXPECT_TRUE(cmnlog::pendingBuffer().empty());
}
