// Looking names up on the drives: a Windows path to the native entry that
// holds it (case-insensitive, as the folder lists it), and the layer's only
// cache, kept while a name index scope (fs::NameIndexScope) is open.
//
// What is cached, and for how long:
// - per folder, its entries' fold keys and listed names, read once; read
//   again when the folder's naming generation moved (another process named
//   something there), and dropped when this process removes or renames an
//   entry in it;
// - folders resolved once, by the text or the drive letter and parts that
//   named them; dropped with a removal or rename at or above them;
// - with a scope that keeps folders open, each folder reached, as an
//   O_PATH descriptor of the folder as first reached (from its kept parent
//   by one name); closed by this process's own removal or rename at or
//   above it, past the descriptor limit, and at the scope's end. Its
//   identity (device and inode) stays until the scope's end or this
//   process's own removal, rename or new folder there: opened again, the
//   path must lead to that folder, else every call in it fails. A folder
//   held (fs::holdFolder, fs::linkBelow) is reached from its kept parent by
//   its name alone, never through a link, and refused when it is not the
//   entry listed;
// - for the listed spelling of real locations (listedLocation): existing
//   folders by real location in the spelling their folders list, dropped
//   with any removal or rename, and the devices found to tell letter case
//   apart.
// Without a scope nothing is kept: every look-up reads the folder again.
#include "platform/drives.h"

#include "platform/codepage.h"
#include "drivepath.h"
#include "nameindex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace platform {
namespace {

// While an index scope is open: per native folder, its entries' fold keys
// and on-disk names, read once.
struct FolderIndexes {
    int scopes = 0;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> folders;
    // Each index's folder's naming generation just before it was read (or
    // as this process's own naming left it): a folder found at another one
    // is read again.
    std::unordered_map<std::string, uint64_t> stamps;
    // Folders found once, to their native paths: by the drive letter and the
    // parts as given down to the folder ("C/a/b"), and by the text of the
    // path that named them ("C:\a\b", never the same as the first kind).
    std::unordered_map<std::string, std::string> resolved;
    // Scopes that keep folders open, and the folders kept open: native
    // path to a descriptor of the folder as first reached by it.
    int keepOpen = 0;
    std::unordered_map<std::string, int> open;
    int last = -1;  // the descriptor at() gave last
    size_t openLimit = 0;
    // The folders made here meanwhile, by native path: never opened through
    // a link.
    std::unordered_set<std::string> made;
    // Those of them whose name something else holds (a link put there),
    // and the folders held that were not the entry checked or listed.
    std::unordered_set<std::string> refused;
    // The identity of each folder kept open, as first reached.
    std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> ids;
    // Listed spellings: the devices found to tell letter case apart, and
    // the existing folders by real location (listedLocation).
    std::unordered_set<uint64_t> caseKeeping;
    std::unordered_map<std::string, std::pair<std::string, uint64_t>> listed;
};

FolderIndexes& indexes() {
    static FolderIndexes i;
    return i;
}

// Reads the native folder's names, "." and ".." among them, calling
// visit(name) for each until it returns false.
template <class Visit>
void readNames(const std::string& folder, Visit&& visit) {
    const PathAt a = at(folder);
    const int fd = ::openat(a.fd, a.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
        while (dirent* e = ::readdir(dir))
            if (!visit(e->d_name)) break;
        ::closedir(dir);
    } else if (fd >= 0) {
        ::close(fd);
    }
}

// The on-disk name of the entry of the folder whose fold key is key, or "".
// Scans the folder, or looks the key up in its index while a scope is open.
std::string findFolded(const std::string& folder, const std::string& key) {
    FolderIndexes& ix = indexes();
    auto build = [&](auto&& visit) { readNames(folder, visit); };
    if (ix.scopes == 0) {
        std::string found;
        build([&](const char* name) {
            if (nameFoldKey(name) != key) return true;
            found = name;
            return false;
        });
        return found;
    }
    auto it = ix.folders.find(folder);
    if (it == ix.folders.end()) {
        if (const auto before = namingGeneration(folder)) ix.stamps[folder] = *before;
        else ix.stamps.erase(folder);
        it = ix.folders.emplace(folder, std::unordered_map<std::string, std::string>()).first;
        auto& names = it->second;
        build([&](const char* name) {
            names.emplace(nameFoldKey(name), name);
            return true;
        });
    }
    const auto hit = it->second.find(key);
    return hit == it->second.end() ? std::string() : hit->second;
}

} // namespace

