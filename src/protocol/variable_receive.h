#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/temp_receive_files.h"
#include "protocol/transfer_view.h"

namespace vantora {

struct TransferContext;

// Where the whole job stands, for the job's progress bar.
struct ReceiveJobProgress {
  std::int64_t total_position = 0;
};

// Receives the variable whose request the calculator has just acknowledged into the
// temporary files (create: empty them first). name, when not empty, is the name kept
// for it; type is the type that was asked for, and a header of another type, or of anything
// but a variable, ends it with an error before any of it is kept. attribute (locked, archived)
// is the one the listing gave, kept for the file. True when the whole variable arrived and its
// index record was written.
bool ReceiveVariable(TransferContext& context, const TempFilePaths& temp, bool create, const std::string& name,
                     std::uint8_t type, std::uint8_t attribute, ReceiveJobProgress& progress);

// What a receive job did; the caller decides what follows (the wizard moves on when All()).
struct ReceiveJobResult {
  std::size_t chosen = 0;
  std::vector<std::string> arrived;  // whole, in the temporary files, in order
  std::vector<std::string> refused;  // not sent: refused, unacknowledged, or not announced as a variable
  std::string failure;               // the error that ended the job early (reported); empty: it ran to its end
  bool All() const { return failure.empty() && arrived.size() == chosen; }
  explicit operator bool() const { return All(); }
};

// Receives the rows of the job one after another. job is empty when no job list was
// built (nothing selected outside the Fargo installation).
ReceiveJobResult ReceiveAll(TransferContext& context, const TempFilePaths& temp,
                            const std::optional<std::vector<VariableRow>>& job);

}  // namespace vantora
