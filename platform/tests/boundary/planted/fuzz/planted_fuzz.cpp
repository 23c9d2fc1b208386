// Fuzz targets may look at their scratch files with the standard library,
// but reach the system only through the platform layer.
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

bool scratchLeft(const fs::path& p) {
    std::ifstream in(p);
    return fs::exists(p) && in.good();
}

int plantedStdin(const char* bytes) {
    const int fd = ::memfd_create("x", 0);
    ::setenv("QUERY_STRING", bytes, 1);
    return fd;
}
