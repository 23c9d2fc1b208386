#include "common/modCmnLog.h"

#include "common/modQvCommon.h"

#include "platform/drives.h"
#include "platform/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>

namespace {

constexpr size_t kFlushAt = 5000;
constexpr off_t kFullFile = 500000;
constexpr int kFiles = 51;

struct LogState {
    std::string buffer;
    std::string context;
    std::string folder;
    std::string program;
};

LogState& state() {
    static LogState s;
    return s;
}

// Control characters are written as escapes, so that no text from a request
// can start a line of its own in the file.
void appendEscaped(std::string& out, std::string_view text) {
    for (unsigned char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
}

std::string programName() {
    LogState& s = state();
    if (s.program.empty()) s.program = platform::programName();
    if (s.program.empty()) s.program = "qv";
    return s.program;
}

std::string twoDigits(int n) {
    char b[4];
    std::snprintf(b, sizeof b, "%02d", n % 100);
    return b;
}

} // namespace

void logWrite(int32_t number, std::string_view description, std::string_view procedure,
              std::string_view level) {
    try {
        std::string up(level);
        for (auto& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (up == "INFO") return;

        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "[%04d/%02d/%02d %02d:%02d:%02d]  ", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        std::string line = stamp;
        appendEscaped(line, level);
        line += "  ";
        line += std::to_string(number);
        line += ", ";
        appendEscaped(line, description);
        line += ", ";
        appendEscaped(line, procedure);
        line += state().context;

        LogState& s = state();
        if (!cmnTrimBlanks(s.buffer).empty()) s.buffer += "\r\n" + line;
        else s.buffer = line;
        if (s.buffer.size() >= kFlushAt) logFlush();
    } catch (...) {
    }
}

void logContextSet(std::string_view userId, std::string_view clientAddress) {
    std::string ctx;
    if (!cmnTrimBlanks(clientAddress).empty()) {
        ctx += ", ";
        appendEscaped(ctx, clientAddress);
    }
    if (!cmnTrimBlanks(userId).empty()) {
        ctx += ", ";
        appendEscaped(ctx, userId);
    }
    state().context = ctx;
}

void logFolderSet(std::string_view folder) {
    state().folder = std::string(folder) + "\\";
}

std::string logFileNameGet() {
    const std::string base = state().folder + programName();
    for (int nn = 0; nn < kFiles; ++nn) {
        const std::string candidate = base + twoDigits(nn) + ".log";
        const auto native = platform::toNativePath(candidate);
        struct stat st;
        if (!native || ::stat(native->c_str(), &st) != 0 || st.st_size < kFullFile) return candidate;
    }
    const std::string first = base + "00.log";
    if (const auto native = platform::toNativePath(first)) ::unlink(native->c_str());
    return first;
}

void logFlush() {
    LogState& s = state();
    if (cmnTrimBlanks(s.buffer).empty()) return;
    const auto native = platform::toNativePath(logFileNameGet());
    if (!native) return;
    const int fd = ::open(native->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string out = s.buffer + "\r\n";
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (done == out.size()) s.buffer.clear();
}

namespace cmnlog {
const std::string& pendingBuffer() { return state().buffer; }
void setProgramName(std::string_view name) { state().program = std::string(name); }
void resetForTest() {
    const std::string program = state().program;
    state() = LogState{};
    state().program = program;
}
} // namespace cmnlog
