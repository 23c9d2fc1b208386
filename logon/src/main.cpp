// qvlogon.exe
#include "logon.h"

int main() {
    // lgnMain catches and logs request exceptions, so the exit status is 0.
    lgnMain();
    return 0;
}
