// The file primitives of the desktop wizard: copy a file over another and
// make one folder, over Windows paths.
#pragma once
#include <cstdint>
#include <string_view>

// Copies source over target (an existing target is replaced in one step;
// readers see the old file or the new one). The target gets the source's
// run bit: a program stays runnable, anything else is not runnable.
// 0 copied, 1 failed (logged as "ioCopyFile" when logFlag is non-zero:
// "SERV" for 52, 53, 55, "WARN" otherwise).
int32_t ioCopyFile(std::string_view source, std::string_view target, int16_t logFlag);

// Makes one folder whose parent exists. 0 made, 1 failed (always logged as
// "ioMakeDirectory": "SERV" for 52, 53, 55, "WARN" otherwise).
int32_t ioMakeDirectory(std::string_view path);
