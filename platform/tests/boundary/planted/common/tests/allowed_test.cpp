// Tests may set up what they need with the system directly.
#include <unistd.h>

int allowedInTests(int fd) { return ::close(fd); }
