#include "protocol/packet_reader.h"

#include "link/tti92.h"
#include "protocol/exceptions.h"

namespace vantora {

std::uint8_t ChecksumReader::Byte() {
  const auto value = static_cast<std::uint8_t>(link_.GetByte());
  sum_ += value;
  return value;
}

bool ChecksumReader::ChecksumMatches() {
  const auto low = static_cast<std::uint8_t>(link_.GetByte());
  const auto high = static_cast<std::uint8_t>(link_.GetByte());
  return static_cast<std::uint16_t>(low | (high << 8)) == Sum();
}

void ThrowDamaged(const std::string& what) {
  throw ECalculatorError(what + " arrived damaged (checksum mismatch). Transfer aborted.");
}

}  // namespace vantora
