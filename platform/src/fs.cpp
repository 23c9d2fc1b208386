#include "platform/fs.h"

#include "internal.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "nameindex.h"
#include "naming.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <unordered_map>

namespace platform::fs {
namespace {

WinError ok() { return {}; }


} // namespace

namespace detail {

std::string nativeParent(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : native.substr(0, slash);
}

std::string nativeBase(const std::string& native) {
    return native.substr(native.rfind('/') + 1);
}

std::string_view lastPart(std::string_view win) {
    if (win.size() >= 2 && win[1] == ':') win.remove_prefix(2);
    while (!win.empty() && (win.back() == '\\' || win.back() == '/')) win.remove_suffix(1);
    const size_t sep = win.find_last_of("\\/");
    return sep == std::string_view::npos ? win : win.substr(sep + 1);
}

bool isFolder(const std::string& native) {
    struct ::stat st;
    return statAt(native, &st, true) == 0 && S_ISDIR(st.st_mode);
}

WinError missing(const std::string& native) {
    return winError(isFolder(nativeParent(native)) ? kFileNotFound : kPathNotFound);
}

// Read-only: no write permission bit, or the process may not write the
// entry at dirfd + path (AT_FDCWD with a full path, or a folder's descriptor
// with a name in it, which spares the walk down the path).
bool readOnly(int dirfd, const char* path, const struct ::stat& st) {
    if ((st.st_mode & 0222) == 0) return true;
    return ::faccessat(dirfd, path, W_OK, AT_EACCESS) != 0;
}

bool readOnly(const std::string& native, const struct ::stat& st) {
    return readOnly(AT_FDCWD, native.c_str(), st);
}

// Folder, regular file, or anything else (a system entry).
uint16_t kindOf(const struct ::stat& st) {
    if (S_ISDIR(st.st_mode)) return kDirectory;
    if (S_ISREG(st.st_mode)) return kArchive;
    return kSystem;
}

uint16_t attributesOf(int dirfd, const char* path, const struct ::stat& st) {
    const uint16_t a = kindOf(st);
    if (a == kSystem) return a;
    return readOnly(dirfd, path, st) ? uint16_t(a | kReadOnly) : a;
}

uint16_t attributesOf(const std::string& native, const struct ::stat& st) {
    const PathAt a = at(native);
    return attributesOf(a.fd, a.c_str(), st);
}

EntryInfo entryOf(std::string ansiName, uint16_t attributes, const struct ::stat& st) {
    EntryInfo e;
    e.name = std::move(ansiName);
    e.attributes = attributes;
    e.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    e.mtime = st.st_mtime;
    e.device = uint64_t(st.st_dev);
    e.inode = uint64_t(st.st_ino);
    return e;
}

EntryInfo infoOf(const std::string& native, const struct ::stat& st) {
    return entryOf(utf8ToAnsi(nativeBase(native)), attributesOf(native, st), st);
}

bool isDriveRoot(std::string_view win, const std::string& native) {
    const Drive* d = win.size() >= 2 ? findDrive(win[0]) : nullptr;
    return d && d->root == native;
}

namespace {

// prepareNew for the valid name given in the native folder.
WinError prepareNewIn(const std::string& folder, std::string_view given, NewEntry& out, bool checkParent) {
    // The folder's naming generation before the free-name test: the naming
    // step trusts the test while no name was given there since.
    const std::optional<uint64_t> before = namingGeneration(folder);
    nameIndexCheck(folder, before);
    given = storedNamePart(given);  // stored as Windows stores it
    out.resolved = toNativeChild(folder, given);
    out.parent = nativeParent(out.resolved);
    out.name = ansiToUtf8(given);
    out.native = out.parent == "/" ? "/" + out.name : out.parent + "/" + out.name;
    noteNameTested(out.parent, out.name, before);
    if (checkParent && !isFolder(out.parent)) return winError(kPathNotFound);
    return ok();
}

} // namespace

WinError prepareNew(std::string_view win, NewEntry& out, bool checkParent) {
    const std::string_view given = lastPart(win);
    if (given.empty()) return winError(kPathFileAccess);  // a drive's root
    if (!isValidName(given)) return winError(kBadFileName);
    const auto folder = toNativePath(win.substr(0, size_t(given.data() - win.data())));
    if (!folder) return winError(kPathNotFound);
    return prepareNewIn(*folder, given, out, checkParent);
}

WinError prepareNewInCurrentFolder(std::string_view bareName, NewEntry& out) {
    if (!isBareName(bareName) || !isValidName(bareName)) return winError(kBadFileName);
    return prepareNewIn(".", bareName, out, true);
}

std::optional<std::string> inCurrentFolder(std::string_view bareName) {
    if (!isBareName(bareName) || !isValidName(bareName)) return std::nullopt;
    return toNativeChild(".", storedNamePart(bareName));
}

bool taken(std::string_view win, struct ::stat* st) {
    const auto native = toNativePath(win);
    struct ::stat local;
    return native && statAt(*native, st ? st : &local, false) == 0;
}

File openRegular(const std::string& native, struct ::stat& st, WinError& err, bool followLink) {
    // Non-blocking while it is not known to be a regular file: opening a
    // FIFO must not wait for a writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    const PathAt a = at(native);
    File f = FileAccess::adopt(::openat(a.fd, a.c_str(), flags));
    if (!f) {
        const int e = errno;
        err = e == ENOENT ? missing(native) : failureFromErrno(e);
        noteFailure(e);
        return {};
    }
    const int fd = FileAccess::fd(f);
    if (::fstat(fd, &st) != 0) {
        err = failureFromErrno(errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        err = winError(S_ISDIR(st.st_mode) ? kPathFileAccess : kFileNotFound);
        return {};
    }
    // An empty file may be the reservation of a name that a killed request
    // left, and a file with a second name may be one that a killed request
    // was giving a new name by a link: once that is finished, the name is
    // opened again.
    static bool finishing = false;
    if ((st.st_size == 0 || st.st_nlink > 1) && !finishing) {
        const std::string folder = nativeParent(native);
        const File dir = FileAccess::adopt(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir && interruptedNamingIn(FileAccess::fd(dir))) {
            finishInterruptedNaming(folder);
            finishing = true;
            File again = openRegular(native, st, err, followLink);
            finishing = false;
            return again;
        }
    }
    ::fcntl(fd, F_SETFL, 0);
    return f;
}

} // namespace detail

using namespace detail;

namespace {

// ---- Wildcards --------------------------------------------------------------

// Markers for the wildcards after translation, outside the range of
// characters, so that a literal "<" or ">" never acts as one.
constexpr char32_t kStar = 0x110001;     // any run of characters
constexpr char32_t kDosStar = 0x110002;  // any run up to the last dot
constexpr char32_t kDosQm = 0x110003;    // one character; nothing at a dot or the end
constexpr char32_t kDosDot = 0x110004;   // a dot, or nothing at the end

// The translation Windows applies to a search pattern before matching.
std::u32string translatePattern(std::u32string p) {
    if (p == U"*.*") return {kStar};
    std::u32string out = p;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '.' && i > 0 && p[i - 1] == '*') out[i - 1] = kDosStar;
        if (p[i] == '?') {
            out[i] = kDosQm;
            if (i > 0 && p[i - 1] == '.') out[i - 1] = kDosDot;
        } else if (p[i] == '*') {
            if (out[i] != kDosStar) out[i] = kStar;
            if (i > 0 && p[i - 1] == '.') out[i - 1] = kDosDot;
        }
    }
    // "*." and "name." stand for names without an extension.
    if (!p.empty() && p.back() == '.') out.back() = kDosDot;
    return out;
}

class Matcher {
public:
    Matcher(const std::u32string& p, const std::u32string& n)
        : p_(p), n_(n), memo_((p.size() + 1) * (n.size() + 1), 0) {
        lastDot_ = n.rfind(U'.');
    }
    bool run() { return at(0, 0); }

private:
    bool at(size_t pi, size_t ni) {
        char& m = memo_[pi * (n_.size() + 1) + ni];
        if (m) return m == 1;
        const bool r = compute(pi, ni);
        m = r ? 1 : 2;
        return r;
    }
    bool compute(size_t pi, size_t ni) {
        const size_t N = n_.size();
        if (pi == p_.size()) return ni == N;
        const char32_t c = p_[pi];
        switch (c) {
        case kStar:
            return at(pi + 1, ni) || (ni < N && at(pi, ni + 1));
        case kDosStar:
            return at(pi + 1, ni) || (ni < N && ni != lastDot_ && at(pi, ni + 1));
        case kDosQm:
            if (ni < N && n_[ni] != '.') return at(pi + 1, ni + 1);
            return at(pi + 1, ni);
        case kDosDot:
            if (ni < N && n_[ni] == '.') return at(pi + 1, ni + 1);
            return ni == N && at(pi + 1, ni);
        default:
            return ni < N && n_[ni] == c && at(pi + 1, ni + 1);
        }
    }

