// Language choice and texts, character sets, request fields, the request
// method check and the redirect to the entry page: each request runs in a
// process of its own (cmn_request_probe), the way the CGI runtime library
// expects; the pure helpers run in this process.
#include "qvtest/install.h"

#include "common/modCmnLog.h"
#include "common/RequestContext.h"
#include "common/modCmnLanguage.h"
#include "common/modQvCharset.h"
#include "common/modQvCommon.h"

#include "qvtest/cgi.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds the result of one probe run, parsed from the probe's standard error into result lines and
// log lines.
struct ProbeRun {
    std::string out;                                     // the response bytes
    // A multimap, because some steps write the same name more than once. The "list" step writes
    // one "file" line per library, for example.
    std::multimap<std::string, std::string> results;     // name=value lines
    std::vector<std::string> log;                        // log buffer lines

    std::string get(const std::string& name) const {
        const auto it = results.find(name);
        return it == results.end() ? "<none>" : it->second;
    }
    size_t logCount(const std::string& piece) const {
        size_t n = 0;
        // The comparison gives a bool, which adds 0 or 1, so the count is the number of log lines
        // that contain piece.
        for (const auto& l : log) n += l.find(piece) != std::string::npos;
        return n;
    }
};

// Uses the per-test folder as the installation directory. Its "rsc" subfolder holds the language
// libraries that each test writes.
class Language : public qvtest::TempDirTest {
protected:
    std::string install;  // Windows path, ending in "\"

    void SetUp() override {
        TempDirTest::SetUp();
        // The fixture's Windows path has no trailing backslash, and the probe is handed the
        // installation with one.
        install = win + "\\";
        fs::create_directories(native / "rsc");
    }

    void library(const std::string& name, const std::string& content) {
        // Each library is a text file under a .dll name, made of the "QVRSC 1" line followed by
        // number=text lines.
        spit(native / "rsc" / name, "QVRSC 1\n" + content);
    }

    // Runs the probe with a CGI environment (REQUEST_METHOD and QUERY_STRING
    // or a POST body) and the steps, after install=<installation>.
    ProbeRun run(const std::string& method, const std::string& query, std::vector<std::string> steps,
                 const std::string& body = "", const std::string& codePage = "") {
        qvtest::Request request;
        // REMOTE_ADDR and GATEWAY_INTERFACE are set on every run, so each request looks like one a
        // web server passes on.
        request.env = {{"REQUEST_METHOD", method}, {"QUERY_STRING", query}, {"REMOTE_ADDR", "127.0.0.1"},
                       {"GATEWAY_INTERFACE", "CGI/1.1"}};
        // The code page variable is set only when a case asks for one.
        if (!codePage.empty()) request.env["QUORVEL_ANSI_CODEPAGE"] = codePage;
        // Length and content type are set only for a non-empty body, so GET runs carry no body
        // headers.
        if (!body.empty()) {
            request.env["CONTENT_LENGTH"] = std::to_string(body.size());
            request.env["CONTENT_TYPE"] = "application/x-www-form-urlencoded";
        }
        request.body = body;
        // The installation comes first, so it is known before any step runs.
        request.args = {"install=" + install};
        request.args.insert(request.args.end(), steps.begin(), steps.end());
        const qvtest::Response response = qvtest::runCgi(QV_REQUEST_PROBE, request);
        // Every run is expected to end with status 0, including runs that redirect or refuse the
        // method.
        EXPECT_EQ(response.exitStatus, 0);
        ProbeRun r;
        r.out = response.raw;
        for (const std::string& line : response.errLines()) {
            // Lines that start with "LOG " are log buffer lines and lose that prefix.
            if (line.rfind("LOG ", 0) == 0) {
                r.log.push_back(line.substr(4));
            } else if (const size_t eq = line.find('='); eq != std::string::npos) {
                r.results.emplace(line.substr(0, eq), line.substr(eq + 1));
            }
        }
        return r;
    }
};

// The usual order of steps: choose the language, decide the Unicode flag, load the library, pick
// the character set and write the page header.
const std::vector<std::string> kRoad = {"setting", "unicode", "init", "charset", "print=page"};

// Appends a test's own steps after that order.
std::vector<std::string> road(std::vector<std::string> more) {
    std::vector<std::string> steps = kRoad;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

} // namespace

