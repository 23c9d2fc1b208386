// The static files of the site: every image the pages name, the "/qv" pages,
// the default welcome message and one help page per help topic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSite = fs::path(QV_SOURCE_DIR) / "site";
const fs::path kImages = kSite / "docroot" / "images" / "qv" / "qvimg";

// A missing file gives "" because the stream fails, so the size and emptiness checks in the tests
// report it.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian 16-bit value at offset at; it needs at + 1 < s.size(). Bytes 0x78 0x00 give 120.
unsigned le16(const std::string& s, size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

struct ImageCase {
  const char* name;
  unsigned width;
  unsigned height;
};

// Width and height as the pages show them (names carry height x width).
const ImageCase kImagesNamed[] = {
    {"arrowlsd.gif", 25, 25},    {"arrowlse.gif", 25, 25},     {"arrowrsd.gif", 25, 25},
    {"arrowrse.gif", 25, 25},    {"arrowlde.gif", 25, 25},     {"arrowrde.gif", 25, 25},
    {"arrowtopd.gif", 12, 12},   {"arrowtope.gif", 12, 12},    {"arrowupd.gif", 12, 12},
    {"arrowupe.gif", 12, 12},    {"btn-bgr.gif", 70, 23},      {"chk_no11x11.gif", 11, 11},
    {"chk_yes11x11.gif", 11, 11}, {"close16x16.gif", 16, 16},  {"qvlogo30x60.gif", 60, 30},
    {"qvlogo60x120.gif", 120, 60}, {"qvlogo80x160.gif", 160, 80}, {"qvsite42x530.gif", 530, 42},
    {"file11x11.gif", 11, 11},   {"folder11x11.gif", 11, 11},  {"quest_b.gif", 16, 16},
    {"red_dot1x1.gif", 1, 1},    {"red_v1x2.gif", 1, 2},       {"gray_h1x1.gif", 1, 1},
    {"a.gif", 11, 12},
};

const char* const kHelpTopics[] = {
    "index", "entry", "msg",   "files", "csumm", "clgtp", "cftmp", "cfuhm", "crtnw",
    "crtms", "crtmd", "crtds", "crtdl", "cpmnw", "cpmms", "cpmmd", "cpmds", "cpmdl",
    "cunew", "cumds", "cumdf", "cusss", "cussp", "curas", "curac", "cudls", "cudlt",
    "canfd", "cldft", "clopt", "cmprf", "cmpwd", "cmlng",
};

// Checks only the lead-byte pattern and the count of continuation bytes. For "\xc3\xa5", 0xC3 >> 5
// is 6, so one more byte follows; 0xA5 >> 6 is 2, so it is valid, and i advances by 2.
bool isValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // For more = 1 this needs i + 1 < size, so a lead byte at the end of the text fails.
    if (more < 0 || i + more >= s.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

TEST(StaticContent, EveryNamedImageIsAGifOfItsSize) {
  for (const auto& c : kImagesNamed) {
    SCOPED_TRACE(c.name);
    std::string data = readAll(kImages / c.name);
    // Fourteen bytes is the least a GIF can be: a 6-byte signature, a 7-byte screen descriptor and
    // a 1-byte trailer.
    ASSERT_GE(data.size(), 14u);
    EXPECT_EQ(data.substr(0, 6), "GIF89a");
    // The logical screen width is at offset 6 and the height at 8; kImagesNamed gives width first,
    // while the names carry height first (qvlogo60x120 is 120 wide).
    EXPECT_EQ(le16(data, 6), c.width);
    EXPECT_EQ(le16(data, 8), c.height);
    EXPECT_EQ(data.back(), '\x3B');  // trailer: the file is whole
  }
}

TEST(StaticContent, QvFolderPagesLeadToTheEntryPage) {
  const fs::path qv = kSite / "docroot" / "qv";
  std::string icon = readAll(qv / "favicon.ico");
  ASSERT_GE(icon.size(), 6u);
  // 00 00 01 00 is the icon file header: a zero reserved word, then type 1.
  EXPECT_EQ(icon.substr(0, 4), std::string("\0\0\1\0", 4));
  for (const char* page : {"index.html", "Default.htm"}) {
    SCOPED_TRACE(page);
    std::string html = readAll(qv / page);
    // Both pages must send the browser to qv.exe by the refresh and by a link.
    EXPECT_NE(html.find("url=/cgi-bin/qv/qv.exe"), std::string::npos);
    EXPECT_NE(html.find("href=\"/cgi-bin/qv/qv.exe\""), std::string::npos);
  }
}

TEST(StaticContent, OneAsciiHelpPagePerTopicWithWorkingLinks) {
  const fs::path dir = kSite / "install" / "hlp" / "eng";
  std::set<std::string> topics(std::begin(kHelpTopics), std::end(kHelpTopics));
  const std::regex topicLink("htpc=([a-z]+)");
  // The closing quote is required so that only a complete image name inside an attribute is
  // captured.
  const std::regex image("qvimg/([A-Za-z0-9_.-]+)\"");
  for (const auto& t : topics) {
    SCOPED_TRACE(t);
    std::string html = readAll(dir / ("qvh" + t + "eng.html"));
    ASSERT_FALSE(html.empty());
    // Help pages must be pure ASCII: any byte of 0x80 or above fails.
    for (unsigned char ch : html) EXPECT_LT(ch, 0x80);
    for (std::sregex_iterator m(html.begin(), html.end(), topicLink), end; m != end; ++m)
      EXPECT_TRUE(topics.count((*m)[1])) << (*m)[1];
    for (std::sregex_iterator m(html.begin(), html.end(), image), end; m != end; ++m)
      EXPECT_TRUE(fs::exists(kImages / (*m)[1].str())) << (*m)[1];
  }
  // And nothing else: a stray file would be a topic no page names.
  size_t files = 0;
  // Only regular files are counted, so the number equals the topics only when no page is there
  // beyond those listed.
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, topics.size());
}

TEST(StaticContent, DefaultWelcomeMessageIsUtf8) {
  std::string html = readAll(kSite / "install" / "msg" / "qvwlcm.html");
  ASSERT_FALSE(html.empty());
  EXPECT_TRUE(isValidUtf8(html));
  EXPECT_NE(html.find("charset=\"UTF-8\""), std::string::npos);
}
