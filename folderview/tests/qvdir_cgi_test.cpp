// qvdir.exe run as the web server runs it, against a throw-away
// installation: the page, the item codes, the top-level lists of each
// account type, the listing of a folder and the installation's own folders.
#include "qvtest/install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <map>
#include <fstream>
#include <regex>

namespace {

using Install = qvtest::Installation;
using qvtest::Response;

// Joins the field pairs into one form-encoded text, which run() hands to the request as its query
// string.
std::string query(const qvtest::Fields& fields) { return qvtest::formBody(fields); }

// The request fields of a logged-on account (fcb 13) with a folder address.
qvtest::Fields fields(const std::string& ui, const std::string& ut, const std::string& type = "",
                      const std::string& id = "", const std::string& parent = "", const std::string& current = "") {
    // The session fields come first, so f[0] is pts and f[4] is lf, as later tests rely on; the
    // five folder fields follow in this order, so f.back() is dfdrsk. Called with only ui and ut,
    // every folder field is empty, which the top-level tests use to ask for the account's own
    // list.
    return qvtest::with(qvtest::session(ut, ui, "13"), {{"dfdrttp", type},
                                                         {"dfdrtpa", id},
                                                         {"dfdrpr", parent},
                                                         {"dfdrcn", current},
                                                         {"dfdrsk", ""}});
}

// Runs qvdir.exe once with the query and CGI variables.
Response run(const Install& inst, const std::string& queryString,
             const std::map<std::string, std::string>& extra = {}, const std::string& method = "GET") {
    // The extra variables are set after the method, so one run can add CGI variables such as
    // REMOTE_ADDR or the drive map without touching the installation.
    qvtest::Request request = qvtest::Request::method(method, queryString);
    for (const auto& [k, v] : extra) request.set(k, v);
    return inst.run("qvdir.exe", request);
}

// The item codes of the page's checkboxes, in page order.
std::vector<std::string> codes(const Response& r) {
    std::vector<std::string> out;
    // Only the checkbox inputs carry this NAME and SIZE pair and a line holds at most one, so one
    // search per line is enough; the parent item is a hidden ddrprnt field and is never collected.
    static const std::regex re("NAME=\"ddrlst\" SIZE=\"15PX\" VALUE=\"([^\"]*)\"");
    for (const auto& line : r.lines) {
        std::smatch m;
        if (std::regex_search(line, m, re)) out.push_back(m[1]);
    }
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The value of the hidden row count.
std::string rowCount(const Response& r) {
    // "(none)" keeps a page without the hidden field apart from one whose count is "0".
    static const std::regex re("<INPUT TYPE=HIDDEN NAME=\"ddrlstt\" VALUE=\"([^\"]*)\">");
    std::smatch m;
    return std::regex_search(r.body, m, re) ? std::string(m[1]) : "(none)";
}

void writeFile(const std::string& path, size_t bytes) {
    // The unnamed stream writes and closes at the end of the statement, so the file has its full
    // size before the program runs.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// A sparse file of the given size.
void sparseFile(const std::string& path, uint64_t bytes) {
    // Creating the file empty and then resizing it gives lengths past 4 GiB without writing them
    // out; the listing reads only the length.
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, bytes);
}

class QvdirCgi : public ::testing::Test {
protected:
    // Each test gets a fresh installation holding only qvdir.exe, so files and config written by
    // one test never reach another.
    QvdirCgi() : inst({.programs = {"qvdir.exe"}}) {}
    Install inst;
};

// An administrator with a root "Data" holding a sub-folder, a file a
// browser shows and another file.
class QvdirListing : public QvdirCgi {
protected:
    // notes.txt is 1024 bytes, the largest size still shown in bytes, and data.bin is 1048577
    // bytes, one past 1024K, so it is the first size shown as 1M.
    void SetUp() override {
        std::filesystem::create_directories(inst.path("shares/data/Reports"));
        writeFile(inst.path("shares/data/notes.txt"), 1024);
        writeFile(inst.path("shares/data/data.bin"), 1048577);
        inst.writeRoot("Data", inst.win("shares/data"));
        inst.writeAccount(1, "boss", false);
    }
    Response list(const std::string& parent, const std::string& current,
                  const std::map<std::string, std::string>& env = {}) {
        // Lists the folder current below parent inside root alias Data as boss, an account of type
        // 1; parent "" with current "data" is the root's own folder.
        return run(inst, query(fields("boss", "1", "1", "Data", parent, current)), env);
    }
};

TEST_F(QvdirListing, FolderItemsCarryKindDigitAndNameParentAndCount) {
    const Response r = list("", "data");
    EXPECT_NE(r.header.find("Content-Type: text/html; charset=ISO-8859-1\r\n"), std::string::npos);
    // Each code is a two-digit kind, one access digit and the name: 05 for a folder, 07 for
    // notes.txt, 08 for data.bin. The access digit is 7 here, the same "7" that
    // trsFileAccessSettings gives for types 0, 1 and 4. The codes are sorted because the page
    // keeps the file system's order.
    EXPECT_EQ(sorted(codes(r)), (std::vector<std::string>{"057Reports", "077notes.txt", "087data.bin"}));
    EXPECT_EQ(rowCount(r), "3");
    // The parent item "064qvprnt" is a hidden field and not a checkbox, so neither codes() nor the
    // row count of 3 includes it.
    EXPECT_NE(r.body.find("    <INPUT TYPE=\"HIDDEN\" NAME=\"ddrprnt\" VALUE=\"064qvprnt\"></TD>\r\n"),
              std::string::npos);
    // Sizes: the title holds the bytes, the cell the unit.
    EXPECT_NE(r.body.find("<SPAN TITLE=\"1024\" STYLE=\"CURSOR: DEFAULT\">1024&nbsp;</SPAN>"), std::string::npos);
    // The cell shows the whole number of units, here 1048577 bytes as 1M, while the title keeps
    // the exact byte count.
    EXPECT_NE(r.body.find("<SPAN TITLE=\"1048577\" STYLE=\"CURSOR: DEFAULT\">1M&nbsp;</SPAN>"), std::string::npos);
}

TEST_F(QvdirListing, PageLinesAreExact) {
    // An empty folder: only the frame, the parent item and the echoed fields.
    std::filesystem::create_directories(inst.path("shares/data/Empty"));
    // Parent "data" and current "Empty" reach shares/data/Empty through the root's folder.
    const auto f = fields("boss", "1", "1", "Data", "data", "Empty");
    const Response r = run(inst, query(f));
    // Lines come without their line ends and are compared whole, so any change to the style block,
    // a field or the order of fields fails here. Most hidden inputs echo the request, with pts
    // last.
    const std::vector<std::string> expected = {
        "<HTML>",
        "<HEAD>",
        "<STYLE TYPE=\"text/css\" MEDIA=screen>",
        "<!--",
        "  TD.light1 {WIDTH: 20PX; HEIGHT: 20PX; TEXT-ALIGN: LEFT; BACKGROUND-COLOR: #FDFDFD;}",
        "  TD.light2 {WIDTH: 20PX; HEIGHT: 20PX; TEXT-ALIGN: CENTER; BACKGROUND-COLOR: #FDFDFD;}",
        "  TD.light3 {HEIGHT: 20PX; BACKGROUND-COLOR: #FDFDFD; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
        "  TD.light4 {WIDTH: 55PX; HEIGHT: 20PX; TEXT-ALIGN: RIGHT; BACKGROUND-COLOR: #FDFDFD; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
        "  TD.light5 {WIDTH: 60PX; HEIGHT: 20PX; TEXT-ALIGN: RIGHT; BACKGROUND-COLOR: #FDFDFD; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
        "  TD.light6 {WIDTH: 10PX; HEIGHT: 20PX; BACKGROUND-COLOR: #FDFDFD; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
        "  TD.dark1 {WIDTH: 15PX; HEIGHT: 20PX; TEXT-ALIGN: LEFT; BACKGROUND-COLOR: #F1F3F9;}",
        "  TD.dark2 {WIDTH: 15PX; HEIGHT: 20PX; TEXT-ALIGN: CENTER; BACKGROUND-COLOR: #F1F3F9;}",
        "  TD.dark3 {HEIGHT: 20PX; BACKGROUND-COLOR: #F1F3F9; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
        "  TD.dark4 {WIDTH: 55PX; HEIGHT: 20PX; TEXT-ALIGN: RIGHT; BACKGROUND-COLOR: #F1F3F9; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
        "  TD.dark5 {WIDTH: 60PX; HEIGHT: 20PX; TEXT-ALIGN: RIGHT; BACKGROUND-COLOR: #F1F3F9; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
        "  TD.dark6 {WIDTH: 10PX; HEIGHT: 20PX; BACKGROUND-COLOR: #F1F3F9; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #003366;}",
        "-->",
        "</STYLE>",
        "</HEAD>",
        "<BODY>",
        " <FORM METHOD=\"POST\" ACTION=\"qvdir.exe\" NAME=\"fmFolderR\">",
        "  <INPUT TYPE=HIDDEN NAME=\"sitm\" VALUE=\"\">",
        "  <TABLE WIDTH=\"375PX\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">",
        "    <INPUT TYPE=\"HIDDEN\" NAME=\"ddrprnt\" VALUE=\"064qvprnt\"></TD>",
        "  </TABLE>",
        "  <INPUT TYPE=HIDDEN NAME=\"ddrlstt\" VALUE=\"0\">",
        "  <INPUT TYPE=HIDDEN NAME=\"ui\" VALUE=\"boss\">",
        "  <INPUT TYPE=HIDDEN NAME=\"ut\" VALUE=\"1\">",
        "  <INPUT TYPE=HIDDEN NAME=\"lf\" VALUE=\"" + f[4].second + "\">",
        "  <INPUT TYPE=HIDDEN NAME=\"lng\" VALUE=\"eng\">",
        "  <INPUT TYPE=HIDDEN NAME=\"uuc\" VALUE=\"0\">",
        "  <INPUT TYPE=HIDDEN NAME=\"dfdrttp\" VALUE=\"1\">",
        "  <INPUT TYPE=HIDDEN NAME=\"dfdrtpa\" VALUE=\"Data\">",
        "  <INPUT TYPE=HIDDEN NAME=\"dfdrpr\" VALUE=\"data\">",
        "  <INPUT TYPE=HIDDEN NAME=\"dfdrcn\" VALUE=\"Empty\">",
        "  <INPUT TYPE=HIDDEN NAME=\"dfdrsk\" VALUE=\"\">",
        "  <INPUT TYPE=HIDDEN NAME=\"pts\" VALUE=\"" + f[0].second + "\">",
        " </FORM>",
        "</BODY>",
        "</HTML>",
    };
    EXPECT_EQ(r.lines, expected);
    // The body uses CRLF line ends and also ends with one, so "</HTML>\r\n" is its last nine
    // characters.
    EXPECT_EQ(r.body.substr(r.body.size() - 9), "</HTML>\r\n");
}

// Adding Zeta gives two folders and two files. Row colours alternate starting with dark, and both
// folders come first; only the kinds are checked by position, since names within a group follow
// the file system's order.
TEST_F(QvdirListing, RowsAlternateStartingDarkFoldersBeforeFiles) {
    std::filesystem::create_directories(inst.path("shares/data/Zeta"));
    const Response r = list("", "data");
    std::vector<std::string> classes;
    static const std::regex re("<TD CLASS=(light|dark)1>");
    for (const auto& line : r.lines) {
        std::smatch m;
        if (std::regex_search(line, m, re)) classes.push_back(m[1]);
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"dark", "light", "dark", "light"}));
    const auto c = codes(r);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].substr(0, 2), "05");
    EXPECT_EQ(c[1].substr(0, 2), "05");
    EXPECT_EQ(sorted({c[2].substr(0, 2), c[3].substr(0, 2)}), (std::vector<std::string>{"07", "08"}));
}

