// Runs the content programs as CGI processes (environment and standard
// input in, standard output read back) against a temporary installation:
// the drive table maps C: to a fresh folder, the programs and the runtime
// library are copied into C:\tN\cgi-bin\qv with their pointer file, and the
// installation C:\tN\qvinst\ gets the site's help and welcome pages.
#pragma once
#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modCmnSessionKey.h"
#include "common/modCmnWebSession.h"
#include "common/modQvIOCfg.h"
#include "common/modCmnCfg.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace cgitest {

inline const fs::path kBin = QV_BIN_DIR;
inline const fs::path kSite = fs::path(QV_SOURCE_DIR) / "site";

// The drive C: of every test: one folder for the whole test program, set
// before anything reads the drive table.
struct TempDrive {
    fs::path root;
    TempDrive() {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable buffer; the
        // folder is created with a unique name.
        std::string tmpl = (fs::temp_directory_path() / "qvcontent-XXXXXX").string();
        const char* made = ::mkdtemp(tmpl.data());
        // Without drive C: no test can run, so the whole test program stops.
        if (!made) std::abort();
        ::chmod(made, 0755);  // the programs may run as another user
        ::setenv("QUORVEL_DRIVES", ("C=" + std::string(made)).c_str(), 1);
        root = made;
    }
    // Runs at static destruction when the test program ends; the error_code form keeps a failed
    // removal from throwing during exit.
    ~TempDrive() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};
// Function-local static: the drive is made once, on the first call, and shared by every test.
inline const fs::path& driveC() {
    static const TempDrive drive;
    return drive.root;
}
// Calls driveC() during static initialization of each file that includes this header, so the drive
// variable is set before any test runs.
inline const bool kDriveSet = !driveC().empty();

