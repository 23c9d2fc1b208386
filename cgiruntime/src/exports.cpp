// The library's exported routines: C linkage, automation strings and byte
// texts in, automation strings out. Each routine converts its arguments,
// lets the request or the response do the work and converts the result.
#include "wtslob_internal.h"
#include "platform/system.h"

#include "platform/codepage.h"
#include "platform/stdio.h"

#pragma GCC visibility push(default)
#include "wtslob.h"
#pragma GCC visibility pop

#include <cstring>

namespace wtslob {
namespace {

// The three process-wide objects, built at load in this order and destroyed
// at unload in the reverse order.
struct Library {
    struct BrokenPipeGuard {
        // A reader that goes away must make writes fail, not end the process
        // before the request's clean-up has run.
        BrokenPipeGuard() { platform::ignoreBrokenPipe(); }
    } guard;
    struct OutputEndGuard {
        // The web server sees the output end only once the process has
        // ended: it finds the process gone and never has to stop it.
        OutputEndGuard() { platform::holdStandardHandlesUntilExit(); }
    } outputEnd;
    CgiRequest request;
    HttpResponse response;
    CookieJar cookieJar;
    // CPrint's own copy of the response state.
    ResponseState cprintState = ResponseState::kNoHeader;

    ~Library() { platform::standardOutput().flush(); }
};

Library theLibrary;

// An automation string as bytes: each character U+0000..U+00FF gives the byte
// of the same value; null, or any character above U+00FF, gives a missing
// argument. Every character, NULs included.
Arg fromBstrWhole(BSTR s) {
    if (!s) return std::nullopt;
    const uint32_t n = SysStringLen(s);
    std::string out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (s[i] > 0xFF) return std::nullopt;
        out += char(s[i]);
    }
    return out;
}

// The same, ending at the first NUL, as a C text does.
Arg fromBstr(BSTR s) {
    Arg out = fromBstrWhole(s);
    if (out) out->resize(std::strlen(out->c_str()));
    return out;
}

// A byte text argument, copied: the caller's bytes are never changed.
Arg fromBytes(const char* p) {
    if (!p) return std::nullopt;
    return std::string(p);
}

BSTR toBstrWhole(std::string_view bytes);

// A text result: one character per byte up to the first NUL.
BSTR toBstr(std::string_view bytes) { return toBstrWhole(cString(bytes)); }

// A request value as a text result: one character per byte, every byte, so
// that a NUL sent in a value stays in it (and the program refuses the value)
// instead of cutting it short. The string's length carries it; a caller
// that reads up to the first NUL sees the value as before.
BSTR toBstrWhole(std::string_view bytes) {
    BSTR s = SysAllocStringLen(nullptr, uint32_t(bytes.size()));
    if (!s) return nullptr;
    for (size_t i = 0; i < bytes.size(); ++i) s[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    return s;
}

// The response, once the request is parsed.
HttpResponse& resp() {
    theLibrary.request.ensureParsed();
    return theLibrary.response;
}

BSTR hexEncode(BSTR text, BSTR characters) {
    const Arg t = fromBstr(text);
    if (!t) return toBstr("");
    const Arg chars = fromBstr(characters);
    if (chars && *chars == "11") return toBstr(urlEncode(*t));
    // Two equal characters other than "11" are reserved.
    if (chars && chars->size() == 2 && (*chars)[0] == (*chars)[1]) return toBstr("");
    return toBstr(hexEncodeSet(*t, chars.value_or("")));
}

BSTR hexDecode(BSTR text, BSTR mode) {
    Arg t = fromBstr(text);
    if (!t) return toBstr("");
    const Arg m = fromBstr(mode);
    if (m && !m->empty() && (*m)[0] == '1')
        urlDecodeInPlace(*t);
    else
        hexDecodeInPlace(*t);
    return toBstr(*t);
}

} // namespace

CgiRequest& theRequest() { return theLibrary.request; }
HttpResponse& theResponse() { return theLibrary.response; }

} // namespace wtslob

using namespace wtslob;

// --- Request ---------------------------------------------------------------------

extern "C" BSTR GetCgiEnvironmentB(const char* name) {
    Arg n = fromBytes(name);
    if (!n) return toBstr("");
    return toBstr(platform::environment(wts::upper(*n)).value_or(""));
}

extern "C" void SetRequestMethodB(BSTR mode, BSTR maxFormDataKB) {
    theRequest().setRequestMethod(fromBstr(mode), fromBstr(maxFormDataKB));
}

extern "C" int32_t CountFormDataB(BSTR name) { return theRequest().countFormData(fromBstr(name)); }

extern "C" BSTR GetFormDataB(BSTR name, BSTR occurrence) {
    bool raw = false;
    const std::string v = theRequest().getFormData(fromBstr(name), fromBstr(occurrence), raw);
    if (!raw) return toBstrWhole(v);
    // The unsplit body: every byte read, NULs included, through Windows-1252.
    const std::u16string u = platform::cp1252ToUtf16(v);
    return SysAllocStringLen(u.data(), uint32_t(u.size()));
}

extern "C" void SpecityContentTypeB(BSTR contentType) {
    theRequest().specifyContentType(fromBstr(contentType));
}

extern "C" void SetContentLengthB(BSTR maxFormDataKB) {
    theRequest().setContentLength(fromBstr(maxFormDataKB));
}

extern "C" int32_t GetRetrievedContentLengthB(void) { return theRequest().bytesRead(); }

// --- Uploads ---------------------------------------------------------------------

extern "C" void SetMaxUploadFilesB(BSTR count) { theRequest().setMaxUploadFiles(fromBstr(count)); }

