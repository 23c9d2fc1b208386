// The response body: CPrint and its byte count, message lines, the default
// header, text and binary modes of standard output, file sending.
#include "harness.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

using wtstest::Env;
using wtstest::runDriver;
using wtstest::textOut;

namespace {

// A minimal CGI environment: the method and an empty query string, with no body.
Env cgi(const std::string& method = "GET") {
    return {{"REQUEST_METHOD", method}, {"QUERY_STRING", ""}};
}

// A drive C: over a fresh folder holding a few files.
class FilesTest : public ::testing::Test {
protected:
    // Builds data/ holding a binary file, a text file, an HTML page, a folder whose name has a
    // dot, and two links.
    void SetUp() override {
        dir_ = std::make_unique<qvtest::TempDir>("wtslob-test");
        root_ = dir_->native().string();
        mkdir((root_ + "/data").c_str(), 0700);
        // A folder named like a file with an extension. It shows that a folder is never sent and
        // that a dot in a folder part is no extension.
        mkdir((root_ + "/data/sub.dir").c_str(), 0700);
        wtstest::writeFile(root_ + "/data/a.pdf", pdf_);
        wtstest::writeFile(root_ + "/data/notes.txt", "line 1\nline 2\n");
        wtstest::writeFile(root_ + "/data/page.htm", "<p>hi</p>\n");
        // Links are never followed: not to a file beside it, not outside.
        symlink("a.pdf", (root_ + "/data/link.pdf").c_str());
        symlink("/etc/passwd", (root_ + "/data/passwd.txt").c_str());
    }
    void TearDown() override { dir_.reset(); }

    Env env(const std::string& method = "GET") const {
        Env e = cgi(method);
        // Maps drive letter C to the temporary folder, so "c:\data\..." paths land in root_/data.
        e["QUORVEL_DRIVES"] = "C=" + root_;
        return e;
    }

    std::unique_ptr<qvtest::TempDir> dir_;
    std::string root_;
    // 18 bytes. The NUL, CR LF and two high bytes show that the file passes unchanged; the length
    // is given because the literal holds a NUL.
    const std::string pdf_ = std::string("%PDF-1.4\n\0\r\n\xff\x80 end", 18);
};

} // namespace

TEST(Body, FirstOutputWritesTheDefaultHeader) {
    // The first output writes the default 200 text/html header. Each CPrint ends in a line feed,
    // and the escaped line feed inside the text is kept.
    const auto r = runDriver(cgi(), "", {"CPrint", "<p>one</p>", "CPrint", "two\\x0Alines"});
    EXPECT_EQ(textOut(r),
              "Status: 200 OK\nContent-Type: text/html\n\n<p>one</p>\ntwo\nlines\n");
}

TEST(Body, TextLinesEndAtTheirFirstNul) {
    // Both the C face and wts.cprint stop at the NUL, so "cd" and "gh" are never written.
    const auto r = runDriver(cgi(), "", {"CPrint", "ab\\x00cd", "wts.cprint", "ef\\x00gh"});
    EXPECT_EQ(textOut(r), "Status: 200 OK\nContent-Type: text/html\n\nab\nef\n");
}

TEST(Body, MissingTextWritesNothing) {
    // A missing text writes not even the default header, so the output stays empty.
    const auto r = runDriver(cgi(), "", {"CPrint", "@null", "SendMessageB", "@null"});
    EXPECT_TRUE(r.out.empty());
}

TEST(Body, MessageLinesAfterARedirect) {
    // The redirect's own message is missing here. The CPrint after the redirect writes nothing,
    // and of the 25 message lines only the first 20 appear.
    std::vector<std::string> calls = {"RedirectB", "x.htm", "@null", "@null", "CPrint", "body"};
    for (int i = 1; i <= 25; ++i) {
        calls.push_back("SendMessageB");
        calls.push_back("m" + std::to_string(i));
    }
    const auto r = runDriver(cgi(), "", calls);
    std::string expected =
        "Status: 302 Moved Temporarily\nLocation: x.htm\nContent-Type: text/html\n\n";
    for (int i = 1; i <= 20; ++i) expected += "m" + std::to_string(i) + "\n";
    EXPECT_EQ(textOut(r), expected);
}

