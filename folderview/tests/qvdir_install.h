// A throw-away installation for running qvdir.exe as the web server runs
// it: a root folder (reached through drive C: = "/") holding
//
//   inst/      installation directory (cfg\..., log)
//   cgi-bin/qv/ the program, wtslob.dll and the pointer file qvi\qvi.cfg
//   htdocs/    document root (qv, images\qv)
//   shares/    room for the folders that roots publish
//
// Configuration files are written through the store's own writer; the
// session stamps of a request are made as the logon program makes them.
#pragma once

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnWebSession.h"
#include "common/modQvIOCfg.h"
#include "platform/drives.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace qvdirtest {

namespace sfs = std::filesystem;

struct Response {
    std::string raw;     // standard output as written
    std::string header;  // up to the blank line
    std::string body;    // after it
    std::vector<std::string> lines;  // the body split at CR LF
    double cpuMs = 0;                // user + system time of the process
};

struct Stamps {
    std::string pts, lf;
};

inline std::string urlEncode(std::string_view v) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : v) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

inline std::string query(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string q;
    for (const auto& [k, v] : fields) {
        if (!q.empty()) q += '&';
        q += urlEncode(k) + "=" + urlEncode(v);
    }
    return q;
}

class Install {
public:
    // binDir holds qvdir.exe and wtslob.dll.
    explicit Install(const std::string& binDir, const std::string& tmpParent = "/tmp") {
        std::string tmpl = tmpParent + "/qvdirXXXXXX";
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        root_ = tmpl;
        for (const char* d : {"inst/cfg/general/backup", "inst/cfg/user/admin/backup",
                              "inst/cfg/user/admin/susp", "inst/cfg/user/user/backup",
                              "inst/cfg/user/user/susp", "inst/cfg/user/dadmin/backup",
                              "inst/cfg/user/anony/backup", "inst/cfg/root/backup",
                              "inst/cfg/perm/backup", "inst/log", "cgi-bin/qv/qvi",
                              "htdocs/qv", "htdocs/images/qv/qvimg", "shares"})
            sfs::create_directories(nat(d));
        for (const char* f : {"qvdir.exe", "wtslob.dll"})
            sfs::copy_file(binDir + "/" + f, nat(std::string("cgi-bin/qv/") + f),
                           sfs::copy_options::overwrite_existing);
        cmninstall::setForTest(win("inst") + "\\", win("htdocs") + "\\");
        writePointer(true);
        writeMain({});
        // The built-in administrator's file.
        write("cfg\\user\\dadmin", "qvadm", 1002, {"0", "00unused", "20240101", "eng"});
    }
    ~Install() {
        if (std::getenv("QV_KEEP_TEST_ROOT")) return;
        std::error_code ec;
        sfs::remove_all(root_, ec);
    }
    Install(const Install&) = delete;
    Install& operator=(const Install&) = delete;

    const std::string& root() const { return root_; }
    // The native path of a path below the root.
    std::string nat(std::string_view rel) const { return root_ + "/" + std::string(rel); }
    // Its Windows path (drive C: is "/").
    std::string win(std::string_view rel) const {
        return platform::toWindowsPath(nat(rel)).value_or("");
    }

