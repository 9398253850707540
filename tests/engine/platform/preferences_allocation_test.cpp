// A stored change in play (a level's stars and money at its end) allocates nothing once the
// store has made room for the keys at the level's load.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/preferences.h"
#include "tests/support/allocation_count.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

using airlift::testing::allocationCount;
using airlift::testing::TempFolder;

TEST(PreferencesAllocations, AReservedBatchOfChangesIsWrittenWithoutAllocating) {
  TempFolder folder;
  {
    Preferences prefs(folder.Path());
    prefs.SetInt("LevelIsUnlocked1", 1);
    prefs.SetString("Name", "Ada");
    prefs.Reserve(2);

    const long before = allocationCount.load();
    {
      Preferences::Batch together(prefs);
      prefs.SetInt("Level1", 3);          // new keys, both within the reserved room
      prefs.SetInt("Money", 1200000000);  // the longest integer text
      prefs.SetInt("LevelIsUnlocked1", 2);
    }
    prefs.SetInt("Money", -5);  // a write of its own
    EXPECT_EQ(allocationCount.load() - before, 0);
  }
  Preferences reopened(folder.Path());
  EXPECT_EQ(reopened.GetInt("Level1"), 3);
  EXPECT_EQ(reopened.GetInt("Money"), -5);
  EXPECT_EQ(reopened.GetInt("LevelIsUnlocked1"), 2);
  EXPECT_EQ(reopened.GetString("Name"), "Ada");
}

}  // namespace
}  // namespace airlift
