#include "platform/stdio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdlib>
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
    std::size_t done = 0;
    while (!failed_ && done < used_) {
        const ssize_t n = ::write(fd_, buf_ + done, used_ - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            failed_ = true;
        }
    }
    used_ = 0;
    return !failed_;
}

void TextModeWriter::setBinary() {
    flush();
    binary_ = true;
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

std::size_t readFully(int fd, void* buf, std::size_t n) {
    auto* p = static_cast<char*>(buf);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, p + got, n - got);
        if (r > 0) {
            got += std::size_t(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return got;
}

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

} // namespace platform
