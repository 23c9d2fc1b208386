// qvimg.exe: the page header's logo and site image. Sends the installation's
// custom GIF when the administrator placed one, else redirects the browser to
// the default image under the web document root. No session, no log.
#include "modQvContentShare.h"

#include "common/modCmnInstall.h"
#include "common/modQvCommon.h"
#include "wtslob.hpp"

#include <algorithm>
#include <string>

namespace {

// The default images' address relative to the programs' own address.
constexpr const char* kDefaultImageFolder = "../../images/qv/qvimg/";

void imgCustomImageSend(const std::string& customName, const std::string& defaultName) {
    const std::string path = cmnInstallationDirectory() + "cstm\\cimg" + "\\" + customName;
    // Nothing of the image response is written until the file is known to
    // open: a present but unreadable file gets the redirect, not an empty 200.
    if (cntCustomFilePresent(path) && cntFileReadable(path)) {
        if (wts::sendFile(path, "2", "image/gif", "10") != -1) return;
    }
    wts::redirect(std::string(kDefaultImageFolder) + defaultName, std::nullopt, std::nullopt);
}

} // namespace

int main() {
    try {
        wts::setRequestMethod(std::string("1"), std::nullopt);
        std::string method = wts::getCgiEnvironment("REQUEST_METHOD").value_or("");
        std::transform(method.begin(), method.end(), method.begin(),
                       [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); });
        if (method != "GET") return 0;

        cmnInstalledDirectory();
        const std::string img = cmnFormDataRetrieve("img", "");
        if (img == "l") {
            imgCustomImageSend("logo80x160", "qvlogo60x120.gif");
        } else if (img == "s") {
            imgCustomImageSend("site65x790", "qvsite42x530.gif");
        } else {
            wts::redirect(std::string(kDefaultImageFolder) + "qvlogo60x120.gif", std::nullopt,
                          std::nullopt);
        }
    } catch (...) {
        // An unexpected failure ends the request without further output.
    }
    return 0;
}
