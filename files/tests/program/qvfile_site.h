// Test helper: a throw-away installation on its own drive C: (the process's
// drive table maps C: to a temporary folder), with qvfile.exe and its
// libraries in the scripts folder, and a way to run the program as the web
// server does (CGI environment and body in, standard output back).
//
//   C:\inst\            installation directory (cfg, log, qvtmp, rsc)
//   C:\cgi\qv\          qvfile.exe, wtslob.dll, qvi\qvi.cfg
//   C:\docroot\         web document root (qv, images\qv)
//   C:\data\            folders to publish
#pragma once

#include "common/RequestContext.h"
#include "../cfg_writers.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modCmnSessionKey.h"
#include "common/modCmnWebSession.h"
#include "common/modQvIOCfg.h"
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvsite {

namespace fs = std::filesystem;

// The folder that drive C: maps to, one per test process; the drive table is
// read once, so it is set before anything asks for it.
inline const fs::path& driveRoot() {
    static const fs::path root = [] {
        fs::path p = fs::temp_directory_path() / ("qvfile-site-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        ::setenv("QUORVEL_DRIVES", ("C=" + p.string()).c_str(), 1);
        return p;
    }();
    return root;
}

struct Response {
    std::string raw;                 // standard output as written
    std::string header;              // up to the blank line
    std::string body;                // after it
    std::vector<std::string> lines;  // the body split at CR LF

    bool has(std::string_view text) const { return raw.find(text) != std::string::npos; }
    bool headerHas(std::string_view text) const { return header.find(text) != std::string::npos; }
    int count(std::string_view text) const {
        int n = 0;
        for (size_t at = raw.find(text); at != std::string::npos; at = raw.find(text, at + 1)) ++n;
        return n;
    }
};

inline std::string urlEncode(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string formBody(const Fields& fields) {
    std::string body;
    for (const auto& [k, v] : fields) {
        if (!body.empty()) body += '&';
        body += urlEncode(k) + "=" + urlEncode(v);
    }
    return body;
}

class Site : public ::testing::Test {
protected:
    fs::path root;  // drive C:
    std::string program;

    void SetUp() override {
        root = driveRoot();
        for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
        for (const char* f : {"inst/cfg/general/backup", "inst/cfg/user/dadmin/backup", "inst/cfg/user/admin/backup",
                              "inst/cfg/user/user/backup", "inst/cfg/user/anony/backup", "inst/cfg/root/backup",
                              "inst/cfg/perm/backup", "inst/log", "inst/qvtmp", "inst/rsc", "cgi/qv/qvi",
                              "docroot/qv", "docroot/images/qv/qvimg", "data"})
            fs::create_directories(root / f);
        const fs::path bin = QV_BIN_DIR;
        for (const char* f : {"qvfile.exe", "wtslob.dll"})
            fs::copy_file(bin / f, root / "cgi/qv" / f, fs::copy_options::overwrite_existing);
        fs::copy_file(bin / "qveng.dll", root / "inst/rsc/qveng.dll", fs::copy_options::overwrite_existing);
        program = (root / "cgi/qv/qvfile.exe").string();

        cmninstall::setForTest("C:\\inst\\", "C:\\docroot\\");
        ssnkey::resetForTest();
        cmnlog::resetForTest();
        requestContext() = RequestContext{};
        for (CfgFileContent* r : {&cfgMain, &cfgUser, &cfgAnonymous, &cfgRoot, &cfgPermission}) r->clear();

        CfgList header, props{"C:\\inst\\"}, rows{"C:\\docroot\\"};
        cmnCfgHeaderSet(header, kCfgKindInstall, 1, 1, "");
        ASSERT_EQ(iocCfgWriteFile("C:\\cgi\\qv\\qvi", "qvi", "cfg", header, props, rows, 0), 0);
        writeMain("C:\\data\\homes");
        // The session key exists from the start, so that snapshots taken
        // before the first request do not miss it.
        session("x", "2", "13");
    }
    void TearDown() override {
        cmninstall::setForTest("", "");
        ssnkey::resetForTest();
        requestContext() = RequestContext{};
    }

    static void writeMain(const std::string& userHome, const std::string& version = "") {
        cfgMain.clear();
        for (int i : {kCfgMainDefaultAdministrator, kCfgMainAdministrator, kCfgMainUser, kCfgMainAnonymous})
            cfgMain.setProperty(i, "1");
        cfgMain.setProperty(kCfgMainDefaultLanguage, "eng");
        cfgMain.setProperty(kCfgMainUsingUnicode, "0");
        cfgMain.setProperty(kCfgMainUserHomeFolder, userHome);
        cfgMain.data.clear();
        cmnCfgHeaderSet(cfgMain.header, kCfgKindMain, kCfgMainPropertyCount, 0, "");
        if (!version.empty()) cfgMain.header[kCfgHeaderV] = version;
        ASSERT_EQ(cmnCfgWriteFileMain(), 0);
    }

    // The session fields of a fresh logon hand-off for the account.
    static Fields session(const std::string& ui, const std::string& ut, const std::string& fcb) {
        const double tick = ssnTickCount();
        const std::string pts = ssnPageTimeStampText(tick);
        Fields f = {{"ui", ui}, {"ut", ut}, {"fcb", fcb}, {"lng", "eng"}, {"uuc", "0"}, {"pts", pts}};
        if (ut != "3") f.emplace_back("lf", ssnHiddenTimeStampCreate(tick, ui, ut));
        return f;
    }

    static Fields with(Fields f, const Fields& more) {
        for (const auto& [k, v] : more) {
            bool replaced = false;
            for (auto& [k2, v2] : f)
                if (k2 == k) {
                    v2 = v;
                    replaced = true;
                }
            if (!replaced) f.emplace_back(k, v);
        }
        return f;
    }

    // Runs qvfile.exe once.
    Response run(const std::map<std::string, std::string>& env, const std::string& body) const {
        // A program that answers without reading its body closes the pipe
        // early: the write fails instead of ending the test process.
        ::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> vars = {"QUORVEL_DRIVES=C=" + root.string(), "PATH=/usr/bin:/bin"};
            for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
            std::vector<char*> envp;
            for (auto& v : vars) envp.push_back(v.data());
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        std::thread writer([&] {
            size_t done = 0;
            while (done < body.size()) {
                const ssize_t w = write(in[1], body.data() + done, body.size() - done);
                if (w <= 0) break;
                done += size_t(w);
            }
            close(in[1]);
        });
        Response r;
        char buf[65536];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) r.raw.append(buf, size_t(n));
        close(out[0]);
        writer.join();
        int status = 0;
        waitpid(pid, &status, 0);
        // CGI allows LF or CR LF after header lines (a binary answer's
        // headers may end in LF alone).
        size_t end = std::string::npos, skip = 0;
        for (size_t i = 0; i + 1 < r.raw.size(); ++i) {
            if (r.raw.compare(i, 2, "\n\n") == 0) { end = i + 1; skip = 2; break; }
            if (r.raw.compare(i, 3, "\n\r\n") == 0) { end = i + 1; skip = 3; break; }
        }
        if (end != std::string::npos) {
            r.header = r.raw.substr(0, end);
            r.body = r.raw.substr(end - 1 + skip);
        } else {
            r.header = r.raw;
        }
        for (size_t pos = 0; pos < r.body.size();) {
            const size_t nl = r.body.find("\r\n", pos);
            r.lines.push_back(r.body.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
            if (nl == std::string::npos) break;
            pos = nl + 2;
        }
        return r;
    }

    Response post(const Fields& fields, const std::string& client = "192.0.2.7") const {
        const std::string body = formBody(fields);
        return run({{"REQUEST_METHOD", "POST"},
                    {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                    {"CONTENT_LENGTH", std::to_string(body.size())},
                    {"REMOTE_ADDR", client},
                    {"SERVER_ADDR", "192.0.2.1"}},
                   body);
    }

    struct UploadFile {
        std::string field;     // "file1" ...
        std::string fileName;  // as the browser sends it
        std::string content;
    };

    // A multipart body with the fields and the files, and its content type.
    static std::pair<std::string, std::string> multipart(const Fields& fields, const std::vector<UploadFile>& files,
                                                         const std::string& boundary = "----qvTestBoundary7d41a3") {
        std::string body;
        for (const auto& [k, v] : fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v + "\r\n";
        for (const auto& f : files)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.field + "\"; filename=\"" +
                    f.fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + f.content + "\r\n";
        body += "--" + boundary + "--\r\n";
        return {body, "multipart/form-data; boundary=" + boundary};
    }

    Response postMultipart(const Fields& fields, const std::vector<UploadFile>& files,
                           const std::string& boundary = "----qvTestBoundary7d41a3") const {
        const auto [body, type] = multipart(fields, files, boundary);
        return run({{"REQUEST_METHOD", "POST"},
                    {"CONTENT_TYPE", type},
                    {"CONTENT_LENGTH", std::to_string(body.size())},
                    {"REMOTE_ADDR", "192.0.2.7"},
                    {"SERVER_ADDR", "192.0.2.1"}},
                   body);
    }

    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void spit(const fs::path& p, const std::string& data) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
    }

    // Every entry below the drive (paths and file contents), to show that a
    // request changed nothing.
    std::map<std::string, std::string> snapshot(const std::vector<std::string>& skip = {"inst/log"}) const {
        std::map<std::string, std::string> out;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const std::string rel = fs::relative(it->path(), root).string();
            bool skipped = false;
            for (const auto& s : skip)
                if (rel.rfind(s, 0) == 0) skipped = true;
            if (skipped) continue;
            out[rel] = it->is_symlink() ? "link" : it->is_regular_file() ? slurp(it->path()) : "dir";
        }
        return out;
    }
};

} // namespace qvsite
