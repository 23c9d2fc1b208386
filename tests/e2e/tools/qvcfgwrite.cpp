// Writes configuration files for the end-to-end tests through the
// configuration store's own writer, so that tests set up accounts, roots and
// permissions exactly as the configuration program would store them.
//
//   qvcfgwrite entry <password>
//       prints the stored password entry of a password
//   qvcfgwrite write <folder> <name> <kind> <backup 0|1> <property>... [-- <row>...]
//       writes <folder>\<name>.cfg (a Windows path through QUORVEL_DRIVES)
//       with the kind's properties, in order, and the data rows
//
// Arguments are UTF-8; values are stored in the ANSI code page.
#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon4Password.h"
#include "common/modQvIOCfg.h"
#include "platform/codepage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int usage() {
    std::fprintf(stderr, "usage: qvcfgwrite entry <password>\n"
                         "       qvcfgwrite write <folder> <name> <kind> <backup> <property>... [-- <row>...]\n");
    return 2;
}

std::string ansi(const char* utf8) {
    bool lossy = false;
    std::string out = platform::utf8ToAnsi(utf8, &lossy);
    if (lossy) {
        std::fprintf(stderr, "qvcfgwrite: '%s' does not fit the ANSI code page\n", utf8);
        std::exit(1);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "entry") {
        const std::string entry = cmnpwPasswordToConfigEntry(ansi(argv[2]));
        if (entry.empty()) return 1;
        std::printf("%s\n", entry.c_str());
        return 0;
    }
    if (argc < 6 || std::string_view(argv[1]) != "write") return usage();

    const std::string folder = ansi(argv[2]);
    const std::string name = ansi(argv[3]);
    const int32_t kind = std::atoi(argv[4]);
    const int16_t backup = int16_t(std::atoi(argv[5]));
    CfgList properties;
    CfgList rows;
    bool inRows = false;
    for (int i = 6; i < argc; ++i) {
        if (!inRows && std::string_view(argv[i]) == "--") {
            inRows = true;
            continue;
        }
        (inRows ? rows : properties).push_back(ansi(argv[i]));
    }
    const int count = cfgKindPropertyCount(kind);
    if (count == 0 || int(properties.size()) != count) {
        std::fprintf(stderr, "qvcfgwrite: kind %d takes %d properties, %zu given\n", kind, count,
                     properties.size());
        return 2;
    }
    CfgList header;
    cmnCfgHeaderSet(header, kind, int16_t(count), int16_t(rows.size()), "");
    const int32_t rc = iocCfgWriteFile(folder, name, "cfg", header, properties, rows, backup);
    if (rc != 0) {
        std::fprintf(stderr, "qvcfgwrite: cannot write %s\\%s.cfg\n", folder.c_str(), name.c_str());
        std::fputs(cmnlog::pendingBuffer().c_str(), stderr);
    }
    return rc == 0 ? 0 : 1;
}
