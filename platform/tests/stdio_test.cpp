/*
 * TextModeWriter buffers bytes for a file descriptor and, until setBinary is called, writes each
 * line feed as CR LF, even one that already follows a CR. Each test reads back what reached the
 * pipe once the writer is gone. The large outputs are written from a forked child so the parent
 * drains the pipe while it fills.
 */
#include "platform/stdio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// Everything written to the pipe's write end, read back once it is closed.
std::string drain(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    return out;
}

} // namespace

TEST(TextModeWriter, TextModeWritesLineFeedsAsCrLfUntilBinary) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        platform::TextModeWriter w(fds[1]);
        w.write("a\nb\r\n");
        EXPECT_FALSE(w.binary());
        w.setBinary();
        EXPECT_TRUE(w.binary());
        w.write(std::string_view("c\n\0d", 4));
    }
    // The writer's block has already ended, so its buffered bytes are in the pipe before the write
    // end closes and the read sees end of input.
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]), std::string("a\r\nb\r\r\nc\n\0d", 11));
    close(fds[0]);
}

TEST(TextModeWriter, LargeOutputCrossesTheBufferWhole) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string line(99, 'x');
    std::string expected;
    // Write from a child so the pipe never fills up while we hold both ends.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        {
            platform::TextModeWriter w(fds[1]);
            for (int i = 0; i < 1000; ++i) w.write(line + "\n");
        }
        _exit(0);
    }
    close(fds[1]);
    // 1000 lines of 99 x's and a line feed, 100,000 bytes, become 101,000 bytes.
    for (int i = 0; i < 1000; ++i) expected += line + "\r\n";
    EXPECT_EQ(drain(fds[0]), expected);
    close(fds[0]);
}

TEST(TextModeWriter, OneWriteLargerThanTheBufferKeepsEveryLineEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string text, expected;
    for (int i = 0; i < 40000; ++i) {
        text += "line" + std::to_string(i % 10) + "\n";
        expected += "line" + std::to_string(i % 10) + "\r\n";
    }
    text += "end";
    expected += "end";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        {
            platform::TextModeWriter w(fds[1]);
            // A single call of 240,003 bytes: every line feed is converted, wherever the writer
            // splits the data.
            w.write(text);
        }
        _exit(0);
    }
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]), expected);
    close(fds[0]);
}

TEST(TextModeWriter, ClosedReaderMakesWritesFailWithoutKillingTheProcess) {
    // After ignoreBrokenPipe, a flush to a pipe whose reader is closed returns false instead of
    // ending the process. failed() stays true, so a later flush fails too.
    platform::ignoreBrokenPipe();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    platform::TextModeWriter w(fds[1]);
    w.write("lost\n");
    EXPECT_FALSE(w.flush());
    EXPECT_TRUE(w.failed());
    w.write("more\n");
    EXPECT_FALSE(w.flush());
    close(fds[1]);
}

TEST(ReadFully, StopsAtEndOfInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    close(fds[1]);
    char buf[10];
    // readFully stops at end of input and returns the 3 bytes read, fewer than the 10 asked for.
    EXPECT_EQ(platform::readFully(fds[0], buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    close(fds[0]);
}