TEST_F(Language, RequestLanguageTextsAndMissingNumbers) {
    // The library text is UTF-8, as in "\xC3\xA9".
    library("qvfre.dll", "10805=Nom\n11950=Les donn\xC3\xA9" "es suivantes ont \xC3\xA9t\xC3\xA9 enregistr\xC3\xA9" "es.\n");
    const ProbeRun r = run("GET", "lng=fre", road({"text=10805", "text=11950", "text=10806"}));
    EXPECT_EQ(r.get("lng"), "fre");
    EXPECT_EQ(r.get("handle"), "loaded");
    EXPECT_EQ(r.get("text 10805"), "Nom");
    // The same text read back in the default code page, where each two-byte letter has become the
    // single byte 0xE9.
    EXPECT_EQ(r.get("text 11950"), "Les donn\xE9" "es suivantes ont \xE9t\xE9 enregistr\xE9" "es.");  // ANSI
    // Number 10806 is not in the library, so the caller's default "*Date" comes back, with one
    // warning.
    EXPECT_EQ(r.get("text 10806"), "*Date");
    // The library did load, so no 110102 load failure is logged.
    EXPECT_EQ(r.logCount("110102"), 0u);
    EXPECT_EQ(r.logCount("WARN  110103, Failed to retrieve string *Date, LoadResourceString"), 1u);
    EXPECT_NE(r.out.find("text/html; charset=ISO-8859-1"), std::string::npos) << r.out;
}

// Language order: lng from the request, then the main configuration's language, then "eng".
TEST_F(Language, FallsBackToTheMainConfigurationThenEnglish) {
    ProbeRun r = run("GET", "", road({"mainlang=zhs"}));  // set after the choice: no effect
    EXPECT_EQ(r.get("lng"), "eng");
    r = run("GET", "lng=", {"mainlang=ger", "setting"});
    EXPECT_EQ(r.get("lng"), "ger");
    // An lng made only of encoded blanks, and a blank main language, both end at "eng".
    r = run("GET", "lng=%20%20", {"mainlang= ", "setting"});
    EXPECT_EQ(r.get("lng"), "eng");
    r = run("GET", "lng=%20fre", {"mainlang=ger", "setting"});
    EXPECT_EQ(r.get("lng"), " fre");  // untrimmed, and not a file name
    // A lng field in a POST body is read the same way as one in the query.
    r = run("POST", "", {"mainlang=ger", "setting"}, "lng=zhs");
    EXPECT_EQ(r.get("lng"), "zhs");
}

TEST_F(Language, DefaultLanguageFromTheMainConfigurationFile) {
    // The hand-built main configuration uses K between a line's position and its name, and N
    // between the name and its value.
    const std::string K = "\x0F", N = "\x10";
    std::string text;
    const char* header[] = {"1001", "1.3.0", "13", "0", "0", "0", "0", "0", "0", "0", "0"};
    // Header row 0 has 11 entries, kind 1001 first. For i = 2 the line is "02", K, "H", N, "13",
    // CR LF.
    for (int i = 0; i < 11; ++i) text += "0" + std::to_string(i) + K + "H" + N + header[i] + "\r\n";
    const char* props[] = {"1", "1", "1", "0", "fre"};
    // Row 1 has 13 property entries. The fifth one (index 4) is the default language "fre", and
    // entries 5 to 12 are empty.
    for (int i = 0; i < 13; ++i) text += "1" + std::to_string(i) + K + "*P" + N + (i < 5 ? props[i] : "") + "\r\n";
    spit(native / "cfg" / "general" / "quorvel.cfg", text);
    library("qvfre.dll", "10805=Nom\n");
    ProbeRun r = run("GET", "", {"readmain", "setting", "unicode", "init", "charset", "print=page", "text=10805"});
    // Reading the main configuration succeeds with result 0.
    EXPECT_EQ(r.get("readmain"), "0 ");
    EXPECT_EQ(r.get("lng"), "fre");
    EXPECT_EQ(r.get("text 10805"), "Nom");
    // A language in the request still wins over the file's default.
    r = run("GET", "lng=eng", {"readmain", "setting"});
    EXPECT_EQ(r.get("lng"), "eng");
}

TEST_F(Language, EnglishLibraryGivesCleanTexts) {
    // The English library built with the programs is copied in, instead of a test library.
    fs::copy_file(fs::path(QV_BIN_DIR) / "qveng.dll", native / "rsc" / "qveng.dll");
    const ProbeRun r = run("GET", "", road({"text=11950", "text=12201", "name=eng", "name=%20fre", "text=9999"}));
    EXPECT_EQ(r.get("lng"), "eng");
    EXPECT_EQ(r.get("text 11950"), "The following data has been saved.");
    EXPECT_EQ(r.get("text 12201"), "Error");
    EXPECT_EQ(r.get("name eng"), "English");
    // A number with no text and no default gives an empty string.
    EXPECT_EQ(r.get("text 9999"), "");  // no number, no default
}

