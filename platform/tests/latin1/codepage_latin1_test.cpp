// The ISO-8859-1 code page (28591): its pages declare ISO-8859-1, which
// browsers read and send as Windows-1252, so the bytes 0x80..0x9F name
// Windows-1252's characters (an en dash typed in a form arrives as 0x96).
// The code page is read once per process: CTest runs this program with
// QUORVEL_ANSI_CODEPAGE=28591.
#include "platform/codepage.h"

#include "platform/fs.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;

namespace {

// What a browser makes of each byte 0x80..0x9F of a form it sends from a
// page in ISO-8859-1, as UTF-8: the 27 characters of Windows-1252, and the
// five bytes it leaves undefined as the control characters of their value.
const char* const kHighRange[32] = {
    "\u20AC", "\u0081", "\u201A", "\u0192", "\u201E", "\u2026", "\u2020", "\u2021",
    "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", "\u008D", "\u017D", "\u008F",
    "\u0090", "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
    "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", "\u009D", "\u017E", "\u0178",
};

} // namespace

TEST(Latin1CodePage, TheHighRangeReadsAsBrowsersSendIt) {
    ASSERT_EQ(ansiCodePage(), 28591);
    for (int b = 0x80; b <= 0x9F; ++b) {
        const std::string byte(1, char(b));
        const std::string utf8 = kHighRange[b - 0x80];
        EXPECT_EQ(ansiToUtf8(byte), utf8) << std::hex << b;
        bool lossy = true;
        EXPECT_EQ(utf8ToAnsi(utf8, &lossy), byte) << std::hex << b;
        EXPECT_FALSE(lossy) << std::hex << b;
    }
    // The rest of the set is ISO-8859-1's own.
    for (int b = 0xA0; b <= 0xFF; ++b) {
        const std::string byte(1, char(b));
        std::string utf8;
        utf8 += char(0xC0 | (b >> 6));
        utf8 += char(0x80 | (b & 0x3F));
        EXPECT_EQ(ansiToUtf8(byte), utf8) << std::hex << b;
        EXPECT_EQ(utf8ToAnsi(utf8), byte) << std::hex << b;
    }
}

// A name stored with the control character of a byte (U+0096 for 0x96, as
// this code page once stored an en dash a browser sent) is listed under
// that byte, shows as the character the byte names, and is found under it.
TEST(Latin1CodePage, ANameStoredWithAControlCharacterIsListedAndFoundUnderItsByte) {
    const qvtest::TempDir folder("qv-latin1-c1");
    const std::string stored = "\xC3\x9C" "bersicht \xC2\x96 M\xC3\xA4rz.bin";  // U+0096
    const std::string ansi = "\xDC" "bersicht \x96 M\xE4rz.bin";
    folder.file(stored, "old");
    bool lossy = true;
    EXPECT_EQ(utf8ToAnsi(stored, &lossy), ansi);
    EXPECT_FALSE(lossy);
    std::vector<fs::EntryInfo> list;
    ASSERT_TRUE(fs::listFolder(folder.win(), "*", list).ok());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, ansi);
    EXPECT_TRUE(fs::fileExists(folder.win() + "\\" + ansi));
    EXPECT_TRUE(namesEqualNoCase(stored, ansiToUtf8(ansi)));
    // The byte itself reads as the en dash.
    EXPECT_EQ(ansiToUtf8(ansi), "\xC3\x9C" "bersicht \xE2\x80\x93 M\xC3\xA4rz.bin");
}

TEST(Latin1CodePage, NamesAreStoredAsTypedAndListedBack) {
    const qvtest::TempDir folder("qv-latin1");
    // "Übersicht – März €“”.bin" and "Œuvre™ — š.txt" as the pages send them.
    const std::string file = "\xDC" "bersicht \x96 M\xE4rz \x80\x93\x94.bin";
    const std::string sub = "\x8Cuvre\x99 \x97 \x9A";
    ASSERT_TRUE(fs::writeFile(folder.win() + "\\" + file, "x").ok());
    ASSERT_TRUE(fs::createFolder(folder.win() + "\\" + sub).ok());
    std::vector<std::string> onDisk;
    for (const auto& e : std::filesystem::directory_iterator(folder.native()))
        onDisk.push_back(e.path().filename().string());
    std::sort(onDisk.begin(), onDisk.end());
    EXPECT_EQ(onDisk, (std::vector<std::string>{"\u00DCbersicht \u2013 M\u00E4rz \u20AC\u201C\u201D.bin",
                                                "\u0152uvre\u2122 \u2014 \u0161"}));
    std::vector<fs::EntryInfo> list;
    ASSERT_TRUE(fs::listFolder(folder.win(), "*", list).ok());
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{sub, file}));
    // Found again under either case, as every name is.
    EXPECT_TRUE(fs::fileExists(folder.win() + "\\\xFC" "BERSICHT \x96 M\xC4RZ \x80\x93\x94.BIN"));
}