TEST(Body, RedirectMessageCountsTowardsTheCap) {
    // The redirect message "first" plus the first 19 of the 25 added lines make up the 20 lines
    // allowed.
    std::vector<std::string> calls = {"RedirectB", "x.htm", "@null", "first"};
    for (int i = 1; i <= 25; ++i) calls.insert(calls.end(), {"SendMessageB", "m"});
    const auto r = runDriver(cgi(), "", calls);
    const std::string out = textOut(r);
    size_t lines = 0;
    // Counts the line feeds after the blank line that ends the header.
    for (size_t at = out.find("\n\n") + 2; at < out.size(); ++at) lines += out[at] == '\n';
    EXPECT_EQ(lines, 20u);
}

// A message sent as the first output takes the default header and is written as a body line. The
// second message is dropped, while CPrint still writes.
TEST(Body, MessageAsFirstOutputIsABodyLine) {
    const auto r = runDriver(cgi(), "",
                             {"SendMessageB", "hello", "SendMessageB", "again", "CPrint", "line"});
    EXPECT_EQ(textOut(r), "Status: 200 OK\nContent-Type: text/html\n\nhello\nline\n");
}

TEST(Body, BinaryCPrintWritesExactlyTheBytes) {
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"ab\\x00cd", std::string("ab\0cd", 5)},
        {"abc\\x0A", "abc\n"},
        // An empty text writes one NUL byte.
        {"", std::string(1, '\0')},
        // An odd length whose last byte is NUL loses that byte.
        {"ab\\x00", "ab"},
        {"a\\x00\\x00\\x00", std::string("a\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        // Under an image/png header the body is binary: no line feed is added, and the bytes after
        // a NUL are kept.
        const auto r = runDriver(cgi(), "",
                                 {"SetCgiHeaderB", "200", "image/png", "@null", "CPrint", c.text});
        const std::string header = "Status: 200 OK\nContent-Type: image/png\n\n";
        EXPECT_EQ(r.out, header + c.bytes) << c.text;
    }
    // The two calls write their bytes back to back. 46 header bytes plus 5 and 2 body bytes make
    // the 53 given; the length is needed because the literal holds a NUL.
    const auto wrapped = runDriver(cgi(), "",
                                   {"SetCgiHeaderB", "200", "application/zip", "@null",
                                    "wts.cprint", "PK\\x00\\x03\\xFF", "wts.cprint", "\\x0D\\x0A"});
    EXPECT_EQ(wrapped.out, std::string("Status: 200 OK\nContent-Type: application/zip\n\n"
                                       "PK\0\x03\xff\r\n",
                                       53));
}

TEST(Body, NoBodyAfterHeadOrNoContent) {
    // A 204 status writes no Content-Type line and takes no body, so both the CPrint and the
    // message are dropped.
    const auto r = runDriver(cgi(), "",
                             {"SetCgiHeaderB", "204", "@null", "@null", "CPrint", "x",
                              "SendMessageB", "y"});
    EXPECT_EQ(textOut(r), "Status: 204 No Content\n\n");
}

TEST(Body, BrokenPipeDoesNotEndTheProcess) {
    std::vector<std::string> calls;
    const std::string big(4000, 'x');
    // 40 lines of 4000 bytes, 160000 bytes in all, to be written to a closed output.
    for (int i = 0; i < 40; ++i) calls.insert(calls.end(), {"CPrint", big});
    calls.push_back("FlushBufferB");
    calls.insert(calls.end(), {"GetCgiEnvironmentB", "request_method"});
    wtstest::Options options;
    // Standard output is closed before the run, so every write to it fails.
    options.closedStdout = true;
    const auto r = runDriver(cgi(), "", calls, options);
    // No signal ended the process, and a later call still answers; the lower-case variable name
    // still finds the method.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.results.back(), "GetCgiEnvironmentB=GET");
}

