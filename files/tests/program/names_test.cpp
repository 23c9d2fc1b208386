// Names as the programs meet them in whole requests: names Windows cannot
// hold, control characters sent by hand, names that a download header must
// carry, and paths built on a root at a drive's top.
#include "qvfile_site.h"

#include "platform/codepage.h"

#include <algorithm>
#include <regex>

namespace {

using namespace qvsite;

const auto& kDrive = qvtest::ownDriveC();  // before anything reads the drive table

std::string withNul(const std::string& a, const std::string& b) { return a + std::string(1, '\0') + b; }

class Names : public Site {
protected:
    fs::path shares;

    void SetUp() override {
        Site::SetUp();
        fs::copy_file(fs::path(QV_BIN_DIR) / "qvdir.exe", site->scripts() / "qvdir.exe",
                      fs::copy_options::overwrite_existing);
        shares = root / "data/shares";
        fs::create_directories(shares / "other");
        spit(shares / "a.txt", "a");
        site->writeRoot("Public", "C:\\data\\shares");
        site->writeRoot("Top", "C:\\");
        site->writeAccount(1, "boss", false);
    }

    // A request of the administrator on a folder of the root alias.
    Fields boss(const std::string& fcb, const std::string& parent, const std::string& current,
                const Fields& more = {}, const std::string& alias = "Public") {
        return with(with(session("boss", "1", fcb),
                         {{"dfdrttp", "01"}, {"dfdrtpa", alias}, {"dfdrpr", parent}, {"dfdrcn", current}}),
                    more);
    }

