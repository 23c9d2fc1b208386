// The multipart reader with its upload spool, set up as the file manager
// sets it up. Input: a mode byte, the boundary line, then the body. Every
// temporary file is gone with the request, and a saved upload holds exactly
// the bytes it was counted with. The body is read twice, once in the usual
// blocks and once in small ones whose size the input picks: where the
// blocks end changes nothing that is read or saved.
#include "fuzz.h"

#include "platform/drives.h"
#include "platform/system.h"
#include "wtslob_internal.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using wtslob::CgiRequest;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nl = rest.find('\n');
    std::string_view boundary = nl == std::string_view::npos ? std::string_view("b") : rest.substr(0, nl);
    boundary = boundary.substr(0, boundary.find('\0'));
    const std::string_view body = nl == std::string_view::npos ? rest : rest.substr(nl + 1);

    static const fs::path spool = qvfuzz::scratch("spool");
    static const fs::path saved = qvfuzz::scratch("saved");
    static const std::string spoolWin = platform::toWindowsPath(spool.string()).value_or("");
    static const std::string savedWin = platform::toWindowsPath(saved.string()).value_or("");
    if (spoolWin.empty() || savedWin.empty()) qvfuzz::fail("scratch folders outside the drive table");

    platform::setEnvironment("REQUEST_METHOD", "POST");
    const std::string type = (mode & 1) ? "multipart/form-data; boundary=\"" + std::string(boundary) + "\""
                                        : "multipart/form-data; boundary=" + std::string(boundary);
    platform::setEnvironment("CONTENT_TYPE", type);
    platform::setEnvironment("CONTENT_LENGTH", std::to_string(body.size() + ((mode & 2) ? 5 : 0)));
    platform::removeEnvironment("QUERY_STRING");
    // Block sizes from 1 to 64 bytes (the reader takes at least what a
    // boundary line needs), then the usual ones.
    const size_t small = 1 + (body.size() + boundary.size() * 7) % 64;
    std::string outcomes[2];
    for (int pass = 0; pass < 2; ++pass) {
        wtslob::setMultipartReadSize(pass == 0 ? small : 0);
        qvfuzz::setStdin(body);
        std::string& seen = outcomes[pass];
        CgiRequest r;
        r.specifyContentType(std::string("multipart/form-data"));
        r.setContentLength(std::string("0"));
        r.setMaxFormDataForFileUpload(std::string((mode & 4) ? "1" : "1024"));
        r.setMaxUploadFiles(std::to_string((mode >> 4) & 15));
        r.setTempDirectory(spoolWin + "\\");
        r.ensureParsed();
        const int32_t n = r.countUploadFiles();
        seen += "count " + std::to_string(n) + "\n";
        for (int32_t i = 0; i <= n; ++i) {
            const std::string index = std::to_string(i);
            seen += r.uploadFileName(index) + "\n" + r.uploadFileType(index) + "\n";
            const int32_t bytes = r.uploadFileSize(index);
            if (size_t(bytes) > body.size()) qvfuzz::fail("upload larger than the body");
            seen += std::to_string(bytes) + "\n";
        }
        for (const char* name : {"", "a", "dfdrcn", "file1"}) {
            const int32_t count = r.countFormData(std::string(name));
            seen += std::to_string(count) + "\n";
            bool raw = false;
            for (int32_t k = 0; k <= count + 1; ++k) {
                const std::string value = r.getFormData(std::string(name), std::to_string(k), raw);
                if (value.size() > body.size()) qvfuzz::fail("field longer than the body");
                seen += value + "\n";
            }
        }
        seen += std::to_string(r.bytesRead()) + "\n";
        if (n > 0 && (mode & 8)) {
            const int32_t expected = r.uploadFileSize(std::string("0"));
            if (r.saveUploadFileAs(std::string("0"), savedWin + "\\up") == 0) {
                if (fs::file_size(saved / "up") != uintmax_t(expected)) qvfuzz::fail("saved size");
                if (r.saveUploadFileAs(std::string("0"), savedWin + "\\again") == 0) qvfuzz::fail("saved twice");
                std::ifstream in(saved / "up", std::ios::binary);
                seen += "saved " + std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
            }
            std::error_code ec;
            fs::remove(saved / "up", ec);
        }
    }
    wtslob::setMultipartReadSize(0);
    if (outcomes[0] != outcomes[1]) qvfuzz::fail("the blocks the body was read in changed what was read");
    if (qvfuzz::entriesBelow(spool) != 0) qvfuzz::fail("a temporary upload file was left behind");
    if (qvfuzz::entriesBelow(saved) != 0) qvfuzz::fail("an upload was saved where it was not asked to");
    return 0;
}
