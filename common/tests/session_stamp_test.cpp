#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "platform/tick.h"
#include "session_test_util.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The check value computed here independently of the module.
std::string referenceCheck(const std::string& key, const std::string& msg) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(msg.data()),
         msg.size(), mac, &n);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | mac[i];
    char buf[16];
    std::snprintf(buf, sizeof buf, "%012llu", (unsigned long long)(v % 1000000000000ULL));
    return buf;
}

// The full boot-clock time of the stamp pts: the last time the tick count
// read it.
std::string stampTime(int32_t pts) {
    const uint64_t now = platform::tickCount64();
    return std::to_string(now - (uint32_t(now) - uint32_t(pts)));
}

std::string decode(std::string_view letters) {
    std::string out;
    for (char c : letters) out += ssnAlphabetToDigit(c);
    return out;
}

class StampTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ssn::resetEncoderForTest();
        cmnlog::resetForTest();
        ssn::setBootIdForTest("boot-1");
    }
    void TearDown() override {
        ssn::setBootIdForTest("");
        unsetenv("QUORVEL_TICK_OFFSET_MS");
        SessionFixture::TearDown();
    }
};

TEST_F(StampTest, LengthsAtTheEdgesOfTheTickRange) {
    struct Case { double tick; const char* pts; size_t letters; };
    for (const Case& c : {Case{0, "0", 14}, Case{2147483647, "2147483647", 23}, Case{-1, "-1", 14},
                          Case{-2147483648.0, "-2147483648", 23}}) {
        SCOPED_TRACE(c.pts);
        EXPECT_EQ(ssnPageTimeStampText(c.tick), c.pts);
        const std::string lf = ssnHiddenTimeStampCreate(c.tick, "ann", "2");
        EXPECT_EQ(lf.size(), c.letters);
        EXPECT_EQ(lf.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
        EXPECT_TRUE(ssnIsHiddenTimeStampValid(lf, c.pts, "ann", "2"));
    }
}

TEST_F(StampTest, CheckValueIsTheKeyedDigestOfPtsTypeAndId) {
    const std::string lf = ssnHiddenTimeStampCreate(-123, "Ann Lee", "1");
    const std::string key = readFile(keyPath());
    ASSERT_EQ(key.size(), 32u);
    const size_t z = lf.find('z');
    ASSERT_NE(z, std::string::npos);
    EXPECT_EQ(decode(lf.substr(0, z)), "123");
    EXPECT_EQ(decode(lf.substr(z + 1)),
              referenceCheck(key, "boot-1|" + stampTime(-123) + "|-123|1|Ann Lee"));
}

TEST_F(StampTest, UserIdTravelsAsUtf8InTheMessage) {
    const std::string ansi = "J\xF6rg";  // Windows-1252 o-umlaut
    const std::string lf = ssnHiddenTimeStampCreate(42, ansi, "2");
    const std::string key = readFile(keyPath());
    EXPECT_EQ(decode(lf.substr(lf.find('z') + 1)),
              referenceCheck(key, "boot-1|" + stampTime(42) + "|42|2|J\xC3\xB6rg"));
}

TEST_F(StampTest, StampIsNotValidAfterARestartOrARoundOfTheTickCount) {
    // A captured stamp must not come back to life when the 32-bit tick count
    // reads its pts again: after a restart of the system (the count starts
    // again from 0), or 4294967296 ms later.
    setenv("QUORVEL_TICK_OFFSET_MS", "0", 1);
    // One reading of the count for both stamps, as a page makes them: two
    // readings may fall into different milliseconds.
    const double tick = ssnTickCount();
    const std::string pts = ssnPageTimeStampText(tick);
    const std::string lf = ssnHiddenTimeStampCreate(tick, "ann", "2");
    ASSERT_TRUE(ssnIsHiddenTimeStampValid(lf, pts, "ann", "2"));

    ssn::setBootIdForTest("boot-2");
    EXPECT_TRUE(ssnIsTimeStempValid(pts, 60000));  // young by the count alone
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, pts, "ann", "2"));
    ssn::setBootIdForTest("boot-1");

    setenv("QUORVEL_TICK_OFFSET_MS", "4294967296", 1);
    EXPECT_TRUE(ssnIsTimeStempValid(pts, 60000));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, pts, "ann", "2"));
}

