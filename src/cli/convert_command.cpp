#include "cli/convert_command.h"

#include "cli/private_temp_files.h"

#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "cli/console_host.h"
#include "cli/console_view.h"
#include "cli/receive_commands.h"
#include "files/file_family.h"
#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "files/text_conversion.h"
#include "link/tti92.h"
#include "protocol/transfer.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

struct ConvertArgs {
  std::string source;
  std::string dest;
  std::optional<std::string> comment;
  bool replace_unknown = false;
};

ConvertArgs ParseConvertArgs(const std::vector<std::string>& args) {
  ConvertArgs parsed;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--comment") {
      if (i + 1 >= args.size()) throw CommandUsageError{"--comment needs a value."};
      parsed.comment = args[++i];
    } else if (arg == "--replace-unknown") {
      parsed.replace_unknown = true;
    } else if (arg.starts_with("-")) {
      throw CommandUsageError{"Unexpected argument \"" + arg + "\"."};
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) throw CommandUsageError{"Name the text file to convert and the .92t file to write."};
  if (files[0].empty() || files[1].empty()) throw CommandUsageError{"A file name is empty."};
  parsed.source = files[0];
  parsed.dest = files[1];
  return parsed;
}

}  // namespace

const char* ConvertCommandUsage() {
  return "  convert SRC DEST [--comment TEXT] [--replace-unknown]\n"
         "                     convert the text file SRC (UTF-8, or UTF-16 with a byte-order mark)\n"
         "                     into a calculator's text file DEST: .89t, .9xt or .v2t make the\n"
         "                     model's own, anything else a TI-92 text file; the variable is named\n"
         "                     after DEST. Characters the calculator does not have are listed and\n"
         "                     nothing is written, unless --replace-unknown writes \"?\" in their\n"
         "                     place; control characters (tab ...) are left out and named. DEST may\n"
         "                     not be SRC itself\n";
}

int RunConvert(std::ostream& out, std::ostream& err, const std::vector<std::string>& args) {
  const ConvertArgs parsed = ParseConvertArgs(args);
  // The report is held back until it is known whether it tells of success.
  std::ostringstream report;
  ConvertResult result = ConvertResult::Failed;
  {
    ConsoleHost host(err);
    TTI92 link(host);  // never opened: a conversion needs no cable
    ConsoleView view(report, false, parsed.comment);
    TransferContext context{link, view, host};
    PrivateTempFiles temp;
    // The target's extension says whose text file it becomes (".89t" a TI-89's); the TI-92's otherwise.
    const FileFamily family =
        FamilyOfExtension(std::filesystem::path(parsed.dest).extension().string()).value_or(FileFamily::Ti92);
    const FileSaveSettings settings{true, temp.Paths(), family};
    NoConvertProgress progress(parsed.replace_unknown);
    // As the convert page does: the comment is asked on the target just before converting.
    const std::string comment = AskComment(view, parsed.dest, std::time(nullptr));
    // The variable takes the name of the file the person named, as the window's convert does.
    result = Txtto92g(context, settings, progress, parsed.source, parsed.dest, comment, {}, TextNameFrom::Dest);
  }
  const bool written = result == ConvertResult::Written;
  (written ? out : err) << report.str();
  if (result == ConvertResult::Refused) err << "Give --replace-unknown to write \"?\" in their place.\n";
  return written ? 0 : 1;
}

}  // namespace vantora