    // The pointer file beside the program: the installation directory and,
    // when asked, the document root.
    void writePointer(bool withDocumentRoot) {
        CfgList header;
        const CfgList rows = withDocumentRoot ? CfgList{win("htdocs") + "\\"} : CfgList{};
        cmnCfgHeaderSet(header, 1008, 1, int16_t(rows.size()), "");
        if (iocCfgWriteFile(win(programDir_ + "/qvi"), "qvi", "cfg", header, {win("inst") + "\\"},
                            rows, 0) != 0)
            throw std::runtime_error("cannot write the pointer file");
    }
    // Moves the programs' folder (program, library, pointer file) to another
    // folder below the root, as a site whose scripts folder is not "qv".
    void moveProgramFolder(const std::string& rel) {
        sfs::create_directories(sfs::path(nat(rel)).parent_path());
        sfs::rename(nat(programDir_), nat(rel));
        programDir_ = rel;
    }
    // Everything the program logged so far.
    std::string logText() const {
        std::string all;
        for (const auto& e : sfs::directory_iterator(nat("inst/log"))) {
            std::ifstream in(e.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }

    // Writes <inst>\<folder>\<name>.cfg.
    void write(const std::string& folder, const std::string& name, int kind, CfgList props,
               CfgList rows = {}) {
        CfgList header;
        cmnCfgHeaderSet(header, kind, int16_t(props.size()), int16_t(rows.size()), "");
        if (iocCfgWriteFile(win("inst") + "\\" + folder, name, "cfg", header, props, rows, 0) != 0)
            throw std::runtime_error("cannot write " + folder + "\\" + name);
    }
    // The main configuration: every logon right set, English, the given
    // changes by property index.
    void writeMain(const std::map<int, std::string>& changes) {
        CfgList p = {"1", "1", "1", "1", "eng", "", "", "", "", "0", "60", "", ""};
        for (const auto& [i, v] : changes) p[size_t(i)] = v;
        write("cfg\\general", "quorvel", 1001, p);
    }
    // An administrator (type 1) or user (type 2) account.
    void account(int type, const std::string& id, bool home, const CfgList& permissions = {}) {
        write(type == 1 ? "cfg\\user\\admin" : "cfg\\user\\user", id, 1004,
              {id, std::to_string(type), "00secret", "20240101", "", "", "eng", home ? "1" : "0", ""},
              permissions);
    }
    void rootAlias(const std::string& alias, const std::string& winPath) {
        write("cfg\\root", alias, 1006, {alias, winPath, "1"});
    }
    void permission(const std::string& alias, const std::string& rootAlias, const std::string& sub,
                    const std::string& read, const std::string& write_,
                    const std::string& execute, const CfgList& users) {
        write("cfg\\perm", alias, 1007,
              {alias, rootAlias, sub, "1", "1", read, write_, execute, "0"}, users);
    }
    // Anonymous folders: root alias, sub-folder, Read of folders 1 to 3.
    void anonymous(const std::array<std::array<std::string, 3>, 3>& folders) {
        CfgList p = {"0", "3"};
        for (const auto& f : folders) {
            for (const std::string& v : {f[0], f[1], std::string("1"), std::string("1"), f[2],
                                         std::string("0"), std::string("0"), std::string("0")})
                p.push_back(v);
        }
        write("cfg\\user\\anony", "qvan", 1005, p);
    }

    // Fresh stamps for an account, as a logon hands them over.
    Stamps stamps(const std::string& ui, const std::string& ut) const {
        const double tick = ssnTickCount();
        return {ssnPageTimeStampText(tick), ssnHiddenTimeStampCreate(tick, ui, ut)};
    }

    // The request fields of a logged-on account with a folder address.
    std::vector<std::pair<std::string, std::string>> fields(
        const std::string& ui, const std::string& ut, const std::string& type = "",
        const std::string& id = "", const std::string& parent = "", const std::string& current = "") const {
        const Stamps s = stamps(ui, ut);
        return {{"pts", s.pts}, {"ui", ui},        {"ut", ut},           {"fcb", "13"},
                {"lf", s.lf},   {"lng", "eng"},    {"uuc", "0"},         {"dfdrttp", type},
                {"dfdrtpa", id}, {"dfdrpr", parent}, {"dfdrcn", current}, {"dfdrsk", ""}};
    }

    // Runs the program once with the query and CGI variables.
    Response run(const std::string& queryString, const std::map<std::string, std::string>& extra = {},
                 const std::string& method = "GET") const {
        std::map<std::string, std::string> env = {
            {"PATH", "/usr/bin:/bin"},   {"REQUEST_METHOD", method}, {"QUERY_STRING", queryString},
            {"REMOTE_ADDR", "127.0.0.1"}, {"SERVER_ADDR", "127.0.0.1"}, {"GATEWAY_INTERFACE", "CGI/1.1"},
        };
        if (const char* tz = std::getenv("TZ")) env["TZ"] = tz;
        for (const auto& [k, v] : extra) env[k] = v;
        Response r = spawnAndRead({nat(programDir_ + "/qvdir.exe")}, env);
        const size_t split = r.raw.find("\r\n\r\n");
        if (split != std::string::npos) {
            r.header = r.raw.substr(0, split + 2);
            r.body = r.raw.substr(split + 4);
            size_t from = 0;
            while (from < r.body.size()) {
                size_t end = r.body.find("\r\n", from);
                if (end == std::string::npos) end = r.body.size();
                r.lines.push_back(r.body.substr(from, end - from));
                from = end + 2;
            }
        }
        return r;
    }

    // Runs a program with the environment, its output read through a pipe
    // to the end, as a web server reads a CGI program's output; standard
    // input is the file named by input.
    static Response spawnAndRead(std::vector<std::string> argv,
                                 const std::map<std::string, std::string>& env,
                                 const std::string& input = "/dev/null") {
        std::vector<std::string> envText;
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        pid_t pid;
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            throw std::runtime_error("cannot start " + argv[0]);
        }
        Response r;
        std::vector<char> buf(1 << 20);
        ssize_t n;
        while ((n = read(out[0], buf.data(), buf.size())) > 0) {
            if (r.raw.capacity() < r.raw.size() + size_t(n)) r.raw.reserve(2 * (r.raw.size() + size_t(n)));
            r.raw.append(buf.data(), size_t(n));
        }
        close(out[0]);
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
        return r;
    }

private:
    std::string root_;
    std::string programDir_ = "cgi-bin/qv";
};

} // namespace qvdirtest
