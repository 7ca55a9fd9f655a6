// The PC side of the sending exchanges: any file (read by the senders' own layout readers)
// sent to a calculator that answers anything. Each ends in a result or a reported error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "file_kinds.h"
#include "files/temp_receive_files.h"
#include "fuzz_support.h"
#include "link/exceptions.h"
#include "link_setup.h"
#include "protocol/backup_send.h"
#include "protocol/send_job.h"
#include "protocol/transfer.h"
#include "protocol/variable_send.h"

using namespace vantora;
using fuzz::Text;

namespace {

class FixedLibraryQuestion final : public LibraryQuestion {
 public:
  explicit FixedLibraryQuestion(int answer) : answer_(answer) {}
  int AskFargoLibraries(const std::string&) override { return answer_; }

 private:
  int answer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input({data, size});
  const std::uint8_t exchange = input.Byte() % 3;
  const std::uint8_t flags = input.Byte();
  const std::uint8_t abort_pump = input.Byte();
  const std::string name = fuzz::FileNameFor(input.Byte());
  const auto file = fuzz::WriteScratchFile(name, input.Take(input.Word()));

  fuzz::ExchangeRig rig(input.Rest(), (flags & 1) != 0, abort_pump);
  TransferContext& context = rig.context;
  const std::string outcome = rig.Outcome([&]() -> std::string {
    switch (exchange) {
      case 0: {
        TransferModeScope busy(context);
        return Text(Send92g(context, file, 0));
      }
      case 1: {
        TransferModeScope busy(context);
        return Text(SendBackup(context, file, 0));
      }
      default: {
        static constexpr int kAnswers[] = {1, 2, 11, 12, 21, 22};
        FixedLibraryQuestion question(kAnswers[(flags >> 1) % 6]);
        SendJobSettings settings;
        settings.autocollect_libraries = (flags & 0x10) != 0;
        // Libraries are looked for beside the file, so a program may find itself or its neighbours.
        settings.fargo1_library_dir = fuzz::ScratchFolder().string() + "/";
        settings.fargo2_library_dir = settings.fargo1_library_dir;
        settings.temp_folder = fuzz::ScratchFolder();
        settings.save.temp = TempFilesIn(fuzz::ScratchFolder());
        return Text(SendFileList(context, settings, question, {file}).All());
      }
    }
  });
  fuzz::Trace(exchange, outcome, rig.port->BytesSent(), size);
  return 0;
}
