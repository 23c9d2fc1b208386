// qvabout.exe: the about page. Its road is the entry page's; the page
// itself ignores what the road found.
#include "entry.h"

#include "common/modCmnLog.h"

void entpProcessData(int32_t /*code*/, const std::string& /*text*/) {
    try {
        abtrspAboutShow();
    } catch (...) {
        cmnLogCaught("entpProcessData");
    }
}

int main() {
    entpMain(entpProcessData);
    return 0;
}
