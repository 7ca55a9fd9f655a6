// The send job against the virtual TI-92: kinds, Fargo libraries, the finish lines.
#include "protocol/send_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "files/classify_fixtures.h"
#include "files/temp_receive_files.h"
#include "link/exceptions.h"
#include "protocol/packet.h"
#include "protocol/transfer.h"
#include "support/byte_pattern.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::Cable;
using test::FileBytes;

// Answers from a script, recording the captions; "&No" once the script runs out.
class ScriptedQuestion final : public LibraryQuestion {
 public:
  int AskFargoLibraries(const std::string& caption) override {
    captions.push_back(caption);
    // The codes used in this file: 1 sends the libraries of this program, 2 leaves them out, 11
    // and 22 give the same answers for the rest of the job, and 12 means no for this program and
    // yes without asking for the later ones.
    if (answers.empty()) return 2;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  // Consumed from the front, one per question, so a test lists them in the order in which the
  // programs come up.
  std::vector<int> answers;
  // Grows by one per question, including those answered by the fallback, so its size is the number
  // of times the job asked.
  std::vector<std::string> captions;
};

using test::Pattern;

// The two library fixtures carry different marks at different offsets, and the job tells them
// apart by content: both are saved as .92p, yet they are collected into different folders.
FileBytes Fargo1Library() { return {0, 'L', 0, 0, 0, 0, 0, 0}; }
FileBytes Fargo2Library() { return {0, 0, 'E', 'X', 'E', 0, 'D', 'L', 'L', 0, 0}; }

// Joins the send job to a simulated calculator over the cable given as the test parameter. Tests
// write files into a scratch folder, run the job, then compare what the calculator took with what
// the view and the host recorded.
class SendJobTest : public ::testing::TestWithParam<Cable> {
 protected:
  SendJobTest() {
    host_.real_sleep = false;
    calc().SetPacketTimeout(milliseconds(1500));
    // Not every cable has a parallel side; without one the pointer is null and there is no
    // handshake timeout to set.
    if (cable_.parallel() != nullptr) cable_.parallel()->SetHandshakeTimeout(milliseconds(1500));
    // Tests write libraries straight into these folders, so they must exist before a test body
    // runs.
    fs::create_directories(lib1_);
    fs::create_directories(lib2_);
    fs::create_directories(temp_);
    // The folder is kept as text ending in a slash because file names are appended to it directly;
    // the warning about a missing library is checked as this string followed by "gone.92p".
    settings_.fargo1_library_dir = lib1_.string() + "/";
    settings_.fargo2_library_dir = lib2_.string() + "/";
    settings_.temp_folder = temp_;
    settings_.save = FileSaveSettings{true, TempFilesIn(temp_)};
  }

  sim::VirtualTi92& calc() { return cable_.calculator(); }

  fs::path Write(const fs::path& path, const FileBytes& bytes) {
    test::WriteBytes(path, bytes);
    return path;
  }
  // A single-variable file holding `name` in folder main.
  fs::path Single(const std::string& file, const std::string& name, std::uint8_t type, const FileBytes& data,
                  const fs::path& folder = {}) {
    // An empty folder argument means the scratch folder itself. Passing lib1_ instead plants a
    // library where the job looks for it, without putting it in the list to send.
    return Write((folder.empty() ? fs::path(dir_.path()) : folder) / file,
                 test::Ti92File({{name, type}}, data, "c " + name));
  }

  // Reduces the result to one yes or no. Tests that need to know which files went, or why the job
  // stopped, call SendFileList themselves.
  bool Run(const std::vector<fs::path>& files) { return SendFileList(context_, settings_, question_, files).All(); }

  // The names of the variables the calculator was offered, in order.
  std::vector<std::string> Offered() {
    // Built from the variable headers the calculator received, so a variable it then refused, or
    // whose data failed, is still listed. Use Holds to learn what was really stored.
    std::vector<std::string> names;
    for (const auto& packet : calc().ReceivedPackets()) {
      // Ten bytes come before the name (four of packet header, four of size, the type, the name
      // length) and two of checksum after it, so more than 12 bytes means at least one character
      // of name. Type 0x1D marks a backup header, whose name is a ROM version and not a variable.
      if (packet.bytes.size() > 12 && packet.bytes[1] == cmd::VAR && packet.bytes[8] != 0x1D) {
        // For main\abc the packet is 20 bytes long: the name takes bytes 10 to 17 and the checksum
        // bytes 18 and 19.
        names.emplace_back(packet.bytes.begin() + 10, packet.bytes.end() - 2);
      }
    }
    return names;
  }

