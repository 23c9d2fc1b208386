// Internals of wtslob.dll: the request, the response and the text routines
// they share. Nothing here is exported; the C routines in exports.cpp are the
// library's only face.
#pragma once

#include "platform/file.h"
#include "wtstext.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wtslob {

// A text argument: bytes, or missing.
using Arg = std::optional<std::string>;

// --- Text routines (bytes; only ASCII letters fold case) -------------------

// 0 when equal without regard to case; -1 when the lengths differ; otherwise
// the 1-based position of the first differing character.
int equalsIgnoreCase(std::string_view a, std::string_view b);
// Missing for a missing text, an empty text or one made only of spaces;
// otherwise the text itself, untrimmed.
Arg blankToNull(const Arg& t);
inline bool isBlank(const Arg& t) { return !blankToNull(t); }
// c = 'W' stands for spaces and tabs.
std::string_view trimLeft(std::string_view t, char c);
std::string_view trimRight(std::string_view t, char c);
std::string_view trimBoth(std::string_view t, char c);
// A text that must not reach a header line: it holds CR, LF or NUL.
bool breaksHeader(std::string_view t);
// The text up to its first NUL.
std::string_view cString(std::string_view t);
// Leading decimal number: leading blanks skipped, optional sign, digits up
// to the first other character (0 when there are none); clamped to 32 bits.
int32_t leadingNumber(std::string_view t);
// True when t is non-empty and made only of ASCII digits.
bool allDigits(std::string_view t);
// Digits' value, clamped to 32 bits (empty text: 0).
int32_t digitsValue(std::string_view t);
// A count of KB given as digits (the empty text counts as 0) in bytes,
// clamped to 32 bits; nullopt when the text holds any other character.
std::optional<int32_t> kilobytesToBytes(std::string_view t);

// URL encoding: space to '+', reserved bytes and bytes outside '!'..'~' to
// "%xx" (lower case).
std::string urlEncode(std::string_view t);
// '+' to space, "%XX" to its byte; a '%' without two hex digits is dropped.
void urlDecodeInPlace(std::string& t);
// Only the "%XX" sequences; '+' stays.
void hexDecodeInPlace(std::string& t);
// '%' and every byte of chars as "%xx".
std::string hexEncodeSet(std::string_view t, std::string_view chars);

// An environment variable; missing when it is not set.
Arg env(const char* name);
// An environment variable for a header line: missing when it is not set or
// when it holds CR, LF or NUL.
Arg headerEnv(const char* name);

// An occurrence (1-based) or count given as text: missing gives 1, "" gives
// 0, digits their value, anything else 1. trimSpaces cuts the spaces around
// the text first.
int32_t occurrenceOf(const Arg& t, bool trimSpaces);

// HTTP date of the current UTC time plus offset seconds, English names.
// style 'H': "Sun, 06 Nov 1994 08:49:37 GMT";
// style 'C': "Sunday, 06-Nov-1994 08:49:37 GMT".
std::string formatHttpDate(char style, int64_t offsetSeconds = 0);

// --- NameValueEntry ----------------------------------------------------------

// A name and a fixed number of value slots, kept for headers, URL data and
// cookies.
class NameValueEntry {
public:
    NameValueEntry() = default;
    NameValueEntry(const Arg& name, const Arg& firstValue, int slotCount);

    int setSlotCount(int n);
    int setName(const Arg& text);
    int setValue(const Arg& text, int slot, char mode);
    void clear();
    // flag 1: "" when there is none; otherwise missing.
    Arg name(int flag) const;
    Arg value(int slot, int flag) const;

private:
    int slotCount_ = 0;
    Arg name_;
    std::vector<Arg> values_;
};

// --- Request -------------------------------------------------------------------

enum ParseState : int32_t {
    kNotParsed = 0,
    kParsed = 1,
    kNoContentLength = 2,
    kNoContentType = 3,
    kNoMethod = 4,
    kMethodRefused = 5,
};

// The size of the blocks a multipart body is read in (0: the usual size).
// Where a block ends changes nothing that is read; the fuzz target makes
// them small to show it.
void setMultipartReadSize(size_t bytes);

class CgiRequest {
public:
    CgiRequest();
    ~CgiRequest();
    CgiRequest(const CgiRequest&) = delete;
    CgiRequest& operator=(const CgiRequest&) = delete;

    // Settings (ignored once parsed).
    void setRequestMethod(const Arg& mode, const Arg& maxKb);
    void setContentLength(const Arg& maxKb);
    void specifyContentType(const Arg& type);

    int32_t ensureParsed();
    int32_t bytesRead() { ensureParsed(); return bytesRead_; }

    int32_t countFormData(const Arg& name);
    // The value asked for; for the whole raw body, raw is set and the result
    // holds exactly the bytes read.
    std::string getFormData(const Arg& name, const Arg& occurrence, bool& raw);
    // The still-encoded data when it has pairs, else "".
    std::string dataForUrl();

    // Uploads (multipart bodies).
    void setMaxUploadFiles(const Arg& count);
    void setTempDirectory(const Arg& folder);
    void setMaxFormDataForFileUpload(const Arg& maxKb);
    int32_t countUploadFiles();
    // Name, type and size of a complete upload; "" (0) for any other index,
    // but for an upload that could not be stored, which keeps its name.
    std::string uploadFileName(const Arg& index);
    std::string uploadFileType(const Arg& index);
    int32_t uploadFileSize(const Arg& index);
    // The path comes whole: a NUL in it makes it name no file (-4).
    int32_t saveUploadFileAs(const Arg& index, const Arg& path);

private:
    friend class MultipartReader;