TEST_F(Language, CodesThatAreNotPlainNamesLoadNothing) {
    // Without the check, "\..\x" would load rsc\x.dll.
    library("x.dll", "10805=loaded through a path\n");
    library("qvfre.dll", "10805=Nom\n");
    // The codes are URL-encoded: %5C is a backslash, %2F a slash and %00 a NUL, and the list also
    // includes dots.
    for (const std::string code : {"%5C..%5Cx", "fr.e", "..", "fre%5C", "fr%2Fe", "fr%00e"}) {
        const ProbeRun r = run("GET", "lng=" + code, road({"text=10805", "text=11950"}));
        EXPECT_EQ(r.get("handle"), "none") << code;
        EXPECT_EQ(r.get("text 10805"), "*Name") << code;
        EXPECT_EQ(r.get("text 11950"), "*The following data has been saved.") << code;
        // Each rejected code logs one load failure and two text failures, and the page keeps the
        // default character set.
        EXPECT_EQ(r.logCount("110102, Failed to load qv"), 1u) << code;
        EXPECT_EQ(r.logCount("110103"), 2u) << code;
        EXPECT_NE(r.out.find("charset=ISO-8859-1"), std::string::npos) << code;
    }
}

TEST_F(Language, MissingLibraryIsLoggedOnceAndEveryLookupFallsBack) {
    // Text 10805 is asked for twice, so the test can show the missing library is reported only
    // once.
    const ProbeRun r = run("GET", "lng=ger", road({"text=10805", "text=10805", "name=ger", "name=jpn"}));
    EXPECT_EQ(r.get("lng"), "ger");
    EXPECT_EQ(r.get("handle"), "none");
    EXPECT_EQ(r.get("text 10805"), "*Name");
    EXPECT_EQ(r.get("name ger"), "");
    EXPECT_EQ(r.get("name jpn"), "");
    // One load warning, even though the library's texts were asked for more than once.
    EXPECT_EQ(r.logCount("WARN  110102, Failed to load qvger.dll, InitLanguageResource"), 1u);
    EXPECT_EQ(r.logCount("110103"), 3u);  // two texts and the name of ger; jpn has no number
}

TEST_F(Language, UnicodeFlagStaysOffAndResetSwitchesLanguage) {
    library("qvzhs.dll", "10805=Name-zhs\n");
    // uuc=1 on its own leaves the flag at "0". The page uses the Japanese character set.
    ProbeRun r = run("GET", "lng=jpn&uuc=1", road({}));
    EXPECT_EQ(r.get("uuc"), "0");
    EXPECT_NE(r.out.find("text/html; charset=SHIFT_JIS"), std::string::npos) << r.out;
    // Only after the "unicode-allow" step does uuc=1 turn the flag on, and the page declares
    // UTF-8.
    r = run("GET", "uuc=1", {"unicode-allow", "setting", "init", "charset", "print=page"});
    EXPECT_EQ(r.get("uuc"), "1");
    EXPECT_NE(r.out.find("text/html; charset=UTF-8"), std::string::npos) << r.out;
    EXPECT_EQ(r.logCount("qvengu.dll"), 0u);  // the suffix is not part of the logged name
    EXPECT_EQ(r.logCount("110102, Failed to load qveng.dll"), 1u);
    // reset=zhs after init switches the language from fre to zhs. Later texts come from the zhs
    // library, and the character set follows.
    r = run("GET", "lng=fre", {"setting", "unicode", "init", "reset=zhs", "charset", "print=page", "text=10805"});
    EXPECT_EQ(r.get("lng"), "zhs");
    EXPECT_EQ(r.get("text 10805"), "Name-zhs");
    EXPECT_NE(r.out.find("text/html; charset=gb2312"), std::string::npos) << r.out;
}