// Units truncate. 1025 bytes shows as 1K, and 1048576 is still shown in K as 1024K. 2147483648
// shows as 2048M, and 5 GiB plus 123 bytes shows as 5120M with the 123 dropped. The titles hold
// values past 2^32, so sizes are read as 64 bits. The three rows from SetUp plus these four make
// seven.
TEST_F(QvdirListing, SizesAreSixtyFourBitAndUnitsTruncate) {
    writeFile(inst.path("shares/data/a1025.dat"), 1025);
    writeFile(inst.path("shares/data/a1048576.dat"), 1048576);
    sparseFile(inst.path("shares/data/huge.img"), 2147483648ull);
    sparseFile(inst.path("shares/data/bigger.img"), 5ull * 1024 * 1024 * 1024 + 123);
    const Response r = list("", "data");
    for (const char* cell : {"<SPAN TITLE=\"1025\" STYLE=\"CURSOR: DEFAULT\">1K&nbsp;",
                             "<SPAN TITLE=\"1048576\" STYLE=\"CURSOR: DEFAULT\">1024K&nbsp;",
                             "<SPAN TITLE=\"2147483648\" STYLE=\"CURSOR: DEFAULT\">2048M&nbsp;",
                             "<SPAN TITLE=\"5368709243\" STYLE=\"CURSOR: DEFAULT\">5120M&nbsp;"})
        EXPECT_NE(r.body.find(cell), std::string::npos) << cell;
    // The hidden row count must equal the number of checkbox rows.
    EXPECT_EQ(rowCount(r), std::to_string(codes(r).size()));
    EXPECT_EQ(codes(r).size(), 7u);
}

