// Build step: writes the English language library (qveng.dll) from the
// built-in text table. Usage: qvengdll <output file>
#include "common/qvTexts.h"
#include "platform/resources.h"

#include <cstdio>
#include <fstream>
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
    const std::string tmp = out + ".tmp";
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        std::string content = platform::formatResourceText(texts);
        content.insert(content.find('\n') + 1,
                       "# English texts of Quorvel, made by the build from the built-in defaults.\n");
        file << content;
        if (!file.flush()) {
            std::fprintf(stderr, "qvengdll: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "qvengdll: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
