#include "common/modCmnSessionKey.h"

#include "platform/drives.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

struct KeyCache {
    bool loaded = false;
    std::string installDir;
    SessionKey key{};
};

KeyCache& cache() {
    static KeyCache c;
    return c;
}

std::string errnoText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// Reads the key file: true with exactly 32 bytes, false otherwise; err is
// ENOENT when the file does not exist.
bool readKeyFile(const std::string& path, SessionKey& key, std::string& why, int& err) {
    err = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        why = errnoText("The session key file cannot be opened", err);
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        err = EINVAL;
        why = "The session key file is not a regular file";
        return false;
    }
    unsigned char buf[sizeof(SessionKey) + 1];
    size_t got = 0;
    while (got < sizeof buf) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ::close(fd);
            OPENSSL_cleanse(buf, sizeof buf);
            why = errnoText("The session key file cannot be read", err);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got != sizeof(SessionKey)) {
        OPENSSL_cleanse(buf, sizeof buf);
        err = EINVAL;
        why = "The session key file does not hold a key of 32 bytes";
        return false;
    }
    std::memcpy(key.data(), buf, key.size());
    OPENSSL_cleanse(buf, sizeof buf);
    return true;
}

bool writeAll(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Makes a new key and puts it into place unless another process was first.
// True when this process's key went into place; false with err EEXIST when
// another key was there first; false with another err on failure.
bool createKeyFile(const std::string& path, SessionKey& key, std::string& why, int& err) {
    err = 0;
    SessionKey fresh{};
    unsigned char tag[8];
    if (RAND_bytes(fresh.data(), int(fresh.size())) != 1 || RAND_bytes(tag, sizeof tag) != 1) {
        err = EIO;
        why = "No random bytes for the session key";
        return false;
    }
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld.%02x%02x%02x%02x%02x%02x%02x%02x.tmp", long(::getpid()),
                  tag[0], tag[1], tag[2], tag[3], tag[4], tag[5], tag[6], tag[7]);
    const std::string tmp = path + suffix;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
        OPENSSL_cleanse(fresh.data(), fresh.size());
        why = errnoText("The session key file cannot be created", err);
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
    if (!ok) err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        OPENSSL_cleanse(fresh.data(), fresh.size());
        why = errnoText("The session key file cannot be written", err);
        return false;
    }
    // Into place without replacing: a hard link, or where the file system
    // has none, a rename that refuses an existing target.
    int rc = ::link(tmp.c_str(), path.c_str());
    int linkErr = rc == 0 ? 0 : errno;
    if (rc != 0 && linkErr != EEXIST) {
        rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        linkErr = rc == 0 ? 0 : errno;
    }
    ::unlink(tmp.c_str());
    if (rc != 0) {
        err = linkErr;
        OPENSSL_cleanse(fresh.data(), fresh.size());
        why = errnoText("The session key file cannot be put into place", err);
        return false;
    }
    // Make sure the name is durable before any stamp depends on it.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        const int dfd = ::open(slash == 0 ? "/" : path.substr(0, slash).c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    key = fresh;
    OPENSSL_cleanse(fresh.data(), fresh.size());
    return true;
}

} // namespace

bool sessionKeyGet(std::string_view installDir, SessionKey& key, std::string& why) {
    why.clear();
    KeyCache& c = cache();
    if (c.loaded && c.installDir == installDir) {
        key = c.key;
        return true;
    }
    if (installDir.empty()) {
        why = "The installation directory is not known";
        return false;
    }
    std::string winPath(installDir);
    if (winPath.back() != '\\' && winPath.back() != '/') winPath += '\\';
    winPath += kSessionKeyFileName;
    const std::optional<std::string> path = platform::toNativePath(winPath);
    if (!path) {
        why = "The installation directory is not on a known drive";
        return false;
    }
    int err = 0;
    bool ok = readKeyFile(*path, key, why, err);
    if (!ok && err == ENOENT) {
        ok = createKeyFile(*path, key, why, err);
        // Another process put its key into place first: use that one.
        if (!ok && err == EEXIST) ok = readKeyFile(*path, key, why, err);
    }
    if (!ok) return false;
    c.loaded = true;
    c.installDir = std::string(installDir);
    c.key = key;
    why.clear();
    return true;
}

namespace ssnkey {
void resetForTest() {
    KeyCache& c = cache();
    OPENSSL_cleanse(c.key.data(), c.key.size());
    c = KeyCache{};
}
} // namespace ssnkey
