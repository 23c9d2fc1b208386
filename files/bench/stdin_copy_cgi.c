/* The other side of the upload benchmark: the least a CGI program can do
   with an upload. It copies its standard input (CONTENT_LENGTH bytes, or
   to its end) in 64 KB blocks into the file qvinst/qvtmp/stdin-copy.bin of
   the serve root it is run from (two folders above its own, found through
   SCRIPT_FILENAME), and answers with a short text. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(void) {
    const char* script = getenv("SCRIPT_FILENAME");
    const char* length = getenv("CONTENT_LENGTH");
    if (!script || !strrchr(script, '/')) return 1;
    char path[4096];
    snprintf(path, sizeof path, "%.*s/../../qvinst/qvtmp/stdin-copy.bin", (int)(strrchr(script, '/') - script), script);
    const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return 1;
    long long left = length ? atoll(length) : -1;
    static char buf[65536];
    while (left != 0) {
        const size_t want = left < 0 || left > (long long)sizeof buf ? sizeof buf : (size_t)left;
        const ssize_t n = read(0, buf, want);
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buf + done, (size_t)(n - done));
            if (w <= 0) return 1;
            done += w;
        }
        if (left > 0) left -= n;
    }
    if (close(out) != 0) return 1;
    fputs("Content-Type: text/plain\r\n\r\nok\n", stdout);
    return 0;
}
