// The configuration file format: the writer's exact layout, the parser's
// results, the backup rotation and what readers see during a rewrite.
#include "qvtest/install.h"

#include "common/modCmnLog.h"
#include "common/modCmnCfg.h"
#include "common/modQvIO.h"
#include "common/modQvIOCfg.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

using qvtest::TempDirTest;
namespace fs = std::filesystem;

namespace {

// In every line K follows the key and N follows the caption, so each line has exactly one of each.
// The parser cases below refuse a line that is missing N or that has either character twice.
const std::string K = "\x0F", N = "\x10";

// Builds one file line as key, K, caption, N, value and CRLF. For example, line("10", "*Alias",
// "r") gives 10, character 15, *Alias, character 16, r, CR, LF.
std::string line(const std::string& key, const std::string& name, const std::string& value) {
    return key + K + name + N + value + "\r\n";
}

// Builds the five comment lines and then the 11 header lines that the writer puts at the top of
// every file. The version is always "1.3.0", and D2 to D8 are always "0".
std::string headerBlock(const std::string& t, const std::string& p, const std::string& d1) {
    std::string s = "#\r\n# *This file contains characters which cannot be displayed, please edit it with "
                    "QUOVREL only.\r\n#\r\n# *Header Section\r\n#\r\n";
    s += line("00", "T", t) + line("01", "V", "1.3.0") + line("02", "P", p) + line("03", "D1", d1);
    const char* names[] = {"D2", "D3", "D4", "D5", "D6", "D7", "D8"};
    // i + 4 runs from 4 to 10, so the keys run "04" to "010". The key is the section digit
    // followed by the unpadded index, which is why the last header key has three characters.
    for (int i = 0; i < 7; ++i) s += line("0" + std::to_string(i + 4), names[i], "0");
    return s;
}

// The empty name passed here keeps the version at plain "1.3.0", as
// CfgHeader.VersionWithAndWithoutName shows, so the header matches headerBlock.
CfgList header(int32_t kind, int16_t p, int16_t d1) {
    CfgList h;
    cmnCfgHeaderSet(h, kind, p, d1, "");
    return h;
}

// Holds the 13 property values of kind 1001; index 12 is the user home folder, written under key
// "112".
CfgList mainProperties() {
    return {"1", "1", "1", "0", "eng", "fre", "", "", "", "0", "30", "C:\\up", "C:\\home"};
}

size_t countLines(const std::string& s) {
    size_t n = 0;
    // Counts only CRLF pairs, so a lone LF adds nothing. Stepping by 2 moves past the pair just
    // found.
    for (size_t i = 0; (i = s.find("\r\n", i)) != std::string::npos; i += 2) ++n;
    return n;
}

// A complete main configuration text whose user-home property is `home`.
std::string mainText(const std::string& home) {
    // The expected line count is 5 comment lines, 11 header lines, 3 comment lines and 13
    // properties, which makes the 32 checked below. There is no data section, because D1 is 0.
    std::string s = headerBlock("1001", "13", "0") + "#\r\n# *Peoperty Section\r\n#\r\n";
    CfgList p = mainProperties();
    p[12] = home;
    // The captions come from the same table the writer uses, so this text follows any change to
    // the kind 1001 captions.
    for (int i = 0; i < 13; ++i) s += line("1" + std::to_string(i), iocCfgWriteFilePropertyName(1001, i), p[size_t(i)]);
    return s;
}

} // namespace

// The tests give the code under test the folder as `win` and check the results on disk through
// `native`.
class CfgFormat : public TempDirTest {};

