// The image, help and welcome senders as CGI processes.
#include "content_site.h"

namespace {

using namespace cgitest;

// ---------------------------------------------------------------- qvimg.exe

constexpr char kGifLiteral[] = "GIF89a\x02\x00\x01\x00\x80\x00\x00\r\n\n\0\xff\x1a;";
// Subtracting 1 drops only the literal's closing NUL and keeps the embedded NUL, CR, LF and 0x1A
// bytes, so an equal body shows the image went out byte for byte, not through text mode or a C
// string.
const std::string kGifBytes(kGifLiteral, sizeof kGifLiteral - 1);

struct ImageCase {
    const char* query;
    const char* customFile;  // placed into cstm\cimg ("" for none)
    bool sent;               // the custom file's bytes come back
    const char* location;    // else the redirect's target
};

// A custom image is sent only under its exact name ("logo80x160" for img=l, "site65x790" for
// img=s), with no extension and in lower case; any other img value, or none, redirects to the logo
// default.
TEST_F(ContentCgi, ImageSenderSendsTheCustomImageOrRedirectsToTheDefault) {
    const ImageCase cases[] = {
        {"img=l", "", false, "../../images/qv/qvimg/qvlogo60x120.gif"},
        {"img=l", "logo80x160", true, nullptr},
        {"img=l&pts=1&ui=x", "logo80x160", true, nullptr},
        {"img=l", "logo80x160.gif", false, "../../images/qv/qvimg/qvlogo60x120.gif"},
        {"img=l", "LOGO80X160", false, "../../images/qv/qvimg/qvlogo60x120.gif"},
        {"img=s", "", false, "../../images/qv/qvimg/qvsite42x530.gif"},
        {"img=s", "site65x790", true, nullptr},
        {"img=s", "logo80x160", false, "../../images/qv/qvimg/qvsite42x530.gif"},
        {"img=L", "logo80x160", false, "../../images/qv/qvimg/qvlogo60x120.gif"},
        {"img=x", "logo80x160", false, "../../images/qv/qvimg/qvlogo60x120.gif"},
        {"", "logo80x160", false, "../../images/qv/qvimg/qvlogo60x120.gif"},
        {"img=+l+", "logo80x160", true, nullptr},  // the field is read trimmed
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " with '" + c.customFile + "'");
        // Each case starts with no cstm folder, so a file written by an earlier case cannot answer
        // a later one.
        fs::remove_all(inst / "cstm");
        if (*c.customFile) writeFile(inst / "cstm" / "cimg" / c.customFile, kGifBytes);
        const Response r = run("qvimg.exe", "GET", c.query);
        if (c.sent) {
            EXPECT_EQ(r.status, "200 OK");
            EXPECT_EQ(r.field("Content-Type"), "image/gif");
            EXPECT_EQ(r.body, kGifBytes);
        } else {
            EXPECT_EQ(r.status, "302 Moved Temporarily");
            EXPECT_EQ(r.field("Location"), c.location);
        }
    }
}

// The file exists but has mode 0, so opening it fails and the sender must fall back to the
// redirect, which is sent as text/html.
TEST_F(ContentCgi, ImageSenderRedirectsForACustomImageItCannotOpen) {
    writeFile(inst / "cstm" / "cimg" / "logo80x160", kGifBytes);
    ::chmod((inst / "cstm" / "cimg" / "logo80x160").c_str(), 0);
    // Root would read a mode-0 file all the same, so the program runs as another user for whom the
    // mode holds.
    const Response r = run("qvimg.exe", "GET", "img=l", /*asOtherUser=*/true);
    EXPECT_EQ(r.status, "302 Moved Temporarily") << r.raw;
    EXPECT_EQ(r.field("Location"), "../../images/qv/qvimg/qvlogo60x120.gif");
    EXPECT_EQ(r.field("Content-Type"), "text/html");
}

// POST and HEAD are expected to get no output at all, not even a header, while a lower-case "get"
// still gets the image: the method is matched without regard to case.
TEST_F(ContentCgi, ImageSenderAnswersOnlyGet) {
    writeFile(inst / "cstm" / "cimg" / "logo80x160", kGifBytes);
    EXPECT_TRUE(run("qvimg.exe", "POST", "img=l").empty());
    EXPECT_TRUE(run("qvimg.exe", "HEAD", "img=l").empty());
    EXPECT_EQ(run("qvimg.exe", "get", "img=l").body, kGifBytes);
}

