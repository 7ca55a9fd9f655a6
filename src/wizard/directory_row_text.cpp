/*
 * Builds the type column's text; the archived test comes first and wins if both tests hold.
 */
#include "wizard/directory_row_text.h"

#include "files/file_family.h"

namespace vantora {

std::string TypeColumnText(const VariableRow& row) {
  if (IsArchivedAttribute(row.attribute)) return row.type_name + ", archived";
  if (IsLockedAttribute(row.attribute)) return row.type_name + ", locked";
  return row.type_name;
}

}  // namespace vantora
