/*
 * Checks how a failed transfer is put into words and how the scope around a transfer ends when an
 * exception leaves it. Exceptions go into the report functions, and the resulting text or recorded
 * message box is compared. The scope test throws on purpose and then reads the recording view and
 * the scripted host to see which calls were made.
 */
#include "protocol/transfer.h"

#include <gtest/gtest.h>

#include "link/tti92.h"
#include "protocol/exceptions.h"
#include "protocol/transfer_view.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

struct ErrorReportCase {
  // An exception_ptr lets one table hold exceptions of unrelated classes.
  std::exception_ptr error;
  const char* class_name;
  const char* message;
};

TEST(ErrorReport, NamesTheClassAndCarriesTheMessage) {
  // The plain std::runtime_error has to be reported as "Exception", not under its C++ name.
  const std::vector<ErrorReportCase> cases{
      {std::make_exception_ptr(ELinkError("Timeout occured when receiving byte.")), "ELinkError",
       "Timeout occured when receiving byte."},
      {std::make_exception_ptr(EUserError("Operation aborted.")), "EUserError", "Operation aborted."},
      {std::make_exception_ptr(ECalculatorError("Did not got requestACK")), "ECalculatorError",
       "Did not got requestACK"},
      {std::make_exception_ptr(ESoftwareError("x")), "ESoftwareError", "x"},
      {std::make_exception_ptr(EAbort("pTransfer aborted!")), "EAbort", "pTransfer aborted!"},
      {std::make_exception_ptr(std::runtime_error("disk full")), "Exception", "disk full"},
  };
  for (const auto& c : cases) {
    try {
      // Rethrowing brings back the concrete type, so the base reference still carries the class to
      // be named.
      std::rethrow_exception(c.error);
    } catch (const std::exception& error) {
      EXPECT_EQ(ErrorReportText("receiving the directory", error),
                std::string("Some error occured while receiving the directory!\r\rMore info:\rErrorclass: ") +
                    c.class_name + "\rMessage: \r" + c.message);
    }
  }
}

TEST(ErrorReport, IsAnErrorBoxWithOneOkButton) {
  test::ScriptedHost host;
  ShowErrorReport(host, "grabbing the screen", EUserError("Operation aborted."));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(host.messages[0].buttons, MsgButtons::Ok);
  EXPECT_NE(host.messages[0].text.find("Errorclass: EUserError"), std::string::npos);
}

TEST(TransferModeScope, ClearsStaleAbortAndLeavesOnEveryPath) {
  test::ScriptedHost host;
  TTI92 link(host);
  test::RecordingView view;
  TransferContext context{link, view, host};
  link.AbortRequested = true;
  try {
    TransferModeScope scope(context);
    EXPECT_FALSE(link.AbortRequested);
    ShowStatus(context, "Receiving...");
    throw ELinkError("boom");
  } catch (const ELinkError&) {
  }
  // The false comes from the scope's destructor during unwinding; nothing in the block ends the
  // mode explicitly.
  EXPECT_EQ(view.modes, (std::vector<bool>{true, false}));
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"Receiving..."}));
  EXPECT_EQ(host.pumps, 1);  // the status change lets the window run once
}

}  // namespace
}  // namespace vantora