TEST_F(CfgFormat, MainFileIs32LinesByteForByte) {
    // The final argument 0 writes without rotating backups; the backup tests pass 1.
    ASSERT_EQ(iocCfgWriteFile(win, "quorvel", "cfg", header(1001, 13, 0), mainProperties(), {}, 0), 0);
    const std::string text = slurp(native / "quorvel.cfg");
    EXPECT_EQ(text, mainText("C:\\home"));
    EXPECT_EQ(countLines(text), 32u);
    // With D1 at 0 no data row is written, so the "Data Section" comment block is left out
    // entirely.
    EXPECT_EQ(text.find("Data Section"), std::string::npos);
    EXPECT_NE(text.find(line("010", "D8", "0")), std::string::npos);
    EXPECT_NE(text.find(line("112", "*User Home Folder", "C:\\home")), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Kind 1004 with P = 9 and D1 = 2 gives 5 + 11 + 3 + 9 + 3 + 2 = 33 lines. Data lines use keys
// "20" and "21", and their caption is the section digit "2".
TEST_F(CfgFormat, DataRowsFollowTheProperties) {
    CfgList props = {"u1", "2", "01abc", "20240101", "Ann", "Lee", "eng", "1", "Sales"};
    ASSERT_EQ(iocCfgWriteFile(win, "u1", "cfg", header(1004, 9, 2), props, {"permA", "permB"}, 0), 0);
    std::string expected = headerBlock("1004", "9", "2") + "#\r\n# *Peoperty Section\r\n#\r\n";
    const char* captions[] = {"*User ID",   "*Account Type", "*Password",    "*Password Set Date", "*First Name",
                              "*Last Name", "*Language",     "*Home Folder", "*Department"};
    for (int i = 0; i < 9; ++i) expected += line("1" + std::to_string(i), captions[i], props[size_t(i)]);
    expected += "#\r\n# *Data Section 1\r\n#\r\n" + line("20", "2", "permA") + line("21", "2", "permB");
    const std::string text = slurp(native / "u1.cfg");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(countLines(text), 5u + 11 + 3 + 9 + 3 + 2);
}

// With 11 rows the last key is "210": section 2, index 10, with no zero padding. The reader splits
// keys the same way, first digit as section and the rest as index.
TEST_F(CfgFormat, KeysRunWithoutPadding) {
    CfgList rows(11);
    for (int i = 0; i < 11; ++i) rows[size_t(i)] = "r" + std::to_string(i);
    ASSERT_EQ(iocCfgWriteFile(win, "r", "cfg", header(1006, 3, 11), {"r", "C:\\d", ""}, rows, 0), 0);
    EXPECT_NE(slurp(native / "r.cfg").find(line("210", "2", "r10")), std::string::npos);

    CfgList h(11), p(13), d;
    ASSERT_EQ(iocCfgReadFileParseData(mainText("C:\\x"), h, p, d), 0);
    EXPECT_EQ(p[12], "C:\\x");  // "112" is section 1, index 12
}

// The second write produces a shorter file. Its end must be the new last property line, with no
// tail left over from the longer text, and the side file ".qvtmp" must be gone.
TEST_F(CfgFormat, RewriteWithShorterContentLeavesNothingBehind) {
    ASSERT_EQ(iocCfgWriteFile(win, "q", "cfg", header(1001, 13, 0), mainProperties(), {}, 0), 0);
    CfgList shorter = mainProperties();
    for (auto& v : shorter) v.clear();
    ASSERT_EQ(iocCfgWriteFile(win, "q", "cfg", header(1001, 13, 0), shorter, {}, 0), 0);
    const std::string text = slurp(native / "q.cfg");
    const std::string last = line("112", "*User Home Folder", "");
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    EXPECT_EQ(countLines(text), 32u);
    EXPECT_FALSE(fs::exists(native / "q.cfg.qvtmp"));
}

// Parsing trims surrounding spaces but keeps tabs, and an empty value stays empty. The "old"
// values show that each property present in the text replaces the prefilled one.
TEST_F(CfgFormat, ValuesReadBackWithoutOuterSpaces) {
    CfgList props = {"  spaced  ", "", "\tkept\t", "x"};
    ASSERT_EQ(iocCfgWriteFile(win, "a", "cfg", header(1002, 4, 0), props, {}, 0), 0);
    std::string text;
    ASSERT_EQ(iocCfgReadFile(win, "a", "cfg", text, 1), 0);
    CfgList h, p(4, "old"), d;
    ASSERT_EQ(iocCfgReadFileParseData(text, h, p, d), 0);
    EXPECT_EQ(p, (CfgList{"spaced", "", "\tkept\t", "x"}));
    // h starts empty and is filled from the text, so the parser sizes the header list itself.
    EXPECT_EQ(h[0], "1002");
    EXPECT_EQ(h[1], "1.3.0");
    EXPECT_EQ(d, CfgList{""});  // D1 = 0 still gives one empty row
}

// A value holding CR, LF, character 15 or character 16 would split or confuse a line, so the write
// is refused. The earlier file stays byte for byte, no new file or backup folder appears, and the
// refusal is logged under the writer's name.
TEST_F(CfgFormat, WriterRefusesValuesThatWouldAddLines) {
    ASSERT_EQ(iocCfgWriteFile(win, "m", "cfg", header(1001, 13, 0), mainProperties(), {}, 0), 0);
    const std::string before = slurp(native / "m.cfg");
    for (const std::string bad : {"a\rb", "a\nb", "a\x0F" "b", "a\x10" "b"}) {
        CfgList props = mainProperties();
        props[4] = bad;
        EXPECT_EQ(iocCfgWriteFile(win, "m", "cfg", header(1001, 13, 0), props, {}, 1), 1);
        // A bad value in the row list goes through here, because with D1 = 0 rows are never
        // written and so never checked.
        EXPECT_EQ(iocCfgWriteFile(win, "fresh", "cfg", header(1001, 13, 0), mainProperties(), {bad}, 0), 0)
            << "rows beyond D1 are not written";
        CfgList h = header(1001, 13, 0);
        h[1] = bad;
        // The header values are checked as well: a bad version refuses the write of a file that
        // did not exist before.
        EXPECT_EQ(iocCfgWriteFile(win, "new", "cfg", h, mainProperties(), {}, 0), 1);
    }
    EXPECT_EQ(slurp(native / "m.cfg"), before);
    EXPECT_FALSE(fs::exists(native / "new.cfg"));
    EXPECT_FALSE(fs::exists(native / "backup"));
    EXPECT_NE(cmnlog::pendingBuffer().find("iocCfgWriteFile"), std::string::npos);
}

TEST_F(CfgFormat, WriterRefusesCountsTheListsCannotFill) {
    // Fewer properties than P, fewer rows than D1, non-numeric or negative
    // counts: nothing is written.
    EXPECT_EQ(iocCfgWriteFile(win, "a", "cfg", header(1001, 13, 0), {"1", "2"}, {}, 0), 1);
    // D1 = 2 but only one row is supplied.
    EXPECT_EQ(iocCfgWriteFile(win, "b", "cfg", header(1006, 3, 2), {"b", "", ""}, {"only one"}, 0), 1);
    CfgList h = header(1006, 3, 0);
    // A non-numeric count and a negative count are both refused before anything is created, as the
    // empty folder check at the end confirms.
    h[2] = "x";
    EXPECT_EQ(iocCfgWriteFile(win, "c", "cfg", h, {"c", "", ""}, {}, 0), 1);
    h[2] = "-1";
    EXPECT_EQ(iocCfgWriteFile(win, "d", "cfg", h, {"d", "", ""}, {}, 0), 1);
    EXPECT_TRUE(fs::is_empty(native));
}

TEST_F(CfgFormat, EveryFileTheWriterWritesReadsBack) {
    // Data rows behind an empty property section could not be found again:
    // the writer refuses them and keeps the existing file.
    ASSERT_EQ(iocCfgWriteFile(win, "q", "cfg", header(1008, 1, 1), {"C:\\inst\\"}, {"C:\\www\\"}, 0), 0);
    const std::string before = slurp(native / "q.cfg");
    // P = 0 with D1 = 2 is the refused case; the file written just before must remain unchanged.
    EXPECT_EQ(iocCfgWriteFile(win, "q", "cfg", header(1008, 0, 2), {}, {"a", "b"}, 0), 1);
    EXPECT_EQ(slurp(native / "q.cfg"), before);
    // Without rows an empty property section is a file like any other.
    ASSERT_EQ(iocCfgWriteFile(win, "e", "cfg", header(1003, 0, 0), {}, {}, 0), 0);
    std::string text;
    ASSERT_EQ(iocCfgReadFile(win, "e", "cfg", text, 0), 0);
    CfgList h, p, d;
    EXPECT_EQ(iocCfgReadFileParseData(text, h, p, d), 0);
    EXPECT_EQ(h[kCfgHeaderT], "1003");
}

// Kind 1003 has no caption table, so each line gets an empty caption between K and N and the write
// still succeeds.
TEST_F(CfgFormat, UnknownKindWritesEmptyCaptions) {
    ASSERT_EQ(iocCfgWriteFile(win, "k", "cfg", header(1003, 2, 0), {"a", "b"}, {}, 0), 0);
    EXPECT_NE(slurp(native / "k.cfg").find(line("11", "", "b")), std::string::npos);
}

// Each case is parsed into lists sized for 11 header slots and P = 3. In this table, 110302 comes
// from empty or blank text, 110303 from lines out of order or badly formed, 110304 from a
// non-numeric key, and 110301 from an index or count out of range or not a number.
TEST_F(CfgFormat, ParserResults) {
    const std::string hdr = headerBlock("1006", "3", "1");
    const std::string props = line("10", "*Alias", "r") + line("11", "*Path-name", "C:\\d") + line("12", "*Usage", "");
    struct Case {
        const char* what;
        std::string text;
        int32_t result;
    } cases[] = {
        {"empty text", "", 110302},
        {"spaces only", "   ", 110302},
        {"comments only", "#a\r\n#b\r\n", 0},
        {"blank lines of spaces", "  \r\n   \r\n", 0},
        {"LF line ends make one comment line", "#x\n00" + K + "T" + N + "9\n", 0},
        {"complete file", hdr + props + line("20", "2", "row"), 0},
        {"property before the 11th header line", line("00", "T", "1") + line("10", "*Alias", "r"), 110303},
        {"12th header line", hdr + line("00", "T", "1"), 110303},
        {"missing property line then data", hdr + line("10", "*Alias", "r") + line("11", "x", "y") +
                                                line("20", "2", "row"), 110303},
        {"data line without D1", line("20", "2", "row"), 110303},
        {"no character 16", "05" + K + "D2\r\n", 110303},
        {"two characters 15", "05" + K + "D2" + K + N + "0\r\n", 110303},
        {"two characters 16", "05" + K + "D2" + N + "0" + N + "\r\n", 110303},
        {"key not a number", "T0" + K + "T" + N + "1\r\n", 110304},
        {"line starting with a space is no comment", " #" + K + "x" + N + "1\r\n", 110304},
        {"header index outside 0 to 10", "011" + K + "x" + N + "1\r\n", 110301},
        {"key without index", "0" + K + "T" + N + "1\r\n", 110301},
        {"non-numeric D1", line("03", "D1", "two"), 110301},
        {"non-numeric P", line("02", "P", ""), 110301},
        {"D1 beyond 32767", line("03", "D1", "4000000000"), 110301},
        {"P beyond 32767", line("02", "P", "99999"), 110301},
        {"property index outside the list", headerBlock("1006", "4", "0") + props + line("13", "x", "1"), 110301},
        {"data index beyond D1", hdr + props + line("22", "2", "row"), 110301},
    };
    // Fresh lists for each case keep one case's results from leaking into the next.
    for (const auto& c : cases) {
        CfgList h(11), p(3), d;
        EXPECT_EQ(iocCfgReadFileParseData(c.text, h, p, d), c.result) << c.what;
    }
}

// Text with nothing to store leaves every list untouched, both when the parse fails with 110302
// and when it succeeds on comments only.
TEST_F(CfgFormat, ParserKeepsWhatTheTextDoesNotCarry) {
    CfgList h(11, "h"), p(3, "p"), d{"d"};
    EXPECT_EQ(iocCfgReadFileParseData("  ", h, p, d), 110302);
    EXPECT_EQ(iocCfgReadFileParseData("#only\r\n", h, p, d), 0);
    EXPECT_EQ(h, CfgList(11, "h"));
    EXPECT_EQ(p, CfgList(3, "p"));
    EXPECT_EQ(d, CfgList{"d"});
}

// Header lines and property lines may come in any order. A repeated data key overwrites the
// earlier value, so the last one wins.
TEST_F(CfgFormat, ShuffledHeaderLinesReadCorrectly) {
    std::string text;
    const int order[] = {10, 3, 0, 7, 2, 1, 9, 4, 8, 6, 5};
    const char* values[] = {"1006", "1.3.0", "3", "2", "0", "0", "0", "0", "0", "0", "0"};
    for (int i : order) text += line("0" + std::to_string(i), "?", values[i]);
    text += line("12", "x", "u") + line("10", "x", "a") + line("11", "x", "C:\\p");
    text += line("21", "2", "second") + line("20", "2", "first") + line("21", "2", "last wins");
    CfgList h, p(3), d;
    ASSERT_EQ(iocCfgReadFileParseData(text, h, p, d), 0);
    EXPECT_EQ(h[0], "1006");
    EXPECT_EQ(h[3], "2");
    EXPECT_EQ(p, (CfgList{"a", "C:\\p", "u"}));
    // D1 = 2 gives three rows, indexes 0 to 2, so row 2, which no line sets, stays empty. With D1
    // = 1 the key "22" is out of range, as ParserResults shows.
    EXPECT_EQ(d, (CfgList{"first", "last wins", ""}));
}

// A count too large for the header is treated as unexpected and logged as a warning, and d stays
// empty. A non-numeric key fails without a log entry.
TEST_F(CfgFormat, UnexpectedParseFailureIsLogged) {
    CfgList h, p(3), d;
    ASSERT_EQ(iocCfgReadFileParseData(line("03", "D1", "99999999999"), h, p, d), 110301);
    EXPECT_NE(cmnlog::pendingBuffer().find("WARN"), std::string::npos);
    EXPECT_NE(cmnlog::pendingBuffer().find("iocCfgReadFileParseData"), std::string::npos);
    EXPECT_TRUE(d.empty());
    cmnlog::resetForTest();
    EXPECT_EQ(iocCfgReadFileParseData("T0" + K + "T" + N + "1", h, p, d), 110304);
    EXPECT_EQ(cmnlog::pendingBuffer(), "") << "only the unexpected failure is logged";
}

// A missing file returns 53 and leaves the text as it was. Flag 0 logs nothing, and flag 1 logs
// the SERV 53 line.
TEST_F(CfgFormat, ReadingAMissingFile) {
    std::string text = "before";
    EXPECT_EQ(iocCfgReadFile(win, "none", "cfg", text, 0), 53);
    EXPECT_EQ(cmnlog::pendingBuffer(), "");
    EXPECT_EQ(iocCfgReadFile(win, "none", "cfg", text, 1), 53);
    EXPECT_NE(cmnlog::pendingBuffer().find("SERV  53, File not found, iocCfgReadFile"), std::string::npos);
    EXPECT_EQ(text, "before");
    // Where a missing file is an answer (an id tried as an administrator
    // first), it is not logged; other failures still are, as they were.
    cmnlog::resetForTest();
    // kCfgLogUnlessMissing stays silent for a missing file and for a missing folder. A directory
    // in the file's place is a different failure, so it is still logged.
    EXPECT_EQ(iocCfgReadFile(win, "none", "cfg", text, kCfgLogUnlessMissing), 53);
    EXPECT_EQ(iocCfgReadFile(win + "\\gone", "none", "cfg", text, kCfgLogUnlessMissing), 53);
    EXPECT_EQ(cmnlog::pendingBuffer(), "");
    fs::create_directories(native / "dir.cfg");
    EXPECT_NE(iocCfgReadFile(win, "dir", "cfg", text, kCfgLogUnlessMissing), 0);
    EXPECT_NE(cmnlog::pendingBuffer().find("iocCfgReadFile"), std::string::npos);
}

// Three writes with rotation leave the third version in place, the second in "-1" and the first in
// "-2". The first write finds nothing to move and logs nothing about it.
TEST_F(CfgFormat, BackupKeepsTheTwoPreviousVersions) {
    fs::create_directories(native / "backup");
    CfgList p = mainProperties();
    std::string versions[3];
    for (int i = 0; i < 3; ++i) {
        p[12] = "C:\\v" + std::to_string(i);
        ASSERT_EQ(iocCfgWriteFile(win, "quorvel", "cfg", header(1001, 13, 0), p, {}, 1), 0);
        versions[i] = slurp(native / "quorvel.cfg");
        EXPECT_EQ(versions[i], mainText(p[12]));
        if (i == 0) {
            // First write: nothing to keep, and nothing missing to log.
            EXPECT_EQ(cmnlog::pendingBuffer().find("ioBackupFile"), std::string::npos);
        }
    }
    EXPECT_EQ(slurp(native / "backup" / "quorvel-1.cfg"), versions[1]);
    EXPECT_EQ(slurp(native / "backup" / "quorvel-2.cfg"), versions[0]);
    EXPECT_FALSE(fs::exists(native / "quorvel.cfg.qvtmp"));
}

// iocCfgBackupFile moves the file itself, so the original is gone afterwards. The next call shifts
// "-1" to "-2" before moving the new file into "-1".
TEST_F(CfgFormat, BackupRotationMovesTheFile) {
    fs::create_directories(native / "backup");
    spit(native / "r.cfg", "first");
    cmnlog::resetForTest();
    EXPECT_EQ(iocCfgBackupFile(win, "r", "cfg"), 0);
    // No older copy to move up: nothing missing to log.
    EXPECT_EQ(cmnlog::pendingBuffer().find("SERV  53"), std::string::npos);
    EXPECT_FALSE(fs::exists(native / "r.cfg"));
    spit(native / "r.cfg", "second");
    EXPECT_EQ(iocCfgBackupFile(win, "r", "cfg"), 0);
    EXPECT_EQ(slurp(native / "backup" / "r-1.cfg"), "second");
    EXPECT_EQ(slurp(native / "backup" / "r-2.cfg"), "first");
    cmnlog::resetForTest();
    // With no file to move the call returns 1 and logs. It does not shift "-1" to "-2", because
    // nothing would take the place of "-1".
    EXPECT_EQ(iocCfgBackupFile(win, "r", "cfg"), 1) << "no file to move";
    EXPECT_NE(cmnlog::pendingBuffer().find("SERV  53, File not found, ioBackupFile"), std::string::npos);
    // ... and no copy is lost to a shift without a file to take its place.
    EXPECT_EQ(slurp(native / "backup" / "r-1.cfg"), "second");
    EXPECT_EQ(slurp(native / "backup" / "r-2.cfg"), "first");
}

// The first write under a name with leftover copies finds no current file and so rotates nothing.
// The second write moves the current file into "-1" and "deleted" into "-2", and "older" is
// dropped.
TEST_F(CfgFormat, FirstWriteWithBackupKeepsOlderCopies) {
    // A file written anew under a name that still has copies (a deleted root
    // created again): its copies stay where they are.
    fs::create_directories(native / "backup");
    spit(native / "backup" / "n-1.cfg", "deleted");
    spit(native / "backup" / "n-2.cfg", "older");
    ASSERT_EQ(iocCfgWriteFile(win, "n", "cfg", header(1006, 3, 0), {"n", "C:\\a", ""}, {}, 1), 0);
    EXPECT_EQ(slurp(native / "backup" / "n-1.cfg"), "deleted");
    EXPECT_EQ(slurp(native / "backup" / "n-2.cfg"), "older");
    ASSERT_EQ(iocCfgWriteFile(win, "n", "cfg", header(1006, 3, 0), {"n", "C:\\b", ""}, {}, 1), 0);
    EXPECT_NE(slurp(native / "backup" / "n-1.cfg").find("C:\\a"), std::string::npos);
    EXPECT_EQ(slurp(native / "backup" / "n-2.cfg"), "deleted");
}

// Rotation is requested, but the backup folder does not exist. The write still succeeds: kind 1005
// has 26 properties, and the last one, "*Move 3", has key "125".
TEST_F(CfgFormat, MissingBackupFolderStillWrites) {
    ASSERT_EQ(iocCfgWriteFile(win, "x", "cfg", header(1005, 26, 0), CfgList(26), {}, 0), 0);
    EXPECT_EQ(iocCfgWriteFile(win, "x", "cfg", header(1005, 26, 0), CfgList(26, "v"), {}, 1), 0);
    EXPECT_NE(slurp(native / "x.cfg").find(line("125", "*Move 3", "v")), std::string::npos);
}

TEST_F(CfgFormat, ASecondWriterIsRefusedAndTheFileKept) {
    ASSERT_EQ(iocCfgWriteFile(win, "w", "cfg", header(1006, 3, 0), {"w", "C:\\a", ""}, {}, 0), 0);
    const std::string before = slurp(native / "w.cfg");
    // Holding the file open for writing with partial content stands in for a write in progress.
    const int held = ioOpenFile4Write(win + "\\w.cfg");
    ioPutString(held, "partial");
    // Another process tries to write the same file meanwhile.
    const pid_t child = ::fork();
    if (child == 0) {
        const int r = iocCfgWriteFile(win, "w", "cfg", header(1006, 3, 0), {"w", "C:\\b", ""}, {}, 0);
        ::_exit(r);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(slurp(native / "w.cfg"), before) << "readers see the old file while a write is open";
    // Abandoning the held write leaves the old content and no ".qvtmp" behind, after which a
    // normal write goes through.
    ioAbandonFile(held);
    EXPECT_EQ(slurp(native / "w.cfg"), before);
    EXPECT_FALSE(fs::exists(native / "w.cfg.qvtmp"));
    EXPECT_EQ(iocCfgWriteFile(win, "w", "cfg", header(1006, 3, 0), {"w", "C:\\b", ""}, {}, 0), 0);
}

// Both planted kinds sit at the side file name ".qvtmp". Each write is refused, while the target,
// the link's destination and the planted entry itself all stay as they were.
TEST_F(CfgFormat, PlantedFilesBesideTheTargetRedirectNothing) {
    // Whatever is planted under the names the writer might use beside the
    // file, it never writes through a link, never touches what a link
    // points to and never waits on a FIFO.
    ASSERT_EQ(iocCfgWriteFile(win, "w", "cfg", header(1006, 3, 0), {"w", "C:\\a", ""}, {}, 0), 0);
    const std::string before = slurp(native / "w.cfg");
    const fs::path victim = native / "elsewhere" / "victim.txt";
    spit(victim, "untouched");
    for (const std::string kind : {"link", "fifo"}) {
        const fs::path planted = native / "w.cfg.qvtmp";
        fs::remove(planted);
        if (kind == "link") fs::create_symlink(victim, planted);
        else ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0);
        EXPECT_EQ(iocCfgWriteFile(win, "w", "cfg", header(1006, 3, 0), {"w", "C:\\b", ""}, {}, 0), 1) << kind;
        EXPECT_EQ(slurp(victim), "untouched") << kind;
        EXPECT_EQ(slurp(native / "w.cfg"), before) << kind;
        EXPECT_EQ(fs::symlink_status(planted).type(),
                  kind == "link" ? fs::file_type::symlink : fs::file_type::fifo) << kind;
    }
    fs::remove(native / "w.cfg.qvtmp");
    // A link or a FIFO in place of the file itself is not replaced, nor read.
    for (const std::string kind : {"link", "fifo"}) {
        fs::remove(native / "p.cfg");
        if (kind == "link") fs::create_symlink(victim, native / "p.cfg");
        else ASSERT_EQ(::mkfifo((native / "p.cfg").c_str(), 0644), 0);
        EXPECT_EQ(iocCfgWriteFile(win, "p", "cfg", header(1006, 3, 0), {"p", "", ""}, {}, 0), 1) << kind;
        std::string text;
        EXPECT_EQ(iocCfgReadFile(win, "p", "cfg", text, 0), 53) << kind;
        EXPECT_EQ(slurp(victim), "untouched") << kind;
    }
    // With nothing planted the writer works, and leaves only the file.
    EXPECT_EQ(iocCfgWriteFile(win, "w", "cfg", header(1006, 3, 0), {"w", "C:\\b", ""}, {}, 0), 0);
    size_t entries = 0;
    // Counts the entries other than "elsewhere" and the leftover p.cfg FIFO; only w.cfg may
    // remain, so no side file is left.
    for (const auto& e : fs::directory_iterator(native)) entries += e.path().filename() != "elsewhere" && e.path().filename() != "p.cfg";
    EXPECT_EQ(entries, 1u);
}

TEST_F(CfgFormat, OpenFailureLeavesTheFileAsItWas) {
    // The folder does not exist: path not found, nothing written.
    EXPECT_EQ(iocCfgWriteFile(win + "\\missing", "x", "cfg", header(1006, 3, 0), {"x", "", ""}, {}, 0), 1);
    EXPECT_NE(cmnlog::pendingBuffer().find("WARN  76, Path not found, iocCfgWriteFile"), std::string::npos);
    // A read-only file is not replaced.
    spit(native / "ro.cfg", "keep");
    fs::permissions(native / "ro.cfg", fs::perms::owner_read);
    EXPECT_EQ(iocCfgWriteFile(win, "ro", "cfg", header(1006, 3, 0), {"x", "", ""}, {}, 0), 1);
    EXPECT_EQ(slurp(native / "ro.cfg"), "keep");
}

// The two versions differ in length, 300 against 900 characters, so a partly written or truncated
// file would match neither. Both are written once before the fork to capture their exact text and
// to set up backups.
TEST_F(CfgFormat, ReadersNeverSeeAMissingOrPartialFileDuringRewrites) {
    fs::create_directories(native / "backup");
    CfgList a = mainProperties(), b = mainProperties();
    a[12] = std::string(300, 'a');
    b[12] = std::string(900, 'b');
    ASSERT_EQ(iocCfgWriteFile(win, "quorvel", "cfg", header(1001, 13, 0), a, {}, 1), 0);
    const std::string textA = slurp(native / "quorvel.cfg");
    ASSERT_EQ(iocCfgWriteFile(win, "quorvel", "cfg", header(1001, 13, 0), b, {}, 1), 0);
    const std::string textB = slurp(native / "quorvel.cfg");

    // For 1.5 seconds the child rewrites the file, alternating between the versions and rotating
    // backups, while the parent reads.
    const pid_t writer = ::fork();
    if (writer == 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        int i = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (iocCfgWriteFile(win, "quorvel", "cfg", header(1001, 13, 0), (i++ % 2) ? a : b, {}, 1) != 0)
                ::_exit(2);
        }
        ::_exit(0);
    }
    int reads = 0, bad = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        std::string text;
        const int32_t r = iocCfgReadFile(win, "quorvel", "cfg", text, 0);
        // A failed read, or a text equal to neither full version, counts as bad. At least 100
        // reads are needed for the check to mean something.
        if (r != 0 || (text != textA && text != textB)) {
            ++bad;
            continue;
        }
        CfgList h, p(13), d;
        if (iocCfgReadFileParseData(text, h, p, d) != 0) ++bad;
        ++reads;
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "every rewrite succeeded";
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 100);
}

