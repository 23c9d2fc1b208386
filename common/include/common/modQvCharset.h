// The character set of a page: the Unicode flag of the request and the
// content-type header "text/html; charset=<set of the language>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Sets the request's Unicode flag: the request field `uuc` when allow is
// true and the field is not empty, else defaultFlag. 0, or 1 on a caught
// failure.
int32_t chrsUnicodeSetting(std::string_view defaultFlag, bool allow);

// Sends the header (status "200") with "text/html; charset=UTF-8" for the
// flag "1" or in the ANSI code page 65001, else "text/html; charset=" and
// chrsCharset(languageCode). Call once, before the first line of the page.
// 0, or 1 on a caught failure.
int32_t chrsSetCharset(std::string_view unicodeFlag, std::string_view languageCode);

// The header of a page sent from a file written in its language's own set
// (a help page): "text/html; charset=" and chrsCharset(languageCode),
// whatever the code page. 0, or 1 on a caught failure.
int32_t chrsSetFileCharset(std::string_view languageCode);

// A text from the request or the disk as a page may show it: in the ANSI
// code page 65001, where every page declares UTF-8, each malformed UTF-8
// sequence becomes the replacement character U+FFFD; in the single-byte
// code pages every byte is a character, and the text stays as it is.
std::string chrsPageText(std::string_view text);

// Where a text of the ANSI code page is cut to be shown: the byte offset
// after its first keep characters when it has from characters or more,
// else npos (shown whole). In 65001 a character is a UTF-8 sequence (a cut
// never splits one), in the single-byte code pages a byte.
size_t chrsShownCut(std::string_view text, size_t keep, size_t from);

// The character set of a language code (compared exactly); "ISO-8859-1" for
// any code without one of its own.
std::string chrsCharset(std::string_view languageCode);