TEST_F(QvdirListing, DateColumnShowsTheLastChangeInLocalTime) {
    const std::string file = inst.path("shares/data/notes.txt");
    std::tm when{};
    when.tm_year = 2007 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 15;
    when.tm_hour = 4;
    when.tm_min = 20;
    // With tm_isdst at -1, mktime works out daylight saving itself, so the file's time is 04:20
    // local in any zone.
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    // from_sys converts the system_clock time into the file clock that last_write_time takes.
    const auto ft = std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(t));
    std::filesystem::last_write_time(file, ft);
    const Response r = list("", "data");
    // The cell shows yymmdd, and its title adds hh:mm.
    EXPECT_NE(r.body.find("<SPAN TITLE=\"070115 04:20\" STYLE=\"CURSOR: DEFAULT\">070115</SPAN>"),
              std::string::npos);
}

TEST_F(QvdirListing, NamesAreEscapedAndCutWhole) {
    // The name is longer than the cell shows and holds ampersands and apostrophes.
    writeFile(inst.path("shares/data/R&D 'plan' of Q1 & Q2 and more.txt"), 10);
    // The echoed fields come from the request: escaped too.
    auto f = fields("boss", "1", "1", "Data", "", "data");
    // f.back() is dfdrsk, whose value the page echoes back.
    f.back().second = "<b>\"x\"&";
    const Response r = run(inst, query(f));
    // The checkbox value keeps the whole name, with & escaped as &amp; and apostrophes left as
    // they are.
    EXPECT_NE(r.body.find("VALUE=\"077R&amp;D 'plan' of Q1 &amp; Q2 and more.txt\""), std::string::npos);
    // The name is cut to 24 characters before escaping and then "..." is added. "R&D 'plan' of Q1
    // & Q2 an" is exactly 24 characters, so no entity is split. The title keeps the whole name.
    EXPECT_NE(r.body.find("<SPAN TITLE=\"R&amp;D 'plan' of Q1 &amp; Q2 and more.txt\" STYLE=\"CURSOR: DEFAULT\"> "
                          "R&amp;D 'plan' of Q1 &amp; Q2 an...</SPAN>"),
              std::string::npos);
    EXPECT_NE(r.body.find("<INPUT TYPE=HIDDEN NAME=\"dfdrsk\" VALUE=\"&lt;b&gt;&quot;x&quot;&amp;\">"),
              std::string::npos);
    // No raw markup from the request's field reaches the page.
    EXPECT_EQ(r.body.find("<b>"), std::string::npos);
}

TEST_F(QvdirListing, EntriesWindowsCannotHoldAndLinksAreLeftOut) {
    writeFile(inst.path("shares/data/a|057b"), 5);           // would split an item list
    writeFile(inst.path("shares/data/what?.txt"), 5);
    writeFile(inst.path("shares/data/\xE6\x97\xA5\xE6\x9C\xAC.txt"), 5);  // not in Windows-1252
    std::filesystem::create_symlink(inst.path("shares/data/notes.txt"), inst.path("shares/data/link.txt"));
    std::filesystem::create_directory_symlink(inst.path("qvinst"), inst.path("shares/data/instlink"));
    // None of these five gets a row. The codes and count stay exactly those of SetUp, so both
    // links are left out, whether they lead to a file or to the installation directory.
    const Response r = list("", "data");
    EXPECT_EQ(sorted(codes(r)), (std::vector<std::string>{"057Reports", "077notes.txt", "087data.bin"}));
    EXPECT_EQ(rowCount(r), "3");
}

