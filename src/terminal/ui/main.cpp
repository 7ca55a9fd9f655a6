// kestrel: a byte terminal to the TI-92 over the link cable.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "terminal/ui/kestrel_demo.h"
#include "terminal/ui/kestrel_form.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"
#include "terminal/terminal_settings.h"
#include "desktop/qt_host.h"
#include "version.h"
#include "desktop/program_icon.h"

namespace {

constexpr const char* kUsage =
    "Usage: kestrel [--demo] [--help] [--version]\n"
    "\n"
    "A byte terminal to the TI-92 over the link cable chosen in Vantora's settings.\n"
    "  --demo     use a virtual TI-92 for this run instead of the cable: it echoes what\n"
    "             is typed, and runs \"romdump1\" for the speed test\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

// Arguments are checked before QApplication exists, so the help, the version and a usage error
// need no display. They are taken from left to right and the first one that ends the run wins:
// "--help x" prints the help and returns 0 without looking at "x". A usage error returns 2, an
// exception caught below returns 1.
int main(int argc, char** argv) {
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      demo = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kestrel %s\n", vantora::kVersion);
      return 0;
    } else {
      // One line, so that what is wrong stays in sight.
      const bool option = argv[i][0] == '-';
      // "-x" is reported as an unknown option, "x" as an unexpected argument with the added hint.
      std::fprintf(stderr, "kestrel: %s \"%s\"%s\nTry 'kestrel --help'.\n", option ? "unknown option" : "unexpected argument",
                   argv[i], option ? "" : "; kestrel takes options only");
      return 2;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrel"));
  // Its data folder is Vantora's: share/vantora beside the bin folder.
  vantora::UseProgramIcon(QStringLiteral("kestrel"),
                          QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vantora"));
  try {
    // Declared before the form so that it is destroyed after it: the form holds a plain pointer to
    // it and has its port open on the demo's pseudo-terminal.
    std::unique_ptr<vantora::kestrel::KestrelDemo> calculator;
    std::optional<vantora::TerminalSettings> settings;
    if (demo) {
      calculator = std::make_unique<vantora::kestrel::KestrelDemo>();
      settings = calculator->Settings();
    } else {
      // Unusable stored values do not stop the start; each is reported on stderr with its
      // replacement.
      settings = vantora::ReadTerminalSettings(vantora::IniStore(vantora::SettingsFilePath()));
      for (const std::string& problem : settings->problems) std::fprintf(stderr, "kestrel: %s\n", problem.c_str());
    }
    vantora::kestrel::TForm1 form(settings);
    if (calculator) form.Session().SetSpeedTestObserver(calculator.get());
    form.show();
    return QApplication::exec();
  } catch (const std::exception& error) {
    // No parent window: the form was already destroyed when the exception left the try block.
    QMessageBox::critical(nullptr, QStringLiteral("Kestrel"), vantora::MessageText(error.what()));
    return 1;
  }
}
