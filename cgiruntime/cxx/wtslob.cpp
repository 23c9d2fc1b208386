// The programs' C++ face of wtslob.dll: std::string bytes in and out, every
// automation string made and freed here.
#include "wtslob.hpp"

#include "platform/codepage.h"
#include "wtslob.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace wts {
namespace {

// An automation string argument, freed when it goes out of scope.
class Arg {
public:
    explicit Arg(const Text& t) {
        if (!t) return;
        s_ = SysAllocStringLen(nullptr, uint32_t(t->size()));
        for (size_t i = 0; i < t->size(); ++i) s_[i] = char16_t(static_cast<unsigned char>((*t)[i]));
    }
    ~Arg() { SysFreeString(s_); }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    operator BSTR() const { return s_; }

private:
    BSTR s_ = nullptr;
};

// A byte text argument: NUL-terminated copy.
class Bytes {
public:
    explicit Bytes(std::string_view t) : s_(t) {}
    operator const char*() const { return s_.c_str(); }

private:
    std::string s_;
};

// The Windows-1252 byte of a character above U+00FF (the raw request body
// comes back through that code page), or '?' for any other.
char byteOfWideChar(char16_t c) {
    static const std::array<char16_t, 32> high = [] {
        std::array<char16_t, 32> t{};
        for (int b = 0; b < 32; ++b) {
            const char byte = char(0x80 + b);
            t[size_t(b)] = platform::cp1252ToUtf16(std::string_view(&byte, 1))[0];
        }
        return t;
    }();
    for (size_t b = 0; b < high.size(); ++b)
        if (high[b] == c) return char(0x80 + b);
    return '?';
}

// Takes over a result: its bytes, or nullopt for a null result.
Text take(BSTR r) {
    std::unique_ptr<OLECHAR, void (*)(BSTR)> owner(r, SysFreeString);
    if (!r) return std::nullopt;
    const uint32_t n = SysStringLen(r);
    std::string out(n, '\0');
    for (uint32_t i = 0; i < n; ++i) out[i] = r[i] <= 0xFF ? char(r[i]) : byteOfWideChar(r[i]);
    return out;
}

} // namespace

// Request

Text getCgiEnvironment(std::string_view name) { return take(GetCgiEnvironmentB(Bytes(name))); }

void setRequestMethod(const Text& mode, const Text& maxFormDataKB) {
    SetRequestMethodB(Arg(mode), Arg(maxFormDataKB));
}

int32_t countFormData(const Text& name) { return CountFormDataB(Arg(name)); }

Text getFormData(const Text& name, const Text& occurrence) {
    return take(GetFormDataB(Arg(name), Arg(occurrence)));
}

void specifyContentType(const Text& contentType) { SpecityContentTypeB(Arg(contentType)); }

void setContentLength(const Text& maxFormDataKB) { SetContentLengthB(Arg(maxFormDataKB)); }

int32_t getRetrievedContentLength() { return GetRetrievedContentLengthB(); }

// Uploads

void setMaxUploadFiles(const Text& count) { SetMaxUploadFilesB(Arg(count)); }

void setTempDirectory(const Text& folder) { SetTempDirectoryB(Arg(folder)); }

void setMaxFormDataForFileUpload(const Text& maxFieldDataKB) {
    SetMaxFormDataForFileUploadB(Arg(maxFieldDataKB));
}

int32_t countUploadFiles() { return CountUploadFilesB(); }

Text getUploadFileName(const Text& index) { return take(GetUploadFileNameB(Arg(index))); }

Text getUploadFileType(const Text& index) { return take(GetUploadFileTypeB(Arg(index))); }

int32_t getUploadFileSize(const Text& index) { return GetUploadFileSizeB(Arg(index)); }

int32_t saveUploadFileAs(const Text& index, const Text& path) {
    return SaveUploadFileAsB(Arg(index), Arg(path));
}

Text getUploadFileName(int32_t index) { return getUploadFileName(Text(std::to_string(index))); }

int32_t getUploadFileSize(int32_t index) { return getUploadFileSize(Text(std::to_string(index))); }

int32_t saveUploadFileAs(int32_t index, const Text& path) {
    return saveUploadFileAs(Text(std::to_string(index)), path);
}

// Cookies

int32_t getCookieVersion(const Text& which) { return GetCookieVersionB(Arg(which)); }

int32_t countCookie(const Text& name) { return CountCookieB(Arg(name)); }

Text getCookie(const Text& name, const Text& occurrence, const Text& slot) {
    return take(GetCookieB(Arg(name), Arg(occurrence), Arg(slot)));
}

void setCookie(std::string_view name, std::string_view value, const CookieAttributes& a) {
    SetCookieB(Bytes(name), Bytes(value), Arg(a.expiry), Arg(a.domain), Arg(a.path),
               Arg(a.secure), Arg(a.comment), Arg(a.commentUrl), Arg(a.discard), Arg(a.port),
               Arg(a.reserved));
}

// Headers

void setHttpHeader(std::string_view headerIndex, std::string_view value) {
    SetHttpHeaderB(Bytes(headerIndex), Bytes(value));
}

void setCgiHeader(const Text& status, const Text& contentType, const Text& location) {
    SetCgiHeaderB(Arg(status), Arg(contentType), Arg(location));
}

void setExtHeader(std::string_view name, std::string_view value) {
    SetExtHeaderB(Bytes(name), Bytes(value));
}

void redirect(std::string_view location, const Text& status, const Text& message) {
    RedirectB(Bytes(location), Arg(status), Arg(message));
}

void addUrlData(std::string_view name, const Text& value) { AddUrlDataB(Bytes(name), Arg(value)); }

void setUrlTransfer(const Text& mode) { SetUrlTransferB(Arg(mode)); }

// Output

void cprint(std::string_view text) {
    // Laid out like an automation string: byte count, bytes, NUL. One
    // buffer for every line of the process: a page of many lines makes no
    // copy of its own per line.
    static std::vector<char> buf;
    buf.resize(sizeof(uint32_t) + text.size() + 2);
    const uint32_t count = uint32_t(text.size());
    std::memcpy(buf.data(), &count, sizeof count);
    if (!text.empty()) std::memcpy(buf.data() + sizeof count, text.data(), text.size());
    buf[sizeof count + text.size()] = '\0';
    buf[sizeof count + text.size() + 1] = '\0';
    CPrint(buf.data() + sizeof count);
}

void sendMessage(std::string_view text) { SendMessageB(Bytes(text)); }

// A path that holds a NUL would cross as the path up to it, another file:
// it cannot be opened (-1), and nothing is written.
int32_t sendHtmlFile(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return -1;
    return SendHtmlFileB(Bytes(path));
}

int32_t sendFile(std::string_view path, std::string_view mode, std::string_view contentType,
                 std::string_view reserved) {
    if (path.find('\0') != std::string_view::npos) return -1;
    return SendFileB(Bytes(path), Bytes(mode), Bytes(contentType), Bytes(reserved));
}

void flushBuffer() { FlushBufferB(); }

// Hex texts

Text chr2Hex(const Text& text, const Text& characters) {
    return take(Chr2HexB(Arg(text), Arg(characters)));
}

Text hex2Chr(const Text& text) { return take(Hex2ChrB(Arg(text))); }

Text hexEncode(const Text& text, const Text& characters) {
    return take(HexEncodeB(Arg(text), Arg(characters)));
}

Text hexDecode(const Text& text, const Text& mode) { return take(HexDecodeB(Arg(text), Arg(mode))); }

} // namespace wts
