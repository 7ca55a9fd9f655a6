/*
 * Plays the calculator's end of the link protocol. Serve turns incoming bytes into packets through
 * ReadPacket, and Answer looks the command up in a handler table; the handler then runs the rest
 * of the exchange with Send and Expect and returns as soon as either fails. A packet that arrives
 * in place of the expected one is kept in the session and becomes the next one answered. Send is
 * also where the configured faults bend a reply. The mutex guards what the serving thread shares
 * with callers, and it is released before bytes are sent or awaited, so memory and faults can
 * change in the middle of an exchange.
 */
#include "sim/virtual_ti92.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "sim/sim_files.h"
#include "sim/step_budget.h"

namespace vantora::sim {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Ten bit times (start, 8 data, stop) at 9600 baud.
constexpr auto kByteTime9600 = std::chrono::nanoseconds(1'041'667);
// How often an idle calculator looks at its queues and faults.
constexpr auto kIdleSlice = std::chrono::milliseconds(20);
// The default image of 3000 bytes therefore goes out as blocks of 1024, 1024 and 952 bytes.
constexpr std::size_t kBackupBlock = 1024;
constexpr std::size_t kNameLimit = 8;
constexpr std::size_t kDefaultImageSize = 3000;
// A DATA packet carries 4 bytes and the length word ahead of the variable's bytes.
constexpr std::size_t kLargestSendable = 0xFFFF - 6;
// The boot code version a Flash model reports.
constexpr std::uint8_t kBootMajor = 2;
constexpr std::uint8_t kBootMinor = 0;
// The most a block of a Flash transfer carries; its DATA's length field then reads 0.
constexpr std::size_t kFlashBlock = 0x10000;
// The first byte of an OS's data (an application's is 0x81).
constexpr std::uint8_t kOsStart = 0x80;
// Six leading zero bytes, two for the year, seven one-byte fields and a closing 0xFF.
constexpr std::size_t kClockBytes = 16;

// Builds a pattern in which misplaced blocks show. Within 256 bytes all values differ, since 31 is
// odd, and i / 256 shifts each following page by one: byte 0 is 0, byte 1 is 31, byte 256 is 1.
Bytes DefaultMemoryImage() {
  Bytes image(kDefaultImageSize);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<std::uint8_t>((i * 31 + i / 256) & 0xFF);
  }
  return image;
}

// Reads four bytes, lowest first, so 00 00 00 1F gives 0x1F000000. It does not check the length:
// the packet handlers make sure that at least bytes at to at + 3 exist before they call it.
std::size_t Le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::size_t>(bytes[at]) | static_cast<std::size_t>(bytes[at + 1]) << 8 |
         static_cast<std::size_t>(bytes[at + 2]) << 16 | static_cast<std::size_t>(bytes[at + 3]) << 24;
}

// Writes the low 32 bits, lowest byte first: 3000 is 0x0BB8 and becomes B8 0B 00 00.
void AppendLe32(Bytes& out, std::size_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

// Size, type, name length and name: the data of a VAR packet; a Flash model's carries a flag after it.
OutPacket VarHeader(std::size_t size, std::uint8_t type, const std::string& name,
                    std::optional<std::uint8_t> flag = std::nullopt) {
  Bytes data;
  AppendLe32(data, size);
  data.push_back(type);
  // The length travels in one byte, so a longer name is cut at 255 to keep the two in step. This
  // matters for the ROM version, which SendBackup puts here and SetRomVersion does not limit.
  const std::size_t length = std::min<std::size_t>(name.size(), 0xFF);
  data.push_back(static_cast<std::uint8_t>(length));
  data.insert(data.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
  if (flag) data.push_back(*flag);
  return OutPacket::WithData(kVar, std::move(data));
}

// Name padded with zero bytes to 8, type, attribute (1: locked), 4-byte size.
Bytes DirectoryEntry(const std::string& name, std::uint8_t type, std::size_t size, bool locked = false) {
  // The result has 8 + 1 + 1 + 4 = 14 bytes whatever the name's length, and SendDirectory
  // announces its total on that basis.
  Bytes entry(kNameLimit, 0);
  std::copy_n(name.begin(), std::min(name.size(), kNameLimit), entry.begin());
  entry.push_back(type);
  entry.push_back(locked ? 1 : 0);
  AppendLe32(entry, size);
  return entry;
}

// A Flash listing's entry: name padded to 8, type, attribute, 3-byte size, a spare zero byte,
// then zeros up to the model's entry size.
Bytes FlashEntry(const std::string& name, std::uint8_t type, VarAttribute attribute, std::size_t size,
                 std::size_t entry_size) {
  Bytes entry(kNameLimit, 0);
  std::copy_n(name.begin(), std::min(name.size(), kNameLimit), entry.begin());
  entry.push_back(type);
  entry.push_back(static_cast<std::uint8_t>(attribute));
  for (int shift = 0; shift < 24; shift += 8) entry.push_back(static_cast<std::uint8_t>((size >> shift) & 0xFF));
  // The fields take 13 bytes, and the + 1 keeps the spare zero byte even if the model's entry size
  // were smaller than 14.
  entry.resize(std::max(entry_size, entry.size() + 1), 0);
  return entry;
}

// The type of a variable announced as locked or archived. Such an announcement does not carry
// the type; the data's last byte, the calculator's own tag for what the data is, tells it.
// nullopt: no byte to tell it by.
std::optional<std::uint8_t> TypeOfTag(const Bytes& data) {
  if (data.empty()) return std::nullopt;
  switch (data.back()) {
    case 0x2D: return 0x0C;  // string
    case 0xD9: return 0x04;  // list
    case 0xDB: return 0x06;  // matrix
    // A program and a function share their tag, and nothing public in their data tells them
    // apart: such a variable is kept as a program.
    case 0xDC: return 0x12;
    case 0xDD: return 0x0A;  // data
    case 0xDE: return 0x0D;  // graph database
    case 0xDF: return 0x10;  // picture
    case 0xE0: return 0x0B;  // text
    case 0xE1: return 0x0E;  // figure
    case 0xE2: return 0x14;  // macro
    case 0xF3: return 0x21;  // assembly program
    case 0xF8: return 0x1C;  // other
    // Anything else is the tag of an expression's last part (a number, a name, an operator).
    default: return 0x00;
  }
}

// "2.09" into 2 and 9.
std::optional<std::pair<std::uint8_t, std::uint8_t>> ParseOsVersion(const std::string& text) {
  const std::size_t dot = text.find('.');
  // One to three characters before the dot and exactly two after it. "2.09" has its dot at 1 and 4
  // characters, so it passes; "2.9" has 3 and is turned down.
  if (dot == std::string::npos || dot == 0 || dot > 3 || text.size() != dot + 3) return std::nullopt;
  const auto digits = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string major = text.substr(0, dot);
  const std::string minor = text.substr(dot + 1);
  // The digit check comes first because std::stoi throws on text without a number and would accept
  // a sign. The minor part has two digits and fits a byte anyway; the major part may be up to 255.
  if (!digits(major) || !digits(minor) || std::stoi(major) > 0xFF) return std::nullopt;
  return std::pair{static_cast<std::uint8_t>(std::stoi(major)), static_cast<std::uint8_t>(std::stoi(minor))};
}

bool Os208OrLater(const CalcState& state) {
  // Pairs compare the major number first, so 3.00 counts as later than 2.08 although its minor
  // number is smaller.
  return std::pair{state.os_major, state.os_minor} >= std::pair<std::uint8_t, std::uint8_t>{2, 8};
}

bool ValidClock(const CalcClock& clock) {
  // Each field is checked by itself: a day may go up to 31 whatever the month, and the year is not
  // limited. The hour stays 0 to 23 in both hour formats.
  return clock.month >= 1 && clock.month <= 12 && clock.day >= 1 && clock.day <= 31 && clock.hours < 24 &&
         clock.minutes < 60 && clock.seconds < 60 && clock.date_format >= 1 && clock.date_format <= 8 &&
         (clock.hour_format == 12 || clock.hour_format == 24);
}

Bytes ClockBytes(const CalcClock& clock) {
  Bytes bytes(6, 0);
  // The year goes high byte first, unlike the sizes in the packet headers: 2024 is 0x07E8 and is
  // written 07 E8.
  bytes.push_back(static_cast<std::uint8_t>(clock.year >> 8));
  bytes.push_back(static_cast<std::uint8_t>(clock.year & 0xFF));
  bytes.insert(bytes.end(), {clock.month, clock.day, clock.hours, clock.minutes, clock.seconds, clock.date_format,
                             clock.hour_format, 0xFF});
  return bytes;
}

std::optional<CalcClock> ClockFromBytes(const Bytes& bytes) {
  // Only the exact length is taken, which also makes the fixed indexes below valid. The six
  // leading bytes and the last one are not looked at.
  if (bytes.size() != kClockBytes) return std::nullopt;
  CalcClock clock;
  clock.year = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  clock.month = bytes[8];
  clock.day = bytes[9];
  clock.hours = bytes[10];
  clock.minutes = bytes[11];
  clock.seconds = bytes[12];
  clock.date_format = bytes[13];
  clock.hour_format = bytes[14];
  if (!ValidClock(clock)) return std::nullopt;
  return clock;
}

// A made-up serial in the style of the real ones, its first digits the hardware id.
std::string DefaultIdList(const ModelInfo& info) {
  const char digits[] = "0123456789ABCDEF";
  std::string text = "0";
  // Only the low four bits of the hardware id show: an id of 3 gives "03A5-1C3E-7B20".
  text += digits[info.hardware_id & 0x0F];
  return text + "A5-1C3E-7B20";
}

// A Flash model keeps every variable in a folder.
void CheckVariable(const SimVariable& variable, bool flash) {
  // Throws SimError at the first rule broken and changes nothing, so callers run it before they
  // touch the state. Without Flash an empty folder is allowed, and DirectoryEntries lists such
  // variables ahead of the folders.
  if (flash && variable.folder.empty()) {
    throw SimError("variable " + variable.name + " needs a folder on this model");
  }
  if (variable.name.empty() || variable.name.size() > kNameLimit) {
    throw SimError("a variable name has 1 to 8 characters: \"" + variable.name + "\"");
  }
  if (variable.folder.size() > kNameLimit) {
    throw SimError("a folder name has at most 8 characters: \"" + variable.folder + "\"");
  }
  // The link joins folder and name with a backslash and splits them at the first one, so a name
  // holding one could not be found again.
  if (variable.folder.find('\\') != std::string::npos ||
      variable.name.find('\\') != std::string::npos) {
    throw SimError("a backslash cannot be part of a name: \"" + variable.name + "\"");
  }
  if (variable.type == kTypeFolder) throw SimError("a variable cannot have the folder type 0x1F");
  // This is what can be held, not what can be sent: SendVariable refuses anything above 65529
  // bytes, because its DATA packet carries six more.
  if (variable.data.size() > 0xFFFF) {
    throw SimError("variable " + variable.name + " has more than 65535 bytes");
  }
}

void CheckFolder(const std::string& name) {
  // AddApplication uses this check for application names too, which follow the same rule.
  if (name.empty() || name.size() > kNameLimit || name.find('\\') != std::string::npos) {
    throw SimError("a folder name has 1 to 8 characters and no backslash: \"" + name + "\"");
  }
}

void AddFolderTo(CalcState& state, const std::string& name) {
  // Adding a folder twice is harmless, and the order of first use is kept, which is the order the
  // listings show. The caller holds the lock.
  if (std::find(state.folders.begin(), state.folders.end(), name) == state.folders.end()) {
    state.folders.push_back(name);
  }
}

void AddVariableTo(CalcState& state, SimVariable variable) {
  // The folder is added while variable is still whole, because it is moved from below.
  if (!variable.folder.empty()) AddFolderTo(state, variable.folder);
  const auto same = std::find_if(state.variables.begin(), state.variables.end(),
                                 [&](const SimVariable& held) {
                                   // Folder and name together identify a variable; its type does
                                   // not. A newcomer of another type still replaces the held one,
                                   // in the same place in the list and with its own attribute. The
                                   // caller holds the lock.
                                   return held.folder == variable.folder && held.name == variable.name;
                                 });
  if (same != state.variables.end()) {
    *same = std::move(variable);
  } else {
    state.variables.push_back(std::move(variable));
  }
}

}  // namespace

VirtualTi92::VirtualTi92(CalcModel model) : info_(InfoOf(model)) {
  handlers_[kRdy] = &VirtualTi92::ReadyCheck;
  handlers_[kReq] = &VirtualTi92::Request;
  handlers_[kScr] = &VirtualTi92::Screenshot;
  handlers_[kVar] = &VirtualTi92::ReceiveVariable;
  handlers_[kKey] = &VirtualTi92::Key;
  // Only a Flash model knows these two commands. VAR and RTS share one handler, which reads the
  // command again where the two differ. Commands left without an entry go unanswered unless a raw
  // reply is queued.
  if (info_.flash) {
    handlers_[kVersion] = &VirtualTi92::Version;
    handlers_[kRts] = &VirtualTi92::ReceiveVariable;
  }
  state_.memory_image = DefaultMemoryImage();
  state_.id_list = DefaultIdList(info_);
}

void VirtualTi92::SetFaults(const Faults& faults) {
  // The lock also covers the use of serving_, which Serve clears under it when it ends, so the
  // link cannot go away during the call below.
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // At once, not at the next byte: the PC may start sending the moment this returns.
  if (serving_ != nullptr) serving_->SetUnansweredBit(faults.ignore_bit);
}

Faults VirtualTi92::GetFaults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

// The next reply of any kind is replaced by these bytes, and the exchange it belonged to ends
// there. Several queued replies are used up in order, one for each reply.
void VirtualTi92::QueueRawReply(Bytes bytes) {
  std::lock_guard lock(mutex_);
  raw_replies_.push_back(std::move(bytes));
}

// These bytes go out from the idle loop, when no packet is half received and none is waiting to be
// answered.
void VirtualTi92::QueueUnsolicited(Bytes bytes) {
  std::lock_guard lock(mutex_);
  unsolicited_.push_back(std::move(bytes));
}

// A step is one packet sent by the calculator within an exchange, counted from 0. For a screen
// dump the ACK is step 0 and the DATA packet step 1.
void VirtualTi92::FailAt(int step, StepFault fault) { FailAt(FaultPlan{0, step, fault, {}}); }

void VirtualTi92::FailAt(const FaultPlan& plan) {
  std::lock_guard lock(mutex_);
  // One plan is held at a time, so arming another replaces one that has not been used yet.
  armed_fault_ = plan;
}

bool VirtualTi92::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Idle means that no handler is running. A packet still coming in does not count, so this
  // returns at once if the exchange has not begun.
  return idle_changed_.wait_for(lock, timeout, [&] { return !in_exchange_; });
}

