#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/calc_link.h"
#include "sim/calc_model.h"
#include "sim/calc_state.h"
#include "sim/packet.h"
#include "sim/pty_link.h"
#include "sim/sim_parallel_port.h"

namespace vantora::sim {

// What can go wrong, settable between and during exchanges. Applies to every normal
// reply while set; a raw reply (QueueRawReply) goes out as given, only delayed and paced.
// A reply is what the calculator sends in one go before it waits for the PC again; a reply
// that does not go out whole ends the exchange it belongs to.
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
  bool memory_full = false;           // a variable sent to the calculator does not fit: after the
                                      //   ACK of its VAR comes SKIP (out of memory), not CTS
  bool busy = false;                  // the ready check is answered with a busy ACK (status 0x0100)
  bool bad_screen_checksum = false;   // the screen dump's checksum is one too high
  bool endless_backup = false;        // after the memory image, empty backup blocks without end
  std::optional<std::uint8_t> variable_type{};  // a requested variable's header names this type, not its own
};

// A fault at one packet the calculator sends (see FailAt).
enum class StepFault {
  Silence,          // send nothing from this packet on; the exchange is abandoned
  WrongPacket,      // this packet with the command id kWrongCommand, same length; carries on
  GarbledChecksum,  // this packet's checksum + 1 (a packet without data goes out unchanged)
  CutMidPacket,     // the first half of this packet's bytes, then nothing
  Refuse,           // an ACK with status 1 in place of this packet, then nothing
  Stall,            // the first half of this packet, a pause, then the rest; carries on
  Hold,             // a pause before this packet, then it; carries on
};

// Where and how one exchange goes wrong.
struct FaultPlan {
  int exchange = 0;  // exchanges to let pass first (ready checks not counted)
  int step = 0;
  StepFault fault = StepFault::Silence;
  std::chrono::milliseconds pause{0};  // Stall and Hold
};

inline constexpr std::uint8_t kWrongCommand = 0x36;

// What the calculator holds.
struct CalcState {
  std::vector<std::string> folders;  // in order of first use
  std::vector<SimVariable> variables;
  // Where a variable named without a folder goes and is looked for.
  std::string current_folder = "main";
  // Room for the variables, counted as their images (data + 2 bytes); none: no limit.
  std::optional<std::size_t> memory_size;
  // "folder\name" of the variables it will not take from the PC (locked ones).
  std::vector<std::string> locked;
  std::string rom_version = "2.01";
  // A Flash model's OS version, as major and minor number ("2.09": 2 and 9).
  std::uint8_t os_major = 2;
  std::uint8_t os_minor = 9;
  bool battery_low = false;
  // The Flash applications it holds, in order of arrival.
  std::vector<SimApplication> applications;
  // The version a whole OS sent in gives it; none: the version stays as it was.
  std::optional<std::pair<std::uint8_t, std::uint8_t>> next_os;
  // The last OS received whole.
  Bytes os_data;
  // Waiting for an OS: only an OS transfer is answered.
  bool boot_mode = false;
  std::string id_list;
  CalcClock clock{};
  Screen screen{};
  Bytes memory_image;
};

class VirtualTi92 {
 public:
  struct ReceivedPacket {
    Bytes bytes;
    bool checksum_ok = true;
  };

  // One calculator of the TI 68k family; the TI-92 unless told otherwise.
  explicit VirtualTi92(CalcModel model = CalcModel::Ti92);

  CalcModel Model() const { return info_.model; }

  void SetFaults(const Faults& faults);
  Faults GetFaults() const;
  // One-shot, in order: the next reply to any packet from the PC is exactly these bytes.
  // Inside an exchange it replaces the calculator's next reply and ends the exchange.
  void QueueRawReply(Bytes bytes);
  // Sent on the calculator's own as soon as no packet is coming in, whatever the faults.
  void QueueUnsolicited(Bytes bytes);

  // Shorthands for the memory_full and busy faults.
  void SetMemoryFull(bool full);
  void SetBusy(bool busy);

