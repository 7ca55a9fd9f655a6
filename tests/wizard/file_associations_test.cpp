/*
 * Checks how the program registers its calculator file types with a Linux desktop, asks before
 * doing so and recognises a registration that is already in place. The fixture points the XDG
 * folders at a scratch folder, so real files are written there and not in the user's account.
 * WriteFileAssociations turns the table of types into a MIME package, desktop entries and
 * mimeapps.list, AssociationsInPlace judges those results, and AssociationCheck puts the question
 * to the person in between. Expected lines are built from the same table and compared as whole
 * lines, so order and punctuation count.
 */
#include "wizard/file_associations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/env_override.h"
#include "support/read_file.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

using test::EnvOverride;

namespace fs = std::filesystem;

// Compares complete lines, not parts of them: Name=Vantora is not found in a line that goes on
// after it, and a trailing carriage return would also count as a difference.
bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string got; std::getline(in, got);) {
    if (got == line) return true;
  }
  return false;
}

TEST(DesktopExec, QuotesAndEscapesEveryArgument) {
  struct Case {
    std::string path;
    std::string written;
  };
  // Two layers of escaping add up here. Quoting puts a backslash before a quote, dollar sign,
  // backtick or backslash, and the desktop file's own string escaping then doubles every
  // backslash. So a quote ends up with two backslashes before it and a single backslash becomes
  // four. A percent sign is doubled because Exec uses it for field codes, and a line break becomes
  // a backslash and an n, as a raw one would end the entry's line.
  const std::vector<Case> cases = {
      {"/usr/bin/vantora", R"("/usr/bin/vantora")"},
      {"/opt/my apps/vantora", R"("/opt/my apps/vantora")"},
      {"/opt/a\"b", R"("/opt/a\\"b")"},
      {"/opt/$HOME/v", R"("/opt/\\$HOME/v")"},
      {"/opt/`id`/v", R"("/opt/\\`id\\`/v")"},
      {"/opt/a\\b", R"("/opt/a\\\\b")"},
      {"/opt/100%/v", R"("/opt/100%%/v")"},
      {"/opt/a;b'c&d|e", R"("/opt/a;b'c&d|e")"},
      {"/opt/a\nb", R"("/opt/a\nb")"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.path), c.written) << c.path;
}


TEST(RegisteredFileTypes, TheTi92sAsBeforeThenEveryFamilysExtension) {
  const std::vector<RegisteredFileType> types = RegisteredFileTypes();
  // Stops the test before the loop below could index past the end of a shorter list.
  ASSERT_GE(types.size(), kTi92FileTypes.size());
  for (std::size_t i = 0; i < kTi92FileTypes.size(); ++i) {
    EXPECT_EQ(types[i], (RegisteredFileType{kTi92FileTypes[i].extension, kTi92FileTypes[i].mime_type, "TI92-file"}));
  }
  // Samples from each of the three newer families, including applications, system files and
  // certificates, which have their own MIME types.
  const std::vector<RegisteredFileType> samples{
      {"89p", "application/x-ti89-program", "TI89-file"},
      {"89z", "application/x-ti89-assembly", "TI89-file"},
      {"9xt", "application/x-ti92plus-text", "TI92Plus-file"},
      {"9xy", "application/x-ti92plus-other", "TI92Plus-file"},
      {"v2g", "application/x-v200-group", "V200-file"},
      {"89k", "application/x-ti89-application", "TI89-file"},
      {"v2u", "application/x-v200-os", "V200-file"},
      {"9xq", "application/x-ti92plus-certificate", "TI92Plus-file"},
  };
  for (const RegisteredFileType& sample : samples) {
    EXPECT_NE(std::find(types.begin(), types.end(), sample), types.end()) << sample.extension;
  }
  // Each extension and each MIME type once; no backup type for the Flash models.
  std::set<std::string> extensions;
  std::set<std::string> mime_types;
  for (const RegisteredFileType& type : types) {
    // Inserting reports false for a value already in the set, and the message then names the
    // duplicate. A repeated extension would declare the same file pattern for two types.
    EXPECT_TRUE(extensions.insert(type.extension).second) << type.extension;
    EXPECT_TRUE(mime_types.insert(type.mime_type).second) << type.mime_type;
  }
  EXPECT_EQ(extensions.count("89b"), 0u);
  // 14 and three times 18 make 68 entries. A type added to or taken from the table changes this
  // sum, so the line has to change with it.
  EXPECT_EQ(types.size(), 14u + 3 * 18u);
}

class AssociationsTest : public ::testing::Test {
 protected:
  AssociationsTest()
      : data_env_("XDG_DATA_HOME", scratch_.path() + "/data"),
        config_env_("XDG_CONFIG_HOME", scratch_.path() + "/config") {
    // Has to run in the body, after the two overrides have been set, because the paths are read
    // from the environment.
    paths_ = UserAssociationPaths();
    // The folder name contains a space, so the Exec lines below depend on the path being quoted.
    // No program file is created there.
    program_ = fs::path(scratch_.path()) / "my apps" / "vantora";
  }
  fs::path Applications() const { return paths_.data_home / "applications"; }
  fs::path MimeApps() const { return paths_.config_home / "mimeapps.list"; }
  // The Exec line as expected for one verb; the desktop puts the path of the opened file in place
  // of %f. Only plain quotes are added, so this holds as long as the scratch path has no character
  // that needs escaping.
  std::string Exec(const char* verb) const { return "Exec=\"" + program_.string() + "\" " + verb + " %f"; }

  // Members are built in the order of declaration, and both overrides take their value from this
  // folder, so it has to stay first. It is also destroyed last.
  test::ScratchDir scratch_;
  EnvOverride data_env_;
  EnvOverride config_env_;
  AssociationPaths paths_;
  fs::path program_;
};

TEST_F(AssociationsTest, PathsFollowTheEnvironment) {
  EXPECT_EQ(paths_.data_home, fs::path(scratch_.path()) / "data");
  EXPECT_EQ(paths_.config_home, fs::path(scratch_.path()) / "config");
}

// The result tells whether the associations were written by this call: true after Yes, false when
// they are in place already. The later tests add false for No, for a check that is turned off and
// for a write that failed.
TEST_F(AssociationsTest, WrittenOnYesAndInPlaceAtTheNextStart) {
  test::ScriptedHost first_start;
  first_start.answers = {MsgAnswer::Yes};
  EXPECT_FALSE(AssociationsInPlace(paths_));
  EXPECT_TRUE(AssociationCheck(first_start, paths_, program_, true));
  ASSERT_EQ(first_start.messages.size(), 1U);
  EXPECT_EQ(first_start.messages[0].text,
            "Vantora is not associated with correct file-types!\rDo you want to correct this?");
  EXPECT_EQ(first_start.messages[0].icon, MsgIcon::Question);
  EXPECT_EQ(first_start.messages[0].buttons, MsgButtons::YesNo);

  test::ScriptedHost next_start;
  EXPECT_TRUE(AssociationsInPlace(paths_));
  EXPECT_FALSE(AssociationCheck(next_start, paths_, program_, true));
  EXPECT_TRUE(next_start.messages.empty());
}

TEST_F(AssociationsTest, FilesDeclareTypesEntriesAndDefaults) {
  WriteFileAssociations(paths_, program_);

  const std::string package = test::ReadText(paths_.data_home / "mime" / "packages" / "vantora.xml");
  for (const RegisteredFileType& type : RegisteredFileTypes()) {
    const std::string declared = "<mime-type type=\"" + type.mime_type + "\">";
    const auto at = package.find(declared);
    ASSERT_NE(at, std::string::npos) << type.mime_type;
    // Cuts out the one element from its opening to its closing tag, so that a comment or pattern
    // belonging to a neighbouring type cannot satisfy the checks below.
    const std::string block = package.substr(at, package.find("</mime-type>", at) - at);
    std::string upper = type.extension;
    // The cast to unsigned char is needed because toupper is undefined for negative values. Digits
    // stay as they are, so 92p becomes 92P.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(block.find("<comment>" + type.comment + "</comment>"), std::string::npos) << block;
    EXPECT_NE(block.find("pattern=\"*." + type.extension + "\""), std::string::npos) << block;
    EXPECT_NE(block.find("pattern=\"*." + upper + "\""), std::string::npos) << block;
  }

  const std::string entry = test::ReadText(Applications() / "vantora.desktop");
  EXPECT_TRUE(HasLine(entry, "[Desktop Entry]"));
  EXPECT_TRUE(HasLine(entry, "Name=Vantora"));
  // A file handler only: from a menu it would start without a file to send.
  EXPECT_TRUE(HasLine(entry, "NoDisplay=true"));
  EXPECT_TRUE(HasLine(entry, Exec("SEND"))) << entry;
  EXPECT_TRUE(HasLine(entry, "Name=Send to calculator"));
  // Built in the order of the table with a semicolon after each type, the last one too, since the
  // entry's line has to match in full.
  std::string mime_types = "MimeType=";
  for (const RegisteredFileType& type : RegisteredFileTypes()) mime_types += type.mime_type + ";";
  EXPECT_TRUE(HasLine(entry, mime_types)) << entry;

  // Plain text gets one entry for each action, as sending and converting start the program with
  // different verbs.
  const std::string send = test::ReadText(Applications() / "vantora-text-send.desktop");
  EXPECT_TRUE(HasLine(send, "Name=Send to calculator"));
  EXPECT_TRUE(HasLine(send, Exec("SEND")));
  EXPECT_TRUE(HasLine(send, "MimeType=text/plain;"));
  EXPECT_TRUE(HasLine(send, "NoDisplay=true"));
  const std::string convert = test::ReadText(Applications() / "vantora-text-convert.desktop");
  EXPECT_TRUE(HasLine(convert, "Name=Convert to TI92-file"));
  EXPECT_TRUE(HasLine(convert, Exec("CONVERT")));
  EXPECT_TRUE(HasLine(convert, "MimeType=text/plain;"));
  EXPECT_TRUE(HasLine(convert, "NoDisplay=true"));

  const std::string mimeapps = test::ReadText(MimeApps());
  EXPECT_TRUE(HasLine(mimeapps, "[Default Applications]"));
  for (const RegisteredFileType& type : RegisteredFileTypes()) {
    EXPECT_TRUE(HasLine(mimeapps, type.mime_type + "=vantora.desktop;")) << type.mime_type;
  }
  // Opening a text file must not start a send.
  EXPECT_EQ(mimeapps.find("text/plain"), std::string::npos) << mimeapps;

  // No working files are left beside the results.
  for (const fs::path& folder : {Applications(), paths_.data_home / "mime" / "packages", paths_.config_home}) {
    // Looks only for names starting with a dot, directly in each of the three folders and not
    // below them.
    for (const auto& item : fs::directory_iterator(folder)) {
      EXPECT_NE(item.path().filename().string().front(), '.') << item.path();
    }
  }
}

TEST_F(AssociationsTest, ExistingMimeAppsLinesSurvive) {
  fs::create_directories(paths_.config_home);
  // The stream is a temporary, so the file is closed at the end of this statement, before anything
  // reads it. One of the program's own types belongs to another program here, while the remaining
  // lines concern other types.
  std::ofstream(MimeApps()) << "# kept comment\n"
                               "[Default Applications]\n"
                               "text/html=firefox.desktop;\n"
                               "application/x-ti92-program=tilp.desktop;\n"
                               "\n"
                               "[Added Associations]\n"
                               "text/plain=gedit.desktop;\n"
                               "image/png=eog.desktop;\n";
  EXPECT_FALSE(AssociationsInPlace(paths_));

  WriteFileAssociations(paths_, program_);

  const std::string mimeapps = test::ReadText(MimeApps());
  EXPECT_TRUE(HasLine(mimeapps, "# kept comment"));
  EXPECT_TRUE(HasLine(mimeapps, "text/html=firefox.desktop;"));
  EXPECT_TRUE(HasLine(mimeapps, "image/png=eog.desktop;"));
  EXPECT_TRUE(HasLine(mimeapps, "application/x-ti92-program=vantora.desktop;"));
  // For its own types the program replaces the earlier default instead of adding itself beside it;
  // lines for foreign types and the other group stay as they were.
  EXPECT_FALSE(HasLine(mimeapps, "application/x-ti92-program=tilp.desktop;"));
  EXPECT_TRUE(HasLine(mimeapps, "text/plain=gedit.desktop;"));
  EXPECT_TRUE(AssociationsInPlace(paths_));
}

TEST_F(AssociationsTest, NotInPlaceWhenPointingElsewhereOrFilesMissing) {
  WriteFileAssociations(paths_, program_);
  ASSERT_TRUE(AssociationsInPlace(paths_));

  fs::remove(Applications() / "vantora.desktop");
  EXPECT_FALSE(AssociationsInPlace(paths_));
  // Puts everything back, so that the next removal is the only thing wrong when it is checked.
  WriteFileAssociations(paths_, program_);

  fs::remove(paths_.data_home / "mime" / "packages" / "vantora.xml");
  EXPECT_FALSE(AssociationsInPlace(paths_));
  WriteFileAssociations(paths_, program_);

  // Being named second does not make the program the default: for this type other.desktop comes
  // first. The remaining types have no line at all.
  std::ofstream(MimeApps()) << "[Default Applications]\napplication/x-ti92-program=other.desktop;vantora.desktop;\n";
  EXPECT_FALSE(AssociationsInPlace(paths_));
  fs::remove(MimeApps());
  EXPECT_FALSE(AssociationsInPlace(paths_));
}

// A No is not remembered and leaves nothing behind, not even the folder for the desktop entries.
TEST_F(AssociationsTest, AskedAtEveryStartUntilYes) {
  for (int start = 0; start < 2; ++start) {
    test::ScriptedHost host;
    host.answers = {MsgAnswer::No};
    EXPECT_FALSE(AssociationCheck(host, paths_, program_, true));
    EXPECT_EQ(host.messages.size(), 1U);
  }
  EXPECT_FALSE(fs::exists(MimeApps()));
  EXPECT_FALSE(fs::exists(Applications()));

  test::ScriptedHost unchecked;
  // With the last argument false nobody is asked, although nothing is in place.
  EXPECT_FALSE(AssociationCheck(unchecked, paths_, program_, false));
  EXPECT_TRUE(unchecked.messages.empty());
}

TEST_F(AssociationsTest, WriteErrorIsIgnored) {
  // The config "folder" is a file: mimeapps.list cannot be written.
  std::ofstream(paths_.config_home) << "x";
  test::ScriptedHost host;
  host.answers = {MsgAnswer::Yes};
  // The check swallows the error and reports that nothing was done, so a failed write does not
  // stop the program's start. Called directly, as below, the writing function lets the exception
  // through to its caller.
  EXPECT_FALSE(AssociationCheck(host, paths_, program_, true));
  EXPECT_THROW(WriteFileAssociations(paths_, program_), std::exception);
}

TEST_F(AssociationsTest, MimeDatabaseUpdate) {
  // A tool that cannot be found gives false and no exception.
  EXPECT_FALSE(RunMimeDatabaseUpdate(paths_.data_home / "mime", "no-such-update-mime-database"));

  WriteFileAssociations(paths_, program_);
  if (!RunMimeDatabaseUpdate(paths_.data_home / "mime")) GTEST_SKIP() << "update-mime-database is not installed";
  // The tool accepted the package and knows the types by both spellings.
  EXPECT_TRUE(fs::exists(paths_.data_home / "mime" / "application" / "x-ti92-program.xml"));
  const std::string globs = test::ReadText(paths_.data_home / "mime" / "globs2");
  // Each line of globs2 starts with a weight, so the search leaves that part out and looks for the
  // type with its pattern. Lower and upper case spellings are both sampled.
  EXPECT_NE(globs.find("application/x-ti92-program:*.92p"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-ti92-backup:*.92B"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-ti89-assembly:*.89z"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-ti92plus-text:*.9XT"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-v200-group:*.v2g"), std::string::npos) << globs;
}

}  // namespace
}  // namespace vantora

