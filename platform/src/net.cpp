/*
 * Turns an IP address written as text into a 16-byte form, with IPv4 held as an IPv4-mapped IPv6
 * address, and tells whether such an address is a loopback one.
 */
#include "platform/net.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace platform {

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    std::string s(text);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    // Brackets go only when something lies between them, so "[]" is kept and then fails to parse.
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    const size_t zone = s.find('%');
    // A zone suffix is dropped, so "fe80::1%eth0" parses as fe80::1.
    if (zone != std::string::npos) s.resize(zone);
    if (s.empty()) return std::nullopt;
    IpAddress a{};
    in_addr v4{};
    if (::inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        a[10] = 0xff;
        a[11] = 0xff;
        std::memcpy(a.data() + 12, &v4, 4);
        return a;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
        std::memcpy(a.data(), &v6, 16);
        return a;
    }
    return std::nullopt;
}

bool isLoopback(const IpAddress& a) {
    static const unsigned char v4mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // For a mapped address, any 127.x.x.x counts; otherwise only ::1 does.
    if (std::memcmp(a.data(), v4mapped, 12) == 0) return a[12] == 127;
    static const unsigned char v6loop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(a.data(), v6loop, 16) == 0;
}

} // namespace platform
