#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "sim/calc_link.h"
#include "sim/packet.h"
#include "sim/pty_link.h"
#include "sim/sim_parallel_port.h"

namespace vantora::sim {

// What can go wrong, settable between and during exchanges. Applies to every normal
// reply while set; a raw reply (QueueRawReply) goes out as given, only delayed and paced.
struct Faults {
  bool silent = false;                // read everything, answer nothing
  std::uint8_t ack_command = kAck;    // command id of ACK replies; 0x09 = a CTS where an ACK belongs
  int junk_reply_ms = 0;              // >0: instead of replying, send bytes that are never 0x89 for
                                      //   this long, spaced as on a 9600-baud line
  int reply_delay_ms = 0;             // wait before each reply
  bool pace_9600 = false;             // space sent bytes as a 9600-baud 8N1 line would
  int truncate_reply_after = -1;      // >=0: send only this many bytes of each reply
  int stop_after_bits = -1;           // parallel, >=0: cut the first byte of each reply (or the
                                      //   byte after truncate_reply_after) after this many bits
  int ignore_bit = -1;                // parallel, 0..7: never answer this bit of a received byte
};

// What the calculator holds. Folders, variables, the ROM version text and the screen
// and memory images join here together with the exchanges that use them.
struct CalcState {};

class VirtualTi92 {
 public:
  struct ReceivedPacket {
    Bytes bytes;
    bool checksum_ok = true;
  };

  VirtualTi92();

  void SetFaults(const Faults& faults);
  Faults GetFaults() const;
  // One-shot, in order: the next reply to any packet from the PC is exactly these bytes.
  void QueueRawReply(Bytes bytes);
  // Sent on the calculator's own as soon as no packet is coming in, whatever the faults.
  void QueueUnsolicited(Bytes bytes);

  // Every complete packet received from the PC, in order.
  std::vector<ReceivedPacket> ReceivedPackets() const;
  bool WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const;
  // Every byte taken from the PC, packet or not.
  std::uint64_t ReceivedByteCount() const { return received_bytes_.load(); }
  void ClearHistory();

  // A packet with no byte for this long is dropped and the reader looks for the next.
  void SetPacketTimeout(std::chrono::milliseconds timeout) { packet_timeout_.store(timeout); }

  // Serves the link until stop is requested: read a packet, dispatch, reply.
  void Serve(CalcLink& link, std::stop_token stop);

 private:
  using Reply = std::vector<OutPacket>;
  using Handler = Reply (VirtualTi92::*)(const Packet&);

  Reply ReadyCheck(const Packet& packet);

  void Record(const Packet& packet);
  void Answer(CalcLink& link, const Packet& packet, std::stop_token stop);
  void SendUnsolicited(CalcLink& link, std::stop_token stop);
  // Sends bytes in order; false when the PC did not take one.
  bool SendPaced(CalcLink& link, const Bytes& bytes, std::size_t count, bool pace,
                 std::stop_token stop);
  void SendJunk(CalcLink& link, std::chrono::milliseconds duration, std::stop_token stop);
  // Sleeps until the time or a stop; false when stopped.
  bool PauseUntil(std::chrono::steady_clock::time_point until, std::stop_token stop);

  std::array<Handler, 256> handlers_{};
  CalcState state_;

  mutable std::mutex mutex_;
  mutable std::condition_variable packets_changed_;
  std::condition_variable_any pause_;
  Faults faults_;
  CalcLink* serving_ = nullptr;  // the link Serve is running on, for bit faults
  std::deque<Bytes> raw_replies_;
  std::deque<Bytes> unsolicited_;
  std::vector<ReceivedPacket> received_;
  std::atomic<std::uint64_t> received_bytes_{0};
  std::atomic<std::chrono::milliseconds> packet_timeout_{std::chrono::milliseconds(2000)};
};

// Runs a VirtualTi92 on its own thread over a link; the destructor stops and joins.
class SimCalculator {
 public:
  SimCalculator(CalcLink& link, VirtualTi92& calculator);
  ~SimCalculator();
  SimCalculator(const SimCalculator&) = delete;
  SimCalculator& operator=(const SimCalculator&) = delete;

 private:
  CalcLink& link_;
  std::jthread thread_;
};

}  // namespace vantora::sim