    // The folder view's item codes for the address, as the frame asks for them.
    std::vector<std::string> listed(const std::string& parent, const std::string& current,
                                    const std::string& alias = "Public") {
        qvtest::Request request = qvtest::Request::get(formBody(boss("13", parent, current, {}, alias)), "192.0.2.7");
        request.set("SERVER_ADDR", "192.0.2.1");
        const Response r = site->run("qvdir.exe", request);
        std::vector<std::string> out;
        static const std::regex re("NAME=\"ddrlst\" SIZE=\"15PX\" VALUE=\"([^\"]*)\"");
        for (const auto& line : r.lines) {
            std::smatch m;
            if (std::regex_search(line, m, re)) out.push_back(m[1]);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Names whose trailing blank or dot Windows drops are not listed, so acting
// on everything listed never reaches them, nor another item through them.
TEST_F(Names, ListedItemsAreTheItemsActedOn) {
    fs::create_directories(shares / "keep/inner");
    spit(shares / "keep/inner/k.txt", "keep");
    spit(shares / "keep /planted.txt", "planted");
    spit(shares / "space.txt", "plain");
    spit(shares / "space.txt ", "trailing");
    spit(shares / "dot.", "dot");
    const std::vector<std::string> items = listed("", "shares");
    EXPECT_EQ(items, (std::vector<std::string>{"057keep", "057other", "077a.txt", "077space.txt"}));

    std::string selection;
    for (const auto& item : items)
        if (item != "057other" && item != "077a.txt") selection += (selection.empty() ? "" : "|") + item;
    post(boss("96", "", "shares", {{"ddrlst", selection}}));
    EXPECT_FALSE(fs::exists(shares / "keep"));
    EXPECT_FALSE(fs::exists(shares / "space.txt"));
    EXPECT_EQ(slurp(shares / "keep /planted.txt"), "planted");
    EXPECT_EQ(slurp(shares / "space.txt "), "trailing");
    EXPECT_EQ(slurp(shares / "dot."), "dot");
}

// A folder whose name begins with a blank is the folder shown and acted
// in, not the one named without the blank.
TEST_F(Names, AFolderNameThatBeginsWithABlankKeepsIt) {
    spit(shares / " sub/x.txt", "blank");
    spit(shares / " sub/only-here.txt", "o");
    spit(shares / "sub/x.txt", "plain");
    const Response open = post(boss("92", "", "shares", {{"ddrlst", "057 sub"}}));
    EXPECT_TRUE(open.has("NAME=\"dfdrcn\" VALUE=\" sub\">")) << open.body;
    EXPECT_EQ(listed("shares", " sub"), (std::vector<std::string>{"077only-here.txt", "077x.txt"}));
    post(boss("96", "shares", " sub", {{"ddrlst", "077x.txt"}}));
    EXPECT_FALSE(fs::exists(shares / " sub/x.txt"));
    EXPECT_EQ(slurp(shares / "sub/x.txt"), "plain");
}

// Uploads, renames and copies store a name as Windows stores it, without
// trailing blanks and dots, or take the next free name where that one is
// taken.
TEST_F(Names, NewNamesAreStoredWithoutTrailingBlanksAndDots) {
    postMultipart(boss("87", "", "shares"),
                  {{"file1", "  sp.txt  ", "sp"}, {"file2", "a.txt.", "second a"}, {"file3", "C:\\up\\b. .", "b"}});
    EXPECT_EQ(slurp(shares / "  sp.txt"), "sp");
    EXPECT_FALSE(fs::exists(shares / "  sp.txt  "));
    EXPECT_EQ(slurp(shares / "a.txt"), "a");
    EXPECT_EQ(slurp(shares / "Copy of a.txt"), "second a");
    EXPECT_EQ(slurp(shares / "b"), "b");
    // Two uploads of one request whose names differ in letter case only.
    const Response cases =
        postMultipart(boss("87", "", "shares"), {{"file1", "Case.txt", "first"}, {"file2", "CASE.TXT", "second"}});
    EXPECT_EQ(slurp(shares / "Case.txt"), "first");
    EXPECT_EQ(slurp(shares / "Copy of CASE.TXT"), "second") << cases.body;
    EXPECT_FALSE(fs::exists(shares / "CASE.TXT"));

    post(boss("95", "", "shares", {{"ddrlst", "077b"}, {"dnwnm", "renamed. "}}));
    EXPECT_EQ(slurp(shares / "renamed"), "b");
    const Response taken = post(boss("95", "", "shares", {{"ddrlst", "087renamed"}, {"dnwnm", "a.txt "}}));
    EXPECT_EQ(slurp(shares / "renamed"), "b");
    EXPECT_EQ(slurp(shares / "a.txt"), "a");
    EXPECT_TRUE(taken.has("already exists")) << taken.body;

    // A clipboard item sent with a trailing blank names the item without it.
    post(boss("94", "shares", "other",
              {{"fcfdtpt", "01"}, {"fcfdals", "Public"}, {"fcfdprn", ""}, {"fcfdcrt", "shares"}, {"fcitm", "077a.txt |077a.txt"}}));
    EXPECT_EQ(slurp(shares / "other/a.txt"), "a");
    EXPECT_EQ(slurp(shares / "other/Copy of a.txt"), "a");
    std::vector<std::string> inOther;
    for (const auto& e : fs::directory_iterator(shares / "other")) inOther.push_back(e.path().filename());
    std::sort(inOther.begin(), inOther.end());
    EXPECT_EQ(inOther, (std::vector<std::string>{"Copy of a.txt", "a.txt"}));
}

// A NUL or another control character in a name refuses the name, where it
// used to cut the name short and act on the part before it.
TEST_F(Names, ControlCharactersInNamesAreRefused) {
    spit(shares / "ren", "ren");
    const std::string bad = withNul("077a.txt", ".jpg");
    struct Case {
        std::string what, fcb;
        Fields more;
    } cases[] = {
        {"download", "86", {{"ddrlst", withNul("087a.txt", ".jpg")}}},
        {"open", "92", {{"ddrlst", bad}}},
        {"delete", "96", {{"ddrlst", bad}}},
        {"delete, control character", "96", {{"ddrlst", "077a.txt\x01"}}},
        {"rename to a NUL name", "95", {{"ddrlst", "077a.txt"}, {"dnwnm", withNul("ren", "/../../x")}}},
        {"rename to a tab name", "95", {{"ddrlst", "077a.txt"}, {"dnwnm", "x\ty"}}},
        {"rename of a NUL name", "95", {{"ddrlst", bad}, {"dnwnm", "z"}}},
        {"paste", "94",
         {{"fcfdtpt", "01"}, {"fcfdals", "Public"}, {"fcfdprn", "shares"}, {"fcfdcrt", "other"}, {"fcitm", bad}}},
    };
    spit(shares / "other/a.txt", "other a");
    for (const auto& c : cases) {
        const auto before = snapshot({"qvinst"});
        const Response r = post(boss(c.fcb, "", "shares", c.more));
        EXPECT_EQ(snapshot({"qvinst"}), before) << c.what;
        EXPECT_FALSE(r.headerHas("attachment")) << c.what;
        if (c.fcb == "86" || c.fcb == "92") {
            EXPECT_TRUE(r.has("<CENTER>Error in opening file</CENTER>")) << c.what;
        }
    }

    const auto before = snapshot({"qvinst"});
    const Response up = postMultipart(boss("87", "", "shares"),
                                      {{"file1", withNul("nul", "evil.txt"), "evil"}, {"file2", "tab\tname.txt", "t"}});
    EXPECT_EQ(snapshot({"qvinst"}), before);
    EXPECT_TRUE(up.has("Not stored: nul&#65533;evil.txt, tab\tname.txt")) << up.body;
    EXPECT_TRUE(fs::is_empty(root / "qvinst/qvtmp"));
}

// A refused upload's name stands in the page as text of the page's own set:
// under the code page 65001 (pages in UTF-8) a name that is not UTF-8 shows
// the replacement character where its bytes broke, escaped as ever; in a
// single-byte code page every byte is a character and stays.
TEST_F(Names, ARefusedNameIsShownInThePagesCharacterSet) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string codePage, charset;
        std::vector<std::string> names;
        std::string shown;
    } cases[] = {
        {"65001", "UTF-8", {"caf\xE9.txt", "<b\xE6\x97>.txt", "\xFF\xFE\xC3\xA9t\xC3\xA9\x80.txt"},
         "Not stored: caf" + r + ".txt, &lt;b" + r + "&gt;.txt, " + r + r + "\xC3\xA9t\xC3\xA9" + r + ".txt"},
        {"65001", "UTF-8", {"<\xC3\xA9t\xC3\xA9>.txt"}, "Not stored: &lt;\xC3\xA9t\xC3\xA9&gt;.txt"},
        {"1252", "ISO-8859-1", {"<caf\xE9>.txt", "a:\xFF.txt"}, "Not stored: &lt;caf\xE9&gt;.txt, a:\xFF.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage + ": " + c.shown);
        std::vector<UploadFile> files;
        for (size_t i = 0; i < c.names.size(); ++i)
            files.push_back({"file" + std::to_string(i + 1), c.names[i], "refused"});
        const auto [body, type] = multipart(boss("87", "", "shares"), files);
        qvtest::Request request = qvtest::Request::post(body, type, "192.0.2.7");
        request.set("SERVER_ADDR", "192.0.2.1");
        request.set("QUORVEL_ANSI_CODEPAGE", c.codePage);
        const auto before = snapshot({"qvinst"});
        const Response up = site->run("qvfile.exe", request);
        EXPECT_EQ(snapshot({"qvinst"}), before);
        EXPECT_TRUE(up.headerHas("text/html; charset=" + c.charset)) << up.header;
        EXPECT_TRUE(up.has(c.shown)) << up.body;
        if (c.codePage == "65001") {
            EXPECT_TRUE(platform::isWellFormedUtf8(up.raw));
        }
    }
}

// A carried field that holds a NUL comes back whole in the page, without
// cutting its line.
TEST_F(Names, ANulInACarriedFieldKeepsThePageWhole) {
    const Response r = post(boss("13", "", "shares", {{"fcitm", withNul("077a.txt", "x")}}));
    EXPECT_TRUE(r.has("NAME=\"fcitm\" VALUE=\"077a.txt&#65533;x\">")) << r.body;
    EXPECT_FALSE(r.has(std::string(1, '\0')));
    EXPECT_TRUE(r.has("</HTML>"));
}

// Download and Open of a file as an attachment carry its name as a quoted
// string, and in UTF-8 when it is not plain ASCII.
TEST_F(Names, AttachmentNamesAreQuotedAndEncoded) {
    struct Case {
        std::string ansi, onDisk, header;
    } cases[] = {
        {"Smith, John.bin", "Smith, John.bin", "attachment;filename=\"Smith, John.bin\""},
        {"x;y.txt", "x;y.txt", "attachment;filename=\"x;y.txt\""},
        {"it's (1).bin", "it's (1).bin", "attachment;filename=\"it's (1).bin\""},
        {"\xDC" "bersicht \x96 M\xE4rz.txt", "\xC3\x9C" "bersicht \xE2\x80\x93 M\xC3\xA4rz.txt",
         "attachment;filename=\"_bersicht _ M_rz.txt\";"
         "filename*=UTF-8''%C3%9Cbersicht%20%E2%80%93%20M%C3%A4rz.txt"},
    };
    for (const auto& c : cases) {
        spit(shares / c.onDisk, c.onDisk);
        for (const std::string& item : {"087" + c.ansi, "084" + c.ansi}) {
            const Response r = post(boss(item[1] == '8' && item[2] == '7' ? "86" : "92", "", "shares", {{"ddrlst", item}}));
            EXPECT_TRUE(r.headerHas("Content-Disposition: " + c.header + "\r\n")) << item << "\n" << r.header;
            EXPECT_EQ(r.body, c.onDisk) << item;
        }
    }
}

// Under a root written as a drive's top ("C:\"), paths are joined with one
// "\": a folder beside the installation directory whose name begins with it
// counts as the installation's, as it does anywhere else.
// Under 28591 a name stored with a control character of 0x80..0x9F (U+0096)
// reads as the byte of the Windows-1252 character (an en dash) whose name
// the byte also spells. Alone it is listed and reached under that byte, and
// a Paste keeps its characters; beside the en dash's own name it is not
// listed, so the one row shown reaches the one entry it shows.
TEST_F(Names, UnderLatin1AStoredControlCharacterIsReachedAndCopiedAsItIs) {
    const auto latin1 = [&](const std::string& program, qvtest::Request request) {
        request.set("SERVER_ADDR", "192.0.2.1").set("QUORVEL_ANSI_CODEPAGE", "28591");
        return site->run(program, request);
    };
    const auto listedLatin1 = [&](const std::string& current) {
        const Response r =
            latin1("qvdir.exe", qvtest::Request::get(formBody(boss("13", "shares", current)), "192.0.2.7"));
        std::vector<std::string> out;
        static const std::regex re("NAME=\"ddrlst\" SIZE=\"15PX\" VALUE=\"([^\"]*)\"");
        for (const auto& line : r.lines) {
            std::smatch m;
            if (std::regex_search(line, m, re)) out.push_back(m[1]);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string control = "dash\xC2\x96x.txt", dash = "dash\xE2\x80\x93x.txt", byte = "dash\x96x.txt";
    fs::create_directories(shares / "from/sub\xC2\x96");
    spit(shares / "from" / control, "control");
    spit(shares / "from/sub\xC2\x96" / control, "inner");
    fs::create_directories(shares / "to");
    EXPECT_EQ(listedLatin1("from"), (std::vector<std::string>{"057sub\x96", "077" + byte}));

    // Pasted into "to" twice: the copy and "Copy of" it keep U+0096, in a
    // copied folder too.
    const Fields clipboard = {{"fcfdtpt", "01"}, {"fcfdals", "Public"}, {"fcfdprn", "shares"}, {"fcfdcrt", "from"},
                              {"fcitm", "077" + byte + "|057sub\x96|077" + byte}};
    latin1("qvfile.exe", qvtest::Request::post(formBody(boss("94", "shares", "to", clipboard)),
                                               "application/x-www-form-urlencoded", "192.0.2.7"));
    std::vector<std::string> inTo;
    for (const auto& e : fs::directory_iterator(shares / "to")) inTo.push_back(e.path().filename());
    std::sort(inTo.begin(), inTo.end());
    EXPECT_EQ(inTo, (std::vector<std::string>{"Copy of " + control, control, "sub\xC2\x96"}));
    EXPECT_EQ(slurp(shares / "to" / control), "control");
    EXPECT_EQ(slurp(shares / "to/sub\xC2\x96" / control), "inner");

    // Beside the en dash's name: one row, which reaches the en dash's file.
    spit(shares / "from" / dash, "en dash");
    EXPECT_EQ(listedLatin1("from"), (std::vector<std::string>{"057sub\x96", "077" + byte}));
    latin1("qvfile.exe", qvtest::Request::post(formBody(boss("96", "shares", "from", {{"ddrlst", "077" + byte}})),
                                               "application/x-www-form-urlencoded", "192.0.2.7"));
    EXPECT_FALSE(fs::exists(shares / "from" / dash));
    EXPECT_EQ(slurp(shares / "from" / control), "control");
}

TEST_F(Names, ARootAtTheTopOfADriveHidesTheInstallationsFolders) {
    fs::create_directories(root / "qvinst2");
    // The parents of the programs' and the pages' folders are not the
    // installation's; the installation directory and qvinst2 are.
    EXPECT_EQ(listed("", "C", "Top"), (std::vector<std::string>{"057cgi-bin", "057data", "057htdocs", "057shares"}));
    // Commands act on the folder under the same joined paths.
    post(boss("90", "", "C", {}, "Top"));
    EXPECT_TRUE(fs::is_directory(root / "New Folder"));
}

} // namespace
