#include "platform/desktop.h"

#include "platform/fs.h"

#include <fcntl.h>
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

namespace {

// An open descriptor of the regular file at the end of the path, or -1.
int openRegularNoFollow(std::string_view winPath) {
    const std::string native = nativePath(winPath);
    if (native.empty()) return -1;
    const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool hasRunBit(std::string_view winPath) {
    const int fd = openRegularNoFollow(winPath);
    if (fd < 0) return false;
    struct stat st{};
    const bool runnable = ::fstat(fd, &st) == 0 && (st.st_mode & S_IXUSR);
    ::close(fd);
    return runnable;
}

WinError setRunBit(std::string_view winPath, bool on) {
    const int fd = openRegularNoFollow(winPath);
    if (fd < 0) return winError(kFileNotFound);
    struct stat st{};
    WinError result;
    if (::fstat(fd, &st) != 0) {
        result = winErrorFromErrno(errno);
    } else {
        mode_t mode = st.st_mode & 07777 & ~mode_t(S_IXUSR | S_IXGRP | S_IXOTH);
        if (on) {
            if (mode & S_IRUSR) mode |= S_IXUSR;
            if (mode & S_IRGRP) mode |= S_IXGRP;
            if (mode & S_IROTH) mode |= S_IXOTH;
        }
        if (::fchmod(fd, mode) != 0) result = winErrorFromErrno(errno);
    }
    ::close(fd);
    return result;
}

} // namespace platform::fs