  // Picks the collecting messages out of the report by their wording, so a change of that phrase
  // would also make the checks for "nothing copied" pass without meaning anything.
  std::vector<std::string> Copied() const {
    std::vector<std::string> lines;
    for (const auto& line : view_.report) {
      if (line.find(" was copied to ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  bool Holds(const std::string& folder, const std::string& name) {
    // The simulator may still be finishing its side when the job returns, so this waits for the
    // variable, up to the guard time, instead of looking once.
    return calc().WaitForVariable(folder, name, test::kHangGuard);
  }

  // Members are built in the order written here: the cable needs the host, the context needs the
  // cable's link, the view and the host, and the folder paths need the scratch folder. Keep that
  // order when adding or moving fields.
  test::ScriptedHost host_;
  test::RecordingView view_;
  test::SimCable cable_{GetParam(), host_};
  TransferContext context_{cable_.link(), view_, host_};
  test::ScratchDir dir_;
  fs::path lib1_ = fs::path(dir_.path()) / "fargo1";
  fs::path lib2_ = fs::path(dir_.path()) / "fargo2";
  fs::path temp_ = fs::path(dir_.path()) / "own";
  SendJobSettings settings_;
  ScriptedQuestion question_;
};

TEST_P(SendJobTest, MixedJobSendsEveryKindAndTheLibrariesAfterTheProgram) {
  const FileBytes image = Pattern(1500, 9);
  const fs::path backup = Write(fs::path(dir_.path()) / "full.92b", test::BackupFile(image));
  const fs::path text = fs::path(dir_.path()) / "notes.txt";
  test::WriteText(text, "hello\rworld");
  const fs::path single = Single("abc.92t", "abc", 0x0B, Pattern(30, 1));
  // The 0x1F entry is a folder and is not offered as a variable; it gives the entries after it
  // their folder, so ga and gb arrive as f1\ga and f1\gb.
  const fs::path group =
      Write(fs::path(dir_.path()) / "g.92g", test::Ti92File({{"f1", 0x1F}, {"ga", 0x00}, {"gb", 0x00}}, Pattern(12, 2)));
  // Four required libraries with three outcomes: mylib is in the library folder and is sent,
  // kernel and tios are passed over silently, and gone causes the warning.
  const auto program = test::Fargo1Program({"mylib", "kernel", "tios", "gone"}, "A game");
  const fs::path prog = Single("prog.92p", "prog", 0x12, program.bytes);
  Single("mylib.92p", "mylib", 0x12, Fargo1Library(), lib1_);
  question_.answers = {1};

  EXPECT_TRUE(Run({backup, text, single, group, prog}));

  // The simulator takes a backup only when the closing EOT arrives, and nothing answers that
  // packet, so the test has to wait before it compares the image.
  EXPECT_TRUE(test::Eventually([&] { return calc().LastRestoredBackup().has_value(); }));
  EXPECT_EQ(calc().LastRestoredBackup(), std::optional<Bytes>(image));
  for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
           {"main", "notes"}, {"main", "abc"}, {"f1", "ga"}, {"f1", "gb"}, {"main", "prog"}, {"main", "mylib"}}) {
    EXPECT_TRUE(Holds(folder, name)) << folder << "\\" << name;
  }
  // The converted text names no folder: it goes to the calculator's current folder.
  EXPECT_EQ(Offered(),
            (std::vector<std::string>{"notes", "main\\abc", "f1\\ga", "f1\\gb", "main\\prog", "main\\mylib"}));
  // The converted copy stays in the temp folder after the job; the progress check below needs its
  // size.
  EXPECT_EQ(fs::exists(temp_ / "~tmp.92t"), true);
  // The report names the text file, not the converted copy on the way.
  const auto reported = [&](const std::string& line) {
    return std::find(view_.report.begin(), view_.report.end(), line) != view_.report.end();
  };
  EXPECT_TRUE(reported("notes.txt was successfully converted to a TI-92 text variable."));
  EXPECT_TRUE(reported("\"notes.txt\" was successfully sent."));
  // The question counts the libraries the program names, 4 here, and not the one that can be found
  // and sent.
  EXPECT_EQ(question_.captions, (std::vector<std::string>{"Send 4 Fargo libraries?"}));
  // Only the missing library that is neither the kernel nor the calculator's system is warned about.
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "Cannot find the required library \"" + settings_.fargo1_library_dir +
                                        "gone.92p\"!\rYou need this file to run " + prog.string() + ".");
  EXPECT_EQ(host_.messages[0].icon, MsgIcon::Warning);
  // Libraries are counted apart from the selected files, so sending mylib does not turn 5 of 5
  // into 6.
  EXPECT_EQ(view_.report.back(), "Totally 5 of 5 selected file(s) + 1 libraries were sent.");
  EXPECT_EQ(view_.labels[TransferLabel::TransferState], "5 files were sent successfully!");
  EXPECT_EQ(view_.labels[TransferLabel::JobTitle], "File(s) to send");
  EXPECT_EQ(view_.job_lines,
            (std::vector<std::string>{"full.92b", "notes.txt", "abc.92t", "g.92g", "prog.92p"}));
  EXPECT_EQ(view_.selected_job_lines, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  // The bar's end counts the text file as listed, its position the converted file.
  const auto size = [](const fs::path& file) { return static_cast<std::int64_t>(fs::file_size(file)); };
  // The library mylib.92p is in neither sum: the job's bar covers the selected files alone.
  EXPECT_EQ(view_.progress_max[ProgressBar::Total],
            size(backup) + size(text) + size(single) + size(group) + size(prog));
  EXPECT_EQ(view_.progress[ProgressBar::Total],
            size(backup) + size(temp_ / "~tmp.92t") + size(single) + size(group) + size(prog));
  // The view is switched into its sending mode first and out of it last; the tests of failing jobs
  // check the second half too.
  EXPECT_EQ(view_.modes.front(), true);
  EXPECT_EQ(view_.modes.back(), false);
}

// A text the calculator cannot hold as it is is not sent altered: it is named with its
// characters, and the other files still go.
TEST_P(SendJobTest, ATextWithCharactersWithoutAByteIsNotSentAltered) {
  const fs::path text = fs::path(dir_.path()) / "prices.txt";
  test::WriteText(text, "5 €");
  const fs::path single = Single("abc.92t", "abc", 0x0B, Pattern(30, 1));
  EXPECT_FALSE(Run({text, single}));
  // abc went after the text: once it is held, the text would be too, had it gone.
  EXPECT_TRUE(Holds("main", "abc"));
  // No waiting is needed here: abc came later in the job and is already held, so a single look
  // settles it.
  EXPECT_FALSE(calc().WaitForVariable("main", "prices", milliseconds(0)));
  const auto at = std::find(view_.report.begin(), view_.report.end(), "€ (U+20AC) in line 1");
  ASSERT_NE(at, view_.report.end());
  // The search starts at the line listing the character, not at the top of the report, so it also
  // proves the order that the words "listed above" rely on.
  EXPECT_TRUE(std::find(at, view_.report.end(),
                        "Cannot send \"prices.txt\": it holds characters the calculator does not have (listed "
                        "above); convert it first, which offers to write \"?\" in their place. Nothing was sent.") !=
              view_.report.end());
}

TEST_P(SendJobTest, FailureStopsTheJobAndNamesTheFile) {
  const fs::path first = Single("a.92t", "a", 0x0B, Pattern(10, 1));
  const fs::path second = Single("b.92t", "b", 0x0B, Pattern(10, 2));
  const fs::path third = Single("c.92t", "c", 0x0B, Pattern(10, 3));
  // a goes through; b's data is not acknowledged.
  calc().FailAt({1, 2, sim::StepFault::WrongPacket, {}});
  EXPECT_FALSE(Run({first, second, third}));
  // Only a counts as sent: b failed halfway, and the job ended before c.
  EXPECT_EQ(view_.report.back(),
            "1 of 3 files were sent when an error (ECalculatorError) occured. The error happend while sending b.92t. ");
  // b appears because its header was accepted before its data failed; the absence of c shows that
  // the job stopped there.
  EXPECT_EQ(Offered(), (std::vector<std::string>{"main\\a", "main\\b"}));
  ASSERT_FALSE(host_.messages.empty());
  // Finding the text at position 0 makes this a prefix test; whatever follows the empty first
  // message line is left open.
  EXPECT_EQ(host_.messages.back().text.rfind("Some error occured while sending the file(s)!\r\rMore info:\rErrorclass: "
                                             "ECalculatorError\rMessage: \r",
                                             0),
            0u);
  EXPECT_EQ(view_.modes.back(), false);
}

TEST_P(SendJobTest, AFileTheCalculatorRefusesIsNamedAndTheJobGoesOn) {
  const fs::path first = Single("b.92t", "b", 0x0B, Pattern(10, 2));
  const fs::path second = Single("c.92t", "c", 0x0B, Pattern(10, 3));
  // A locked variable makes the calculator decline in an orderly way, which leaves the link in
  // step. That is why the job can go on here, while the wrong packet in the test before ends it.
  calc().LockVariable("main", "b");
  const SendJobResult result = SendFileList(context_, settings_, question_, {first, second});
  EXPECT_FALSE(result);
  EXPECT_EQ(result.sent, std::vector<fs::path>{second});
  EXPECT_EQ(result.not_sent, std::vector<fs::path>{first});
  // The failure text is for an error that ended the job; a refused file shows up in not_sent
  // instead, and the result still counts as false.
  EXPECT_TRUE(result.failure.empty());
  EXPECT_TRUE(Holds("main", "c"));
  EXPECT_EQ(Offered(), (std::vector<std::string>{"main\\b", "main\\c"}));
  EXPECT_EQ(view_.report,
            (std::vector<std::string>{
                "The calculator refused the variable main\\b (memory full, or the variable is locked or archived).",
                "\"b.92t\" was not sent completely.", "\"c.92t\" was successfully sent.",
                "Totally 1 of 2 selected file(s) were sent."}));
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(view_.modes.back(), false);
}

// Files that cannot go to the calculator are named with their reason, not counted, and the
// job goes on with the next.
TEST_P(SendJobTest, FilesThatCannotBeSentAreNamedAndTheJobGoesOn) {
  const fs::path dir(dir_.path());
  // The whole file is 1584 bytes: 82 of header, 1500 of image and 2 of checksum. Cut to 1000 bytes
  // below, it no longer matches the size its own header gives.
  const test::FileBytes whole_backup = test::BackupFile(Pattern(1500, 4));
  // With one entry the table ends at byte 76, so the cut to 100 bytes leaves the entry readable
  // and loses part of its data. The message can therefore still name entry 1.
  const test::FileBytes whole_text = test::Ti92File({{"a", 0x0B}}, Pattern(30, 5));
  const fs::path pipe = dir / "pipe.92p";
  // Opening a pipe for reading blocks until someone writes to it, and nobody does here, so a job
  // that opened the file before checking its kind would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<fs::path> files{
      Write(dir / "junk.bin", Pattern(60, 3)),
      Write(dir / "empty.92p", {}),
      pipe,
      Write(dir / "cut.92b", test::FileBytes(whole_backup.begin(), whole_backup.begin() + 1000)),
      Write(dir / "cut.92t", test::FileBytes(whole_text.begin(), whole_text.begin() + 100)),
      Single("c.92t", "c", 0x0B, Pattern(10, 3)),
  };
  const Bytes memory_before = calc().MemoryImage();
  EXPECT_FALSE(Run(files));
  EXPECT_TRUE(Holds("main", "c"));
  EXPECT_EQ(Offered(), (std::vector<std::string>{"main\\c"}));
  // Offered leaves backup headers out, so it cannot show that the cut backup stayed on the PC; the
  // unchanged memory image does. Storing c does not touch that image in the simulator.
  EXPECT_EQ(calc().MemoryImage(), memory_before);
  EXPECT_EQ(view_.report,
            (std::vector<std::string>{
                "Cannot send \"junk.bin\": it is neither a TI-92 file nor a text file. Nothing was sent.",
                "Cannot send \"empty.92p\": it is empty. Nothing was sent.",
                "Cannot send \"pipe.92p\": it is not a regular file. Nothing was sent.",
                "\"cut.92b\" is a damaged backup file: it holds 1000 bytes but its header says 1584. Nothing was sent.",
                "Cannot send \"cut.92t\": its entry 1 (\"a\") points outside the file. Nothing was sent.",
                "\"c.92t\" was successfully sent.",
                "Totally 1 of 6 selected file(s) were sent."}));
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(view_.modes.back(), false);
}

INSTANTIATE_TEST_SUITE_P(Cables, SendJobTest, ::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                         [](const auto& param_info) { return test::CableName(param_info.param); });

// What does not depend on the cable runs on the serial one only.
class SendJobSerial : public SendJobTest {};

TEST_P(SendJobSerial, LibraryAnswersHoldForTheJob) {
  // Both programs need mylib, and the second also needs lib, whose name is the tail of the other.
  // This shows whether libraries already sent are remembered by their whole name.
  const fs::path one = Single("one.92p", "one", 0x12, test::Fargo1Program({"mylib"}, "").bytes);
  const fs::path two = Single("two.92p", "two", 0x12, test::Fargo1Program({"lib", "mylib"}, "").bytes);
  Single("mylib.92p", "mylib", 0x12, Fargo1Library(), lib1_);
  Single("lib.92p", "lib", 0x12, Fargo1Library(), lib1_);
  // One run of the same two programs: the scripted answers, how many questions they should lead
  // to, the variables offered in order, and the closing line of the report.
  struct Case {
    std::vector<int> answers;
    std::size_t questions;
    std::vector<std::string> offered;
    std::string finish;
  };
  const std::vector<Case> cases{
      {{1, 2}, 2, {"main\\one", "main\\mylib", "main\\two"}, "Totally 2 of 2 selected file(s) + 1 libraries were sent."},
      // Always yes: asked once; "lib" is its own library even after "mylib", which goes once.
      {{11}, 1, {"main\\one", "main\\mylib", "main\\two", "main\\lib"},
       "Totally 2 of 2 selected file(s) + 2 libraries were sent."},
      {{22}, 1, {"main\\one", "main\\two"}, "Totally 2 of 2 selected file(s) were sent."},
      // No for this one, yes without asking for the later ones.
      {{12}, 1, {"main\\one", "main\\two", "main\\lib", "main\\mylib"},
       "Totally 2 of 2 selected file(s) + 2 libraries were sent."},
  };
  for (const Case& c : cases) {
    // Offered reads the whole packet history, so without this a case would also see the variables
    // of the cases before it.
    calc().ClearHistory();
    // A new object also empties the captions, which keeps the question count below to this run.
    question_ = ScriptedQuestion{};
    question_.answers = c.answers;
    EXPECT_TRUE(Run({one, two}));
    EXPECT_EQ(question_.captions.size(), c.questions) << c.finish;
    EXPECT_EQ(question_.captions.front(), "Send 1 Fargo libraries?");
    EXPECT_EQ(Offered(), c.offered) << c.answers.front();
    EXPECT_EQ(view_.report.back(), c.finish);
  }
  EXPECT_TRUE(host_.messages.empty());
}

TEST_P(SendJobSerial, LibrariesInTheListAreCollectedIntoTheirFolders) {
  const fs::path v1 = Single("flib.92p", "flib", 0x12, Fargo1Library());
  const fs::path v2 = Single("dll.92p", "dll", 0x12, Fargo2Library());
  EXPECT_TRUE(Run({v1, v2}));
  EXPECT_EQ(Copied(), (std::vector<std::string>{"flib.92p was copied to Fargo library-directory.",
                                                "dll.92p was copied to Fargo2 library-directory."}));
  EXPECT_EQ(view_.report.back(), "Totally 2 of 2 selected file(s) were sent.");
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(lib1_ / "flib.92p"), read(v1));
  EXPECT_EQ(read(lib2_ / "dll.92p"), read(v2));
  // Exactly one entry shows both that the Fargo2 library did not land here and that copying left
  // no working file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(lib1_), fs::directory_iterator()), 1);

