// The configuration file format: writer, backup rotation, move, delete,
// reader and parser, and the property captions of every kind.
//
// A configuration file is CR LF lines in the ANSI code page: comment lines
// ("" or "#..."), and value lines "<key>\x0F<name>\x10<value>". The key is
// the section digit followed by the index without padding ("00".."010"
// header, "10".."1<P-1>" properties, "20".."2<D1-1>" data rows). Sections:
// 0 header (11 lines: T, V, P, D1, D2..D8), 1 properties (P lines, named by
// the kind's captions), 2 data (D1 lines named "2"; left out when D1 is 0).
//
// A file is always written whole from lists and read whole into lists:
//   header     11 texts (CfgFileHeader: T kind, V version, P, D1, D2..D8)
//   properties the kind's fixed number of texts (index = property number)
//   data       rows; the parser sizes it to D1 + 1 rows (the last one empty)
//
// Reading:  iocCfgReadFile(folder, name, "cfg", text, log) == 0, then
//           iocCfgReadFileParseData(text, header, properties, data).
// Writing:  cmnCfgHeaderSet(header, kind, P, D1, "") (modCmnCfg.h), then
//           iocCfgWriteFile(folder, name, "cfg", header, properties, data, backup).
//
// Paths are folder + "\" + name + "." + extension; folders never end in "\".
// Each file keeps its two previous versions as folder\backup\name-1.ext and
// name-2.ext (the folder "backup" must exist; it is not created here).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using CfgList = std::vector<std::string>;

// Kinds of configuration file (header value T).
enum CfgKind : int32_t {
    kCfgKindMain = 1001,
    kCfgKindDefaultAdmin = 1002,
    kCfgKindAdmins = 1003,  // no file: names the administrators' folder only
    kCfgKindUser = 1004,    // administrator and user accounts
    kCfgKindAnonymous = 1005,
    kCfgKindRoot = 1006,
    kCfgKindPermission = 1007,
    kCfgKindInstall = 1008,
};

// Header indices (CfgFileHeader).
enum CfgHeaderIndex : int {
    kCfgHeaderT = 0,
    kCfgHeaderV = 1,
    kCfgHeaderP = 2,
    kCfgHeaderD1 = 3,
    kCfgHeaderCount = 11,
};

// Parse results.
enum : int32_t {
    kCfgParseUnexpected = 110301,  // non-numeric digit/index/P/D1, index outside its list
    kCfgParseBlank = 110302,       // the text is blank
    kCfgParseLayout = 110303,      // bad 15/16 split, line out of its section
    kCfgParseKeyNotNumber = 110304,
};

// Writes folder\name.extension from the lists, taking T (kind for the
// captions), P and D1 from the header. The new text goes to a temporary file
// in the same folder first; when it is complete the backups rotate (with
// backupFlag set: backup\name-1 becomes name-2, a copy of the current file
// becomes name-1) and the new file replaces the old one in one rename.
// 0 written; 1 failed (logged "WARN"), the existing file untouched. Refused
// with 1 before anything is written: a non-numeric T, P or D1 outside 0 to
// 32767, fewer properties than P or data rows than D1, data rows with P 0
// (the reader could not find them), and any value (header, property or row)
// holding CR, LF or the characters 15 or 16.
// The first write of a process into a folder removes the temporaries that
// writers which ended before finishing left there (their claims and copies,
// never those of a live writer).
int32_t iocCfgWriteFile(std::string_view folder, std::string_view name, std::string_view extension,
                        const CfgList& header, const CfgList& properties, const CfgList& data,
                        int16_t backupFlag);

// The whole text iocCfgWriteFile writes for the lists (the same checks
// refuse the same lists). 0, or 1 refused (logged).
int32_t iocCfgFileText(const CfgList& header, const CfgList& properties, const CfgList& data, std::string& text);

// Writes a file's whole text as iocCfgWriteFile writes the text of its
// lists (temporary file, backups, one rename). 0, or 1 failed.
int32_t iocCfgWriteFileText(std::string_view folder, std::string_view name, std::string_view extension,
                            std::string_view text, int16_t backupFlag);

// The same write in two steps, for a change of several files that puts
// them in place together: Begin writes the text into the new file beside
// the target and gives its file number (0 failed, logged; nothing changed);
// Finish rotates the backups and puts the new file in place (0, or 1
// failed). A begun file that is not finished is dropped with ioAbandonFile.
int iocCfgWriteFileBegin(std::string_view folder, std::string_view name, std::string_view extension,
                         std::string_view text);
