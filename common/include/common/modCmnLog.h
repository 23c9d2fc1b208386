// The per-process log: lines gathered in memory and appended to the
// program's rotating log files <folder>\<program>NN.log (NN 00..50).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Adds one line; "INFO" (any letter case) is dropped. Flushes at 5000
// characters. Never fails.
void logWrite(int32_t number, std::string_view description, std::string_view procedure,
              std::string_view level);

// Context appended to every line: ", <client address>[, <user id>]".
void logContextSet(std::string_view userId, std::string_view clientAddress);

// Sets the log folder (a Windows path, without trailing "\").
void logFolderSet(std::string_view folder);

// The Windows path of the file the next flush appends to (may delete file
// 00 when all 51 files are full).
std::string logFileNameGet();

// Appends the buffer to the log file and empties it.
void logFlush();

// How many lines the flushes of this process have put into log files so
// far (lines still pending, or lost to a failed flush, do not count).
uint64_t logLinesWritten();

// Logs a caught failure; call it inside a catch block: the exception's text
// (or "Unexpected failure"), the operation's name and the level.
inline void cmnLogCaught(const char* procedure, const char* level = "WARN") {
    const char* what = "Unexpected failure";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    logWrite(1, what, procedure, level);
}

namespace cmnlog {
// For tests: the pending buffer, the program name used in file names, and a
// way to start afresh.
const std::string& pendingBuffer();
void setProgramName(std::string_view name);
void resetForTest();
}
