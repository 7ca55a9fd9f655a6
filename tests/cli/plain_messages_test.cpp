// The window's error report as the command line shows it.
#include "cli/plain_messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "files/file_writer_view.h"
#include "link/exceptions.h"
#include "link/link_messages.h"

namespace vantora {
namespace {

// Checks two text filters that adapt the window's wording for a terminal. PlainMessage takes a
// whole error report and returns the shorter message, or the same text when it does not know the
// layout. PlainReportLine takes a single line of a finish report and returns nullopt when that
// line is to be dropped. Neither test needs a calculator or shared state.
TEST(PlainMessages, TheErrorReportBecomesOneLineAndAnAbortItsMessageAlone) {
  // A carriage return ending the exception's message is dropped, while one inside it stays, as
  // "two\rlines" shows.
  const std::vector<std::pair<std::string, std::string>> cases{
      {ErrorReportText("receiving the backup", ELinkError(kReceiveTimeoutMessage)),
       "Error while receiving the backup: Timeout occured when receiving byte."},
      {ErrorReportText("sending the file(s)", ELinkError("Timeout occured when sending byte.\r")),
       "Error while sending the file(s): Timeout occured when sending byte."},
      {ErrorReportText("receiving main\\a", std::runtime_error("two\rlines")),
       "Error while receiving main\\a: two\rlines"},
      {ErrorReportText("receiving the backup", EUserError(kAbortedMessage)), "Operation aborted."},
      // Texts of other layouts stay as they are.
      {"Calculator is not ready!\r* Check the cable", "Calculator is not ready!\r* Check the cable"},
      {"Some error occured while nothing else", "Some error occured while nothing else"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(PlainMessage(text), plain) << text;
}

TEST(PlainMessages, TheWindowsErrorLinesOfTheFinishReportAreLeftOut) {
  EXPECT_EQ(PlainReportLine(" An error (ELinkError) occured while receiving variable(s)."), std::nullopt);
  EXPECT_EQ(PlainReportLine("An error (EUserError) occured while sending a.92t."), std::nullopt);
  EXPECT_EQ(PlainReportLine("2 of 3 item(s) were received."), "2 of 3 item(s) were received.");
  // Mentioning an error is not enough to drop a line: this one carries the count of files sent, so
  // it is kept whole.
  EXPECT_EQ(PlainReportLine("1 of 2 files were sent when an error (ELinkError) occured."),
            "1 of 2 files were sent when an error (ELinkError) occured.");
}

}  // namespace
}  // namespace vantora
