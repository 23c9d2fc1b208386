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
