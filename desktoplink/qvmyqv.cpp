// qvmyqv: the desktop link. Reads the installation records file beside it
// (qvi\qvi.cfg in the installation's bin folder) and opens the recorded
// site's entry address in the browser; with nothing recorded, or a records
// file that cannot be read, it opens the installation's guide page instead.
// No window, no arguments.
#include "common/modCmnLog.h"
#include "platform/desktop.h"
#include "platform/fs.h"
#include "platform/program.h"
#include "wizard/records.h"

#include <string>
#include <string_view>

namespace {

bool madeOf(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

// The entry address of a recorded site, or "" when its address or port
// could carry anything but an address (the guide page opens then).
std::string siteEntryUrl(const wizard::InstallRecord& r) {
    if (!madeOf(r.websiteIP, "0123456789.") || !madeOf(r.websitePort, "0123456789")) return std::string();
    std::string url = "http://";
    url += r.websiteIP.empty() ? "localhost" : r.websiteIP;
    if (!r.websitePort.empty()) url += ":" + r.websitePort;
    url += r.urlOption == "1" ? "/qv/" : "/";
    return url;
}

} // namespace

int main() {
    const auto [programFolder, installRoot] = wizard::installFoldersOf(platform::programFolder());

    std::string guide;
    if (!programFolder.empty()) {
        logFolderSet(installRoot + "\\log");
        guide = platform::fs::nativePath(installRoot + "\\doc\\cdoc\\qvgocfg.html");
    } else {
        // A folder under no drive of the table: the guide beside it all the same.
        guide = platform::programNativeFolder() + "/../doc/cdoc/qvgocfg.html";
    }

    wizard::InstallRecords records;
    std::string address;
    if (!programFolder.empty() &&
        wizard::wcpConfigInstallRead(programFolder + "\\qvi", "cfg", installRoot, records) == 0 &&
        !records.records.empty()) {
        // With more than one record, the last one names the site.
        address = siteEntryUrl(records.records.back());
    }
    platform::openWithDesktop(address.empty() ? guide : address);
    logFlush();
    return 0;
}
