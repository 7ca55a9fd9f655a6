/*
 * Makes sure a question can be answered, and asks it.
 */
#include "cli/go_on_question.h"

#include <unistd.h>

#include <iostream>

#include "cli/receive_commands.h"

namespace vantora {

void RequireAnswerOrTerminal(bool answered, const std::string& what_to_give) {
  if (!answered && ::isatty(STDIN_FILENO) == 0) throw CommandUsageError{what_to_give};
}

bool AskGoOn(std::ostream& prompt) {
  prompt << "Go on? [y/N] " << std::flush;
  std::string line;
  // At end of input the line stays empty, which counts as no; the newline ends the prompt.
  if (!std::getline(std::cin, line)) prompt << '\n';
  return line == "y" || line == "yes";
}

}  // namespace vantora
