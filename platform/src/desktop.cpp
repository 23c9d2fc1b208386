#include "platform/desktop.h"

#include "internal.h"
#include "platform/drives.h"
#include "platform/fs.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace platform {

std::string folderPickerStart() { return "/"; }

int openWithDesktop(std::string_view address) {
    const std::string arg(address);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace platform

namespace platform::fs {

using namespace detail;

namespace {

// The regular file at the end of the path (never through a link, never
// waiting on a FIFO), its status into st; empty when there is none.
File openRegularNoFollow(std::string_view winPath, struct ::stat& st) {
    const auto native = toNativePath(winPath);
    if (!native) return {};
    WinError ignored;
    return openRegular(*native, st, ignored);
}

} // namespace

bool hasRunBit(std::string_view winPath) {
    struct ::stat st {};
    return openRegularNoFollow(winPath, st) && (st.st_mode & S_IXUSR);
}

WinError setRunBit(std::string_view winPath, bool on) {
    struct ::stat st {};
    const File f = openRegularNoFollow(winPath, st);
    if (!f) return winError(kFileNotFound);
    mode_t mode = st.st_mode & 07777 & ~mode_t(S_IXUSR | S_IXGRP | S_IXOTH);
    if (on) {
        if (mode & S_IRUSR) mode |= S_IXUSR;
        if (mode & S_IRGRP) mode |= S_IXGRP;
        if (mode & S_IROTH) mode |= S_IXOTH;
    }
    if (::fchmod(FileAccess::fd(f), mode) != 0) return winErrorFromErrno(errno);
    return {};
}

} // namespace platform::fs
