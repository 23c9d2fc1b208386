// Runs a program as the web server runs a CGI program: a process of its
// own with the CGI variables as its whole environment, the request body on
// standard input, and standard output read to the end through a pipe and
// parsed into status, header fields and body.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvtest {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One request. env is the program's environment exactly as given, apart from
// the test process's own drive table (QUORVEL_DRIVES, unless env sets it)
// and sanitizer settings, which are passed on.
struct Request {
    std::map<std::string, std::string> env;
    std::string body;                // standard input
    std::vector<std::string> args;   // arguments after the program's name
    std::string workDir;             // "" = the program's own folder
    bool closedStdout = false;       // standard output is a pipe nobody reads
    bool asOtherUser = false;        // run as "nobody" when the tests run as root
    long killAfterUs = -1;            // >= 0: SIGKILL the program this long after its start
    long killAfterBodyUs = -1;        // >= 0: SIGKILL it this long after the body's last byte went in
    // When set, standard output goes here as it is read, as a web server
    // passes it on, and Response::raw stays empty.
    std::function<void(std::string_view)> onOutput;

    // A GET with the query from a client (the server is 127.0.0.1).
    static Request get(const std::string& query = "", const std::string& client = "127.0.0.1");
    // A POST of the body.
    static Request post(const std::string& body,
                        const std::string& contentType = "application/x-www-form-urlencoded",
                        const std::string& client = "127.0.0.1");
    // Any method with a query string and no body.
    static Request method(const std::string& method, const std::string& query = "",
                          const std::string& client = "127.0.0.1");
    Request& set(const std::string& name, const std::string& value) {
        env[name] = value;
        return *this;
    }
};

struct Response {
    std::string raw;                            // standard output as written
    std::string header;                         // up to and with the last header line's end
    std::string body;                           // after the blank line
    std::vector<std::string> lines;             // the body split at CR LF
    std::string status;                         // the Status field's value, "" when none
    std::map<std::string, std::string> headers; // "Name: value" lines of the header
    std::string err;                            // standard error
    int exitStatus = -1;                        // -1 when ended by a signal
    int signal = 0;
    double cpuMs = 0;                           // user + system time
    double wallMs = 0;                          // from the start to the program's end, output read
    double afterBodyMs = 0;                     // from the body's last byte written to the program's end
    long maxRssKb = 0;                          // peak resident memory

    bool empty() const { return raw.empty(); }
    bool exitedOk() const { return exitStatus == 0; }
    // The value of a header field, "" when absent.
    std::string field(const std::string& name) const;
    bool has(std::string_view text) const { return raw.find(text) != std::string::npos; }
    bool headerHas(std::string_view text) const { return header.find(text) != std::string::npos; }
    int count(std::string_view text) const;
    // Standard error split into lines.
    std::vector<std::string> errLines() const;
};

// Runs the program (a path) with the request.
Response runCgi(const std::filesystem::path& program, const Request& request);

// Splits a program's output into header and body (LF or CR LF line ends;
// the header ends at the first empty line) and fills the parsed parts.
void parseOutput(Response& r);

// Runs a piece of a program in a child of the test process, as a CGI
// program's Main would (the runtime library set up for GET and POST, the
// CGI variables of env in place of the test process's), and gives back its
// output; the text the piece returns comes back in err.
Response runPiece(const std::map<std::string, std::string>& env, const std::function<std::string()>& piece);

// Field encoding as a browser's form sends it (space as "+", or "%20").
std::string urlEncode(std::string_view text, bool plusForSpace = true);
std::string formBody(const Fields& fields);
// Replaces fields of the same name, adds the others at the end.
Fields with(Fields fields, const Fields& more);

struct UploadFile {
    std::string field;     // "file1" ...
    std::string fileName;  // as the browser sends it
    std::string content;
};
inline constexpr const char* kBoundary = "----qvTestBoundary7d41a3";
// A multipart/form-data body and its content type.
std::pair<std::string, std::string> multipart(const Fields& fields, const std::vector<UploadFile>& files,
                                              const std::string& boundary = kBoundary);

// Output with CR LF shown as "\n".
std::string crlfLines(const std::string& out);
// The same, failing the current test when a line feed went out without its
// CR or a CR alone (text mode output).
std::string textOut(const std::string& out);

} // namespace qvtest
