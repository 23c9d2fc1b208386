// Prints a fresh page time stamp and the hidden time stamp the system would
// issue with it, for end-to-end tests that need a logged-on session:
//   qvstamp <installation directory> <user id> <user type> [age in ms]
// prints "<pts> <lf>". Run with the installation's drive table; the session
// key must exist already (the tool makes none that the web server could not
// read when run as another user, so tests let a program make it first).
#include "common/modCmnInstall.h"
#include "common/modCmnWebSession.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: qvstamp <installation directory> <user id> <user type> [age ms]\n");
        return 2;
    }
    cmninstall::setForTest(argv[1], "");
    const double age = argc > 4 ? std::atof(argv[4]) : 0;
    const double pts = ssnTickCount() - age;
    const std::string lf = ssnHiddenTimeStampCreate(pts, argv[2], argv[3]);
    if (lf.empty()) return 1;
    std::printf("%s %s\n", ssnPageTimeStampText(pts).c_str(), lf.c_str());
    return 0;
}
