#include "fuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <system_error>

namespace qvfuzz {

namespace fs = std::filesystem;

void setStdin(std::string_view bytes) {
    static int fd = -1;
    if (fd < 0) fd = ::memfd_create("qvfuzz-stdin", 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) fail("memfd");
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (w <= 0) fail("memfd write");
        done += size_t(w);
    }
    if (::dup2(fd, 0) < 0 || ::lseek(0, 0, SEEK_SET) != 0) fail("stdin");
}

namespace {

struct Area {
    fs::path path;
    Area() {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "qvfuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) fail("mkdtemp");
        path = tmpl;
        // A short drive root keeps the programs' case-insensitive path
        // lookups to these few folders.
        ::setenv("QUORVEL_DRIVES", ("C=" + path.string()).c_str(), 1);
    }
    ~Area() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const Area& area() {
    static const Area a;
    return a;
}

} // namespace

const fs::path& scratch(const std::string& name) {
    static std::map<std::string, fs::path> folders;
    auto& f = folders[name];
    if (f.empty()) {
        f = area().path / name;
        fs::create_directories(f);
    }
    return f;
}

void setEnv(const char* name, std::string_view value) {
    const std::string v(value.substr(0, value.find('\0')));
    ::setenv(name, v.c_str(), 1);
}

size_t entriesBelow(const fs::path& folder) {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) ++n;
    return n;
}

} // namespace qvfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)qvfuzz::area();
    return 0;
}