// Reads the whole file as bytes; a file that cannot be opened gives "".
inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders and replaces any existing content.
inline void writeAll(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// One CGI response split into parts; a repeated header keeps its last value, and empty() is true
// when the program wrote nothing.
struct Response {
    std::string raw;
    std::string status;
    std::map<std::string, std::string> headers;
    std::string body;
    bool empty() const { return raw.empty(); }
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

// The head ends at the first blank line, LF LF or CR LF CR LF, whichever comes first: "Status: 302
// X\r\nLocation: a\r\n\r\nbody" gives status "302 X", Location "a" and body "body". With no blank
// line, everything is head and the body is empty.
inline Response parse(const std::string& raw) {
    Response r;
    r.raw = raw;
    if (raw.empty()) return r;
    size_t end = raw.find("\n\n");
    size_t crlf = raw.find("\r\n\r\n");
    size_t bodyAt;
    if (crlf != std::string::npos && (end == std::string::npos || crlf < end)) {
        end = crlf;
        bodyAt = crlf + 4;
    } else {
        bodyAt = end == std::string::npos ? raw.size() : end + 2;
    }
    std::string head = raw.substr(0, end);
    size_t pos = 0;
    // Uses <= so that a last line without a newline is still read.
    while (pos <= head.size()) {
        size_t nl = head.find('\n', pos);
        std::string line = head.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only "Name: value" with a space counts as a header; other lines are skipped.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
            if (name == "Status") r.status = value;
            r.headers[name] = value;
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    r.body = raw.substr(std::min(bodyAt, raw.size()));
    return r;
}

// Body lines as the pages print them (CR LF in text mode).
inline std::vector<std::string> lines(const std::string& body) {
    // Splits on CR LF only, so "a\r\nb\r\n" gives {"a", "b"} with no empty last element, and a
    // bare LF stays inside its line.
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t nl = body.find("\r\n", pos);
        if (nl == std::string::npos) {
            out.push_back(body.substr(pos));
            break;
        }
        out.push_back(body.substr(pos, nl - pos));
        pos = nl + 2;
    }
    return out;
}

// Each test gets its own folder tN on drive C, with copies of the programs and the site's
// installation, removed again in TearDown.
class ContentCgi : public ::testing::Test {
protected:
    std::string name;     // "tN"
    fs::path root;        // C:\tN
    fs::path scripts;     // C:\tN\cgi-bin\qv
    fs::path inst;        // C:\tN\qvinst
    std::string winInst;  // "C:\tN\qvinst\"

    void SetUp() override {
        // Counts across the whole test program: because the drive is shared, distinct names keep
        // tests out of each other's files.
        static int counter = 0;
        name = "t" + std::to_string(++counter);
        root = driveC() / name;
        scripts = root / "cgi-bin" / "qv";
        inst = root / "qvinst";
        winInst = "C:\\" + name + "\\qvinst\\";
        fs::create_directories(scripts / "qvi");
        fs::create_directories(inst);
        for (const char* file : {"qvclpbd.exe", "qvimg.exe", "qvhlp.exe", "qvwlcm.exe", "wtslob.dll"}) {
            // A program that was not built is skipped; running it then ends with exit code 127
            // from the child.
            if (fs::exists(kBin / file)) fs::copy_file(kBin / file, scripts / file);
        }
        fs::copy(kSite / "install", inst, fs::copy_options::recursive);
        writePointer();
        // Directories and programs get 0755 and every other file 0644, so that a child running as
        // another user can still reach them.
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            ::chmod(e.path().c_str(), e.is_directory() || e.path().extension() == ".exe" ? 0755 : 0644);
        }
        ::chmod(root.c_str(), 0755);
        // Resets in-process state and points the installation module at this test's folders, so
        // that calls the test makes itself use the same installation.
        requestContext() = RequestContext();
        cmninstall::setForTest(winInst, "C:\\" + name + "\\htdocs\\");
        ssnkey::resetForTest();
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void writePointer() {
        CfgList header;
        cmnCfgHeaderSet(header, kCfgKindInstall, 1, 1, "");
        // A failed ASSERT here leaves only writePointer; SetUp goes on.
        ASSERT_EQ(iocCfgWriteFile("C:\\" + name + "\\cgi-bin\\qv\\qvi", "qvi", "cfg", header, {winInst},
                                  {"C:\\" + name + "\\htdocs\\"}, 0),
                  0);
    }

    // Runs a program of the scripts folder as the web server would. With
    // asOtherUser (when the tests run as root) the program runs as "nobody",
    // so that file modes bind it.
    Response run(const std::string& program, const std::string& method, const std::string& query,
                 bool asOtherUser = false) {
        // Only this environment is passed, nothing is inherited; CONTENT_LENGTH=0 and standard
        // input from /dev/null mean there is no body.
        std::vector<std::string> env = {
            "GATEWAY_INTERFACE=CGI/1.1",
            "SERVER_PROTOCOL=HTTP/1.1",
            "REQUEST_METHOD=" + method,
            "QUERY_STRING=" + query,
            "REMOTE_ADDR=127.0.0.1",
            "SERVER_ADDR=127.0.0.1",
            "SERVER_NAME=localhost",
            "SCRIPT_NAME=/cgi-bin/qv/" + program,
            "CONTENT_LENGTH=0",
            "QUORVEL_DRIVES=C=" + driveC().string(),
            "PATH=/usr/bin:/bin",
        };
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string exe = (scripts / program).string();

        int out[2];
        // If the pipe cannot be made, an empty Response is returned, and empty() reports it.
        if (::pipe(out) != 0) return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            const int devnull = ::open("/dev/null", O_RDONLY);
            ::dup2(devnull, 0);
            ::chdir(scripts.c_str());
            if (asOtherUser && ::geteuid() == 0) {
                // setgid must come before setuid, because after the user is dropped the group can
                // no longer be changed.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(127);
            }
            char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string raw;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0) raw.append(buf, size_t(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An EXPECT rather than an ASSERT, so the output is still parsed and returned.
        EXPECT_TRUE(WIFEXITED(status)) << program << " did not exit normally";
        return parse(raw);
    }
};

} // namespace cgitest
