// qvhlp.exe: one help page of the installation, <install>hlp\<lng>\qvh<topic><lng>.html,
// for the help pop-up of every page. No session, no log.
#include "modQvContentShare.h"

#include "common/modCmnInstall.h"
#include "common/modQvCharset.h"
#include "wtslob.hpp"

#include <cstdint>
#include <string>

namespace {

std::string gHelpFolder;  // <install>hlp, once the pointer file was read

// Reads the installation pointer file and keeps the help folder. 0, the
// reader's result, or 1 after an unexpected failure.
int32_t hlpGetDirectory() {
    try {
        const int32_t result = cmnInstalledDirectory();
        if (result == 0) gHelpFolder = cmnInstallationDirectory() + "hlp";
        return result;
    } catch (...) {
        return 1;
    }
}

// A request field that enters the file's path: letters and digits only,
// anything else counts as empty and gives the default.
std::string pathNameField(const char* name, const char* defaultValue) {
    const std::string value = cntFormFieldAsSent(name);
    return cntIsLettersAndDigits(value) ? value : defaultValue;
}

} // namespace

int main() {
    try {
        wts::setRequestMethod(std::string("2"), std::nullopt);
        const std::string topic = pathNameField("htpc", "index");
        const std::string lng = pathNameField("lng", "eng");

        chrsSetFileCharset(lng);
        hlpGetDirectory();
        // Without the installation there is no help folder: the header alone.
        if (gHelpFolder.empty()) return 0;
        wts::sendHtmlFile(gHelpFolder + "\\" + lng + "\\" + "qvh" + topic + lng + ".html");
    } catch (...) {
        // An unexpected failure ends the request without further output.
    }
    return 0;
}