  // One-shot: in the next exchange (one that the calculator answers, other than a ready
  // check, which opens most of the PC's exchanges), the packet it sends
  // as number step (0 = its first, usually the ACK of the request) goes wrong as told.
  // Steps of a directory listing: 0 ACK, 1 VAR, then per item 2+3k ACK of the CTS,
  // 3+3k DATA, 4+3k CNT or EOT.
  // A variable sent to the calculator: 0 ACK of the VAR, 1 CTS (or SKIP), 2 ACK of the DATA,
  // 3 ACK of the EOT. A backup sent to it: 0 ACK of its header, then per block 1+3k ACK of
  // the block's VAR, 2+3k CTS, 3+3k ACK of the DATA. A key: 0 its ACK. An ERR asking for a
  // packet again counts as a step too.
  void FailAt(int step, StepFault fault);
  void FailAt(const FaultPlan& plan);
  // How many armed faults have been applied so far; a plan whose packet never came does not count.
  int FaultsApplied() const { return faults_applied_.load(); }
  // True during the pause of a Stall or Hold.
  bool Pausing() const { return pausing_.load(); }
  // Waits until no exchange is in progress (the calculator has given up on a failed one).
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

  // Key codes of the KEY packets taken, in order; recorded on arrival, whatever the reply.
  std::vector<std::uint16_t> ReceivedKeys() const;
  bool WaitForKeys(std::size_t count, std::chrono::milliseconds timeout) const;
  // True once the calculator holds folder\name.
  bool WaitForVariable(const std::string& folder, const std::string& name,
                       std::chrono::milliseconds timeout) const;
  // The image of the last backup restored from the PC, if any.
  std::optional<Bytes> LastRestoredBackup() const;
  // Called on the serving thread, outside every lock, after a variable or a backup from the
  // PC changed what the calculator holds. Set it before serving.
  void SetMemoryChangedCallback(std::function<void()> callback);

  // Every complete packet received from the PC, in order.
  std::vector<ReceivedPacket> ReceivedPackets() const;
  bool WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const;
  // Every byte taken from the PC, packet or not.
  std::uint64_t ReceivedByteCount() const { return received_bytes_.load(); }
  // Every byte the calculator has put on the link.
  std::uint64_t SentByteCount() const { return sent_bytes_.load(); }
  void ClearHistory();

  // A packet with no byte for this long is dropped and the reader looks for the next;
  // within an exchange, a PC quiet for this long ends the exchange.
  void SetPacketTimeout(std::chrono::milliseconds timeout) { packet_timeout_.store(timeout); }
  // Spaces every byte the calculator sends as a line of this speed would (10 bits a
  // byte); 0 sends as fast as the link takes them. The 9600 fault wins while set.
  void SetBaud(int baud);

  // Variables and folders. Names have 1 to 8 characters, folders up to 8 (empty: listed
  // ahead of every folder), data at most 65535 bytes; anything else is a SimError.
  // A variable of the same folder and name is replaced in place.
  void AddVariable(SimVariable variable);
  void AddFolder(const std::string& name);
  void ClearVariables();
  std::vector<SimVariable> Variables() const;
  std::vector<std::string> Folders() const;
  // A single-variable or group file; nothing is added when any part of it is wrong.
  void LoadFile(const std::filesystem::path& file);

  // A folder of 1 to 8 characters; made when missing.
  void SetCurrentFolder(const std::string& name);
  std::string CurrentFolder() const;
  // A variable sent in that would make the held images (data + 2 bytes each) exceed this
  // gets SKIP for want of memory; nullopt: no limit.
  void SetMemorySize(std::optional<std::size_t> bytes);
  // A variable of this folder and name sent in gets SKIP as a locked one does; every model lists
  // one it holds as locked.
  void LockVariable(const std::string& folder, const std::string& name);
  // Locks or archives a variable it holds (SimError when it holds none of that name). One sent
  // in that would replace it is refused, as LockVariable's are.
  void SetAttribute(const std::string& folder, const std::string& name, VarAttribute attribute);

  // A Flash model's OS version, written as "2.09" (major, dot, two digits of minor); anything
  // else is a SimError. Before 2.08 it does not answer the version request and lists its
  // applications among the folders.
  void SetOsVersion(const std::string& text);
  std::string OsVersion() const;
  // The version reply's battery byte says low.
  void SetBatteryLow(bool low);
  // A Flash application of 1 to 8 characters, replaced when one of that name is held; it
  // shows only in the listings of an old OS. One without data is listed but not sent.
  void AddApplication(const std::string& name, Bytes data = {});
  std::vector<SimApplication> Applications() const;

