#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, Cp1252ToUtf16MapsHighRangeAndKeepsUndefinedBytes) {
    const std::string bytes("\x80\x81\x8D\x8F\x90\x9D\x9F\xE9\0z", 10);
    const std::u16string expect = {0x20AC, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x178, 0xE9, 0, u'z'};
    EXPECT_EQ(cp1252ToUtf16(bytes), expect);
}

TEST(CodePage, AnsiUtf8RoundTrip) {
    const std::string ansi = "caf\xE9 \x80 \x9C";
    const std::string utf8 = ansiToUtf8(ansi);
    EXPECT_EQ(utf8, "caf\xC3\xA9 \xE2\x82\xAC \xC5\x93");
    bool lossy = true;
    EXPECT_EQ(utf8ToAnsi(utf8, &lossy), ansi);
    EXPECT_FALSE(lossy);
}

TEST(CodePage, UnrepresentableAndMalformedBecomeQuestionMark) {
    bool lossy = false;
    EXPECT_EQ(utf8ToAnsi("\xE4\xB8\xAD-\xFF-\xC3", &lossy), "?-?-?");
    EXPECT_TRUE(lossy);
    EXPECT_EQ(utf8ToAnsi("\xC0\xAF"), "??");  // overlong '/' never turns into a separator
}

TEST(CodePage, CaseInsensitiveNames) {
    EXPECT_TRUE(namesEqualNoCase("Report.TXT", "report.txt"));
    EXPECT_TRUE(namesEqualNoCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));  // été / ÉTÉ
    EXPECT_FALSE(namesEqualNoCase("a.txt", "a.txt "));
}
