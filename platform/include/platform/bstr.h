// Automation strings: length-prefixed UTF-16 strings that cross the CGI
// runtime library's boundary. A string is a pointer to its first unit; the
// four bytes before it hold the byte count (2 per unit) and two NUL bytes
// follow the last unit. A null pointer is a valid empty string.
#pragma once

#include <cstdint>

typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;

#ifdef __cplusplus
extern "C" {
#endif

// Copies a NUL-terminated string; null in gives null out.
BSTR SysAllocString(const OLECHAR* text);
// Makes a string of len units; copies them from text when text is not null,
// otherwise leaves the units zeroed.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t len);
// Number of units (0 for null).
uint32_t SysStringLen(BSTR s);
// Frees a string made by the two above; null is ignored.
void SysFreeString(BSTR s);

#ifdef __cplusplus
}
#endif
