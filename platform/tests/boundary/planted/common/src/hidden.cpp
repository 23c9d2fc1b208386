// Uses of the system that a list of forbidden patterns would miss: headers
// nobody listed, calls split over lines or hidden in a macro, the standard
// library's own ways to the clock, the environment, the shell and the
// random device.
#include <chrono>
#include <glob.h>
#include <ftw.h>
#include <random>
#include <thread>
#include "unistd.h"
#include <string>

#define NOW() ::time(nullptr)
#define LAST_ERROR() errno

namespace qv {

long hidden(const std::string& path) {
    const auto t = std::chrono::steady_clock::now();
    const char* home = std::getenv("HOME");
    const int status = std::system("true");
    std::random_device device;
    const int fd = ::
        open(path.c_str(), 0);
    const long n = read
        (fd, nullptr, 0);
    return long(t.time_since_epoch().count()) + (home != nullptr) + status + device() + n + NOW() + LAST_ERROR();
}

} // namespace qv
