// What the programs ask of the system itself: random bytes, the identity
// of the system's current start, and the process's environment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Fills buf with n bytes from the system's random generator (waiting for it
// to be seeded). Never fails: a system without one ends the process.
void randomBytes(void* buf, std::size_t n);

// n random bytes as 2n lower-case hex digits: a name no one can guess.
std::string randomHex(std::size_t n);

// An identifier of the system's current start, different after every
// restart; "" when the system does not tell it.
const std::string& bootId();

// A variable of the process's environment; none when it is not set (an
// empty value is set).
std::optional<std::string> environment(const std::string& name);

// Sets a variable of the process's environment (the value up to its first
// NUL: the environment cannot hold one), or removes it.
void setEnvironment(const std::string& name, std::string_view value);
void removeEnvironment(const std::string& name);

} // namespace platform