TEST_F(Language, PagesDeclareUtf8InTheUtf8CodePage) {
    // In UTF-8 the texts come out as UTF-8 and every language's pages say
    // so; in the other code pages each language keeps its own set.
    library("qvfre.dll", "11950=Les donn\xC3\xA9" "es suivantes ont \xC3\xA9t\xC3\xA9 enregistr\xC3\xA9" "es.\n");
    library("qvjpn.dll", "10805=\xE5\x90\x8D\xE5\x89\x8D\n");
    struct Case {
        const char* codePage;
        const char* query;
        const char* charset;
        const char* text;  // the step's text, "" for none
    } cases[] = {
        {"65001", "lng=fre", "UTF-8", "Les donn\xC3\xA9" "es suivantes ont \xC3\xA9t\xC3\xA9 enregistr\xC3\xA9" "es."},
        {"65001", "lng=jpn", "UTF-8", "\xE5\x90\x8D\xE5\x89\x8D"},
        {"65001", "lng=rus", "UTF-8", ""},
        {"65001", "", "UTF-8", ""},
        {"28591", "lng=fre", "ISO-8859-1", "Les donn\xE9" "es suivantes ont \xE9t\xE9 enregistr\xE9" "es."},
        {"28591", "lng=jpn", "SHIFT_JIS", "??"},
        {"1252", "lng=rus", "ISO-8859-5", ""},
    };
    for (const Case& c : cases) {
        // The Japanese library holds only 10805, and the French one only 11950.
        const std::string step = std::string(c.query) == "lng=jpn" ? "text=10805" : "text=11950";
        // Each case runs with its own code page through the code page variable.
        const ProbeRun r = run("GET", c.query, road({step}), "", c.codePage);
        const size_t at = r.out.find("Content-Type: ");
        // Takes the text after "Content-Type: " (14 characters) up to the end of that header line.
        // It is empty when the header is missing.
        const std::string type = at == std::string::npos ? "" : r.out.substr(at + 14, r.out.find_first_of("\r\n", at) - at - 14);
        EXPECT_EQ(type, std::string("text/html; charset=") + c.charset) << c.codePage << " " << c.query;
        // Cases with an empty expected text, such as rus, which has no library, check only the
        // character set.
        if (*c.text) {
            EXPECT_EQ(r.get("text " + step.substr(5)), c.text) << c.codePage << " " << c.query;
        }
    }
}

TEST_F(Language, InstalledLanguages) {
    library("qveng.dll", "");
    library("qvfre.dll", "");
    spit(native / "rsc" / "readme.txt", "x");
    const ProbeRun r = run("GET", "", {"list"});
    // Listing succeeds with 0. Only the two language libraries are listed, and readme.txt is not.
    EXPECT_EQ(r.get("list"), "0");
    std::multiset<std::string> files;
    // Gathers every "file" line into a multiset, so the order of the listing does not matter.
    for (auto [it, end] = r.results.equal_range("file"); it != end; ++it) files.insert(it->second);
    EXPECT_EQ(files, (std::multiset<std::string>{"qveng.dll", "qvfre.dll"}));
}

TEST_F(Language, FormFieldsTrimmedWithDefault) {
    // Each step is field=<name>,<default>.
    const ProbeRun r = run("GET", "fcb=%2014%20&blank=%20%20&tab=%09x",
                           {"field=fcb,1", "field=blank,1", "field=missing, d ", "field=,x", "field=tab,"});
    EXPECT_EQ(r.get("field fcb"), "14");
    // A value that is blank once trimmed gives the default "1".
    EXPECT_EQ(r.get("field blank"), "1");
    // A missing field returns its default as given, untrimmed.
    EXPECT_EQ(r.get("field missing"), " d ");
    // An empty field name gives an empty result.
    EXPECT_EQ(r.get("field "), "");
    EXPECT_EQ(r.get("field tab"), "\tx");  // only blanks are trimmed
}

