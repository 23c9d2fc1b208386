// qvfile.exe run as the web server runs it, against a throw-away
// installation of the test support that takes the whole of this test
// process's own drive C: (so that tests can name C:\data\...):
//
//   C:\qvinst\        installation directory
//   C:\cgi-bin\qv\    qvfile.exe, wtslob.dll, qvi\qvi.cfg
//   C:\htdocs\        web document root
//   C:\data\          folders to publish
#pragma once

#include "qvtest/install.h"
#include "qvtest/strace.h"

#include "common/modCmnCfg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qvsite {

namespace fs = std::filesystem;
using qvtest::Fields;
using qvtest::formBody;
using qvtest::Response;
using qvtest::UploadFile;
using qvtest::with;

// A POST of the fields from a client elsewhere (with uploads: a multipart
// form); drives, when given, is the programs' drive table.
inline qvtest::Request postRequest(const Fields& fields, const std::vector<UploadFile>& files = {},
                                   const std::string& drives = "") {
    const auto [body, type] = files.empty()
                                  ? std::pair(formBody(fields), std::string("application/x-www-form-urlencoded"))
                                  : qvtest::multipart(fields, files, qvtest::kBoundary);
    qvtest::Request r = qvtest::Request::post(body, type, "192.0.2.7");
    r.set("SERVER_ADDR", "192.0.2.1");
    if (!drives.empty()) r.env["QUORVEL_DRIVES"] = drives;
    return r;
}

class Site : public ::testing::Test {
protected:
    std::unique_ptr<qvtest::Installation> site;
    fs::path root;  // drive C:

    void SetUp() override {
        // What the programs do under a folder's naming lock (their waits,
        // their calls, whom a holder lets in) is theirs alone, not also that
        // of processes of other tests on the same lock files.
        qvtest::ownNamingLocks();
        site = std::make_unique<qvtest::Installation>(qvtest::ownDriveC(),
                                                      qvtest::Installation::Options{.programs = {"qvfile.exe"}});
        root = site->root();
        fs::create_directories(root / "data");
        writeMain("C:\\data\\homes");
    }
    void TearDown() override { site.reset(); }

    void writeMain(const std::string& userHome, const std::string& version = "") const {
        site->writeMain({{kCfgMainUserHomeFolder, userHome}}, version);
    }

    // The session fields of a fresh logon hand-off for the account.
    static Fields session(const std::string& ui, const std::string& ut, const std::string& fcb) {
        return qvtest::session(ut, ui, fcb);
    }

    // Runs qvfile.exe once with the CGI variables and the body.
    Response run(const std::map<std::string, std::string>& env, const std::string& body) const {
        qvtest::Request request;
        request.env = env;
        request.env["PATH"] = "/usr/bin:/bin";
        request.body = body;
        return site->run("qvfile.exe", request);
    }

    Response post(const Fields& fields, const std::string& client = "192.0.2.7") const {
        qvtest::Request request = qvtest::Request::post(formBody(fields), "application/x-www-form-urlencoded", client);
        request.set("SERVER_ADDR", "192.0.2.1");
        return site->run("qvfile.exe", request);
    }

    static std::pair<std::string, std::string> multipart(const Fields& fields, const std::vector<UploadFile>& files,
                                                         const std::string& boundary = qvtest::kBoundary) {
        return qvtest::multipart(fields, files, boundary);
    }

    Response postMultipart(const Fields& fields, const std::vector<UploadFile>& files,
                           const std::string& boundary = qvtest::kBoundary) const {
        const auto [body, type] = multipart(fields, files, boundary);
        qvtest::Request request = qvtest::Request::post(body, type, "192.0.2.7");
        request.set("SERVER_ADDR", "192.0.2.1");
        return site->run("qvfile.exe", request);
    }

    // The request as strace runs the site's program with the options (to
    // hold or kill it at a system call): run it with runCgi("/usr/bin/strace").
    // The kills themselves: killedAt below.
    qvtest::Request traced(const qvtest::Request& request, const std::string& program,
                           const std::vector<std::string>& options) const {
        std::vector<std::string> all = {"-f", "-o", "/dev/null"};
        all.insert(all.end(), options.begin(), options.end());
        return qvtest::underStrace(request, site->scripts() / program, all);
    }

    // The site's program run once, killed as it enters the call at the
    // point (qvtest/strace.h).
    Response killedAt(const std::string& program, const qvtest::Request& request, const qvtest::AtCall& at) const {
        return qvtest::runKilledAt(site->scripts() / program, request, at);
    }

    // Waits (up to 30 s) until the process running the program is held at
    // the entry of one of the system calls (by their numbers, as
    // /proc/<pid>/syscall names the call a stopped process is in).
    static bool heldInSystemCall(const fs::path& program, const std::vector<long>& numbers) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            std::error_code ec;
            for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator();
                 it.increment(ec)) {
                std::error_code linkError;
                if (fs::read_symlink(it->path() / "exe", linkError) != program) continue;
                std::ifstream in(it->path() / "syscall");
                long number = -1;
                if ((in >> number) && std::find(numbers.begin(), numbers.end(), number) != numbers.end())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The point of the call that a whole run of the request makes right
    // before the call at the point, a lock's waits and looks left out (the
    // others are the same in every run, whatever processes of other tests do
    // with the naming locks); held right after it, the program is about to
    // make that call, or the naming lock's calls before it. No call: 0 as
    // its number.
    qvtest::AtCall callBefore(const qvtest::Request& request, const qvtest::AtCall& at) const {
        const std::vector<qvtest::AtCall> calls =
            qvtest::withoutLockCalls(qvtest::everyCall(request, site->scripts() / "qvfile.exe"));
        const auto it = std::find_if(calls.begin(), calls.end(),
                                     [&](const qvtest::AtCall& c) { return c.call == at.call && c.n == at.n; });
        return it == calls.end() || it == calls.begin() ? qvtest::AtCall{at.call, 0} : *(it - 1);
    }

    // The request as strace runs the site's program, held right after the
    // call at the point (callBefore: right before the call meant); once it
    // is held there, the folder shown is moved to moved and a link to other
    // put in its place, as another program of the server could. False when
    // it was never held there (the swap not made); the response into r.
    bool swappedWhileHeld(const qvtest::Request& request, const qvtest::AtCall& heldAfter, const fs::path& shown,
                          const fs::path& moved, const fs::path& other, Response& r) const {
        if (heldAfter.n <= 0) return false;
        qvtest::PausedRun run(request, site->scripts() / "qvfile.exe", heldAfter);
        if (!run.held()) {
            r = run.finish();
            return false;
        }
        std::error_code ec;
        fs::rename(shown, moved, ec);
        if (!ec) fs::create_directory_symlink(other, shown, ec);
        r = run.finish();
        return !ec;
    }

    static std::string slurp(const fs::path& p) { return qvtest::readFile(p); }
    static void spit(const fs::path& p, const std::string& data) { qvtest::writeFile(p, data); }

    // Every entry below the drive, to show that a request changed nothing.
    std::map<std::string, std::string> snapshot(const std::vector<std::string>& skip = {"qvinst/log"}) const {
        return qvtest::snapshot(root, skip);
    }
};

} // namespace qvsite
