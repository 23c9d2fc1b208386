#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// Letters fold as a drive that ignores letter case folds them (exFAT's
// up-case table): every script's simple upper case in the Basic Multilingual
// Plane, one character for one; letters that merely share an upper case
// with another one stay apart, and so does whatever lies beyond the plane.
TEST(CodePage, LettersOfEveryScriptFoldAsADriveFoldsThem) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        // έγγραφα / Έγγραφα: Greek with tonos
        {"\xCE\xAD\xCE\xB3\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xB1",
         "\xCE\x88\xCE\xB3\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xB1", true},
        // ςπίτια / ΣΠΊΤΙΑ / σπίτια: the final sigma folds with sigma
        {"\xCF\x82\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9\xCE\xB1", "\xCE\xA3\xCE\xA0\xCE\x8A\xCE\xA4\xCE\x99\xCE\x91", true},
        {"\xCF\x82\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9\xCE\xB1", "\xCF\x83\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9\xCE\xB1", true},
        // ｈｏｍｅｓ / ＨＯＭＥＳ: full-width Latin
        {"\xEF\xBD\x88\xEF\xBD\x8F\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93",
         "\xEF\xBC\xA8\xEF\xBC\xAF\xEF\xBC\xAD\xEF\xBC\xA5\xEF\xBC\xB3", true},
        // տներ / ՏՆԵՐ: Armenian
        {"\xD5\xBF\xD5\xB6\xD5\xA5\xD6\x80", "\xD5\x8F\xD5\x86\xD4\xB5\xD5\x90", true},
        // ᾳ / ᾼ: an upper case that is more than one character in full
        // ("ΑΙ") folds by its one-character mapping
        {"\xE1\xBE\xB3", "\xE1\xBE\xBC", true},
        {"\xC7\x86", "\xC7\x84", true},                  // ǆ / Ǆ
        {"\xC3\xBF", "\xC5\xB8", true},                  // ÿ / Ÿ
        {"\xE2\x85\xB0", "\xE2\x85\xA0", true},          // ⅰ / Ⅰ (roman numeral one)
        {"\xE2\x93\x90", "\xE2\x92\xB6", true},          // ⓐ / Ⓐ
        {"\xD1\x91\xD0\xB6", "\xD0\x81\xD0\x96", true},  // ёж / ЁЖ
        // Letters that only share an upper case with another letter.
        {"\xC4\xB1", "I", false},                  // ı (dotless i)
        {"\xC4\xB1", "i", false},                  //
        {"\xC5\xBF", "S", false},                  // ſ (long s)
        {"\xC2\xB5", "\xCE\x9C", false},           // µ (micro sign) / Μ
        {"\xC2\xB5", "\xCE\xBC", false},           // µ / μ
        {"\xC7\x85", "\xC7\x84", false},           // ǅ (title case) / Ǆ
        {"\xCF\x90", "\xCE\x92", false},           // ϐ (beta symbol) / Β
        {"\xE2\x84\xAA", "K", false},              // Kelvin sign / K
        {"\xE2\x84\xAA", "k", false},              //
        // No one-character upper case: ß is not ẞ, ﬀ not FF.
        {"\xC3\x9F", "\xE1\xBA\x9E", false},
        {"\xC3\x9F", "SS", false},
        {"\xEF\xAC\x80", "FF", false},
        // Beyond the plane (Deseret): a drive compares the two halves of a
        // surrogate pair, which fold to nothing else.
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", false},
        // Not letters of one another.
        {"\xCE\xB1", "a", false},  // α / a
        {"\xD0\xB0", "a", false},  // а (Cyrillic) / a
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesEqualNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(namesEqualNoCase(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

// Every code point of the plane folds to one that folds to itself (two
// names alike to a third are alike to each other), and ASCII folds only its
// letters.
TEST(CodePage, EveryFoldIsFinal) {
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const char32_t f = foldCase(c);
        EXPECT_EQ(foldCase(f), f) << std::hex << uint32_t(c);
        if (c < 0x80) {
            EXPECT_EQ(f, char32_t(c >= 'a' && c <= 'z' ? c - 32 : c)) << std::hex << uint32_t(c);
        }
    }
    EXPECT_EQ(foldCase(0x10428), char32_t(0x10428));
}

TEST(CodePage, OnlyCodePagesTheProgramsCarryAreSettings) {
    const std::pair<const char*, int> carried[] = {{"", 1252}, {"1252", 1252}, {"28591", 28591}, {"65001", 65001}};
    for (const auto& [value, cp] : carried) EXPECT_EQ(codePageOfSetting(value), cp) << '"' << value << '"';
    for (const char* value : {"932", "936", "1251", "0", "utf-8", "UTF8", " 65001", "65001 ", "1252x", "-1"})
        EXPECT_EQ(codePageOfSetting(value), std::nullopt) << '"' << value << '"';
}

TEST(CodePage, WellFormedUtf8) {
    for (const char* good : {"", "plain", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "\xF0\x9F\x98\x80"})
        EXPECT_TRUE(isWellFormedUtf8(good)) << good;
    for (const char* bad : {"caf\xE9", "\xE6\x97", "x\xE6\x97.txt", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\x80", "\xFF"})
        EXPECT_FALSE(isWellFormedUtf8(bad)) << bad;
}

// Each malformed sequence shows one replacement character, as a browser
// decoding the page shows it; the characters around it stay.
TEST(CodePage, MalformedUtf8BecomesTheReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain & <b>", "plain & <b>"},
        {std::string("nul\0x", 5), std::string("nul\0x", 5)},
        {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
        {"caf\xE9.txt", "caf" + r + ".txt"},                 // a Latin-1 byte
        {"x\xE6\x97.txt", "x" + r + ".txt"},                // a sequence cut short: one
        {"\xE6\x97", r},                                    // ... also at the end
        {"\xF0\x9F\x98", r},
        {"\xC0\xAF", r + r},                                // overlong: two stray bytes
        {"\xED\xA0\x80", r + r + r},                        // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},                // above U+10FFFF
        {"\x80\xBF", r + r},                                // continuation bytes alone
        {"\xFF\xFE", r + r},
        {"\xE6\x97\xC3\xA9", r + "\xC3\xA9"},               // the next character is kept
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(wellFormedUtf8(in), out) << in;
        EXPECT_TRUE(isWellFormedUtf8(wellFormedUtf8(in))) << in;
    }
}

namespace {

struct Child {
    int status = -1;
    std::string out, err;
};

// Runs a program with QUORVEL_ANSI_CODEPAGE set to value, on top of this
// process's environment.
Child runWithCodePage(const std::string& program, const std::string& value) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        ::setenv("QUORVEL_ANSI_CODEPAGE", value.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Child c;
    // Small outputs: standard error first is enough, as the child writes
    // little to either.
    for (auto [fd, text] : {std::pair{err[0], &c.err}, std::pair{out[0], &c.out}}) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) text->append(buf, size_t(n));
        ::close(fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

} // namespace

TEST(CodePage, AProgramStartedWithACodePageItCannotCarryStopsWithAMessage) {
    for (const char* value : {"932", "utf-8", "1252 "}) {
        const Child c = runWithCodePage(QV_PROGRAM_PROBE, value);
        EXPECT_EQ(c.status, 2) << value;
        EXPECT_EQ(c.out, "") << value;
        EXPECT_EQ(c.err, std::string("QUORVEL_ANSI_CODEPAGE=") + value +
                             ": not a code page these programs can use; set 1252 (the default), 28591 or 65001, "
                             "or leave it unset\n");
    }
    for (const char* value : {"", "1252", "28591", "65001"}) {
        const Child c = runWithCodePage(QV_PROGRAM_PROBE, value);
        EXPECT_EQ(c.status, 0) << value << c.err;
        EXPECT_EQ(c.err, "") << value;
        EXPECT_NE(c.out, "") << value;
    }
}
