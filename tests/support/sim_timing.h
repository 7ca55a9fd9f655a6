#pragma once

#include <chrono>

namespace vantora::sim::test {

// How long the PC's side of a virtual cable reads on after the last byte before it takes the
// calculator to have nothing more to say.
inline constexpr std::chrono::milliseconds kQuiet{150};

// The virtual calculator's packet time-out where a test cuts a packet off: short, so the test
// does not wait long for the calculator to drop it.
inline constexpr std::chrono::milliseconds kPacketTimeout{300};

}  // namespace vantora::sim::test
