/*
 * Writes and reads configuration files made of CRLF lines of key, separator, name, second
 * separator, value. The key is a section digit followed by an index: 0 for the header, 1 for the
 * properties (named by captions per kind) and 2 for the data rows. A write first checks every
 * value and count, writes into a replacement, rotates the backups, and then commits through
 * ioCloseFile. A read loads the whole file and parses it line by line, and a section counter holds
 * the sections to their order. The first write in a folder sweeps leftovers of writers that were
 * killed there.
 */
#include "common/modQvIOCfg.h"

#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvIO.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/winerr.h"

#include <array>
#include <cctype>
#include <charconv>

namespace {

// Separates key from name. valueFits refuses values that contain this separator or the next.
constexpr char kKeySep = '\x0F';
constexpr char kNameSep = '\x10';
constexpr const char* kCrLf = "\r\n";
// The largest int16_t, so the P and D1 counts fit their int16_t variables.
constexpr int kMaxCount = 32767;

// Failure numbers of the runtime for what is not a file failure.
constexpr int kErrOverflow = 6;
constexpr int kErrSubscript = 9;
constexpr int kErrTypeMismatch = 13;
constexpr int kErrBadArgument = 5;

// Any number other than the three named ones, kErrBadArgument among them, gets the generic
// message.
[[noreturn]] void raise(int number) {
    switch (number) {
    case kErrOverflow: throw NumberedError(number, "Overflow");
    case kErrSubscript: throw NumberedError(number, "Subscript out of range");
    case kErrTypeMismatch: throw NumberedError(number, "Type mismatch");
    default: throw NumberedError(number, "Invalid procedure call or argument");
    }
}

// Builds folder\name.extension. folder is given without a trailing backslash.
std::string path(std::string_view folder, std::string_view name, std::string_view extension) {
    std::string p(folder);
    p += '\\';
    p += name;
    p += '.';
    p += extension;
    return p;
}

// A whole number of decimal digits (no sign), at most `limit`.
long wholeNumber(std::string_view text, long limit) {
    text = cmnTrimBlanks(text);
    if (text.empty()) raise(kErrTypeMismatch);
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') raise(kErrTypeMismatch);
        v = v * 10 + (c - '0');
        if (v > limit) raise(kErrOverflow);
    }
    return v;
}

size_t countOf(std::string_view s, char c) {
    size_t n = 0;
    for (char x : s) n += x == c;
    return n;
}

bool valueFits(const std::string& v) { return v.find_first_of("\r\n\x0F\x10") == std::string::npos; }

// Example: key "03", name "D1" and value "5" give "03", separator, "D1", separator, "5", CRLF.
std::string valueLine(std::string_view key, std::string_view name, std::string_view value) {
    std::string line(key);
    line += kKeySep;
    line += name;
    line += kNameSep;
    line += value;
    line += kCrLf;
    return line;
}

// Shifts backup\name-1 to name-2 and puts the file (moved, or copied with
// keepSource) in as name-1. The older copy moves up only when there is a
// file to take its place: without one the shift would leave no name-1 and
// lose name-2. The file's own move logs its failure either way.
int32_t rotateBackups(std::string_view folder, std::string_view name, std::string_view extension,
                      bool keepSource) {
    // What a rotation cut short left in the backup folder goes first.
    iocCfgSweepFolder(std::string(folder) + "\\backup");
    // The backups sit in folder\backup as name-1.ext and name-2.ext.
    const std::string base = std::string(folder) + "\\backup\\" + std::string(name);
    const std::string ext(extension);
    const std::string file = path(folder, name, extension);
    const bool present = platform::fs::entryExists(file);
    // A file written for the first time has no previous version to keep.
    if (keepSource && !present) return 0;
    // The result of the shift is not checked. Only the step that makes name-1 decides the return
    // value.
    if (present && platform::fs::entryExists(base + "-1." + ext)) ioBackupFile(base + "-1." + ext, base + "-2." + ext);
    return ioBackupFile(file, base + "-1." + ext, keepSource);
}

// A numbered error keeps its number, and any other exception is logged as 51.
void logCaught(const std::exception& e, const char* procedure) {
    const auto* n = dynamic_cast<const NumberedError*>(&e);
    logWrite(n ? n->number : 51, e.what(), procedure, "WARN");
}