  // A copy at least as new stays; an older one is replaced.
  view_.report.clear();
  // Only the Fargo2 copy is made an hour older than its source, so flib shows in the same run that
  // a current copy is left alone.
  fs::last_write_time(lib2_ / "dll.92p", fs::last_write_time(v2) - std::chrono::hours(1));
  EXPECT_TRUE(Run({v1, v2}));
  EXPECT_EQ(Copied(), (std::vector<std::string>{"dll.92p was copied to Fargo2 library-directory."}));

  // Off: nothing copied.
  view_.report.clear();
  settings_.autocollect_libraries = false;
  // The copy is made stale again, so the switched-off setting is the one thing that can explain
  // why nothing is copied.
  fs::last_write_time(lib2_ / "dll.92p", fs::last_write_time(v2) - std::chrono::hours(1));
  EXPECT_TRUE(Run({v2}));
  EXPECT_TRUE(Copied().empty());
  // The history is not cleared in this test: two variables, two again, then one make 5. Libraries
  // in the list are still sent, whether or not they are copied.
  EXPECT_EQ(Offered().size(), 5u);
}

// Libraries made elsewhere often carry upper-case names; they are found all the same, also
// right after the job collected one.
TEST_P(SendJobSerial, LibrariesAreFoundWhateverTheCaseOfTheirNames) {
  Single("MYLIB.92P", "mylib", 0x12, Fargo1Library(), lib1_);
  // This library starts outside the library folder and gets there only when the job copies it, so
  // the later search for "other" has to see a file added during the same job, under a capitalised
  // name.
  const fs::path collected = Single("Other.92p", "other", 0x12, Fargo1Library());
  const fs::path prog = Single("prog.92p", "prog", 0x12, test::Fargo1Program({"mylib", "other"}, "").bytes);
  question_.answers = {1};
  EXPECT_TRUE(Run({collected, prog}));
  EXPECT_EQ(Copied(), (std::vector<std::string>{"Other.92p was copied to Fargo library-directory."}));
  // main\other goes twice: first as a selected file, then as a library of prog. Having been sent
  // from the list does not count as having been sent as a library, which is also why the total
  // says 2 libraries.
  EXPECT_EQ(Offered(), (std::vector<std::string>{"main\\other", "main\\prog", "main\\mylib", "main\\other"}));
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(view_.report.back(), "Totally 2 of 2 selected file(s) + 2 libraries were sent.");
}

