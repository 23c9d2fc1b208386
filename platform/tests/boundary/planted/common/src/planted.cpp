// Uses of the system that the boundary check must find, and look-alikes it
// must leave alone. A comment may say open(), errno or /proc freely.
#include "platform/file.h"
#include <unistd.h>
#include <sys/stat.h>
#include <ctime>
#include <filesystem>

namespace qv {

struct Log {
    bool write(const char* text);  // a member of our own
    void close();
};

int planted(Log& log, platform::File& f, const char* path) {
    char buf[4];
    f.read(buf, sizeof buf);         // a member call
    log.close();
    wts::read(path);                 // a function of our own namespace
    const int fd = ::open(path, 0);
    if (fd < 0 && errno == EINTR) return 1;
    const char* dir = std::getenv("TMPDIR");
    const auto p = std::filesystem::path("/proc/self/exe");
    const long now = std::time(nullptr);
    const char* text = "read( and close( inside a string are words";
    return read(fd, buf, 1) + int(now) + (dir && text && !p.empty());
}

} // namespace qv
