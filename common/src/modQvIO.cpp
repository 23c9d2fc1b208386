#include "common/modQvIO.h"

#include "common/modCmnLog.h"
#include "platform/drives.h"
#include "platform/fs.h"
#include "platform/winerr.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr const char* kTempSuffix = ".qvtmp";

struct OpenFile {
    int fd = -1;
    bool forWrite = false;
    std::string target;  // native path the content goes to (writing)
    std::string temp;    // native temporary path (writing)
};

std::map<int, OpenFile>& openFiles() {
    static std::map<int, OpenFile> files;
    return files;
}

[[noreturn]] void raiseErrno(int err, bool missingIsFolder = false) {
    const platform::WinError e = platform::winErrorFromErrno(err, missingIsFolder);
    throw NumberedError(e.number, e.description);
}

std::string nativeOf(std::string_view winPath) {
    const auto native = platform::toNativePath(winPath);
    if (!native) ioRaise(platform::kBadFileName);
    return *native;
}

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
    if (it == openFiles().end()) ioRaise(platform::kBadFileName);
    return it->second;
}

bool writeAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

const char* levelFor(int number, std::initializer_list<int> serv) {
    for (int s : serv)
        if (s == number) return "SERV";
    return "WARN";
}

[[noreturn]] void raiseWin(const platform::WinError& e) { throw NumberedError(e.number, e.description); }

void logIoError(const NumberedError& e, const char* procedure, std::initializer_list<int> serv) {
    logWrite(e.number, e.what(), procedure, levelFor(e.number, serv));
}

// Opens the temporary file beside target and takes the writers' lock on it.
// The lock lives on the temporary file, so it is held from the open until the
// content is in place; a writer that opened the file just before the holder
// renamed it finds another file under the name and starts again.
int openLockedTemp(const std::string& temp) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) raiseErrno(errno, true);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ioRaise(platform::kPermissionDenied);
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(temp.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    ioRaise(platform::kPermissionDenied);
}

void copyOver(std::string_view source, std::string_view target) {
    const int in = ioOpenFile4Read(source);
    try {
        const std::string src = openFiles()[in].target;
        struct stat ss, ts;
        const std::string tgt = nativeOf(target);
        if (::stat(src.c_str(), &ss) == 0 && ::stat(tgt.c_str(), &ts) == 0 && ss.st_dev == ts.st_dev &&
            ss.st_ino == ts.st_ino)
            ioRaise(platform::kPermissionDenied);  // a file cannot be copied onto itself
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
    ioCloseFile(in);
}

} // namespace

void ioRaise(int number) { throw NumberedError(number, platform::winErrorDescription(number)); }

int ioOpenFile4Write(std::string_view path) {
    const std::string target = nativeOf(path);
    struct stat st;
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    // Only a regular file that may be written is replaced: a folder, a
    // read-only file or a link is a path/file access error, as on Windows.
    platform::fs::EntryInfo info;
    if (exists && (!platform::fs::stat(path, info).ok() || !info.isFile() ||
                   (info.attributes & platform::fs::kReadOnly)))
        ioRaise(platform::kPathFileAccess);
    const std::string temp = target + kTempSuffix;
    const int fd = openLockedTemp(temp);
    if (::ftruncate(fd, 0) != 0 || (exists && ::fchmod(fd, st.st_mode & 07777) != 0)) {
        const int err = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        raiseErrno(err);
    }
    const int n = freeNumber();
    openFiles()[n] = OpenFile{fd, true, target, temp};
    return n;
}

int ioOpenFile4Read(std::string_view path) {
    const std::string native = nativeOf(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) raiseErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        ioRaise(platform::kPathFileAccess);
    }
    const int n = freeNumber();
    openFiles()[n] = OpenFile{fd, false, native, {}};
    return n;
}

void ioCloseFile(int fileNumber) {
    OpenFile f = fileOf(fileNumber);
    openFiles().erase(fileNumber);
    if (!f.forWrite) {
        ::close(f.fd);
        return;
    }
    // The lock is released only after the rename, so no other writer can
    // start on the file that is being put in place.
    if (::fsync(f.fd) != 0 || ::rename(f.temp.c_str(), f.target.c_str()) != 0) {
        const int err = errno;
        ::unlink(f.temp.c_str());
        ::close(f.fd);
        raiseErrno(err, true);
    }
    ::close(f.fd);
}

void ioAbandonFile(int fileNumber) noexcept {
    auto it = openFiles().find(fileNumber);
    if (it == openFiles().end()) return;
    const OpenFile f = it->second;
    openFiles().erase(it);
    if (f.forWrite) ::unlink(f.temp.c_str());
    ::close(f.fd);
}

void ioPutString(int fileNumber, std::string_view text) {
    OpenFile& f = fileOf(fileNumber);
    if (!f.forWrite) ioRaise(platform::kBadFileName);
    if (!writeAll(f.fd, text)) raiseErrno(errno);
}

void ioGetString(int fileNumber, std::string& text) {
    OpenFile& f = fileOf(fileNumber);
    if (f.forWrite) ioRaise(platform::kBadFileName);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(f.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raiseErrno(errno);
        if (n == 0) break;
        done += size_t(n);
    }
    text.resize(done);
}

int64_t ioFileLength(int fileNumber) {
    struct stat st;
    if (::fstat(fileOf(fileNumber).fd, &st) != 0) raiseErrno(errno);
    return int64_t(st.st_size);
}

int32_t ioBackupFile(std::string_view source, std::string_view target, bool keepSource) {
    try {
        copyOver(source, target);
        const std::string src = nativeOf(source);
        if (!keepSource && ::unlink(src.c_str()) != 0) raiseErrno(errno);
        return 0;
    } catch (const NumberedError& e) {
        logIoError(e, "ioBackupFile", {52, 53, 55});
    } catch (const std::exception& e) {
        logWrite(51, e.what(), "ioBackupFile", "WARN");
    }
    return 1;
}

int32_t ioDeleteFile(std::string_view path, int16_t logFlag) {
    try {
        const size_t cut = path.rfind('\\');
        const std::string_view namePart = cut == std::string_view::npos ? path : path.substr(cut + 1);
        if (namePart.find_first_of("*?") == std::string_view::npos) {
            const platform::WinError e = platform::fs::deleteFile(path);
            if (!e.ok()) raiseWin(e);
            return 0;
        }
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