TEST_P(SendJobSerial, BrokenLibraryCopyKeepsTheOldFile) {
  const fs::path v1 = Single("flib.92p", "flib", 0x12, Fargo1Library());
  test::WriteText(lib1_ / "flib.92p", "old copy");
  // The old copy must be older than the selected file, or the job would keep it and never try to
  // copy.
  fs::last_write_time(lib1_ / "flib.92p", fs::last_write_time(v1) - std::chrono::hours(1));
  // The copy is written beside the target; a folder in its place makes that fail.
  fs::create_directories(lib1_ / "flib.92p.copying~" / "x");
  EXPECT_FALSE(Run({v1}));
  std::ifstream in(lib1_ / "flib.92p");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old copy");
  // A single line means there is no closing total: a failed copy ends the job, unlike a file that
  // is merely refused.
  EXPECT_EQ(view_.report.size(), 1u);
  EXPECT_EQ(view_.report.back().rfind("An error (", 0), 0u) << view_.report.back();
  EXPECT_NE(view_.report.back().find(") occured while sending flib.92p. "), std::string::npos);
  // Collecting comes before sending, so when the copy fails the library itself has not been
  // offered either.
  EXPECT_TRUE(Offered().empty());
}

// Only a backup file replaces the calculator's memory: a backup entry in any other file stays on the PC.
TEST_P(SendJobSerial, ABackupEntryGoesOnlyFromABackupFile) {
  const fs::path renamed = Write(fs::path(dir_.path()) / "out.92t", test::BackupFile(Pattern(100, 1)));
  // The first entry is an ordinary variable that could be sent, but the backup entry after it
  // rules out the whole file. The entries must therefore be checked before the first one goes.
  const fs::path group =
      Write(fs::path(dir_.path()) / "g.92g", test::Ti92File({{"a", 0x00}, {"2.01", 0x1D}}, Pattern(12, 2)));
  const SendJobResult result = SendFileList(context_, settings_, question_, {renamed, group});
  EXPECT_TRUE(result.sent.empty());
  EXPECT_EQ(result.not_sent, (std::vector<fs::path>{renamed, group}));
  EXPECT_EQ(view_.report,
            (std::vector<std::string>{
                "Cannot send \"out.92t\": it holds a memory backup but is not a backup file (.92b); rename it to "
                "send it as one. Nothing was sent.",
                "Cannot send \"g.92g\": its entry 2 (\"2.01\") is not a variable (type 0x1D); only a backup file "
                "(.92b) can restore a calculator's memory. Nothing was sent.",
                "Totally 0 of 2 selected file(s) were sent."}));
  EXPECT_FALSE(calc().LastRestoredBackup());
  EXPECT_TRUE(calc().Variables().empty());
  // Not a single packet went out for either.
  EXPECT_TRUE(calc().ReceivedPackets().empty());
}