int32_t iocCfgWriteFileFinish(std::string_view folder, std::string_view name, std::string_view extension,
                              int fileNumber, int16_t backupFlag);

// Removes the temporaries that writers which ended before finishing left in
// the folder (claims and copies no live writer holds), once per process and
// folder; every write into a folder does it first.
void iocCfgSweepFolder(std::string_view folder);

// The section writers, on a file opened with ioOpenFile4Write. 0, or 1 on a
// failure (logged under their own names).
int32_t iocCfgWriteFileHeader(int fileNumber, const CfgList& header);
int32_t iocCfgWriteFileProperty(int fileNumber, const CfgList& properties, int32_t kind, int16_t count);
int32_t iocCfgWriteFileData(int fileNumber, const CfgList& data, int16_t rowCount, std::string_view sectionDigit);

// The caption of a property ("*User ID" ...), "" for an unknown kind or index.
std::string iocCfgWriteFilePropertyName(int32_t kind, int32_t index);
std::string iocCfgWriteFilePropertyName4Main(int32_t index);
std::string iocCfgWriteFilePropertyName4DefaultAdmin(int32_t index);
std::string iocCfgWriteFilePropertyName4User(int32_t index);
std::string iocCfgWriteFilePropertyName4Anonymous(int32_t index);
std::string iocCfgWriteFilePropertyName4Root(int32_t index);
std::string iocCfgWriteFilePropertyName4Permission(int32_t index);
std::string iocCfgWriteFilePropertyName4Install(int32_t index);

// The number of properties of a kind (13, 4, 9, 26, 3, 9, 1; 0 for others).
int cfgKindPropertyCount(int32_t kind);

// The property index of a caption within a kind, -1 when it has none.
int cfgKindPropertyIndex(int32_t kind, std::string_view caption);

// Rotates folder\backup\name-1.ext to name-2.ext and moves folder\name.ext
// to backup\name-1.ext. 0, or 1 when the file could not be moved (the shift
// of an older copy may fail, e.g. on the first backup; it is logged and does
// not count). A missing file shifts nothing: the backups stay as they were.
int32_t iocCfgBackupFile(std::string_view folder, std::string_view name, std::string_view extension);

// Moves fromFolder\name.ext to toFolder\name.ext in one rename, never
// replacing a file there. 0, or 1 failed (logged): a missing or read-only
// file (75, as its rewrite and deletion are refused) or a taken target.
int32_t iocCfgMoveFile(std::string_view fromFolder, std::string_view toFolder, std::string_view name,
                       std::string_view extension);

// Deletes folder\name.ext (logged on failure). 0, or 1 failed.
int32_t iocCfgDeleteFile(std::string_view folder, std::string_view name, std::string_view extension);

// Reads folder\name.ext whole into text. 0, or the failure number (53 when
// the file does not exist), logged when logFlag is non-zero ("SERV" for 53);
// with kCfgLogUnlessMissing a missing file (53, 76) is an answer, not a
// failure, and only the other failures are logged.
constexpr int16_t kCfgLogUnlessMissing = 2;
int32_t iocCfgReadFile(std::string_view folder, std::string_view name, std::string_view extension,
                       std::string& text, int16_t logFlag);

// Parses a file's text into the lists. The header is made 11 long when it is
// shorter; properties keep their length (an index beyond it is 110301); data
// is replaced by D1 + 1 empty rows when the header's D1 line is read. What
// the text does not carry keeps its previous value. 0, or a parse result
// above (110301 is logged); on failure the lists hold what was stored before
// the failing line.
int32_t iocCfgReadFileParseData(std::string_view text, CfgList& header, CfgList& properties, CfgList& data);

// One value line split into section digit, index and value (the key's first
// character, the rest of the key, the trimmed value). 0 (all three empty for
// a blank line), 110301, 110303 or 110304.
struct CfgValueTriple {
    std::string section;
    std::string index;
    std::string value;
};
int32_t iocfgReadConfigRetrieveValue(std::string_view line, CfgValueTriple& out);

// Stores triple.value at triple.index of target and counts the line in the
// current section (advancing the section after sectionLength lines). Throws
// on a non-numeric or out-of-range index (the parser turns that into 110301).
struct CfgSectionCounter {
    int section = 0;
    int stored = 0;
};
void iocCfgReadFileStoreValue(CfgList& target, const CfgValueTriple& triple, CfgSectionCounter& counter,
                              int sectionLength);
