// The clipboard viewer as a CGI process, with sessions made by the
// session module's own stamp functions.
#include "content_site.h"

#include "common/modCmnWebSession.h"

#include <algorithm>

namespace {

using namespace cgitest;

// -------------------------------------------------------------- qvclpbd.exe

class ClipboardCgi : public ContentCgi {
protected:
    void SetUp() override {
        ContentCgi::SetUp();
        // Main configuration: every kind may log on; an active user alice.
        site->writeAccount(2, "alice", false);
    }

    // The query the file-list script sends, with a fresh session of alice.
    std::string query(const std::string& clipboard, double ageMs = 0, const std::string& lf = "") {
        const double pts = ssnTickCount() - ageMs;
        const std::string stamp = lf.empty() ? ssnHiddenTimeStampCreate(pts, "alice", "2") : lf;
        EXPECT_FALSE(stamp.empty());
        return "uuc=0&lng=eng&pts=" + ssnPageTimeStampText(pts) + "&fcb=97&ut=2&ui=alice&lf=" + stamp + clipboard;
    }

    std::vector<std::string> page(const std::string& clipboard) {
        const Response r = run("qvclpbd.exe", "GET", query(clipboard));
        EXPECT_EQ(r.status, "200 OK") << r.raw;
        EXPECT_EQ(r.field("Content-Type"), "text/html; charset=ISO-8859-1");
        return lines(r.body);
    }
};

// The lines that follow the line holding `marker`, up to `count` of them.
std::vector<std::string> after(const std::vector<std::string>& page, const std::string& marker, size_t count) {
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i].find(marker) != std::string::npos) {
            return std::vector<std::string>(page.begin() + i + 1,
                                            page.begin() + std::min(page.size(), i + 1 + count));
        }
    }
    return {};
}

const std::string kCount13 =
    "          <TD WIDTH=\"330PX\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 13PX; COLOR: #003366;\">";
const std::string kItem12 =
    "          <TD COLSPAN=\"2\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #003366;\">";

std::vector<std::string> itemNames(const std::vector<std::string>& page) {
    std::vector<std::string> names;
    for (const std::string& line : page) {
        if (line.rfind(kItem12, 0) == 0) names.push_back(line.substr(kItem12.size(), line.size() - kItem12.size() - 5));
    }
    return names;
}

TEST_F(ClipboardCgi, ShowsFoldersAndFilesWithTheirCountsAndSource) {
    const auto p = page("&fcitm=057Reports%7C077notes.txt%7C014Drive%7C088data.bin%7C066..%7C011Root"
                        "&fcfdprn=a%2Fb&fcfdcrt=c");
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), "<HTML>");
    EXPECT_EQ(p.back(), "</HTML>");
    EXPECT_EQ(after(p, "*Total of folders:", 1), std::vector<std::string>{kCount13 + "1</TD>"});
    EXPECT_EQ(after(p, "*Total of files:", 1), std::vector<std::string>{kCount13 + "2</TD>"});
    // Folder rows, file rows, then the source folder, in clipboard order.
    EXPECT_EQ(itemNames(p), (std::vector<std::string>{"Reports", "notes.txt", "data.bin", "/a/b/c"}));
    EXPECT_NE(std::find(p.begin(), p.end(),
                        "   <TD WIDTH=\"100PX\" ALIGN=\"CENTER\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; "
                        "FONT-SIZE: 14PX; COLOR: #EE0000;\"><I><B>*Clipboard</B></I></TD>"),
              p.end());
}

TEST_F(ClipboardCgi, EmptyClipboardShowsZeroCountsAndTheSourceName) {
    const auto p = page("&fcitm=&fcfdprn=&fcfdcrt=Docs");
    EXPECT_EQ(after(p, "*Total of folders:", 1), std::vector<std::string>{kCount13 + "0</TD>"});
    EXPECT_EQ(after(p, "*Total of files:", 1), std::vector<std::string>{kCount13 + "0</TD>"});
    EXPECT_EQ(itemNames(p), std::vector<std::string>{"/Docs"});
}

TEST_F(ClipboardCgi, NamesAreShownAsTextNotMarkup) {
    const auto p = page("&fcitm=075%3Cb%3E%26x%7C078%22q%22%3Cscript%3E&fcfdprn=%3Ci%3E&fcfdcrt=A%26B");
    EXPECT_EQ(itemNames(p), (std::vector<std::string>{"&lt;b&gt;&amp;x", "&quot;q&quot;&lt;script&gt;",
                                                      "/&lt;i&gt;/A&amp;B"}));
    for (const std::string& line : p) {
        EXPECT_EQ(line.find("<script>"), std::string::npos);
        EXPECT_EQ(line.find("<b>&x"), std::string::npos);
    }
}

