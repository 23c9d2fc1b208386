// Build step: writes the English language library (qveng.dll) from the
// built-in text table. Usage: qvengdll <output file>
#include "common/qvTexts.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "platform/resources.h"

#include <cstdio>
#include <map>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvengdll <output file>\n");
        return 2;
    }
    std::map<uint16_t, std::string> texts;
    for (const QvText& t : qvTextTable()) {
        const std::string_view english = qvTextEnglish(t);
        if (!english.empty()) texts.emplace(t.number, std::string(english));
    }
    const std::string out = argv[1];
    std::string content = platform::formatResourceText(texts);
    content.insert(content.find('\n') + 1,
                   "# English texts of Quorvel, made by the build from the built-in defaults.\n");
    // The output path is a native one: through the drive that holds it.
    const auto win = platform::toWindowsPath(out);
    platform::fs::Replacement file;
    if (!win || !file.begin(*win).ok() || !file.write(content) || !file.commit().ok()) {
        std::fprintf(stderr, "qvengdll: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
