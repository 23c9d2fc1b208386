// What the programs ask of the system itself: random bytes and the identity
// of the system's current start.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Fills buf with n bytes from the system's random generator (waiting for it
// to be seeded). Never fails: a system without one ends the process.
void randomBytes(void* buf, std::size_t n);

// n random bytes as 2n lower-case hex digits: a name no one can guess.
std::string randomHex(std::size_t n);

// An identifier of the system's current start, different after every
// restart; "" when the system does not tell it.
const std::string& bootId();

} // namespace platform
