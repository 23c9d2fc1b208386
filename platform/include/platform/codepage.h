// The system ANSI code page. Programs handle texts as ANSI bytes, the way the
// Windows "A" interfaces do; file names on disk are UTF-8. These routines
// convert at that boundary.
//
// The code page is a setting: QUORVEL_ANSI_CODEPAGE = 1252 (default),
// 28591 (ISO-8859-1) or 65001 (UTF-8). A program started with any other
// value says so on standard error and stops before main. Under 28591 the
// bytes 0x80..0x9F are read as under 1252, as browsers read and send the
// pages that declare ISO-8859-1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

int ansiCodePage();

// The code page a value of QUORVEL_ANSI_CODEPAGE names: empty is the
// default 1252; a code page the programs cannot carry gives none.
std::optional<int> codePageOfSetting(std::string_view value);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates).
bool isWellFormedUtf8(std::string_view text);

// The text with every malformed UTF-8 sequence (each maximal part of one
// that cannot be completed, each stray byte) replaced by U+FFFD, the way a
// browser decodes it; well-formed text comes back as it is.
std::string wellFormedUtf8(std::string_view text);

// Windows-1252 bytes to UTF-16. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the characters of the same
// value. NUL bytes are kept.
std::u16string cp1252ToUtf16(std::string_view bytes);

// ANSI bytes (in the configured code page) to UTF-8.
std::string ansiToUtf8(std::string_view ansi);

// UTF-8 to ANSI bytes. A character the code page cannot hold, or a malformed
// UTF-8 sequence, becomes '?', as Windows does; *lossy (when given) tells
// whether that happened.
std::string utf8ToAnsi(std::string_view utf8, bool* lossy = nullptr);

// Unicode code point of one ANSI byte (single-byte code pages only).
char32_t ansiByteToCodePoint(unsigned char b);

// Case fold of a code point, as a drive that ignores letter case folds names
// (exFAT's up-case table): its simple upper case, one character for one, in
// the Basic Multilingual Plane (casefold_table.h, which
// tools/make_casefold.py writes from the Unicode Character Database);
// beyond that plane a code point folds to itself.
char32_t foldCase(char32_t c);

// Case-insensitive equality of two UTF-8 names.
bool namesEqualNoCase(std::string_view a, std::string_view b);

// Upper-cased UTF-8 key of a name, for case-insensitive lookups.
std::string nameFoldKey(std::string_view utf8);

// The code points of a UTF-8 name, case-folded as above; a malformed byte b
// becomes U+DC00 + b, so that it matches only itself.
std::u32string foldedCodePoints(std::string_view utf8);

} // namespace platform
