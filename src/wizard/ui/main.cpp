// vantora: moves data between the PC and a TI-92 over the link cable, as a wizard.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "settings/user_paths.h"
#include "sim/demo_content.h"
#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"
#include "version.h"
#include "desktop/program_icon.h"
#include "wizard/command_line.h"
#include "wizard/file_associations.h"
#include "wizard/ui/main_window.h"
#include "wizard/ui/page_shots.h"
#include "wizard/web_address.h"

namespace {

// The --page-shots option that main() takes out of the arguments itself is deliberately absent
// from this text.
constexpr const char* kUsage =
    "Usage: vantora [--demo] [--help] [--version] [--] [SEND|CONVERT|EXIT|VIEW] [FILE...]\n"
    "\n"
    "Moves data between this computer and a TI-92 over the link cable chosen in the settings.\n"
    "  --demo     use a virtual TI-92 for this run instead of the cable; the stored settings\n"
    "             stay as they are\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "  SEND FILE      send FILE to the calculator\n"
    "  CONVERT FILE [TARGET]  convert a text file into a TI-92 text variable file\n"
    "  EXIT           end the program after the task\n"
    "  VIEW [FILE]    start without a task: FILE is not sent\n"
    "  --             ends the options: a file named \"-x\" comes after it\n";

// The virtual TI-92 of a demo run, on a pseudo-terminal, serving until the program ends.
struct DemoCalculator {
  DemoCalculator() { vantora::sim::LoadDemoContent(calculator); }
  vantora::sim::VirtualTi92 calculator;
  vantora::sim::PtyLink pty;
  // Declared last because members are built in order: pty and calculator are complete when they
  // are passed in here, and the server is destroyed before either of them.
  vantora::sim::SimCalculator server{pty, calculator};
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A hidden option for the screenshot script: --page-shots DIR.
  QString page_shots;
  // The option and its folder leave the list before the ordinary parsing, so {"--page-shots",
  // "out", "VIEW"} becomes {"VIEW"}. Without a folder after it, the option stays in the list and
  // is parsed like the other arguments.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--page-shots" && i + 1 < args.size()) {
      page_shots = QString::fromStdString(args[i + 1]);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  }
  const vantora::SplitCommandLine split = vantora::TakeProgramOptions(args);
  // Checked ahead of help and version, so an unknown option ends the run with status 2 even beside
  // --help. Only the first one is named.
  if (!split.unknown_options.empty()) {
    std::fprintf(stderr, "vantora: unknown option \"%s\"\nTry 'vantora --help'.\n",
                 split.unknown_options.front().c_str());
    return 2;
  }
  if (split.options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (split.options.version) {
    std::printf("vantora %s\n", vantora::kVersion);
    return 0;
  }

  // Created after the exits above, so usage, version and option errors need no display. It has to
  // outlive the try block, because the error box in the handler still needs it.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantora"));
  try {
    // Declared before the form so that it is destroyed after it: the virtual calculator outlasts
    // the window that talks to it. It stays null in an ordinary run.
    std::unique_ptr<DemoCalculator> demo;
    // Page shots imply the demo, even without --demo.
    const bool run_demo = split.options.demo || !page_shots.isEmpty();
    if (run_demo) demo = std::make_unique<DemoCalculator>();

    vantora::StartupEnvironment environment;
    environment.arguments = split.arguments;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      environment.screen = {screen->size().width(), screen->size().height()};
    }
    environment.settings_file = vantora::SettingsFilePath();
    environment.own_folder = vantora::EnsureUserDataFolder();
    environment.documents_folder = vantora::DocumentsFolder();
    environment.associations = vantora::UserAssociationPaths();
    // Set before the two SharedDataFolder calls below, which derive their folder from it.
    environment.program_path = QCoreApplication::applicationFilePath().toStdString();
    vantora::UseProgramIcon(QStringLiteral("vantora"),
                            QString::fromStdString(vantora::SharedDataFolder(environment.program_path).string()));
    // The help and info pages that ship beside the program.
    environment.default_website = vantora::LocalWebsite(vantora::SharedDataFolder(environment.program_path));
    if (demo) environment.serial_device_for_run = demo->pty.SlavePath();

    // The page shots run unattended, so they go without the splash.
    vantora::TForm1 form(std::move(environment),
                         page_shots.isEmpty() ? vantora::StartupSplash::Show : vantora::StartupSplash::Skip);
    // The form's constructor sets the plain title, so the demo title has to come after it.
    if (demo) form.setWindowTitle(QStringLiteral("Vantora - demo with a virtual TI-92"));
    form.show();
    if (!page_shots.isEmpty()) {
      const int written = vantora::SavePageShots(form, page_shots);
      std::printf("%d page pictures written to %s\n", written, page_shots.toLocal8Bit().constData());
      return written > 0 ? 0 : 1;
    }
    // Quitting affects only a running event loop, so an end requested before exec() would be lost
    // without this check.
    if (form.EndRequested()) return 0;
    return QApplication::exec();
  } catch (const std::exception& error) {
    // The form and the demo are already destroyed by the time this runs, so the box has no parent
    // window.
    QMessageBox::critical(nullptr, QStringLiteral("Vantora"), vantora::MessageText(error.what()));
    return 1;
  }
}
