// Kestrel's status bar names Vantora's Model setting: Kestrel itself sends nothing to ask the
// calculator, which would put packets into the terminal session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording_terminal_view.h"
#include "settings/ini_store.h"
#include "sim/pty_link.h"
#include "sim/terminal_calculator.h"
#include "support/child_process.h"
#include "support/scripted_host.h"
#include "terminal/kestrel_terminal.h"
#include "terminal/terminal_settings.h"

namespace vantora {
namespace {

// Each case writes a fresh settings file, reads it back through ReadTerminalSettings and checks
// both the panel text and the list of problems, so a fallback to automatic is told apart from a
// chosen one.
TEST(KestrelModelStatus, ShowsTheStoredSettingAndNamesAnUnusableOne) {
  test::ScratchDir scratch;
  const auto ini = std::filesystem::path(scratch.path()) / "vantora.ini";
  struct Case {
    // Null leaves the Model line out of the file, while "" writes "Model=" with nothing after it.
    const char* stored;  // nullptr: no value
    const char* status;
    bool problem;
  };
  // Spaces around a value are dropped, so " ti89 " is the TI-89, but letter case counts: "TI89" is
  // refused just as "ti83" is.
  const std::vector<Case> cases{
      {nullptr, "Model: automatic", false},
      {"auto", "Model: automatic", false},
      {"ti92", "Model: TI-92", false},
      {"ti92p", "Model: TI-92 Plus", false},
      {"v200", "Model: Voyage 200", false},
      {"ti89", "Model: TI-89", false},
      {"ti89t", "Model: TI-89 Titanium", false},
      {" ti89 ", "Model: TI-89", false},
      {"", "Model: automatic", false},  // an empty value is its default, without a word
      {"ti83", "Model: automatic", true},
      {"TI89", "Model: automatic", true},
  };
  for (const Case& c : cases) {
    std::ofstream out(ini);
    out << "[Settings]\nCabletype=1\n";
    if (c.stored != nullptr) out << "Model=" << c.stored << "\n";
    // Closing flushes the text before IniStore reads it. The next case's ofstream truncates the
    // file, so no case sees an earlier Model line.
    out.close();
    const TerminalSettings read = ReadTerminalSettings(IniStore(ini));
    const std::string stored = c.stored == nullptr ? "(none)" : c.stored;
    EXPECT_EQ(ModelStatusText(read), c.status) << stored;
    if (c.problem) {
      // The whole list is compared, so a bad Model must give exactly one problem.
      EXPECT_EQ(read.problems, std::vector<std::string>{"\"Model\" in " + ini.string() + " is \"" + stored +
                                                        "\"; using automatic."});
    } else {
      EXPECT_TRUE(read.problems.empty()) << stored;
    }
  }
}

TEST(KestrelModelStatus, StartShowsItBesideTheCableWithoutTalkingToTheCalculator) {
  test::ScriptedHost host;
  test::RecordingTerminalView view;
  // Declared ahead of the calculator that is built on it, and so destroyed after it.
  sim::PtyLink pty;
  sim::TerminalCalculator calculator{pty};
  KestrelTerminal terminal{host, view};
  TerminalSettings settings;
  settings.serial_device = pty.SlavePath();
  settings.model = "v200";
  terminal.Start(settings);
  EXPECT_EQ(view.statuses[kModelPanel], std::vector<std::string>{"Model: Voyage 200"});
  EXPECT_EQ(view.statuses[kCablePanel].size(), 1u);
  // Received is read only after Close, so the check covers ending the session too.
  terminal.Close();
  EXPECT_TRUE(calculator.Received().empty()) << "no byte went to the calculator";
}

}  // namespace
}  // namespace vantora
