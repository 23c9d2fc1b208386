// The programs' face of the CGI runtime library: the exported routines of
// wtslob.dll with std::string bytes in and out. No program handles raw
// automation strings.
//
// Texts are bytes: each byte crosses the boundary as the character of the
// same value. A missing value (a null automation string, or an argument the
// library treats as missing) is std::nullopt, distinct from "". Request
// values come back whole, with any NUL the client sent in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wts {

using Text = std::optional<std::string>;

// Request
Text getCgiEnvironment(std::string_view name);                   // GetCgiEnvironmentB
void setRequestMethod(const Text& mode, const Text& maxFormDataKB); // SetRequestMethodB
int32_t countFormData(const Text& name);                          // CountFormDataB
Text getFormData(const Text& name, const Text& occurrence);       // GetFormDataB
void specifyContentType(const Text& contentType);                 // SpecityContentTypeB
void setContentLength(const Text& maxFormDataKB);                 // SetContentLengthB
int32_t getRetrievedContentLength();                              // GetRetrievedContentLengthB

// Uploads (multipart form data). Indexes are 0-based, as text or a number.
void setMaxUploadFiles(const Text& count);                        // SetMaxUploadFilesB
void setTempDirectory(const Text& folder);                        // SetTempDirectoryB (Windows path)
void setMaxFormDataForFileUpload(const Text& maxFieldDataKB);     // SetMaxFormDataForFileUploadB
int32_t countUploadFiles();                                       // CountUploadFilesB
Text getUploadFileName(const Text& index);                        // GetUploadFileNameB
Text getUploadFileType(const Text& index);                        // GetUploadFileTypeB
int32_t getUploadFileSize(const Text& index);                     // GetUploadFileSizeB
// 0 saved; -1 index out of range; -2 not a complete upload (or saved
// already); -4 the file could not be moved there (an existing file is never
// replaced; a path that holds a NUL names no file); -5 index or path
// missing.
int32_t saveUploadFileAs(const Text& index, const Text& path);    // SaveUploadFileAsB
Text getUploadFileName(int32_t index);
int32_t getUploadFileSize(int32_t index);
int32_t saveUploadFileAs(int32_t index, const Text& path);

// Cookies (read from the request when the library is loaded)
int32_t getCookieVersion(const Text& which);                      // GetCookieVersionB
int32_t countCookie(const Text& name);                            // CountCookieB
Text getCookie(const Text& name, const Text& occurrence = std::nullopt,
               const Text& slot = std::nullopt);                  // GetCookieB
// Adds a Set-Cookie line before the header is written; attributes left
// missing are left out.
struct CookieAttributes {
    Text expiry{}, domain{}, path{}, secure{}, comment{}, commentUrl{}, discard{}, port{},
        reserved{};
};
void setCookie(std::string_view name, std::string_view value,
               const CookieAttributes& attributes = {});          // SetCookieB

// Headers
void setHttpHeader(std::string_view headerIndex, std::string_view value); // SetHttpHeaderB
void setCgiHeader(const Text& status, const Text& contentType, const Text& location); // SetCgiHeaderB
void setExtHeader(std::string_view name, std::string_view value);          // SetExtHeaderB
void redirect(std::string_view location, const Text& status, const Text& message); // RedirectB
void addUrlData(std::string_view name, const Text& value);                 // AddUrlDataB
void setUrlTransfer(const Text& mode);                                     // SetUrlTransferB

// Output. The first output without a header writes "200 OK", "text/html".
// cprint writes one page line (up to a NUL); after a header with a type
// that is not "text/...", it writes the text's bytes as they are (an empty
// text writes one NUL byte).
void cprint(std::string_view text);                               // CPrint
void sendMessage(std::string_view text);                          // SendMessageB
// Paths are Windows paths. 1 sent; 0 the response does not allow it; -1 the
// file cannot be opened, or the path holds a NUL (nothing has been written
// when no header had been);
// -3 an argument is blank; -4 mode is not "1" (type by extension) or "2".
int32_t sendHtmlFile(std::string_view path);                      // SendHtmlFileB
int32_t sendFile(std::string_view path, std::string_view mode, std::string_view contentType,
                 std::string_view reserved = {});                 // SendFileB
void flushBuffer();                                               // FlushBufferB

// Hex texts
Text chr2Hex(const Text& text, const Text& characters);           // Chr2HexB
Text hex2Chr(const Text& text);                                   // Hex2ChrB
Text hexEncode(const Text& text, const Text& characters);         // HexEncodeB
Text hexDecode(const Text& text, const Text& mode);               // HexDecodeB

} // namespace wts
