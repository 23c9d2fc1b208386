#include "platform/stdio.h"

#include "internal.h"

#include <algorithm>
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
    if (!failed_ && used_ > 0 && !writeAllTo(fd_, buf_, used_)) failed_ = true;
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

std::size_t readFully(int fd, void* buf, std::size_t n) { return readUpTo(fd, buf, n); }

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

} // namespace platform
