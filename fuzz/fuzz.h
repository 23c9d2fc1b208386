// What the fuzz targets share: the request's standard input from the
// input's bytes, scratch folders on a memory file system, and a hard stop
// when a promise is broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Makes the scratch area drive C: of the process, before anything reads the
// drive table (libFuzzer calls it first; so does the driver).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace qvfuzz {

// Ends the run with the message: libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

// Standard input reads exactly the bytes from the start.
void setStdin(std::string_view bytes);

// A folder of this process's scratch area, which is a fresh folder below
// $QV_FUZZ_SCRATCH when set (the deep check's run folder), else on /dev/shm
// when there is one (the configuration writer flushes every file),
// drive C: of the process, and removed at exit. The folder's Windows path
// is "C:\<name>".
const std::filesystem::path& scratch(const std::string& name);

// The entries below a folder.
size_t entriesBelow(const std::filesystem::path& folder);

} // namespace qvfuzz