// Fargo programs and libraries run on a TI-92 only: to another model they are refused before anything goes.
TEST_P(SendJobSerial, FargoFilesGoToATi92Only) {
  const fs::path prog = Single("prog.92p", "prog", 0x12, test::Fargo1Program({"flib"}, "A game").bytes);
  const fs::path lib = Single("flib.92p", "flib", 0x12, Fargo1Library());
  for (const CalcModel* model : {&kTi89Model, &kVoyage200Model}) {
    SCOPED_TRACE(model->name);
    view_.report.clear();
    // The model is set on the link, and the refusal follows from that setting alone; the simulator
    // behind the cable stays the same.
    UseModel(cable_.link(), *model);
    const SendJobResult result = SendFileList(context_, settings_, question_, {prog, lib});
    EXPECT_TRUE(result.sent.empty());
    const std::string calculator(model->name);
    EXPECT_EQ(view_.report,
              (std::vector<std::string>{
                  "Cannot send \"prog.92p\": it is a Fargo program, which runs on a TI-92 only, and the calculator "
                  "is a " + calculator + ". Nothing was sent.",
                  "Cannot send \"flib.92p\": it is a Fargo library, which runs on a TI-92 only, and the calculator "
                  "is a " + calculator + ". Nothing was sent.",
                  "Totally 0 of 2 selected file(s) were sent."}));
  }
  EXPECT_TRUE(calc().ReceivedPackets().empty());
  EXPECT_TRUE(Offered().empty());
}

