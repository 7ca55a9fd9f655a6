#pragma once

#include <cstdint>

// Codes a remote-key packet carries. Letters, digits and signs are their character codes on
// every model of the family; the keys below differ or have none.
namespace vantora::key_code {

// The same on every model.
inline constexpr std::uint16_t kEnter = 13;
inline constexpr std::uint16_t kBackspace = 257;
inline constexpr std::uint16_t kSto = 258;
inline constexpr std::uint16_t kClear = 263;
inline constexpr std::uint16_t kEsc = 264;
inline constexpr std::uint16_t kApps = 265;
inline constexpr std::uint16_t kMode = 266;
inline constexpr std::uint16_t kF1 = 268;  // F2 to F8 follow
inline constexpr std::uint16_t kLeft = 337;
inline constexpr std::uint16_t kUp = 338;
inline constexpr std::uint16_t kRight = 340;
inline constexpr std::uint16_t kDown = 344;

// Modifier offsets, added to a key's code.
inline constexpr std::uint16_t kSecond = 0x1000;
inline constexpr std::uint16_t kDiamond = 0x2000;
inline constexpr std::uint16_t kShift = 0x4000;
// ALPHA on the TI-89; the TI-92 family reads the same bit as DRAG.
inline constexpr std::uint16_t kTi89Alpha = 0x8000;

inline constexpr std::uint16_t kInsert = kSecond + kBackspace;
inline constexpr std::uint16_t kDelete = kDiamond + kBackspace;

// The TI-92 family has no HOME key of its own: diamond with Q.
inline constexpr std::uint16_t kTi92Home = 8273;

// The TI-89's own keys.
inline constexpr std::uint16_t kTi89Home = 277;
inline constexpr std::uint16_t kTi89Catalog = 278;
inline constexpr std::uint16_t kTi89On = 267;
inline constexpr std::uint16_t kTi89Ee = 149;
inline constexpr std::uint16_t kTi89Negate = 173;

}  // namespace vantora::key_code
