// The UTF-8 code page (65001): texts and names pass whole, and only whole
// characters make a name or a text. The code page is read once per process,
// so these tests are a program of their own, which CTest runs with
// QUORVEL_ANSI_CODEPAGE=65001.
#include "platform/codepage.h"

#include "platform/fs.h"
#include "platform/resources.h"
#include "platform/winerr.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

TEST(Utf8CodePage, TextsAndNamesPassWhole) {
    ASSERT_EQ(ansiCodePage(), 65001);
    const std::string name = "R\xC3\xA9sum\xC3\xA9 \xE2\x80\x93 caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";
    bool lossy = true;
    EXPECT_EQ(utf8ToAnsi(name, &lossy), name);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(ansiToUtf8(name), name);
    EXPECT_TRUE(fs::isValidName(name));
    // Bytes of another code page, a cut character, an overlong form: not
    // a name (it could be stored but never listed).
    for (const char* bad : {"R\xE9sum\xE9.txt", "\xE6\x97.txt", "a\xC0\xAF" "b"})
        EXPECT_FALSE(fs::isValidName(bad)) << bad;
}

TEST(Utf8CodePage, NamesAreStoredListedAndReadUnderTheNameGiven) {
    const qvtest::TempDir folder("qv-utf8");
    const std::filesystem::path dir = folder.native();
    const std::string win = folder.win();
    ASSERT_FALSE(win.empty()) << dir << " is on no drive";
    const std::string jp = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    EXPECT_TRUE(fs::writeFile(win + "\\" + jp + ".txt", "x").ok());
    EXPECT_TRUE(fs::createFolder(win + "\\" + jp).ok());
    EXPECT_EQ(fs::writeFile(win + "\\caf\xE9.txt", "x").number, kBadFileName);
    std::vector<fs::EntryInfo> list;
    ASSERT_TRUE(fs::listFolder(win, "*", list).ok());
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{jp, jp + ".txt"}));
    EXPECT_TRUE(std::filesystem::exists(dir / (jp + ".txt")));
}

TEST(Utf8CodePage, ALongTextIsCutBeforeACharacterNotInIt) {
    const qvtest::TempDir folder("qv-utf8-rsc");
    ASSERT_FALSE(folder.win().empty()) << folder.native() << " is on no drive";
    const std::filesystem::path file = folder.path("texts.dll");
    std::string e200, jp100;
    for (int i = 0; i < 200; ++i) e200 += "\xC3\xA9";
    for (int i = 0; i < 100; ++i) jp100 += "\xE6\x97\xA5";
    std::ofstream(file, std::ios::binary) << "QVRSC 1\n1=" << e200 << "\n2=a" << e200 << "\n3=" << jp100 << "\n";
    const ResourceHandle h = loadResourceLibrary(folder.win("texts.dll"));
    ASSERT_NE(h, 0u);
    const auto text = [&](uint16_t id) {
        char buf[256];
        const int n = loadResourceString(h, id, buf, sizeof buf);
        EXPECT_EQ(buf[n], '\0');
        return std::string(buf, size_t(n));
    };
    EXPECT_EQ(text(1), e200.substr(0, 254));       // 127 characters, not 127 and a half
    EXPECT_EQ(text(2), "a" + e200.substr(0, 254)); // 255 bytes, whole characters
    EXPECT_EQ(text(3), jp100.substr(0, 255));      // 85 characters fill the buffer exactly
}

