/* The yardstick of the start-up benchmark: a minimal CGI program that
 * prints the bytes of the file "qvsame.out" in its working folder (the
 * benchmark puts there what qv.exe printed) with one read and one write.
 * Plain C against the C library alone, nothing else loaded. */
#include <fcntl.h>
#include <unistd.h>

static char page[1 << 20];

int main(void) {
    int fd = open("qvsame.out", O_RDONLY);
    ssize_t n = fd < 0 ? -1 : read(fd, page, sizeof page);
    if (n <= 0) return 1;
    return write(1, page, (size_t)n) == n ? 0 : 1;
}
