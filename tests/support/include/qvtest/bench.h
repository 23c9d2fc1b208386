// What the benchmarks share: a steady clock, the milliseconds since a time
// point, the median of a run's figures, a loopback port for a web server,
// and the other build a benchmark may run next to this one.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

using Clock = std::chrono::steady_clock;

inline double millisSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The middle figure (the upper one of an even count); v must not be empty.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A TCP port on 127.0.0.1 that no one listens on just now (0 when the
// system gives none).
inline int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    ::close(s);
    return ok ? ntohs(a.sin_port) : 0;
}

// The port for a benchmark's web server: QUORVEL_BENCH_PORT when set (so
// that benchmarks run at the same time by several people on one machine
// each keep to their own), else a free one.
inline int benchPort() {
    if (const char* p = std::getenv("QUORVEL_BENCH_PORT"); p && *p) return std::atoi(p);
    return freePort();
}

// Takes "--against <folder>" out of the arguments: the bin folder of
// another build to run next to this one, taking turns ("" when not given).
// The folder is that build's build folder (its bin is used) or its bin.
inline std::string takeAgainst(int& argc, char** argv) {
    std::string other;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--against" || i + 1 >= argc) continue;
        other = argv[i + 1];
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        break;
    }
    if (!other.empty() && std::filesystem::is_directory(std::filesystem::path(other) / "bin")) other += "/bin";
    return other;
}

} // namespace qvtest