namespace {

std::string parentOf(const std::string& nativePath) {
    const size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : nativePath.substr(0, slash);
}

void closeOpenFolders(FolderIndexes& ix) {
    for (const auto& [path, fd] : ix.open) ::close(fd);
    ix.open.clear();
    ix.last = -1;
}

// Past the limit: all but the descriptor that at() gave last (a call that
// names two paths asks for both before it uses them).
void closeOpenFoldersButTheLast(FolderIndexes& ix) {
    for (auto f = ix.open.begin(); f != ix.open.end();) {
        if (f->second == ix.last) {
            ++f;
            continue;
        }
        ::close(f->second);
        f = ix.open.erase(f);
    }
}

// Closes the kept descriptors of the folder at nativePath and below it.
void closeOpenFoldersAt(FolderIndexes& ix, const std::string& nativePath) {
    const std::string below = nativePath == "/" ? nativePath : nativePath + "/";
    for (auto f = ix.open.begin(); f != ix.open.end();) {
        if (f->first == nativePath || f->first.compare(0, below.size(), below) == 0) {
            if (f->second == ix.last) ix.last = -1;
            ::close(f->second);
            f = ix.open.erase(f);
        } else {
            ++f;
        }
    }
    for (auto* set : {&ix.made, &ix.refused})
        for (auto f = set->begin(); f != set->end();)
            f = *f == nativePath || f->compare(0, below.size(), below) == 0 ? set->erase(f) : std::next(f);
    for (auto f = ix.ids.begin(); f != ix.ids.end();)
        f = f->first == nativePath || f->first.compare(0, below.size(), below) == 0 ? ix.ids.erase(f) : std::next(f);
}

// True when the descriptor is the folder first reached under the path in
// this scope (the first one is noted).
bool firstReached(FolderIndexes& ix, const std::string& folder, int fd) {
    struct ::stat st;
    if (::fstat(fd, &st) != 0) return false;
    const std::pair<uint64_t, uint64_t> id(uint64_t(st.st_dev), uint64_t(st.st_ino));
    const auto [it, first] = ix.ids.emplace(folder, id);
    return first || it->second == id;
}

// How many folders may be kept open at once: a quarter of what the process
// may open, at most 2,048 (a chain of 1,000 folders copied into another).
// A soft limit below 8,192 is raised first, as far as the hard limit lets
// it (nothing here waits on descriptors with select()). Past the limit all
// but the last one handed out are closed, and opened again as needed.
size_t openFolderLimit() {
    struct rlimit r;
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 256;
    if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < 8192 && (r.rlim_max == RLIM_INFINITY || r.rlim_max > r.rlim_cur)) {
        struct rlimit raised = r;
        raised.rlim_cur = r.rlim_max == RLIM_INFINITY ? 8192 : std::min<rlim_t>(r.rlim_max, 8192);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
    }
    if (r.rlim_cur == RLIM_INFINITY) return 2048;
    return std::clamp<size_t>(size_t(r.rlim_cur / 4), 16, 2048);
}

// The kept descriptor of the folder (opened now when not kept yet: from its
// own folder where that is kept, else down its whole path, links followed
// as a walk down the path follows them, but never as the last part of a
// folder this process made); -1 when it cannot be opened, kRefused when
// what holds the name of a folder made here is no folder (a link put in
// its place).
constexpr int kRefused = -2;