  // The OS data does not carry its version (the Flash file's header does, and that is not sent),
  // so the version a whole OS gives is set here; without it the version stays as it was.
  void SetNextOsVersion(const std::string& text);
  // The last OS received whole; empty before one came.
  Bytes OsData() const;
  // A calculator waiting for an OS answers nothing but an OS transfer; a whole OS ends it.
  void SetBootMode(bool on);
  bool InBootMode() const;
  // The text of the ID list (after the 8 bytes the PC skips); each model has its own default.
  void SetIdList(std::string text);
  std::string IdList() const;
  void SetClock(const CalcClock& clock);
  CalcClock Clock() const;

  void SetRomVersion(std::string text);
  std::string RomVersion() const;
  void SetScreen(const Screen& bytes);
  Screen GetScreen() const;
  // What a backup sends, in blocks of 1024 bytes, each announced with its own length.
  void SetMemoryImage(Bytes image);
  Bytes MemoryImage() const;
  // The raw data block of a backup file becomes the memory image, which is returned.
  Bytes LoadBackupFile(const std::filesystem::path& file);

  // What it answers, as a TI-92 does:
  // - a ready check: ACK; busy: an ACK of status 0x0100. The probe (machine id 0) gets the same.
  // - a request for a variable: ACK, then VAR with the name alone (no folder); one it does not
  //   have (or too large to send) gets an ACK of status 1 and nothing after it. A bare name is
  //   looked for in the current folder.
  // - a backup request: per block of at most 1024 bytes a VAR whose size is that block's length
  //   and whose name is the ROM version, then its DATA; EOT after the last. A ROM version
  //   request (the same, named main\version) is the same exchange; the PC's ERR (or EOT) after
  //   the first header ends it, and the calculator is ready for the next packet at once.
  //
  // What the PC sends in, as a TI-92 takes it:
  // - a variable: VAR -> ACK, CTS; ACK, DATA -> ACK; EOT -> ACK. A bare name goes into
  //   the current folder; the folder is made when missing; a variable of the same name is
  //   replaced. It is kept once its DATA is acknowledged. One that does not fit (the
  //   memory_full fault, the memory size, or more than 65535 bytes) gets SKIP with reason 3 in
  //   place of the CTS, a locked one SKIP with reason 2, one with a name that is not a TI-92
  //   name SKIP with reason 1; each ends the exchange once the PC acknowledges the SKIP.
  // - the directory lists a locked variable with attribute 1.
  // - a packet with a wrong checksum gets ERR, and the calculator waits for it again.
  // - a backup: its header (VAR of type 0x1D with the whole size; the documented form names the
  //   ROM version, an older 5-byte form has no name: both are taken) -> ACK; per block VAR (its
  //   own length and the ROM version, or size 0 in the 5-byte form) -> ACK, CTS;
  //   ACK, DATA (the bytes alone) -> ACK; the closing EOT gets no answer, since the calculator
  //   restarts with the new memory. Only a restore whose blocks add up to the announced size
  //   takes effect: the bytes become the memory image, kept as they came, and the variables
  //   and folders are gone. A block that goes past that size gets ERR in place of its ACK,
  //   an EOT that comes short of it ERR; either leaves memory as it was.
  // - a key: its code is recorded, then ACK.
  //
  // Every model answers only packets with its own PC machine id (Model's pc_id) and sends
  // with its own id; the others are read whole and recorded, and get no answer. A Flash
  // model (TI-92 Plus, Voyage 200, TI-89, TI-89 Titanium) differs from the TI-92 in:
  // - version request (0x2D): ACK; CTS -> ACK, DATA of 16 bytes (OS major and minor, boot
  //   version, battery 1 = low, hardware revision at byte 5, hardware id at byte 13); the PC's
  //   ACK ends it. An OS before 2.08 answers nothing.
  // - listing (REQ of type 0x1A): size field 0x1F000000 lists the folders (and, before OS
  //   2.08, the applications), 0x1B000000 the named folder, itself first: ACK, VAR; ACK, CTS
  //   -> ACK, DATA (4 zero bytes, then the entries); ACK -> EOT; the PC's ACK ends it. The
  //   folder list's VAR names "main".
  //   Steps: 0 ACK, 1 VAR, 2 ACK, 3 DATA, 4 EOT. A folder it does not have is refused.
  // - a requested variable's VAR carries one more byte after the name, the attribute. A
  //   backup or TI-92 directory request is refused with the ACK's status alone.
  // - a variable comes as RTS or VAR (whose trailing byte is taken); announced as type 0x26
  //   or 0x27 it is kept locked or archived, its type told by the last byte of its data (the
  //   calculator's tag: 0x2D string, 0xE0 text, ..., anything else an expression); one without
  //   data bytes gets an ACK of status 1 in place of its DATA's ACK and is not kept.
  //   SKIP carries five bytes, the reason at byte 2, as documented: 0x1E a locked or archived
  //   target, 0x25 a name it cannot hold (no folder), 0x24 a type-0x1D header other than the
  //   one below or a Flash announcement of size 0, 0x07 an OS for other hardware, and 0 (no
  //   documented code) for want of memory.
  // - a restore starts with VAR of size 0 and type 0x1D: ACK, CTS; ACK, EOT -> ACK. At the
  //   EOT every variable and folder is erased, folder main made again and made current.
  //   Steps: 0 ACK, 1 CTS, 2 ACK of the EOT.
  // - a Flash application (RTS of type 0x24 and its name) or an OS (RTS of type 0x23, an empty
  //   name, or the 9-byte form whose last byte is the hardware id) comes in blocks of at most
  //   65536 bytes (a DATA length of 0 means 65536): ACK, CTS; ACK, DATA -> ACK; then CNT ->
  //   ACK, CTS for the next block, or EOT -> ACK after the last. The app is kept (replacing one
  //   of its name) once the EOT comes after every announced byte. An OS whose hardware id is
  //   not the model's gets SKIP with reason 7 and changes nothing. From the RTS's ACK on the
  //   old OS is gone: until a whole OS (starting with 0x80) is acknowledged at its EOT, the
  //   calculator is in boot mode. A first block not starting with 0x80, a block going past the
  //   announced size, or an EOT short of it gets an ACK of status 1 in place of its ACK.
  // - a Flash application request (REQ of type 0x24 and its name): ACK, VAR (size, type, name);
  //   per block ACK, CTS -> ACK, DATA (the bytes alone, at most 65536); ACK -> CNT, or EOT
  //   after the last; the PC's ACK ends it. One it lacks, or holds without data, is refused.
  // - ID list (REQ of type 0x22): as a variable whose DATA holds 4 zero bytes, the length,
  //   2 zero bytes and the text.
  // - clock (OS 2.08 on; REQ of type 0x18 named Clock): as a variable whose DATA is the 16
  //   clock bytes; sent in as a variable of that type and name, it sets the clock (a DATA that
  //   is no clock gets an ACK of status 1). An older OS refuses the request with the ACK's
  //   status and the send with SKIP reason 0.
  //
  // Serves the link until stop is requested: read a packet, dispatch, reply.
  void Serve(CalcLink& link, std::stop_token stop);

