// Test program: finds the installation directory the way every program does
// and prints the result, the two values and the log lines, one per line.
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"

#include <cstdio>

int main() {
    const int r = cmnInstalledDirectory();
    std::printf("%d\n%s\n%s\n%s\n", r, cmnInstallationDirectory().c_str(), cmnDocumentRoot().c_str(),
                cmnlog::pendingBuffer().c_str());
    return 0;
}
