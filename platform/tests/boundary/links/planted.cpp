// Calls the link check must find in an object, whatever the source looked
// like: the environment, a file opened behind a macro, the clock, the
// random device, the file system, a thread's sleep. Computing, formatting
// and allocating are left alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#define OPEN_IT(p) open(p, O_RDONLY)

int plantedLinks(const char* path, char* out, std::size_t n) {
    const char* home = std::getenv("HOME");
    const int fd = OPEN_IT(path);
    const auto now = std::chrono::steady_clock::now();
    std::random_device device;
    const bool there = std::filesystem::exists(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(n));
    const std::string text = std::to_string(fd);
    std::snprintf(out, n, "%s", text.c_str());
    std::memcpy(out, "x", 1);
    return int(now.time_since_epoch().count()) + (home != nullptr) + int(device()) + there;
}