    const std::u32string& p_;
    const std::u32string& n_;
    std::vector<char> memo_;
    size_t lastDot_;
};

std::u32string compilePattern(std::string_view ansiPattern) {
    return translatePattern(foldedCodePoints(ansiToUtf8(ansiPattern)));
}

bool matches(const std::u32string& compiled, std::string_view ansiName) {
    if (compiled.size() == 1 && compiled[0] == kStar) return true;  // "*", "*.*"
    const std::u32string n = foldedCodePoints(ansiToUtf8(ansiName));
    return Matcher(compiled, n).run();
}

} // namespace

bool isValidName(std::string_view name) {
    if (storedNamePart(name).empty()) return false;  // "", ".", "..", " ", "..."
    // In UTF-8 a name must be whole characters: one that is not could be
    // stored but never listed again.
    if (ansiCodePage() == 65001 && !isWellFormedUtf8(name)) return false;
    for (unsigned char c : name) {
        if (c < 32) return false;
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?':
        case '"': case '<': case '>': case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

std::string_view storedName(std::string_view name) { return storedNamePart(name); }

bool isHeldName(std::string_view name) { return isValidName(name) && storedNamePart(name).size() == name.size(); }

std::string joinPath(std::string_view folder, std::string_view sub) {
    std::string out(folder);
    if (out.empty() || (out.back() != '\\' && out.back() != '/')) out += '\\';
    out.append(sub);
    return out;
}

NameIndexScope::NameIndexScope(bool keepFoldersOpen) : keepFoldersOpen_(keepFoldersOpen) {
    nameIndexOpen(keepFoldersOpen);
    if (keepFoldersOpen) namingBatchBegin();
}
NameIndexScope::~NameIndexScope() {
    if (keepFoldersOpen_) namingBatchEnd();
    nameIndexClose(keepFoldersOpen_);
}

void NameIndexScope::learn(std::string_view winPath) {
    if (const auto native = toNativePath(winPath)) nameIndexAdded(*native);
}

InHeldFolder::InHeldFolder(std::string_view winFolder) {
    const auto native = toNativePath(winFolder);
    const int held = native ? heldFolder(*native) : -1;
    if (held < 0) return;
    previous_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (previous_ >= 0 && ::fchdir(held) != 0) {
        ::close(previous_);
        previous_ = -1;
    }
}

InHeldFolder::~InHeldFolder() {
    if (previous_ < 0) return;
    (void)::fchdir(previous_);
    ::close(previous_);
}

bool isBareName(std::string_view text) {
    if (text.empty() || text == "." || text == "..") return false;
    return text.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

bool holdFolder(std::string_view winFolder, const EntryInfo* listed) {
    const auto native = toNativePath(winFolder);
    if (!native) return false;
    if (!listed) return keepFolderBelow(*native, nullptr);
    const FolderIdentity id{listed->device, listed->inode};
    return keepFolderBelow(*native, &id);
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    return matches(compilePattern(pattern), name);
}

std::string nativePath(std::string_view winPath) {
    return toNativePath(winPath).value_or("");
}

WinError stat(std::string_view winPath, EntryInfo& out, bool followLink) {
    const auto native = toNativePath(winPath);
    if (!native) return winError(kPathNotFound);
    struct ::stat st;
    const int rc = statAt(*native, &st, followLink);
    if (rc != 0) {
        return errno == ENOENT ? missing(*native) : failureFromErrno(errno);
    }
    out = infoOf(*native, st);
    if (isDriveRoot(winPath, *native)) out.name.clear();
    return ok();
}

bool folderExists(std::string_view winPath) {
    EntryInfo e;
    return stat(winPath, e).ok() && e.isDirectory();
}

bool fileExists(std::string_view winPath) {
    EntryInfo e;
    return stat(winPath, e).ok() && e.isFile();
}

bool entryExists(std::string_view winPath) {
    EntryInfo e;
    return stat(winPath, e).ok();
}

namespace {

bool isMissing(const WinError& e) {
    return e.number == kFileNotFound || e.number == kPathNotFound || e.number == kBadFileName;
}

std::optional<std::string> nameOnDisk(std::string_view winPath, bool folder, WinError* err) {
    EntryInfo e;
    const WinError found = stat(winPath, e);
    if (err) *err = found.ok() || isMissing(found) ? WinError{} : found;
    if (!found.ok() || (folder ? !e.isDirectory() : !e.isFile())) return std::nullopt;
    return e.name;
}

} // namespace

std::optional<std::string> fileNameOnDisk(std::string_view winPath, WinError* err) {
    return nameOnDisk(winPath, false, err);
}

std::optional<std::string> folderNameOnDisk(std::string_view winPath, WinError* err) {
    return nameOnDisk(winPath, true, err);
}

std::optional<uint64_t> appendableSize(std::string_view winPath) {
    EntryInfo e;
    const WinError found = stat(winPath, e);
    if (found.ok()) return e.isFile() ? std::optional<uint64_t>(e.size) : std::nullopt;
    return isMissing(found) ? std::optional<uint64_t>(0) : std::nullopt;
}

namespace {

// Room for about as many entries as the open folder fd holds, judged by its
// size (a folder of n entries takes at least some 16 bytes per entry on the
// usual file systems): a large folder's list is then laid out once instead
// of being moved to ever larger places while it is read. Room never
// written costs no memory; a folder that holds more grows the list as
// before.
template <class List>
void reserveForFolder(int fd, List& out) {
    struct ::stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) return;
    constexpr std::size_t kMostReserved = std::size_t(1) << 18;
    try {
        out.reserve(std::min(std::size_t(st.st_size) / 16, kMostReserved));
    } catch (const std::bad_alloc&) {
        // Only a guess: the list grows as it is read instead.
    }
}

// True when every byte of the name is below 0x80: the same text in every
// code page, taken as it is.
bool isPlainAscii(std::string_view name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// How many entries of the open folder fold to each key (nameFoldKey): read
// once, for the first name that needs it.
class FoldCounts {
public:
    explicit FoldCounts(int folderFd) : fd_(folderFd) {}
    int count(const std::string& key) {
        if (!read_) {
            read_ = true;
            const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
                while (const dirent* e = ::readdir(dir))
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        ++counts_[nameFoldKey(e->d_name)];
                ::closedir(dir);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        const auto it = counts_.find(key);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    int fd_;
    bool read_ = false;
    std::unordered_map<std::string, int> counts_;
};

// True when the name's spelling in the code page names it as stored. Not
// so under 28591 for a name stored with a control character of 0x80..0x9F
// (U+0096, as the code page once stored the byte 0x96 a browser sent): it
// reads as the byte, and the byte names the Windows-1252 character (an en
// dash), so the name is reached only through its folded form.
bool spelledAsStored(std::string_view utf8, std::string_view ansi) { return ansiToUtf8(ansi) == utf8; }

// Calls take(dir, entry, ansiName) for each entry of a folder whose name is a
// held Windows name matching the pattern (with "." and ".." and names the
// code page cannot carry left out); ansiName is valid during the call only.
// A name whose spelling in the code page does not name it as stored is
// listed only where no other entry of the folder folds alike: else one
// spelling would show for two entries and reach only one of them.
// opened(fd) comes first, with the folder open.
template <class Take, class Opened>
WinError forEachNamedEntry(std::string_view winFolder, std::string_view pattern, Take take, Opened opened) {
    const auto native = toNativePath(winFolder);
    if (!native) return winError(kPathNotFound);
    const PathAt a = at(*native);
    const int fd = ::openat(a.fd, a.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failureFromErrno(errno, true);
    // A name a killed request left reserved is given or freed first: the
    // listing never shows the empty reservation.
    if (interruptedNamingIn(fd)) finishInterruptedNaming(*native);
    opened(fd);
    DIR* dir = ::fdopendir(fd);  // the stream owns the descriptor from here
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return failureFromErrno(err, true);
    }
    const std::u32string compiled = compilePattern(pattern);
    // A name that is not plain ASCII is converted into this one buffer.
    std::string converted;
    FoldCounts folds(::dirfd(dir));
    int err = 0;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            err = errno;
            break;
        }
        const char* name = e->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
        std::string_view ansi(name);
        if (!isPlainAscii(ansi)) {
            bool lossy = false;
            converted = utf8ToAnsi(ansi, &lossy);
            if (lossy) continue;
            // (Only 28591 reads a stored name as bytes that name another.)
            if (ansiCodePage() == 28591 && !spelledAsStored(ansi, converted) && folds.count(nameFoldKey(ansi)) != 1)
                continue;
            ansi = converted;
        }
        if (!isHeldName(ansi) || !matches(compiled, ansi)) continue;
        take(dir, *e, ansi);
    }
    ::closedir(dir);
    return err ? failureFromErrno(err, true) : ok();
}

// An entry's status and attributes as a listing shows it; false for one
// that is gone meanwhile or that no listing shows (links, devices, pipes).
bool listedEntry(DIR* dir, const dirent& e, bool withReadOnly, struct ::stat& st, uint16_t& attributes) {
    if (::fstatat(::dirfd(dir), e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    attributes = withReadOnly ? attributesOf(::dirfd(dir), e.d_name, st) : kindOf(st);
    return !(attributes & kSystem);
}

} // namespace

WinError listFolder(std::string_view winFolder, std::string_view pattern, std::vector<EntryInfo>& out,
                    bool withReadOnly) {
    out.clear();
    return forEachNamedEntry(
        winFolder, pattern,
        [&](DIR* dir, const dirent& e, std::string_view ansi) {
            struct ::stat st;
            uint16_t attributes = 0;
            if (!listedEntry(dir, e, withReadOnly, st, attributes)) return;
            out.push_back(entryOf(std::string(ansi), attributes, st));
        },
        [&](int fd) { reserveForFolder(fd, out); });
}

WinError forEachEntry(std::string_view winFolder, std::string_view pattern,
                      const std::function<void(const EntryView&)>& each, bool withReadOnly) {
    return forEachNamedEntry(
        winFolder, pattern,
        [&](DIR* dir, const dirent& e, std::string_view ansi) {
            struct ::stat st;
            uint16_t attributes = 0;
            if (!listedEntry(dir, e, withReadOnly, st, attributes)) return;
            EntryView v;
            v.name = ansi;
            v.attributes = attributes;
            v.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
            v.mtime = st.st_mtime;
            each(v);
        },
        [](int) {});
}

WinError listFileNames(std::string_view winFolder, std::string_view pattern, std::vector<std::string>& out) {
    out.clear();
    return forEachNamedEntry(winFolder, pattern, [&](DIR* dir, const dirent& e, std::string_view ansi) {
        if (e.d_type != DT_REG && e.d_type != DT_UNKNOWN) return;  // folders, links, devices
        if (e.d_type == DT_UNKNOWN) {
            struct ::stat st;
            if (::fstatat(::dirfd(dir), e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
        }
        out.emplace_back(ansi);
    }, [&](int fd) { reserveForFolder(fd, out); });
}

namespace {

// Where a new entry is made for a copy of the entry at sourceNative, when
// no entry of its name exists in any letter case: its looked-up path, but
// where its name is the source's name as the code page
// spells it, or ends with it ("Copy of " and the name), with the source
// name's own stored characters: a name stored with a control character of
// 0x80..0x9F under 28591 is not renamed to the character its byte reads as.
std::string copyTarget(const NewEntry& n, const std::string& sourceNative) {
    const std::string source = nativeBase(sourceNative);
    const std::string sourceAnsi = utf8ToAnsi(source);
    if (spelledAsStored(source, sourceAnsi)) return n.resolved;
    const std::string given = utf8ToAnsi(n.name);
    if (given.size() < sourceAnsi.size() || given.compare(given.size() - sourceAnsi.size(), std::string::npos,
                                                          sourceAnsi) != 0)
        return n.resolved;
    const std::string name = ansiToUtf8(given.substr(0, given.size() - sourceAnsi.size())) + source;
    return n.parent == "/" ? "/" + name : n.parent + "/" + name;
}

WinError createFolderFor(std::string_view winPath, const std::optional<std::string>& sourceNative) {
    // Made under the looked-up spelling: an entry of the name in any letter
    // case makes it fail.
    NewEntry n;
    if (WinError e = prepareNew(winPath, n, false); !e.ok()) return e;
    if (sourceNative) {
        struct ::stat existing;
        if (statAt(n.resolved, &existing, false) == 0) return winError(kPathFileAccess);
        n.resolved = copyTarget(n, *sourceNative);
    }
    if (const int err = makeFolder(n.resolved); err != 0) {
        return err == EEXIST ? winError(kPathFileAccess) : failureFromErrno(err, true);
    }
    nameIndexFolderMade(winPath, n.resolved);
    keepFolderMade(n.resolved);
    return ok();
}

} // namespace

WinError createFolder(std::string_view winPath) { return createFolderFor(winPath, std::nullopt); }

WinError createFolderCopy(std::string_view winPath, std::string_view winSource) {
    const auto source = toNativePath(winSource);
    if (!source) return winError(kPathNotFound);
    return createFolderFor(winPath, *source);
}

WinError copyFile(std::string_view winFrom, std::string_view winTo) {
    const auto from = toNativePath(winFrom);
    if (!from) return winError(kPathNotFound);
    struct ::stat src;
    WinError openError;
    File in = openRegular(*from, src, openError);
    if (!in) return openError;

    // Made under the looked-up spelling: an entry of the name in any letter
    // case (a link too) makes it fail, before any byte is copied and again
    // when the whole copy takes the name.
    NewEntry n;
    if (WinError e = prepareNew(winTo, n, false); !e.ok()) return e;
    struct ::stat existing;
    if (statAt(n.resolved, &existing, false) == 0) return winError(kFileAlreadyExists);
    n.resolved = copyTarget(n, *from);
    const WinError result = putCopy(in, src, nativeParent(n.resolved), n.resolved);
    if (result.ok()) nameIndexAdded(n.resolved);
    return result;
}

WinError deleteFile(std::string_view winPath) {
    const auto native = toNativePath(winPath);
    if (!native || !isValidName(lastPart(winPath))) return winError(kFileNotFound);
    // In its folder as kept, where folders are kept open.
    const PathAt a = at(*native, false);
    struct ::stat st;
    if (::fstatat(a.fd, a.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? missing(*native) : failureFromErrno(errno);
    if (!S_ISREG(st.st_mode)) return winError(kFileNotFound);
    if (readOnly(a.fd, a.c_str(), st)) return winError(kPathFileAccess);
    if (::unlinkat(a.fd, a.c_str(), 0) != 0) return failureFromErrno(errno);
    nameIndexRemoved(*native);
    return ok();
}

WinError removeFolder(std::string_view winPath) {
    const auto native = toNativePath(winPath);
    if (!native) return winError(kPathNotFound);
    if (isDriveRoot(winPath, *native)) return winError(kPathFileAccess);
    struct ::stat st;
    if (::lstat(native->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return winError(kPathNotFound);
    if (::rmdir(native->c_str()) != 0) {
        return errno == ENOENT ? winError(kPathNotFound) : winError(kPathFileAccess);
    }
    nameIndexForget();
    return ok();
}

WinError readFile(std::string_view winPath, std::string& out) {
    out.clear();
    const auto native = toNativePath(winPath);
    if (!native) return winError(kPathNotFound);
    struct ::stat st;
    WinError openError;
    File f = openRegular(*native, st, openError);
    if (!f) return openError;
    out.reserve(size_t(st.st_size));
    if (!f.readAll(out)) {
        out.clear();
        return f.error();
    }
    return ok();
}

WinError writeFile(std::string_view winPath, std::string_view data) {
    const auto native = toNativePath(winPath);
    if (!native) return winError(kPathNotFound);
    struct ::stat st;
    if (::lstat(native->c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || readOnly(*native, st)) return winError(kPathFileAccess);
        // Replaced whole: a writer that ends on the way leaves the old
        // content, never a part of the new one.
        Replacement replacement;
        if (WinError e = replacement.begin(winPath); !e.ok()) return e;
        if (!replacement.write(data)) return replacement.error();
        return replacement.commit();
    }
    NewEntry n;
    if (WinError e = prepareNew(winPath, n); !e.ok()) return e;
    // A new file takes its name only when it is whole.
    return putNewFile(n.native, data, 0666 & ~unsigned(processMask()));
}

bool linkBelow(std::string_view winBase, std::string_view winPath) {
    const auto base = toNativePath(winBase);
    const auto path = toNativePath(winPath);
    if (!base || !path) return true;
    std::string rest;
    if (*path == *base) {
        keepFoldersDown(*base, "");
        return false;
    }
    if (*base == "/") {
        rest = path->substr(1);
    } else if (path->size() > base->size() && path->compare(0, base->size(), *base) == 0 &&
               (*path)[base->size()] == '/') {
        rest = path->substr(base->size() + 1);
    } else {
        return true;
    }
    if (const int held = keepFoldersDown(*base, rest); held >= 0) return held == 1;
    std::string cur = *base == "/" ? "" : *base;
    size_t i = 0;
    while (i <= rest.size()) {
        const size_t j = std::min(rest.find('/', i), rest.size());
        cur += "/" + rest.substr(i, j - i);
        struct ::stat st;
        if (::lstat(cur.c_str(), &st) != 0) return false;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return true;
        i = j + 1;
    }
    return false;
}

namespace detail {

std::optional<RealLocation> realOfNative(const std::string& native) {
    // An existing entry: the kernel walks the path once, links and all, and
    // names where it arrived. (Asking for each folder on the way whether it
    // is a link costs a walk down the path per folder: at depth d, d walks.)
    const PathAt a = at(native);
    if (const int fd = ::openat(a.fd, a.c_str(), O_PATH | O_CLOEXEC); fd >= 0) {
        char where[4096];
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(self.c_str(), where, sizeof where);
        ::close(fd);
        constexpr std::string_view kGone = " (deleted)";
        const std::string_view real(where, n > 0 ? size_t(n) : 0);
        // A name that the kernel cannot give whole, or an entry removed
        // meanwhile (marked as such), is looked up part by part.
        if (n > 0 && size_t(n) < sizeof where && real.front() == '/' &&
            !(real.size() > kGone.size() && real.substr(real.size() - kGone.size()) == kGone))
            return RealLocation{listedLocation(std::string(real))};
    }
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(native), ec);
    if (ec) return std::nullopt;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return RealLocation{listedLocation(s)};
}

} // namespace detail

std::optional<RealLocation> realLocation(std::string_view winPath) {
    const auto native = toNativePath(winPath);
    if (!native || native->empty()) return std::nullopt;
    return realOfNative(*native);
}

bool atOrBelow(const RealLocation& inner, const RealLocation& outer) {
    const std::string& i = inner.path;
    const std::string& o = outer.path;
    if (o == "/") return true;
    if (i.size() < o.size() || i.compare(0, o.size(), o) != 0) return false;
    return i.size() == o.size() || i[o.size()] == '/';
}

RealLocationSet::RealLocationSet(const std::vector<std::optional<RealLocation>>& places) {
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i]) sorted_.emplace_back(places[i]->path, i);
    std::sort(sorted_.begin(), sorted_.end());
    if (sorted_.empty()) return;
    lowest_.emplace_back();
    for (const auto& p : sorted_) lowest_[0].push_back(p.second);
    for (size_t k = 1; (size_t(1) << k) <= sorted_.size(); ++k) {
        const std::vector<size_t>& prev = lowest_[k - 1];
        const size_t half = size_t(1) << (k - 1);
        std::vector<size_t> next(sorted_.size() - (size_t(1) << k) + 1);
        for (size_t i = 0; i < next.size(); ++i) next[i] = std::min(prev[i], prev[i + half]);
        lowest_.push_back(std::move(next));
    }
}

size_t RealLocationSet::lowestIndex(size_t from, size_t to) const {
    size_t k = 0;
    while ((size_t(2) << k) <= to - from) ++k;
    return std::min(lowest_[k][from], lowest_[k][to - (size_t(1) << k)]);
}

std::optional<size_t> RealLocationSet::firstAtOrBelow(const RealLocation& outer) const {
    const std::string& o = outer.path;
    const auto byPath = [](const std::pair<std::string, size_t>& p, const std::string& s) { return p.first < s; };
    const auto at = [&](const std::string& s) {
        return size_t(std::lower_bound(sorted_.begin(), sorted_.end(), s, byPath) - sorted_.begin());
    };
    // The location itself: the paths equal to it.
    const size_t same = at(o), sameEnd = at(o + '\0');
    if (same < sameEnd) return lowestIndex(same, sameEnd);
    // Below it: the paths that go on after it with "/" (every path below "/").
    const size_t below = o == "/" ? 0 : at(o + '/');
    const size_t belowEnd = o == "/" ? sorted_.size() : at(o + char('/' + 1));
    if (below < belowEnd) return lowestIndex(below, belowEnd);
    return std::nullopt;
}

bool pathAtOrBelow(std::string_view winInner, std::string_view winOuter) {
    const auto inner = realLocation(winInner);
    const auto outer = realLocation(winOuter);
    return inner && outer && atOrBelow(*inner, *outer);
}

} // namespace platform::fs