TEST_F(StampTest, StampStaysValidAcrossTheWrapOfTheCount) {
    // Made just before the unsigned 32-bit count wraps, checked just after.
    unsetenv("QUORVEL_TICK_OFFSET_MS");
    const uint64_t real = platform::tickCount64();
    const long long before = (long long)(4294967296ULL * 3 - 1000 - real);
    setenv("QUORVEL_TICK_OFFSET_MS", std::to_string(before).c_str(), 1);
    const double tick = ssnTickCount();
    const std::string pts = ssnPageTimeStampText(tick);
    const std::string lf = ssnHiddenTimeStampCreate(tick, "ann", "1");
    setenv("QUORVEL_TICK_OFFSET_MS", std::to_string(before + 2000).c_str(), 1);
    ASSERT_GT(ssnTickCount(), 0.0);  // the count has wrapped
    EXPECT_TRUE(ssnIsTimeStempValid(pts, 60000));
    EXPECT_TRUE(ssnIsHiddenTimeStampValid(lf, pts, "ann", "1"));
}

TEST_F(StampTest, WrongLengthOrNoSeparatorIsNotValid) {
    const std::string lf = ssnHiddenTimeStampCreate(5, "ann", "2");
    ASSERT_EQ(lf.size(), 14u);
    EXPECT_TRUE(ssnIsHiddenTimeStampValid(lf, "5", "ann", "2"));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf.substr(1), "5", "ann", "2"));   // 13
    std::string upper = lf;
    upper[lf.find('z')] = 'Z';
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(upper, "5", "ann", "2"));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid("qahwmtejxrbukfo", "5", "ann", "2"));  // no z
    const std::string long23 = ssnHiddenTimeStampCreate(2147483647, "ann", "2");
    ASSERT_EQ(long23.size(), 23u);
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(long23 + "q", "2147483647", "ann", "2"));  // 24
}

TEST_F(StampTest, EncoderCyclesEachDigitsGroupAcrossStamps) {
    // Repeated digits take the first, then the second letter of their group.
    const std::string a = ssnDigitToAlphabet('7');
    const std::string b = ssnDigitToAlphabet('7');
    const std::string c = ssnDigitToAlphabet('7');
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);  // 5-9: two letters
    const std::string d0 = ssnDigitToAlphabet('0'), d1 = ssnDigitToAlphabet('0'),
                      d2 = ssnDigitToAlphabet('0'), d3 = ssnDigitToAlphabet('0');
    EXPECT_EQ(std::set<std::string>({d0, d1, d2}).size(), 3u);  // 0-4: three letters
    EXPECT_EQ(d3, d0);
    EXPECT_EQ(ssnDigitToAlphabet('-'), "");
    EXPECT_EQ(ssnDigitToAlphabet('a'), "");

    ssn::resetEncoderForTest();
    const std::string first = ssnHiddenTimeStampCreate(1100, "ann", "2");
    EXPECT_NE(first[0], first[1]);  // "11" written with two letters of one group
    ssn::resetEncoderForTest();
    const std::string again = ssnHiddenTimeStampCreate(1100, "ann", "2");
    EXPECT_EQ(first, again);  // a new process starts each group at its first letter
    // The cycle goes on from where the first stamp left each group (its check
    // value moves the groups too, so only the decoded digits are fixed).
    const std::string second = ssnHiddenTimeStampCreate(1100, "ann", "2");
    // The second stamp's first "1" takes the letter after the last one that
    // the first stamp gave a "1" (in its pts or its check value).
    const std::string digitsOfFirst = decode(first);
    const size_t ones = size_t(std::count(digitsOfFirst.begin(), digitsOfFirst.end(), '1'));
    ssn::resetEncoderForTest();
    std::string group;
    for (int i = 0; i < 3; ++i) group += ssnDigitToAlphabet('1');
    EXPECT_EQ(second[0], group[ones % 3]);
    EXPECT_EQ(decode(first), decode(second));
    EXPECT_TRUE(ssnIsHiddenTimeStampValid(second, "1100", "ann", "2"));
}

TEST_F(StampTest, TableHas25LettersWithoutZ) {
    std::set<char> seen;
    for (char c = 'a'; c <= 'z'; ++c) {
        const std::string d = ssnAlphabetToDigit(c);
        if (!d.empty()) seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 25u);
    EXPECT_EQ(seen.count('z'), 0u);
    EXPECT_EQ(ssnAlphabetToDigit('A'), "");
    EXPECT_EQ(ssnAlphabetToDigit('5'), "");
    // Every letter of a digit's cycle decodes to that digit.
    for (char d = '0'; d <= '9'; ++d)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ssnAlphabetToDigit(ssnDigitToAlphabet(d)[0]), std::string(1, d));
}

