// vantora-cli with a Flash model of the family: the long listing, files in the model's family,
// and the group backup with its restore.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/cli_against_vti92.h"
#include "files/classify_fixtures.h"
#include "files/file_family.h"
#include "files/flash_file.h"

namespace vantora {
namespace {

std::string Head(const std::string& path, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  return bytes.substr(0, size);
}

class CliFamily : public CliAgainstVti92 {
 protected:
  // A TI-89 holding main\notes archived, main\pw locked and main\free as it is; the data of
  // each ends with the text's tag (0xE0), by which the calculator types a variable sent archived.
  void StartTi89() {
    const test::FileBytes data{'h', 'i', 0xE0};
    const std::string file = dir_.path() + "/held.89g";
    const test::FileBytes bytes = test::Signed(
        test::Ti92File({{"main", 0x1F}, {"notes", 0x0B, 3}, {"pw", 0x0B, 1}, {"free", 0x0B, 0}}, data), "**TI89**");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    StartVti92({"--model", "ti89", "--load", file});
  }
  test::RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", link_path(), "--model", "ti89"});
    return test::RunProgram(VANTORA_CLI_PATH, args, Env());
  }
};

TEST_F(CliFamily, TheLongListingNamesAttributes) {
  StartTi89();
  const auto plain = Cli({"dir"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "main\\notes\ttext\t5\nmain\\pw\ttext\t5\nmain\\free\ttext\t5\n");
  const auto long_listing = Cli({"dir", "--long"});
  EXPECT_EQ(long_listing.status, 0) << long_listing.err;
  EXPECT_EQ(long_listing.out, "main\\notes\ttext\t5\tarchived\nmain\\pw\ttext\t5\tlocked\nmain\\free\ttext\t5\t-\n");
  EXPECT_EQ(Cli({"dir", "--wide"}).status, 2);
}

// What arrives from a TI-89 is a TI-89 file, the archived flag kept in its entry.
TEST_F(CliFamily, AReceivedVariableIsTheModelsFile) {
  StartTi89();
  const std::string out = dir_.path() + "/notes.89t";
  const auto get = Cli({"get", "main\\notes", "-o", out});
  ASSERT_EQ(get.status, 0) << get.err;
  const std::string bytes = Head(out, 0x4C);
  ASSERT_EQ(bytes.size(), 0x4Cu);
  EXPECT_EQ(bytes.substr(0, 8), "**TI89**");
  EXPECT_EQ(bytes.substr(0x40, 5), std::string("notes", 5));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0x48]), 0x0B);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0x49]), 3);
}

// The backup is every variable in a group file; restoring it asks first, can save what the
// calculator holds, erases it and puts the backup back as it was.
TEST_F(CliFamily, ABackupIsRestoredAfterTheCalculatorIsErased) {
  StartTi89();
  const std::string backup = dir_.path() + "/all.89g";
  const auto saved = Cli({"backup", "-o", backup});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(Head(backup, 8), "**TI89**");
  const auto listed = Cli({"dir", "--long"});

  const auto unasked = Cli({"restore", backup});
  EXPECT_EQ(unasked.status, 2);
  EXPECT_NE(unasked.err.find("Restoring erases everything on the calculator first: give --yes to go on"),
            std::string::npos)
      << unasked.err;

  const std::string keep = dir_.path() + "/before.89g";
  const auto restored = Cli({"restore", backup, "--yes", "--save-first", keep});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_NE(restored.err.find("The calculator's memory was erased."), std::string::npos) << restored.err;
  EXPECT_EQ(Head(keep, 8), "**TI89**");
  EXPECT_EQ(Cli({"dir", "--long"}).out, listed.out);
}