// A caption's position in its table is the index of the property it names.
constexpr std::array<const char*, 13> kMainCaptions = {
    "*Default Administrator", "*Administrator",       "*User",
    "*Anonymous",             "*Default Language",    "*Optional Language 1",
    "*Optional Language 2",   "*Optional Language 3", "*Optional Language 4",
    "*Using Unicode",         "*Session expire time", "*Upload Temp Folder",
    "*User Home Folder",
};
constexpr std::array<const char*, 4> kDefaultAdminCaptions = {
    "*Account Type", "*Password", "*Password Set Date", "*Language"};
constexpr std::array<const char*, 9> kUserCaptions = {
    "*User ID",    "*Account Type", "*Password", "*Password Set Date", "*First Name",
    "*Last Name", "*Language",     "*Home Folder", "*Department"};
constexpr std::array<const char*, 8> kAnonymousFolderCaptions = {
    "*Root ", "*Folder ", "*Download ", "*Upload ", "*Read ", "*Write ", "*Execute ", "*Move "};
constexpr std::array<const char*, 3> kRootCaptions = {"*Alias", "*Path-name", "*Usage"};
constexpr std::array<const char*, 9> kPermissionCaptions = {
    "*Alias", "*Root Alias", "*Path-name", "*Download", "*Upload", "*Read", "*Write", "*Execute", "*Move"};
constexpr std::array<const char*, 1> kInstallCaptions = {"*qvi"};

template <size_t N>
std::string caption(const std::array<const char*, N>& table, int32_t index) {
    // An index outside the table gives "".
    return index >= 0 && size_t(index) < N ? table[size_t(index)] : "";
}

} // namespace

// ---------------------------------------------------------------- captions

std::string iocCfgWriteFilePropertyName4Main(int32_t index) { return caption(kMainCaptions, index); }
std::string iocCfgWriteFilePropertyName4DefaultAdmin(int32_t index) {
    return caption(kDefaultAdminCaptions, index);
}
std::string iocCfgWriteFilePropertyName4User(int32_t index) { return caption(kUserCaptions, index); }
// Indexes 0 and 1 are fixed, and 2 to 25 form three groups of eight folder captions numbered 1 to
// 3. Index 11: (11-2)/8 = 1 and 9%8 = 1, giving "*Folder 2". Index 25 gives "*Move 3".
std::string iocCfgWriteFilePropertyName4Anonymous(int32_t index) {
    if (index == 0) return "*UserID";
    if (index == 1) return "*Account Type";
    if (index < 2 || index >= 26) return "";
    const int32_t n = (index - 2) / 8;
    return std::string(kAnonymousFolderCaptions[size_t((index - 2) % 8)]) + char('1' + n);
}
std::string iocCfgWriteFilePropertyName4Root(int32_t index) { return caption(kRootCaptions, index); }
std::string iocCfgWriteFilePropertyName4Permission(int32_t index) {
    return caption(kPermissionCaptions, index);
}
std::string iocCfgWriteFilePropertyName4Install(int32_t index) { return caption(kInstallCaptions, index); }

std::string iocCfgWriteFilePropertyName(int32_t kind, int32_t index) {
    switch (kind) {
    case kCfgKindMain: return iocCfgWriteFilePropertyName4Main(index);
    case kCfgKindDefaultAdmin: return iocCfgWriteFilePropertyName4DefaultAdmin(index);
    case kCfgKindUser: return iocCfgWriteFilePropertyName4User(index);
    case kCfgKindAnonymous: return iocCfgWriteFilePropertyName4Anonymous(index);
    case kCfgKindRoot: return iocCfgWriteFilePropertyName4Root(index);
    case kCfgKindPermission: return iocCfgWriteFilePropertyName4Permission(index);
    case kCfgKindInstall: return iocCfgWriteFilePropertyName4Install(index);
    default: return "";
    }
}

int cfgKindPropertyCount(int32_t kind) {
    switch (kind) {
    case kCfgKindMain: return int(kMainCaptions.size());
    case kCfgKindDefaultAdmin: return int(kDefaultAdminCaptions.size());
    case kCfgKindUser: return int(kUserCaptions.size());
    // 26 is 2 fixed captions plus 3 groups of 8.
    case kCfgKindAnonymous: return 26;
    case kCfgKindRoot: return int(kRootCaptions.size());
    case kCfgKindPermission: return int(kPermissionCaptions.size());
    case kCfgKindInstall: return int(kInstallCaptions.size());
    default: return 0;
    }
}

