#pragma once

#include <filesystem>
#include <vector>

#include "protocol/transfer_view.h"

namespace vantora {

struct TransferContext;
struct SendJobSettings;
class LibraryQuestion;

inline constexpr const char* kNothingToBackUp =
    "The calculator holds no variables, so there is nothing to back up.";

// The Flash models have no memory image: their backup is every variable they list, received
// one by one into a group file. A folder or a Flash application is none of it.
std::vector<VariableRow> GroupBackupRows(const std::vector<VariableRow>& listed);

// Erases every variable of a Flash model, as its restore does first. The link is ready.
// Raises when the calculator does not take it; nothing is erased then.
void EraseCalculatorMemory(TransferContext& context);

// Restores a group backup on a Flash model: the file is checked first, then the calculator's
// memory erased and every variable of the file sent. Reports its own errors; nothing is
// erased when the file cannot go or the calculator is not a Flash model. True when the
// calculator took every variable.
bool RestoreGroupBackup(TransferContext& context, const SendJobSettings& settings, LibraryQuestion& question,
                        const std::filesystem::path& file);

}  // namespace vantora