void VirtualTi92::SetMemoryFull(bool full) {
  std::lock_guard lock(mutex_);
  // Changes this one field and leaves the other faults alone, whereas SetFaults replaces them all,
  // this one included.
  faults_.memory_full = full;
}

void VirtualTi92::SetBusy(bool busy) {
  std::lock_guard lock(mutex_);
  faults_.busy = busy;
}

void VirtualTi92::SetCurrentFolder(const std::string& name) {
  CheckFolder(name);
  std::lock_guard lock(mutex_);
  // A folder that does not exist yet is created, so that it appears in the listings too.
  AddFolderTo(state_, name);
  state_.current_folder = name;
}

std::string VirtualTi92::CurrentFolder() const {
  std::lock_guard lock(mutex_);
  return state_.current_folder;
}

void VirtualTi92::SetMemorySize(std::optional<std::size_t> bytes) {
  std::lock_guard lock(mutex_);
  // No value means no limit. The limit is applied by Fits when the PC announces a variable; what
  // is added through AddVariable or LoadFile is not measured.
  state_.memory_size = bytes;
}

void VirtualTi92::LockVariable(const std::string& folder, const std::string& name) {
  std::lock_guard lock(mutex_);
  // The lock belongs to the name, not to a held variable: it may be set before the variable
  // exists, and it outlasts clearing the variables. SetAttribute marks the held variable itself.
  state_.locked.push_back(folder + "\\" + name);
}

void VirtualTi92::SetAttribute(const std::string& folder, const std::string& name, VarAttribute attribute) {
  std::lock_guard lock(mutex_);
  const auto held = std::find_if(state_.variables.begin(), state_.variables.end(), [&](const SimVariable& variable) {
    return variable.folder == folder && variable.name == name;
  });
  // The attribute is stored in the variable, so there has to be one, and it is lost when the
  // variable is replaced or cleared.
  if (held == state_.variables.end()) throw SimError("no variable " + folder + "\\" + name + " is held");
  held->attribute = attribute;
}

void VirtualTi92::SetOsVersion(const std::string& text) {
  const auto version = ParseOsVersion(text);
  if (!version) throw SimError("an OS version is written as 2.09, not \"" + text + "\"");
  std::lock_guard lock(mutex_);
  state_.os_major = version->first;
  state_.os_minor = version->second;
}

std::string VirtualTi92::OsVersion() const {
  std::lock_guard lock(mutex_);
  // The minor number is padded to two digits, so 2 and 9 give "2.09", the form ParseOsVersion
  // reads.
  const std::string minor = std::to_string(state_.os_minor);
  return std::to_string(state_.os_major) + "." + (minor.size() < 2 ? "0" : "") + minor;
}

void VirtualTi92::SetBatteryLow(bool low) {
  std::lock_guard lock(mutex_);
  state_.battery_low = low;
}

void VirtualTi92::AddApplication(const std::string& name, Bytes data) {
  // ReceiveFlash calls this on the serving thread, where it has already refused names that would
  // throw here. It takes the lock itself, so it must be called without it.
  CheckFolder(name);
  std::lock_guard lock(mutex_);
  const auto held = std::find_if(state_.applications.begin(), state_.applications.end(),
                                 [&](const SimApplication& app) { return app.name == name; });
  if (held != state_.applications.end()) {
    held->data = std::move(data);
  } else {
    state_.applications.push_back({name, std::move(data)});
  }
}

