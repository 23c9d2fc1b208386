/*
 * Checks the built-in text table three ways: each entry's number and star rules, lookup of
 * defaults by number, and agreement with the English resource library that the build makes. The
 * first two tests use only the table; the third reads qveng.dll from the build's bin folder and
 * parses its resources. Unknown numbers and entries with an empty default both give "".
 */
#include "common/qvTexts.h"
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

TEST(Texts, TableDefaultsAreEnglishWithTheirStar) {
    // The few defaults without a star, as the pages show them.
    const std::set<int> unstarred = {11783, 11876, 11877, 11878, 11879, 11886, 12218};
    for (const QvText& t : qvTextTable()) {
        EXPECT_GE(t.number, 10001);
        EXPECT_LE(t.number, 12250);
        const std::string_view d = t.defaultText;
        // An empty default is allowed only where the entry has an English text of its own;
        // otherwise the non-empty check below would fail.
        if (d.empty()) {
            EXPECT_NE(t.english, nullptr) << t.number;  // qveng.dll still has a text
        } else if (!unstarred.count(t.number)) {
            EXPECT_EQ(d.front(), '*') << t.number;
        }
        EXPECT_FALSE(qvTextEnglish(t).empty()) << t.number;
        EXPECT_NE(qvTextEnglish(t).front(), '*') << t.number;
    }
}

TEST(Texts, DefaultByNumber) {
    EXPECT_EQ(qvTextDefault(11950), "*The following data has been saved.");
    EXPECT_EQ(qvTextDefault(11951), "*The following data has been deleted.");
    EXPECT_EQ(qvTextDefault(12201), "*Error");
    EXPECT_EQ(qvTextDefault(11842), "*Built-in Administrator - local logon only");
    // 10201 is a table entry, since the library holds "English" for it, yet its default is "", the
    // same result as the unknown 10000.
    EXPECT_EQ(qvTextDefault(10201), "");
    EXPECT_EQ(qvTextDefault(10000), "");
    EXPECT_EQ(qvTextDefault(12249), "");
    EXPECT_EQ(qvTextDefault(65535), "");
}

TEST(Texts, EnglishLibraryHoldsEveryTextWithoutItsStar) {
    std::ifstream in(std::string(QV_BIN_DIR) + "/qveng.dll", std::ios::binary);
    ASSERT_TRUE(in) << "qveng.dll is made by the build";
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto texts = platform::parseResourceText(content);
    ASSERT_TRUE(texts.has_value());
    // Equal sizes, with every table number found, mean the library holds exactly the table's
    // numbers and no others.
    EXPECT_EQ(texts->size(), qvTextTable().size());
    for (const QvText& t : qvTextTable()) {
        const auto it = texts->find(t.number);
        ASSERT_NE(it, texts->end()) << t.number;
        EXPECT_EQ(it->second, qvTextEnglish(t)) << t.number;
    }
    EXPECT_EQ(texts->at(11950), "The following data has been saved.");
    EXPECT_EQ(texts->at(11862), "(Example: C:\\temp)");
    EXPECT_EQ(texts->at(10201), "English");
}