// A restore takes a backup of the model's family and nothing else, and checks all of it before
// the erase: whatever is refused leaves the calculator as it was.
TEST_F(CliFamily, OnlyABackupThatPassesEveryCheckErasesTheCalculator) {
  StartTi89();
  const auto held = Cli({"dir", "--long"});
  ASSERT_EQ(held.status, 0) << held.err;
  const auto write = [&](const std::string& name, const test::FileBytes& bytes) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  const auto ti89 = [](std::vector<test::FixtureEntry> entries) {
    return test::Signed(test::Ti92File(entries, {'o', 'k', 0x0B}), "**TI89**");
  };
  const std::string app = dir_.path() + "/app.89k";
  std::vector<std::uint8_t> app_data(100, 0x33);
  app_data[0] = kFlashApplicationDataStart;
  WriteFlashFile(app, {FlashPart{{"chem", 1, 2, kFlashDeviceTi89, kFlashApplication, 0, 0}, app_data}});
  struct Row {
    std::string file;
    std::string reason;
  };
  const std::vector<Row> rows{
      {write("f.txt", {'p', 'r', 'i', 'c', 'e', ' ', '5', ' ', 0xE2, 0x82, 0xAC, '\n'}), "it is not a backup"},
      {write("plain.txt", {'h', 'i', '\n'}), "it is not a backup"},
      {app, "it is not a backup"},
      {write("one.89t", test::Signed(test::SingleFile(0x0B, {'o', 'k', 0x0B}), "**TI89**")), "it is not a backup"},
      {write("folders.89g", ti89({{"main", 0x1F}, {"other", 0x1F}})), "it holds folders only, no variable"},
      {write("none.89g", ti89({})), "it holds no entries at all"},
      {write("names.89g", ti89({{"main", 0x1F}, {"", 0x0B}, {"a\\b", 0x0B}})), "its entry 2 has no name"},
      {write("slash.89g", ti89({{"main", 0x1F}, {"a\\b", 0x0B}})), "has a backslash in its name"},
      {write("ti92.92g", test::Ti92File({{"main", 0x1F}, {"x", 0x0B}, {"y", 0x0B}}, {'o', 'k', 0x0B})),
       "it is a group file of the TI-92, and a TI-89 is restored from a backup"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const auto run = Cli({"restore", row.file, "--yes"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was erased."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("The calculator's memory was erased."), std::string::npos) << run.err;
    EXPECT_EQ(Cli({"dir", "--long"}).out, held.out);
  }
  // A backup of the model's own family goes.
  const std::string good = write("good.89g", ti89({{"work", 0x1F}, {"x", 0x0B}, {"y", 0x0B}}));
  const auto restored = Cli({"restore", good, "--yes"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(Cli({"dir"}).out, "work\\x\ttext\t5\nwork\\y\ttext\t5\n");
}

// --save-first into the backup being restored (by any of its names) would turn it into what
// is erased: refused before the calculator is asked anything.
TEST_F(CliFamily, TheBackupBeingRestoredIsNeverTheSaveTarget) {
  StartTi89();
  const std::string backup = dir_.path() + "/all.89g";
  const test::FileBytes bytes = test::Signed(test::Ti92File({{"work", 0x1F}, {"x", 0x0B}}, {'o', 'k', 0x0B}), "**TI89**");
  std::ofstream(backup, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string symlink = dir_.path() + "/link.89g";
  const std::string hard = dir_.path() + "/hard.89g";
  std::filesystem::create_symlink(backup, symlink);
  std::filesystem::create_hard_link(backup, hard);
  const auto held = Cli({"dir"});
  for (const std::string& target : {backup, symlink, hard}) {
    SCOPED_TRACE(target);
    const auto run = Cli({"restore", backup, "--yes", "--save-first", target});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("which is the backup being restored"), std::string::npos) << run.err;
    EXPECT_EQ(Head(backup, 1000), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(Cli({"dir"}).out, held.out);
  }
  // Restored from the link, saved into a file of its own.
  const std::string keep = dir_.path() + "/keep.89g";
  const auto run = Cli({"restore", symlink, "--yes", "--save-first", keep});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Cli({"dir"}).out, "work\\x\ttext\t5\n");
  EXPECT_EQ(Head(keep, 8), "**TI89**");
}

// The model found is kept for the next run, which tries it first; what the file says when it
// is damaged is no model.
TEST_F(CliFamily, TheModelFoundIsRememberedForTheNextRun) {
  StartVti92({"--model", "ti89"});
  const std::string last = dir_.path() + "/config/vantora/last-model";
  for (const char* kept : {"", "garbage that names no model"}) {
    if (*kept != '\0') std::ofstream(last) << kept << '\n';
    const auto ready = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--timeout", "500", "ready"}, Env());
    EXPECT_EQ(ready.status, 0) << ready.err;
    EXPECT_EQ(Head(last, 100), "ti89\n");
  }
}

// A last-model file that is no small regular file (a FIFO would hang the read, /dev/zero fill
// memory) is ignored with a warning and replaced by the model found.
TEST_F(CliFamily, AnUnusableLastModelFileIsIgnoredWithAWarning) {
  StartVti92({"--model", "ti89"});
  const std::filesystem::path last = dir_.path() + "/config/vantora/last-model";
  std::filesystem::create_directories(last.parent_path());
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo);
    if (fifo) {
      ASSERT_EQ(::mkfifo(last.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", last);
    }
    const auto ready = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--timeout", "500", "ready"}, Env());
    EXPECT_EQ(ready.status, 0) << ready.err;
    EXPECT_NE(ready.err.find("last-model\" was ignored: it is not a regular file."), std::string::npos) << ready.err;
    EXPECT_EQ(Head(last, 100), "ti89\n");
    std::filesystem::remove(last);
  }
}

TEST_F(CliFamily, VersionIdListAndClock) {
  StartVti92({"--model", "ti89t", "--os", "3.10", "--id", "09A5-1C3E-7B20", "--clock", "2026-01-02 03:04:05",
              "--low-battery"});
  const auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", link_path(), "--model", "ti89t"});
    return test::RunProgram(VANTORA_CLI_PATH, args, Env());
  };
  const auto version = cli({"version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "Model: TI-89 Titanium\nOS: 3.10\nBoot: 2.00\nHardware: 9\nBattery: low\n");
  const auto ids = cli({"idlist"});
  EXPECT_EQ(ids.status, 0) << ids.err;
  EXPECT_EQ(ids.out, "09A5-1C3E-7B20\n");
  EXPECT_EQ(cli({"clock"}).out, "2026-01-02 03:04:05\n");
  const auto set = cli({"clock", "--set", "2027-06-30 23:59:58"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "The calculator's clock was set to 2027-06-30 23:59:58.\n");
  EXPECT_EQ(cli({"clock"}).out, "2027-06-30 23:59:58\n");
  EXPECT_EQ(cli({"clock", "--set", "tomorrow"}).status, 2);
  // Dates the calendar or the calculator's clock does not have are refused before the link is used.
  const std::pair<const char*, const char*> impossible[] = {
      {"2024-02-30 12:00:00", "February 2024 has 29 days"},
      {"2023-02-29 12:00:00", "February 2023 has 28 days"},
      {"2024-04-31 12:00:00", "April 2024 has 30 days"},
      {"1996-12-31 23:59:59", "the calculator's clock holds the years 1997 to 2132"},
  };
  for (const auto& [text, reason] : impossible) {
    const auto run = cli({"clock", "--set", text});
    EXPECT_EQ(run.status, 2) << text;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  }
  EXPECT_EQ(cli({"clock"}).out, "2027-06-30 23:59:58\n");
  EXPECT_EQ(cli({"clock", "--set", "2024-02-29 00:00:00"}).status, 0);
}

TEST_F(CliFamily, ATi92HasNoClock) {
  StartVti92();
  const auto run = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--model", "ti92", "clock"}, Env());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("The TI-92 has no clock; only the Flash models"), std::string::npos) << run.err;
}

// An OS file of the calculator's own hardware goes after the checks; another's, a damaged one
// or low batteries send nothing; a calculator waiting for an OS takes one without a ready check.
TEST_F(CliFamily, AnOperatingSystemIsCheckedThenSent) {
  StartVti92({"--model", "ti89", "--next-os", "3.10", "--low-battery"});
  const auto os_file = [&](const std::string& name, std::uint8_t hardware, std::size_t size) {
    const std::string path = dir_.path() + "/" + name;
    std::vector<std::uint8_t> data(size, 0x5A);
    data[0] = kFlashOsDataStart;
    WriteFlashFile(path, {FlashPart{{"", 3, 10, kFlashDeviceTi89, kFlashOs, hardware, 0}, data}});
    return path;
  };
  const std::string own = os_file("own.89u", 3, 70000);
  const std::string titanium = os_file("titanium.89u", 9, 1000);
  const std::string cut = dir_.path() + "/cut.89u";
  std::filesystem::copy_file(own, cut);
  std::filesystem::resize_file(cut, 5000);
  const auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", link_path(), "--model", "ti89"});
    return test::RunProgram(VANTORA_CLI_PATH, args, Env(), std::chrono::seconds(60));
  };
  struct Refused {
    std::vector<std::string> args;
    int status;
    std::string reason;
  };
  const std::vector<Refused> refusals{
      {{"os", own}, 2, "An OS upgrade asks first: give --yes"},
      {{"os", titanium, "--yes", "--force"}, 1, "the operating system is made for the TI-89 Titanium (hardware 9), "
                                                  "and the calculator is a TI-89 (hardware 3). Nothing was sent."},
      {{"os", cut, "--yes"}, 1, "Nothing was sent."},
      {{"os", own, "--yes"}, 1, "The calculator's batteries are low"},
  };
  for (const Refused& r : refusals) {
    const auto run = cli(r.args);
    EXPECT_EQ(run.status, r.status) << run.err;
    EXPECT_NE(run.err.find(r.reason), std::string::npos) << run.err;
  }
  const auto sent = cli({"os", own, "--yes", "--force"});
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_NE(sent.err.find("Upgrading the TI-89 from OS 2.09 to OS 3.10 (70000 bytes, about 73 seconds on this "
                          "cable)."),
            std::string::npos)
      << sent.err;
  EXPECT_NE(cli({"version"}).out.find("OS: 3.10\n"), std::string::npos);
}

TEST_F(CliFamily, ACalculatorWaitingForAnOsTakesOneWithoutAReadyCheck) {
  StartVti92({"--model", "ti89t", "--boot-mode", "--next-os", "3.10"});
  const std::string path = dir_.path() + "/os.89u";
  std::vector<std::uint8_t> data(3000, 0x11);
  data[0] = kFlashOsDataStart;
  WriteFlashFile(path, {FlashPart{{"", 3, 10, kFlashDeviceTi89, kFlashOs, 9, 0}, data}});
  const auto automatic = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "os", path, "--yes", "--boot-mode"}, Env());
  EXPECT_EQ(automatic.status, 2) << automatic.err;
  const auto run = test::RunProgram(
      VANTORA_CLI_PATH, {"--device", link_path(), "--model", "ti89t", "os", path, "--yes", "--boot-mode"}, Env());
  EXPECT_EQ(run.status, 0) << run.err;
  const auto version =
      test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--model", "ti89t", "version"}, Env());
  EXPECT_NE(version.out.find("OS: 3.10\n"), std::string::npos) << version.out << version.err;
}

// The OS in the file against the one on the calculator and the model that answers: the model
// set stands in for an OS too old to tell it, the calculator's own word wins over the one set,
// and an OS no newer than the calculator's is named as such.
TEST_F(CliFamily, AnOperatingSystemGoesToTheModelThatAnswers) {
  const auto os_file = [&](const std::string& name, std::uint8_t hardware, std::uint8_t major, std::uint8_t minor) {
    const std::string path = dir_.path() + "/" + name;
    std::vector<std::uint8_t> data(2000, 0x5A);
    data[0] = kFlashOsDataStart;
    WriteFlashFile(path, {FlashPart{{"", major, minor, kFlashDeviceTi89, kFlashOs, hardware, 0}, data}});
    return path;
  };
  const std::string own = os_file("own.89u", 3, 3, 10);
  const std::string titanium = os_file("titanium.89u", 9, 3, 10);
  const std::string old = os_file("old.89u", 3, 1, 0);
  struct Case {
    std::vector<std::string> calculator;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;
    const char* os_after;  // nullptr: not asked
  };
  const std::vector<Case> cases{
      // An OS before 2.08 does not answer the version request.
      {{"--model", "ti89", "--os", "2.05", "--next-os", "3.10"},
       {"os", own, "--yes"},
       1,
       {"did not tell which model of the TI-89 or TI-89 Titanium it is", "If it is a TI-89, give --model ti89.",
        "Nothing was sent."},
       nullptr},
      {{"--model", "ti89", "--os", "2.05", "--next-os", "3.10"},
       {"--model", "ti89", "os", titanium, "--yes"},
       1,
       {"made for the TI-89 Titanium (hardware 9), and the calculator is a TI-89 (hardware 3)", "Nothing was sent."},
       nullptr},
      {{"--model", "ti89", "--os", "2.05", "--next-os", "3.10"},
       {"--model", "ti89", "os", own, "--yes"},
       0,
       {"Upgrading the TI-89 from OS unknown to OS 3.10", "The TI-89 was sent OS 3.10;"},
       "3.10"},
      // The version reply names the hardware.
      {{"--model", "ti89", "--next-os", "3.10"},
       {"--model", "ti89t", "os", own, "--yes"},
       0,
       {"Upgrading the TI-89 from OS 2.09 to OS 3.10", "--model says TI-89 Titanium, the calculator says it is a TI-89."},
       "3.10"},
      {{"--model", "ti89t", "--os", "3.10", "--next-os", "3.10"},
       {"--model", "ti89", "os", titanium, "--yes"},
       0,
       {"Replacing OS 3.10 by the same OS on the TI-89 Titanium",
        "--model says TI-89, the calculator says it is a TI-89 Titanium."},
       "3.10"},
      {{"--model", "ti89", "--os", "3.10", "--next-os", "1.00"},
       {"os", old, "--yes"},
       0,
       {"Replacing OS 3.10 by the older OS 1.00 on the TI-89", "The TI-89 was sent the older OS 1.00 in place of OS 3.10;"},
       nullptr},  // OS 1.00 does not answer the version request
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << &c - cases.data());
    vti92_.reset();
    std::filesystem::remove(link_path());
    ASSERT_NO_FATAL_FAILURE(StartVti92(c.calculator));
    std::vector<std::string> args{"--device", link_path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = test::RunProgram(VANTORA_CLI_PATH, args, Env(), std::chrono::seconds(60));
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& part : c.said) EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
    if (c.os_after == nullptr) continue;
    const auto version = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "version"}, Env());
    EXPECT_NE(version.out.find("OS: " + std::string(c.os_after) + "\n"), std::string::npos) << version.out << version.err;
  }
}

// A model set that is not the one on the line is named as such, with the way to set it, rather
// than taken for no calculator at all.
TEST_F(CliFamily, AWrongModelSetSaysWhichModelAnswered) {
  struct Case {
    const char* calculator;
    std::vector<std::string> args;
    const char* stored;  // Model= in the settings file
    std::vector<std::string> said;
  };
  const std::string settings = dir_.path() + "/config/vantora/vantora.ini";
  const std::vector<Case> cases{
      {"ti89",
       {"--model", "ti92", "ready"},
       nullptr,
       {"A calculator answered, but as a TI-89 or TI-89 Titanium, not as the TI-92 that is set.",
        "Give --model ti89 or --model ti89t (or --model auto"}},
      {"ti92",
       {"--model", "ti89t", "dir"},
       nullptr,
       {"A calculator answered, but as a TI-92, not as the TI-89 Titanium that is set.", "Give --model ti92"}},
      {"ti92p",
       {"ready"},
       "ti89",
       {"A calculator answered, but as a TI-92 Plus or Voyage 200, not as the TI-89 that is set.",
        "Set Model in " + settings + " to ti92p or v200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calculator);
    vti92_.reset();
    std::filesystem::remove(link_path());
    ASSERT_NO_FATAL_FAILURE(StartVti92({"--model", c.calculator}));
    std::filesystem::create_directories(dir_.path() + "/config/vantora");
    std::ofstream(settings) << "[Settings]\n" << (c.stored != nullptr ? "Model=" + std::string(c.stored) + "\n" : "");
    std::vector<std::string> args{"--device", link_path(), "--timeout", "500"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = test::RunProgram(VANTORA_CLI_PATH, args, Env());
    EXPECT_EQ(run.status, 1) << run.err;
    for (const std::string& part : c.said) EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
    EXPECT_EQ(run.err.find("Check the cable"), std::string::npos) << run.err;
  }
}

// An application held is listed (an OS before 2.08 names it among the folders) and comes back
// into a Flash file byte for byte.
TEST_F(CliFamily, AnApplicationIsListedAndReceived) {
  const std::string app = dir_.path() + "/chem.89k";
  std::vector<std::uint8_t> data(70000, 0x33);
  data[0] = kFlashApplicationDataStart;
  WriteFlashFile(app, {FlashPart{{"chem", 1, 2, kFlashDeviceTi89, kFlashApplication, 0, 0}, data}});
  StartVti92({"--model", "ti89", "--os", "2.05", "--app-file", app});
  const auto listed = Cli({"dir"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("chem\tFlash application\t70000\n"), std::string::npos) << listed.out;
  const std::string back = dir_.path() + "/back.89k";
  const auto got = Cli({"getapp", "chem", "-o", back});
  EXPECT_EQ(got.status, 0) << got.err;
  const std::vector<FlashPart> parts = ReadFlashFile(back);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].header.name, "chem");
  EXPECT_EQ(parts[0].header.device, kFlashDeviceTi89);
  EXPECT_EQ(parts[0].data, data);
  EXPECT_EQ(Cli({"getapp", "absent", "-o", dir_.path() + "/none.89k"}).status, 1);
}

TEST_F(CliFamily, AnEmptyCalculatorGivesNoBackup) {
  StartVti92({"--model", "ti89"});
  const std::string backup = dir_.path() + "/none.89g";
  const auto run = Cli({"backup", "-o", backup});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("The calculator holds no variables, so there is nothing to back up. Nothing was saved."),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(backup));
}

}  // namespace
}  // namespace vantora