std::vector<SimApplication> VirtualTi92::Applications() const {
  std::lock_guard lock(mutex_);
  return state_.applications;
}

void VirtualTi92::SetNextOsVersion(const std::string& text) {
  const auto version = ParseOsVersion(text);
  if (!version) throw SimError("an OS version is written as 2.09, not \"" + text + "\"");
  std::lock_guard lock(mutex_);
  // Takes effect when an OS transfer completes, and stays set for later transfers as well.
  state_.next_os = version;
}

Bytes VirtualTi92::OsData() const {
  std::lock_guard lock(mutex_);
  return state_.os_data;
}

void VirtualTi92::SetBootMode(bool on) {
  std::lock_guard lock(mutex_);
  // While this is on, Answer ignores everything except the start of an OS transfer. A completed
  // transfer switches it off again.
  state_.boot_mode = on;
}

bool VirtualTi92::InBootMode() const {
  std::lock_guard lock(mutex_);
  return state_.boot_mode;
}

void VirtualTi92::SetIdList(std::string text) {
  // Its DATA packet carries 8 bytes ahead of the text.
  if (text.size() + 8 > 0xFFFF) throw SimError("an ID list has at most 65527 characters");
  std::lock_guard lock(mutex_);
  state_.id_list = std::move(text);
}

std::string VirtualTi92::IdList() const {
  std::lock_guard lock(mutex_);
  return state_.id_list;
}

void VirtualTi92::SetClock(const CalcClock& clock) {
  if (!ValidClock(clock)) throw SimError("not a time the calculator's clock can show");
  std::lock_guard lock(mutex_);
  state_.clock = clock;
}

CalcClock VirtualTi92::Clock() const {
  std::lock_guard lock(mutex_);
  return state_.clock;
}

bool VirtualTi92::ClockKnown() const {
  std::lock_guard lock(mutex_);
  return info_.flash && Os208OrLater(state_);
}

std::vector<std::uint16_t> VirtualTi92::ReceivedKeys() const {
  std::lock_guard lock(mutex_);
  return keys_;
}

bool VirtualTi92::WaitForKeys(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Shares its condition with WaitForPackets. Record signals before the key is stored, so Key has
  // to signal once more afterwards.
  return packets_changed_.wait_for(lock, timeout, [&] { return keys_.size() >= count; });
}

bool VirtualTi92::WaitForVariable(const std::string& folder, const std::string& name,
                                  std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // MemoryChanged wakes this wait, and it runs when a transfer from the PC has altered the
  // variables.
  return memory_changed_.wait_for(lock, timeout, [&] {
    return std::any_of(state_.variables.begin(), state_.variables.end(), [&](const SimVariable& held) {
      return held.folder == folder && held.name == name;
    });
  });
}

std::optional<Bytes> VirtualTi92::LastRestoredBackup() const {
  std::lock_guard lock(mutex_);
  return last_backup_;
}

void VirtualTi92::SetMemoryChangedCallback(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  on_memory_changed_ = std::move(callback);
}

void VirtualTi92::MemoryChanged() {
  // The callback is copied under the lock and called without it, so it may call methods that take
  // the lock themselves. It runs on the serving thread, in the middle of the exchange: a slow
  // callback delays the calculator's next step.
  std::function<void()> callback;
  {
    std::lock_guard lock(mutex_);
    callback = on_memory_changed_;
  }
  memory_changed_.notify_all();
  if (callback) callback();
}

void VirtualTi92::SetBaud(int baud) {
  std::lock_guard lock(mutex_);
  // Zero stands for no pacing at all, and negative rates are treated the same way.
  baud_ = std::max(baud, 0);
}

std::vector<VirtualTi92::ReceivedPacket> VirtualTi92::ReceivedPackets() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool VirtualTi92::WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Counts every packet recorded since the last ClearHistory, including those with a bad checksum
  // and those addressed to another model.
  return packets_changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void VirtualTi92::ClearHistory() {
  std::lock_guard lock(mutex_);
  // The keys received and the faults applied are kept; only the packets and the two byte counts
  // start again.
  received_.clear();
  received_bytes_.store(0);
  sent_bytes_.store(0);
}

void VirtualTi92::AddVariable(SimVariable variable) {
  CheckVariable(variable, info_.flash);
  std::lock_guard lock(mutex_);
  AddVariableTo(state_, std::move(variable));
}

void VirtualTi92::AddFolder(const std::string& name) {
  CheckFolder(name);
  std::lock_guard lock(mutex_);
  AddFolderTo(state_, name);
}

void VirtualTi92::ClearVariables() {
  std::lock_guard lock(mutex_);
  // The current folder and the locks by name stay. The listings show "main" even with no folder
  // held.
  state_.folders.clear();
  state_.variables.clear();
}

std::vector<SimVariable> VirtualTi92::Variables() const {
  std::lock_guard lock(mutex_);
  return state_.variables;
}

std::vector<std::string> VirtualTi92::Folders() const {
  std::lock_guard lock(mutex_);
  return state_.folders;
}

void VirtualTi92::LoadFile(const std::filesystem::path& file) {
  VariableFileContent content = ReadVariableFile(file);
  // Everything is checked before anything is added, so one bad entry leaves the memory as it was.
  // The error is thrown again with the file's name, which the checks do not know.
  try {
    for (const std::string& folder : content.folders) CheckFolder(folder);
    for (const SimVariable& variable : content.variables) CheckVariable(variable, info_.flash);
  } catch (const SimError& error) {
    throw SimError(file.string() + ": " + error.what());
  }
  std::lock_guard lock(mutex_);
  for (const std::string& folder : content.folders) AddFolderTo(state_, folder);
  for (SimVariable& variable : content.variables) AddVariableTo(state_, std::move(variable));
}

void VirtualTi92::SetRomVersion(std::string text) {
  std::lock_guard lock(mutex_);
  state_.rom_version = std::move(text);
}

std::string VirtualTi92::RomVersion() const {
  std::lock_guard lock(mutex_);
  return state_.rom_version;
}

void VirtualTi92::SetScreen(const Screen& bytes) {
  std::lock_guard lock(mutex_);
  state_.screen = bytes;
}

Screen VirtualTi92::GetScreen() const {
  std::lock_guard lock(mutex_);
  return state_.screen;
}

void VirtualTi92::SetMemoryImage(Bytes image) {
  std::lock_guard lock(mutex_);
  state_.memory_image = std::move(image);
}

Bytes VirtualTi92::MemoryImage() const {
  std::lock_guard lock(mutex_);
  return state_.memory_image;
}

Bytes VirtualTi92::LoadBackupFile(const std::filesystem::path& file) {
  Bytes image = ReadBackupFile(file);
  // Replaces only the memory image. Variables and folders stay, whereas a restore over the link
  // clears them.
  SetMemoryImage(image);
  return image;
}

void VirtualTi92::Record(const Packet& packet) {
  {
    std::lock_guard lock(mutex_);
    received_.push_back({packet.bytes, packet.checksum_ok});
  }
  packets_changed_.notify_all();
}

void VirtualTi92::ReadyCheck(Session& session, const Packet& /*packet*/) {
  Send(session, {OutPacket::Ack(GetFaults().busy ? kAckBusy : 0)});
}

void VirtualTi92::Screenshot(Session& session, const Packet& /*packet*/) {
  // Works on a copy, so a SetScreen during the transfer cannot mix two pictures.
  const Screen screen = GetScreen();
  OutPacket dump = OutPacket::WithData(kData, Bytes(screen.begin(), screen.end()));
  dump.bad_checksum = GetFaults().bad_screen_checksum;
  if (!Send(session, {OutPacket::Ack(), dump})) return;
  // The result does not matter at the end of an exchange, but the ACK has to be read here: left to
  // the main loop it would count as a new command and could use up a queued raw reply.
  Expect(session, kAck);
}

void VirtualTi92::Request(Session& session, const Packet& packet) {
  // Size, type, name length and name; anything shorter is no request.
  if (packet.data.size() < 6) return;
  const std::uint8_t type = packet.data[4];
  // The length byte is cut to what the packet really holds, so a claim of 10 with 5 bytes present
  // gives a 5-character name.
  const std::size_t length = std::min<std::size_t>(packet.data[5], packet.data.size() - 6);
  const std::string name(packet.data.begin() + 6,
                         packet.data.begin() + 6 + static_cast<std::ptrdiff_t>(length));
  // The order of the tests matters: the types only a Flash model knows come first, then its
  // refusals, then the TI-92's own. Whatever is left is looked up as a variable by name alone, so
  // on a TI-92 a request for an application ends there too.
  if (info_.flash && type == kTypeListing) {
    SendListing(session, Le32(packet.data, 0), name);
  } else if (info_.flash && type == kTypeApplication) {
    SendApplication(session, name);
  } else if (info_.flash && type == kTypeIdList) {
    SendIdList(session);
  } else if (info_.flash && type == kTypeClock && name == "Clock") {
    SendClock(session);
  } else if (info_.flash && (type == kTypeDirectory || type == kTypeBackup)) {
    // No memory image and no listing in one go on these models.
    Send(session, {OutPacket::Ack(kAckRefused)});
  } else if (type == kTypeDirectory) {
    SendDirectory(session, name);
  } else if (type == kTypeBackup) {
    SendBackup(session);
  } else {
    SendVariable(session, name);
  }
}

