// qvwlcm.exe: the welcome message in the entry page's frame: the
// administrator's own page <install>cstm\cmsg\wlcm.html when there is one,
// else the default <install>msg\qvwlcm.html, always as UTF-8. No session,
// no log.
#include "modQvContentShare.h"

#include "common/modCmnInstall.h"
#include "common/modQvCharset.h"
#include "wtslob.hpp"

#include <cstdint>
#include <string>

namespace {

std::string gInstallDir;  // the installation directory, ending in "\"

// Reads the installation pointer file. 0, the reader's result, or 1 after
// an unexpected failure.
int32_t wlcmInstalledDirectory() {
    try {
        const int32_t result = cmnInstalledDirectory();
        if (result == 0) gInstallDir = cmnInstallationDirectory();
        return result;
    } catch (...) {
        return 1;
    }
}

void wlcmFileSend() {
    if (gInstallDir.empty()) return;
    const std::string custom = gInstallDir + "cstm\\cmsg\\wlcm.html";
    // A custom page that cannot be read gives way to the default one.
    if (cntCustomFilePresent(custom) && cntFileReadable(custom)) {
        if (wts::sendHtmlFile(custom) == 1) return;
    }
    wts::sendHtmlFile(gInstallDir + "msg\\qvwlcm.html");
}

} // namespace

int main() {
    try {
        wts::setRequestMethod(std::string("2"), std::nullopt);
        // The language names the character set only: the welcome page is
        // the same for every visitor and language.
        std::string lng = cntFormFieldAsSent("lng");
        if (lng.empty()) lng = "eng";

        chrsSetCharset("1", lng);
        wlcmInstalledDirectory();
        wlcmFileSend();
    } catch (...) {
        // An unexpected failure ends the request without further output.
    }
    return 0;
}