// A linear search for an exact match, including the leading '*' and the trailing blank of the
// folder captions. Returns -1 when the name is absent.
int cfgKindPropertyIndex(int32_t kind, std::string_view name) {
    const int count = cfgKindPropertyCount(kind);
    for (int i = 0; i < count; ++i)
        if (iocCfgWriteFilePropertyName(kind, i) == name) return i;
    return -1;
}

// ----------------------------------------------------------------- writing

namespace {

std::string headerText(const CfgList& header) {
    static constexpr std::array<const char*, 11> kNames = {"T",  "V",  "P",  "D1", "D2", "D3",
                                                           "D4", "D5", "D6", "D7", "D8"};
    // The header must hold at least the 11 named values.
    if (header.size() < kNames.size()) raise(kErrSubscript);
    std::string text = "#\r\n# *This file contains characters which cannot be displayed, please edit it "
                       "with QUOVREL only.\r\n#\r\n# *Header Section\r\n#\r\n";
    // Keys run from "00" to "010". The reader takes the first character as the section and the
    // rest as the index, so "010" is section 0, index 10.
    for (size_t i = 0; i < kNames.size(); ++i) text += valueLine("0" + std::to_string(i), kNames[i], header[i]);
    return text;
}

// Keys are "1" followed by the index, and names come from the kind's captions. An index past the
// table gets an empty name. A count of 0 or less writes only the heading.
std::string propertyText(const CfgList& properties, int32_t kind, int16_t count) {
    if (count > 0 && properties.size() < size_t(count)) raise(kErrSubscript);
    std::string text = "#\r\n# *Peoperty Section\r\n#\r\n";
    for (int i = 0; i < count; ++i)
        text += valueLine("1" + std::to_string(i), iocCfgWriteFilePropertyName(kind, i), properties[size_t(i)]);
    return text;
}

std::string dataText(const CfgList& data, int16_t rowCount, std::string_view sectionDigit) {
    if (rowCount > 0 && data.size() < size_t(rowCount)) raise(kErrSubscript);
    // sectionDigit must be one digit. The heading shows the digit minus 1, so "2" gives "Data
    // Section 1". Every row has the name "2".
    const long digit = wholeNumber(sectionDigit, 9);
    std::string text = "#\r\n# *Data Section " + std::to_string(digit - 1) + "\r\n#\r\n";
    for (int i = 0; i < rowCount; ++i)
        text += valueLine(std::string(sectionDigit) + std::to_string(i), "2", data[size_t(i)]);
    return text;
}

// What iocCfgWriteFile checks before a byte is written; throws the refusal.
void checkWritable(const CfgList& header, const CfgList& properties, const CfgList& data, int32_t& kind,
                   int16_t& propertyCount, int16_t& rowCount) {
    // kind comes from T and the two counts from P and D1, each limited so it fits its variable.
    if (header.size() < size_t(kCfgHeaderCount)) raise(kErrSubscript);
    kind = int32_t(wholeNumber(header[kCfgHeaderT], 2147483647L));
    propertyCount = int16_t(wholeNumber(header[kCfgHeaderP], kMaxCount));
    rowCount = int16_t(wholeNumber(header[kCfgHeaderD1], kMaxCount));
    if (properties.size() < size_t(propertyCount) || data.size() < size_t(rowCount)) raise(kErrSubscript);
    // The reader finds the data section after P property lines: data rows
    // behind an empty property section would make a file it refuses.
    if (propertyCount == 0 && rowCount > 0) throw NumberedError(kErrBadArgument, "Data rows without properties");
    // Only the values that will be written are checked.
    bool clean = true;
    for (size_t i = 0; i < size_t(kCfgHeaderCount); ++i) clean = clean && valueFits(header[i]);
    for (int i = 0; i < propertyCount; ++i) clean = clean && valueFits(properties[size_t(i)]);
    for (int i = 0; i < rowCount; ++i) clean = clean && valueFits(data[size_t(i)]);
    if (!clean) throw NumberedError(kErrBadArgument, "A value holds a line break or a field separator");
}

} // namespace

namespace {

// The files the store writes: configuration files (records, named by ids
// and aliases), the plan of a change and lists, and in a backup folder the
// previous versions of them ("<name>-1.cfg").
bool writtenByTheStore(std::string_view name) {
    // Matches the extensions cfg, pln and lst in any letter case, so "a.CFG" counts. A name with
    // no dot does not count.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "cfg" || extension == "pln" || extension == "lst";
}

} // namespace

