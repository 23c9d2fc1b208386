#include "platform/drives.h"
#include "platform/program.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace stdfs = std::filesystem;

namespace {

// Runs a program with the given drive table and returns what it printed.
std::string runWithDrives(const std::string& program, const std::string& drives) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        ::close(pipefd[0]);
        ::setenv("QUORVEL_DRIVES", drives.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipefd[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}


} // namespace

TEST(Program, FolderIsTheWindowsPathOfTheExecutableWithLinksResolved) {
    const qvtest::TempDir t("qv-program");
    const stdfs::path drive = t.path("drive");
    stdfs::create_directories(drive / "Scripts" / "qv");
    const stdfs::path exe = drive / "Scripts" / "qv" / "qvprobe.exe";
    stdfs::copy_file(QV_PROGRAM_PROBE, exe);
    // Started through a link that lies outside every drive: the folder is the
    // executable's real one.
    const stdfs::path link = t.path("elsewhere.exe");
    stdfs::create_symlink(exe, link);

    EXPECT_EQ(runWithDrives(link.string(), "C=" + drive.string()), "C:\\Scripts\\qv\nqvprobe\n");
    EXPECT_EQ(runWithDrives(exe.string(), "D=" + (drive / "Scripts").string()), "D:\\qv\nqvprobe\n");
    // The executable at a drive's root: no trailing "\".
    EXPECT_EQ(runWithDrives(exe.string(), "E=" + (drive / "Scripts" / "qv").string()), "E:\nqvprobe\n");
    // No drive holds it: no Windows path.
    EXPECT_EQ(runWithDrives(exe.string(), "C=" + t.path("other").string()), "\nqvprobe\n");
}

TEST(Program, NameOfTheTestProgram) {
    EXPECT_EQ(platform::programName(), "platform_tests");
}
