// The configuration file parser and writer: whatever the parser accepts and
// the writer writes reads back to the same lists, and the writer leaves no
// temporary file beside the file it wrote.
#include "fuzz.h"

#include "common/modCmnLog.h"
#include "common/modQvIOCfg.h"
#include "platform/drives.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Only the first n entries are compared. An index past a list's end reads as empty, so a missing
// trailing entry equals an empty one.
void compare(const CfgList& a, const CfgList& b, size_t n, const char* what) {
    for (size_t i = 0; i < n; ++i) {
        const std::string& x = i < a.size() ? a[i] : std::string();
        const std::string& y = i < b.size() ? b[i] : std::string();
        if (x != y) qvfuzz::fail(std::string(what) + " " + std::to_string(i) + " differs after the round trip");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scratch folder and its backup subfolder are made once per process and reused by every
    // input.
    static const fs::path folder = [] {
        const fs::path f = qvfuzz::scratch("cfg");
        fs::create_directories(f / "backup");
        return f;
    }();
    // The writer and reader take Windows paths, so the scratch folder must lie on a mapped drive.
    static const std::string win = platform::toWindowsPath(folder.string()).value_or("");
    if (win.empty()) qvfuzz::fail("scratch folder outside the drive table");

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CfgList header, properties(32), rows;
    const int32_t parsed = iocCfgReadFileParseData(text, header, properties, rows);
    cmnlog::resetForTest();
    // Inputs the parser rejects end here; only accepted ones must survive the round trip.
    if (parsed != 0) return 0;
    if (header.size() != size_t(kCfgHeaderCount)) qvfuzz::fail("header length");

    // The low bit of the input size picks the last argument, 0 or 1, so inputs exercise both
    // values.
    if (iocCfgWriteFile(win, "f", "cfg", header, properties, rows, int16_t(size & 1)) == 0) {
        std::string back;
        if (iocCfgReadFile(win, "f", "cfg", back, 0) != 0) qvfuzz::fail("the written file cannot be read");
        CfgList header2, properties2(32), rows2;
        if (iocCfgReadFileParseData(back, header2, properties2, rows2) != 0)
            qvfuzz::fail("the written file does not parse:\n" + back);
        compare(header, header2, size_t(kCfgHeaderCount), "header");
        // Only the counts the header declares are compared: P properties and D1 rows. std::stoi
        // throws if these fields are not numbers.
        const size_t p = size_t(std::stoi(header[kCfgHeaderP]));
        const size_t d1 = size_t(std::stoi(header[kCfgHeaderD1]));
        compare(properties, properties2, p, "property");
        compare(rows, rows2, d1, "row");
        // Written again from what was read, the file is the same text.
        if (iocCfgWriteFile(win, "f", "cfg", header2, properties2, rows2, 0) != 0) qvfuzz::fail("second write");
        std::string again;
        if (iocCfgReadFile(win, "f", "cfg", again, 0) != 0 || again != back) qvfuzz::fail("second write differs");
    }
    cmnlog::resetForTest();
    // After writing, only f.cfg and the backup folder may remain; any other entry was left behind
    // by the writer.
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name != "f.cfg" && name != "backup") qvfuzz::fail("left beside the file: " + name);
    }
    std::error_code ec;
    // Removing the file and the backups lets the next input start from an empty folder.
    fs::remove(folder / "f.cfg", ec);
    for (const auto& e : fs::directory_iterator(folder / "backup")) fs::remove(e.path(), ec);
    return 0;
}
