#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "files/temp_receive_files.h"
#include "support/child_process.h"
#include "support/recording_wizard_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "wizard/wizard.h"

namespace vantora::test {

// A wizard on a recording window, attached to a virtual calculator (a TI-92 unless another
// model is chosen) on the chosen cable, with its folders in a scratch folder and a virtual clock.
class WizardFixture {
 public:
  explicit WizardFixture(Cable cable = Cable::Serial, sim::CalcModel model = sim::CalcModel::Ti92)
      : cable_(cable, host, model) {
    host.real_sleep = false;
    // The parallel handshake counts its budget on the clock in many small polls, so it needs the
    // real one; the serial link waits on its descriptor and runs on a virtual clock, which makes
    // the wizard's one-second grace instant.
    host.tick_step = cable == Cable::Serial ? 5 : 0;
    calc().SetPacketTimeout(std::chrono::milliseconds(400));
    if (cable_.parallel() != nullptr) cable_.parallel()->SetHandshakeTimeout(std::chrono::milliseconds(300));
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(lib1);
    std::filesystem::create_directories(lib2);
    WizardOptions options;
    options.own_folder = own;
    options.temp = TempFilesIn(own);
    options.fargo1_library_dir = lib1.string() + "/";
    options.fargo2_library_dir = lib2.string() + "/";
    options.history = {files.string() + "/", "", "", "", ""};
    options.website = "file:///site";
    wizard = std::make_unique<Wizard>(cable_.link(), host, view, options);
    wizard->Start();
  }

  sim::VirtualTi92& calc() { return cable_.calculator(); }
  TTI92& link() { return cable_.link(); }

  ScriptedHost host;
  RecordingWizardView view;
  ScratchDir scratch;
  std::filesystem::path own = std::filesystem::path(scratch.path()) / "own";
  std::filesystem::path files = std::filesystem::path(scratch.path()) / "files";
  std::filesystem::path lib1 = std::filesystem::path(scratch.path()) / "fargo1";
  std::filesystem::path lib2 = std::filesystem::path(scratch.path()) / "fargo2";

 private:
  SimCable cable_;

 public:
  std::unique_ptr<Wizard> wizard;
};

}  // namespace vantora::test
