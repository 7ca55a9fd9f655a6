// The settings dialog's model list: automatic or one of the family, and back into the settings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol/calc_model.h"
#include "wizard/settings_dialog_logic.h"

namespace vantora {
namespace {

TEST(SettingsDialogModel, EveryChoiceGoesThroughTheListAndBackIntoTheSettings) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"auto", "Automatic"}, {"ti92", "TI-92"}, {"ti92p", "TI-92 Plus"},
      {"v200", "Voyage 200"}, {"ti89", "TI-89"}, {"ti89t", "TI-89 Titanium"}};
  const std::vector<std::string> items = ModelItems();
  ASSERT_EQ(items.size(), cases.size());
  for (const auto& [setting, item] : cases) {
    SettingsRecord record;
    record.Model = setting;
    const SettingsDialogFields fields = FieldsFromSettings(record);
    EXPECT_EQ(fields.Model, setting);
    const int index = ModelIndex(fields.Model);
    ASSERT_GE(index, 0) << setting;
    EXPECT_EQ(items[static_cast<std::size_t>(index)], item);
    EXPECT_EQ(ModelSettingAt(index), setting);

    // Chosen in a dialog opened on another model: taken, and the link is set up anew.
    SettingsRecord before;
    before.Model = setting == "ti89" ? "v200" : "ti89";
    SettingsRecord after = before;
    SettingsDialogFields chosen = FieldsFromSettings(before);
    chosen.Model = ModelSettingAt(index);
    ApplySettingsDialog(after, chosen);
    EXPECT_EQ(after.Model, setting);
    EXPECT_TRUE(LinkSettingsChanged(before, after)) << setting;
  }
}

TEST(SettingsDialogModel, AValueOutsideTheFamilyLeavesTheSetting) {
  for (const std::string bad : {"", "ti83", "TI89", "automatic", "ti92 "}) {
    EXPECT_EQ(ModelIndex(bad), -1) << bad;
    SettingsRecord record;
    record.Model = "ti89t";
    SettingsDialogFields fields = FieldsFromSettings(record);
    fields.Model = bad;
    ApplySettingsDialog(record, fields);
    EXPECT_EQ(record.Model, "ti89t") << bad;
  }
  // No choice in the list (index -1) and an index past it name no setting.
  EXPECT_EQ(ModelSettingAt(-1), "");
  EXPECT_EQ(ModelSettingAt(static_cast<int>(kModels.size()) + 1), "");
}

}  // namespace
}  // namespace vantora
