// The programs' face of the digest library: bytes in, bytes out.
#pragma once

#include "wtmdb.h"

#include <optional>
#include <string>
#include <string_view>

namespace wtmdb {

// MD5StringB: the 32-character digest of the text, or nullopt when the
// library gives none.
inline std::optional<std::string> md5String(std::string_view text, std::string_view mode) {
    auto toBstr = [](std::string_view s) {
        BSTR b = SysAllocStringLen(nullptr, uint32_t(s.size()));
        for (size_t i = 0; b && i < s.size(); ++i) b[i] = OLECHAR(static_cast<unsigned char>(s[i]));
        return b;
    };
    BSTR t = toBstr(text);
    BSTR m = toBstr(mode);
    std::optional<std::string> out;
    if (t && m) {
        if (BSTR r = MD5StringB(t, m)) {
            out.emplace();
            const uint32_t n = SysStringLen(r);
            for (uint32_t i = 0; i < n; ++i) out->push_back(char(r[i] & 0xFF));
            SysFreeString(r);
        }
    }
    SysFreeString(t);
    SysFreeString(m);
    return out;
}

} // namespace wtmdb