int openFolder(FolderIndexes& ix, const std::string& folder) {
    if (const auto kept = ix.open.find(folder); kept != ix.open.end()) return ix.last = kept->second;
    if (ix.refused.count(folder)) return kRefused;
    if (ix.open.size() >= ix.openLimit) closeOpenFoldersButTheLast(ix);
    const bool made = ix.made.count(folder) > 0;
    int from = AT_FDCWD;
    std::string rel = folder;
    if (const std::string up = parentOf(folder); !up.empty() && up != folder) {
        if (const auto kept = ix.open.find(up); kept != ix.open.end()) {
            from = kept->second;
            rel = folder.substr(folder.rfind('/') + 1);
        }
    }
    const int fd = ::openat(from, rel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (made ? O_NOFOLLOW : 0));
    if (fd >= 0) {
        // Opened again (past the limit, or after a removal elsewhere): only
        // as the folder it was.
        if (!firstReached(ix, folder, fd)) {
            ::close(fd);
            ix.refused.insert(folder);
            return kRefused;
        }
        ix.open.emplace(folder, ix.last = fd);
    } else if (made && (errno == ENOTDIR || errno == ELOOP)) {
        ix.refused.insert(folder);
        return kRefused;
    }
    return fd;
}

// Every call in the folder at the path fails from now on.
void refuse(FolderIndexes& ix, const std::string& folder) {
    closeOpenFoldersAt(ix, folder);
    ix.refused.insert(folder);
}

// The kept descriptor of the folder, reached from its own folder by its
// name alone when not kept yet (never through a link), and, with expected,
// only when it is that entry; kRefused when its name leads elsewhere, -1
// when it cannot be opened (nothing there).
int keepBelow(FolderIndexes& ix, const std::string& folder, const FolderIdentity* expected) {
    int fd = -1;
    if (const auto kept = ix.open.find(folder); kept != ix.open.end()) {
        fd = ix.last = kept->second;
    } else if (ix.refused.count(folder)) {
        return kRefused;
    } else if (const std::string up = parentOf(folder); up.empty() || up == folder) {
        if ((fd = openFolder(ix, folder)) < 0) return fd;
    } else {
        const int from = openFolder(ix, up);
        if (from < 0) return from;
        if (ix.open.size() >= ix.openLimit) closeOpenFoldersButTheLast(ix);
        const std::string name = folder.substr(folder.rfind('/') + 1);
        fd = ::openat(from, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOTDIR && errno != ELOOP) return -1;
            refuse(ix, folder);
            return kRefused;
        }
        if (!firstReached(ix, folder, fd)) {
            ::close(fd);
            refuse(ix, folder);
            return kRefused;
        }
        ix.open.emplace(folder, ix.last = fd);
    }
    if (expected) {
        struct ::stat st;
        if (::fstat(fd, &st) != 0 || uint64_t(st.st_dev) != expected->device ||
            uint64_t(st.st_ino) != expected->inode) {
            refuse(ix, folder);
            return kRefused;
        }
    }
    return fd;
}

} // namespace