TEST_F(Language, RequestMethodAndRedirectToTheEntryPage) {
    ProbeRun r = run("GET", "", {"method"});
    // GET is refused with 111102 and the client is sent to the entry page with refn=10007.
    EXPECT_EQ(r.get("method"), "111102 QVEER111102");
    EXPECT_NE(r.out.find("302 Moved Temporarily"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Location: qv.exe?refn=10007\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.logCount("WARN  10007, The GET method is not accepted, cmnRedirectToEntryPage"), 1u);

    r = run("HEAD", "", {"method"});
    // HEAD is refused with 111103, with no output and no log line.
    EXPECT_EQ(r.get("method"), "111103 QVEER111103");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.log.empty());

    r = run("POST", "", {"method"}, "a=b");
    // POST passes the check and nothing is written.
    EXPECT_EQ(r.get("method"), "0 unchanged");
    EXPECT_EQ(r.out, "");

    r = run("POST", "", {"redirect=0"}, "a=b");
    // A redirect number of 0 gives the plain entry page with no refn, but it is still logged.
    EXPECT_NE(r.out.find("Location: qv.exe\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.logCount("WARN  0, probe redirect, cmnRedirectToEntryPage"), 1u);
    r = run("POST", "", {"redirect=10002"}, "a=b");
    EXPECT_NE(r.out.find("Location: qv.exe?refn=10002\r\n"), std::string::npos) << r.out;
}

// In this process: the helpers that read no request.

TEST(LanguageHelpers, CharsetTable) {
    // Only exact lower-case codes are found, apart from the mixed-case "gb2312" result. Upper
    // case, blanks or unknown codes give ISO-8859-1.
    const std::pair<const char*, const char*> cases[] = {
        {"ara", "ISO-8859-6"}, {"cat", "ISO-8859-1"}, {"dan", "ISO-8859-1"}, {"dut", "ISO-8859-1"},
        {"eng", "ISO-8859-1"}, {"fin", "ISO-8859-1"}, {"fre", "ISO-8859-1"}, {"ger", "ISO-8859-1"},
        {"ita", "ISO-8859-1"}, {"nob", "ISO-8859-1"}, {"nno", "ISO-8859-1"}, {"oci", "ISO-8859-1"},
        {"por", "ISO-8859-1"}, {"spa", "ISO-8859-1"}, {"swe", "ISO-8859-1"}, {"epo", "ISO-8859-3"},
        {"heb", "ISO-8859-8-I"}, {"hun", "ISO-8859-2"}, {"rum", "ISO-8859-2"}, {"slv", "ISO-8859-2"},
        {"jpn", "SHIFT_JIS"}, {"kor", "EUC-KR"}, {"rus", "ISO-8859-5"}, {"zhs", "gb2312"},
        {"zht", "BIG5"}, {"ENG", "ISO-8859-1"}, {" zhs", "ISO-8859-1"}, {"zhs ", "ISO-8859-1"},
        {"xyz", "ISO-8859-1"}, {"", "ISO-8859-1"}, {"Zht", "ISO-8859-1"},
    };
    for (const auto& [code, set] : cases) EXPECT_EQ(chrsCharset(code), set) << code;
}

TEST(LanguageHelpers, AbbrFromResourceName) {
    // Blanks are stripped and the "qv" prefix is dropped, leaving at most the next three
    // characters. So "qv.dll" gives ".dl", "qvz" gives "z" and a "u" suffix is cut off.
    const std::pair<const char*, const char*> cases[] = {
        {"qveng.dll", "eng"}, {"qvengu.dll", "eng"}, {"  qvfre.dll ", "fre"}, {"qv.dll", ".dl"},
        {"", ""}, {"   ", ""}, {"qv", ""}, {"qvz", "z"}, {"qvzh", "zh"},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(cmnLanguageAbbrFromResourceName(name), code) << name;
}

TEST(LanguageHelpers, TextsWithoutALibraryShowTheirDefaults) {
    // Both resets clear earlier state in this process, so no library is loaded and the log starts
    // empty.
    cmnlog::resetForTest();
    cmnlang::resetForTest();
    EXPECT_EQ(LoadResourceString(0, 11950, "*x"), "*x");
    EXPECT_NE(cmnlog::pendingBuffer().find("110103, Failed to retrieve string *x, LoadResourceString"),
              std::string::npos);
    // Only "0" and "1" have their own account-type texts.
    EXPECT_EQ(cmnAcctTypeTextFromAcctTypeID("0"), "*Built-in Administrator - local logon only");
    EXPECT_EQ(cmnAcctTypeTextFromAcctTypeID("1"), "*Administrator");
    // Any other ID gives "*User", including "01" and " 1", so the ID is matched exactly.
    for (const char* t : {"2", "3", "4", "", " 1", "01"}) EXPECT_EQ(cmnAcctTypeTextFromAcctTypeID(t), "*User") << t;
    EXPECT_EQ(cmnDataSavedText(), "*The following data has been saved.");
    EXPECT_EQ(cmnDataDeletedText(), "*The following data has been deleted.");
    // With no library loaded, the name lookup gives an empty string.
    EXPECT_EQ(cmnLangaugeNameFromAbbr(" eng "), "");
    // Without a request, the Unicode flag is "0" and cannot be chosen.
    EXPECT_EQ(cmnIsUnicodeEnabled(), "0");
    EXPECT_FALSE(cmnIsUnicodeSelectable());
}
