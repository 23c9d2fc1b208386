// Inside platform/ the system is ours to use.
#include <unistd.h>

int allowed(int fd) { return ::close(fd); }
