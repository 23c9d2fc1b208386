// The main configuration's reader, its start-up checks in their order, and
// the version check.
#include "qvtest/install.h"

#include "common/modCmnLog.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modQvCmn4FileCfgMain.h"

#include <array>

namespace fs = std::filesystem;

namespace {

// Same separators as elsewhere: K comes after a line's number and before its caption, and N comes
// before its value.
const std::string K = "\x0F", N = "\x10";

// Properties 0..4: built-in administrator, administrators, users, anonymous,
// default language.
using MainValues = std::array<std::string, 5>;

// Builds a main file of kind 1001 declaring 13 properties, the first five taken from p and the
// rest empty; version fills the header's second line.
std::string mainFileText(const MainValues& p, const std::string& version = "1.3.0") {
    const char* names[] = {"T", "V", "P", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8"};
    const std::string header[] = {"1001", version, "13", "0", "0", "0", "0", "0", "0", "0", "0"};
    std::string text = "# Quorvel main configuration\r\n";
    for (int i = 0; i < 11; ++i) text += "0" + std::to_string(i) + K + names[i] + N + header[i] + "\r\n";
    for (int i = 0; i < 13; ++i) {
        const std::string value = i < 5 ? p[size_t(i)] : "";
        text += "1" + std::to_string(i) + K + "*Property" + N + value + "\r\n";
    }
    return text;
}

class CfgMain : public qvtest::TempDirTest {
protected:
    fs::path file;

    void SetUp() override {
        TempDirTest::SetUp();
        file = native / "cfg" / "general" / "quorvel.cfg";
        fs::create_directories(file.parent_path());
        cmninstall::setForTest(win + "\\", "");
        cfgMain.clear();
    }
    void TearDown() override {
        cmninstall::setForTest("", "");
        TempDirTest::TearDown();
    }

    // Resets the log so pendingBuffer holds only what this read wrote.
    int32_t read(std::string& text, CfgMainReader reader = CfgMainReader::kValidation) {
        cmnlog::resetForTest();
        return cmnCfgReadFileMain(text, reader);
    }
};

} // namespace

// The checks stop at the first failure. 110306 means none of administrators, users or anonymous is
// set, 110307 an empty default language, and 110308 a language other than exactly eng, fre or zhs.
// For {1,1,0,0,""} the administrators pass the first check, so the empty language gives 110307.
TEST_F(CfgMain, ChecksInTheirOrder) {
    const struct {
        MainValues values;
        int32_t code;
    } cases[] = {
        {{"1", "1", "1", "1", "eng"}, 0},
        {{"0", "0", "1", "0", "zhs"}, 0},
        {{"1", "yes", "", "", "fre"}, 0},   // any text but "0" or "" is a set right
        {{"1", "0", "0", "0", "eng"}, 110306},  // the built-in administrator's right counts for nothing
        {{"", "", "", "", ""}, 110306},         // the logon rights come first
        {{"0", "0", "0", "0", "xyz"}, 110306},
        {{"1", "1", "0", "0", ""}, 110307},
        {{"1", "0", "0", "1", ""}, 110307},
        {{"1", "0", "1", "0", "ENG"}, 110308},
        {{"1", "0", "1", "0", "ger"}, 110308},
        {{"1", "0", "1", "0", "e ng"}, 110308},
    };
    for (const auto& c : cases) {
        spit(file, mainFileText(c.values));
        std::string text = "untouched";
        EXPECT_EQ(read(text), c.code) << c.values[1] << c.values[2] << c.values[3] << c.values[4];
        // Success leaves the text argument alone and logs nothing. A failure sets it to QVERR plus
        // the code and logs a WARN naming the code and cmnCfgReadFileMain.
        if (c.code == 0) {
            EXPECT_EQ(text, "untouched");
            EXPECT_EQ(cmnlog::pendingBuffer(), "");
            EXPECT_EQ(cfgMain.property(kCfgMainDefaultLanguage), c.values[4]);
        } else {
            EXPECT_EQ(text, "QVERR" + std::to_string(c.code));
            const std::string& log = cmnlog::pendingBuffer();
            EXPECT_NE(log.find("WARN"), std::string::npos) << log;
            EXPECT_NE(log.find(std::to_string(c.code)), std::string::npos) << log;
            EXPECT_NE(log.find("cmnCfgReadFileMain"), std::string::npos) << log;
        }
    }
}

// Without the file, the validation reader answers 110312 and logs 53 beside it, while the entry
// reader passes 53 on itself.
TEST_F(CfgMain, MissingFileByReader) {
    std::string text;
    EXPECT_EQ(read(text), 110312);
    EXPECT_EQ(text, "QVERR110312");
    EXPECT_NE(cmnlog::pendingBuffer().find("QVERR110312"), std::string::npos);
    EXPECT_NE(cmnlog::pendingBuffer().find(" 53"), std::string::npos) << cmnlog::pendingBuffer();

    EXPECT_EQ(read(text, CfgMainReader::kEntry), 53);
    EXPECT_EQ(text, "QVERR53");
}

// Parser codes come back unchanged from both readers: a blank file gives 110302, and a line
// without separators gives 110303.
TEST_F(CfgMain, ParserResultsPassThroughBothReaders) {
    spit(file, "   ");
    std::string text;
    EXPECT_EQ(read(text), 110302);
    EXPECT_EQ(text, "QVERR110302");
    EXPECT_EQ(read(text, CfgMainReader::kEntry), 110302);

    spit(file, "00" + K + "T" + N + "1001\r\nno separators here\r\n");
    EXPECT_EQ(read(text), 110303);
    EXPECT_EQ(text, "QVERR110303");
}

// The checks work on cfgMain in memory alone, with no file needed.
TEST_F(CfgMain, StartUpChecksAloneUseTheMemoryCopy) {
    cfgMain.clear();
    EXPECT_EQ(cmnCfgDataCheck4Main(), 110306);
    cfgMain.setProperty(kCfgMainUser, "1");
    EXPECT_EQ(cmnCfgDataCheck4Main(), 110307);
    cfgMain.setProperty(kCfgMainDefaultLanguage, "fre");
    EXPECT_EQ(cmnCfgDataCheck4Main(), 0);
    for (const char* yes : {"eng", "fre", "zhs"}) EXPECT_TRUE(cmnCfgDataCheck4Language(yes));
    for (const char* no : {"ENG", " eng", "eng ", "ger", "", "zht"}) EXPECT_FALSE(cmnCfgDataCheck4Language(no));
}

TEST_F(CfgMain, VersionCheck) {
    const struct {
        const char* v;
        int32_t result;
    } cases[] = {
        {"1.3.0", 0},
        {"1.3.0 - Quorvel main", 0},
        {"1.3.0-x", 0},
        {"1.3.0 -", 0},
        {"1.3.1", 1},
        {"1.3.1 - 1.3.0", 1},
        {"", 1},
        {"1.3.0.1", 1},
        {"v1.3.0", 1},
    };
    // Each case rewrites the file and reads it before its version is checked.
    for (const auto& c : cases) {
        spit(file, mainFileText({"1", "1", "1", "1", "eng"}, c.v));
        std::string text;
        ASSERT_EQ(read(text), 0) << c.v;
        EXPECT_EQ(fcmQuorvelVersionCheck(), c.result) << c.v;
        EXPECT_EQ(fcmQuorvelVersion(), c.result == 0 ? "1.3.0" : "") << c.v;
    }
}