TEST_F(QvdirListing, NamesAreCutByCharactersInUtf8CodePage) {
    std::string name;
    for (int i = 0; i < 30; ++i) name += "\xC3\xA9";  // 30 x e acute
    writeFile(inst.path("shares/data/" + name), 1);
    // A code page of 65001 makes the cut count characters, not bytes. The 30 two-byte characters
    // show as 24 characters (48 bytes) followed by "...", the same 24 as in the escaping test. The
    // code has kind 08 because the name has no .txt ending.
    const Response r = list("", "data", {{"QUORVEL_ANSI_CODEPAGE", "65001"}});
    std::string shown;
    for (int i = 0; i < 24; ++i) shown += "\xC3\xA9";
    EXPECT_NE(r.body.find("STYLE=\"CURSOR: DEFAULT\"> " + shown + "...</SPAN>"), std::string::npos);
    // The checkbox value keeps all 60 bytes of the name.
    EXPECT_NE(r.body.find("VALUE=\"087" + name + "\""), std::string::npos);
}

// A large folder of names of every length up to the file system's longest:
// every entry gets its row with its own name, size and date, the folders
// first, each group in the order the file system gives.
TEST_F(QvdirListing, AFolderOfManyLongNamesIsListedWholeInTheFileSystemsOrder) {
    // 2400 entries, every 60th a folder, so 40 folders and 2360 files. Each name starts with its
    // index, so every name is unique. Then come i*37 % 245 copies of one letter and a
    // four-character extension, at most 4 + 244 + 4 = 252 characters. For i = 61: 2257 % 245 = 52,
    // and 61 % 26 = 9, so "61" is followed by 52 'j' and ".bin", at 61007 bytes.
    const std::filesystem::path folder = inst.path("shares/data/many");
    std::filesystem::create_directories(folder);
    std::map<std::string, std::time_t> dates;
    for (int i = 0; i < 2400; ++i) {
        std::string name = std::to_string(i) + std::string(size_t(i * 37 % 245), char('a' + i % 26));
        name += i % 3 ? ".bin" : ".txt";
        if (i % 60 == 0) {
            std::filesystem::create_directory(folder / name);
        } else {
            sparseFile(folder / name, uint64_t(i) * 1000 + 7);
        }
        // Dates start at 10^9 seconds after the epoch and grow by three days and 61 seconds per
        // index, so no two entries share a date and a row showing a neighbour's date fails.
        const std::time_t when = std::time_t(1000000000) + std::time_t(i) * 86400 * 3 + i * 61;
        dates[name] = when;
        const auto ft = std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(when));
        std::filesystem::last_write_time(folder / name, ft);
    }
    // What each row must show, in the file system's order.
    struct Row {
        std::string code, size, date;
    };
    std::vector<Row> folders, files;
    // The expected order is read back with directory_iterator: folders in the order it gives, then
    // files in the order it gives.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        std::tm tm{};
        ::localtime_r(&dates.at(name), &tm);
        char date[16];
        // The same yymmdd hh:mm form as the date cell's title, in local time.
        std::strftime(date, sizeof date, "%y%m%d %H:%M", &tm);
        if (e.is_directory()) {
            folders.push_back({"057" + name, "", date});
        } else {
            // Folders keep an empty size, so only files get a size check below.
            files.push_back({(name.ends_with(".txt") ? "077" : "087") + name, std::to_string(e.file_size()), date});
        }
    }
    std::vector<Row> expected = folders;
    expected.insert(expected.end(), files.begin(), files.end());
    ASSERT_EQ(expected.size(), 2400u);

    // Parent "data" and current "many" reach shares/data/many.
    const Response r = list("data", "many");
    EXPECT_EQ(rowCount(r), "2400");
    std::vector<std::string> rows;
    // Rows are cut at each "   <TR>\r\n". The last row runs to the end of the body, which adds the
    // page's tail but no other item.
    for (size_t at = r.body.find("   <TR>\r\n"); at != std::string::npos;) {
        const size_t next = r.body.find("   <TR>\r\n", at + 1);
        rows.push_back(r.body.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& want = expected[i];
        // Checking each row at its own index makes a row that shows another entry's name, date or
        // size fail where it happens.
        EXPECT_NE(rows[i].find("VALUE=\"" + want.code + "\"></TD>"), std::string::npos) << i << " " << want.code;
        EXPECT_NE(rows[i].find("<SPAN TITLE=\"" + want.date + "\" STYLE"), std::string::npos) << i << " " << want.date;
        if (!want.size.empty()) {
            EXPECT_NE(rows[i].find("<SPAN TITLE=\"" + want.size + "\" STYLE"), std::string::npos) << i << " " << want.size;
        }
    }
}

TEST_F(QvdirListing, SubFolderThroughTheParentChain) {
    // The listing goes two levels down, through parent "data" and current "Reports".
    writeFile(inst.path("shares/data/Reports/q1.pdf"), 3);
    const Response r = list("data", "Reports");
    EXPECT_EQ(codes(r), (std::vector<std::string>{"077q1.pdf"}));
}

TEST_F(QvdirListing, AnAddressOutsideTheAccountListsNothingButTheParent) {
    // "..", a root the account may not use, a drive for an administrator.
    for (const auto& [type, id, parent, current] :
         std::vector<std::array<std::string, 4>>{{"1", "Data", "data", ".."},
                                                 {"1", "Data", "data/..", "data"},
                                                 {"1", "Nope", "", "x"},
                                                 {"4", "C", "", "C:"},
                                                 {"2", "Data", "", "data"}}) {
        // The last case asks, under type 2, for a permission named Data, and no such permission
        // was written. Each case still shows the parent item with a row count of 0.
        const Response r = run(inst, query(fields("boss", "1", type, id, parent, current)));
        EXPECT_TRUE(codes(r).empty()) << type << " " << id << " " << parent << " " << current;
        EXPECT_EQ(rowCount(r), "0");
        EXPECT_NE(r.body.find("NAME=\"ddrprnt\" VALUE=\"064qvprnt\""), std::string::npos);
    }
}

TEST_F(QvdirCgi, OnlyGetIsAnswered) {
    inst.writeAccount(1, "boss", false);
    // A POST gets no response at all, not even headers.
    const Response r = run(inst, query(fields("boss", "1")), {}, "POST");
    EXPECT_EQ(r.raw, "");
}