// An out-of-range index or a kind without a table gives an empty caption. For kind 1005, Root 1 at
// index 2 and Root 2 at index 10, and Move 2 at 17 and Move 3 at 25, are eight indexes apart.
TEST(CfgCaptions, Tables) {
    EXPECT_EQ(iocCfgWriteFilePropertyName(1001, 0), "*Default Administrator");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1001, 10), "*Session expire time");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1001, 13), "");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1002, 2), "*Password Set Date");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1004, 7), "*Home Folder");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1005, 0), "*UserID");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1005, 2), "*Root 1");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1005, 10), "*Root 2");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1005, 17), "*Move 2");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1005, 25), "*Move 3");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1005, 26), "");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1006, 1), "*Path-name");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1006, 3), "");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1007, 1), "*Root Alias");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1008, 0), "*qvi");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1003, 0), "");
    EXPECT_EQ(iocCfgWriteFilePropertyName(1001, -1), "");
}

// The name is appended to the version after " - ". The counts become decimal strings, and slots 4
// to 10 are "0".
TEST(CfgHeader, VersionWithAndWithoutName) {
    CfgList h;
    cmnCfgHeaderSet(h, 1001, 13, 0, "");
    EXPECT_EQ(h, (CfgList{"1001", "1.3.0", "13", "0", "0", "0", "0", "0", "0", "0", "0"}));
    cmnCfgHeaderSet(h, 1004, 9, 2, "Site");
    EXPECT_EQ(h[1], "1.3.0 - Site");
    EXPECT_EQ(h[3], "2");
}

