/*
 * Shows the one variable of a calculator file: text goes to the output stream, a picture into an
 * image file. Arguments are parsed outside the try block, so a usage error leaves RunView as an
 * exception, while a std::exception from reading or writing becomes a line on err and status 1.
 * The variable's type then decides whether an image name is refused (text) or required (picture).
 */
#include "cli/view_command.h"

#include <exception>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/escaped_text.h"
#include "cli/picture_file.h"
#include "cli/receive_commands.h"
#include "files/variable_view.h"

namespace vantora {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

struct ViewArgs {
  std::string file;
  std::optional<std::string> image;
};

// The file and -o may come in either order, so the checks for a missing or empty name wait until
// the loop has seen every argument.
ViewArgs ParseViewArgs(const std::vector<std::string>& args) {
  ViewArgs parsed;
  bool have_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-o" || arg == "--output") {
      if (i + 1 >= args.size()) throw CommandUsageError{arg + " needs a value."};
      if (parsed.image) throw CommandUsageError{"Name only one image to write."};
      // The increment steps over the value, so the loop does not take it for the file. The value
      // is not examined: in "-o -x" the image is named -x.
      parsed.image = args[++i];
    } else if (arg.starts_with("-")) {
      throw CommandUsageError{"Unexpected argument \"" + arg + "\"."};
    } else if (have_file) {
      throw CommandUsageError{"view shows one file at a time."};
    } else {
      parsed.file = arg;
      have_file = true;
    }
  }
  if (!have_file || parsed.file.empty()) throw CommandUsageError{"Name the TI-92 file to view."};
  if (parsed.image && parsed.image->empty()) throw CommandUsageError{"-o needs a file name."};
  return parsed;
}

// Each line begins with the editor's mode byte, a space on an ordinary line: that space is
// not the text's. The text's last line break leaves an empty piece after it, which is no line.
void PrintTextLines(std::ostream& out, const std::vector<std::string>& lines) {
  // Takes off one space at most: two spaces and an A print as one space and an A. A line that
  // begins with any other byte keeps it.
  const auto without_mode = [](std::string_view line) { return line.starts_with(' ') ? line.substr(1) : line; };
  // For the two lines " A" and " " the count falls to 1 and only A is printed. Just one empty line
  // is dropped, so blank lines before it are still printed.
  std::size_t count = lines.size();
  // A text that ends with a line break ends with an empty line, bar its mode space.
  if (count > 0 && without_mode(lines.back()).empty()) --count;
  for (std::size_t i = 0; i < count; ++i) out << EscapedCalcTextLine(without_mode(lines[i])) << '\n';
}

}  // namespace

const char* ViewCommandUsage() {
  return "  view FILE [-o IMAGE]   show the text or picture variable of a TI-92 file: a text\n"
         "                         variable's lines are printed; a picture variable is written\n"
         "                         to IMAGE (.bmp or .png)\n";
}

int RunView(std::ostream& out, std::ostream& err, const std::vector<std::string>& args) {
  const ViewArgs parsed = ParseViewArgs(args);
  try {
    const std::optional<VariableView> view = ReadSingleFileVariable(parsed.file);
    if (!view) {
      err << kSeveralVariablesMessage << '\n';
      return kFailed;
    }
    if (view->type == kTextVariableType) {
      if (parsed.image) {
        err << '"' << EscapedFileName(parsed.file) << "\" holds the text variable " << EscapedCalcName(view->name)
            << ", which is printed, not written as an image; leave out -o.\n";
        return kFailed;
      }
      PrintTextLines(out, view->lines);
      return kOk;
    }
    // Whatever is not text is handled as a picture from here on.
    if (!parsed.image) {
      err << '"' << EscapedFileName(parsed.file) << "\" holds the picture variable " << EscapedCalcName(view->name) << " ("
          << view->picture.Width() << " x " << view->picture.Height()
          << " pixels); name the image to write with -o IMAGE (.bmp or .png).\n";
      return kFailed;
    }
    WritePictureFile(view->picture, *parsed.image);
    out << "The picture " << EscapedCalcName(view->name) << " (" << view->picture.Width() << " x " << view->picture.Height()
        << " pixels) was written to " << EscapedFileName(*parsed.image) << ".\n";
    return kOk;
  } catch (const std::exception& error) {
    err << TerminalText(error.what()) << '\n';
    return kFailed;
  }
}

}  // namespace vantora
