/*
 * Tests the password helpers. cmnpwPasswordToConfigEntry builds a stored entry,
 * cmnpwPasswordFromConfigEntry splits an entry into scheme and value, and cmnpwPasswordCheck
 * compares typed text with an entry. An entry is a two-digit scheme prefix followed by a value:
 * "00" keeps plain text, and "01" keeps a 32-character hex digest. A refused entry must leave the
 * parse output untouched. Checking is exact, with no trimming or case folding on either side.
 */
#include "common/modQvCommon4Password.h"

#include <gtest/gtest.h>

namespace {

const std::string kSecretMd5 = "5eb65d433a752f20d1da4eb86c784c8a";  // "secret"

} // namespace

// New entries always use scheme "01". Blanks are hashed as part of the password, so " secret "
// gives a different 34-character entry (2 prefix plus 32 digest characters) that matches only the
// padded text.
TEST(Password, NewEntryIsSchemeOneWithTheDigest) {
    EXPECT_EQ(cmnpwPasswordToConfigEntry("secret"), "01" + kSecretMd5);
    const std::string blank = cmnpwPasswordToConfigEntry(" secret ");  // never trimmed
    EXPECT_EQ(blank.size(), 34u);
    EXPECT_NE(blank, "01" + kSecretMd5);
    // Even an empty password gets a scheme "01" entry.
    EXPECT_EQ(cmnpwPasswordToConfigEntry("").substr(0, 2), "01");
    EXPECT_TRUE(cmnpwPasswordCheck(" secret ", blank));
    EXPECT_FALSE(cmnpwPasswordCheck("secret", blank));
}

// The prefix must be exactly "00" or "01", so a blank, sign or dot is refused rather than read as
// a number. A scheme 1 value must be exactly 32 hex characters, and upper-case digits are accepted
// here.
TEST(Password, EntryValidity) {
    const struct {
        std::string entry;
        bool valid;
        int scheme;
        std::string value;
    } cases[] = {
        {"00", true, 0, ""},
        {"00pass word", true, 0, "pass word"},
        {"01" + kSecretMd5, true, 1, kSecretMd5},
        {"01" + std::string(32, 'A'), true, 1, std::string(32, 'A')},
        {"01" + kSecretMd5.substr(1), false, 0, ""},  // 31 characters
        {"01" + kSecretMd5 + "0", false, 0, ""},      // 33 characters
        {"01" + std::string(31, 'a') + "g", false, 0, ""},
        {"02" + kSecretMd5, false, 0, ""},
        {"ab", false, 0, ""},
        {" 1" + kSecretMd5, false, 0, ""},
        {"1." + kSecretMd5, false, 0, ""},
        {"+1" + kSecretMd5, false, 0, ""},
        {" 0secret", false, 0, ""},
        {"0", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const auto& c : cases) {
        // Sentinel values let the refused cases prove that a failed parse writes nothing.
        CfgPasswordParsed parsed{"untouched", 7};
        EXPECT_EQ(cmnpwPasswordFromConfigEntry(c.entry, parsed), c.valid) << c.entry;
        if (c.valid) {
            EXPECT_EQ(parsed.scheme, c.scheme) << c.entry;
            EXPECT_EQ(parsed.value, c.value) << c.entry;
        } else {
            EXPECT_EQ(parsed.value, "untouched") << c.entry;
            EXPECT_EQ(parsed.scheme, 7) << c.entry;
        }
    }
}

// Parsing accepts upper-case hex, yet checking compares digests with letter case counted, so an
// upper-case stored digest never matches. An empty entry and a bare "01" match nothing.
TEST(Password, CheckIsExact) {
    const struct {
        const char* typed;
        std::string stored;
        bool match;
    } cases[] = {
        {"", "00", true},
        {"x", "00", false},
        {"Secret", "00Secret", true},
        {"secret", "00Secret", false},
        {"Secret ", "00Secret", false},
        {" Secret", "00Secret", false},
        {"secret", "01" + kSecretMd5, true},
        {"Secret", "01" + kSecretMd5, false},
        {"secret ", "01" + kSecretMd5, false},
        {"secret", "01F33C830BB5341A2B61CF2AE9EF9CFCA3", false},  // letter case counts
        {"secret", "01" + kSecretMd5.substr(1), false},
        {"secret", "02" + kSecretMd5, false},
        {"secret", " 1" + kSecretMd5, false},
        {"", "", false},
        {"", "01", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cmnpwPasswordCheck(c.typed, c.stored), c.match) << c.typed << " / " << c.stored;
    }
}