// Writers leave nothing behind that a writer killed in the folder left:
// the claims and new contents of the store's own files that no live writer
// holds go the first time this process writes there. Whatever else bears
// such a name is not the store's and stays.
void iocCfgSweepFolder(std::string_view folder) {
    // Keys are lowercased, so "C:\Data" and "c:\data" are swept only once, but "C:\data\" is a
    // different key. The list grows by one for each distinct folder and lasts for the whole
    // process.
    static std::vector<std::string> swept;
    std::string key(folder);
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& s : swept)
        if (s == key) return;
    swept.push_back(key);
    platform::fs::sweepStaleReplacements(folder, writtenByTheStore);
}

namespace {

int openForNewText(std::string_view folder, std::string_view name, std::string_view extension) {
    // The sweep runs before the replacement of folder\name.extension is begun.
    iocCfgSweepFolder(folder);
    return ioOpenFile4Write(path(folder, name, extension));
}

} // namespace

// Builds the text iocCfgWriteFile would write, without touching disk. text is left unchanged on
// failure, and the data section is added only when there are rows.
int32_t iocCfgFileText(const CfgList& header, const CfgList& properties, const CfgList& data, std::string& text) {
    try {
        int32_t kind = 0;
        int16_t propertyCount = 0, rowCount = 0;
        checkWritable(header, properties, data, kind, propertyCount, rowCount);
        std::string t = headerText(header) + propertyText(properties, kind, propertyCount);
        if (rowCount > 0) t += dataText(data, rowCount, "2");
        text = std::move(t);
        return 0;
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgFileText");
        return 1;
    }
}

// Returns the number of a replacement that holds text but is not yet committed, or 0 on failure.
// The caller must pass the number to iocCfgWriteFileFinish or to ioAbandonFile.
int iocCfgWriteFileBegin(std::string_view folder, std::string_view name, std::string_view extension,
                         std::string_view text) {
    int fileNumber = 0;
    try {
        fileNumber = openForNewText(folder, name, extension);
        ioPutString(fileNumber, text);
        return fileNumber;
    } catch (const std::exception& e) {
        if (fileNumber) ioAbandonFile(fileNumber);
        logCaught(e, "iocCfgWriteFile");
        return 0;
    }
}

int32_t iocCfgWriteFileFinish(std::string_view folder, std::string_view name, std::string_view extension,
                              int fileNumber, int16_t backupFlag) {
    // The new text is complete: keep the previous versions, then put the new
    // file in place. The current file stays where it is until the rename, so
    // readers never find it missing.
    if (backupFlag) rotateBackups(folder, name, extension, /*keepSource=*/true);
    try {
        // ioCloseFile commits and frees the number, even when the commit fails.
        ioCloseFile(fileNumber);
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgWriteFile");
        return 1;
    }
    return 0;
}

int32_t iocCfgWriteFileText(std::string_view folder, std::string_view name, std::string_view extension,
                            std::string_view text, int16_t backupFlag) {
    const int fileNumber = iocCfgWriteFileBegin(folder, name, extension, text);
    if (fileNumber == 0) return 1;
    return iocCfgWriteFileFinish(folder, name, extension, fileNumber, backupFlag);
}


// Each section writer appends its text to an open write number, logs under its own name, and
// returns 1 on failure.
int32_t iocCfgWriteFileHeader(int fileNumber, const CfgList& header) {
    try {
        ioPutString(fileNumber, headerText(header));
        return 0;
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgWriteFileHeader");
        return 1;
    }
}

int32_t iocCfgWriteFileProperty(int fileNumber, const CfgList& properties, int32_t kind, int16_t count) {
    try {
        ioPutString(fileNumber, propertyText(properties, kind, count));
        return 0;
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgWriteFileProperty");
        return 1;
    }
}

int32_t iocCfgWriteFileData(int fileNumber, const CfgList& data, int16_t rowCount, std::string_view sectionDigit) {
    try {
        ioPutString(fileNumber, dataText(data, rowCount, sectionDigit));
        return 0;
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgWriteFileData");
        return 1;
    }
}