VarAttribute VirtualTi92::ListedAttribute(const SimVariable& variable) const {
  // Reads state_ without locking, so the caller must hold the lock. The variable's own attribute
  // goes ahead of a lock set by name.
  if (variable.attribute != VarAttribute::None) return variable.attribute;
  const bool locked = std::find(state_.locked.begin(), state_.locked.end(),
                                variable.folder + "\\" + variable.name) != state_.locked.end();
  return locked ? VarAttribute::Locked : VarAttribute::None;
}

std::optional<std::vector<Bytes>> VirtualTi92::ListingEntries(bool folders, const std::string& folder) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> held = state_.folders;
  // Its home folder is always there.
  if (std::find(held.begin(), held.end(), "main") == held.end()) held.insert(held.begin(), "main");
  // In a folder's entry the size field carries the number of its variables instead of a byte
  // count.
  const auto count_in = [&](const std::string& name) {
    return static_cast<std::size_t>(std::count_if(state_.variables.begin(), state_.variables.end(),
                                                  [&](const SimVariable& variable) { return variable.folder == name; }));
  };
  const std::size_t size = info_.listing_entry_size;
  std::vector<Bytes> entries;
  if (folders) {
    for (const std::string& name : held) {
      entries.push_back(FlashEntry(name, kTypeFolder, VarAttribute::None, count_in(name), size));
    }
    // An older OS lists its applications together with the folders; from 2.08 on they are left out
    // here.
    if (!Os208OrLater(state_)) {
      for (const SimApplication& app : state_.applications) {
        entries.push_back(FlashEntry(app.name, kTypeApplication, VarAttribute::None, app.data.size(), size));
      }
    }
    return entries;
  }
  // An unknown folder gives no listing at all, which SendListing turns into a refusal. A known but
  // empty one still gives its own entry.
  if (std::find(held.begin(), held.end(), folder) == held.end()) return std::nullopt;
  entries.push_back(FlashEntry(folder, kTypeFolder, VarAttribute::None, count_in(folder), size));
  for (const SimVariable& variable : state_.variables) {
    if (variable.folder != folder) continue;
    // The + 2 counts the length word that goes ahead of the data on the link, so the listing
    // agrees with the size SendVariable announces.
    entries.push_back(FlashEntry(variable.name, variable.type, ListedAttribute(variable), variable.data.size() + 2, size));
  }
  return entries;
}

void VirtualTi92::SendListing(Session& session, std::size_t size_field, const std::string& name) {
  constexpr std::size_t kFolders = 0x1F000000;
  constexpr std::size_t kOneFolder = 0x1B000000;
  std::optional<std::vector<Bytes>> entries;
  // The request's size field, not its name, chooses the kind of listing: bytes 00 00 00 1F ask for
  // the folders and 00 00 00 1B for the contents of the named one. Other values leave entries
  // empty and are refused.
  if (size_field == kFolders || size_field == kOneFolder) entries = ListingEntries(size_field == kFolders, name);
  Bytes data(4, 0);
  if (entries) {
    for (const Bytes& entry : *entries) data.insert(data.end(), entry.begin(), entry.end());
  }
  // A listing its DATA packet could not carry is refused like one it does not know.
  if (!entries || data.size() > 0xFFFF) {
    Send(session, {OutPacket::Ack(kAckRefused)});
    return;
  }
  // The folder list's header names the home folder, whatever the request named.
  const std::string header_name = size_field == kFolders ? "main" : name;
  // The announced size leaves out the four zero bytes that open the DATA packet: two entries of 14
  // bytes are announced as 28 and sent as 32.
  if (!Send(session, {OutPacket::Ack(), VarHeader(data.size() - 4, kTypeListing, header_name)})) return;
  if (!Expect(session, kAck) || !Expect(session, kCts)) return;
  if (!Send(session, {OutPacket::Ack(), OutPacket::WithData(kData, std::move(data))})) return;
  if (!Expect(session, kAck)) return;
  if (!Send(session, {OutPacket::Control(kEot)})) return;
  Expect(session, kAck);
}

void VirtualTi92::Version(Session& session, const Packet& /*packet*/) {
  // Positions that are not filled in below stay zero. With OS 2.09 the reply begins 02 09,
  // followed by the boot code version 02 00.
  Bytes reply(16, 0);
  {
    std::lock_guard lock(mutex_);
    // Too old an OS does not know the request.
    if (!Os208OrLater(state_)) return;
    reply[0] = state_.os_major;
    reply[1] = state_.os_minor;
    reply[4] = state_.battery_low ? 1 : 0;
  }
  reply[2] = kBootMajor;
  reply[3] = kBootMinor;
  reply[5] = info_.hardware_revision;
  reply[13] = info_.hardware_id;
  if (!Send(session, {OutPacket::Ack()})) return;
  if (!Expect(session, kCts)) return;
  if (!Send(session, {OutPacket::Ack(), OutPacket::WithData(kData, std::move(reply))})) return;
  Expect(session, kAck);
}

OutPacket VirtualTi92::SkipPacket(Refusal refusal) const {
  const std::uint8_t code = SkipCode(refusal, info_.flash);
  return info_.flash ? OutPacket::LongSkip(code) : OutPacket::Skip(code);
}

void VirtualTi92::EraseMemory(Session& session) {
  // The memory is cleared only after the PC's EOT, so an exchange broken off before that changes
  // nothing. Applications and the memory image are not touched.
  if (!Send(session, {OutPacket::Ack(), OutPacket::Control(kCts)})) return;
  if (!Expect(session, kAck) || !Expect(session, kEot)) return;
  {
    std::lock_guard lock(mutex_);
    state_.variables.clear();
    state_.folders = {"main"};
    state_.current_folder = "main";
  }
  MemoryChanged();
  Send(session, {OutPacket::Ack()});
}

std::vector<Bytes> VirtualTi92::DirectoryEntries() const {
  std::lock_guard lock(mutex_);
  std::vector<Bytes> entries;
  const auto add_variables_of = [&](const std::string& folder) {
    for (const SimVariable& variable : state_.variables) {
      if (variable.folder == folder) {
        // The TI-92 has no archive: only a lock shows.
        const bool locked = ListedAttribute(variable) == VarAttribute::Locked;
        entries.push_back(DirectoryEntry(variable.name, variable.type, variable.data.size() + 2, locked));
      }
    }
  };
  // Entries do not name their folder; a variable belongs to the folder entry before it. Those
  // without a folder must therefore come first.
  add_variables_of("");
  // A TI-92 always has its home folder.
  const std::vector<std::string> folders =
      state_.folders.empty() ? std::vector<std::string>{"main"} : state_.folders;
  for (const std::string& folder : folders) {
    const auto count = std::count_if(state_.variables.begin(), state_.variables.end(),
                                     [&](const SimVariable& variable) { return variable.folder == folder; });
    entries.push_back(DirectoryEntry(folder, kTypeFolder, static_cast<std::size_t>(count)));
    add_variables_of(folder);
  }
  return entries;
}

void VirtualTi92::SendDirectory(Session& session, const std::string& name) {
  // A copy is taken up front, so the number announced stays right even if variables change during
  // the transfer.
  const std::vector<Bytes> entries = DirectoryEntries();
  if (!Send(session, {OutPacket::Ack(), VarHeader(entries.size() * 14, kTypeDirectory, name)})) return;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!Expect(session, kAck) || !Expect(session, kCts)) return;
    Bytes data(4, 0);
    data.insert(data.end(), entries[i].begin(), entries[i].end());
    if (!Send(session, {OutPacket::Ack(), OutPacket::WithData(kData, std::move(data))})) return;
    if (!Expect(session, kAck)) return;
    // Each entry travels in its own DATA packet, with CNT after it while more follow and EOT after
    // the last. There is at least the entry of one folder, so the EOT is always reached if the
    // exchange holds.
    const bool last = i + 1 == entries.size();
    if (!Send(session, {OutPacket::Control(last ? kEot : kCnt)})) return;
  }
  Expect(session, kAck);
}

