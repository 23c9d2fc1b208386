// Numbers in texts, sorting and help topics.
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

// Text that is not a whole or decimal number gives 0 instead of failing. Fractions round half to
// even, so 2.5 gives 2, 3.5 gives 4, and 2.51 gives 3. A result outside int32 after rounding
// throws std::out_of_range: "2147483646.6" rounds to the maximum, while "2147483647.5" rounds to
// the even 2147483648 and throws.
TEST(RequestHelpers, LongFromString) {
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0}, {"   ", 0}, {"abc", 0}, {"1a", 0}, {"-", 0}, {".", 0}, {"1.2.3", 0}, {"1 2", 0},
        {" 42 ", 42}, {"+7", 7}, {"-7", -7}, {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"-3.5", -4},
        {"2.51", 3}, {"2.49", 2}, {"2.500", 2}, {"0.5", 0}, {"1.5", 2}, {".5", 0}, {"7.", 7},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483646.6", 2147483647},
        {"007", 7},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(cmnLongFromString(text), value) << text;
    for (const char* big : {"2147483648", "-2147483649", "2147483647.5", "99999999999999999999999"}) {
        EXPECT_THROW(cmnLongFromString(big), std::out_of_range) << big;
    }
}

// Accepted text is an optional sign, then digits with at most one dot and at least one digit, then
// an optional exponent with its own optional sign and at least one digit. "1e999" still counts as
// number text. Surrounding blanks, hex, commas, inf and nan do not.
TEST(RequestHelpers, NumberTextIsSignDigitsFractionExponentAndNothingElse) {
    for (const char* yes : {"0", "-1", "+7", "2.5", ".5", "7.", "1e3", "1E+3", "-2.5e-2", "1e999"}) {
        EXPECT_TRUE(cmnIsNumberText(yes)) << yes;
    }
    for (const char* no : {"", "-", "+", ".", "e3", "1e", "1e+", " 1", "1 ", "1.2.3", "0x10", "1,5",
                           "1e3.5", "--1", "inf", "nan"}) {
        EXPECT_FALSE(cmnIsNumberText(no)) << no;
    }
}

// Rounded as std::nearbyint rounds (halves to even), bit for bit: the
// sign of a zero, whole and huge numbers, infinities and NaN included.
TEST(RequestHelpers, RoundHalfEvenIsNearbyint) {
    // Any NaN matches NaN; otherwise both value and sign bit must agree, because -0.0 == 0.0 would
    // hide a lost sign.
    auto same = [](double v) {
        const double want = std::nearbyint(v), got = cmnRoundHalfEven(v);
        if (std::isnan(want)) return std::isnan(got);
        return want == got && std::signbit(want) == std::signbit(got);
    };
    EXPECT_EQ(cmnRoundHalfEven(2.5), 2.0);
    EXPECT_EQ(cmnRoundHalfEven(3.5), 4.0);
    EXPECT_EQ(cmnRoundHalfEven(-2.5), -2.0);
    EXPECT_EQ(cmnRoundHalfEven(-3.5), -4.0);
    // This is the largest double below 0.5, where adding 0.5 and truncating would give 1 instead
    // of 0.
    EXPECT_EQ(cmnRoundHalfEven(0.49999999999999994), 0.0);
    EXPECT_TRUE(std::signbit(cmnRoundHalfEven(-0.3)));
    const double inf = std::numeric_limits<double>::infinity();
    // The values cover halves at the int16 and int32 limits, halves just below 2^52 (where .5 is
    // still representable), 2^52 and above (where every double is whole), huge values, the
    // smallest denormals and the non-finite values.
    for (const double v : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 0.49999999999999994, -0.49999999999999994,
                           32767.5, -32768.5, 2147483647.5, -2147483648.5, 4503599627370495.5,
                           -4503599627370495.5, 4503599627370496.0, 9007199254740993.0, 1e300, -1e300,
                           std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                           inf, -inf, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(same(v)) << v;
    // The fixed seed keeps the random cases reproducible. halves draws multiples of 0.5 in
    // [-50000, 50000]. scaled shifts a 53-bit integer by -4.5e15 and scales it by 2^0 down to
    // 2^-59, giving fractions of many sizes and both signs.
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        const int64_t whole = int64_t(random() % 200001) - 100000;
        const double halves = double(whole) / 2.0;
        const double scaled = std::ldexp(double(int64_t(random() >> 11)) - 4.5e15, -int(random() % 60));
        EXPECT_TRUE(same(halves)) << halves;
        EXPECT_TRUE(same(scaled)) << scaled;
    }
}