TEST_F(FilesTest, SendsABinaryFileByExtension) {
    // The upper-case extension still selects application/pdf over the type passed in. The second
    // send returns 0 because the header was already written, and the CPrint after it writes
    // nothing.
    const auto r = runDriver(env(), "",
                             {"SendFileB", "c:\\data\\a.PDF", "1", "application/x-unknown", "10",
                              "SendFileB", "c:\\data\\a.PDF", "1", "application/x-unknown", "10",
                              "CPrint", "after"});
    EXPECT_EQ(r.result(0), "SendFileB=1");
    EXPECT_EQ(r.result(1), "SendFileB=0");
    // The length of the opened file follows the Status line; the header of
    // a binary body ends its lines in a bare line feed.
    EXPECT_EQ(r.out, "Status: 200 OK\nContent-Length: " + std::to_string(pdf_.size()) +
                         "\nContent-Type: application/pdf\n\n" + pdf_);
}

TEST_F(FilesTest, TextFileContinuesThePage) {
    // Mode 1 with a text file after a text page; forward slashes and upper case still find
    // notes.txt.
    const auto r = runDriver(env(), "",
                             {"CPrint", "<pre>", "SendFileB", "C:/DATA/NOTES.TXT", "1",
                              "application/x-unknown", "", "CPrint", "</pre>"});
    EXPECT_EQ(r.result(1), "SendFileB=1");
    // Text mode until the file; the file's bytes unchanged; binary after it.
    EXPECT_EQ(r.out, "Status: 200 OK\r\nContent-Type: text/html\r\n\r\n<pre>\r\n"
                     "line 1\nline 2\n</pre>\n");
}

TEST_F(FilesTest, ContentTypeByExtension) {
    struct Case {
        std::string file, type;
    } cases[] = {
        {"x.htm", "text/html"},          {"x.HTML", "text/html"},
        {"x.Jpg", "image/jpeg"},         {"x.jpe", "image/jpeg"},
        {"x.exe", "application/octet-stream"},
        {"x.lzh", "application/octet-stream"},
        {"x.t", "application/x-troff"},  {"x.texi", "application/x-texinfo"},
        {"x.js", "application/x-javascript"},
        {"x.tar.gz", "application/x-default"},
        {"x.ice", "x-conference/x-cooltalk"},
        {"x.movie", "video/x-sgi-movie"}, {"x.xyz", "chemical/x-pdb"},
        {"noext", "application/x-default"}, {"sub.dir\\noext", "application/x-default"},
        {"x.", "application/x-default"},
    };
    // Unknown extensions such as gz, an empty extension as in "x.", and names without a dot take
    // the default passed in. exe and lzh give octet-stream rather than the default, and the dot in
    // "sub.dir" is no extension.
    for (const auto& c : cases) {
        // A name's trailing dots are not part of it: "x." is the file "x".
        std::string onDisk = c.file == "sub.dir\\noext" ? "sub.dir/noext" : c.file;
        if (onDisk.back() == '.') onDisk.pop_back();
        wtstest::writeFile(root_ + "/data/" + onDisk, "z");
        // Mode 1, with application/x-default passed as the fallback type for every file.
        const auto r = runDriver(env(), "",
                                 {"SendFileB", "c:\\data\\" + c.file, "1", "application/x-default",
                                  ""});
        EXPECT_EQ(r.result(0), "SendFileB=1") << c.file;
        // The Content-Type line may sit anywhere in the header.
        EXPECT_NE(wtstest::crlfLines(r.out).find("Content-Type: " + c.type + "\n"), std::string::npos)
            << c.file << "\n" << r.out;
    }
}

