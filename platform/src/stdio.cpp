#include "platform/stdio.h"

#include "internal.h"
#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <sys/sendfile.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

void TextModeWriter::write(std::string_view bytes) {
    if (failed_) return;
    if (binary_) {
        append(bytes.data(), bytes.size());
        return;
    }
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            append(bytes.data(), bytes.size());
            return;
        }
        append(bytes.data(), lf);
        append("\r\n", 2);
        bytes.remove_prefix(lf + 1);
    }
}

void TextModeWriter::append(const char* bytes, std::size_t n) {
    while (n > 0) {
        if (used_ == sizeof buf_) flush();
        const std::size_t room = std::min(n, sizeof buf_ - used_);
        std::memcpy(buf_ + used_, bytes, room);
        used_ += room;
        bytes += room;
        n -= room;
    }
}

bool TextModeWriter::flush() {
    if (!failed_ && used_ > 0 && !writeAllTo(fd_, buf_, used_)) failed_ = true;
    used_ = 0;
    return !failed_;
}

void TextModeWriter::setBinary() {
    flush();
    binary_ = true;
}

uint64_t TextModeWriter::sendFile(File& file, uint64_t count) {
    setBinary();
    if (failed_ || !file) return 0;
    const int in = FileAccess::fd(file);
    uint64_t sent = 0;
    bool kernel = true;
    while (sent < count && !failed_) {
        const std::size_t want = std::size_t(std::min<uint64_t>(count - sent, uint64_t(1) << 30));
        if (kernel) {
            const ssize_t n = ::sendfile(fd_, in, nullptr, want);
            if (n > 0) {
                sent += uint64_t(n);
                continue;
            }
            if (n == 0) break;
            if (errno == EINTR) continue;
            // Not between these two (an old kernel, an output that takes no
            // such writes): the rest goes through the buffer.
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                failed_ = true;
                break;
            }
            kernel = false;
        }
        const std::size_t n = file.read(buf_, std::min(want, sizeof buf_));
        if (n > 0 && !writeAllTo(fd_, buf_, n)) failed_ = true;
        else sent += n;
        if (n < std::min(want, sizeof buf_)) break;
    }
    return sent;
}

TextModeWriter& standardOutput() {
    // Never destroyed: output written by destructors late at exit still has
    // a stream to go to. Flushed by an exit handler.
    static TextModeWriter* out = [] {
        auto* w = new TextModeWriter(STDOUT_FILENO);
        std::atexit([] { standardOutput().flush(); });
        return w;
    }();
    return *out;
}

std::size_t readFully(int fd, void* buf, std::size_t n) { return readUpTo(fd, buf, n); }

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

namespace {

// The helper's stack: it runs a few system calls and waits.
alignas(64) char holderStack[16384];
pid_t holderParent = 0;

// Runs in the helper, which shares the program's memory (and its thread
// data): raw system calls only, nothing that could touch the program's
// state. It is killed when the program's process ends; a program that ended
// before the helper got here ends it at once.
int holdUntilParentEnds(void*) {
    ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::syscall(SYS_getppid) != holderParent) ::syscall(SYS_exit, 0);
    for (;;) ::syscall(SYS_pause);
}

} // namespace

void holdStandardHandlesUntilExit() {
    if (holderParent != 0) return;
    holderParent = ::getpid();
    // Memory, handle table and folders shared: the helper costs no copy, and
    // the handles close only when the last of the two processes ends. No
    // signal to the program when it ends (it is not the program's to wait
    // for: its new parent reaps it).
    const int flags = CLONE_VM | CLONE_FS | CLONE_FILES;
    if (::clone(holdUntilParentEnds, holderStack + sizeof holderStack, flags, nullptr) < 0) holderParent = 0;
}

} // namespace platform