 private:
  using SteadyClock = std::chrono::steady_clock;

  using ArmedFault = FaultPlan;

  // One run of Serve: the reader's state and the exchange in progress.
  struct Session {
    CalcLink& link;
    std::stop_token stop;
    PacketAssembler assembler;
    // Silence since the last byte, counted in the calculator's steps (StepBudget).
    SteadyClock::duration since_byte{};
    // A packet that came where the exchange expected another: it ended that exchange
    // and is served next.
    std::optional<Packet> out_of_turn;
    int step = 0;
    std::optional<ArmedFault> fault;
  };

  using Handler = void (VirtualTi92::*)(Session&, const Packet&);

  // Exchanges, from the first packet of the PC on.
  void ReadyCheck(Session& session, const Packet& packet);
  void Request(Session& session, const Packet& packet);
  void Screenshot(Session& session, const Packet& packet);
  void SendDirectory(Session& session, const std::string& name);
  void SendVariable(Session& session, const std::string& name);
  void SendBackup(Session& session);
  void ReceiveVariable(Session& session, const Packet& packet);
  void ReceiveBackup(Session& session, std::size_t size);
  void Key(Session& session, const Packet& packet);
  void Version(Session& session, const Packet& packet);
  void SendListing(Session& session, std::size_t size_field, const std::string& name);
  void EraseMemory(Session& session);
  void ReceiveFlash(Session& session, const Packet& packet);
  void SendApplication(Session& session, const std::string& name);
  void SendIdList(Session& session);
  void SendClock(Session& session);
  void ReceiveClock(Session& session);
  // VAR, then the DATA carrying data, as a requested variable goes; the REQ's ACK first.
  void SendAsVariable(Session& session, std::uint8_t type, const std::string& name, Bytes data);
  bool ClockKnown() const;
  OutPacket SkipPacket(Refusal refusal) const;

