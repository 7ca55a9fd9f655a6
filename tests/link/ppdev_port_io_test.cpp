// Printer-port access errors, with the device names pointed at a scratch folder.
#include "link/ppdev_port_io.h"

#include <gtest/gtest.h>

#include <fstream>

#include "link/exceptions.h"
#include "support/child_process.h"

namespace vantora {
namespace {

// Catches ELinkError alone, so another exception type fails the test. The fallback text makes a
// missing error visible in the comparison.
std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const ELinkError& error) {
    return error.what();
  }
  return "(nothing raised)";
}

TEST(PpdevPortIO, MissingDeviceNamesThePathAndWhatToDo) {
  test::ScratchDir dir;
  PpdevPortIO port(dir.path() + "/parport");
  // Address 0x278 belongs to the device numbered 1. The port object is built outside the lambda,
  // so the error has to come from the first access.
  const std::string text = Message([&] { port.PortOut(0x278, 3); });
  EXPECT_EQ(text.rfind("Cannot use the printer port " + dir.path() + "/parport1:\rNo such file or directory\r", 0),
            0u)
      << text;
  EXPECT_NE(text.find("Choose the serial cable"), std::string::npos);
}

TEST(PpdevPortIO, SomethingThatIsNoPortIsRefused) {
  test::ScratchDir dir;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // port tries it.
  std::ofstream(dir.path() + "/parport2") << "not a port";
  PpdevPortIO port(dir.path() + "/parport");
  const std::string text = Message([&] { port.PortIn(0x3BD); });
  EXPECT_EQ(text.rfind("Cannot use the printer port " + dir.path() + "/parport2:\r", 0), 0u) << text;
}

TEST(PpdevPortIO, AddressesOutsideTheFourPortsAreRefused) {
  PpdevPortIO port("/nonexistent/parport");
  EXPECT_EQ(Message([&] { port.PortOut(0x379, 3); }), "There is no printer port at address 0x379.");
  // Reads take the status address, one above the base, so 0x378 is reported as base 0x377. Neither
  // message mentions the nonexistent device, so the address is checked before opening.
  EXPECT_EQ(Message([&] { port.PortIn(0x378); }), "There is no printer port at address 0x377.");
}

}  // namespace
}  // namespace vantora
