// qvabout.exe: the about page. Its road is the entry page's; the page
// itself ignores what the road found.
#include "entry.h"

void entpProcessData(int32_t /*code*/, const std::string& /*text*/) {
    try {
        abtrspAboutShow();
    } catch (...) {
        entpLogCaught("entpProcessData");
    }
}

int main() {
    entpMain(entpProcessData);
    return 0;
}
