#include "sim/virtual_ti92.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vantora::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Ten bit times (start, 8 data, stop) at 9600 baud.
constexpr auto kByteTime9600 = std::chrono::nanoseconds(1'041'667);
// How often an idle calculator looks at its queues and faults.
constexpr auto kIdleSlice = std::chrono::milliseconds(20);

}  // namespace

VirtualTi92::VirtualTi92() { handlers_[kRdy] = &VirtualTi92::ReadyCheck; }

void VirtualTi92::SetFaults(const Faults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // At once, not at the next byte: the PC may start sending the moment this returns.
  if (serving_ != nullptr) serving_->SetUnansweredBit(faults.ignore_bit);
}

Faults VirtualTi92::GetFaults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void VirtualTi92::QueueRawReply(Bytes bytes) {
  std::lock_guard lock(mutex_);
  raw_replies_.push_back(std::move(bytes));
}

void VirtualTi92::QueueUnsolicited(Bytes bytes) {
  std::lock_guard lock(mutex_);
  unsolicited_.push_back(std::move(bytes));
}

std::vector<VirtualTi92::ReceivedPacket> VirtualTi92::ReceivedPackets() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool VirtualTi92::WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return packets_changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void VirtualTi92::ClearHistory() {
  std::lock_guard lock(mutex_);
  received_.clear();
  received_bytes_.store(0);
}

void VirtualTi92::Record(const Packet& packet) {
  {
    std::lock_guard lock(mutex_);
    received_.push_back({packet.bytes, packet.checksum_ok});
  }
  packets_changed_.notify_all();
}

VirtualTi92::Reply VirtualTi92::ReadyCheck(const Packet& /*packet*/) { return {OutPacket::Ack()}; }

void VirtualTi92::Serve(CalcLink& link, std::stop_token stop) {
  link.ResetStop();
  std::stop_callback wake(stop, [&link] { link.RequestStop(); });
  {
    std::lock_guard lock(mutex_);
    serving_ = &link;
    link.SetUnansweredBit(faults_.ignore_bit);
  }
  struct Unregister {
    VirtualTi92& self;
    ~Unregister() {
      std::lock_guard lock(self.mutex_);
      self.serving_ = nullptr;
    }
  } unregister{*this};
  PacketAssembler assembler;
  auto last_byte = Clock::now();
  while (!stop.stop_requested()) {
    if (!assembler.InProgress()) SendUnsolicited(link, stop);

    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kIdleSlice);
    if (assembler.InProgress()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          last_byte + packet_timeout_.load() - Clock::now());
      if (left.count() <= 0) {
        assembler.Reset();
        continue;
      }
      wait = std::min(wait, left);
    }

    const std::uint64_t broken_before = link.BrokenBytes();
    const std::optional<std::uint8_t> byte = link.ReceiveByte(wait);
    // A byte lost in the middle spoils the packet it belonged to.
    if (link.BrokenBytes() != broken_before) assembler.Reset();
    if (!byte) continue;
    received_bytes_.fetch_add(1);
    last_byte = Clock::now();
    if (std::optional<Packet> packet = assembler.Push(*byte)) {
      Record(*packet);
      Answer(link, *packet, stop);
    }
  }
}

void VirtualTi92::Answer(CalcLink& link, const Packet& packet, std::stop_token stop) {
  Faults faults;
  std::optional<Bytes> raw;
  {
    std::lock_guard lock(mutex_);
    faults = faults_;
    if (!raw_replies_.empty()) {
      raw = std::move(raw_replies_.front());
      raw_replies_.pop_front();
    }
  }

  Bytes out;
  if (raw) {
    out = std::move(*raw);
  } else {
    const Handler handler = handlers_[packet.command];
    if (handler == nullptr) return;
    const Reply reply = (this->*handler)(packet);
    if (reply.empty() || faults.silent) return;
    for (const OutPacket& piece : reply) AppendPacket(out, piece, faults.ack_command);
  }

  if (faults.reply_delay_ms > 0 &&
      !PauseUntil(Clock::now() + std::chrono::milliseconds(faults.reply_delay_ms), stop)) {
    return;
  }
  if (raw) {
    SendPaced(link, out, out.size(), faults.pace_9600, stop);
    return;
  }
  if (faults.junk_reply_ms > 0) {
    SendJunk(link, std::chrono::milliseconds(faults.junk_reply_ms), stop);
    return;
  }

  std::size_t whole = out.size();
  if (faults.truncate_reply_after >= 0) {
    whole = std::min(whole, static_cast<std::size_t>(faults.truncate_reply_after));
  } else if (faults.stop_after_bits >= 0) {
    whole = 0;
  }
  if (!SendPaced(link, out, whole, faults.pace_9600, stop)) return;
  if (faults.stop_after_bits >= 0 && whole < out.size()) {
    if (faults.pace_9600 && whole > 0 && !PauseUntil(Clock::now() + kByteTime9600, stop)) return;
    link.SendBits(out[whole], faults.stop_after_bits);
  }
}

void VirtualTi92::SendUnsolicited(CalcLink& link, std::stop_token stop) {
  for (;;) {
    Bytes bytes;
    bool pace = false;
    {
      std::lock_guard lock(mutex_);
      if (unsolicited_.empty()) return;
      bytes = std::move(unsolicited_.front());
      unsolicited_.pop_front();
      pace = faults_.pace_9600;
    }
    // What the PC does not take is lost, as it would be on a real line.
    SendPaced(link, bytes, bytes.size(), pace, stop);
    if (stop.stop_requested()) return;
  }
}

bool VirtualTi92::SendPaced(CalcLink& link, const Bytes& bytes, std::size_t count, bool pace,
                            std::stop_token stop) {
  const auto start = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    // Against the start time, so the rate holds even when one sleep runs long.
    if (pace && i > 0) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                   kByteTime9600 * static_cast<std::int64_t>(i));
      if (!PauseUntil(due, stop)) return false;
    }
    if (stop.stop_requested() || !link.SendByte(bytes[i])) return false;
  }
  return true;
}

void VirtualTi92::SendJunk(CalcLink& link, std::chrono::milliseconds duration,
                           std::stop_token stop) {
  const auto start = Clock::now();
  const auto end = start + duration;
  std::uint32_t noise = 0x2545F491u;
  for (std::int64_t i = 0;; ++i) {
    const auto due = start + std::chrono::duration_cast<Clock::duration>(kByteTime9600 * i);
    if (due >= end || !PauseUntil(due, stop)) return;
    noise = noise * 1103515245u + 12345u;
    auto byte = static_cast<std::uint8_t>(noise >> 16);
    if (byte == kCalcMachineId) byte = static_cast<std::uint8_t>(byte + 1);
    if (!link.SendByte(byte)) return;
  }
}

bool VirtualTi92::PauseUntil(Clock::time_point until, std::stop_token stop) {
  if (Clock::now() >= until) return !stop.stop_requested();
  std::unique_lock lock(mutex_);
  pause_.wait_until(lock, stop, until, [] { return false; });
  return !stop.stop_requested();
}

SimCalculator::SimCalculator(CalcLink& link, VirtualTi92& calculator)
    : link_(link),
      thread_([&link, &calculator](std::stop_token stop) { calculator.Serve(link, stop); }) {}

SimCalculator::~SimCalculator() {
  thread_.request_stop();
  link_.RequestStop();
  thread_.join();
}

}  // namespace vantora::sim
