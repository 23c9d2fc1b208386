#include "fuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <memory>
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

const fs::path& scratch(const std::string& name) {
    struct Folder {
        fs::path path;
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static std::map<std::string, std::unique_ptr<Folder>> folders;
    auto& f = folders[name];
    if (!f) {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / ("qvfuzz-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) fail("mkdtemp");
        f = std::make_unique<Folder>();
        f->path = tmpl;
    }
    return f->path;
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
