// What the sources of the platform layer share among themselves: the
// descriptor inside a File, the one read and write loop, and the path steps
// of the file system functions.
#pragma once

#include "platform/file.h"
#include "platform/fs.h"
#include "platform/winerr.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct FileAccess {
    static int fd(const File& f) { return f.fd_; }
    // Takes over a descriptor (-1 gives an empty File).
    static File adopt(int fd) { return File(fd); }
};

// Calls f until it is not interrupted by a signal (a result of -1 with
// errno EINTR): the one retry loop of the layer.
template <class F>
auto retryInterrupted(F f) {
    for (;;) {
        const auto r = f();
        if (!(r == -1 && errno == EINTR)) return r;
    }
}

// Writes every byte to a descriptor, resuming interrupted writes. False on
// a failure, with errno set.
bool writeAllTo(int fd, const void* data, std::size_t n);

// Reads up to n bytes, fewer only at the end or on a failure (*err, when
// given, is then the errno value; 0 otherwise). Interrupted reads resume.
std::size_t readUpTo(int fd, void* buf, std::size_t n, int* err = nullptr);

// Records the system's words for a failure, for lastSystemMessage().
void noteFailure(int err);

// A failure of the system (an errno value) as its Windows number, its words
// recorded for lastSystemMessage().
inline WinError failureFromErrno(int err, bool missingIsFolder = false) {
    noteFailure(err);
    return winErrorFromErrno(err, missingIsFolder);
}

} // namespace platform

namespace platform::fs::detail {

std::string nativeParent(const std::string& native);
std::string nativeBase(const std::string& native);

// The last named part of a Windows path (trailing separators ignored); empty
// for a drive alone.
std::string_view lastPart(std::string_view win);

bool isFolder(const std::string& native);

// True when the Windows path names a drive's root (native: its native path).
bool isDriveRoot(std::string_view win, const std::string& native);

// The real location of a native path (every link on the way followed);
// null when it cannot be told (a loop, a part that cannot be read).
std::optional<RealLocation> realOfNative(const std::string& native);

// A missing entry: 76 when its folder is missing too, 53 otherwise.
WinError missing(const std::string& native);

// A path about to receive a new entry: its native form, and the checks that
// every creation shares (a good name, an existing folder above it).
struct NewEntry {
    std::string native;    // parent + the name as stored (without trailing blanks and dots)
    std::string parent;
    std::string name;      // native (UTF-8) spelling of the stored name
    std::string resolved;  // the path as looked up: an entry of that name in
                           // another letter case is found under its own spelling
};
// checkParent false leaves the test that the folder exists to the call that
// makes the entry (a missing folder fails it with 76).
WinError prepareNew(std::string_view win, NewEntry& out, bool checkParent = true);
// prepareNew for a bare name (fs::isBareName) in the process's current
// folder ("." and the names in it, never a path from the root): 52 for a
// text that is no bare name or no valid name.
WinError prepareNewInCurrentFolder(std::string_view bareName, NewEntry& out);

// The native path ("./" and the name as the folder lists it, in any letter
// case) of a bare name in the process's current folder; null for a text
// that is no bare name or no valid name.
std::optional<std::string> inCurrentFolder(std::string_view bareName);

// True when an entry of the new entry's name exists in any letter case.
bool taken(std::string_view win, struct ::stat* st = nullptr);

// Read-only: no write permission bit, or the process may not write it.
bool readOnly(const std::string& native, const struct ::stat& st);

// Opens a regular file for reading without waiting on a FIFO and, unless
// followLink is set, never through a link at the end of the path; st
// receives its status. An empty File with err set on failure.
File openRegular(const std::string& native, struct ::stat& st, WinError& err, bool followLink = false);

// The process's file creation mask (the bits a new file is made without).
mode_t processMask();

// Puts a copy of the open regular file in (st: its status) at target in the
// native folder parent, whole or not at all: the bytes go into a file that
// no listing shows, which takes the target's name only when it is
// complete. Never replaces anything: 58 when the name is taken meanwhile.
// Keeps the date and the permission bits (less the process's mask).
WinError putCopy(const File& in, const struct ::stat& st, const std::string& parent, const std::string& target);

// Puts a new file with the bytes and exactly the permission bits mode at
// the native path, whole or not at all, flushed to the disk (createNewFile
// for a path already looked up). 58 when the name is taken.
WinError putNewFile(const std::string& native, std::string_view data, unsigned mode);

// The same for any content: the whole of the open regular file in (from its
// start) at target, with exactly the permission bits mode, and the date
// modified when given (else the time of writing). 58 when the name is taken.
WinError putWhole(const File& in, unsigned mode, const struct timespec* modified, const std::string& parent,
                  const std::string& target);

} // namespace platform::fs::detail
