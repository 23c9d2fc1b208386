#include "common/modCmnWebSession.h"

#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modCmnSessionKey.h"
#include "common/modQvCommon.h"
#include "platform/codepage.h"
#include "platform/system.h"
#include "platform/tick.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

// The check value needs nothing from the system's OpenSSL configuration
// file, so it is not read (a request would parse it on every start), nor
// the tables of every cipher's and digest's names and the error texts, which
// it names nothing by; nothing is freed at exit: the process is about to end.
bool cryptoReady() {
    static const bool ready =
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                                OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                            nullptr) == 1;
    return ready;
}

// Each digit's letters, in their order. 25 letters, "z" in no group.
constexpr std::array<std::string_view, 10> kDigitLetters = {
    "qah", "wmt", "ejx", "rbu", "kfo", "yc", "np", "dv", "gs", "il",
};

// For each digit, the position of the letter it used last (-1: none yet).
std::array<int, 10>& encoderState() {
    static std::array<int, 10> s = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    return s;
}

constexpr size_t kMinLf = 14;
constexpr size_t kMaxLf = 23;

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string& bootIdForTest() {
    static std::string id;
    return id;
}

// This start of the system: a stamp made before a restart is never valid
// after it, even when the tick count comes round to its pts again.
std::string bootId() {
    if (!bootIdForTest().empty()) return bootIdForTest();
    return platform::bootId();
}

// The full boot-clock time (64-bit milliseconds) at which the tick count
// last read pts: the 32-bit stamp placed in its own round of the count, so
// that a stamp is never valid again when the count comes round after
// 4294967296 ms.
uint64_t stampTime(int32_t pts) {
    const uint64_t now = platform::tickCount64();
    const uint32_t elapsed = uint32_t(now) - uint32_t(pts);
    return now - elapsed;
}

// The twelve digits of the check value of (pts, ut, ui), bound to this
// start of the system and to the stamp's round of the tick count; false
// when the session key cannot be had or pts is no stamp (why says why).
bool checkValue(std::string_view pts, std::string_view ut, std::string_view ui, std::string& digits,
                std::string& why) {
    int32_t tick = 0;
    if (!ssnPageTimeStampParse(pts, tick)) {
        why = "The page time stamp is not a number";
        return false;
    }
    SessionKey key{};
    if (!sessionKeyGet(cmnInstallationDirectory(), key, why)) return false;
    std::string message = bootId();
    message.append("|").append(std::to_string(stampTime(tick))).append("|");
    message.append(pts).append("|").append(ut).append("|");
    message += platform::ansiToUtf8(ui);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    const unsigned char* ok = !cryptoReady() ? nullptr :
        HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
             message.size(), mac, &macLen);
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok || macLen < 8) {
        why = "The check value cannot be computed";
        return false;
    }
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | mac[i];
    OPENSSL_cleanse(mac, sizeof mac);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%012llu", static_cast<unsigned long long>(v % 1000000000000ULL));
    digits = buf;
    return true;
}

std::string decodeAll(std::string_view letters) {
    std::string out;
    for (char c : letters) out += ssnAlphabetToDigit(c);
    return out;
}

} // namespace

double ssnTickCount() {
    return double(platform::tickCount());
}

bool ssnPageTimeStampParse(std::string_view pts, int32_t& tick) {
    std::string_view s = trimBlanks(pts);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 10) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    tick = int32_t(v);
    return true;
}

double ssnTimeStampElapsed(double t, double now) {
    double elapsed = now - t;
    if (elapsed < 0) elapsed = 4294967296.0 - t + now;
    return elapsed;
}

bool ssnIsTimeStempValid(std::string_view pts, int32_t limit) {
    try {
        int32_t t = 0;
        if (!ssnPageTimeStampParse(pts, t)) return false;
        const double now = ssnTickCount();
        return ssnTimeStampElapsed(double(t), now) < double(limit);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "ssnIsTimeStempValid", "WARN");
        return false;
    }
}

std::string ssnPageTimeStampText(double tick) {
    if (!std::isfinite(tick)) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", cmnRoundHalfEven(tick));
    return buf;
}

std::string ssnDigitToAlphabet(char c) {
    if (c < '0' || c > '9') return "";
    const int d = c - '0';
    const std::string_view group = kDigitLetters[size_t(d)];
    int& pos = encoderState()[size_t(d)];
    pos = (pos + 1) % int(group.size());
    return std::string(1, group[size_t(pos)]);
}

std::string ssnAlphabetToDigit(char c) {
    for (size_t d = 0; d < kDigitLetters.size(); ++d)
        if (kDigitLetters[d].find(c) != std::string_view::npos) return std::string(1, char('0' + d));
    return "";
}

std::string ssnHiddenTimeStampCreate(double tick, std::string_view ui, std::string_view ut) {
    // Only accounts that logged on with a password carry a hidden time stamp.
    if (ui.empty() || !(ut == "0" || ut == "1" || ut == "2")) return "";
    try {
        if (!std::isfinite(tick) || tick < double(INT32_MIN) || tick > double(INT32_MAX)) {
            logWrite(1, "The page time stamp is out of range", "ssnHiddenTimeStampCreate", "WARN");
            return "";
        }
        const std::string s = ssnPageTimeStampText(tick);
        std::string digits, why;
        if (!checkValue(s, ut, ui, digits, why)) {
            logWrite(1, why, "ssnHiddenTimeStampCreate", "WARN");
            return "";
        }
        std::string lf;
        for (char c : s) lf += ssnDigitToAlphabet(c);
        lf += 'z';
        for (char c : digits) lf += ssnDigitToAlphabet(c);
        return lf;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "ssnHiddenTimeStampCreate", "WARN");
        return "";
    }
}

bool ssnIsHiddenTimeStampValid(std::string_view lf, std::string_view pts, std::string_view ui,
                               std::string_view ut) {
    try {
        if (lf.size() < kMinLf || lf.size() > kMaxLf) return false;
        const size_t z = lf.find('z');
        if (z == std::string_view::npos) return false;
        std::string_view unsignedPts = pts;
        if (!unsignedPts.empty() && unsignedPts.front() == '-') unsignedPts.remove_prefix(1);
        if (decodeAll(lf.substr(0, z)) != unsignedPts) return false;
        const std::string given = decodeAll(lf.substr(z + 1));
        std::string expected, why;
        if (!checkValue(pts, ut, ui, expected, why)) {
            logWrite(1, why, "ssnIsHiddenTimeStampValid", "WARN");
            return false;
        }
        return given.size() == expected.size() &&
               CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "ssnIsHiddenTimeStampValid", "WARN");
        return false;
    }
}

namespace ssn {
void resetEncoderForTest() {
    encoderState().fill(-1);
}
void setBootIdForTest(std::string_view id) {
    bootIdForTest() = std::string(id);
}
} // namespace ssn