bool keepFolderBelow(const std::string& nativePath, const FolderIdentity* expected) {
    FolderIndexes& ix = indexes();
    if (ix.keepOpen == 0) return false;
    if (expected) return keepBelow(ix, nativePath, expected) >= 0;
    // Without a listing: the entry its folder holds under the name now.
    const std::string up = parentOf(nativePath);
    if (up.empty() || up == nativePath) return keepBelow(ix, nativePath, nullptr) >= 0;
    const int from = openFolder(ix, up);
    struct ::stat st;
    if (from < 0 || ::fstatat(from, nativePath.substr(nativePath.rfind('/') + 1).c_str(), &st,
                              AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        refuse(ix, nativePath);
        return false;
    }
    const FolderIdentity now{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return keepBelow(ix, nativePath, &now) >= 0;
}

int heldFolder(const std::string& nativePath) {
    FolderIndexes& ix = indexes();
    if (ix.keepOpen == 0 || ix.refused.count(nativePath)) return -1;
    if (const auto kept = ix.open.find(nativePath); kept != ix.open.end()) return ix.last = kept->second;
    // Reached and closed since (past the descriptor limit): only as the
    // folder it was.
    if (!ix.ids.count(nativePath)) return -1;
    const int fd = openFolder(ix, nativePath);
    return fd >= 0 ? fd : -1;
}

int keepFoldersDown(const std::string& base, const std::string& rest) {
    FolderIndexes& ix = indexes();
    if (ix.keepOpen == 0) return -1;
    // The base as any kept folder is first reached (an administrator's
    // folder may be a link).
    if (openFolder(ix, base) == kRefused) return 1;
    std::string cur = base == "/" ? "" : base;
    for (size_t i = 0; !rest.empty() && i <= rest.size();) {
        const size_t j = std::min(rest.find('/', i), rest.size());
        const std::string up = cur.empty() ? "/" : cur;
        const std::string name = rest.substr(i, j - i);
        cur += "/" + name;
        i = j + 1;
        const int from = openFolder(ix, up);
        if (from == kRefused) return 1;
        struct ::stat st;
        if (from < 0 || ::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
        if (j == rest.size() && S_ISREG(st.st_mode)) return 0;
        if (!S_ISDIR(st.st_mode)) return 1;
        // A folder kept before (reached on the way to another entry) only
        // when it is the entry its folder holds under the name now.
        const FolderIdentity now{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        const int held = keepBelow(ix, cur, &now);
        if (held == kRefused) return 1;
        if (held < 0) return 0;
    }
    return 0;
}

void nameIndexOpen(bool keepFoldersOpen) {
    FolderIndexes& ix = indexes();
    ++ix.scopes;
    if (keepFoldersOpen && ix.keepOpen++ == 0) ix.openLimit = openFolderLimit();
}

void nameIndexClose(bool keepFoldersOpen) {
    FolderIndexes& ix = indexes();
    if (keepFoldersOpen && --ix.keepOpen == 0) {
        closeOpenFolders(ix);
        ix.made.clear();
        ix.refused.clear();
        ix.ids.clear();
    }
    if (--ix.scopes == 0) {
        ix.folders.clear();
        ix.stamps.clear();
        ix.resolved.clear();
        ix.caseKeeping.clear();
        ix.listed.clear();
    }
}

PathAt at(const std::string& nativePath, bool itself) {
    FolderIndexes& ix = indexes();
    if (ix.keepOpen > 0) {
        // A folder kept open is itself named by its descriptor: a link put
        // in its place later is not followed.
        if (itself) {
            if (const auto kept = ix.open.find(nativePath); kept != ix.open.end())
                return {ix.last = kept->second, "."};
            if (!ix.refused.empty() && ix.refused.count(nativePath)) return {kRefused, "."};
            // One reached before and closed since: opened again only as
            // the folder it was.
            if (ix.ids.count(nativePath))
                if (const int fd = openFolder(ix, nativePath); fd >= 0 || fd == kRefused) return {fd, "."};
        }
        const size_t slash = nativePath.rfind('/');
        if (slash != std::string::npos && slash + 1 < nativePath.size()) {
            const std::string folder = slash == 0 ? "/" : nativePath.substr(0, slash);
            // In a folder made here that a link (or anything else) took the
            // place of, every call fails (a descriptor that is none).
            if (const int fd = openFolder(ix, folder); fd >= 0 || fd == kRefused)
                return {fd, nativePath.substr(slash + 1)};
        }
    }
    return {AT_FDCWD, nativePath};
}

void keepFolderMade(const std::string& nativePath) {
    FolderIndexes& ix = indexes();
    if (ix.keepOpen == 0) return;
    // A folder of the name kept before (gone since): it and what was kept
    // below it go.
    if (ix.open.count(nativePath) || ix.refused.count(nativePath) || ix.ids.count(nativePath))
        closeOpenFoldersAt(ix, nativePath);
    ix.made.insert(nativePath);
    openFolder(ix, nativePath);
}

int statAt(const std::string& nativePath, struct ::stat* st, bool followLink) {
    const PathAt a = at(nativePath);
    return ::fstatat(a.fd, a.c_str(), st, followLink ? 0 : AT_SYMLINK_NOFOLLOW);
}

void nameIndexAdded(const std::string& nativePath) {
    FolderIndexes& ix = indexes();
    if (ix.scopes == 0) return;
    const auto it = ix.folders.find(parentOf(nativePath));
    if (it == ix.folders.end()) return;
    const std::string name = nativePath.substr(nativePath.rfind('/') + 1);
    it->second.emplace(nameFoldKey(name), name);
}

void nameIndexRemoved(const std::string& nativePath) {
    FolderIndexes& ix = indexes();
    if (ix.scopes == 0) return;
    // Its folder is read again when next needed (another entry of the same
    // letters in another case may still be there); a folder takes the
    // indexes below it along.
    ix.folders.erase(parentOf(nativePath));
    closeOpenFoldersAt(ix, nativePath);
    ix.listed.clear();
    const std::string below = nativePath + "/";
    for (auto f = ix.folders.begin(); f != ix.folders.end();)
        f = f->first.compare(0, below.size(), below) == 0 ? ix.folders.erase(f) : std::next(f);
    for (auto r = ix.resolved.begin(); r != ix.resolved.end();)
        r = r->second == nativePath || r->second.compare(0, below.size(), below) == 0 ? ix.resolved.erase(r)
                                                                                       : std::next(r);
}

void nameIndexCheck(const std::string& folder, std::optional<uint64_t> now) {
    FolderIndexes& ix = indexes();
    if (ix.scopes == 0 || !ix.folders.count(folder)) return;
    const auto stamp = ix.stamps.find(folder);
    if (now && stamp != ix.stamps.end() && stamp->second == *now) return;
    ix.folders.erase(folder);
    ix.stamps.erase(folder);
}

void nameIndexRestamp(const std::string& folder, uint64_t before, uint64_t after) {
    FolderIndexes& ix = indexes();
    if (ix.scopes == 0) return;
    const auto stamp = ix.stamps.find(folder);
    if (stamp != ix.stamps.end() && stamp->second == before) stamp->second = after;
}

void nameIndexForget() {
    closeOpenFolders(indexes());
    indexes().stamps.clear();
    indexes().folders.clear();
    indexes().resolved.clear();
    indexes().listed.clear();
}

namespace {

// The key of a folder kept while an index scope is open: the drive letter
// and the parts as given down to it ("C/a/b"); ends receives the end of
// each part's key in the text.
std::string folderKeys(char letter, const std::vector<std::string>& parts, size_t count, std::vector<size_t>& ends) {
    std::string given(1, letter);
    for (size_t i = 0; i < count; ++i) {
        given += '/';
        given += parts[i];
        ends.push_back(given.size());
    }
    return given;
}

} // namespace

void nameIndexFolderMade(std::string_view winPath, const std::string& nativePath) {
    FolderIndexes& ix = indexes();
    if (ix.scopes == 0) return;
    nameIndexAdded(nativePath);
    const auto p = parseDrivePath(winPath);
    if (!p || p->second.empty()) return;
    std::vector<size_t> ends;
    ix.resolved[folderKeys(p->first->letter, p->second, p->second.size(), ends)] = nativePath;
    ix.resolved[std::string(winPath)] = nativePath;
    // Made a moment ago by this process: nothing in it yet.
    ix.folders[nativePath];
}

namespace {

// The last part of a path in the folder cur (native), as toNativePath
// resolves it; found tells whether an entry holds it.
std::string resolveLast(FolderIndexes& ix, const std::string& cur, const std::string& part, bool& found,
                        bool& folder) {
    // The exact name first, with or without kept names: where a folder
    // holds the name in two letter cases (made by another program), every
    // lookup meets the same entry.
    struct stat st;
    std::string next = joinNative(cur, part);
    found = statAt(next, &st, false) == 0;
    folder = found && S_ISDIR(st.st_mode);
    if (found) return next;
    // In a folder whose names are kept: they answer.
    if (ix.scopes > 0) {
        if (const auto f = ix.folders.find(cur); f != ix.folders.end()) {
            const auto hit = f->second.find(nameFoldKey(part));
            found = hit != f->second.end();
            return joinNative(cur, found ? hit->second : part);
        }
    }
    const std::string onDisk = findFolded(cur, nameFoldKey(part));
    found = !onDisk.empty();
    return found ? joinNative(cur, onDisk) : next;
}

} // namespace

std::string toNativeChild(const std::string& folder, std::string_view part) {
    // As the last part of a path: the exact name first, then the folder's
    // index while a scope keeps one, then the folder itself.
    bool found = false, isFolder = false;
    return resolveLast(indexes(), folder, ansiToUtf8(storedNamePart(part)), found, isFolder);
}

std::optional<std::string> toNativePath(std::string_view winPath) {
    FolderIndexes& ix = indexes();
    // While an index scope is open, a path whose folder was resolved before
    // under the same text ("C:\a\b" of "C:\a\b\c.txt") takes it as it
    // was kept, and only its last part is looked up: the work is a look-up
    // of the text, not a walk down its parts.
    std::string_view lastText;
    size_t sep = std::string_view::npos;
    if (ix.scopes > 0 && winPath.size() >= 2 && winPath[1] == ':') {
        if (const auto whole = ix.resolved.find(std::string(winPath)); whole != ix.resolved.end())
            return whole->second;
        sep = winPath.find_last_of("\\/");
        if (sep != std::string_view::npos && sep >= 2) lastText = winPath.substr(sep + 1);
        if (lastText == "." || lastText == ".." || lastText.find('\0') != std::string_view::npos) lastText = {};
        if (!lastText.empty()) {
            if (const auto folder = ix.resolved.find(std::string(winPath.substr(0, sep)));
                folder != ix.resolved.end()) {
                const std::string_view stored = storedNamePart(lastText);
                if (stored.empty()) return std::nullopt;
                bool found = false, isFolder = false;
                std::string native = resolveLast(ix, folder->second, ansiToUtf8(stored), found, isFolder);
                if (isFolder) ix.resolved.emplace(std::string(winPath), native);
                return native;
            }
        }
    }
    auto p = parseDrivePath(winPath);
    if (!p) return std::nullopt;
    const std::vector<std::string>& parts = p->second;
    std::string cur = p->first->root;
    const size_t last = parts.size();
    // Otherwise each folder is looked up once, and kept by the path as
    // given down to it (its drive letter and parts). A folder is found
    // after the folders above it, and goes with them, so the kept ones of a
    // path are the folders down to some depth: the deepest is found by
    // halving, and the walk goes on below it. The work grows with the
    // path's length, not with its square.
    std::string given;
    std::vector<size_t> ends;  // the end of each folder's key in given
    size_t from = 0;           // parts[0, from) are resolved in cur
    if (ix.scopes > 0 && last > 0) {
        given = folderKeys(p->first->letter, parts, last, ends);
        size_t lo = 0, hi = last;
        std::string found;
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            const auto hit = ix.resolved.find(given.substr(0, ends[mid - 1]));
            if (hit != ix.resolved.end()) {
                lo = mid;
                found = hit->second;
            } else {
                hi = mid - 1;
            }
        }
        if (lo > 0) {
            cur = std::move(found);
            from = lo;
        }
    }
    bool resolving = true;
    for (size_t k = from; k < last; ++k) {
        const std::string& part = parts[k];
        if (!resolving) {
            cur = joinNative(cur, part);
            continue;
        }
        if (k + 1 == last && !ends.empty() && !lastText.empty()) {
            // The folder of the last part, under the text that named it.
            ix.resolved.emplace(std::string(winPath.substr(0, sep)), cur);
        }
        bool found = false, isFolder = false;
        std::string next = resolveLast(ix, cur, part, found, isFolder);
        if (!found) {
            // A name the kept names answered for is taken as they give it.
            if (k + 1 == last) return next;
            resolving = false;
            cur = joinNative(cur, part);
            continue;
        }
        // A folder on the way, or a folder (never a link) at the end.
        if (!ends.empty() && (k + 1 < last || isFolder)) {
            ix.resolved.emplace(given.substr(0, ends[k]), next);
            if (k + 1 == last) ix.resolved.emplace(std::string(winPath), next);
        }
        cur = std::move(next);
    }
    return cur;
}

// ---- The spelling a folder lists ------------------------------------------

namespace {

// The devices a look-up of listed spellings found to tell letter case
// apart: the scope's while one is open, else the look-up's own.
std::unordered_set<uint64_t>& caseKeepingOf(FolderIndexes& ix, std::unordered_set<uint64_t>& own) {
    return ix.scopes > 0 ? ix.caseKeeping : own;
}

std::string listedIn(std::unordered_set<uint64_t>& caseKeeping, const std::string& folder, uint64_t dev,
                     const std::string& name) {
    if (caseKeeping.count(dev)) return name;
    // Another spelling of the same ASCII letters: where the name has one
    // and the device does not find the entry under it, the device tells
    // letter case apart. (Every drive that ignores case folds ASCII; the
    // letters of other scripts it folds are those of its own table, which
    // may lack some of the layer's, as exFAT's lacks Georgian's.)
    std::string ascii = name;
    for (char& c : ascii)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    struct stat st;
    if (ascii != name && statAt(joinNative(folder, ascii), &st, false) != 0) {
        caseKeeping.insert(dev);
        return name;
    }
    const std::string key = nameFoldKey(name);
    // Else the folder's list says (a name with no ASCII letter of another
    // case, as "ÄÖ", is told only so), by the one fold rule of the layer.
    std::vector<std::string> alike;
    bool exact = false;
    readNames(folder, [&](const char* entry) {
        if (name == entry) {
            exact = true;
            return false;
        }
        if (nameFoldKey(entry) == key) alike.emplace_back(entry);
        return true;
    });
    return !exact && alike.size() == 1 ? alike.front() : name;
}

// A real location in its listed spelling: whether it exists, and the
// device of what it holds.
struct Listed {
    std::string path;
    uint64_t dev = 0;
    bool exists = false;
};

Listed listedOf(FolderIndexes& ix, std::unordered_set<uint64_t>& caseKeeping, const std::string& real) {
    if (ix.scopes > 0)
        if (const auto hit = ix.listed.find(real); hit != ix.listed.end())
            return {hit->second.first, hit->second.second, true};
    Listed f;
    struct stat st;
    if (real == "/") {
        f.path = "/";
        f.exists = ::lstat("/", &st) == 0;
    } else {
        const Listed up = listedOf(ix, caseKeeping, parentOf(real));
        const std::string name = real.substr(real.rfind('/') + 1);
        f.exists = up.exists && statAt(joinNative(up.path, name), &st, false) == 0;
        f.path = joinNative(up.path, f.exists ? listedIn(caseKeeping, up.path, up.dev, name) : name);
    }
    if (f.exists) {
        f.dev = uint64_t(st.st_dev);
        if (ix.scopes > 0) ix.listed.emplace(real, std::make_pair(f.path, f.dev));
    }
    return f;
}

} // namespace

std::string listedName(const std::string& folder, uint64_t dev, const std::string& name) {
    FolderIndexes& ix = indexes();
    std::unordered_set<uint64_t> own;
    return listedIn(caseKeepingOf(ix, own), folder, dev, name);
}

std::string listedLocation(const std::string& real) {
    if (real.empty() || real[0] != '/' || real == "/") return real;
    FolderIndexes& ix = indexes();
    std::unordered_set<uint64_t> own;
    return listedOf(ix, caseKeepingOf(ix, own), real).path;
}

} // namespace platform