extern "C" void SetTempDirectoryB(BSTR folder) { theRequest().setTempDirectory(fromBstr(folder)); }

extern "C" void SetMaxFormDataForFileUploadB(BSTR maxFieldDataKB) {
    theRequest().setMaxFormDataForFileUpload(fromBstr(maxFieldDataKB));
}

extern "C" int32_t CountUploadFilesB(void) { return theRequest().countUploadFiles(); }

extern "C" BSTR GetUploadFileNameB(BSTR index) {
    return toBstrWhole(theRequest().uploadFileName(fromBstr(index)));
}

extern "C" BSTR GetUploadFileTypeB(BSTR index) {
    return toBstrWhole(theRequest().uploadFileType(fromBstr(index)));
}

extern "C" int32_t GetUploadFileSizeB(BSTR index) {
    return theRequest().uploadFileSize(fromBstr(index));
}

extern "C" int32_t SaveUploadFileAsB(BSTR index, BSTR path) {
    // The path whole: cut at a NUL it would name another file; with the NUL
    // it names none, and the upload cannot be moved there.
    return theRequest().saveUploadFileAs(fromBstr(index), fromBstrWhole(path));
}

// --- Cookies ---------------------------------------------------------------------

extern "C" int32_t GetCookieVersionB(BSTR which) {
    return theLibrary.cookieJar.version(fromBstr(which));
}

extern "C" int32_t CountCookieB(BSTR name) { return theLibrary.cookieJar.count(fromBstr(name)); }

extern "C" BSTR GetCookieB(BSTR name, BSTR occurrence, BSTR slot) {
    return toBstr(theLibrary.cookieJar.get(fromBstr(name), fromBstr(occurrence), fromBstr(slot)));
}

extern "C" void SetCookieB(const char* name, const char* value, BSTR expiry, BSTR domain,
                           BSTR path, BSTR secure, BSTR comment, BSTR commentUrl, BSTR discard,
                           BSTR port, BSTR reserved) {
    theRequest().ensureParsed();
    const Arg attrs[9] = {fromBstr(expiry),     fromBstr(domain),  fromBstr(path),
                          fromBstr(secure),     fromBstr(comment), fromBstr(commentUrl),
                          fromBstr(discard),    fromBstr(port),    fromBstr(reserved)};
    theLibrary.cookieJar.setCookie(fromBytes(name), fromBytes(value), attrs);
}

// --- Headers ---------------------------------------------------------------------

extern "C" void SetHttpHeaderB(const char* headerIndex, const char* value) {
    resp().setHttpHeader(fromBytes(headerIndex), fromBytes(value));
}

extern "C" void SetCgiHeaderB(BSTR status, BSTR contentType, BSTR location) {
    resp().writeHeader(fromBstr(status), fromBstr(contentType), fromBstr(location));
}

extern "C" void SetExtHeaderB(const char* name, const char* value) {
    resp().setExtHeader(fromBytes(name), fromBytes(value));
}

extern "C" void RedirectB(const char* location, BSTR status, BSTR message) {
    resp().redirect(fromBytes(location), fromBstr(status), fromBstr(message));
}

extern "C" void AddUrlDataB(const char* name, BSTR value) {
    resp().addUrlData(fromBytes(name), fromBstr(value));
}

extern "C" void SetUrlTransferB(BSTR mode) { resp().setUrlTransfer(fromBstr(mode)); }

// --- Output ----------------------------------------------------------------------

extern "C" void CPrint(const char* text) {
    HttpResponse& r = resp();
    if (!text) return;
    ResponseState& copy = theLibrary.cprintState;
    if (copy == ResponseState::kNoHeader) copy = r.state();
    switch (copy) {
    case ResponseState::kNoHeader:
    case ResponseState::kTextBody:
    case ResponseState::kMessageLines:
        r.writeBody(text, 'B');
        break;
    case ResponseState::kBinaryBody: {
        // The byte count from the length prefix, as an automation string's
        // length is measured: whole characters of two bytes, plus a last odd
        // byte when it is not NUL; at least one byte.
        uint32_t prefix;
        std::memcpy(&prefix, text - sizeof prefix, sizeof prefix);
        size_t count = size_t(prefix / 2) * 2;
        if (text[count] != '\0') ++count;
        if (count == 0) count = 1;
        r.writeBody(std::string_view(text, count), 'B', int64_t(count));
        break;
    }
    default:
        break;
    }
}

extern "C" void SendMessageB(const char* text) {
    HttpResponse& r = resp();
    if (!text) return;
    r.writeBody(text, 'M');
}

extern "C" int32_t SendHtmlFileB(const char* path) {
    return resp().sendFile(fromBytes(path), Arg("2"), Arg("text/html"), Arg("1"));
}

extern "C" int32_t SendFileB(const char* path, const char* mode, const char* contentType,
                             const char* reserved) {
    return resp().sendFile(fromBytes(path), fromBytes(mode), fromBytes(contentType),
                           fromBytes(reserved));
}

extern "C" void FlushBufferB(void) { resp().flush(); }

// --- Hex texts -------------------------------------------------------------------

extern "C" BSTR Chr2HexB(BSTR text, BSTR characters) { return hexEncode(text, characters); }
extern "C" BSTR HexEncodeB(BSTR text, BSTR characters) { return hexEncode(text, characters); }
extern "C" BSTR Hex2ChrB(BSTR text) { return hexDecode(text, nullptr); }
extern "C" BSTR HexDecodeB(BSTR text, BSTR mode) { return hexDecode(text, mode); }
