/*
 * Library files are written under a folder of drive C and loaded by their Windows path, in any
 * letter case. Each load gives its own handle, and loadResourceString copies the text stored under
 * a number into the caller's buffer. A file begins with the line "QVRSC 1" and holds number=text
 * lines, and one malformed line rejects the whole file.
 */
#include "platform/resources.h"

#include "platform/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Library files live in a folder of drive C of this test program's table.
fs::path folder() {
    const Drive* c = findDrive('C');
    if (!c) return {};
    const fs::path f = fs::path(c->root) / "RscTest";
    // The folder is created on every call, so whichever test runs first finds it in place.
    fs::create_directories(f);
    return f;
}

void writeFile(const std::string& name, const std::string& content) {
    std::ofstream(folder() / name, std::ios::binary) << content;
}

std::string text(ResourceHandle h, uint16_t id, int size = 256) {
    // The buffer is prefilled with 0x7F so the check below proves that loadResourceString wrote
    // the terminator; a size of 0 still allocates one byte so data() points at real storage.
    std::string buf(size_t(size > 0 ? size : 1), '\x7F');
    const int n = loadResourceString(h, id, buf.data(), size);
    if (size > 0) {
        // n is the length without the terminator: with size 256 and a 300-character text, n is 255
        // and buf[255] must be the terminator.
        EXPECT_EQ(buf[size_t(n)], '\0');
    }
    return buf.substr(0, size_t(n));
}

} // namespace

TEST(Resources, LoadsByWindowsPathAndReadsTextsInAnsi) {
    ASSERT_NE(findDrive('C'), nullptr);
    // A byte order mark, CRLF line ends, a # comment line, a blank line and a last line ending in
    // a bare LF are all accepted. A doubled backslash decodes to one backslash, and a backslash
    // followed by n decodes to a line feed.
    writeFile("qvfre.dll", "\xEF\xBB\xBFQVRSC 1\r\n# French\r\n10805=Nom\r\n11950=Donn\xC3\xA9" "es \\\\ \\n\r\n\r\n12000=\xE4\xB8\xAD\n");
    const ResourceHandle h = loadResourceLibrary("c:\\rsctest\\QVFRE.DLL");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(text(h, 10805), "Nom");
    EXPECT_EQ(text(h, 11950), "Donn\xE9" "es \\ \n");  // UTF-8 on disk, ANSI out
    EXPECT_EQ(text(h, 12000), "?");                    // not in the code page
    EXPECT_EQ(text(h, 10806), "");                     // no such number
    // Handle 0, and a handle no load returned, give empty text.
    EXPECT_EQ(text(0, 10805), "");
    EXPECT_EQ(text(h + 1000, 10805), "");
}

TEST(Resources, LongTextIsCutToTheBuffer) {
    writeFile("qvlong.dll", "QVRSC 1\n1=" + std::string(300, 'a') + "\n");
    const ResourceHandle h = loadResourceLibrary("C:\\RscTest\\qvlong.dll");
    ASSERT_NE(h, 0u);
    // 255 characters plus the terminator fill the 256-byte buffer; with size 1 only the terminator
    // fits.
    EXPECT_EQ(text(h, 1), std::string(255, 'a'));
    EXPECT_EQ(text(h, 1, 1), "");
    char untouched = 'x';
    EXPECT_EQ(loadResourceString(h, 1, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(Resources, EveryLoadGivesItsOwnHandleThatStays) {
    writeFile("qvtwo.dll", "QVRSC 1\n7=one\n");
    const ResourceHandle a = loadResourceLibrary("C:\\RscTest\\qvtwo.dll");
    // The first handle keeps the text read at its load, even after the file is rewritten.
    writeFile("qvtwo.dll", "QVRSC 1\n7=two\n");
    const ResourceHandle b = loadResourceLibrary("C:\\RscTest\\qvtwo.dll");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(text(a, 7), "one");
    EXPECT_EQ(text(b, 7), "two");
}

TEST(Resources, NonLibrariesDoNotLoad) {
    // In order: empty, no marker, binary content, no '=', a non-numeric number, a number above
    // 65535, a number given twice, an unknown escape, and a backslash ending the line.
    const std::pair<const char*, std::string> cases[] = {
        {"empty.dll", ""},
        {"nomarker.dll", "10805=Nom\n"},
        {"elf.dll", std::string("\x7F" "ELF\x02\x01\x01\0", 8)},
        {"noeq.dll", "QVRSC 1\n10805 Nom\n"},
        {"badnum.dll", "QVRSC 1\n1x=Nom\n"},
        {"big.dll", "QVRSC 1\n65536=Nom\n"},
        {"twice.dll", "QVRSC 1\n5=a\n5=b\n"},
        {"escape.dll", "QVRSC 1\n5=a\\x\n"},
        {"trailing.dll", "QVRSC 1\n5=a\\\n"},
    };
    for (const auto& [name, content] : cases) {
        writeFile(name, content);
        EXPECT_EQ(loadResourceLibrary(std::string("C:\\RscTest\\") + name), 0u) << name;
    }
    EXPECT_EQ(loadResourceLibrary("C:\\RscTest\\missing.dll"), 0u);
    EXPECT_EQ(loadResourceLibrary("C:\\RscTest"), 0u);
    EXPECT_EQ(loadResourceLibrary("Q:\\RscTest\\qvfre.dll"), 0u);
    EXPECT_EQ(loadResourceLibrary("qvfre.dll"), 0u);
}

TEST(Resources, FormatAndParseAreInverse) {
    // Keys cover both ends of the 16-bit range, and texts hold '=', a backslash, line breaks, a
    // tab, '#' and UTF-8.
    const std::map<uint16_t, std::string> texts = {
        {0, ""}, {10001, "a=b \\ c"}, {12250, "line\nnext\r\ttab #"}, {65535, "\xC3\xA9"}};
    const std::string file = formatResourceText(texts);
    EXPECT_EQ(file.substr(0, 8), "QVRSC 1\n");
    const auto back = parseResourceText(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, texts);
}