TEST_F(QvdirCgi, StaleOrForgedSessionIsRedirected) {
    inst.writeAccount(1, "boss", false);
    auto f = fields("boss", "1");
    f[4].second = "abcz";  // an lf that was not made for this pts
    Response r = run(inst, query(f));
    // The page becomes a redirect to qv.exe carrying a refn code, and no item list is sent.
    EXPECT_NE(r.header.find("Location: qv.exe?refn="), std::string::npos) << r.raw;
    EXPECT_EQ(r.body.find("ddrlst"), std::string::npos);
}

// ---- top-level lists

TEST_F(QvdirCgi, AdministratorSeesHomeAndRootAliases) {
    // boss's folder exists below the path written in the main config, and Gone points at a folder
    // that does not exist.
    std::filesystem::create_directories(inst.path("shares/home/boss"));
    std::filesystem::create_directories(inst.path("shares/one"));
    std::filesystem::create_directories(inst.path("shares/two"));
    inst.writeMain({{12, inst.win("shares/home")}});
    inst.writeAccount(1, "boss", true);
    inst.writeRoot("One", inst.win("shares/one"));
    inst.writeRoot("Two", inst.win("shares/two"));
    inst.writeRoot("Gone", inst.win("shares/missing"));
    const Response r = run(inst, query(fields("boss", "1")));
    auto c = codes(r);
    ASSERT_FALSE(c.empty());
    // Home comes first, so only the rows after it are sorted. Gone is left out because its folder
    // is missing, which leaves three rows.
    EXPECT_EQ(c[0], "007qvuhm|Home");
    std::sort(c.begin() + 1, c.end());
    EXPECT_EQ(c, (std::vector<std::string>{"007qvuhm|Home", "017One", "017Two"}));
    EXPECT_EQ(rowCount(r), "3");
    EXPECT_NE(r.body.find("STYLE=\"CURSOR: DEFAULT\"> Home</SPAN>"), std::string::npos);
    // The label shows the folder's name "one", not the alias "One".
    EXPECT_NE(r.body.find("STYLE=\"CURSOR: DEFAULT\"> one</SPAN>"), std::string::npos);
    // The top-level list has no parent item.
    EXPECT_EQ(r.body.find("ddrprnt"), std::string::npos);
}

TEST_F(QvdirCgi, HomeRowOnlyWhenTheFolderExists) {
    // Same config as above, but with no shares/home/boss, so no Home row.
    inst.writeMain({{12, inst.win("shares/home")}});
    inst.writeAccount(1, "boss", true);
    const Response r = run(inst, query(fields("boss", "1")));
    EXPECT_TRUE(codes(r).empty());
    EXPECT_EQ(rowCount(r), "0");
}

TEST_F(QvdirCgi, UserSeesPermissionsWithTheirAccessDigit) {
    std::filesystem::create_directories(inst.path("shares/data/pub"));
    std::filesystem::create_directories(inst.path("shares/data/team"));
    inst.writeRoot("Data", inst.win("shares/data"));
    // Pub, Team and Whole name ann, Other does not, and Missing is in her list but was never
    // written. So only three are offered, in exactly this order. Their access digits 4, 6 and 7
    // follow the rights written, and after "|" comes the last part of the folder, "data" for the
    // whole root.
    inst.writePermission("Pub", "Data", "pub", {"1", "1", "1", "0", "0", "0"}, {"ann"});
    inst.writePermission("Team", "Data", "team", {"1", "1", "1", "1", "0", "0"}, {"ann"});
    inst.writePermission("Whole", "Data", "", {"1", "1", "1", "1", "1", "0"}, {"ann"});
    inst.writePermission("Other", "Data", "pub", {"1", "1", "1", "1", "1", "0"}, {});
    inst.writeAccount(2, "ann", false, {"Pub", "Team", "Whole", "Missing"});
    const Response r = run(inst, query(fields("ann", "2")));
    EXPECT_EQ(codes(r), (std::vector<std::string>{"024Pub|pub", "026Team|team", "027Whole|data"}));

    // Inside a permission folder every item carries the permission's digit.
    writeFile(inst.path("shares/data/team/plan.txt"), 1);
    std::filesystem::create_directories(inst.path("shares/data/team/sub"));
    const Response in = run(inst, query(fields("ann", "2", "2", "Team", "", "team")));
    // Both the sub-folder and the file carry Team's digit 6.
    EXPECT_EQ(codes(in), (std::vector<std::string>{"056sub", "076plan.txt"}));
}

TEST_F(QvdirCgi, PermissionOnABareDriveIsShownByItsAlias) {
    std::filesystem::create_directories(inst.path("shares/d"));
    // D: is a root on a bare drive, and the run's QUORVEL_DRIVES maps C to / and D to shares/d.
    inst.writeRoot("DriveD", "D:");
    inst.writePermission("AllOfD", "DriveD", "", {"1", "1", "1", "0", "0", "0"}, {"ann"});
    inst.writeAccount(2, "ann", false, {"AllOfD"});
    const Response r = run(inst, query(fields("ann", "2")),
                                {{"QUORVEL_DRIVES", "C=/;D=" + inst.path("shares/d").string()}});
    EXPECT_EQ(codes(r), (std::vector<std::string>{"024AllOfD"}));
    // With an empty path there is no folder name, so the code ends at the alias and the label and
    // its title are empty.
    EXPECT_NE(r.body.find("<SPAN TITLE=\"\" STYLE=\"CURSOR: DEFAULT\"></SPAN>"), std::string::npos);
}

