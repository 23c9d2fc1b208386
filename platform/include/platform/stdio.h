// Standard output as the Windows C runtime presents it: a buffered stream in
// text mode, where every line feed goes out as CR LF, until the program
// switches it to binary mode, after which bytes go out unchanged. Standard
// input is read raw (binary mode), in blocks.
//
// In a CGI program only the CGI runtime library writes standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

class File;

class TextModeWriter {
public:
    explicit TextModeWriter(int fd) : fd_(fd) {}
    ~TextModeWriter() { flush(); }
    TextModeWriter(const TextModeWriter&) = delete;
    TextModeWriter& operator=(const TextModeWriter&) = delete;

    // Buffers the bytes; in text mode each '\n' becomes "\r\n".
    void write(std::string_view bytes);
    // Writes the buffer out. False once a write has failed (for example the
    // reader went away); later output is then dropped.
    bool flush();
    // Flushes, then writes bytes unchanged from now on. A failed flush
    // shows in failed(), as with flush().
    void setBinary();
    // Switches to binary mode, then writes up to count bytes of the file
    // from its current position, straight from the file where the system
    // allows it (no copy through the buffer); stops early at the file's
    // end. The number of bytes written; a failed write shows in failed().
    uint64_t sendFile(File& file, uint64_t count);
    bool binary() const { return binary_; }
    bool failed() const { return failed_; }

private:
    // Copies bytes into the buffer, writing it out whenever it is full.
    void append(const char* bytes, std::size_t n);

    int fd_;
    bool binary_ = false;
    bool failed_ = false;
    std::size_t used_ = 0;
    char buf_[65536];  // a pipe's capacity: few writes for a large page
};

// The process's standard output (fd 1), flushed at process end (exit
// handler); whoever owns it may flush it again later at unload.
TextModeWriter& standardOutput();

// Reads up to n bytes from fd, stopping early only at end of input or on an
// error. Returns the number of bytes read.
std::size_t readFully(int fd, void* buf, std::size_t n);

// Ignores SIGPIPE, so that a closed connection makes writes fail instead of
// ending the process.
void ignoreBrokenPipe();

// Keeps the process's standard handles from closing before the process has
// ended. A web server reads a CGI program's output to its end and then
// cleans the process up at once; one that has not ended by then is sent
// SIGTERM and waited for (Apache sleeps about 47 ms), and the end of the
// output comes while the ending process still releases its resources. A
// small helper that shares this process's memory and handles holds them
// and ends only after this process has ended: the output closes when both
// are gone, so whoever waits for it finds this process ended. Call once at
// start; without the helper (it could not be started) nothing else
// changes.
void holdStandardHandlesUntilExit();

} // namespace platform