int32_t iocCfgWriteFile(std::string_view folder, std::string_view name, std::string_view extension,
                        const CfgList& header, const CfgList& properties, const CfgList& data,
                        int16_t backupFlag) {
    int32_t kind = 0;
    int16_t propertyCount = 0, rowCount = 0;
    // Everything is checked before a byte is written: a value that would
    // break the line layout, or counts the lists cannot fill, write nothing.
    try {
        checkWritable(header, properties, data, kind, propertyCount, rowCount);
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgWriteFile");
        return 1;
    }

    int fileNumber = 0;
    try {
        fileNumber = openForNewText(folder, name, extension);
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgWriteFile");
        return 1;
    }
    int32_t result = 0;
    // All three sections are attempted even after one fails. Any failure abandons the replacement,
    // so the file on disk stays as it was.
    if (iocCfgWriteFileHeader(fileNumber, header) != 0) result = 1;
    if (iocCfgWriteFileProperty(fileNumber, properties, kind, propertyCount) != 0) result = 1;
    if (rowCount > 0 && iocCfgWriteFileData(fileNumber, data, rowCount, "2") != 0) result = 1;
    if (result != 0) {
        ioAbandonFile(fileNumber);
        return 1;
    }
    return iocCfgWriteFileFinish(folder, name, extension, fileNumber, backupFlag);
}

// Moves the current file into name-1 (keepSource false), so folder\name.extension is gone
// afterwards. A missing file makes the move fail and return 1.
int32_t iocCfgBackupFile(std::string_view folder, std::string_view name, std::string_view extension) {
    try {
        return rotateBackups(folder, name, extension, /*keepSource=*/false);
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgBackupFile");
        return 1;
    }
}

int32_t iocCfgMoveFile(std::string_view fromFolder, std::string_view toFolder, std::string_view name,
                       std::string_view extension) {
    try {
        const std::string from = path(fromFolder, name, extension);
        // A read-only file is refused, as its rewrite and its deletion are.
        platform::fs::EntryInfo info;
        if (const platform::WinError e = platform::fs::stat(from, info); !e.ok())
            throw NumberedError(e.number, e.description);
        // A folder under that name is reported as file-not-found.
        if (!info.isFile()) ioRaise(platform::kFileNotFound);
        if (info.attributes & platform::fs::kReadOnly) ioRaise(platform::kPathFileAccess);
        // One rename: the file is in one folder or the other, never in both
        // and never in neither, whenever the process ends.
        if (const platform::WinError e = platform::fs::rename(from, path(toFolder, name, extension)); !e.ok())
            throw NumberedError(e.number, e.description);
        return 0;
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgMoveFile");
        return 1;
    }
}

int32_t iocCfgDeleteFile(std::string_view folder, std::string_view name, std::string_view extension) {
    // Always logs. Wildcards in name are handled as ioDeleteFile handles them.
    return ioDeleteFile(path(folder, name, extension), 1);
}

// ----------------------------------------------------------------- reading

int32_t iocCfgReadFile(std::string_view folder, std::string_view name, std::string_view extension,
                       std::string& text, int16_t logFlag) {
    // Returns 0 with text set, or the failure number. A logFlag of 0 silences logging, and
    // kCfgLogUnlessMissing skips the log only for the two numbers taken below as a missing file.
    int fileNumber = 0;
    try {
        // The length is taken from the opened file: a rewrite replaces the
        // file by a rename, and the open file is the one that is read.
        fileNumber = ioOpenFile4Read(path(folder, name, extension));
        std::string content(size_t(ioFileLength(fileNumber)), '\0');
        ioGetString(fileNumber, content);
        ioCloseFile(fileNumber);
        text = std::move(content);
        return 0;
    } catch (const std::exception& e) {
        if (fileNumber) ioAbandonFile(fileNumber);
        const auto* n = dynamic_cast<const NumberedError*>(&e);
        const int number = n ? n->number : 51;
        const bool missing = number == 53 || number == 76;
        if (logFlag && !(logFlag == kCfgLogUnlessMissing && missing))
            logWrite(number, e.what(), "iocCfgReadFile", number == 53 ? "SERV" : "WARN");
        return number;
    }
}

