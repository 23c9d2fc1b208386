// Open files and the ways the programs create, replace, append to and read
// them, over Windows paths ("C:\a\b", ANSI bytes) mapped through the drive
// table.
//
// Every file the programs write is either created under a fresh name that
// no other entry holds (exclusively, never through a link), or opened
// refusing a link at the end of its path. Every file they read is opened
// without waiting (a FIFO or a device never blocks the process) and must be
// a regular file.
#pragma once

#include "platform/winerr.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// An open file that closes itself.
class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    explicit operator bool() const { return fd_ >= 0; }

    // Reads up to n bytes, fewer only at the end of the file or on a
    // failure (failed() tells them apart). Interrupted reads are resumed.
    std::size_t read(void* buf, std::size_t n);
    // Appends the rest of the file to out. False on a failure.
    bool readAll(std::string& out);
    // Writes every byte. False on a failure.
    bool write(std::string_view bytes);
    // The file's size in bytes; -1 when it cannot be read.
    int64_t size() const;
    // Flushes the file's data to the disk.
    bool sync();
    // Closes the file; false when the system reports a failure (written
    // data may then be lost). Closing a closed file does nothing.
    bool close();

    // The last failure of an operation on this file, as Windows numbers it
    // (ok() when there was none), and the system's own words for it.
    const WinError& error() const { return error_; }
    const std::string& systemMessage() const { return message_; }
    bool failed() const { return !error_.ok(); }

private:
    friend struct FileAccess;
    explicit File(int fd) : fd_(fd) {}
    void fail(int err);

    int fd_ = -1;
    WinError error_;
    std::string message_;
};

// Standard input, read raw: up to n bytes, fewer only at its end.
std::size_t readStandardInput(void* buf, std::size_t n);
// The same, but content with fewer than most bytes once it has at least
// least of them (or the input ended): for reading large blocks without
// waiting for bytes that a slow writer has not sent yet.
std::size_t readStandardInput(void* buf, std::size_t least, std::size_t most);

// Lets the sender of standard input run up to `bytes` ahead of the reader
// where standard input is a pipe (a long body then arrives in fewer, larger
// reads while the reader writes out what it has). Nothing happens otherwise.
void widenStandardInput(std::size_t bytes);

// Makes standard input read exactly these bytes from the start (a file in
// memory, reused by the next call). False when the system gives no such
// file. For programs that feed a request to their own reader (fuzzing).
bool setStandardInput(std::string_view bytes);

// The system's words for the last failure of one of the functions below
// that report a WinError (for log lines that name the cause).
std::string lastSystemMessage();

} // namespace platform

namespace platform::fs {

// Opens a regular file for reading. Never waits for a writer (a FIFO is
// refused like any other entry that is not a regular file), never follows a
// link at the end of the path unless followLink is set. An empty File with
// *err set (when given) on failure: 53/76 when missing, 75 for a folder, 53
// for a link or another system entry, 70 when it may not be read.
File openForReading(std::string_view winPath, WinError* err = nullptr, bool followLink = false);
// openForReading of a bare name (fs::isBareName) in the process's current
// folder (fs::InHeldFolder): looked up there as a path's last part is (any
// letter case, no trailing blanks or dots), never through a link. 52 for a
// text that is no bare name or no valid name.
File openInCurrentFolder(std::string_view bareName, WinError* err = nullptr);

// Opens a file for appending, creating it (mode 0644 less the process's
// mask) when missing. Refuses a link at the end of the path and anything
// that is not a regular file (75), never waits for a reader.
File openForAppend(std::string_view winPath, WinError* err = nullptr);

// Puts a new file with the given bytes and mode (the exact permission bits,
// whatever the process's mask) under the path, whole or not at all, and
// flushes it and its folder to the disk. Never replaces anything: 58 when
// the name exists (exactly as given; the caller owns the folder's names).
WinError createNewFile(std::string_view winPath, std::string_view data, unsigned mode);

// True when both paths name the same existing file (links followed).
bool sameFile(std::string_view winA, std::string_view winB);

// Removes the entry at the end of the path (never what a link there points
// to), whatever its permission bits. 53/76 when missing.
WinError removeEntry(std::string_view winPath);

// Replaces a file whole, atomically: the content goes into a new file with
// a fresh name in the same folder, which is flushed to the disk and then
// renamed over the target, and the folder is flushed. Readers of the target
// see the old content or the new one, never a missing or a partial file.
// Only one writer at a time works on a path: a second one is refused with
// 70 until the first has committed or abandoned. An abandoned or
// interrupted replacement leaves the target as it was.
class Replacement {
public:
    Replacement() = default;
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { abandon(); }

