#include "folderview/modQvDirProc.h"

#include <array>
#include <cctype>
#include <string>

int dirpFileViewable4WebBrowser(std::string_view name) {
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return 8;
    const size_t dot = name.rfind('.');
    // No dot, or the only dot leads the name: no extension.
    if (dot == std::string_view::npos || dot == 0) return 8;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 8> kViewable = {
        "txt", "html", "htm", "gif", "jpg", "js", "css", "pdf"};
    for (std::string_view v : kViewable)
        if (ext == v) return 7;
    return 8;
}
