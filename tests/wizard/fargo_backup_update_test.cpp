/*
 * Exercises the checks made on a file given at startup: whether it is a Fargo file to install in
 * the program's own folder, and whether it lies in a temporary folder and should be saved
 * elsewhere. Real files are written below a scratch folder, while message boxes and the save
 * dialog get scripted answers and are recorded. StartupFileChecks tries the install first; success
 * clears the commands, and the temporary folder question needs cmdSend, so an installed file is
 * not asked about. Answers have to be set before the call under test.
 */
#include "wizard/fargo_backup_update.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/read_file.h"
#include "support/scripted_host.h"
#include "wizard/save_file_question.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the same preset path to every dialog until it is changed; an empty answer plays a
// cancelled dialog. The number of recorded setups shows whether the dialog was opened at all.
class ScriptedSaveQuestion : public SaveFileQuestion {
 public:
  std::optional<fs::path> AskSaveFileName(const SaveDialogSetup& setup) override {
    setups.push_back(setup);
    return answer;
  }
  std::optional<fs::path> answer;
  std::vector<SaveDialogSetup> setups;
};

class StartupFilesTest : public ::testing::Test {
 protected:
  // Overwrites a file already there. The path must be relative, since joining an absolute one
  // would drop Root() and write outside the scratch folder.
  fs::path Write(const fs::path& relative, const std::string& content) {
    const fs::path path = Root() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  fs::path Root() const { return scratch_.path(); }
  fs::path OwnFolder() {
    // The empty last part makes the path end in a separator, which the expected text of the copy
    // message contains too.
    const fs::path own = Root() / "own" / "";
    fs::create_directories(own);
    return own;
  }
  // Matches what ReadCommandLine gives for one existing file without a command word.
  static ParamCommandsType Send(const fs::path& file) {
    ParamCommandsType params;
    params.commands = {cmdSend};
    params.first_file = file.string();
    params.CommandLineMode = true;
    return params;
  }

  test::ScratchDir scratch_;
  test::ScriptedHost host_;
  ScriptedSaveQuestion save_;
};

// The name has to begin with fargo, a digit and a hyphen, in any case: FARGO22_01.92B fails for
// want of the hyphen, and fargo2-2_01.txt on its extension alone.
TEST(FargoBackupName, Condition) {
  struct Case {
    const char* name;
    bool fargo;
  };
  const Case cases[] = {
      {"FARGO2-2_01.92B", true},        {"fargo2-2_01.92b", true},  {"Fargo1-1_3.92b", true},
      {"fargo2-standardpack.92g", true}, {"FARGO22_01.92B", false},  {"fargo2-2_01.txt", false},
      {"myfargo2-2_01.92b", false},     {"fargo", false},           {"FARGO2-", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFargoBackupName(c.name), c.fargo) << c.name;
}

TEST_F(StartupFilesTest, NewerFargoBackupIsInstalledInsteadOfSent) {
  const fs::path own = OwnFolder();
  const fs::path installed = Write("own/fargo2-2_01.92b", "old backup");
  // Set a day back so that the download is clearly newer, however coarse the file system's time
  // stamps are.
  fs::last_write_time(installed, fs::file_time_type::clock::now() - 24h);
  Write("downloads/FARGO2-2_01.92B", "new backup");
  // Given with a detour; the message shows the plain full path.
  ParamCommandsType params = Send(Root() / "downloads" / ".." / "downloads" / "FARGO2-2_01.92B");

  EXPECT_TRUE(FargoBackupUpdate(params, host_, own));

  // The offered name is in upper case and the installed one in lower case, so where the file
  // system tells them apart this proves that the existing file itself was replaced.
  EXPECT_EQ(test::ReadText(installed), "new backup");
  ASSERT_EQ(host_.messages.size(), 2U);
  EXPECT_EQ(host_.messages[0].text, "The file \"" + (Root() / "downloads" / "FARGO2-2_01.92B").string() +
                                        "\" has been copied to\r\"" + own.string() + "\".");
  EXPECT_EQ(host_.messages[0].icon, MsgIcon::Information);
  EXPECT_EQ(host_.messages[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(host_.messages[1].text,
            "Your preinstalled Fargo-backup has been updated!\rYou probably need to update your libraries and your "
            "standardpack too.");
  EXPECT_EQ(host_.messages[1].icon, MsgIcon::Information);
  // Nothing is sent; the forced auto-advance stays.
  EXPECT_TRUE(params.commands.Empty());
  EXPECT_TRUE(params.first_file.empty());
  EXPECT_TRUE(params.CommandLineMode);

  // The copy has the original's date, so the next start sends the file instead.
  ParamCommandsType again = Send(Root() / "downloads" / "FARGO2-2_01.92B");
  // Equal dates do not count as newer; otherwise each start with this file would install it again
  // and never send it.
  EXPECT_FALSE(FargoBackupUpdate(again, host_, own));
  EXPECT_EQ(again.commands, CommandSet{cmdSend});
  EXPECT_EQ(host_.messages.size(), 2U);
}

// Nothing is installed beforehand, so a missing target is reason enough to copy. The second
// message, about libraries and the standardpack, belongs to a backup and does not follow here.
TEST_F(StartupFilesTest, StandardPackIsInstalledWithOneMessage) {
  const fs::path own = OwnFolder();
  ParamCommandsType params = Send(Write("fargo2-standardpack.92g", "pack"));
  EXPECT_TRUE(FargoBackupUpdate(params, host_, own));
  EXPECT_EQ(test::ReadText(own / "fargo2-standardpack.92g"), "pack");
  ASSERT_EQ(host_.messages.size(), 1U);
  EXPECT_NE(host_.messages[0].text.find("has been copied to"), std::string::npos);
}

TEST_F(StartupFilesTest, OlderOrUnrelatedFilesAreLeftAlone) {
  const fs::path own = OwnFolder();
  const fs::path installed = Write("own/fargo2-2_01.92b", "installed");
  const fs::path offered = Write("in/fargo2-2_01.92b", "offered");
  // Taken from the installed file's date, not the clock, so the offered file is an hour older
  // whatever time the writes took.
  fs::last_write_time(offered, fs::last_write_time(installed) - 1h);

  ParamCommandsType older = Send(offered);
  EXPECT_FALSE(FargoBackupUpdate(older, host_, own));
  EXPECT_EQ(older.commands, CommandSet{cmdSend});
  EXPECT_EQ(older.first_file, offered.string());

  // No such backup is installed, so with cmdSend it would be copied; only cmdConvert prevents
  // that.
  ParamCommandsType convert = Send(Write("in/fargo2-9_99.92b", "x"));
  convert.commands = {cmdConvert};
  EXPECT_FALSE(FargoBackupUpdate(convert, host_, own));

  ParamCommandsType program = Send(Write("in/prog.92p", "x"));
  EXPECT_FALSE(FargoBackupUpdate(program, host_, own));

  EXPECT_EQ(test::ReadText(installed), "installed");
  EXPECT_FALSE(fs::exists(own / "fargo2-9_99.92b"));
  EXPECT_TRUE(host_.messages.empty());
}

// A copy that fails stays silent and leaves the command in place, so the file is still sent.
TEST_F(StartupFilesTest, StartupChecksIgnoreAFailedInstall) {
  // The "folder" is a file, so the copy cannot be made.
  const fs::path not_a_folder = Write("own-file", "x");
  ParamCommandsType params = Send(Write("FARGO2-2_01.92B", "backup"));
  StartupFileChecks(params, host_, save_, not_a_folder, Root().string());
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(params.commands, CommandSet{cmdSend});
}

// Either rule is enough: "temp" anywhere in the folder names, in any case, so TEMPLATES counts, or
// a place below one of the roots. Roots are compared by whole folder names after ".." is resolved:
// /srv/scratchy is not below /srv/scratch, but /srv/x/../scratch is.
TEST(TemporaryFolder, Recognised) {
  const std::vector<fs::path> roots{"/srv/scratch"};
  struct Case {
    const char* file;
    bool temporary;
  };
  const Case cases[] = {
      {"/home/u/Temp/prog.92p", true},      {"/home/u/TEMPLATES/prog.92p", true},
      {"/home/u/docs/prog.92p", false},     {"/srv/scratch/prog.92p", true},
      {"/srv/scratch/a/b/prog.92p", true},  {"/srv/scratchy/prog.92p", false},
      {"/srv/x/../scratch/prog.92p", true},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksTemporary(c.file, roots), c.temporary) << c.file;
}

// The extension starts after the first dot of the file name and is cut to five characters:
// archive.tar.92p gives "tar.9", and backup.92backup gives "92bac".
TEST(TemporaryFolder, DialogSetUp) {
  struct Case {
    const char* file;
    const char* ext;
  };
  const Case cases[] = {
      {"/home/u/Temp/prog.92p", "92p"},
      {"/home/u/my.files/prog.92p", "92p"},  // a dot in a folder name is not the extension
      {"/tmp/archive.tar.92p", "tar.9"},
      {"/tmp/backup.92backup", "92bac"},
      {"/tmp/noext", ""},
  };
  for (const Case& c : cases) {
    const SaveDialogSetup setup = TemporaryCopyDialogSetup(c.file, "/home/u/ti");
    EXPECT_EQ(setup.default_extension, c.ext) << c.file;
    EXPECT_EQ(setup.filter, std::string(c.ext) + "-files|*." + c.ext) << c.file;
    EXPECT_EQ(setup.file_name, fs::path(c.file).filename().string());
    EXPECT_EQ(setup.initial_folder, "/home/u/ti");
  }
}

TEST_F(StartupFilesTest, TempFolderQuestionYesCopies) {
  const fs::path file = Write("Temp/prog.92p", "program");
  const fs::path kept = Root() / "kept" / "mine.92p";
  fs::create_directories(kept.parent_path());
  save_.answer = kept;
  host_.answers = {MsgAnswer::Yes};

  // With an empty list of roots, only the folder's name can raise the question.
  EXPECT_TRUE(TemporaryFolderCheck(Send(file), host_, save_, "/home/u/ti", {}));

  ASSERT_EQ(host_.messages.size(), 1U);
  EXPECT_EQ(host_.messages[0].text,
            "This file seems to be located in a temporary folder.\rDo you wish to save it on another location?");
  EXPECT_EQ(host_.messages[0].icon, MsgIcon::Information);
  EXPECT_EQ(host_.messages[0].buttons, MsgButtons::YesNo);
  ASSERT_EQ(save_.setups.size(), 1U);
  EXPECT_EQ(save_.setups[0].default_extension, "92p");
  EXPECT_EQ(save_.setups[0].file_name, "prog.92p");
  EXPECT_EQ(save_.setups[0].initial_folder, "/home/u/ti");
  EXPECT_EQ(test::ReadText(kept), "program");
  // The file is copied, not moved.
  EXPECT_EQ(test::ReadText(file), "program");
}

// The result tells whether a copy was made, not whether the question was asked. No ends before the
// dialog opens; Yes followed by a cancel opens it once and still returns false.
TEST_F(StartupFilesTest, TempFolderQuestionNoOrCancelCopiesNothing) {
  const fs::path file = Write("temp/prog.92p", "program");
  const fs::path kept = Root() / "mine.92p";
  save_.answer = kept;

  host_.answers = {MsgAnswer::No};
  EXPECT_FALSE(TemporaryFolderCheck(Send(file), host_, save_, "", {}));
  EXPECT_EQ(host_.messages.size(), 1U);
  EXPECT_TRUE(save_.setups.empty());

  save_.answer.reset();
  host_.answers = {MsgAnswer::Yes};
  EXPECT_FALSE(TemporaryFolderCheck(Send(file), host_, save_, "", {}));
  EXPECT_EQ(save_.setups.size(), 1U);
  EXPECT_FALSE(fs::exists(kept));
}

TEST_F(StartupFilesTest, FileUnderTheSystemTemporaryFolderIsAsked) {
  std::string lower = Root().string();
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A scratch path containing "temp" would raise the question by name, and the first check below
  // could not show that location alone decides.
  if (lower.find("temp") != std::string::npos) GTEST_SKIP() << "the scratch path itself says temp";

  const fs::path file = Write("plain/prog.92p", "program");
  EXPECT_FALSE(TemporaryFolderCheck(Send(file), host_, save_, "", {}));
  EXPECT_TRUE(host_.messages.empty());  // not by its name

  // Without the last argument the default roots apply, and the scratch folder lies below one of
  // them.
  EXPECT_FALSE(TemporaryFolderCheck(Send(file), host_, save_, ""));
  ASSERT_EQ(host_.messages.size(), 1U);  // by where it lies
  EXPECT_EQ(host_.messages[0].buttons, MsgButtons::YesNo);
}

// The Temp folder would raise the question for a send, so cmdConvert alone keeps it quiet.
TEST_F(StartupFilesTest, TempFolderCheckOnlyForSend) {
  ParamCommandsType params = Send(Write("Temp/notes.txt", "text"));
  params.commands = {cmdConvert};
  EXPECT_FALSE(TemporaryFolderCheck(params, host_, save_, "", {}));
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(StartupFilesTest, CopyOntoItselfKeepsTheFile) {
  const fs::path file = Write("Temp/prog.92p", "program");
  save_.answer = file;
  host_.answers = {MsgAnswer::Yes};
  EXPECT_TRUE(TemporaryFolderCheck(Send(file), host_, save_, "", {}));
  EXPECT_EQ(test::ReadText(file), "program");
  // One entry means that no helper file is left beside the original.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(StartupFilesTest, StartupChecksRunBoth) {
  // An installed backup ends the checks' work: no temp question for it.
  const fs::path own = OwnFolder();
  ParamCommandsType fargo = Send(Write("Temp/FARGO2-2_01.92B", "backup"));
  host_.answers = {MsgAnswer::Yes};
  StartupFileChecks(fargo, host_, save_, own, "");
  EXPECT_EQ(host_.messages.size(), 2U);
  EXPECT_TRUE(save_.setups.empty());

  ParamCommandsType program = Send(Write("Temp/prog.92p", "program"));
  // No save answer was set, so even a Yes ends in a cancelled dialog, and the program is still
  // sent from where it lies.
  StartupFileChecks(program, host_, save_, own, "/x");
  ASSERT_EQ(host_.messages.size(), 3U);
  EXPECT_EQ(host_.messages[2].buttons, MsgButtons::YesNo);
  EXPECT_EQ(program.first_file, (Root() / "Temp" / "prog.92p").string());
}

}  // namespace
}  // namespace vantora