// On a drive that ignores letter case (exFAT through FUSE, each spelling an
// inode of its own), places spelled in another case of letters no ASCII
// swap reaches are the same places.
TEST(Utf8CodePage, PlacesInAnotherCaseOfAnyScriptAreTheSame) {
    const qvtest::TempDir folder("qv-utf8-case");
    ASSERT_FALSE(folder.win().empty()) << folder.native() << " is on no drive";
    qvtest::FuseFolder exfat(qvtest::FuseFolder::kExfat, "qvcyr", folder.native());
    if (!exfat) GTEST_SKIP() << exfat.why();
    const std::string homes = "\xD0\x94\xD0\xBE\xD0\xBC\xD0\xB0\xD1\x88\xD0\xBD\xD0\xB8\xD0\xB5";  // Домашние
    const std::string upper = "\xD0\x94\xD0\x9E\xD0\x9C\xD0\x90\xD0\xA8\xD0\x9D\xD0\x98\xD0\x95";  // ДОМАШНИЕ
    const std::string lower = "\xD0\xB4\xD0\xBE\xD0\xBC\xD0\xB0\xD1\x88\xD0\xBD\xD0\xB8\xD0\xB5";  // домашние
    std::filesystem::create_directories(exfat.native() / homes / "fz2");
    const std::string base = folder.win() + "\\" + exfat.native().filename().string();
    const struct {
        std::string inner, outer;
        bool below;
    } cases[] = {
        {upper + "\\fz2", homes, true},
        {lower + "\\FZ2", upper, true},
        {homes, lower + "\\fz2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::pathAtOrBelow(base + "\\" + c.inner, base + "\\" + c.outer), c.below) << c.inner << " / "
                                                                                           << c.outer;
}

// The layer's fold and the drive's agree: on exFAT (through FUSE) a name
// reaches the entry made under another spelling exactly where the layer
// takes the two spellings for one name.
TEST(Utf8CodePage, NamesAreAlikeWhereTheDriveTakesThemForOne) {
    const qvtest::TempDir folder("qv-utf8-fold");
    qvtest::FuseFolder exfat(qvtest::FuseFolder::kExfat, "qvfold", folder.native());
    if (!exfat) GTEST_SKIP() << exfat.why();
    const std::pair<std::string, std::string> pairs[] = {
        // έγγραφα / Έγγραφα
        {"\xCE\xAD\xCE\xB3\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xB1",
         "\xCE\x88\xCE\xB3\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xB1"},
        // ςπίτια / ΣΠΊΤΙΑ
        {"\xCF\x82\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9\xCE\xB1", "\xCE\xA3\xCE\xA0\xCE\x8A\xCE\xA4\xCE\x99\xCE\x91"},
        // ｈｏｍｅｓ / ＨＯＭＥＳ
        {"\xEF\xBD\x88\xEF\xBD\x8F\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93",
         "\xEF\xBC\xA8\xEF\xBC\xAF\xEF\xBC\xAD\xEF\xBC\xA5\xEF\xBC\xB3"},
        {"\xD5\xBF\xD5\xB6\xD5\xA5\xD6\x80", "\xD5\x8F\xD5\x86\xD4\xB5\xD5\x90"},  // տներ / ՏՆԵՐ
        {"\xE1\xBE\xB3", "\xE1\xBE\xBC"},  // ᾳ / ᾼ
        {"\xE2\x85\xB0", "\xE2\x85\xA0"},  // ⅰ / Ⅰ
        {"\xC4\xB1x", "Ix"},  // ıx / Ix
        {"\xC5\xBFx", "Sx"},  // ſx / Sx
        {"\xC2\xB5x", "\xCE\x9Cx"},  // µx / Μx
        {"\xC7\x85x", "\xC7\x84x"},  // ǅx / Ǆx
        {"\xC3\x9Fx", "\xE1\xBA\x9Ex"},  // ßx / ẞx
        {"\xE2\x84\xAAx", "Kx"},  // Kelvin sign K / K
        {"\xF0\x90\x90\xA8x", "\xF0\x90\x90\x80x"},  // Deseret 𐐨 / 𐐀
    };
    int n = 0;
    for (const auto& [a, b] : pairs) {
        const std::filesystem::path in = exfat.native() / std::to_string(++n);
        std::filesystem::create_directories(in / a);
        std::error_code ec;
        EXPECT_EQ(std::filesystem::exists(in / b, ec), namesEqualNoCase(a, b)) << a << " / " << b;
    }
}