void VirtualTi92::SendVariable(Session& session, const std::string& name) {
  std::optional<SimVariable> found;
  {
    std::lock_guard lock(mutex_);
    // A name without a folder means the current folder.
    const std::size_t backslash = name.find('\\');
    // "games\tetris" is split into folder "games" and name "tetris", while plain "tetris" is
    // looked up in the current folder. The variable is copied, so the lock need not be held while
    // it is sent.
    const std::string folder = backslash == std::string::npos ? state_.current_folder : name.substr(0, backslash);
    const std::string short_name = backslash == std::string::npos ? name : name.substr(backslash + 1);
    for (const SimVariable& variable : state_.variables) {
      if (variable.folder == folder && variable.name == short_name) found = variable;
    }
  }
  // Refused with the ACK's status alone: the exchange ends there.
  if (!found || found->data.size() > kLargestSendable) {
    Send(session, {OutPacket::Ack(kAckRefused)});
    return;
  }

  const std::size_t length = found->data.size();
  // The PC knows the folder from its request; the header names the variable alone.
  const std::uint8_t announced = GetFaults().variable_type.value_or(found->type);
  // A Flash model's trailing flag is the attribute as its listing shows it (0, 1 or 3).
  std::optional<std::uint8_t> flag;
  // ListedAttribute needs the lock, which was released after the lookup. Without Flash the flag
  // stays empty and VarHeader leaves the byte out.
  if (info_.flash) {
    std::lock_guard lock(mutex_);
    flag = static_cast<std::uint8_t>(ListedAttribute(*found));
  }
  // For 10 bytes of data the header announces 12, and the DATA packet carries 16: four zero bytes,
  // the length word 00 0A and the data.
  if (!Send(session, {OutPacket::Ack(), VarHeader(length + 2, announced, found->name, flag)})) return;
  if (!Expect(session, kAck) || !Expect(session, kCts)) return;
  Bytes data(4, 0);
  data.push_back(static_cast<std::uint8_t>(length >> 8));
  data.push_back(static_cast<std::uint8_t>(length & 0xFF));
  data.insert(data.end(), found->data.begin(), found->data.end());
  if (!Send(session, {OutPacket::Ack(), OutPacket::WithData(kData, std::move(data))})) return;
  if (!Expect(session, kAck)) return;
  if (!Send(session, {OutPacket::Control(kEot)})) return;
  Expect(session, kAck);
}

void VirtualTi92::SendBackup(Session& session) {
  Bytes image;
  std::string version;
  {
    std::lock_guard lock(mutex_);
    image = state_.memory_image;
    version = state_.rom_version;
  }
  // Each block is announced with its own length and the ROM version; an empty image still
  // goes out as one empty block.
  std::vector<OutPacket> reply{OutPacket::Ack()};
  std::size_t at = 0;
  // Once the image is used up, an endless backup goes on with empty blocks until a send or an
  // expected answer fails.
  const bool endless = GetFaults().endless_backup;
  do {
    // at grows by what was sent and so does not pass the image's size; the subtraction cannot wrap
    // below zero.
    const std::size_t block = std::min(kBackupBlock, image.size() - at);
    reply.push_back(VarHeader(block, kTypeBackup, version));
    if (!Send(session, reply)) return;
    if (!Expect(session, kAck) || !Expect(session, kCts)) return;
    Bytes data(4, 0);
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(at);
    data.insert(data.end(), begin, begin + static_cast<std::ptrdiff_t>(block));
    at += block;
    if (!Send(session, {OutPacket::Ack(), OutPacket::WithData(kData, std::move(data))})) return;
    if (!Expect(session, kAck)) return;
    // The opening ACK answers the request and goes out once, together with the first header. Later
    // headers go out alone.
    reply.clear();
  } while (at < image.size() || endless);
  if (!Send(session, {OutPacket::Control(kEot)})) return;
  Expect(session, kAck);
}

void VirtualTi92::Key(Session& session, const Packet& packet) {
  {
    std::lock_guard lock(mutex_);
    // The key code travels in the packet's length field, and there is no data.
    keys_.push_back(packet.length);
  }
  packets_changed_.notify_all();
  Send(session, {OutPacket::Ack()});
}

std::optional<Packet> VirtualTi92::ExpectChecked(Session& session, std::uint8_t command) {
  // There is no limit to the repeats. The loop ends with an intact packet, silence, a stop, a
  // failed send or another command, which is kept for the main loop. Each ERR goes through Send
  // and so counts as a step for an armed fault.
  for (;;) {
    std::optional<Packet> packet = ReadPacket(session, packet_timeout_.load());
    if (!packet) return std::nullopt;
    if (packet->command != command) {
      session.out_of_turn = std::move(packet);
      return std::nullopt;
    }
    if (packet->checksum_ok) return packet;
    // The calculator asks for the packet again rather than giving up on the transfer.
    if (!Send(session, {OutPacket::Control(kErr)})) return std::nullopt;
  }
}

void VirtualTi92::ReceiveVariable(Session& session, const Packet& packet) {
  if (!packet.checksum_ok) {
    // The PC's VAR again is a new exchange.
    Send(session, {OutPacket::Control(kErr)});
    return;
  }
  if (info_.flash && packet.command == kRts && packet.data.size() >= 5 &&
      (packet.data[4] == kTypeOs || packet.data[4] == kTypeApplication)) {
    ReceiveFlash(session, packet);
    return;
  }
  // Size and type, then name length and name; a backup's header has no name.
  if (packet.data.size() >= 5 && packet.data[4] == kTypeBackup) {
    // A TI-92 takes this as the start of a restore. A Flash model has no image to restore: a VAR
    // announcing size 0 tells it to erase its memory, and anything else is skipped.
    if (!info_.flash) {
      ReceiveBackup(session, Le32(packet.data, 0));
    } else if (packet.command == kVar && Le32(packet.data, 0) == 0) {
      EraseMemory(session);
    } else if (Send(session, {OutPacket::Ack(), SkipPacket(Refusal::Malformed)})) {
      // No memory image to take.
      Expect(session, kAck);
    }
    return;
  }
  if (packet.data.size() < 6) return;
  const std::size_t length = std::min<std::size_t>(packet.data[5], packet.data.size() - 6);
  const std::string full_name(packet.data.begin() + 6,
                              packet.data.begin() + 6 + static_cast<std::ptrdiff_t>(length));
  if (info_.flash && packet.data[4] == kTypeClock && full_name == "Clock") {
    ReceiveClock(session);
    return;
  }
  const std::size_t backslash = full_name.find('\\');
  SimVariable variable;
  // A name without a folder goes into the current folder, the same rule SendVariable uses for
  // requests.
  variable.folder = backslash == std::string::npos ? CurrentFolder() : full_name.substr(0, backslash);
  variable.name = backslash == std::string::npos ? full_name : full_name.substr(backslash + 1);
  variable.type = packet.data[4];
  // Locked or archived: the type comes with the data.
  const bool announced = info_.flash && (variable.type == kTypeLockedAnnounce || variable.type == kTypeArchivedAnnounce);
  if (announced) {
    variable.attribute = variable.type == kTypeLockedAnnounce ? VarAttribute::Locked : VarAttribute::Archived;
  }
  bool valid = true;
  try {
    // A bad name from the PC has to end in a SKIP, so the exception becomes a flag here instead of
    // leaving the serving thread. CheckFolder also turns down an empty folder, which CheckVariable
    // lets pass on a TI-92.
    CheckVariable(variable, info_.flash);
    CheckFolder(variable.folder);
  } catch (const SimError&) {
    valid = false;
  }
  const std::size_t size = Le32(packet.data, 0);
  std::optional<Refusal> refusal;
  // The first reason found is the one reported: a bad name, then a lock, then lack of room. All of
  // this is settled before the CTS, since a SKIP takes its place.
  if (!valid) {
    refusal = Refusal::BadName;
  } else if (IsLocked(variable)) {
    refusal = Refusal::Locked;
  } else if (!Fits(variable, size)) {
    refusal = Refusal::OutOfMemory;
  }
  if (refusal) {
    if (Send(session, {OutPacket::Ack(), SkipPacket(*refusal)})) Expect(session, kAck);
    return;
  }
  if (!Send(session, {OutPacket::Ack(), OutPacket::Control(kCts)})) return;
  if (!Expect(session, kAck)) return;
  const std::optional<Packet> data = ExpectChecked(session, kData);
  if (!data) return;
  // Four bytes, the big-endian length, the bytes; a short packet gives what it holds.
  if (data->data.size() >= 6) {
    const std::size_t declared = static_cast<std::size_t>(data->data[4] << 8 | data->data[5]);
    // The smaller count wins: a declared length of 10 with 7 bytes present stores 7, and bytes
    // beyond the declared length are dropped.
    const std::size_t taken = std::min(declared, data->data.size() - 6);
    variable.data.assign(data->data.begin() + 6, data->data.begin() + 6 + static_cast<std::ptrdiff_t>(taken));
  }
  if (announced) {
    const std::optional<std::uint8_t> type = TypeOfTag(variable.data);
    // Its data is in by now, so the refusal is the DATA's ACK, not a SKIP.
    if (!type) {
      Send(session, {OutPacket::Ack(kAckRefused)});
      return;
    }
    variable.type = *type;
  }
  if (!Send(session, {OutPacket::Ack()})) return;
  {
    std::lock_guard lock(mutex_);
    // Stored once the DATA packet is acknowledged, before the EOT: a PC that falls silent now
    // leaves the variable in place.
    AddVariableTo(state_, variable);
  }
  MemoryChanged();
  if (!Expect(session, kEot)) return;
  Send(session, {OutPacket::Ack()});
}