// A file missing from the list (a typo) is named and skipped; the others still go.
TEST_P(SendJobSerial, MissingFilesAreSkipped) {
  const fs::path gone = fs::path(dir_.path()) / "gone.92t";
  const fs::path here = Single("here.92t", "here", 0x0B, Pattern(5, 1));
  const SendJobResult result = SendFileList(context_, settings_, question_, {here, gone});
  EXPECT_FALSE(result);
  EXPECT_TRUE(result.failure.empty()) << result.failure;
  EXPECT_EQ(result.sent, std::vector<fs::path>{here});
  EXPECT_EQ(result.not_sent, std::vector<fs::path>{gone});
  EXPECT_TRUE(Holds("main", "here"));
  EXPECT_EQ(view_.report, (std::vector<std::string>{"\"here.92t\" was successfully sent.",
                                                    "Cannot send \"gone.92t\": there is no such file. Nothing was sent.",
                                                    "Totally 1 of 2 selected file(s) were sent."}));
  // Without this the last check could be met by the copy of here that the first call sent.
  calc().ClearVariables();
  view_.report.clear();

  try {
    // Unlike SendFileList, this call takes a folder and bare names, and it throws for a missing
    // file instead of skipping it.
    SendFiles(context_, settings_, question_, dir_.path(), {"here.92t", "gone.92t"});
    ADD_FAILURE() << "sent with a missing file";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "File does not exists:\r" + dir_.path() + "/gone.92t");
  }
  // An empty list is not an error, but it does not count as success either.
  EXPECT_FALSE(SendFiles(context_, settings_, question_, dir_.path(), {}));
  // The folder is accepted with or without a closing slash: the call above passed none, and its
  // message still had one before the file name.
  EXPECT_TRUE(SendFiles(context_, settings_, question_, dir_.path() + "/", {"here.92t"}));
  EXPECT_TRUE(Holds("main", "here"));
}

INSTANTIATE_TEST_SUITE_P(Cables, SendJobSerial, ::testing::Values(Cable::Serial),
                         [](const auto& param_info) { return test::CableName(param_info.param); });

}  // namespace
}  // namespace vantora
