/*
 * Buffers log lines in memory and appends them to numbered files in a set folder. logWrite formats
 * each line from a time stamp, level, number, description, procedure and the context from
 * logContextSet, then adds it to the buffer, flushing once the buffer reaches kFlushAt bytes.
 * logFlush appends the whole buffer to the file logFileNameGet picks and clears the buffer only on
 * success. Files are named after the program plus two digits, 00 to 50.
 */
#include "common/modCmnLog.h"

#include "common/modQvCommon.h"

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/program.h"
#include "wtstext.hpp"

#include <cstdio>

namespace {

// kFlushAt counts buffer bytes; kFullFile is the file size at which the next name is tried; kFiles
// gives names 00 through 50.
constexpr size_t kFlushAt = 5000;
constexpr uint64_t kFullFile = 500000;
constexpr int kFiles = 51;

struct LogState {
    std::string buffer;
    std::string context;
    std::string folder;
    std::string program;
    uint64_t written = 0;  // lines appended to log files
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
    // Used when the platform gives no name; the result is kept after the first call.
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
        // INFO lines are dropped in any letter case.
        if (wts::upper(level) == "INFO") return;

        const std::tm tm = platform::localTime(platform::nowSeconds());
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
        // Lines are joined by CRLF; a buffer holding only blanks is replaced rather than extended.
        if (!cmnTrimBlanks(s.buffer).empty()) s.buffer += "\r\n" + line;
        else s.buffer = line;
        if (s.buffer.size() >= kFlushAt) logFlush();
    } catch (...) {
    }
}

// Every later line ends with ", address, user", and each part is left out when blank.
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
    // Picks the first name that does not exist or is under kFullFile bytes. When all 51 are full,
    // the 00 file is removed and reused, so logging wraps around.
    for (int nn = 0; nn < kFiles; ++nn) {
        const std::string candidate = base + twoDigits(nn) + ".log";
        const auto size = platform::fs::appendableSize(candidate);
        // Something other than a regular file at the name is not passed
        // over: the append refuses it and the lines stay pending.
        if (!size || *size < kFullFile) return candidate;
    }
    const std::string first = base + "00.log";
    platform::fs::removeEntry(first);
    return first;
}

void logFlush() {
    LogState& s = state();
    if (cmnTrimBlanks(s.buffer).empty()) return;
    // Never through a link planted in place of the log file, never waiting
    // on a FIFO.
    platform::File f = platform::fs::openForAppend(logFileNameGet());
    // On any failure the buffer is kept and written again at the next flush.
    if (f && f.write(s.buffer + "\r\n") && f.close()) {
        uint64_t lines = 1;
        // The line count is the number of CRLF separators plus one; the final CRLF written is not
        // in the buffer.
        for (size_t at = 0; (at = s.buffer.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        s.written += lines;
        s.buffer.clear();
    }
}

uint64_t logLinesWritten() { return state().written; }

namespace cmnlog {
const std::string& pendingBuffer() { return state().buffer; }
void setProgramName(std::string_view name) { state().program = std::string(name); }
// The program name and written-line count survive the reset.
void resetForTest() {
    const std::string program = state().program;
    const uint64_t written = state().written;
    state() = LogState{};
    state().program = program;
    state().written = written;
}
} // namespace cmnlog