namespace vantora {
namespace {

TEST(AssociationIcon, ShippedIconGoesWhereTheEntriesFindIt) {
  test::ScratchDir scratch;
  const fs::path root = scratch.path();
  // The shipped icon is found from the program's place: bin/vantora leads to share/vantora under
  // the same prefix. The program file itself is not created.
  const fs::path program = root / "prefix" / "bin" / "vantora";
  const fs::path shipped = root / "prefix" / "share" / "vantora" / kIconPath;
  fs::create_directories(shipped.parent_path());
  std::ofstream(shipped) << "<svg/>";
  const AssociationPaths paths{root / "data", root / "config"};
  WriteFileAssociations(paths, program);
  std::ifstream icon(paths.data_home / kIconPath);
  const std::string copied{std::istreambuf_iterator<char>(icon), std::istreambuf_iterator<char>()};
  EXPECT_EQ(copied, "<svg/>");
  std::ifstream entry(paths.data_home / "applications" / kDesktopFileName);
  const std::string text{std::istreambuf_iterator<char>(entry), std::istreambuf_iterator<char>()};
  // The entry gives the icon by name and not by path, which is why the file has to be copied below
  // the data folder. The line breaks on both sides make this a match of the whole line.
  EXPECT_NE(text.find("\nIcon=vantora\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantora
