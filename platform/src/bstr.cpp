/*
 * Implements BSTR strings as one calloc'd block: a 4-byte byte count, then the OLECHAR units, then
 * a zero unit. The pointer handed out points just past the count, so SysStringLen and
 * SysFreeString step back four bytes to reach it. A null pointer counts as an empty string: its
 * length is 0 and freeing it does nothing.
 */
#include "platform/bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

BSTR allocUnits(uint32_t len) {
    // 4-byte count + units + terminating NUL unit.
    const size_t bytes = sizeof(uint32_t) + size_t(len) * sizeof(OLECHAR) + sizeof(OLECHAR);
    // calloc zeroes the whole block, so the closing unit is zero, and every unit stays zero when
    // SysAllocStringLen is given no text.
    auto* block = static_cast<unsigned char*>(std::calloc(1, bytes));
    if (!block) return nullptr;
    // The stored count is in bytes, not units; SysStringLen divides it back by sizeof(OLECHAR).
    const uint32_t byteCount = len * uint32_t(sizeof(OLECHAR));
    std::memcpy(block, &byteCount, sizeof byteCount);
    return reinterpret_cast<BSTR>(block + sizeof(uint32_t));
}

} // namespace

extern "C" BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    uint32_t len = 0;
    while (text[len]) ++len;
    return SysAllocStringLen(text, len);
}

extern "C" BSTR SysAllocStringLen(const OLECHAR* text, uint32_t len) {
    BSTR s = allocUnits(len);
    if (s && text) std::memcpy(s, text, size_t(len) * sizeof(OLECHAR));
    return s;
}

extern "C" uint32_t SysStringLen(BSTR s) {
    if (!s) return 0;
    uint32_t byteCount;
    // Copied with memcpy rather than read through a cast pointer, so the count is read whatever
    // the alignment.
    std::memcpy(&byteCount, reinterpret_cast<unsigned char*>(s) - sizeof(uint32_t), sizeof byteCount);
    return byteCount / uint32_t(sizeof(OLECHAR));
}

extern "C" void SysFreeString(BSTR s) {
    if (!s) return;
    std::free(reinterpret_cast<unsigned char*>(s) - sizeof(uint32_t));
}
