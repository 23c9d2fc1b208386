// Language resource libraries: data files of numbered texts, loaded by file
// name and read by number. No code is ever loaded from them.
//
// File format (UTF-8 text):
//   line 1      "QVRSC 1" (a UTF-8 byte order mark before it is allowed)
//   then        "<number>=<text>" per text, number 0..65535 in decimal; empty
//               lines and lines starting with "#" are skipped; a CR before
//               the line end is dropped. In the text "\\" stands for a
//               backslash and "\n", "\r", "\t" for those controls; every
//               other byte stands for itself. A number may appear once.
// A file whose first line is not the marker, or that holds a malformed line
// (no "=", a bad number, a repeated number, "\" before any other byte or at
// the end), is not a library: loading it fails.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using ResourceHandle = uintptr_t;  // 0: no library

// Loads the library at a Windows path (ANSI bytes). The handle, or 0 when the
// file is missing, unreadable or not a library. Libraries stay loaded until
// the process ends; loading the same file twice gives two handles.
ResourceHandle loadResourceLibrary(std::string_view winPath);

// Copies text `id` of a loaded library, turned into the ANSI code page, into
// buffer: at most bufferSize - 1 bytes and a closing NUL. The number of bytes
// copied; 0 when the handle is 0 or unknown, the library has no such text,
// or bufferSize is below 1.
int loadResourceString(ResourceHandle library, uint16_t id, char* buffer, int bufferSize);

// The parser of the format above, for the tools that write libraries: the
// texts as UTF-8 by number, or null when the text is not a library.
std::optional<std::map<uint16_t, std::string>> parseResourceText(std::string_view fileText);

// Writes texts (UTF-8) in the format above; the inverse of parseResourceText.
std::string formatResourceText(const std::map<uint16_t, std::string>& texts);

} // namespace platform