TEST_F(StampTest, StampIsBoundToPtsUserIdAndUserType) {
    const std::string lf = ssnHiddenTimeStampCreate(-123, "ann", "2");
    EXPECT_TRUE(ssnIsHiddenTimeStampValid(lf, "-123", "ann", "2"));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, "123", "ann", "2"));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, "-124", "ann", "2"));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, "-123", "bob", "2"));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, "-123", "ann", "1"));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, "-123", "ANN", "2"));
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(lf, "-123", "ann", "0"));
    // Any change of a check letter to another digit's letter breaks it.
    std::string forged = lf;
    const size_t z = lf.find('z');
    const char other = ssnAlphabetToDigit(forged[z + 1]) == "0" ? 'w' : 'q';
    forged[z + 1] = other;
    EXPECT_FALSE(ssnIsHiddenTimeStampValid(forged, "-123", "ann", "2"));
}

TEST_F(StampTest, OnlyPasswordAccountsGetAStamp) {
    EXPECT_EQ(ssnHiddenTimeStampCreate(10, "0", "3"), "");
    EXPECT_EQ(ssnHiddenTimeStampCreate(10, "tmp", "4"), "");
    EXPECT_EQ(ssnHiddenTimeStampCreate(10, "", "1"), "");
    EXPECT_EQ(ssnHiddenTimeStampCreate(10, "", ""), "");
    EXPECT_NE(ssnHiddenTimeStampCreate(10, "admin", "0"), "");
}

TEST(StampAge, WrapArithmetic) {
    EXPECT_EQ(ssnTimeStampElapsed(2147483000.0, -2147483000.0), 1296.0);
    EXPECT_EQ(ssnTimeStampElapsed(-500.0, 500.0), 1000.0);
    EXPECT_EQ(ssnTimeStampElapsed(-1.0, 0.0), 1.0);
    EXPECT_EQ(ssnTimeStampElapsed(100.0, 100.0), 0.0);
}

TEST(StampAge, YoungerThanTheLimitOnly) {
    const double now = ssnTickCount();
    const std::string fresh = ssnPageTimeStampText(now);
    EXPECT_TRUE(ssnIsTimeStempValid(fresh, 60000));
    EXPECT_TRUE(ssnIsTimeStempValid("  " + fresh + " ", 60000));
    EXPECT_FALSE(ssnIsTimeStempValid(fresh, 0));  // limit 0: nothing is young enough
    // A stamp exactly the limit old (or older, as time moves on) is over.
    int32_t t = 0;
    ASSERT_TRUE(ssnPageTimeStampParse(fresh, t));
    const std::string atLimit = ssnPageTimeStampText(double(int32_t(uint32_t(t) - 5000u)));
    EXPECT_FALSE(ssnIsTimeStempValid(atLimit, 5000));
    EXPECT_TRUE(ssnIsTimeStempValid(atLimit, 60000));
}

TEST(StampAge, WrapThroughTheTickOffset) {
    // The clock just past the signed wrap; the stamp from just before it.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const long long boot = (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
    const long long offset = 2147483648LL + 1000 - boot;  // now ~ -2147482648
    setenv("QUORVEL_TICK_OFFSET_MS", std::to_string(offset).c_str(), 1);
    EXPECT_TRUE(ssnIsTimeStempValid("2147483000", 60000));
    EXPECT_FALSE(ssnIsTimeStempValid("2147483000", 1000));
    unsetenv("QUORVEL_TICK_OFFSET_MS");
}

TEST(StampAge, OnlyStrictDecimalStamps) {
    for (const char* bad : {"", "   ", "abc", "inf", "-inf", "nan", "1e300", "1e3", "+5", "1.5", "0x10", "--1",
                            "-", "12345678901", "2147483648", "-2147483649", "1 2", "\xd9\xa1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ssnIsTimeStempValid(bad, 2147483647));
        int32_t t;
        EXPECT_FALSE(ssnPageTimeStampParse(bad, t));
    }
    int32_t t = 0;
    EXPECT_TRUE(ssnPageTimeStampParse("-2147483648", t));
    EXPECT_EQ(t, INT32_MIN);
    EXPECT_TRUE(ssnPageTimeStampParse("0000000001", t));
    EXPECT_EQ(t, 1);
}

} // namespace
