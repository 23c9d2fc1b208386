// Test driver: calls the library's routines in one process, as a CGI program
// would. Arguments are a list of calls, each a routine's name followed by its
// arguments ("@null" for a missing one; "\xHH" stands for a byte, "\uHHHH"
// for a character of an automation string). Each call reports on stderr, one line
// per call: the name, and "=" with the result when there is one (a null
// automation string as "@null"; other texts escaped the same way).
//
// Byte texts are handed over in read-only memory, so a routine that wrote
// into its caller's bytes would crash the driver.
#include "wtslob.h"
#include "wtslob.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Units = std::optional<std::u16string>;

// Returns the value of one hex digit, or 0 for anything else. decodeArg checks each digit with
// isHex first, so that fallback is not reached from it.
int hexv(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The cast keeps argv bytes of 0x80 and above from reaching isxdigit as negative values, which it
// does not accept.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

Units decodeArg(const std::string& a) {
    if (a == "@null") return std::nullopt;
    std::u16string out;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == '\\' && i + 5 < a.size() && a[i + 1] == 'u' && isHex(a[i + 2]) &&
            isHex(a[i + 3]) && isHex(a[i + 4]) && isHex(a[i + 5])) {
            out += char16_t(hexv(a[i + 2]) << 12 | hexv(a[i + 3]) << 8 | hexv(a[i + 4]) << 4 |
                            hexv(a[i + 5]));
            i += 5;
        } else if (a[i] == '\\' && i + 3 < a.size() && a[i + 1] == 'x' && isHex(a[i + 2]) &&
                   isHex(a[i + 3])) {
            out += char16_t(hexv(a[i + 2]) << 4 | hexv(a[i + 3]));
            i += 3;
        } else {
            out += char16_t(static_cast<unsigned char>(a[i]));
        }
    }
    return out;
}

std::optional<std::string> toBytes(const Units& u) {
    if (!u) return std::nullopt;
    std::string s;
    for (char16_t c : *u) s += char(c);
    return s;
}