TEST_F(FilesTest, Results) {
    struct Case {
        std::vector<std::string> args;
        std::string result;
    } cases[] = {
        {{"c:\\data\\a.pdf", "3", "text/plain", ""}, "-4"},
        {{"c:\\data\\a.pdf", "12", "text/plain", ""}, "-4"},
        {{"c:\\data\\a.pdf", "1", "", ""}, "-3"},
        {{"c:\\data\\a.pdf", "1", "  ", ""}, "-3"},
        {{"c:\\data\\a.pdf", " ", "text/plain", ""}, "-3"},
        {{"", "1", "text/plain", ""}, "-3"},
        {{"c:\\data\\a.pdf", "1", "text/plain", "@null"}, "-3"},
        {{"@null", "1", "text/plain", ""}, "-3"},
        {{"c:\\data\\a.pdf", "1", "text/plain\\x0D\\x0AX: 1", ""}, "-3"},
        {{"c:\\data\\missing.pdf", "1", "text/plain", ""}, "-1"},
        {{"c:\\data\\sub.dir", "2", "text/plain", ""}, "-1"},
        {{"q:\\data\\a.pdf", "1", "text/plain", ""}, "-1"},
        {{"data\\a.pdf", "1", "text/plain", ""}, "-1"},
        {{"c:\\data\\link.pdf", "1", "text/plain", ""}, "-1"},
        {{"c:\\data\\passwd.txt", "1", "text/plain", ""}, "-1"},
    };
    // Modes 3 and 12 give -4. A blank mode, an empty or blank type, an empty or missing path, a
    // missing reserved argument, or a type holding CR LF gives -3. A missing file, a folder, an
    // unknown drive, a relative path or a link gives -1.
    for (const auto& c : cases) {
        std::vector<std::string> calls = {"SendFileB"};
        calls.insert(calls.end(), c.args.begin(), c.args.end());
        const auto r = runDriver(env(), "", calls);
        EXPECT_EQ(r.result(0), "SendFileB=" + c.result) << c.args[0] << " " << c.args[1];
        // No result other than 1 writes anything, not even a header.
        EXPECT_TRUE(r.out.empty()) << c.args[0];
    }
}

// A bare name is a file of the process's current folder (the folder a
// program made current for the call): found in any letter case and without
// its trailing blanks and dots, as a path's last part is, never through a
// link. A text with a separator, a drive or a step up is no bare name and,
// with no drive of the table, names nothing, whatever the current folder.
TEST_F(FilesTest, ABareNameIsAFileOfTheCurrentFolder) {
    const std::string data = root_ + "/data", notes = "line 1\nline 2\n";
    struct Case {
        std::string name;
        std::string in;      // the current folder
        std::string result;  // of SendFileB
        std::string sent;    // the body
    } cases[] = {
        {"notes.txt", data, "1", notes},
        {"NOTES.TXT", data, "1", notes},
        {"notes.txt. ", data, "1", notes},
        {"a.pdf", data, "1", pdf_},
        {"link.pdf", data, "-1", ""},
        {"passwd.txt", data, "-1", ""},
        {"sub.dir", data, "-1", ""},
        {"missing.txt", data, "-1", ""},
        {"...", data, "-1", ""},
        {".", data, "-1", ""},
        {"..", data + "/sub.dir", "-1", ""},
        {"..\\notes.txt", data + "/sub.dir", "-1", ""},
        {"../notes.txt", data + "/sub.dir", "-1", ""},
        {"./notes.txt", data, "-1", ""},
        {"data\\notes.txt", root_, "-1", ""},
        {"data/notes.txt", root_, "-1", ""},
        {"C:notes.txt", data, "-1", ""},
    };
    // Case is ignored and trailing dots and blanks are cut, so "NOTES.TXT" and "notes.txt. " both
    // find notes.txt. "..", "./notes.txt" and "C:notes.txt" all give -1.
    for (const auto& c : cases) {
        wtstest::Options in;
        // Runs the call with c.in as the current folder.
        in.workDir = c.in;
        // Mode 2 with application/octet-stream, the type the expected header carries.
        const auto r = runDriver(env(), "", {"SendFileB", c.name, "2", "application/octet-stream", ""}, in);
        EXPECT_EQ(r.result(0), "SendFileB=" + c.result) << c.name;
        // Content-Length follows the Status line: 14 for notes.txt and 18 for a.pdf.
        const std::string header = "Status: 200 OK\nContent-Length: " + std::to_string(c.sent.size()) +
                                   "\nContent-Type: application/octet-stream\n\n";
        // Only a file that is sent writes anything.
        EXPECT_EQ(r.out, c.result == "1" ? header + c.sent : "") << c.name;
    }
}

