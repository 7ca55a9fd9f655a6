/*
 * Reads a Flash model's ID list and reads or sets its clock over the link. Both reads share one
 * request exchange that returns the raw data, which is then trimmed to text or decoded into a
 * clock with every number range-checked. Setting the clock runs the other way: the fields are
 * packed into 16 bytes, announced with RTS and sent once the calculator answers CTS. The steps of
 * each exchange must keep their order, since each side waits for the other's answer, and a missing
 * or unexpected answer ends it with an exception.
 */
#include "protocol/calculator_facts.h"

#include <algorithm>
#include <cstdio>

#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/exceptions.h"
#include "protocol/packet_reader.h"

namespace vantora {

namespace {

// An item the calculator sends as it sends a variable: ACK, VAR; (ACK, CTS) ACK, DATA; (ACK)
// EOT; (ACK). Its DATA's data.
Bytes ReceiveItem(TTI92& link, const CalcModel& model, const Bytes& request, const std::string& what) {
  SendPacket(link, request);
  if (!GetAcceptingAck(link)) throw ECalculatorError("The calculator did not send " + what + ".");
  const Packet header = ReadWholePacket(link, "The header of " + what);
  if (header.command != cmd::VAR) ThrowUnexpected("The header of " + what, header);
  SendPacket(link, packets::AckAndCts(model));
  if (!link.GetAck()) throw ECalculatorError("The calculator did not go on sending " + what + ".");
  const Packet data = ReadWholePacket(link, "The data of " + what);
  if (data.command != cmd::DATA) ThrowUnexpected("The data of " + what, data);
  link.SendAck();
  const Packet end = ReadWholePacket(link, "The end of " + what);
  if (end.command != cmd::EOT) ThrowUnexpected("The end of " + what, end);
  link.SendAck();
  // The length is left to the callers to judge: the ID list needs at least 8 bytes, the clock
  // exactly 16.
  return data.data;
}

// Both bounds are allowed values. Returning the value lets DecodeClock check and assign a field in
// one step.
int Check(int value, int low, int high) {
  if (value < low || value > high) throw ECalculatorError("The calculator's clock holds an impossible value.");
  return value;
}

}  // namespace

std::string ReceiveIdList(TTI92& link, const CalcModel& model) {
  // No name; the first 8 data bytes are not the list.
  const Bytes data = ReceiveItem(link, model, packets::Request(model, kTypeIdList, ""), "its ID list");
  constexpr std::size_t kSkipped = 8;
  if (data.size() < kSkipped) ThrowImpossibleLength("The ID list", data.size());
  // Exactly 8 bytes give an empty list. Only zeros at the end are dropped below; one inside the
  // text stays.
  std::string text(data.begin() + kSkipped, data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::array<std::uint8_t, kClockDataSize> EncodeClock(const CalcClock& clock) {
  std::array<std::uint8_t, kClockDataSize> data{};
  // High byte first: 2026 is 0x07EA, so byte 6 holds 0x07 and byte 7 holds 0xEA. The casts keep
  // the low 8 bits and check no range.
  data[6] = static_cast<std::uint8_t>(clock.year >> 8);
  data[7] = static_cast<std::uint8_t>(clock.year);
  data[8] = static_cast<std::uint8_t>(clock.month);
  data[9] = static_cast<std::uint8_t>(clock.day);
  data[10] = static_cast<std::uint8_t>(clock.hour);
  data[11] = static_cast<std::uint8_t>(clock.minute);
  data[12] = static_cast<std::uint8_t>(clock.second);
  data[13] = static_cast<std::uint8_t>(clock.date_format);
  data[14] = clock.hours24 ? 24 : 12;
  data[15] = 0xFF;
  return data;
}

CalcClock DecodeClock(std::span<const std::uint8_t> data) {
  if (data.size() != kClockDataSize) ThrowImpossibleLength("The calculator's clock", data.size());
  CalcClock clock;
  // The size check above must come first, as the fields are read by fixed index. Bytes 0x07 and
  // 0xEA join to 2026 here.
  clock.year = Check(data[6] << 8 | data[7], 1997, 2132);
  clock.month = Check(data[8], 1, 12);
  clock.day = Check(data[9], 1, 31);
  clock.hour = Check(data[10], 0, 23);
  clock.minute = Check(data[11], 0, 59);
  clock.second = Check(data[12], 0, 59);
  clock.date_format = Check(data[13], 1, 8);
  // Any value other than 12 counts as the 24-hour display.
  clock.hours24 = data[14] != 12;
  return clock;
}

std::string ClockText(const CalcClock& clock) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", clock.year, clock.month, clock.day, clock.hour,
                clock.minute, clock.second);
  return text;
}

CalcClock ClockAt(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  CalcClock clock;
  // The C library counts years from 1900 and months from 0, so 126 and 11 become 2026 and 12.
  clock.year = local.tm_year + 1900;
  clock.month = local.tm_mon + 1;
  clock.day = local.tm_mday;
  clock.hour = local.tm_hour;
  clock.minute = local.tm_min;
  // A leap second has no place on the calculator's clock.
  clock.second = std::min(local.tm_sec, 59);
  // The date format and 12/24-hour choice still have their defaults here; SetClockKeepingDisplay
  // replaces them with the calculator's own.
  return clock;
}

CalcClock SetClockKeepingDisplay(TTI92& link, const CalcModel& model, CalcClock clock) {
  // The clock is sent as one block that includes the display choices, so they must be read before
  // it is written. If this read fails, nothing has been set.
  const CalcClock held = ReceiveClock(link, model);
  clock.date_format = held.date_format;
  clock.hours24 = held.hours24;
  SendClock(link, model, clock);
  return clock;
}

CalcClock ReceiveClock(TTI92& link, const CalcModel& model) {
  // The clock's request carries the Flash models' trailing byte.
  Bytes request = EncodeVariableHeader({0, kTypeClock, kClockName});
  request.push_back(0x00);
  return DecodeClock(ReceiveItem(link, model, packets::WithData(model, cmd::REQ, request), "its clock"));
}

void SendClock(TTI92& link, const CalcModel& model, const CalcClock& clock) {
  const auto data = EncodeClock(clock);
  Bytes header = EncodeVariableHeader({kClockDataSize, kTypeClock, kClockName});
  header.push_back(0x00);
  SendPacket(link, packets::WithData(model, cmd::RTS, header));
  if (!GetAcceptingAck(link)) throw ECalculatorError("The calculator did not take the clock.");
  const Packet go = ReadWholePacket(link, "The calculator's go-ahead for the clock");
  if (go.command != cmd::CTS) {
    // A SKIP is acknowledged before the error is raised, which closes the calculator's side of the
    // exchange; other unexpected commands get no answer.
    if (go.command == cmd::SKIP) link.SendAck();
    throw ECalculatorError("The calculator refused the clock (its OS may be older than 2.08).");
  }
  link.SendAck();
  SendPacket(link, BuildPacket(model.pc_id, cmd::DATA, {std::span<const std::uint8_t>(data)}));
  if (!GetAcceptingAck(link)) throw ECalculatorError("The calculator did not take the clock's data.");
  SendPacket(link, packets::Control(model, cmd::EOT));
  if (!link.GetAck()) throw ECalculatorError("The calculator did not confirm the clock.");
}

}  // namespace vantora
