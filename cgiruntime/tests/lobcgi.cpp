// A small CGI program for the end-to-end tests of wtslob.dll behind a real
// web server. It reaches the request and the response only through the
// library's C++ face, as the system's programs do. The query names what to
// do ("do=") and its arguments.
#include "wtslob.hpp"

#include <cstdlib>
#include <string>

namespace {

// A query argument, decoded; "" when absent.
std::string arg(const std::string& query, const std::string& name) {
    size_t at = 0;
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(at, end - at);
        const size_t eq = piece.find('=');
        if (eq != std::string::npos && piece.substr(0, eq) == name)
            return wts::hexDecode(piece.substr(eq + 1), "1").value_or("");
        at = end + 1;
    }
    return "";
}

} // namespace

int main() {
    const std::string query = wts::getCgiEnvironment("QUERY_STRING").value_or("");
    const std::string what = arg(query, "do");

    if (what == "page") {
        wts::setRequestMethod("1", std::nullopt);
        wts::cprint("<p>a=" + wts::getFormData("a", std::nullopt).value_or("?") + "</p>");
        wts::cprint("<p>count=" + std::to_string(wts::countFormData(std::nullopt)) + "</p>");
    } else if (what == "redirect") {
        wts::setRequestMethod("1", std::nullopt);
        wts::redirect("qv.exe?refn=10002", std::nullopt, std::nullopt);
    } else if (what == "status") {
        wts::setCgiHeader(arg(query, "code"), arg(query, "type"), arg(query, "location"));
        wts::cprint("body");
    } else if (what == "binary") {
        wts::setCgiHeader("200", "application/octet-stream", std::nullopt);
        wts::cprint(std::string("A\0B\r\nC\n", 7));
    } else if (what == "file") {
        const int32_t r = wts::sendFile(arg(query, "path"), "1", "application/x-unknown");
        if (r == -1) wts::redirect("qv.exe?refn=10024", std::nullopt, std::nullopt);
    } else if (what == "upload") {
        wts::setRequestMethod("0", "100000");
        wts::specifyContentType("multipart/form-data");
        wts::setMaxUploadFiles("15");
        wts::setTempDirectory(arg(query, "tmp"));
        const int32_t n = wts::countUploadFiles();
        wts::cprint("note=" + wts::getFormData("note", std::nullopt).value_or(""));
        wts::cprint("count=" + std::to_string(n));
        for (int32_t i = 0; i < n; ++i) {
            const std::string name = wts::getUploadFileName(i).value_or("");
            wts::cprint("name=" + name);
            wts::cprint("size=" + std::to_string(wts::getUploadFileSize(i)));
            wts::cprint("saved=" + std::to_string(
                                       wts::saveUploadFileAs(i, arg(query, "save") + "\\" + name)));
        }
    } else if (what == "form") {
        // A posted form read with the library's default limit (a multipart
        // one too with "multipart=1"), then a page of as many 1000-byte
        // lines as "lines" asks for.
        wts::setRequestMethod("0", std::nullopt);
        if (arg(query, "multipart") == "1") wts::specifyContentType("multipart/form-data");
        const std::string a = wts::getFormData("a", std::nullopt).value_or("");
        wts::cprint("a=" + a + " read=" + std::to_string(wts::getRetrievedContentLength()));
        const long lines = std::strtol(arg(query, "lines").c_str(), nullptr, 10);
        const std::string line(1000, 'x');
        for (long i = 0; i < lines; ++i) wts::cprint(line);
    } else if (what == "cookie") {
        wts::setRequestMethod("1", std::nullopt);
        wts::setCookie("sid", "42", {.path = "/"});
        wts::cprint("cookie=" + wts::getCookie("c").value_or(""));
    }
    return 0;
}