TEST_F(FilesTest, MissingFileLeavesTheResponseToTheProgram) {
    // Nothing is written for a file that cannot be opened, so the program
    // can still redirect.
    const auto r = runDriver(env(), "",
                             {"SendFileB", "c:\\data\\gone.zip", "1", "application/octet-stream",
                              "", "RedirectB", "qv.exe?refn=10024", "@null", "@null"});
    EXPECT_EQ(r.result(0), "SendFileB=-1");
    EXPECT_EQ(textOut(r), "Status: 302 Moved Temporarily\nLocation: qv.exe?refn=10024\n"
                          "Content-Type: text/html\n\n");
}

TEST_F(FilesTest, MissingFileAfterTheHeader) {
    // The program's own binary header is written first. The missing file gives -1, and the
    // existing file gives 0 because a header already stands, so only the header appears.
    const auto r = runDriver(env(), "",
                             {"SetCgiHeaderB", "200", "application/pdf", "@null", "SendFileB",
                              "c:\\data\\gone.pdf", "2", "application/pdf", "", "SendFileB",
                              "c:\\data\\a.pdf", "2", "application/pdf", ""});
    EXPECT_EQ(r.result(1), "SendFileB=-1");
    EXPECT_EQ(r.result(2), "SendFileB=0");
    EXPECT_EQ(r.out, "Status: 200 OK\nContent-Type: application/pdf\n\n");
}

TEST_F(FilesTest, StateDecidesWhatMayBeSent) {
    // A binary file after a text page: refused, the page goes on.
    auto r = runDriver(env(), "",
                       {"CPrint", "x", "SendFileB", "c:\\data\\a.pdf", "1", "text/plain", "",
                        "CPrint", "y"});
    // result(1) is the SendFileB call, since CPrint is call 0.
    EXPECT_EQ(r.result(1), "SendFileB=0");
    EXPECT_EQ(textOut(r), "Status: 200 OK\nContent-Type: text/html\n\nx\ny\n");
    // A text file after a redirect: refused.
    r = runDriver(env(), "",
                  {"RedirectB", "a.htm", "@null", "@null", "SendHtmlFileB", "c:\\data\\page.htm"});
    // After RedirectB only message lines may follow, so the HTML page is refused.
    EXPECT_EQ(r.result(1), "SendHtmlFileB=0");
}

TEST_F(FilesTest, HtmlFileUnderTheProgramsHeader) {
    // The program's header, charset included, is kept, and the page follows unchanged; the header
    // lines of this text body end in CR LF.
    const auto r = runDriver(env(), "",
                             {"SetCgiHeaderB", "200", "text/html; charset=UTF-8", "@null",
                              "SendHtmlFileB", "c:\\data\\page.htm"});
    EXPECT_EQ(r.result(1), "SendHtmlFileB=1");
    EXPECT_EQ(r.out, "Status: 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n<p>hi</p>\n");
}