// The wildcard matches names in any letter case and leaves other extensions alone. A second call
// finds nothing and returns 1; flag 0 keeps that quiet, and flag 1 logs SERV 53.
TEST_F(CfgFormat, DeleteFilesByPattern) {
    spit(native / "a.cfg", "1");
    spit(native / "B.CFG", "2");
    spit(native / "c.txt", "3");
    EXPECT_EQ(ioDeleteFile(win + "\\*.cfg", 1), 0);
    EXPECT_FALSE(fs::exists(native / "a.cfg"));
    EXPECT_FALSE(fs::exists(native / "B.CFG"));
    EXPECT_TRUE(fs::exists(native / "c.txt"));
    EXPECT_EQ(ioDeleteFile(win + "\\*.cfg", 0), 1);
    EXPECT_EQ(cmnlog::pendingBuffer(), "");
    EXPECT_EQ(ioDeleteFile(win + "\\*.cfg", 1), 1);
    EXPECT_NE(cmnlog::pendingBuffer().find("SERV  53, File not found, ioDeleteFile"), std::string::npos);
    EXPECT_EQ(iocCfgDeleteFile(win, "C", "TXT"), 0) << "names match in any letter case";
}

// Only an empty folder is removed. A folder with contents returns 1 with SERV 75, and a missing
// one returns 1 with WARN 76.
TEST_F(CfgFormat, RemoveFolders) {
    fs::create_directories(native / "full" / "x");
    fs::create_directories(native / "empty");
    EXPECT_EQ(ioDeleteDirectory(win + "\\empty"), 0);
    EXPECT_EQ(ioDeleteDirectory(win + "\\full"), 1);
    EXPECT_NE(cmnlog::pendingBuffer().find("SERV  75"), std::string::npos);
    EXPECT_EQ(ioDeleteDirectory(win + "\\none"), 1);
    EXPECT_NE(cmnlog::pendingBuffer().find("WARN  76"), std::string::npos);
}