    // Starts replacing (or creating) the file at winPath. An existing file
    // keeps its permission bits, and its owner and group as far as the
    // process may give them (only a privileged one gives a file away); a new
    // one gets 0644 less the process's mask. 75 when the path names a folder, a link, another system entry
    // or a read-only file; 76 when its folder is missing; 70 while another
    // writer holds the path; 52 when the name is too long for the file
    // system to hold the new content beside it under a name of its own.
    WinError begin(std::string_view winPath);
    // Writes at the end of the new content. False on a failure.
    bool write(std::string_view bytes);
    // Puts the new content in place. The replacement is over either way.
    WinError commit();
    // Drops the new content; the target stays as it was.
    void abandon() noexcept;
    bool active() const { return bool(temp_); }
    const WinError& error() const { return temp_ ? temp_.error() : error_; }

private:
    File claim_;            // the writers' claim on the target, held to the end
    std::string claimPath_; // native
    File temp_;             // the new content
    std::string tempPath_;  // native; empty while the new content has no name
    std::string target_;    // native
    std::string folder_;    // native
    WinError error_;
};

// Removes what replacements in the folder left behind when their writers
// ended before finishing (their names: worknames.h): claims whose lock no
// live writer holds, and named copies of new content whose target's claim
// no live writer holds. What a live writer holds stays. The number of
// entries removed.
int sweepStaleReplacements(std::string_view winFolder);
// The same for the targets that ownTarget (given a target's name on disk,
// in ANSI) takes for its caller's own: the claims and copies of every
// other name stay, whatever they look like.
int sweepStaleReplacements(std::string_view winFolder, const std::function<bool(std::string_view)>& ownTarget);

namespace detail {
struct NewEntry;
} // namespace detail

// A writer's upload spool: a file that only this process can reach, in a
// given folder. Where the file system allows it the file has no name at all
// until it is saved, so nothing is left behind when the process ends in any
// way; elsewhere it has a fresh random name, is removed when the spool goes,
// and the spools of processes that ended without removing theirs are swept
// when the next spool is made in the folder.
class SpoolFile {
public:
    SpoolFile() = default;
    SpoolFile(SpoolFile&& other) noexcept;
    SpoolFile& operator=(SpoolFile&& other) noexcept;
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    ~SpoolFile() { discard(); }

    // Makes a spool in a folder given as a Windows path, or, when winFolder
    // is empty, in the system's temporary folder.
    static SpoolFile create(std::string_view winFolder, WinError* err = nullptr);

    explicit operator bool() const { return bool(file_); }
    bool write(std::string_view bytes) { return file_.write(bytes); }
    // Gives the spool's bytes the path as a new file with the permissions of
    // any new file of the process: never replaces anything (in any letter
    // case), follows the name rules of createFolder and rename. Across file
    // systems the bytes are copied into a file that no listing shows, which
    // takes the name only when it is whole (as a paste's copy): an ended
    // process leaves the name free, never a part of the file under it. The
    // spool is gone afterwards on success.
    WinError saveAs(std::string_view winTarget);
    // saveAs for a bare name (fs::isBareName) in the process's current
    // folder (fs::InHeldFolder), with the same rules; the name is given
    // there, never through a path. 52 for a text that is no bare name.
    WinError saveInCurrentFolder(std::string_view bareName);
    // Removes the spool (and its name, if it has one).
    void discard() noexcept;

private:
    // saveAs for a target already looked up.
    WinError saveTo(const detail::NewEntry& target);

    File file_;
    std::string named_;   // native name of a named spool; empty when unnamed
    std::string folder_;  // native folder
};

// Where short-lived scratch folders go (a native path): a file system in
// memory where the system has one, else the system's temporary folder.
std::string scratchParent();

// Makes a new folder named prefix, "-" and random letters in a native
// folder, open to every user for reading (programs under test may run as
// another user). Its native path; "" when it cannot be made.
std::string createUniqueFolder(const std::string& nativeParent, std::string_view prefix);

// For the tests of what happens on a file system that cannot hold unnamed
// files: spools, replacements and new files then take named temporary files.
void forceNamedFilesForTest(bool on);

} // namespace platform::fs