void VirtualTi92::ReceiveFlash(Session& session, const Packet& packet) {
  // This is the total over all blocks, and the data received is measured against it both during
  // the transfer and at its end.
  const std::size_t size = Le32(packet.data, 0);
  const bool os = packet.data[4] == kTypeOs;
  std::string name;
  if (packet.data.size() >= 6) {
    const std::size_t length = std::min<std::size_t>(packet.data[5], packet.data.size() - 6);
    name.assign(packet.data.begin() + 6, packet.data.begin() + 6 + static_cast<std::ptrdiff_t>(length));
  }
  // The 9-byte form of an OS names the hardware it is for in its last byte.
  const bool wrong_model = os && packet.data.size() >= 9 && packet.data[8] != info_.hardware_id;
  // An OS needs no name, but an application must meet the rules AddApplication checks, since an
  // exception there would leave the serving thread.
  const bool valid = size > 0 && (os || (!name.empty() && name.size() <= kNameLimit && name.find('\\') == std::string::npos));
  if (wrong_model || !valid) {
    // The reasons are tried in turn: hardware of another model first, then an announced size of 0,
    // and only then the name.
    const Refusal refusal = wrong_model ? Refusal::WrongModel : size == 0 ? Refusal::Malformed : Refusal::BadName;
    if (Send(session, {OutPacket::Ack(), SkipPacket(refusal)})) {
      Expect(session, kAck);
    }
    return;
  }
  // The old OS is erased before the first block comes.
  if (os) SetBootMode(true);
  Bytes data;
  // Each round asks for one block, and the PC's CNT or EOT decides what follows. If an OS transfer
  // breaks off in here, the calculator stays in boot mode and answers nothing but a new OS
  // transfer.
  for (;;) {
    if (!Send(session, {OutPacket::Ack(), OutPacket::Control(kCts)})) return;
    if (!Expect(session, kAck)) return;
    // A 16-bit length field cannot express 65536, so during this one read a zero means a full
    // block. It is switched back before anything else is read, where zero means no data.
    session.assembler.SetZeroMeansFullBlock(true);
    const std::optional<Packet> block = ExpectChecked(session, kData);
    session.assembler.SetZeroMeansFullBlock(false);
    if (!block) return;
    // No data so far marks the first block, and only that one has to begin with the OS start byte.
    // An empty first block is refused as well.
    const bool bad_start = os && data.empty() && (block->data.empty() || block->data[0] != kOsStart);
    data.insert(data.end(), block->data.begin(), block->data.end());
    // Checked after each block, so data beyond the announced size ends the transfer at once
    // instead of piling up.
    if (bad_start || data.size() > size) {
      Send(session, {OutPacket::Ack(kAckRefused)});
      return;
    }
    if (!Send(session, {OutPacket::Ack()})) return;
    std::optional<Packet> next = ReadPacket(session, packet_timeout_.load());
    if (!next) return;
    if (next->command == kEot) break;
    if (next->command != kCnt) {
      session.out_of_turn = std::move(next);
      return;
    }
  }
  // A block went missing.
  if (data.size() != size) {
    Send(session, {OutPacket::Ack(kAckRefused)});
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // New data, boot mode and version change under one lock, so no caller sees the new OS with the
    // old version. Without a version set by SetNextOsVersion, the old number stays.
    if (os) {
      state_.os_data = std::move(data);
      state_.boot_mode = false;
      if (state_.next_os) std::tie(state_.os_major, state_.os_minor) = *state_.next_os;
    }
  }
  // Called after the lock is released, because AddApplication takes it itself.
  if (!os) AddApplication(name, std::move(data));
  Send(session, {OutPacket::Ack()});
}

void VirtualTi92::SendApplication(Session& session, const std::string& name) {
  Bytes data;
  {
    std::lock_guard lock(mutex_);
    for (const SimApplication& app : state_.applications) {
      if (app.name == name) data = app.data;
    }
  }
  // Without data there is no block to send: a block never has 0 bytes.
  if (data.empty()) {
    Send(session, {OutPacket::Ack(kAckRefused)});
    return;
  }
  if (!Send(session, {OutPacket::Ack(), VarHeader(data.size(), kTypeApplication, name)})) return;
  for (std::size_t at = 0; at < data.size();) {
    if (!Expect(session, kAck) || !Expect(session, kCts)) return;
    // An application of 100000 bytes goes out as one full block of 65536 and one of 34464 bytes.
    const std::size_t block = std::min(kFlashBlock, data.size() - at);
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(at);
    at += block;
    if (!Send(session, {OutPacket::Ack(), OutPacket::WithData(kData, Bytes(begin, begin + static_cast<std::ptrdiff_t>(block)))})) {
      return;
    }
    if (!Expect(session, kAck)) return;
    // at has already moved past the block just sent, so CNT means more is to come and EOT that
    // this was the last.
    if (!Send(session, {OutPacket::Control(at < data.size() ? kCnt : kEot)})) return;
  }
  Expect(session, kAck);
}

void VirtualTi92::SendAsVariable(Session& session, std::uint8_t type, const std::string& name, Bytes data) {
  // data must begin with its four leading bytes, which the announced size leaves out; with fewer
  // the subtraction would wrap.
  if (!Send(session, {OutPacket::Ack(), VarHeader(data.size() - 4, type, name)})) return;
  if (!Expect(session, kAck) || !Expect(session, kCts)) return;
  if (!Send(session, {OutPacket::Ack(), OutPacket::WithData(kData, std::move(data))})) return;
  if (!Expect(session, kAck)) return;
  if (!Send(session, {OutPacket::Control(kEot)})) return;
  Expect(session, kAck);
}

void VirtualTi92::SendIdList(Session& session) {
  const std::string text = IdList();
  // Laid out as a variable's DATA, with 2 more bytes ahead of the text; the PC skips all 8.
  Bytes data(4, 0);
  // For the 14-character default text the length word is 16, the header announces 18 and the DATA
  // packet carries 22 bytes.
  const std::size_t length = text.size() + 2;
  data.push_back(static_cast<std::uint8_t>(length >> 8));
  data.push_back(static_cast<std::uint8_t>(length & 0xFF));
  data.insert(data.end(), {0, 0});
  data.insert(data.end(), text.begin(), text.end());
  SendAsVariable(session, kTypeIdList, "", std::move(data));
}

void VirtualTi92::SendClock(Session& session) {
  if (!ClockKnown()) {
    Send(session, {OutPacket::Ack(kAckRefused)});
    return;
  }
  // ClockBytes already includes the four leading bytes SendAsVariable counts on, so 12 of its 16
  // bytes are announced.
  SendAsVariable(session, kTypeClock, "Clock", ClockBytes(Clock()));
}

void VirtualTi92::ReceiveClock(Session& session) {
  if (!ClockKnown()) {
    if (Send(session, {OutPacket::Ack(), SkipPacket(Refusal::NotUnderstood)})) Expect(session, kAck);
    return;
  }
  if (!Send(session, {OutPacket::Ack(), OutPacket::Control(kCts)})) return;
  if (!Expect(session, kAck)) return;
  const std::optional<Packet> data = ExpectChecked(session, kData);
  if (!data) return;
  const std::optional<CalcClock> clock = ClockFromBytes(data->data);
  if (!clock) {
    Send(session, {OutPacket::Ack(kAckRefused)});
    return;
  }
  // SetClock throws on an invalid time, but ClockFromBytes has already made the same check, so
  // nothing is thrown on the serving thread.
  SetClock(*clock);
  if (!Send(session, {OutPacket::Ack()})) return;
  if (!Expect(session, kEot)) return;
  Send(session, {OutPacket::Ack()});
}

bool VirtualTi92::Fits(const SimVariable& variable, std::size_t image_size) const {
  // Its DATA packet (4 bytes ahead of the image) must fit a 16-bit length too.
  if (image_size + 4 > 0xFFFF) return false;
  std::lock_guard lock(mutex_);
  if (faults_.memory_full) return false;
  if (!state_.memory_size) return true;
  // Each held variable counts with its 2-byte length word, as the announced size does. With a
  // limit of 100 bytes and 40 held, 42 are taken: an announced 58 fits and 59 does not. Folders
  // and applications are not counted.
  std::size_t held = 0;
  for (const SimVariable& other : state_.variables) {
    // A variable of the same name is replaced, so its room comes free.
    if (other.folder == variable.folder && other.name == variable.name) continue;
    held += other.data.size() + 2;
  }
  return held + image_size <= *state_.memory_size;
}

bool VirtualTi92::IsLocked(const SimVariable& variable) const {
  std::lock_guard lock(mutex_);
  // Either source is enough: a lock set by name, even if no such variable is held, or an attribute
  // on the variable that would be replaced.
  if (std::find(state_.locked.begin(), state_.locked.end(), variable.folder + "\\" + variable.name) !=
      state_.locked.end()) {
    return true;
  }
  return std::any_of(state_.variables.begin(), state_.variables.end(), [&](const SimVariable& held) {
    // Nor does it overwrite an archived one.
    return held.folder == variable.folder && held.name == variable.name && held.attribute != VarAttribute::None;
  });
}

