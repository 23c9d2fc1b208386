// Inside the platform layer: a Windows path taken apart by the drive table,
// lexically (no look-up on the disk), for the look-ups of lookup.cpp.
#pragma once

#include "platform/drives.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The native path of part in the native folder base.
std::string joinNative(const std::string& base, const std::string& part);

// "X:\a\b" as its drive and its parts (native, UTF-8, "." and ".."
// resolved, each part as Windows keeps it: no trailing blanks or dots).
// Null for an unknown drive, a NUL, or a part that names nothing.
std::optional<std::pair<const Drive*, std::vector<std::string>>> parseDrivePath(std::string_view win);

} // namespace platform
