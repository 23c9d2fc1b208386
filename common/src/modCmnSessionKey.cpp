#include "common/modCmnSessionKey.h"

#include "platform/drives.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/winerr.h"

#include <openssl/crypto.h>

#include <cstring>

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

std::string failureText(const char* what) { return std::string(what) + ": " + platform::lastSystemMessage(); }

enum class KeyFile { kRead, kMissing, kFailed };

// Reads the key file: kRead with exactly 32 bytes, kMissing when there is no
// file, kFailed otherwise (why says why).
KeyFile readKeyFile(const std::string& winPath, SessionKey& key, std::string& why) {
    platform::WinError err;
    platform::File f = platform::fs::openForReading(winPath, &err);
    if (!f) {
        if (err.number == platform::kFileNotFound) return KeyFile::kMissing;
        why = err.number == platform::kPathFileAccess ? "The session key file is not a regular file"
                                                       : failureText("The session key file cannot be opened");
        return KeyFile::kFailed;
    }
    unsigned char buf[sizeof(SessionKey) + 1];
    const size_t got = f.read(buf, sizeof buf);
    if (f.failed()) {
        OPENSSL_cleanse(buf, sizeof buf);
        why = "The session key file cannot be read: " + f.systemMessage();
        return KeyFile::kFailed;
    }
    if (got != sizeof(SessionKey)) {
        OPENSSL_cleanse(buf, sizeof buf);
        why = "The session key file does not hold a key of 32 bytes";
        return KeyFile::kFailed;
    }
    std::memcpy(key.data(), buf, key.size());
    OPENSSL_cleanse(buf, sizeof buf);
    return KeyFile::kRead;
}

// Makes a new key and puts it into place unless another process was first:
// kRead when this process's key went into place, kMissing when another key
// was there first, kFailed on failure.
KeyFile createKeyFile(const std::string& winPath, SessionKey& key, std::string& why) {
    SessionKey fresh{};
    platform::randomBytes(fresh.data(), fresh.size());
    // Whole or not at all, never replacing a key, durable before any stamp
    // depends on it; readable by the owner only.
    const platform::WinError e = platform::fs::createNewFile(
        winPath, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()), 0600);
    if (e.number == platform::kFileAlreadyExists) {
        OPENSSL_cleanse(fresh.data(), fresh.size());
        return KeyFile::kMissing;
    }
    if (!e.ok()) {
        OPENSSL_cleanse(fresh.data(), fresh.size());
        why = failureText("The session key file cannot be written");
        return KeyFile::kFailed;
    }
    key = fresh;
    OPENSSL_cleanse(fresh.data(), fresh.size());
    return KeyFile::kRead;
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
    if (!platform::toNativePathLexical(winPath)) {
        why = "The installation directory is not on a known drive";
        return false;
    }
    KeyFile got = readKeyFile(winPath, key, why);
    if (got == KeyFile::kMissing) {
        got = createKeyFile(winPath, key, why);
        // Another process put its key into place first: use that one.
        if (got == KeyFile::kMissing) got = readKeyFile(winPath, key, why);
    }
    if (got != KeyFile::kRead) {
        if (got == KeyFile::kMissing) why = "The session key file cannot be opened";
        return false;
    }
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