void VirtualTi92::ReceiveBackup(Session& session, std::size_t size) {
  if (!Send(session, {OutPacket::Ack()})) return;
  Bytes image;
  // The first header gave the total size; from here each block brings a header of its own. Blocks
  // are gathered in image and the state is changed only at the end, so a broken restore leaves the
  // memory as it was.
  for (;;) {
    std::optional<Packet> packet = ReadPacket(session, packet_timeout_.load());
    if (!packet) return;
    // Nothing answers a whole restore's EOT: the calculator restarts with the memory it got.
    if (packet->command == kEot) {
      // One that comes short of the size announced first is refused and changes nothing.
      if (image.size() != size) Send(session, {OutPacket::Control(kErr)});
      break;
    }
    const bool block_header = packet->command == kVar && packet->data.size() >= 5 &&
                              packet->data[4] == kTypeBackup;
    if (!block_header) {
      session.out_of_turn = std::move(packet);
      return;
    }
    // A damaged header is asked for again, and the blocks already gathered are kept.
    if (!packet->checksum_ok) {
      if (!Send(session, {OutPacket::Control(kErr)})) return;
      continue;
    }
    if (!Send(session, {OutPacket::Ack(), OutPacket::Control(kCts)})) return;
    if (!Expect(session, kAck)) return;
    const std::optional<Packet> data = ExpectChecked(session, kData);
    if (!data) return;
    image.insert(image.end(), data->data.begin(), data->data.end());
    // A block that goes past the announced size: the restore is refused.
    if (image.size() > size) {
      Send(session, {OutPacket::Control(kErr)});
      return;
    }
    if (!Send(session, {OutPacket::Ack()})) return;
  }
  // Reached after the EOT only. A restore that came short has been answered with ERR above and
  // stops here.
  if (image.size() != size) return;
  {
    std::lock_guard lock(mutex_);
    // The image is copied here because last_backup_ takes the original below. The variables and
    // folders are dropped along with the memory they were held in.
    state_.memory_image = image;
    state_.variables.clear();
    state_.folders.clear();
    last_backup_ = std::move(image);
  }
  MemoryChanged();
}

void VirtualTi92::Serve(CalcLink& link, std::stop_token stop) {
  // Must come before the stop callback is set up: if a stop is already requested,
  // std::stop_callback runs at once, and a later reset would undo it.
  link.ResetStop();
  std::stop_callback wake(stop, [&link] { link.RequestStop(); });
  {
    std::lock_guard lock(mutex_);
    serving_ = &link;
    link.SetUnansweredBit(faults_.ignore_bit);
  }
  // Clears serving_ however Serve is left, so that SetFaults does not use a link that may be gone
  // by then.
  struct Unregister {
    VirtualTi92& self;
    ~Unregister() {
      std::lock_guard lock(self.mutex_);
      self.serving_ = nullptr;
    }
  } unregister{*this};
  // The assembler is given the PC ids of both families and the probe. Packets for another model
  // are thus recognised and recorded, and ReadPacket then passes over them.
  Session session{link, stop, PacketAssembler({kFlashPcId, kTi92PcId, kProbePcId}), {}, std::nullopt, 0, std::nullopt};
  while (!stop.stop_requested()) {
    // A packet that broke off the last exchange is answered first, before anything new is read or
    // sent.
    std::optional<Packet> packet = std::exchange(session.out_of_turn, std::nullopt);
    if (!packet) {
      // Unsolicited bytes are held back while a packet is half received, so they do not cut into
      // it.
      if (!session.assembler.InProgress()) SendUnsolicited(link, stop);
      packet = ReadPacket(session, std::chrono::duration_cast<std::chrono::milliseconds>(kIdleSlice));
      if (!packet) continue;
    }
    Answer(session, *packet);
  }
}

std::optional<Packet> VirtualTi92::ReadPacket(Session& session, std::chrono::milliseconds quiet) {
  // Silence is counted in steps: time in which this thread did not run is no silence of the PC.
  SteadyClock::duration heard_nothing{};
  while (!session.stop.stop_requested()) {
    const auto packet_timeout = packet_timeout_.load();
    // since_byte is kept in the session, so a half packet ages across calls too: the idle loop
    // asks in short slices, yet an abandoned packet is dropped after the packet time-out.
    if (session.assembler.InProgress() && session.since_byte >= packet_timeout) {
      session.assembler.Reset();
    }
    // quiet limits the silence, not the whole call: each byte received starts the count again.
    SteadyClock::duration left = quiet - heard_nothing;
    if (left <= SteadyClock::duration::zero()) return std::nullopt;
    if (session.assembler.InProgress()) left = std::min<SteadyClock::duration>(left, packet_timeout - session.since_byte);
    StepBudget step(left);
    // The link takes whole milliseconds. A remainder of 0.4 ms is rounded up to 1, where cutting
    // it to 0 would make the loop spin without waiting.
    const auto wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(step.Step()),
                               std::chrono::milliseconds(1));

    // Compared with the count after the read, this shows a byte that broke off in the middle,
    // which an empty result alone cannot tell from silence.
    const std::uint64_t broken_before = session.link.BrokenBytes();
    const std::optional<std::uint8_t> byte = session.link.ReceiveByte(wait);
    const SteadyClock::duration waited = step.Count();
    // A byte lost in the middle spoils the packet it belonged to.
    if (session.link.BrokenBytes() != broken_before) session.assembler.Reset();
    if (!byte) {
      heard_nothing += waited;
      session.since_byte += waited;
      continue;
    }
    received_bytes_.fetch_add(1);
    session.since_byte = heard_nothing = SteadyClock::duration::zero();
    if (std::optional<Packet> packet = session.assembler.Push(*byte)) {
      // Recorded before the address is checked, so the history holds packets for other models as
      // well.
      Record(*packet);
      // Meant for another model: read, and left unanswered. The probe is for any model.
      if (packet->machine != info_.pc_id && packet->machine != kProbePcId) continue;
      return packet;
    }
  }
  return std::nullopt;
}

bool VirtualTi92::Expect(Session& session, std::uint8_t command) {
  // Does not look at the checksum, so it suits the control packets; DATA goes through
  // ExpectChecked. An unexpected packet is kept, so a PC that starts over gets its answer from the
  // main loop.
  std::optional<Packet> packet = ReadPacket(session, packet_timeout_.load());
  if (!packet) return false;
  if (packet->command == command) return true;
  session.out_of_turn = std::move(packet);
  return false;
}

void VirtualTi92::Answer(Session& session, const Packet& packet) {
  // Waiting for an OS, it knows nothing else.
  const bool os_transfer = packet.command == kRts && packet.data.size() >= 5 && packet.data[4] == kTypeOs;
  // In boot mode packets are dropped here, before an armed fault or a queued raw reply could be
  // used up.
  if (!os_transfer && InBootMode()) return;
  const Handler handler = handlers_[packet.command];
  if (handler == nullptr) {
    std::optional<Bytes> raw;
    Faults faults;
    {
      std::lock_guard lock(mutex_);
      faults = faults_;
      // A command without a handler still gets a queued raw reply, if there is one; otherwise it
      // meets silence.
      if (!raw_replies_.empty()) {
        raw = std::move(raw_replies_.front());
        raw_replies_.pop_front();
      }
    }
    if (raw) SendRaw(session, *raw, faults);
    return;
  }
  // Every exchange of the PC opens with a ready check; the fault is meant for the exchange itself.
  {
    std::lock_guard lock(mutex_);
    in_exchange_ = true;
    // With exchange set to 2, two exchanges pass untouched and the third takes the fault. Ready
    // checks and commands without a handler do not count.
    if (packet.command != kRdy && armed_fault_) {
      if (armed_fault_->exchange > 0) {
        --armed_fault_->exchange;
      } else {
        session.fault = std::exchange(armed_fault_, std::nullopt);
      }
    }
  }
  // Steps count from the start of each exchange, over all its Send calls.
  session.step = 0;
  (this->*handler)(session, packet);
  // A fault whose step was not reached is dropped here and does not carry over to the next
  // exchange.
  session.fault.reset();
  {
    std::lock_guard lock(mutex_);
    in_exchange_ = false;
  }
  idle_changed_.notify_all();
}