TEST_F(FilesTest, HeadRequestSendsTheHeaderOnly) {
    // For HEAD the result is 0, and only the Status line and a blank line are written, with no
    // Content-Type.
    const auto r = runDriver(env("HEAD"), "",
                             {"SendFileB", "c:\\data\\a.pdf", "1", "text/plain", ""});
    EXPECT_EQ(r.result(0), "SendFileB=0");
    EXPECT_EQ(textOut(r), "Status: 200 OK\n\n");
}

TEST_F(FilesTest, ThroughTheCxxFace) {
    // wts.sendFile takes no reserved argument, and the pdf extension again decides the type.
    const auto r = runDriver(env(), "", {"wts.sendFile", "c:\\data\\a.pdf", "1", "text/plain"});
    EXPECT_EQ(r.result(0), "wts.sendFile=1");
    EXPECT_EQ(r.out, "Status: 200 OK\nContent-Length: " + std::to_string(pdf_.size()) +
                         "\nContent-Type: application/pdf\n\n" + pdf_);
}

TEST_F(FilesTest, LargeFileArrivesWhole) {
    std::string big;
    // 300000 bytes with many different values, so a lost or reordered block would show in the
    // comparison.
    for (int i = 0; i < 300000; ++i) big += char(i * 7 + (i >> 8));
    wtstest::writeFile(root_ + "/data/big.bin", big);
    const auto r = runDriver(env(), "", {"SendFileB", "c:\\data\\big.bin", "1", "text/plain", ""});
    EXPECT_EQ(r.result(0), "SendFileB=1");
    // The .bin file is typed application/octet-stream although text/plain is passed.
    EXPECT_EQ(r.out, "Status: 200 OK\nContent-Length: 300000\nContent-Type: application/octet-stream\n\n" + big);
}

TEST_F(FilesTest, TextFileUnderItsOwnHeaderEndsTheBody) {
    // The header announces the file's length: nothing may follow the file.
    const auto r = runDriver(env(), "",
                             {"SendFileB", "C:/DATA/NOTES.TXT", "1", "application/x-unknown", "",
                              "CPrint", "more", "SendMessageB", "message"});
    EXPECT_EQ(r.result(0), "SendFileB=1");
    EXPECT_EQ(r.out, "Status: 200 OK\r\nContent-Length: 14\r\nContent-Type: text/plain\r\n\r\n"
                     "line 1\nline 2\n");
}

TEST_F(FilesTest, NphFormCarriesTheLengthInItsSlot) {
    Env e = env();
    // A script name starting with nph- makes the library write the full status line itself.
    e["SCRIPT_NAME"] = "/cgi-bin/nph-qv.exe";
    const auto r = runDriver(e, "", {"SendFileB", "c:\\data\\a.pdf", "2", "application/x-download", ""});
    EXPECT_EQ(r.result(0), "SendFileB=1");
    const size_t head = r.out.find("\n\n");
    ASSERT_NE(head, std::string::npos) << r.out;
    // The output must begin with the HTTP/1.1 status line.
    EXPECT_EQ(r.out.rfind("HTTP/1.1 200 OK\n", 0), 0u) << r.out;
    // Content-Length: 18 must appear in the header, before the blank line.
    EXPECT_NE(r.out.substr(0, head + 1).find("\nContent-Length: 18\n"), std::string::npos) << r.out;
    // The body after the blank line is exactly the file.
    EXPECT_EQ(r.out.substr(head + 2), pdf_);
}

TEST_F(FilesTest, EmptyFileAnnouncesLengthZero) {
    // A zero-byte file still returns 1 and announces Content-Length 0; with mode 2 the header
    // carries application/x-download.
    wtstest::writeFile(root_ + "/data/empty.bin", "");
    const auto r = runDriver(env(), "", {"SendFileB", "c:\\data\\empty.bin", "2", "application/x-download", ""});
    EXPECT_EQ(r.result(0), "SendFileB=1");
    EXPECT_EQ(r.out, "Status: 200 OK\nContent-Length: 0\nContent-Type: application/x-download\n\n");
}
