#include "wtmdb.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <string>

extern "C" __attribute__((visibility("default"))) BSTR MD5StringB(BSTR text, BSTR mode) {
    if (SysStringLen(mode) != 1 || mode[0] != u'0') return nullptr;
    // The digest needs nothing from the system's OpenSSL configuration file
    // (which could also leave MD5 out), nor the tables of names and error
    // texts; nor is anything freed at exit.
    static const bool ready =
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                                OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                            nullptr) == 1;
    if (!ready) return nullptr;
    const uint32_t len = SysStringLen(text);
    std::string bytes;
    bytes.reserve(len);
    for (uint32_t i = 0; i < len; ++i) {
        if (text[i] > 0xFF) return nullptr;
        bytes.push_back(char(text[i]));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &digestLen, EVP_md5(), nullptr) != 1 ||
        digestLen != 16) {
        return nullptr;
    }
    static const char kHex[] = "0123456789abcdef";
    OLECHAR hex[32];
    for (unsigned i = 0; i < 16; ++i) {
        hex[2 * i] = OLECHAR(kHex[digest[i] >> 4]);
        hex[2 * i + 1] = OLECHAR(kHex[digest[i] & 15]);
    }
    return SysAllocStringLen(hex, 32);
}