  // Waits for the PC's next packet of this command, asking again with ERR while its checksum
  // is wrong; nullopt when it did not come or was another one.
  std::optional<Packet> ExpectChecked(Session& session, std::uint8_t command);
  void MemoryChanged();
  // Whether a variable of this image size has room, and whether the one it would replace is
  // locked or archived.
  bool Fits(const SimVariable& variable, std::size_t image_size) const;
  bool IsLocked(const SimVariable& variable) const;

  // Sends one reply, faults applied; false when the exchange cannot go on.
  bool Send(Session& session, const std::vector<OutPacket>& reply);
  // Waits for the PC's next packet; false when it did not come or was another one.
  bool Expect(Session& session, std::uint8_t command);
  // The next whole packet; nullopt once no byte came for quiet, or on stop.
  std::optional<Packet> ReadPacket(Session& session, std::chrono::milliseconds quiet);

  std::vector<Bytes> DirectoryEntries() const;
  // The entries of a Flash listing: the folders, or one folder's; nullopt when it has no such folder.
  std::optional<std::vector<Bytes>> ListingEntries(bool folders, const std::string& folder) const;
  // Its own attribute, else locked when LockVariable named it. Called with mutex_ held.
  VarAttribute ListedAttribute(const SimVariable& variable) const;
  std::chrono::nanoseconds ByteTime(const Faults& faults) const;
  void Record(const Packet& packet);
  void Answer(Session& session, const Packet& packet);
  void SendRaw(Session& session, const Bytes& bytes, const Faults& faults);
  void SendUnsolicited(CalcLink& link, std::stop_token stop);
  // Sends bytes in order; false when the PC did not take one.
  bool SendPaced(CalcLink& link, const Bytes& bytes, std::size_t count,
                 std::chrono::nanoseconds byte_time, std::stop_token stop);
  void SendJunk(CalcLink& link, std::chrono::milliseconds duration, std::stop_token stop);
  // Sleeps until the time or a stop; false when stopped.
  bool PauseUntil(std::chrono::steady_clock::time_point until, std::stop_token stop);

  const ModelInfo& info_;
  std::array<Handler, 256> handlers_{};
  CalcState state_;

  mutable std::mutex mutex_;
  mutable std::condition_variable packets_changed_;
  mutable std::condition_variable memory_changed_;
  std::vector<std::uint16_t> keys_;
  std::optional<Bytes> last_backup_;
  std::function<void()> on_memory_changed_;
  std::condition_variable_any pause_;
  Faults faults_;
  int baud_ = 0;
  std::optional<ArmedFault> armed_fault_;
  CalcLink* serving_ = nullptr;  // the link Serve is running on, for bit faults
  std::deque<Bytes> raw_replies_;
  std::deque<Bytes> unsolicited_;
  std::vector<ReceivedPacket> received_;
  std::atomic<std::uint64_t> received_bytes_{0};
  std::atomic<std::uint64_t> sent_bytes_{0};
  std::atomic<int> faults_applied_{0};
  std::atomic<bool> pausing_{false};
  bool in_exchange_ = false;
  mutable std::condition_variable idle_changed_;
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
