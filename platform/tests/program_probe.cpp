// Prints the program's Windows folder and name, one per line.
#include "platform/program.h"

#include <cstdio>

int main() {
    std::printf("%s\n%s\n", platform::programFolder().c_str(), platform::programName().c_str());
    return 0;
}
