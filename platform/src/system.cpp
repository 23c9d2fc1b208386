/*
 * Gives the program its kernel-backed services: random bytes and hex strings from getrandom, the
 * boot id read once from procfs and cached, and environment lookups and changes. randomHex builds
 * on randomBytes, and the other functions stand alone.
 */
#include "platform/system.h"

#include "internal.h"

#include <fcntl.h>
#include <sys/random.h>

#include <cstdlib>

namespace platform {

void randomBytes(void* buf, std::size_t n) {
    auto* p = static_cast<unsigned char*>(buf);
    std::size_t got = 0;
    while (got < n) {
        // getrandom may hand back fewer bytes than asked, so each pass fills only the remainder
        // starting at p + got.
        const ssize_t r = retryInterrupted([&] { return ::getrandom(p + got, n - got, 0); });
        // A zero or negative result ends the process rather than return a partly filled buffer.
        if (r <= 0) std::abort();
        got += std::size_t(r);
    }
}

std::string randomHex(std::size_t n) {
    static const char hex[] = "0123456789abcdef";
    std::string bytes(n, '\0');
    randomBytes(bytes.data(), n);
    std::string s;
    s.reserve(2 * n);
    for (unsigned char b : bytes) {
        // High nibble first: byte 0xA7 becomes "a7", so the string is always 2 * n characters.
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

const std::string& bootId() {
    // The lambda runs once, on the first call; a missing file leaves the id empty for the rest of
    // the run.
    static const std::string id = [] {
        std::string text;
        const File f = FileAccess::adopt(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
        if (f) {
            char buf[64];
            text.assign(buf, readUpTo(FileAccess::fd(f), buf, sizeof buf));
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }();
    return id;
}

std::optional<std::string> environment(const std::string& name) {
    const char* v = ::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

void setEnvironment(const std::string& name, std::string_view value) {
    // The value stops at its first NUL, as setenv would see it anyway.
    const std::string v(value.substr(0, value.find('\0')));
    ::setenv(name.c_str(), v.c_str(), 1);
}

void removeEnvironment(const std::string& name) { ::unsetenv(name.c_str()); }

} // namespace platform
