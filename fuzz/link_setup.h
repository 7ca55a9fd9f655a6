#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "calculator_port.h"
#include "fuzz_support.h"
#include "link/exceptions.h"
#include "link/tti92.h"
#include "protocol/transfer.h"

namespace vantora::fuzz {

// The link on the parallel cable with the stream's "calculator" at the other end. A short
// time budget per byte keeps inputs that starve the PC quick on the virtual clock.
inline std::shared_ptr<CalculatorPort> AttachCalculator(TTI92& link, VirtualHost& host, std::span<const std::uint8_t> stream,
                             std::uint8_t abort_pump) {
  link.Cabletype = CableType::Parallel;
  link.TimeOut = 30;
  auto port = std::make_shared<CalculatorPort>(stream, link.PortAdress);
  link.SetPortIO(port);
  host.abort_flag = &link.AbortRequested;
  host.abort_on_pump = abort_pump;
  return port;
}

// The PC side of one exchange: a host that answers Yes or No as the flags say, a silent view,
// and the link on the stream's calculator.
struct ExchangeRig {
  ExchangeRig(std::span<const std::uint8_t> stream, bool answer_yes, std::uint8_t abort_pump) {
    host.yes_no_answer = answer_yes ? MsgAnswer::Yes : MsgAnswer::No;
    port = AttachCalculator(link, host, stream, abort_pump);
  }

  // The exchange's result, or its error as class and message.
  template <class Exchange>
  std::string Outcome(Exchange&& exchange) {
    try {
      return exchange();
    } catch (const Exception& error) {
      return std::string(error.ClassName()) + ": " + error.what();
    }
  }

  VirtualHost host;
  NullView view;
  TTI92 link{host};
  std::shared_ptr<CalculatorPort> port;
  TransferContext context{link, view, host};
};

}  // namespace vantora::fuzz
