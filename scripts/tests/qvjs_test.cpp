// qvjs.exe as the web server runs it: a throw-away installation (pointer
// file beside the program, main configuration, accounts, language
// libraries, session key), one process per request, and the script it
// prints compared line for line with the golden texts in golden/.
#include "qvtest/install.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnSessionKey.h"
#include "common/modCmnWebSession.h"
#include "common/modQvIOCfg.h"
#include "platform/drives.h"
#include "platform/resources.h"

#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) { return qvtest::readFile(p); }

// Splits the text at every eol. A trailing eol adds no empty last line, because the loop stops
// once pos reaches the end: "a\nb\n" gives {"a","b"}, and "" gives no lines.
std::vector<std::string> splitLines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t e = text.find(eol, pos);
        if (e == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, e - pos));
        pos = e + eol.size();
    }
    return lines;
}

// The golden text of a part of the script, with its placeholders filled.
std::vector<std::string> golden(const std::string& name, const std::map<std::string, std::string>& values = {}) {
    // Placeholders in a golden text are written {KEY}, and each key of values replaces every one
    // of its marks.
    std::string text = readFile(fs::path(QV_QVJS_GOLDEN) / (name + ".js"));
    for (const auto& [key, value] : values) {
        const std::string mark = "{" + key + "}";
        // The search resumes after the inserted value, so a value that itself contains the mark is
        // not replaced again and the loop cannot run forever.
        for (size_t p = text.find(mark); p != std::string::npos; p = text.find(mark, p + value.size()))
            text.replace(p, mark.size(), value);
    }
    return splitLines(text, "\n");
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string enc(const std::string& v) { return qvtest::urlEncode(v, false); }

using qvtest::Response;

// All tests share one installation, built once for the whole suite and dropped after the last
// test.
class Qvjs : public ::testing::Test {
protected:
    static inline std::unique_ptr<qvtest::Installation> site;

    static void SetUpTestSuite() {
        site = std::make_unique<qvtest::Installation>(qvtest::Installation::Options{.programs = {"qvjs.exe"}});
        site->writeAccount(2, "ann", false);
        // A language whose texts hold everything that could end a string
        // literal or the script.
        qvtest::writeFile(site->inst() / "rsc" / "qvtst.dll", platform::formatResourceText({
            {10850, "Pick \"one\""},
            {10852, "back\\slash</script>"},
            {10853, "two\nlines"},
            {12101, "it's \"full\""},
        }));
    }

    static void TearDownTestSuite() { site.reset(); }

    // The current tick minus agoMs, cut to its low 32 bits and read as signed: a tick of
    // 3000000000 gives "-1294967296".
    static std::string freshPts(int64_t agoMs = 0) {
        const int64_t t = int64_t(ssnTickCount()) - agoMs;
        return std::to_string(int32_t(uint32_t(uint64_t(t))));
    }

    // The session fields of a page of the given account, as the pages send
    // them in the script include.
    static std::vector<std::pair<std::string, std::string>> session(const std::string& ut, const std::string& ui,
                                                                    const std::string& ecc) {
        // Tests below rely on the order of these pairs: index 0 is pts, 1 ui, 4 lf, 5 lng and 7
        // the ecc appended here.
        return qvtest::with(qvtest::session(ut, ui, "104"), {{"ecc", ecc}});
    }

    static Response run(const std::vector<std::pair<std::string, std::string>>& query, const std::string& method = "GET",
                        const std::string& client = "10.1.2.3") {
        std::string q;
        // Keys go out as they are, and each value is URL-encoded before the pairs are joined with
        // "&".
        for (const auto& [k, v] : query) q += (q.empty() ? "" : "&") + k + "=" + enc(v);
        qvtest::Request request = qvtest::Request::method(method, q, client);
        // CONTENT_LENGTH is 0 because a GET request carries no body.
        request.set("SERVER_ADDR", "10.1.2.1").set("CONTENT_LENGTH", "0");
        return site->run("qvjs.exe", request);
    }

    // The script's own stamps, from the clipboard viewer's values.
    static std::map<std::string, std::string> stamps(const Response& r) {
        // Matches the clipboard viewer's aValue line, capturing pts as a signed integer, ut, ui
        // and lf (lowercase letters with at most one z). The four groups become the PTS, UT, UI
        // and LF placeholders of the golden texts.
        static const std::regex values(R"re(var aValue = new Array\("0", "[^"]*", "(-?[0-9]+)", "97", "([^"]*)", "([^"]*)", "([a-y]*z?[a-y]*)", )re");
        for (const auto& line : r.lines) {
            std::smatch m;
            if (std::regex_search(line, m, values))
                return {{"PTS", m[1]}, {"UT", m[2]}, {"UI", m[3]}, {"LF", m[4]}};
        }
        // An empty map when no such line was printed, which the size checks of the callers turn
        // into a failure.
        return {};
    }
};

std::string location(const Response& r) {
    // The Location header in any letter case, either at the start of the header block or after a
    // CRLF.
    static const std::regex loc("(?:^|\r\n)Location: ([^\r\n]*)", std::regex::icase);
    std::smatch m;
    return std::regex_search(r.header, m, loc) ? std::string(m[1]) : std::string();
}

TEST_F(Qvjs, FileManagerPageGetsTheCommonAndFileListFunctions) {
    const Response r = run(session("2", "ann", "4"));
    ASSERT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.header.find("text/html"), std::string::npos) << r.header;
    // The content type must name text/html and must carry no charset parameter.
    EXPECT_EQ(r.header.find("charset"), std::string::npos) << r.header;

    auto s = stamps(r);
    ASSERT_EQ(s.size(), 4u) << r.raw;
    EXPECT_EQ(s["UT"], "2");
    EXPECT_EQ(s["UI"], "ann");
    // The script's own new stamps: a fresh pts and an lf made for it.
    EXPECT_TRUE(ssnIsTimeStempValid(s["PTS"], 60000));
    EXPECT_TRUE(ssnIsHiddenTimeStampValid(s["LF"], s["PTS"], "ann", "2")) << s["LF"];

    // The files golden text is filled with this response's own stamps, because pts and lf change
    // on every run.
    EXPECT_EQ(r.lines, concat({golden("common"), golden("files", s)}));
}

TEST_F(Qvjs, ConfigurationPagesGetNavigationAndFormChecks) {
    const Response r = run(session("2", "ann", "3"));
    EXPECT_EQ(r.lines, concat({golden("common"), golden("config")}));
}

TEST_F(Qvjs, PageKindTwoGetsAFormSubmitThatOnlyPosts) {
    const Response r = run(session("2", "ann", "2"));
    EXPECT_EQ(r.lines, concat({golden("common"), golden("logon")}));
}

TEST_F(Qvjs, PageKindSelector) {
    struct Case {
        const char* ecc;
        std::vector<std::string> expected;
    };
    // "2.5" rounds half to even to 2 and gives the logon text; "3.5" rounds to 4 and gives the
    // file page. Kinds 0, 1 and 5 get only the common text.
    const std::vector<Case> cases = {
        {"1", golden("common")},
        {"5", golden("common")},
        {"0", golden("common")},
        {" 3 ", concat({golden("common"), golden("config")})},
        {"2.5", concat({golden("common"), golden("logon")})},  // half to even
        {"3.5", concat({golden("common"), golden("files", {})})},
    };
    for (const Case& c : cases) {
        const Response r = run(session("2", "ann", c.ecc));
        // The file page's expected lines need this response's stamps, so they are rebuilt here
        // rather than taken from c.expected.
        if (std::string(c.ecc) == "3.5") {
            auto s = stamps(r);
            EXPECT_EQ(r.lines, concat({golden("common"), golden("files", s)})) << "ecc " << c.ecc;
        } else {
            EXPECT_EQ(r.lines, c.expected) << "ecc '" << c.ecc << "'";
        }
    }
    // Selectors that cannot be read (empty, not a number, trailing letters, beyond 32 bits)
    // produce no output at all, not even a header.
    for (const char* ecc : {"", "abc", "4x", "99999999999"}) {
        const Response r = run(session("2", "ann", ecc));
        EXPECT_EQ(r.raw, "") << "ecc '" << ecc << "'";
    }
}

// Without ui, ut and lf the include is still served, and the script's own ut, ui and lf stay
// empty.
TEST_F(Qvjs, ScriptIncludeWithoutAccountPasses) {
    const Response r = run({{"pts", freshPts()}, {"fcb", "104"}, {"lng", "eng"}, {"ecc", "4"}});
    auto s = stamps(r);
    ASSERT_EQ(s.size(), 4u) << r.raw;
    EXPECT_EQ(s["UT"], "");
    EXPECT_EQ(s["UI"], "");
    EXPECT_EQ(s["LF"], "");
    EXPECT_EQ(r.lines, concat({golden("common"), golden("files", s)}));
}

TEST_F(Qvjs, AnonymousVisitorGetsNoHiddenTimeStamp) {
    // With ui "0" and ut "3", the script still carries those values but gets an empty lf.
    const Response r = run({{"pts", freshPts()}, {"ui", "0"}, {"ut", "3"}, {"fcb", "104"}, {"lng", "eng"}, {"ecc", "4"}});
    auto s = stamps(r);
    ASSERT_EQ(s.size(), 4u) << r.raw;
    EXPECT_EQ(s["UT"], "3");
    EXPECT_EQ(s["UI"], "0");
    EXPECT_EQ(s["LF"], "");
}

TEST_F(Qvjs, StaleOrForgedRequestsAreSentToTheEntryPage) {
    auto stale = session("2", "ann", "4");
    // A pts that is two hours old.
    stale[0].second = freshPts(2 * 3600 * 1000);
    auto forged = session("2", "ann", "4");
    // An lf made for user type "1" while the request says ut "2".
    forged[4].second = ssnHiddenTimeStampCreate(std::stod(forged[0].second), "ann", "1");  // made for another type
    auto otherUser = session("2", "ann", "4");
    otherUser[1].second = "bob";  // lf made for ann
    auto unknown = session("2", "nobody", "4");
    auto noPts = session("2", "ann", "4");
    noPts.erase(noPts.begin());
    auto remoteAdmin = session("0", "1", "4");

    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> query;
        const char* refn;
    } cases[] = {
        {"stale pts", stale, "10008"},
        {"no pts", noPts, "10008"},
        {"lf of another user type", forged, "10024"},
        {"lf of another user", otherUser, "10024"},
        {"unknown account", unknown, "10018"},
        {"built-in administrator from afar", remoteAdmin, "10020"},
    };
    for (const auto& c : cases) {
        const Response r = run(c.query);
        // Every rejection redirects to the entry page with its refn number and prints no script
        // lines.
        EXPECT_EQ(location(r), std::string("qv.exe?refn=") + c.refn) << c.name << "\n" << r.raw;
        EXPECT_TRUE(r.lines.empty()) << c.name << "\n" << r.raw;
    }
}