    enum UploadState : int32_t {
        kUploadBegun = 0,
        kUploadTypeSeen = 1,
        kUploadEncodingSeen = 2,
        kUploadPartlyWritten = 3,
        kUploadComplete = 4,
        kUploadSaved = 5,
        // Read to its end, but the temporary file could not be made or
        // written (a full disk): listed with its name, never saved.
        kUploadNotStored = 6,
    };

    struct UploadRecord {
        std::string clientName;        // without any folder part
        std::string contentType;
        std::string transferEncoding;  // kept, never applied
        platform::fs::SpoolFile spool; // the temporary file, made by the library
        int64_t size = 0;
        int32_t state = kUploadBegun;
        bool failed = false;           // the upload will not complete
        bool notStored = false;        // because the temporary file could not be made or written
    };

    // The complete upload at a 0-based index given as text (or one that
    // could not be stored, when asked), or null.
    UploadRecord* completeUpload(const Arg& index, bool orNotStored = false);
    struct FormPair {
        std::string name;
        std::string value;
    };

    void parse();
    void readPostBody();
    void readAcceptedBody();
    void dropRestOfBody();
    void readRaw();
    void splitData();
    void readMultipartBody();

    std::vector<FormPair> pairs_;
    Arg requestMethod_;
    int32_t acceptedMethods_ = 0;
    std::vector<std::string> acceptedTypes_;
    int32_t acceptedTypeCount_ = 0;  // -1: every type accepted
    Arg contentType_;
    int32_t contentLength_ = 0;
    int32_t bytesRead_ = 0;
    int64_t bodyLeft_ = 0;  // announced body bytes not yet read from standard input
    Arg data_;
    Arg decodedData_;
    int32_t maxFormData_ = 10240;
    int32_t parseState_ = kNotParsed;
    int32_t splitFlag_ = 0;

    int32_t maxFieldData_ = 0;  // 0: 10240 when the read starts
    std::vector<UploadRecord> uploads_;
    int32_t uploadCount_ = 0;
    int32_t maxUploads_ = 10;
    Arg tempFolder_;  // a Windows path, '/' separated, no trailing '/'
};

// --- Response -----------------------------------------------------------------

// What the response has become; every output routine is gated by it.
enum class ResponseState : char {
    kNoHeader = '0',      // nothing written yet
    kTextBody = '1',      // a text body follows the header
    kNoBody = '2',        // the response takes no (further) body
    kBinaryBody = '3',    // a binary body follows, written unchanged
    kMessageLines = '4',  // only message lines follow (redirects, errors)
    kBadStatus = '5',     // the status was malformed; its page is written
};

class HttpResponse {
public:
    HttpResponse();

    ResponseState state() const { return state_; }

    void writeHeader(const Arg& status, const Arg& contentType, const Arg& location);
    void redirect(const Arg& location, const Arg& status, const Arg& message);
    void setHttpHeader(const Arg& index, const Arg& value);
    void setExtHeader(const Arg& name, const Arg& value);
    void addUrlData(const Arg& name, const Arg& value);
    void setUrlTransfer(const Arg& mode);
    void addSetCookieLine(const Arg& line);
    char canSetCookie() const { return state_ == ResponseState::kNoHeader ? 'Y' : 'N'; }

    // The body gate. kind 'B' body, 'M' message line. byteCount < 0: the
    // text up to its first NUL (as a line); otherwise exactly that many bytes
    // in the binary state.
    void writeBody(std::string_view text, char kind, int64_t byteCount = -1);
    int32_t sendFile(const Arg& path, const Arg& mode, const Arg& contentType,
                     const Arg& reserved);
    void flush();

private:
    void emitLine(std::string_view line);
    std::string locationLine(const std::string& location) const;

    ResponseState state_ = ResponseState::kNoHeader;
    char nph_ = '0';
    char urlTransferMode_ = '0';
    Arg urlTransferData_;
    std::string serverProtocol_;
    std::string requestMethod_;
    NameValueEntry headerSlots_[31];
    // The length of a file sent under a header written for it, for the CGI
    // form's header (the web server takes it only after the Status line).
    std::optional<std::string> fileLength_;
    std::vector<NameValueEntry> extHeaders_;
    std::vector<NameValueEntry> cookieLines_;
    std::vector<NameValueEntry> urlData_;
    int messageLines_ = 0;
};

// The content type for a file's path by the text after its last '.'; the
// default (or "application/octet-stream") when the extension is unknown.
std::string contentTypeForExtension(std::string_view path, const Arg& defaultType);

// --- Cookies -------------------------------------------------------------------

class CookieJar {
public:
    // Reads HTTP_COOKIE and HTTP_COOKIE2.
    CookieJar();

    int32_t version(const Arg& which) const;
    int32_t count(const Arg& name) const;
    std::string get(const Arg& name, const Arg& occurrence, const Arg& slot) const;
    // Builds the Set-Cookie (or Set-Cookie2) line and hands it to the
    // response; attrs are expiry, domain, path, secure, comment, comment URL,
    // discard, port, reserved.
    void setCookie(const Arg& name, const Arg& value, const Arg (&attrs)[9]) const;

private:
    void parse(std::string_view header);

    std::vector<NameValueEntry> cookies_;
    Arg header_;
    int32_t headerVersion_ = 0;
    int32_t clientVersion_ = 0;
};

// --- The process-wide objects ------------------------------------------------

CgiRequest& theRequest();
HttpResponse& theResponse();

} // namespace wtslob