TEST_F(QvdirCgi, AnonymousVisitorSeesTheConfiguredFolders) {
    std::filesystem::create_directories(inst.path("shares/data/pub"));
    std::filesystem::create_directories(inst.path("shares/data/drop"));
    inst.writeRoot("Data", inst.win("shares/data"));
    // Three anonymous entries with the middle one empty. Aliases are Folder1 to Folder3 by
    // position, and the empty entry gets no row. A third field of "1" gives digit 4 and "0" gives
    // 0, the two values trsFileAccessSettings4Anonymous returns.
    inst.writeAnonymous({{"Data", "pub", "1"}, {"", "", ""}, {"Data", "drop", "0"}});
    // ui "0" with ut "3" is the anonymous visitor.
    const Response r = run(inst, query(fields("0", "3")));
    EXPECT_EQ(codes(r), (std::vector<std::string>{"034Folder1|pub", "030Folder3|drop"}));
    // Inside an anonymous folder every item carries the folder's Read digit.
    writeFile(inst.path("shares/data/pub/a.txt"), 1);
    writeFile(inst.path("shares/data/drop/b.bin"), 1);
    EXPECT_EQ(codes(run(inst, query(fields("0", "3", "3", "Folder1", "", "pub")))),
              (std::vector<std::string>{"074a.txt"}));
    EXPECT_EQ(codes(run(inst, query(fields("0", "3", "3", "Folder3", "", "drop")))),
              (std::vector<std::string>{"080b.bin"}));

    // Only folder 2, on a bare drive: shown by its root alias.
    inst.writeRoot("DriveD", "D:");
    // Only Folder2 is set, on bare drive D: with an empty path, so the code names the root alias
    // after "|".
    inst.writeAnonymous({{"", "", ""}, {"DriveD", "", "1"}, {"", "", ""}});
    const Response d = run(inst, query(fields("0", "3")),
                                {{"QUORVEL_DRIVES", "C=/;D=" + inst.path("shares/data").string()}});
    EXPECT_EQ(codes(d), (std::vector<std::string>{"034Folder2|DriveD"}));
}