TEST_F(Qvjs, OnlyGetIsServed) {
    // Any method other than GET returns from road before any output, so raw stays empty.
    for (const char* method : {"POST", "HEAD", "PUT"}) {
        const Response r = run(session("2", "ann", "4"), method);
        EXPECT_EQ(r.raw, "") << method;
    }
}

TEST_F(Qvjs, TextsAreEscapedForAScriptString) {
    auto q = session("2", "ann", "4");
    q[5].second = "tst";
    const Response r = run(q);
    const std::string body = r.raw.substr(r.raw.find("\r\n\r\n") + 4);
    // Body lines are indented with blanks and end in CRLF, and the quotes of the text appear
    // escaped as \".
    EXPECT_NE(body.find("      var sSelectItem = \"Pick \\\"one\\\"\";\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("          alert(\"back\\\\slash\\x3C/script\\x3E\");\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("      if (confirm(\"two\\nlines\")) {\r\n"), std::string::npos) << body;
    // A text the library lacks keeps its built-in default with its "*".
    EXPECT_NE(body.find("      var sSelectFile = \"*Please select a file\";\r\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("</script>"), std::string::npos);

    // ecc "3" switches to the configuration page, where text 12101 is printed at indent 14 inside
    // form_submit.
    q[7].second = "3";
    const Response c = run(q);
    EXPECT_NE(c.raw.find("              alert(\"it's \\\"full\\\"\");\r\n"), std::string::npos) << c.raw;
    EXPECT_NE(c.raw.find("              alert(\"*Please enter folder's alias.\");\r\n"), std::string::npos) << c.raw;
}

TEST_F(Qvjs, UrlValuesAreEncodedAndHelpAlwaysCarriesUnicodeFlagZero) {
    auto q = session("2", "ann", "1");
    // A lng holding a blank, a quote, "&", "=" and "<", which must come out as "+" and lowercase
    // %-escapes. uuc is set to "1", yet both links must carry uuc=0.
    q[5].second = "e n\"g&x=<";
    q[6].second = "1";
    const Response r = run(q);
    // ecc 1 prints only the four common functions, three lines each, so index 7 is the help body
    // and index 10 the about body.
    ASSERT_EQ(r.lines.size(), 12u) << r.raw;
    EXPECT_EQ(r.lines[7],
              "      window.open(\"qvhlp.exe?uuc=0&lng=e+n%22g%26x%3d%3c&htpc=\" + sTopic, \"qv_help\", "
              "\"status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=500,Height=550\");");
    EXPECT_EQ(r.lines[10],
              "      window.open(\"qvabout.exe?uuc=0&lng=e+n%22g%26x%3d%3c\", \"qvabout\", "
              "\"status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=380,Height=380\");");
}

TEST_F(Qvjs, SessionValuesOfTheClipboardLinkAreEscaped) {
    // A language code is request text; it reaches the clipboard viewer's
    // values only as an escaped string.
    auto q = session("2", "ann", "4");
    // A language code that would close the string literal if it were copied raw; it must appear
    // with both quotes escaped.
    q[5].second = "x\",alert(1),\"";
    const Response r = run(q);
    EXPECT_NE(r.raw.find("new Array(\"0\", \"x\\\",alert(1),\\\"\", "), std::string::npos) << r.raw;
}

} // namespace