// A blank line gives an empty triple and 0. Otherwise the line must hold exactly one of each
// separator, and its trimmed key must be number text. "013" splits into section "0" and index
// "13". The name between the separators is not returned.
int32_t iocfgReadConfigRetrieveValue(std::string_view line, CfgValueTriple& out) {
    try {
        if (cmnTrimBlanks(line).empty()) {
            out = {};
            return 0;
        }
        if (countOf(line, kKeySep) != 1) return kCfgParseLayout;
        const std::string_view key = cmnTrimBlanks(line.substr(0, line.find(kKeySep)));
        if (!cmnIsNumberText(key)) return kCfgParseKeyNotNumber;
        if (countOf(line, kNameSep) != 1) return kCfgParseLayout;
        out.section = std::string(key.substr(0, 1));
        out.index = std::string(key.substr(1));
        out.value = std::string(cmnTrimBlanks(line.substr(line.find(kNameSep) + 1)));
        return 0;
    } catch (const std::exception& e) {
        logCaught(e, "iocfgReadConfigRetrieveValue");
        return kCfgParseUnexpected;
    }
}

// Stores the value at its index, then counts it for the current section. After sectionLength
// values the counter moves to the next section: with 11 header values, the 11th moves it to
// section 1.
void iocCfgReadFileStoreValue(CfgList& target, const CfgValueTriple& triple, CfgSectionCounter& counter,
                              int sectionLength) {
    const long index = wholeNumber(triple.index, 2147483647L);
    if (size_t(index) >= target.size()) raise(kErrSubscript);
    target[size_t(index)] = triple.value;
    if (counter.stored + 1 == sectionLength) {
        ++counter.section;
        counter.stored = 0;
    } else {
        ++counter.stored;
    }
}

int32_t iocCfgReadFileParseData(std::string_view text, CfgList& header, CfgList& properties, CfgList& data) {
    try {
        if (cmnTrimBlanks(text).empty()) return kCfgParseBlank;
        // The header is grown to the full count so that P and D1 can be read back from it.
        if (header.size() < size_t(kCfgHeaderCount)) header.resize(kCfgHeaderCount);
        CfgSectionCounter counter;
        bool dataCreated = false;
        size_t pos = 0;
        // <= keeps a last line with no CRLF. pos = end + 2 then passes the end and stops the loop.
        while (pos <= text.size()) {
            size_t end = text.find(kCrLf, pos);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(pos, end - pos);
            pos = end + 2;
            if (line.empty() || line[0] == '#') continue;

            CfgValueTriple triple;
            const int32_t split = iocfgReadConfigRetrieveValue(line, triple);
            if (split != 0) return split;
            if (triple.section.empty()) continue;  // a line of spaces only

            const long section = wholeNumber(triple.section, 9);
            // Sections must come in order, and each must be complete before the next begins. With
            // P = 0 the counter never reaches 2, because stored + 1 never equals 0, so any data
            // row is refused.
            if (section != counter.section) return kCfgParseLayout;
            switch (section) {
            case 0: {
                const long index = wholeNumber(triple.index, 2147483647L);
                // Checked against the header count, not against header.size(), which the caller
                // may have made larger.
                if (index >= kCfgHeaderCount) raise(kErrSubscript);
                iocCfgReadFileStoreValue(header, triple, counter, kCfgHeaderCount);
                // P and D1 are 16-bit counts: anything else is refused before
                // it can size a list.
                if (index == kCfgHeaderP) wholeNumber(triple.value, kMaxCount);
                if (index == kCfgHeaderD1) {
                    const long rows = wholeNumber(triple.value, kMaxCount);
                    // D1 + 1 slots, so D1 = 3 allows indexes 0 to 3. Whatever data held before is
                    // discarded.
                    data.assign(size_t(rows) + 1, std::string());
                    dataCreated = true;
                }
                break;
            }
            case 1:
                // The section length is re-read from the stored P on each line. properties is not
                // resized here, so the caller must size it or get a subscript error.
                iocCfgReadFileStoreValue(properties, triple, counter,
                                         int(wholeNumber(header[kCfgHeaderP], kMaxCount)));
                break;
            case 2: {
                // A data row before D1 has sized the list is refused.
                if (!dataCreated) return kCfgParseLayout;
                const long index = wholeNumber(triple.index, 2147483647L);
                if (size_t(index) >= data.size()) raise(kErrSubscript);
                // Data rows do not advance the counter, so every later line must also be section
                // 2.
                data[size_t(index)] = triple.value;
                break;
            }
            default: return kCfgParseLayout;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        logCaught(e, "iocCfgReadFileParseData");
        return kCfgParseUnexpected;
    }
}