// A local user who may write in a root's folder replaces a permission's or
// anonymous folder, or a folder of a permission's path below the root's
// folder, by a link: to a folder outside every share, or to another root's
// folder. The top-level list leaves that folder out, as it leaves out one
// that is gone, and its address lists nothing of where the link leads. A
// root whose own folder is a link, as the administrator set it, is offered
// and listed as before.
TEST_F(QvdirCgi, APermissionsOrAnonymousFolderThatIsALinkIsNeitherOfferedNorListed) {
    namespace fs = std::filesystem;
    const fs::path pub = inst.path("shares/data/pub"), outside = inst.path("outside"),
                   other = inst.path("shares/other");
    inst.writeRoot("Data", inst.win("shares/data"));
    inst.writeRoot("Other", inst.win("shares/other"));
    inst.writeRoot("Linked", inst.win("shares/linked"));
    const qvtest::Rights rights = {"1", "1", "1", "0", "0", "0"};
    inst.writePermission("Pub", "Data", "pub", rights, {"ann"});
    inst.writePermission("Deep", "Data", "pub\\mid\\deep", rights, {"ann"});
    inst.writePermission("Whole", "Data", "", rights, {"ann"});
    inst.writePermission("ViaLink", "Linked", "pub", rights, {"eve"});
    inst.writeAccount(2, "ann", false, {"Pub", "Deep", "Whole"});
    inst.writeAccount(2, "eve", false, {"ViaLink"});
    inst.writeAnonymous({{"Data", "pub", "1"}});
    using Codes = std::vector<std::string>;
    struct Case {
        std::string what;
        fs::path link, to;                    // the link put in place, and where it leads
        std::array<std::string, 6> address;   // ut, ui, kind, id, parent, current
        Codes offered;                        // the account's top-level list
        Codes listed;                         // the address's listing
    };
    // Every case but the last expects an empty listing and a top-level list without the linked
    // folder. For Deep, Pub is still offered because only pub/mid is the link. The last case links
    // the root Linked itself to shares/data, so ViaLink lists what is in pub.
    const Case cases[] = {
        {"a permission's folder, a link to a folder outside every share", pub, outside,
         {"2", "ann", "2", "Pub", "", "pub"}, {"024Whole|data"}, {}},
        {"a permission's folder, a link to another root's folder", pub, other,
         {"2", "ann", "2", "Pub", "", "pub"}, {"024Whole|data"}, {}},
        {"a folder below a permission's folder that is a link", pub, outside,
         {"2", "ann", "2", "Pub", "pub", "mid"}, {"024Whole|data"}, {}},
        {"a middle folder of a permission's path", pub / "mid", outside,
         {"2", "ann", "2", "Deep", "", "deep"}, {"024Pub|pub", "024Whole|data"}, {}},
        {"an anonymous folder", pub, outside, {"3", "0", "3", "Folder1", "", "pub"}, {}, {}},
        {"a root's own folder that is a link", inst.path("shares/linked"), inst.path("shares/data"),
         {"2", "eve", "2", "ViaLink", "", "pub"}, {"024ViaLink|pub"}, {"054mid", "074a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from a real pub/mid/deep holding a.txt, with nothing left in
        // outside or other. remove_all on a link removes the link and not what it leads to.
        for (const fs::path& p : {pub, fs::path(pub.string() + ".real"), outside, other}) fs::remove_all(p);
        fs::remove(inst.path("shares/linked"));
        fs::create_directories(pub / "mid/deep");
        writeFile((pub / "a.txt").string(), 1);
        // A case that expects items is one where the link is the root's own folder and is to be
        // followed.
        const bool reached = !c.listed.empty();
        if (!reached) {
            // Files named secret are put where the link leads, at each spot the address could
            // reach, so listing any of them shows up as a stray code.
            for (const char* f : {"secret.txt", "mid/deep/secret.txt", "deep/secret.txt"}) {
                fs::create_directories((c.to / f).parent_path());
                writeFile((c.to / f).string(), 1);
            }
            // The real folder is moved aside so the link can take its name.
            fs::rename(c.link, c.link.string() + ".real");
        }
        // In the last case shares/linked was removed above, so the link becomes the root's folder
        // itself.
        fs::create_directory_symlink(c.to, c.link);
        const auto& [ut, ui, kind, id, parent, current] = c.address;
        // The account's top-level list is checked first, then the address's listing, which keeps
        // the parent item either way.
        EXPECT_EQ(codes(run(inst, query(fields(ui, ut)))), c.offered);
        const Response r = run(inst, query(fields(ui, ut, kind, id, parent, current)));
        EXPECT_EQ(sorted(codes(r)), c.listed);
        EXPECT_NE(r.body.find("NAME=\"ddrprnt\" VALUE=\"064qvprnt\""), std::string::npos);
    }
}

TEST_F(QvdirCgi, DrivesOnlyForTheLocalBuiltInAdministrator) {
    const std::map<std::string, std::string> drives = {
        {"QUORVEL_DRIVES", "C=/;D=" + inst.path("shares").string()}};
    // ui "1" with ut "0" is the built-in administrator. Without REMOTE_ADDR the run lists both
    // mapped drives, labelled with their colon.
    const Response local = run(inst, query(fields("1", "0")), drives);
    EXPECT_EQ(codes(local), (std::vector<std::string>{"047C", "047D"}));
    EXPECT_NE(local.body.find("STYLE=\"CURSOR: DEFAULT\"> D:</SPAN>"), std::string::npos);

    auto remote = drives;
    remote["REMOTE_ADDR"] = "10.1.2.3";
    remote["SERVER_ADDR"] = "10.1.2.4";
    const Response r = run(inst, query(fields("1", "0")), remote);
    // With REMOTE_ADDR different from SERVER_ADDR the same request is redirected with refn=10020,
    // and no drive code is sent.
    EXPECT_NE(r.header.find("Location: qv.exe?refn=10020"), std::string::npos) << r.raw;
    EXPECT_EQ(r.body.find("047"), std::string::npos);

    // Other accounts see no drives.
    inst.writeAccount(1, "boss", false);
    // boss of type 1 gets no drives, even with the drive map set.
    EXPECT_TRUE(codes(run(inst, query(fields("boss", "1")), drives)).empty());
}

TEST_F(QvdirCgi, AccountTypeWithoutListAndRequestWithoutAccountListNothing) {
    // ut "4" has no top-level list, so the page holds no items.
    const auto f = fields("x", "4");
    Response r = run(inst, query(f));
    EXPECT_TRUE(codes(r).empty());
    // The script include's id passes without an account: no items.
    r = run(inst, query({{"pts", qvtest::session("", "", "").front().second}, {"fcb", "104"}, {"dfdrttp", "1"},
                        {"dfdrtpa", "Data"}, {"dfdrcn", "data"}}));
    // Even with root fields pointing at Data, an id without an account lists nothing and counts 0.
    EXPECT_TRUE(codes(r).empty());
    EXPECT_EQ(rowCount(r), "0");
}

// ---- the installation's own folders

// The address of a folder below the serve root on drive C:, as the
// built-in administrator opens it: parent chain and current name.
std::pair<std::string, std::string> driveAddress(const Install& inst, const std::string& rel) {
    // The path's first three characters are "C:\". The rest is split at backslashes and joined to
    // "C:" with "/". For example, "C:\srv\shares\data" gives "C:/srv/shares/data", returned as
    // parent "C:/srv/shares" and current "data".
    const std::string below = inst.win(rel).substr(3);  // below "C:\"
    std::string chain = "C:";
    for (size_t from = 0; from < below.size();) {
        size_t end = below.find('\\', from);
        if (end == std::string::npos) end = below.size();
        chain += "/" + below.substr(from, end - from);
        from = end + 1;
    }
    // The last "/" splits the chain into the parent chain and the current name.
    const size_t cut = chain.rfind('/');
    return {chain.substr(0, cut), chain.substr(cut + 1)};
}

TEST_F(QvdirCgi, InstallationFoldersAreListedOnlyToTheLocalBuiltInAdministrator) {
    // A root over the whole serve root holds the installation directory, the
    // programs' folder and the document root.
    inst.writeRoot("All", inst.win(""));
    inst.writeAccount(1, "boss", false);
    // qvinst2 lies beside the installation directory, and its name only begins with qvinst.
    std::filesystem::create_directories(inst.path("qvinst2"));
    const std::string rootName = std::filesystem::path(inst.root()).filename();
    // boss lists the serve root through All; cgi-bin, htdocs and shares are shown.
    const Response admin = run(inst, query(fields("boss", "1", "1", "All", "", rootName)));
    auto c = codes(admin);
    std::sort(c.begin(), c.end());
    // "qvinst2" begins with the installation directory's path: hidden too.
    EXPECT_EQ(c, (std::vector<std::string>{"057cgi-bin", "057htdocs", "057shares"}));
    // Below the document root: its qv and images\qv folders are the
    // installation's; images itself is not.
    const Response docs = run(inst, query(fields("boss", "1", "1", "All", rootName, "htdocs")));
    EXPECT_EQ(codes(docs), (std::vector<std::string>{"057images"}));
    const Response images = run(inst, query(fields("boss", "1", "1", "All", rootName + "/htdocs", "images")));
    // images holds only qv, which is hidden, so it lists nothing.
    EXPECT_TRUE(codes(images).empty());
    // Nor can they be opened.
    const Response in = run(inst, query(fields("boss", "1", "1", "All", rootName, "qvinst")));
    EXPECT_TRUE(codes(in).empty());

    // The built-in administrator on the server sees and opens them.
    const auto [parent, current] = driveAddress(inst, "");
    // Type 4 on drive C with the chain from driveAddress opens the same serve root as the built-in
    // administrator, who sees all five folders.
    const Response own = run(inst, query(fields("1", "0", "4", "C", parent, current)));
    c = codes(own);
    std::sort(c.begin(), c.end());
    EXPECT_EQ(c, (std::vector<std::string>{"057cgi-bin", "057htdocs", "057qvinst", "057qvinst2", "057shares"}));
}

TEST_F(QvdirCgi, FoldersWhosePathBeginsWithAnOwnFolderAreHiddenToo) {
    // A folder whose path begins with the path of one of the installation's
    // folders counts as one of them, though it lies beside it.
    inst.writeRoot("All", inst.win(""));
    inst.writeAccount(1, "boss", false);
    for (const char* d : {"qvinst-old", "cgi-bin/qvold", "cgi-bin/other", "htdocs/qv2", "htdocs/images/qvx",
                          "htdocs/images/logos"})
        std::filesystem::create_directories(inst.path(d));
    const std::string rootName = std::filesystem::path(inst.root()).filename();
    struct Case {
        std::string parent, current;
        std::vector<std::string> administrator, builtIn;
    };
    // Each case gives a folder's address under All, what boss sees there and what the built-in
    // administrator sees. qvinst-old, qvold, qv2 and qvx are hidden from boss because their paths
    // begin with qvinst or with a qv folder.
    const std::vector<Case> cases = {
        {"", rootName, {"057cgi-bin", "057htdocs", "057shares"},
         {"057cgi-bin", "057htdocs", "057qvinst", "057qvinst-old", "057shares"}},
        {rootName, "cgi-bin", {"057other"}, {"057other", "057qv", "057qvold"}},
        {rootName, "htdocs", {"057images"}, {"057images", "057qv", "057qv2"}},
        {rootName + "/htdocs", "images", {"057logos"}, {"057logos", "057qv", "057qvx"}},
    };
    for (const Case& k : cases) {
        auto c = codes(run(inst, query(fields("boss", "1", "1", "All", k.parent, k.current))));
        EXPECT_EQ(sorted(c), k.administrator) << k.current;
        // Turns the address into a path below the serve root. With parent rootName + "/htdocs" and
        // current "images", this is "/htdocs/images", passed on as "htdocs/images"; an empty
        // parent means the serve root itself.
        const std::string rel = k.parent.empty() ? "" : k.parent.substr(rootName.size()) + "/" + k.current;
        const auto [parent, current] = driveAddress(inst, rel.empty() ? "" : rel.substr(1));
        c = codes(run(inst, query(fields("1", "0", "4", "C", parent, current))));
        // The built-in administrator sees every folder, the own ones included.
        EXPECT_EQ(sorted(c), k.builtIn) << k.current;
    }
}

TEST_F(QvdirCgi, ProgramsOutsideAQvFolderMakeTheWholeDocumentRootOwn) {
    // Scripts folder "web": the pages and images are the document root's.
    inst.moveScripts("cgi-bin/web");
    for (const char* d : {"htdocs/public", "htdocs/images/logos"})
        std::filesystem::create_directories(inst.path(d));
    writeFile(inst.path("htdocs/index.html"), 10);
    inst.writeRoot("Docs", inst.win("htdocs"));
    inst.writeRoot("All", inst.win(""));
    inst.writeAccount(1, "boss", false);
    const std::string rootName = std::filesystem::path(inst.root()).filename();
    // Docs over htdocs lists only index.html: public, images and qv are all hidden.
    EXPECT_EQ(codes(run(inst, query(fields("boss", "1", "1", "Docs", "", "htdocs")))),
              (std::vector<std::string>{"077index.html"}));
    // The document root itself, seen from above.
    EXPECT_EQ(sorted(codes(run(inst, query(fields("boss", "1", "1", "All", "", rootName))))),
              (std::vector<std::string>{"057cgi-bin", "057shares"}));
    const auto [parent, current] = driveAddress(inst, "htdocs");
    // Through drive C the built-in administrator sees all of htdocs.
    EXPECT_EQ(sorted(codes(run(inst, query(fields("1", "0", "4", "C", parent, current))))),
              (std::vector<std::string>{"057images", "057public", "057qv", "077index.html"}));
}

TEST_F(QvdirCgi, WithoutADocumentRootNoFolderIsListedButTheFilesAre) {
    // The own folders cannot be worked out: the folder rows fail for
    // everybody (logged), the file rows do not.
    inst.writePointer(false);
    std::filesystem::create_directories(inst.path("shares/data/Reports"));
    writeFile(inst.path("shares/data/notes.txt"), 3);
    inst.writeRoot("Data", inst.win("shares/data"));
    inst.writeAccount(1, "boss", false);
    const Response r = run(inst, query(fields("boss", "1", "1", "Data", "", "data")));
    // Only the file has a row, and the count agrees.
    EXPECT_EQ(codes(r), (std::vector<std::string>{"077notes.txt"}));
    EXPECT_EQ(rowCount(r), "1");
    const auto [parent, current] = driveAddress(inst, "shares/data");
    // The built-in administrator also gets no folder rows.
    EXPECT_EQ(codes(run(inst, query(fields("1", "0", "4", "C", parent, current)))),
              (std::vector<std::string>{"077notes.txt"}));
    // The failing folder rows are logged under dirmFileListNormalFolder.
    EXPECT_NE(inst.logText().find("dirmFileListNormalFolder"), std::string::npos) << inst.logText();
}

TEST_F(QvdirCgi, RootAliasOverTheInstallationIsNotListed) {
    // Roots below the installation directory and below htdocs\qv are not offered, which leaves
    // only Ok.
    inst.writeRoot("Cfg", inst.win("qvinst") + "\\cfg");
    inst.writeRoot("Pages", inst.win("htdocs") + "\\qv");
    std::filesystem::create_directories(inst.path("shares/ok"));
    inst.writeRoot("Ok", inst.win("shares/ok"));
    inst.writeAccount(1, "boss", false);
    EXPECT_EQ(codes(run(inst, query(fields("boss", "1")))), (std::vector<std::string>{"017Ok"}));
}

} // namespace
