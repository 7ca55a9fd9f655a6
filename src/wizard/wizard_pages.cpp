/*
 * Looks up a wizard page's hint and heading in one constant table, indexed by the page's enum
 * value.
 */
#include "wizard/wizard_pages.h"

#include <array>

namespace vantora {
namespace {

struct PageTexts {
  const char* hint;
  const char* heading;
};

// Rows follow the numbers of WizardPage: Receive is 3 and reads the fourth row. A missing row
// would compile and leave null texts.
constexpr std::array<PageTexts, kWizardPageCount> kPages{{
    {"Choose what to do", "Welcome to Vantora!"},
    {"Grab screenshot", "Screenshot"},
    {"Save / Copy", "Save image"},
    {"Select variable(s)", "What to receive?"},
    {"Select file(s)", "Select file"},
    {"Transfer", "Transfer"},
    {"Save variable(s)", "Save received"},
    {"Save backup", "Save backup"},
    {"Convert text", "Convert text"},
    {"Finish", "Finished!"},
    {"Select version", "Select Fargoversion"},
}};

const PageTexts& TextsOf(WizardPage page) { return kPages.at(static_cast<std::size_t>(page)); }

}  // namespace

std::string PageHint(WizardPage page) { return TextsOf(page).hint; }
std::string PageHeading(WizardPage page) { return TextsOf(page).heading; }

}  // namespace vantora