TEST_F(ClipboardCgi, TextsComeFromTheLanguageLibrary) {
    fs::create_directories(inst / "rsc");
    fs::copy_file(kBin / "qveng.dll", inst / "rsc" / "qveng.dll");
    ::chmod((inst / "rsc" / "qveng.dll").c_str(), 0644);
    const auto p = page("&fcitm=057A&fcfdprn=&fcfdcrt=B");
    EXPECT_FALSE(after(p, "Total of folders:", 1).empty());
    EXPECT_TRUE(after(p, "*Total of folders:", 1).empty());
}

TEST_F(ClipboardCgi, RefusesAStaleOrForgedRequest) {
    struct Case {
        std::string query;
        const char* location;
    } cases[] = {
        {query("&fcitm=057A", 61.0 * 60000), "qv.exe?refn=10008"},
        {query("&fcitm=057A", 0, "abcdefzabcdefabcdef"), "qv.exe?refn=10024"},
        {"uuc=0&lng=eng&fcb=97&ut=2&ui=alice&fcitm=057A", "qv.exe?refn=10008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Response r = run("qvclpbd.exe", "GET", c.query);
        EXPECT_EQ(r.status, "302 Moved Temporarily");
        EXPECT_EQ(r.field("Location"), c.location);
        EXPECT_EQ(r.body.find("Clipboard"), std::string::npos);
    }
    // Another user's stamp does not pass for alice.
    const double pts = ssnTickCount();
    const std::string forged = "uuc=0&lng=eng&pts=" + ssnPageTimeStampText(pts) + "&fcb=97&ut=2&ui=alice&lf=" +
                               ssnHiddenTimeStampCreate(pts, "bob", "2");
    EXPECT_EQ(run("qvclpbd.exe", "GET", forged).field("Location"), "qv.exe?refn=10024");
}

TEST_F(ClipboardCgi, RefusesASuspendedOrUnknownAccount) {
    fs::remove(inst / "cfg" / "user" / "user" / "alice.cfg");
    const Response r = run("qvclpbd.exe", "GET", query("&fcitm=057A"));
    EXPECT_EQ(r.field("Location"), "qv.exe?refn=10018");
}

// The file-list script posts the clipboard: a page of thousands of items
// (5,000 copied files make a body of about 165 KB, more than a program's
// query string can be) is the same page as the one an address opens.
TEST_F(ClipboardCgi, APostedClipboardOfAnySizeTheFileManagerKeepsIsShown) {
    const std::string small = "&fcfdprn=docs&fcfdcrt=2024&fcitm=057A%7C077b.txt";
    const Response got = run("qvclpbd.exe", "GET", query(small));
    const Response posted = site->run("qvclpbd.exe", qvtest::Request::post(query(small)));
    EXPECT_EQ(posted.status, "200 OK") << posted.raw;
    EXPECT_EQ(posted.body, got.body);
    EXPECT_EQ(itemNames(lines(posted.body)), (std::vector<std::string>{"A", "b.txt", "/docs/2024"}));

    // 5,000 items, and as many as fill the 1024 KB the file manager reads
    // (31 bytes an item, encoded).
    for (const size_t count : {size_t(5000), size_t((1024 * 1024 - 512) / 31)}) {
        std::string items;
        std::vector<std::string> names;
        for (size_t i = 0; i < count; ++i) {
            names.push_back("report-" + std::to_string(100000 + i) + " (final).txt");
            items += (i ? "%7C077" : "077") + names.back();
        }
        std::replace(items.begin(), items.end(), ' ', '+');
        const std::string body = query("&fcfdprn=docs&fcfdcrt=2024&fcitm=" + items);
        ASSERT_GT(body.size(), size_t(128 * 1024));
        const Response r = site->run("qvclpbd.exe", qvtest::Request::post(body));
        EXPECT_EQ(r.status, "200 OK") << count;
        const std::vector<std::string> page = lines(r.body);
        names.push_back("/docs/2024");
        EXPECT_EQ(itemNames(page), names) << count;
        EXPECT_EQ(after(page, "*Total of files:", 1),
                  std::vector<std::string>{kCount13 + std::to_string(count) + "</TD>"});
    }
}

// A clipboard that did not arrive whole (a body cut off on the way, or past
// what the viewer reads) would show items missing and its last name cut
// short: no page.
TEST_F(ClipboardCgi, ShowsNoClipboardThatDidNotArriveWhole) {
    const std::string body = query("&fcfdprn=docs&fcfdcrt=2024&fcitm=057A%7C077b.txt");
    qvtest::Request cut = qvtest::Request::post(body);
    cut.set("CONTENT_LENGTH", std::to_string(body.size() + 40));
    EXPECT_TRUE(site->run("qvclpbd.exe", cut).body.empty());
    const std::string tooLong = body + "%7C077" + std::string(1040 * 1024, 'x');
    EXPECT_TRUE(site->run("qvclpbd.exe", qvtest::Request::post(tooLong)).body.empty());
}

// Only a form that was cut is worth a warning: a whole request whose body
// the viewer does not read gets no page, and no word in the log.
TEST_F(ClipboardCgi, WarnsOfACutFormOnly) {
    const std::string body = query("&fcfdprn=docs&fcfdcrt=2024&fcitm=057A%7C077b.txt");
    const std::string boundary = "----qvb";
    const std::string multipart = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"fcitm\"\r\n\r\n057A\r\n--" +
                                  boundary + "--\r\n";
    struct Case {
        const char* what;
        qvtest::Request request;
        bool warned;
    };
    qvtest::Request put = qvtest::Request::post(body);
    put.set("REQUEST_METHOD", "PUT");
    qvtest::Request cut = qvtest::Request::post(body);
    cut.set("CONTENT_LENGTH", std::to_string(body.size() + 40));
    qvtest::Request cutUpper = qvtest::Request::post(body, "Application/X-WWW-Form-Urlencoded");
    cutUpper.set("CONTENT_LENGTH", std::to_string(body.size() + 1));
    const Case cases[] = {
        {"PUT with a body", put, false},
        {"POST as text/plain", qvtest::Request::post(body, "text/plain"), false},
        {"POST as multipart", qvtest::Request::post(multipart, "multipart/form-data; boundary=" + boundary), false},
        {"a cut form", cut, true},
        {"a cut form, type in capitals", cutUpper, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(inst / "log");
        fs::create_directories(inst / "log");
        const Response r = site->run("qvclpbd.exe", c.request);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_TRUE(r.body.empty()) << r.raw;
        EXPECT_EQ(site->logText().find("The form data did not arrive whole") != std::string::npos, c.warned)
            << site->logText();
    }
}

// Every code page names its set: the single-byte ones the language's (the
// browser takes ISO-8859-1 as Windows-1252, as the file manager's pages),
// 65001 UTF-8; the page's bytes are the same either way.
TEST_F(ClipboardCgi, ThePageDeclaresTheCodePagesSet) {
    // caf\xE9.txt, dash\x96x.txt and \x80uro in the code page's bytes.
    const std::string clipboard = "&fcitm=077caf%E9.txt%7C078dash%96x.txt&fcfdprn=&fcfdcrt=%80uro";
    std::string singleByteBody;
    for (const auto& [codePage, charset] : {std::pair<std::string, std::string>{"1252", "ISO-8859-1"},
                                            {"28591", "ISO-8859-1"},
                                            {"65001", "UTF-8"}}) {
        SCOPED_TRACE(codePage);
        qvtest::Request request = qvtest::Request::method("GET", query(clipboard));
        request.set("CONTENT_LENGTH", "0").set("QUORVEL_ANSI_CODEPAGE", codePage);
        const Response r = site->run("qvclpbd.exe", request);
        EXPECT_EQ(r.status, "200 OK") << r.raw;
        EXPECT_EQ(r.field("Content-Type"), "text/html; charset=" + charset);
        if (codePage == "65001") continue;
        EXPECT_EQ(itemNames(lines(r.body)),
                  (std::vector<std::string>{"caf\xE9.txt", "dash\x96x.txt", "/\x80uro"}));
        if (singleByteBody.empty()) singleByteBody = r.body;
        EXPECT_EQ(r.body, singleByteBody);
    }
}

TEST_F(ClipboardCgi, AnswersOnlyGetAndPost) {
    for (const char* method : {"HEAD", "PUT", "DELETE"})
        EXPECT_TRUE(run("qvclpbd.exe", method, query("&fcitm=057A")).empty()) << method;
}

} // namespace
