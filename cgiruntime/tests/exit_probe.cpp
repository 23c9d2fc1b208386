// A CGI program that ends slowly after its output: before it prints its
// page it maps a file through many handles of their own (QV_EXIT_PROBE_FILE,
// QV_EXIT_PROBE_MAPS times), which the system releases only while the
// process ends, after its handles have closed.
#include "wtslob.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

int main() {
    const char* file = std::getenv("QV_EXIT_PROBE_FILE");
    const int maps = std::atoi(std::getenv("QV_EXIT_PROBE_MAPS") ? std::getenv("QV_EXIT_PROBE_MAPS") : "0");
    for (int i = 0; file && i < maps; ++i) {
        const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 2;
        if (::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED) return 3;
        ::close(fd);
    }
    wts::cprint("probe done");
    return 0;
}
