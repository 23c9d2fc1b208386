// Network addresses as the web server passes them (REMOTE_ADDR,
// SERVER_ADDR): IPv4 dotted quads and IPv6 texts.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace platform {

// An address in the 16-byte IPv6 form; IPv4 as ::ffff:a.b.c.d.
using IpAddress = std::array<unsigned char, 16>;

// Parses an address: blanks and tabs around it, square brackets around an
// IPv6 address and a zone ("%eth0") are allowed. Null for anything else.
std::optional<IpAddress> parseIpAddress(std::string_view text);

// True for 127.0.0.0/8 (plain or IPv4-mapped) and ::1.
bool isLoopback(const IpAddress& address);

} // namespace platform
