// File primitives over Windows paths ("C:\a\b.cfg"): open, write, read and
// close a file by number, move a file, delete files and empty folders.
//
// Failures carry the Windows file failure numbers of platform/winerr.h
// (52, 53, 55, 70, 75, 76).
//
// Writing is atomic: ioOpenFile4Write writes into a temporary file beside
// the target ("<name>.qvtmp"), and ioCloseFile puts it in place with one
// rename. Readers of the target see the old content or the new one, never a
// missing or a half-written file; a write that is abandoned (ioAbandonFile)
// leaves the target untouched.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A failure with its number and description (Windows file failure numbers
// for the file system), thrown by the first primitives below (they catch
// nothing; the calling operation handles and logs it).
struct NumberedError : std::runtime_error {
    int number;
    NumberedError(int n, const std::string& description) : std::runtime_error(description), number(n) {}
};

// Throws NumberedError(number) with the file failure number's description.
[[noreturn]] void ioRaise(int number);

// Opens path for writing with write access, denying other writers (a second
// writer of the same path fails with 70 while the first holds it); readers
// are never refused. What is written until ioCloseFile becomes the whole
// content of the file. Returns a file number (1 and up).
int ioOpenFile4Write(std::string_view path);

// Opens path for reading, denying nothing. Returns a file number.
int ioOpenFile4Read(std::string_view path);

// Closes the file. For a file opened for writing this flushes the content to
// disk and puts it in place of the target (the one step that changes what
// readers see).
void ioCloseFile(int fileNumber);

// Closes a file opened for writing without putting it in place: the target
// keeps its previous content (or stays missing). Never throws; for a file
// opened for reading it is ioCloseFile.
void ioAbandonFile(int fileNumber) noexcept;

// Writes the text (ANSI bytes) at the current position.
void ioPutString(int fileNumber, std::string_view text);

// Reads text.size() bytes into text (fewer at the end of the file: text is
// cut to what was read).
void ioGetString(int fileNumber, std::string& text);

// Length in bytes of an open file.
int64_t ioFileLength(int fileNumber);

// Copies the regular file source over target (an existing target is
// replaced atomically; a file is never copied onto itself: 70). Throws the
// failure as a numbered error.
void ioCopyOver(std::string_view source, std::string_view target);

// Moves a file: copies source over target (an existing target is replaced,
// atomically), then deletes source; with keepSource set the source stays (a
// copy). 0 moved, 1 failed (logged as "ioBackupFile": "SERV" for 52, 53, 55,
// "WARN" otherwise). A file is never copied onto itself (70).
int32_t ioBackupFile(std::string_view source, std::string_view target, bool keepSource = false);

// Deletes every file that matches path; its name part may hold "*" and "?".
// No match fails with 53. 0 deleted, 1 failed (logged as "ioDeleteFile" only
// when logFlag is non-zero: "SERV" for 52, 53, 55, "WARN" otherwise).
int32_t ioDeleteFile(std::string_view path, int16_t logFlag);

// Removes an empty folder. 0 removed, 1 failed (always logged as
// "ioDeleteDirectory": "SERV" for 52, 53, 55, 75, "WARN" otherwise; a folder
// that is not empty fails with 75, a missing one with 76).
int32_t ioDeleteDirectory(std::string_view folder);
