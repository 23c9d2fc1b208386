/*
 * Gives open files small integer numbers, kept in a static map, and builds copy, backup and delete
 * operations on those numbers. A file opened for writing holds a platform Replacement that is
 * begun at open and committed in ioCloseFile; ioAbandonFile drops the number without committing. A
 * file opened for reading holds a platform File. The low-level calls throw NumberedError, while
 * ioBackupFile, ioDeleteFile and ioDeleteDirectory catch, log and return 1.
 */
#include "common/modQvIO.h"

#include "common/modCmnLog.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/winerr.h"

#include <map>
#include <vector>

namespace {

// A file open by number: a replacement being written, or a file being read.
struct OpenFile {
    // Tells which of the two members below is in use.
    bool forWrite = false;
    platform::fs::Replacement replacement;  // writing
    platform::File file;                    // reading
};

// Ordered by number, which freeNumber relies on.
std::map<int, OpenFile>& openFiles() {
    static std::map<int, OpenFile> files;
    return files;
}

[[noreturn]] void raiseWin(const platform::WinError& e) { throw NumberedError(e.number, e.description); }

// Lowest unused number starting at 1, found by walking the sorted keys while they run 1, 2, 3 and
// so on. With {1, 2, 4} it returns 3, and with no open files it returns 1. It never returns 0,
// which callers use for "no file".
int freeNumber() {
    int n = 1;
    for (const auto& [num, f] : openFiles()) {
        if (num != n) break;
        ++n;
    }
    return n;
}

OpenFile& fileOf(int fileNumber) {
    auto it = openFiles().find(fileNumber);
    // An unknown number raises the bad-file-name error.
    if (it == openFiles().end()) ioRaise(platform::kBadFileName);
    return it->second;
}

const char* levelFor(int number, std::initializer_list<int> serv) {
    for (int s : serv)
        if (s == number) return "SERV";
    return "WARN";
}

void logIoError(const NumberedError& e, const char* procedure, std::initializer_list<int> serv) {
    logWrite(e.number, e.what(), procedure, levelFor(e.number, serv));
}

} // namespace

// Reads the whole source into memory, then writes it through a replacement of the target. If any
// step fails, both open numbers are abandoned, so the target is never committed, and the exception
// is rethrown. The source is opened before the same-file test.
void ioCopyOver(std::string_view source, std::string_view target) {
    const int in = ioOpenFile4Read(source);
    try {
        // A file cannot be copied onto itself.
        if (platform::fs::sameFile(source, target)) ioRaise(platform::kPermissionDenied);
        // The size comes from the opened file. ioGetString shrinks content to the bytes actually
        // read.
        std::string content(size_t(ioFileLength(in)), '\0');
        ioGetString(in, content);
        const int out = ioOpenFile4Write(target);
        try {
            ioPutString(out, content);
            ioCloseFile(out);
        } catch (...) {
            ioAbandonFile(out);
            throw;
        }
    } catch (...) {
        ioAbandonFile(in);
        throw;
    }
    // On success the source is closed only after the target has been committed.
    ioCloseFile(in);
}

void ioRaise(int number) { throw NumberedError(number, platform::winErrorDescription(number)); }

int ioOpenFile4Write(std::string_view path) {
    OpenFile f;
    f.forWrite = true;
    // The replacement is begun before a number is taken, so a failed begin leaves no entry in the
    // table.
    if (const platform::WinError e = f.replacement.begin(path); !e.ok()) raiseWin(e);
    const int n = freeNumber();
    openFiles()[n] = std::move(f);
    return n;
}

int ioOpenFile4Read(std::string_view path) {
    OpenFile f;
    platform::WinError e;
    // A path that cannot be turned into a native path is refused with the bad-file-name error.
    if (!platform::toNativePathLexical(path)) ioRaise(platform::kBadFileName);
    f.file = platform::fs::openForReading(path, &e);
    // A missing file is "file not found" whether or not its folder exists.
    if (!f.file) raiseWin(e.number == platform::kPathNotFound ? platform::winError(platform::kFileNotFound) : e);
    const int n = freeNumber();
    openFiles()[n] = std::move(f);
    return n;
}

void ioCloseFile(int fileNumber) {
    // The entry is moved out and erased before the commit, so the number is freed even when the
    // commit throws.
    OpenFile f = std::move(fileOf(fileNumber));
    openFiles().erase(fileNumber);
    if (!f.forWrite) return;
    // The writers' claim is let go only after the new content is in place,
    // so no other writer can start on the file that is being put in place.
    if (const platform::WinError e = f.replacement.commit(); !e.ok()) raiseWin(e);
}

