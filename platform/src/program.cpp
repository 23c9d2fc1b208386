/*
 * Finds the running program by resolving /proc/self/exe, and gives its folder as a native path or
 * as a Windows-style path, and its name without the extension.
 */
#include "platform/program.h"

#include "platform/drives.h"

#include <climits>
#include <cstdlib>

namespace platform {
namespace {

std::string executablePath() {
    char buf[PATH_MAX];
    if (!::realpath("/proc/self/exe", buf)) return {};
    return buf;
}

} // namespace

std::string programNativeFolder() {
    const std::string exe = executablePath();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    // A program directly in / gives "/" rather than an empty folder.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string programFolder() {
    const std::string native = programNativeFolder();
    if (native.empty()) return {};
    std::string win = toWindowsPath(native).value_or("");
    if (win.size() == 3 && win[2] == '\\') win.pop_back();  // "C:\" -> "C:"
    return win;
}

std::string programName() {
    std::string name = executablePath();
    name = name.substr(name.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // With dot > 0, a name that starts with a dot, such as ".tool", stays whole; "app.bin" gives
    // "app".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

} // namespace platform