// Only the first n elements are sorted, and the rest stay where they are. Comparison is ordinal,
// so upper case comes before lower case and a prefix before its longer strings. With n = 2,
// {"b","C","a"} becomes {"C","b","a"}.
TEST(RequestHelpers, SortIsOrdinalAndStable) {
    std::vector<std::string> list = {"b", "C", "a"};
    cmnSortingArray4String(list, 3);
    EXPECT_EQ(list, (std::vector<std::string>{"C", "a", "b"}));
    list = {"b", "C", "a"};
    cmnSortingArray4String(list, 2);
    EXPECT_EQ(list, (std::vector<std::string>{"C", "b", "a"}));
    list = {"z", "\xE9", "a", "Z", "ab", "a"};
    cmnSortingArray4String(list, 6);
    EXPECT_EQ(list, (std::vector<std::string>{"Z", "a", "a", "ab", "z", "\xE9"}));
    // Characters, not bytes: in Windows-1252 the euro sign (0x80, U+20AC)
    // and S with caron (0x8A, U+0160) come after e acute (0xE9, U+00E9).
    list = {"\x80", "\xE9", "\x8A", "\xFF", "~"};
    cmnSortingArray4String(list, 5);
    // 0xFF is U+00FF, so it lands between e acute and S with caron.
    EXPECT_EQ(list, (std::vector<std::string>{"~", "\xE9", "\xFF", "\x8A", "\x80"}));
    // A count of 0, 1 or a negative number leaves the list unchanged.
    for (int n : {0, 1, -3}) {
        list = {"b", "a"};
        cmnSortingArray4String(list, n);
        EXPECT_EQ(list, (std::vector<std::string>{"b", "a"}));
    }
    // The log is cleared first, so the search below sees only this call's lines.
    cmnlog::resetForTest();
    list = {"c", "b", "a"};
    cmnSortingArray4String(list, 5);  // shorter than n: logged, sorted as far as it got
    EXPECT_EQ(list, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_NE(cmnlog::pendingBuffer().find("cmnSortingArray4String"), std::string::npos);
}

// Ids 13, 86, 96, 99, 101 and 103 map to "files", 1 to "entry", 14 to "csumm" and 15 to "msg".
// Other numbers, zero and negatives included, give "index". Text is trimmed and rounded first, so
// "13.4" gives 13 and "files", and "12.5" gives 12 and "index". Valid input logs nothing.
TEST(RequestHelpers, HelpTopics) {
    // The configuration pages' topics are the configuration program's (its
    // page table test checks them); without its lookup they have none.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "entry"}, {"14", "csumm"}, {"20", "index"}, {"56", "index"}, {"13", "files"},
        {"86", "files"}, {"96", "files"}, {"99", "files"}, {"101", "files"}, {"103", "files"},
        {"15", "msg"}, {"100", "index"}, {"104", "index"}, {"21", "index"}, {"69", "index"},
        {"0", "index"}, {"-1", "index"}, {" 13 ", "files"}, {"12.5", "index"}, {"13.4", "files"},
        {"32767", "index"},
    };
    cmnlog::resetForTest();
    for (const auto& [id, topic] : cases) EXPECT_EQ(hlpsTopicAbbrFromClickedButton(id), topic) << id;
    EXPECT_EQ(cmnlog::pendingBuffer(), "");
    // Non-numbers, empty text, values outside int16, and even "1e2" (which cmnIsNumberText
    // accepts) fall back to "index" and log a line naming the function.
    for (const char* bad : {"abc", "", "32768", "-32769", "1e2"}) {
        cmnlog::resetForTest();
        EXPECT_EQ(hlpsTopicAbbrFromClickedButton(bad), "index") << bad;
        EXPECT_NE(cmnlog::pendingBuffer().find("hlpsTopicAbbrFromClickedButton"), std::string::npos) << bad;
    }
}

// The program lookup is asked only for ids the shared table has no topic for, and its empty answer
// keeps "index". It stays set until hlpsProgramTopicsSet(nullptr) clears it, as the last check
// shows.
TEST(RequestHelpers, HelpTopicsOfAProgramsOwnPages) {
    // The program's lookup answers for the ids the shared table has no topic
    // for; a number it does not know, or a text that is no number, keeps
    // "index".
    hlpsProgramTopicsSet([](int16_t id) -> std::string_view {
        if (id == 20) return "csumm";
        if (id == 13) return "mine";
        return "";
    });
    EXPECT_EQ(hlpsTopicAbbrFromClickedButton("20"), "csumm");
    // "20.2" rounds to 20 before the lookup is asked.
    EXPECT_EQ(hlpsTopicAbbrFromClickedButton("20.2"), "csumm");
    EXPECT_EQ(hlpsTopicAbbrFromClickedButton("13"), "files") << "the shared ids stay the shared table's";
    EXPECT_EQ(hlpsTopicAbbrFromClickedButton("21"), "index");
    EXPECT_EQ(hlpsTopicAbbrFromClickedButton("abc"), "index");
    hlpsProgramTopicsSet(nullptr);
    EXPECT_EQ(hlpsTopicAbbrFromClickedButton("20"), "index");
}
