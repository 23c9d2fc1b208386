// A tiny CGI program for the end-to-end tests of the web server set-up: it
// answers with what a program of the installation sees of its environment.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

// "touch=<folder>" (relative to the program's folder): whether the program
// may make a file there.
std::string touch(const std::string& folder) {
    const std::string path = folder + "/qvprobe-touch.tmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return "ok";
}

int main() {
    const char* query = std::getenv("QUERY_STRING");
    if (query && std::strncmp(query, "touch=", 6) == 0) {
        std::printf("Content-Type: text/plain\r\n\r\ntouch=%s\n", touch(query + 6).c_str());
        return 0;
    }
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        names.push_back(entry.substr(0, entry.find('=')));
    }
    std::sort(names.begin(), names.end());

    std::string body = "euid=" + std::to_string(geteuid()) + "\n";
    char cwd[4096];
    body += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    for (const char* name : {"QUORVEL_DRIVES", "QUORVEL_ANSI_CODEPAGE", "REMOTE_ADDR",
                             "SERVER_ADDR", "SCRIPT_NAME", "QUERY_STRING", "REQUEST_METHOD"}) {
        const char* v = std::getenv(name);
        if (v) body += std::string(name) + "=" + v + "\n";
    }
    body += "names=";
    for (size_t i = 0; i < names.size(); ++i) body += (i ? "," : "") + names[i];
    body += "\n";

    std::printf("Content-Type: text/plain\r\n\r\n%s", body.c_str());
    return 0;
}
