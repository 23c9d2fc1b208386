// wtslob.dll exports its routines and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// Each nm line is "address type name", or just "type name" when there is no address, so the last
// field read is the symbol. If popen fails, the set is empty and the comparison fails.
std::set<std::string> definedDynamicSymbols(const std::string& lib) {
    std::set<std::string> names;
    // The library path is single-quoted so the shell passes it as one word.
    const std::string cmd = "nm -D --defined-only '" + lib + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::istringstream s(line);
        std::string a, b, c;
        s >> a >> b >> c;
        names.insert(c.empty() ? b : c);
    }
    pclose(p);
    return names;
}

} // namespace

// The sets are compared exactly, so a missing routine or any extra exported symbol fails the test.
TEST(Exports, ExactlyTheLibraryRoutines) {
    const std::set<std::string> expected = {
        "GetCgiEnvironmentB", "SetRequestMethodB", "CountFormDataB", "GetFormDataB",
        "SpecityContentTypeB", "SetContentLengthB", "GetRetrievedContentLengthB",
        "SetMaxUploadFilesB", "SetTempDirectoryB", "CountUploadFilesB", "GetUploadFileNameB",
        "GetUploadFileTypeB", "GetUploadFileSizeB", "SaveUploadFileAsB",
        "SetMaxFormDataForFileUploadB", "GetCookieVersionB", "CountCookieB", "GetCookieB",
        "SetCookieB",
        "SetHttpHeaderB", "SetCgiHeaderB", "SetExtHeaderB", "RedirectB", "AddUrlDataB",
        "SetUrlTransferB", "CPrint", "SendMessageB", "SendHtmlFileB", "SendFileB",
        "FlushBufferB", "Chr2HexB", "Hex2ChrB", "HexEncodeB", "HexDecodeB",
    };
    EXPECT_EQ(definedDynamicSymbols(WTSLOB_DLL), expected);
}

// Checks the library's recorded SONAME through objdump's dynamic section dump.
TEST(Exports, SonameIsTheDeployedName) {
    const std::string cmd = std::string("objdump -p '") + WTSLOB_DLL + "' | grep SONAME";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512] = {};
    // Only the first SONAME line is read.
    const bool got = fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    ASSERT_TRUE(got);
    EXPECT_NE(std::string(line).find("wtslob.dll"), std::string::npos) << line;
}