std::string escape(std::u16string_view u) {
    std::string out;
    char buf[8];
    for (char16_t c : u) {
        if (c > 0xFF) {
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        } else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(c));
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// "@null" lets a test tell a null text apart from an empty one.
std::string escapeBytes(const std::optional<std::string>& s) {
    if (!s) return "@null";
    std::u16string u;
    for (char c : *s) u += char16_t(static_cast<unsigned char>(c));
    return escape(u);
}

// Automation strings made for one call and freed after it.
std::vector<BSTR> g_bstrs;

// Makes an automation string for one argument and records it so main frees it after the call. The
// length is passed explicitly, so an embedded "\x00" is kept. "@null" gives a null pointer, which
// is not recorded.
BSTR A(const std::string& a) {
    const Units u = decodeArg(a);
    if (!u) return nullptr;
    BSTR s = SysAllocStringLen(u->data(), uint32_t(u->size()));
    g_bstrs.push_back(s);
    return s;
}

// Bytes in a read-only page, laid out like an automation string (byte count
// in the four bytes before the first byte, NULs after the last). Never freed:
// the driver lives for a handful of calls.
const char* readOnly(const std::string& bytes) {
    // Needed because mmap and mprotect work on whole pages.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t need = bytes.size() + 8;
    // Rounds up to whole pages. For example, 10 bytes need 18 with the count and the NULs, which
    // becomes 4096 with a 4096-byte page.
    const size_t len = (need + page - 1) / page * page;
    // An anonymous mapping starts zero-filled, which supplies the NULs after the last byte.
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    char* base = static_cast<char*>(p);
    const uint32_t count = uint32_t(bytes.size());
    // The byte count is stored in native byte order just before the text, where an automation
    // string keeps its length.
    std::memcpy(base, &count, 4);
    std::memcpy(base + 4, bytes.data(), bytes.size());
    // After this the page can only be read, so a routine that writes through the pointer faults.
    mprotect(p, len, PROT_READ);
    // The caller gets a pointer past the count, as with an automation string.
    return base + 4;
}

// Byte texts for the routines that take them, with "@null" becoming a null pointer.
const char* B(const std::string& a) {
    const auto b = toBytes(decodeArg(a));
    if (!b) return nullptr;
    return readOnly(*b);
}

void report(const char* name) { std::fprintf(stderr, "%s\n", name); }
void report(const char* name, int32_t v) { std::fprintf(stderr, "%s=%d\n", name, v); }
// Prints the returned automation string and then frees it, so each routine's result belongs to the
// caller.
void report(const char* name, BSTR r) {
    if (!r)
        std::fprintf(stderr, "%s=@null\n", name);
    else
        std::fprintf(stderr, "%s=%s\n", name,
                     escape(std::u16string_view(r, SysStringLen(r))).c_str());
    SysFreeString(r);
}
void report(const char* name, const wts::Text& t) {
    std::fprintf(stderr, "%s=%s\n", name, escapeBytes(t).c_str());
}

// T keeps "@null" as an absent text for the C++ face; S turns it into an empty string for the
// functions that take plain strings.
wts::Text T(const std::string& a) { return toBytes(decodeArg(a)); }
std::string S(const std::string& a) { return toBytes(decodeArg(a)).value_or(""); }

using Args = std::vector<std::string>;
// arity is how many argv entries follow the name; run receives exactly that many.
struct Call {
    int arity;
    std::function<void(const Args&)> run;
};

// The table is built once, on first use, and looked up by the name given on the command line.
const std::map<std::string, Call>& calls() {
    static const std::map<std::string, Call> table = {
        {"GetCgiEnvironmentB", {1, [](const Args& a) { report("GetCgiEnvironmentB", GetCgiEnvironmentB(B(a[0]))); }}},
        {"SetRequestMethodB", {2, [](const Args& a) { SetRequestMethodB(A(a[0]), A(a[1])); report("SetRequestMethodB"); }}},
        {"CountFormDataB", {1, [](const Args& a) { report("CountFormDataB", CountFormDataB(A(a[0]))); }}},
        {"GetFormDataB", {2, [](const Args& a) { report("GetFormDataB", GetFormDataB(A(a[0]), A(a[1]))); }}},
        {"SpecityContentTypeB", {1, [](const Args& a) { SpecityContentTypeB(A(a[0])); report("SpecityContentTypeB"); }}},
        {"SetContentLengthB", {1, [](const Args& a) { SetContentLengthB(A(a[0])); report("SetContentLengthB"); }}},
        {"GetRetrievedContentLengthB", {0, [](const Args&) { report("GetRetrievedContentLengthB", GetRetrievedContentLengthB()); }}},
        {"SetMaxUploadFilesB", {1, [](const Args& a) { SetMaxUploadFilesB(A(a[0])); report("SetMaxUploadFilesB"); }}},
        {"SetTempDirectoryB", {1, [](const Args& a) { SetTempDirectoryB(A(a[0])); report("SetTempDirectoryB"); }}},
        {"SetMaxFormDataForFileUploadB", {1, [](const Args& a) { SetMaxFormDataForFileUploadB(A(a[0])); report("SetMaxFormDataForFileUploadB"); }}},
        {"CountUploadFilesB", {0, [](const Args&) { report("CountUploadFilesB", CountUploadFilesB()); }}},
        {"GetUploadFileNameB", {1, [](const Args& a) { report("GetUploadFileNameB", GetUploadFileNameB(A(a[0]))); }}},
        {"GetUploadFileTypeB", {1, [](const Args& a) { report("GetUploadFileTypeB", GetUploadFileTypeB(A(a[0]))); }}},
        {"GetUploadFileSizeB", {1, [](const Args& a) { report("GetUploadFileSizeB", GetUploadFileSizeB(A(a[0]))); }}},
        {"SaveUploadFileAsB", {2, [](const Args& a) { report("SaveUploadFileAsB", SaveUploadFileAsB(A(a[0]), A(a[1]))); }}},
        {"GetCookieVersionB", {1, [](const Args& a) { report("GetCookieVersionB", GetCookieVersionB(A(a[0]))); }}},
        {"CountCookieB", {1, [](const Args& a) { report("CountCookieB", CountCookieB(A(a[0]))); }}},
        {"GetCookieB", {3, [](const Args& a) { report("GetCookieB", GetCookieB(A(a[0]), A(a[1]), A(a[2]))); }}},
        {"SetCookieB", {11, [](const Args& a) {
             // The name and value go in as read-only bytes, and the nine attributes as automation
             // strings.
             SetCookieB(B(a[0]), B(a[1]), A(a[2]), A(a[3]), A(a[4]), A(a[5]), A(a[6]), A(a[7]),
                        A(a[8]), A(a[9]), A(a[10]));
             report("SetCookieB");
         }}},
        {"SetHttpHeaderB", {2, [](const Args& a) { SetHttpHeaderB(B(a[0]), B(a[1])); report("SetHttpHeaderB"); }}},
        {"SetCgiHeaderB", {3, [](const Args& a) { SetCgiHeaderB(A(a[0]), A(a[1]), A(a[2])); report("SetCgiHeaderB"); }}},
        {"SetExtHeaderB", {2, [](const Args& a) { SetExtHeaderB(B(a[0]), B(a[1])); report("SetExtHeaderB"); }}},
        {"RedirectB", {3, [](const Args& a) { RedirectB(B(a[0]), A(a[1]), A(a[2])); report("RedirectB"); }}},
        {"AddUrlDataB", {2, [](const Args& a) { AddUrlDataB(B(a[0]), A(a[1])); report("AddUrlDataB"); }}},
        {"SetUrlTransferB", {1, [](const Args& a) { SetUrlTransferB(A(a[0])); report("SetUrlTransferB"); }}},
        {"CPrint", {1, [](const Args& a) { CPrint(B(a[0])); report("CPrint"); }}},
        {"SendMessageB", {1, [](const Args& a) { SendMessageB(B(a[0])); report("SendMessageB"); }}},
        {"SendHtmlFileB", {1, [](const Args& a) { report("SendHtmlFileB", SendHtmlFileB(B(a[0]))); }}},
        {"SendFileB", {4, [](const Args& a) { report("SendFileB", SendFileB(B(a[0]), B(a[1]), B(a[2]), B(a[3]))); }}},
        {"FlushBufferB", {0, [](const Args&) { FlushBufferB(); report("FlushBufferB"); }}},
        {"Chr2HexB", {2, [](const Args& a) { report("Chr2HexB", Chr2HexB(A(a[0]), A(a[1]))); }}},
        {"Hex2ChrB", {1, [](const Args& a) { report("Hex2ChrB", Hex2ChrB(A(a[0]))); }}},
        {"HexEncodeB", {2, [](const Args& a) { report("HexEncodeB", HexEncodeB(A(a[0]), A(a[1]))); }}},
        {"HexDecodeB", {2, [](const Args& a) { report("HexDecodeB", HexDecodeB(A(a[0]), A(a[1]))); }}},
        // Through the C++ face.
        {"wts.getCgiEnvironment", {1, [](const Args& a) { report("wts.getCgiEnvironment", wts::getCgiEnvironment(S(a[0]))); }}},
        {"wts.setRequestMethod", {2, [](const Args& a) { wts::setRequestMethod(T(a[0]), T(a[1])); report("wts.setRequestMethod"); }}},
        {"wts.getFormData", {2, [](const Args& a) { report("wts.getFormData", wts::getFormData(T(a[0]), T(a[1]))); }}},
        {"wts.countFormData", {1, [](const Args& a) { report("wts.countFormData", wts::countFormData(T(a[0]))); }}},
        {"wts.setCgiHeader", {3, [](const Args& a) { wts::setCgiHeader(T(a[0]), T(a[1]), T(a[2])); report("wts.setCgiHeader"); }}},
        {"wts.redirect", {3, [](const Args& a) { wts::redirect(S(a[0]), T(a[1]), T(a[2])); report("wts.redirect"); }}},
        {"wts.cprint", {1, [](const Args& a) { wts::cprint(S(a[0])); report("wts.cprint"); }}},
        {"wts.sendMessage", {1, [](const Args& a) { wts::sendMessage(S(a[0])); report("wts.sendMessage"); }}},
        {"wts.sendFile", {3, [](const Args& a) { report("wts.sendFile", wts::sendFile(S(a[0]), S(a[1]), S(a[2]))); }}},
        {"wts.setTempDirectory", {1, [](const Args& a) { wts::setTempDirectory(T(a[0])); report("wts.setTempDirectory"); }}},
        // The process's own peak resident memory in KB (what it used since
        // it was started, not what it inherited before).
        {"@peakMemoryKb", {0, [](const Args&) {
             // kb stays -1 when the status file cannot be read or has no VmHWM line. atol skips
             // the spaces after the colon and stops at " kB".
             long kb = -1;
             if (FILE* f = std::fopen("/proc/self/status", "r")) {
                 char line[256];
                 while (std::fgets(line, sizeof line, f))
                     if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
                 std::fclose(f);
             }
             report("@peakMemoryKb", int32_t(kb));
         }}},
        {"wts.countUploadFiles", {0, [](const Args&) { report("wts.countUploadFiles", wts::countUploadFiles()); }}},
        {"wts.getUploadFileName", {1, [](const Args& a) { report("wts.getUploadFileName", wts::getUploadFileName(std::stoi(S(a[0])))); }}},
        {"wts.getUploadFileSize", {1, [](const Args& a) { report("wts.getUploadFileSize", wts::getUploadFileSize(std::stoi(S(a[0])))); }}},
        {"wts.saveUploadFileAs", {2, [](const Args& a) { report("wts.saveUploadFileAs", wts::saveUploadFileAs(std::stoi(S(a[0])), T(a[1]))); }}},
        {"wts.getCookie", {1, [](const Args& a) { report("wts.getCookie", wts::getCookie(T(a[0]))); }}},
        {"wts.setCookie", {3, [](const Args& a) {
             // Only the path is set; every other attribute keeps its default.
             wts::CookieAttributes attrs;
             attrs.path = T(a[2]);
             wts::setCookie(S(a[0]), S(a[1]), attrs);
             report("wts.setCookie");
         }}},
        {"wts.hexEncode", {2, [](const Args& a) { report("wts.hexEncode", wts::hexEncode(T(a[0]), T(a[1]))); }}},
        {"wts.hexDecode", {2, [](const Args& a) { report("wts.hexDecode", wts::hexDecode(T(a[0]), T(a[1]))); }}},
    };
    return table;
}

} // namespace

// Reads argv left to right as a name followed by that call's arguments. An unknown name or too few
// arguments reports on stderr and exits with 2, after the earlier calls have already run.
int main(int argc, char** argv) {
    // With stderr unbuffered, each report line is written as soon as its call ends, even if a
    // later call crashes.
    setvbuf(stderr, nullptr, _IONBF, 0);
    for (int i = 1; i < argc;) {
        const std::string name = argv[i++];
        const auto it = calls().find(name);
        if (it == calls().end()) {
            std::fprintf(stderr, "unknown call %s\n", name.c_str());
            return 2;
        }
        Args args;
        for (int k = 0; k < it->second.arity; ++k) {
            if (i >= argc) {
                std::fprintf(stderr, "missing argument for %s\n", name.c_str());
                return 2;
            }
            args.push_back(argv[i++]);
        }
        it->second.run(args);
        // The argument strings last only for their own call; results were already freed in report.
        for (BSTR s : g_bstrs) SysFreeString(s);
        g_bstrs.clear();
    }
    return 0;
}
