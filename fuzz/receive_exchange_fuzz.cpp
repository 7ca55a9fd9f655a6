// The PC side of every exchange that reads from the calculator, fed whatever a hostile
// calculator sends. Each ends in a result or one of the link's errors.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "files/temp_receive_files.h"
#include "fuzz_support.h"
#include "link/exceptions.h"
#include "link_setup.h"
#include "protocol/backup_receive.h"
#include "protocol/directory_listing.h"
#include "protocol/remote_keypad.h"
#include "protocol/screen_picture.h"
#include "protocol/screenshot_receive.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"

using namespace vantora;
using fuzz::Text;

namespace {

class NullKeypadView final : public RemoteKeypadView {
 public:
  void SetStatusText(const std::string&) override {}
  void HideWindow() override {}
  void KeyRefused(std::uint16_t) override {}
};

// A count byte of 0 means no job at all, while 4 gives a job that is present but empty, since only
// count % 4 rows are read. Once the input runs out, the remaining rows get an empty name, type 0
// and size "0".
std::optional<std::vector<VariableRow>> ReadJob(fuzz::InputReader& input) {
  const std::uint8_t count = input.Byte();
  if (count == 0) return std::nullopt;
  std::vector<VariableRow> rows;
  for (int i = 0; i < count % 4; ++i) {
    VariableRow row;
    for (const std::uint8_t c : input.Take(input.Byte() % 20)) row.name.push_back(static_cast<char>(c));
    row.type = input.Byte();
    row.size = std::to_string(input.Word());
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// The first three bytes pick the exchange, the flags and the pump that aborts. Exchange 1 then
// reads its job, and whatever is left becomes the calculator's stream, so the job has to be read
// before the rig takes Rest().
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input({data, size});
  const std::uint8_t exchange = input.Byte() % 7;
  const std::uint8_t flags = input.Byte();
  const std::uint8_t abort_pump = input.Byte();
  const auto job = exchange == 1 ? ReadJob(input) : std::nullopt;

  fuzz::ExchangeRig rig(input.Rest(), (flags & 1) != 0, abort_pump);
  TransferContext& context = rig.context;
  const TempFilePaths temp = TempFilesIn(fuzz::ScratchFolder());
  // Outcome turns only the link's own Exception into text. Any other exception leaves this
  // function and the fuzzer reports it as a crash.
  const std::string outcome = rig.Outcome([&]() -> std::string {
    switch (exchange) {
      case 0:
        return Text(FetchDirectoryList(context));
      case 1:
        return Text(ReceiveAll(context, temp, job).All());
      case 2: {
        // Asked for as a text, as the seeds' replies announce; other types take the refusing path.
        constexpr std::uint8_t kAskedType = 0x0B;
        ReceiveJobProgress progress;
        return Text(ReceiveVariable(context, temp, true, (flags & 2) ? "main\\kept" : "", kAskedType, 0, progress));
      }
      case 3:
        return "ROM " + GetRomVer(context);
      case 4:
        return Text(ReceiveBackup(context, temp));
      case 5: {
        ScreenPicture picture;
        return "screenshot " + std::to_string(static_cast<int>(ReceiveScreenshot(context, picture)));
      }
      default: {
        TtiKeyLink keys(rig.link);
        NullKeypadView keypad_view;
        RemoteKeypad keypad(keys, rig.host, keypad_view);
        keypad.Show();
        // The low four flag bits give 1 to 16 keys: flags 3 sends four, 0x100 to 0x103. Bit 0 also
        // sets the host's Yes or No answer, so the two choices are not independent.
        for (int i = 0; i < 1 + (flags & 15); ++i) {
          (void)keypad.AddKey(static_cast<std::uint16_t>(0x100 + i));
        }
        return "false";
      }
    }
  });
  fuzz::Trace(exchange, outcome, rig.port->BytesSent(), size);
  // Whatever the calculator sent, the received items still read as records.
  const auto records = ReadTempIndex(temp);
  // The data is read only to exercise the reader on what the exchange left; its content is not
  // compared with anything.
  const auto bytes = ReadTempData(temp);
  for (const TempIndexRecord& record : records) {
    // abort makes the fuzzer keep the input as a finding, where a plain return would hide the
    // broken record.
    if (record.name.size() > kTempNameCapacity) std::abort();
  }
  (void)bytes;
  return 0;
}
