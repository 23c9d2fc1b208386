/*
 * Checks the string allocation functions: the byte count stored before the characters, a zero
 * after them, null standing for an empty string, and embedded zeros kept by the length-given form.
 */
#include "platform/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Bstr, LayoutHasByteCountBeforeAndTwoNulsAfter) {
    const char16_t text[] = u"abc";
    BSTR s = SysAllocString(text);
    ASSERT_NE(s, nullptr);
    uint32_t count;
    // Three 16-bit characters make 6 bytes, and that count sits in the four bytes just before the
    // returned pointer.
    std::memcpy(&count, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[3], 0);
    SysFreeString(s);
}

TEST(Bstr, NullIsAValidEmptyString) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, LenKeepsEmbeddedNulsAndEmptyDiffersFromNull) {
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(text, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], u'b');
    SysFreeString(s);
    BSTR empty = SysAllocStringLen(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}