// Two names that read alike (a control character of 0x80..0x9F stored in
// one, the character its byte reads as in the other) are not shown as one
// row that reaches only one of them: the one the spelling reaches is
// listed, the other is not. Letter case folds alike too.
TEST(Latin1CodePage, NamesThatReadAlikeAreNotListedAsOne) {
    const qvtest::TempDir folder("qv-latin1-alike");
    folder.file("dash\xC2\x96x.txt", "control");  // U+0096
    folder.file("dash\xE2\x80\x93x.txt", "en dash");
    folder.file("quote\xC2\x93.txt", "control, lower");  // U+0093
    folder.file("QUOTE\xC2\x93.TXT", "control, upper");
    folder.file("alone\xC2\x85.txt", "alone");  // U+0085, the only one of its spelling
    folder.file("undefined\xC2\x81.txt", "undefined");  // U+0081: its byte names it
    folder.file("undefined\xC2\x81.TXT", "undefined, upper");
    std::vector<fs::EntryInfo> list;
    ASSERT_TRUE(fs::listFolder(folder.win(), "*", list).ok());
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alone\x85.txt", "dash\x96x.txt", "undefined\x81.TXT",
                                               "undefined\x81.txt"}));
    // Each listed row reaches the entry it names, and only that one.
    std::string bytes;
    ASSERT_TRUE(fs::readFile(folder.win("dash\x96x.txt"), bytes).ok());
    EXPECT_EQ(bytes, "en dash");
    ASSERT_TRUE(fs::readFile(folder.win("alone\x85.txt"), bytes).ok());
    EXPECT_EQ(bytes, "alone");
    ASSERT_TRUE(fs::readFile(folder.win("undefined\x81.TXT"), bytes).ok());
    EXPECT_EQ(bytes, "undefined, upper");
    // The names a listing of the file names alone gives are the same.
    std::vector<std::string> files;
    ASSERT_TRUE(fs::listFileNames(folder.win(), "*", files).ok());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, names);
}

// A copy keeps the stored characters of the name it copies, also as the end
// of "Copy of" and the name, for files and folders: a name stored with
// U+0096 is not renamed to the en dash its byte reads as.
TEST(Latin1CodePage, ACopyKeepsTheStoredCharactersOfItsName) {
    const qvtest::TempDir folder("qv-latin1-copy");
    folder.file("from/dash\xC2\x96x.txt", "control");
    std::filesystem::create_directories(folder.path("from/sub\xC2\x96"));
    std::filesystem::create_directories(folder.path("to"));
    folder.file("to/plain.txt", "plain");
    const std::string file = "dash\x96x.txt", sub = "sub\x96";
    EXPECT_TRUE(fs::copyFile(folder.win("from\\" + file), folder.win("to\\" + file)).ok());
    EXPECT_TRUE(fs::copyFile(folder.win("from\\" + file), folder.win("to\\Copy of " + file)).ok());
    // Taken under either spelling: no second copy.
    EXPECT_EQ(fs::copyFile(folder.win("from\\" + file), folder.win("to\\dash\x96x.TXT")).number,
              kFileAlreadyExists);
    EXPECT_TRUE(fs::createFolderCopy(folder.win("to\\" + sub), folder.win("from\\" + sub)).ok());
    EXPECT_FALSE(fs::createFolderCopy(folder.win("to\\" + sub), folder.win("from\\" + sub)).ok());
    // A name of its own is made as the code page spells it.
    EXPECT_TRUE(fs::copyFile(folder.win("from\\" + file), folder.win("to\\renamed \x96.txt")).ok());
    EXPECT_TRUE(fs::createFolderCopy(folder.win("to\\other \x96"), folder.win("from\\" + sub)).ok());
    std::vector<std::string> onDisk;
    for (const auto& e : std::filesystem::directory_iterator(folder.path("to")))
        onDisk.push_back(e.path().filename().string());
    std::sort(onDisk.begin(), onDisk.end());
    EXPECT_EQ(onDisk, (std::vector<std::string>{"Copy of dash\u0096x.txt", "dash\u0096x.txt", "other \u2013",
                                                "plain.txt", "renamed \u2013.txt", "sub\u0096"}));
    EXPECT_EQ(qvtest::readFile(folder.path("to/dash\xC2\x96x.txt")), "control");
}