// Unknown numbers are ignored. abandon is called for read entries too.
void ioAbandonFile(int fileNumber) noexcept {
    auto it = openFiles().find(fileNumber);
    if (it == openFiles().end()) return;
    OpenFile f = std::move(it->second);
    openFiles().erase(it);
    f.replacement.abandon();
}

void ioPutString(int fileNumber, std::string_view text) {
    OpenFile& f = fileOf(fileNumber);
    // Writing to a number that was opened for reading raises the bad-file-name error.
    if (!f.forWrite) ioRaise(platform::kBadFileName);
    if (!f.replacement.write(text)) raiseWin(f.replacement.error());
}

void ioGetString(int fileNumber, std::string& text) {
    OpenFile& f = fileOf(fileNumber);
    if (f.forWrite) ioRaise(platform::kBadFileName);
    // Reads at most text.size() bytes, so the caller sizes text first. text is then cut to the
    // count actually read.
    text.resize(f.file.read(text.data(), text.size()));
    if (f.file.failed()) raiseWin(f.file.error());
}

int64_t ioFileLength(int fileNumber) {
    OpenFile& f = fileOf(fileNumber);
    // Write numbers give -1, so asking for the length of a write number raises, as does a negative
    // size from a read file.
    const int64_t size = f.forWrite ? -1 : f.file.size();
    if (size < 0) ioRaise(platform::kBadFileName);
    return size;
}

// Copies, then removes the source unless keepSource is set. Returns 0 on success and 1 on any
// failure. Numbers 52, 53 and 55 are logged at SERV; exceptions that are not numbered are logged
// as 51.
int32_t ioBackupFile(std::string_view source, std::string_view target, bool keepSource) {
    try {
        ioCopyOver(source, target);
        if (!keepSource) {
            if (const platform::WinError e = platform::fs::removeEntry(source); !e.ok()) raiseWin(e);
        }
        return 0;
    } catch (const NumberedError& e) {
        logIoError(e, "ioBackupFile", {52, 53, 55});
    } catch (const std::exception& e) {
        logWrite(51, e.what(), "ioBackupFile", "WARN");
    }
    return 1;
}

// Wildcards count only in the last part. With none, that one file is deleted. With wildcards, each
// matching file is deleted and folders are skipped. The first failed deletion stops the loop and
// leaves the earlier ones deleted, and no match at all raises file-not-found. A logFlag of 0
// silences all logging.
int32_t ioDeleteFile(std::string_view path, int16_t logFlag) {
    try {
        const size_t cut = path.rfind('\\');
        const std::string_view namePart = cut == std::string_view::npos ? path : path.substr(cut + 1);
        if (namePart.find_first_of("*?") == std::string_view::npos) {
            const platform::WinError e = platform::fs::deleteFile(path);
            if (!e.ok()) raiseWin(e);
            return 0;
        }
        // A wildcard name with no folder before it is refused.
        if (cut == std::string_view::npos) ioRaise(platform::kBadFileName);
        const std::string folder(path.substr(0, cut));
        std::vector<platform::fs::EntryInfo> entries;
        const platform::WinError listed = platform::fs::listFolder(folder, namePart, entries);
        if (!listed.ok()) raiseWin(listed);
        bool any = false;
        for (const auto& entry : entries) {
            if (!entry.isFile()) continue;
            any = true;
            const platform::WinError e = platform::fs::deleteFile(folder + "\\" + entry.name);
            if (!e.ok()) raiseWin(e);
        }
        if (!any) ioRaise(platform::kFileNotFound);
        return 0;
    } catch (const NumberedError& e) {
        if (logFlag) logIoError(e, "ioDeleteFile", {52, 53, 55});
    } catch (const std::exception& e) {
        if (logFlag) logWrite(51, e.what(), "ioDeleteFile", "WARN");
    }
    return 1;
}

// Removes this one folder only, not a tree. Number 75 is also logged at SERV here.
int32_t ioDeleteDirectory(std::string_view folder) {
    try {
        const platform::WinError e = platform::fs::removeFolder(folder);
        if (!e.ok()) raiseWin(e);
        return 0;
    } catch (const NumberedError& e) {
        logIoError(e, "ioDeleteDirectory", {52, 53, 55, 75});
    } catch (const std::exception& e) {
        logWrite(51, e.what(), "ioDeleteDirectory", "WARN");
    }
    return 1;
}
