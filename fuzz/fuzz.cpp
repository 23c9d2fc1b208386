#include "fuzz.h"

#include "platform/file.h"
#include "platform/system.h"

#include <map>
#include <system_error>

namespace qvfuzz {

namespace fs = std::filesystem;

void setStdin(std::string_view bytes) {
    if (!platform::setStandardInput(bytes)) fail("stdin");
}

namespace {

struct Area {
    fs::path path;
    Area() {
        // A deep check gives each of its runs a folder of its own, so that
        // two checks on one machine never clear each other's scratch.
        const auto parent = platform::environment("QV_FUZZ_SCRATCH");
        path = platform::fs::createUniqueFolder(parent && !parent->empty() ? *parent : platform::fs::scratchParent(),
                                                "qvfuzz");
        if (path.empty()) fail("scratch area");
        // A short drive root keeps the programs' case-insensitive path
        // lookups to these few folders.
        platform::setEnvironment("QUORVEL_DRIVES", "C=" + path.string());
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
