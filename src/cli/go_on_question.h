#pragma once

#include <ostream>
#include <string>

namespace vantora {

// A command that changes the calculator for good asks first. With nobody to ask (standard input
// is no terminal) the answer must be on the command line, so the command is refused before the
// cable is touched: CommandUsageError with `what_to_give` unless `answered`.
void RequireAnswerOrTerminal(bool answered, const std::string& what_to_give);

// Prints "Go on? [y/N] " and reads a line from standard input: true for "y" or "yes".
bool AskGoOn(std::ostream& prompt);

}  // namespace vantora