// Without the records file in the programs' qvi folder the sender redirects even though the custom
// image is present.
TEST_F(ContentCgi, ImageSenderWithoutPointerFileRedirects) {
    writeFile(inst / "cstm" / "cimg" / "logo80x160", kGifBytes);
    fs::remove(scripts / "qvi" / "qvi.cfg");
    const Response r = run("qvimg.exe", "GET", "img=l");
    EXPECT_EQ(r.field("Location"), "../../images/qv/qvimg/qvlogo60x120.gif");
}

// ---------------------------------------------------------------- qvhlp.exe

struct HelpCase {
    const char* query;
    const char* file;  // expected page under hlp\ ("" for an empty body)
    const char* charset;
};

// The page is hlp/<lng>/qvh<topic><lng>.html, with eng and index as defaults; jpn is answered as
// SHIFT_JIS and the other languages as ISO-8859-1. For example, "lng=jpn&htpc=files" gives
// jpn/qvhfilesjpn.html.
TEST_F(ContentCgi, HelpSenderSendsThePageOfTopicAndLanguage) {
    // The non-ASCII bytes make the body comparison cover bytes above 0x7F as well.
    writeFile(inst / "hlp" / "jpn" / "qvhindexjpn.html", "jpn index\x82\xa0");
    writeFile(inst / "hlp" / "jpn" / "qvhfilesjpn.html", "jpn files");
    // A language with a bad character falls back to eng, but a well-formed language with no page
    // (fre) gives an empty body, not the English page.
    const HelpCase cases[] = {
        {"", "eng/qvhindexeng.html", "ISO-8859-1"},
        {"uuc=0&lng=eng&htpc=files", "eng/qvhfileseng.html", "ISO-8859-1"},
        {"htpc=csumm", "eng/qvhcsummeng.html", "ISO-8859-1"},
        {"lng=jpn&htpc=files", "jpn/qvhfilesjpn.html", "SHIFT_JIS"},
        {"lng=jpn", "jpn/qvhindexjpn.html", "SHIFT_JIS"},
        // Anything but letters and digits counts as empty.
        {"htpc=..%5C..%5Cx", "eng/qvhindexeng.html", "ISO-8859-1"},
        {"htpc=../../x", "eng/qvhindexeng.html", "ISO-8859-1"},
        {"htpc=+files", "eng/qvhindexeng.html", "ISO-8859-1"},
        {"lng=..%5Cjpn&htpc=files", "eng/qvhfileseng.html", "ISO-8859-1"},
        {"lng=e.g&htpc=files", "eng/qvhfileseng.html", "ISO-8859-1"},
        // A topic or language without a page: the header alone.
        {"htpc=nosuchtopic", "", "ISO-8859-1"},
        {"lng=fre&htpc=files", "", "ISO-8859-1"},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.query);
        const Response r = run("qvhlp.exe", "GET", c.query);
        EXPECT_EQ(r.status, "200 OK");
        EXPECT_EQ(r.field("Content-Type"), std::string("text/html; charset=") + c.charset);
        // An empty file name in a case means the header alone, with an empty body.
        EXPECT_EQ(r.body, *c.file ? readFile(inst / "hlp" / c.file) : "");
    }
}

TEST_F(ContentCgi, HelpSenderDoesNotLeaveTheHelpFolder) {
    // A page planted where a path with dots would lead is never sent.
    writeFile(inst / "qvhxeng.html", "outside");
    // Pages are planted where a dotted topic could lead, both above and inside hlp; getting the
    // index back shows that the topic was read as empty.
    writeFile(inst / "hlp" / "qvhxeng.html", "outside");
    const Response r = run("qvhlp.exe", "GET", "htpc=..%5C..%5Cx");
    EXPECT_EQ(r.body, readFile(inst / "hlp" / "eng" / "qvhindexeng.html"));
}

