/*
 * Checks the digest library two ways: through wtmdb::md5String, which carries each byte as a unit
 * of the same value and back, and through MD5StringB called directly with BSTRs. The last test
 * loads the built library by path and looks up its exported names.
 */
#include "wtmdb.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

TEST(Wtmdb, LowerCaseHexOfTheBytes) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"\xE9t\xE9", "70b06e3087350c8c4fc3f13e741879f3"},  // ANSI bytes, not UTF-8
        {std::string("\0a", 2), "760f753576f2955b0074758acb4d5fa6"},
    };
    for (const auto& [text, hex] : cases) {
        EXPECT_EQ(wtmdb::md5String(text, "0"), std::optional<std::string>(hex)) << text;
    }
}

TEST(Wtmdb, OnlyModeZero) {
    EXPECT_EQ(wtmdb::md5String("abc", "1"), std::nullopt);
    EXPECT_EQ(wtmdb::md5String("abc", ""), std::nullopt);
    EXPECT_EQ(wtmdb::md5String("abc", "00"), std::nullopt);
    // A null mode has length zero, so it fails the single-character check and gives no digest.
    EXPECT_EQ(MD5StringB(nullptr, nullptr), nullptr);
}

TEST(Wtmdb, NullTextIsEmptyAndWideUnitsAreRefused) {
    const OLECHAR zero[] = u"0";
    BSTR mode = SysAllocString(zero);
    // A null text is digested as empty text, so the result starts like the empty case above.
    BSTR r = MD5StringB(nullptr, mode);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SysStringLen(r), 32u);
    EXPECT_EQ(r[0], u'd');
    SysFreeString(r);
    // 0x20AC is above 255, so MD5StringB refuses the text before digesting it.
    const OLECHAR wide[] = {u'a', 0x20AC, 0};
    BSTR text = SysAllocString(wide);
    EXPECT_EQ(MD5StringB(text, mode), nullptr);
    SysFreeString(text);
    SysFreeString(mode);
}

TEST(Wtmdb, ExportsOnlyTheDigest) {
    const std::string path = std::string(QV_BIN_DIR) + "/wtmdb.dll";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_NE(dlsym(lib, "MD5StringB"), nullptr);
    // The BSTR helpers must stay unexported; MD5StringB is the only symbol marked visible.
    EXPECT_EQ(dlsym(lib, "SysAllocString"), nullptr);
    EXPECT_EQ(dlsym(lib, "SysFreeString"), nullptr);
    dlclose(lib);
}