std::chrono::nanoseconds VirtualTi92::ByteTime(const Faults& faults) const {
  // The caller holds the lock, since baud_ is read here. The 9600 fault goes ahead of the set
  // rate, and zero means no pacing. Ten bits a byte at 19200 baud give 520,833 ns.
  if (faults.pace_9600) return kByteTime9600;
  if (baud_ <= 0) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(10'000'000'000LL / baud_);
}

void VirtualTi92::SendRaw(Session& session, const Bytes& bytes, const Faults& faults) {
  std::chrono::nanoseconds byte_time;
  {
    std::lock_guard lock(mutex_);
    byte_time = ByteTime(faults);
  }
  if (faults.reply_delay_ms > 0 &&
      !PauseUntil(SteadyClock::now() + std::chrono::milliseconds(faults.reply_delay_ms), session.stop)) {
    return;
  }
  SendPaced(session.link, bytes, bytes.size(), byte_time, session.stop);
}

bool VirtualTi92::Send(Session& session, const std::vector<OutPacket>& reply) {
  // Returns whether the exchange may go on; handlers stop at false. The faults are copied once, so
  // one reply is shaped by one set even if SetFaults is called meanwhile.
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
  // A raw reply replaces the whole answer, so the exchange cannot sensibly continue. Its packets
  // do not advance the step count either.
  if (raw) {
    SendRaw(session, *raw, faults);
    return false;
  }
  if (faults.silent) return false;

  // All packets of the reply are joined into one run of bytes first, so that the pause and the
  // cuts below can fall anywhere in it.
  Bytes out;
  bool goes_on = true;
  std::optional<std::size_t> pause_at;
  std::chrono::milliseconds pause{0};
  for (const OutPacket& packet : reply) {
    const int step = session.step++;
    if (!session.fault || session.fault->step != step) {
      AppendPacket(out, info_.calc_id, packet, faults.ack_command);
      continue;
    }
    faults_applied_.fetch_add(1);
    Bytes bytes;
    AppendPacket(bytes, info_.calc_id, packet, faults.ack_command);
    switch (session.fault->fault) {
      case StepFault::Stall:
      case StepFault::Hold:
        // Hold pauses ahead of the packet and Stall halfway through it. For a 4-byte packet behind
        // a 4-byte ACK, that is after 4 bytes or after 6.
        pause_at = out.size() + (session.fault->fault == StepFault::Stall ? bytes.size() / 2 : 0);
        pause = session.fault->pause;
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
      case StepFault::Silence:
        // This packet and those after it are left out, but the ones ahead of it in the same reply
        // still go out.
        goes_on = false;
        break;
      case StepFault::WrongPacket:
        // Byte 0 is the machine id and byte 1 the command, so only the command changes.
        bytes[1] = kWrongCommand;
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
      case StepFault::GarbledChecksum:
        // Packets without data end in no checksum, so this fault leaves them as they are.
        if (CarriesData(packet.command)) {
          const std::size_t at = bytes.size() - 2;
          // The last two bytes are the sum, low byte first. FF 00 is 255 and becomes 256, sent as
          // 00 01; adding one makes it wrong for any sum, as 0xFFFF wraps to 0.
          const auto sum = static_cast<std::uint16_t>((bytes[at] | bytes[at + 1] << 8) + 1);
          bytes[at] = static_cast<std::uint8_t>(sum & 0xFF);
          bytes[at + 1] = static_cast<std::uint8_t>(sum >> 8);
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
      case StepFault::CutMidPacket:
        // Half is rounded down: of a 7-byte packet 3 bytes go out, and the rest of the reply is
        // dropped.
        out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
        goes_on = false;
        break;
      case StepFault::Refuse:
        AppendPacket(out, info_.calc_id, OutPacket::Ack(1), faults.ack_command);
        goes_on = false;
        break;
    }
    if (!goes_on) break;
  }
  // An exchange silenced at its first packet has nothing to send, so the delays and the line are
  // skipped.
  if (out.empty()) return goes_on;

  std::chrono::nanoseconds byte_time;
  {
    std::lock_guard lock(mutex_);
    byte_time = ByteTime(faults);
  }
  if (faults.reply_delay_ms > 0 &&
      !PauseUntil(SteadyClock::now() + std::chrono::milliseconds(faults.reply_delay_ms), session.stop)) {
    return false;
  }
  if (faults.junk_reply_ms > 0) {
    // The noise takes the place of the reply, so the exchange ends whatever the PC makes of it.
    SendJunk(session.link, std::chrono::milliseconds(faults.junk_reply_ms), session.stop);
    return false;
  }

  if (pause_at) {
    const auto split = out.begin() + static_cast<std::ptrdiff_t>(*pause_at);
    if (!SendPaced(session.link, Bytes(out.begin(), split), *pause_at, byte_time, session.stop)) return false;
    // Visible to other threads for the length of the pause, and cleared before the result is
    // looked at, so a stop does not leave it set.
    pausing_.store(true);
    const bool paused = PauseUntil(SteadyClock::now() + pause, session.stop);
    pausing_.store(false);
    if (!paused) return false;
    // What was sent is removed, so the cut-off limits below count from after the pause.
    out.erase(out.begin(), split);
  }

  // Negative limits are switched off. With a limit of 3 bytes and 4 bits, three bytes go out whole
  // and then 4 bits of the fourth; with the bit limit alone, the very first byte is cut.
  std::size_t whole = out.size();
  if (faults.truncate_reply_after >= 0) {
    whole = std::min(whole, static_cast<std::size_t>(faults.truncate_reply_after));
  } else if (faults.stop_after_bits >= 0) {
    whole = 0;
  }
  if (!SendPaced(session.link, out, whole, byte_time, session.stop)) return false;
  // A limit at or beyond the reply's length cuts nothing, and the exchange goes on as usual.
  if (whole == out.size()) return goes_on;
  if (faults.stop_after_bits >= 0) {
    // The cut byte keeps its place in the pacing too. Without whole bytes ahead of it there is
    // nothing to wait for.
    if (byte_time.count() > 0 && whole > 0 && !PauseUntil(SteadyClock::now() + byte_time, session.stop)) {
      return false;
    }
    session.link.SendBits(out[whole], faults.stop_after_bits);
  }
  return false;
}

void VirtualTi92::SendUnsolicited(CalcLink& link, std::stop_token stop) {
  for (;;) {
    Bytes bytes;
    std::chrono::nanoseconds byte_time;
    {
      std::lock_guard lock(mutex_);
      // Sends until the queue is empty, taking the lock only to fetch the next entry, so more can
      // be queued meanwhile.
      if (unsolicited_.empty()) return;
      bytes = std::move(unsolicited_.front());
      unsolicited_.pop_front();
      byte_time = ByteTime(faults_);
    }
    // What the PC does not take is lost, as it would be on a real line.
    SendPaced(link, bytes, bytes.size(), byte_time, stop);
    if (stop.stop_requested()) return;
  }
}

bool VirtualTi92::SendPaced(CalcLink& link, const Bytes& bytes, std::size_t count,
                            std::chrono::nanoseconds byte_time, std::stop_token stop) {
  const auto start = SteadyClock::now();
  for (std::size_t i = 0; i < count; ++i) {
    // Against the start time, so the rate holds even when one sleep runs long.
    if (byte_time.count() > 0 && i > 0) {
      // At 9600 baud byte 100 is due about 104.17 ms after the start; the first goes out at once.
      const auto due = start + std::chrono::duration_cast<SteadyClock::duration>(
                                   byte_time * static_cast<std::int64_t>(i));
      if (!PauseUntil(due, stop)) return false;
    }
    // False means that a stop came or the line did not take the byte. Only bytes taken are
    // counted.
    if (stop.stop_requested() || !link.SendByte(bytes[i])) return false;
    sent_bytes_.fetch_add(1);
  }
  return true;
}

void VirtualTi92::SendJunk(CalcLink& link, std::chrono::milliseconds duration,
                           std::stop_token stop) {
  const auto start = SteadyClock::now();
  const auto end = start + duration;
  // A fixed start value gives the same noise in every call, so a run can be repeated. The unsigned
  // arithmetic wraps by design.
  std::uint32_t noise = 0x2545F491u;
  for (std::int64_t i = 0;; ++i) {
    const auto due = start + std::chrono::duration_cast<SteadyClock::duration>(kByteTime9600 * i);
    // Byte i is due at i times 1.041667 ms, and none starts at or after the end: 100 ms of junk is
    // 96 bytes.
    if (due >= end || !PauseUntil(due, stop)) return;
    noise = noise * 1103515245u + 12345u;
    auto byte = static_cast<std::uint8_t>(noise >> 16);
    // The calculator's own id opens its packets, so it is replaced by the next value to keep the
    // noise from looking like the start of one.
    if (byte == info_.calc_id) byte = static_cast<std::uint8_t>(byte + 1);
    if (!link.SendByte(byte)) return;
  }
}

bool VirtualTi92::PauseUntil(SteadyClock::time_point until, std::stop_token stop) {
  if (SteadyClock::now() >= until) return !stop.stop_requested();
  std::unique_lock lock(mutex_);
  // The condition is constantly false, so only the deadline or a stop ends the wait. The lock is
  // released while it sleeps, so other threads can still reach the state.
  pause_.wait_until(lock, stop, until, [] { return false; });
  return !stop.stop_requested();
}

// The link and the calculator are held by reference and must outlive this object. The thread
// starts in the initialiser, so serving begins at once.
SimCalculator::SimCalculator(CalcLink& link, VirtualTi92& calculator)
    : link_(link),
      thread_([&link, &calculator](std::stop_token stop) { calculator.Serve(link, stop); }) {}

SimCalculator::~SimCalculator() {
  thread_.request_stop();
  // Wakes a byte exchange waiting inside the link, so the join does not have to sit out its
  // time-outs. After the join nothing here uses the link or the calculator any more.
  link_.RequestStop();
  thread_.join();
}

}  // namespace vantora::sim