// With no records file there is still a 200 answer and the ISO-8859-1 header, only the body is
// empty.
TEST_F(ContentCgi, HelpSenderWithoutInstallationSendsTheHeaderAlone) {
    fs::remove(scripts / "qvi" / "qvi.cfg");
    const Response r = run("qvhlp.exe", "GET", "htpc=files");
    EXPECT_EQ(r.status, "200 OK");
    EXPECT_EQ(r.field("Content-Type"), "text/html; charset=ISO-8859-1");
    EXPECT_EQ(r.body, "");
}

TEST_F(ContentCgi, HelpPagesKeepTheirLanguagesSetInTheUtf8CodePage) {
    // A help page is a file in its language's own set: the header names
    // that set whatever the programs' code page.
    writeFile(inst / "hlp" / "jpn" / "qvhindexjpn.html", "jpn index\x82\xa0");
    for (const auto& [query, charset] : {std::pair{"lng=eng", "ISO-8859-1"}, std::pair{"lng=jpn", "SHIFT_JIS"}}) {
        qvtest::Request request = qvtest::Request::method("GET", query);
        // 65001 is the UTF-8 code page; the charset must still come from the language, not from
        // the code page.
        request.set("SCRIPT_NAME", "/cgi-bin/qv/qvhlp.exe").set("QUORVEL_ANSI_CODEPAGE", "65001");
        // The site is called directly because run() builds its own request and cannot add the
        // code-page variable.
        const Response r = site->run("qvhlp.exe", request);
        EXPECT_EQ(r.field("Content-Type"), std::string("text/html; charset=") + charset) << query;
        EXPECT_FALSE(r.body.empty()) << query;
    }
}

// --------------------------------------------------------------- qvwlcm.exe

TEST_F(ContentCgi, WelcomeSenderSendsTheDefaultOrTheCustomPage) {
    // The multi-byte UTF-8 text must come back unchanged under the UTF-8 charset.
    const std::string custom = "<p>Hall\xc3\xa5 \xe2\x80\x94 our own welcome</p>\n";
    // The custom page is used for every language, even with no query, but only under the exact
    // name wlcm.html; otherwise the site's default message is sent.
    struct Case {
        const char* query;
        const char* customName;  // file placed into cstm\cmsg ("" none)
        bool custom;
    } cases[] = {
        {"uuc=0&lng=eng", "", false},
        {"uuc=0&lng=eng", "wlcm.html", true},
        {"uuc=0&lng=fre", "wlcm.html", true},
        {"", "wlcm.html", true},
        {"lng=fre", "", false},
        {"lng=eng", "WLCM.HTML", false},
        {"lng=eng", "wlcm.htm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " with '" + c.customName + "'");
        fs::remove_all(inst / "cstm");
        if (*c.customName) writeFile(inst / "cstm" / "cmsg" / c.customName, custom);
        const Response r = run("qvwlcm.exe", "GET", c.query);
        EXPECT_EQ(r.status, "200 OK");
        EXPECT_EQ(r.field("Content-Type"), "text/html; charset=UTF-8");
        EXPECT_EQ(r.body, c.custom ? custom : readFile(kSite / "install" / "msg" / "qvwlcm.html"));
    }
}

// An unreadable custom page (mode 0, read as another user) falls back to the installed default
// message.
TEST_F(ContentCgi, WelcomeSenderFallsBackWhenTheCustomPageCannotBeRead) {
    writeFile(inst / "cstm" / "cmsg" / "wlcm.html", "custom");
    ::chmod((inst / "cstm" / "cmsg" / "wlcm.html").c_str(), 0);
    const Response r = run("qvwlcm.exe", "GET", "lng=eng", /*asOtherUser=*/true);
    EXPECT_EQ(r.body, readFile(inst / "msg" / "qvwlcm.html"));
}

// With neither a custom nor a default page, the answer is the header alone.
TEST_F(ContentCgi, WelcomeSenderWithoutAnyPageSendsTheHeaderAlone) {
    fs::remove(inst / "msg" / "qvwlcm.html");
    const Response r = run("qvwlcm.exe", "GET", "lng=eng");
    EXPECT_EQ(r.field("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ(r.body, "");
}

} // namespace
