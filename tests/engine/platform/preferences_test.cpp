/*
 * Checks a store of integers, floats and texts that is kept in prefs.json in a given folder. Tests
 * change values through one Preferences and then read the file or open a second store on the same
 * folder, which shows what reached the disk and not just memory. Others first put a damaged,
 * unreadable or unwritable place under the store and check its values, its log lines and the names
 * in the folder together. A LogCapture has to exist before the store whose lines it counts.
 */
#include "engine/platform/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/portable.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

using airlift::testing::FileText;
using airlift::testing::TempFolder;

// The temporary stream closes at the end of the statement, so the text is in the file before a
// test opens a store on it.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// rfind from position 0 matches at the start of a name and nowhere else.
std::vector<std::string> NamesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& name : TempFolder::Names(folder)) {
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

TEST(PreferencesTest, AbsentKeysAnswerTheirDefaults) {
  TempFolder folder;
  LogCapture log;
  Preferences prefs(folder.Path());
  EXPECT_EQ(prefs.GetInt("CurrentScene", 1), 1);
  EXPECT_EQ(prefs.GetInt("Money"), 0);
  EXPECT_EQ(prefs.GetFloat("Volume", 0.75f), 0.75f);
  EXPECT_EQ(prefs.GetString("Name", "nobody"), "nobody");
  EXPECT_FALSE(prefs.HasKey("Money"));
  // Reading writes nothing, and a missing file is not a problem worth a log line.
  EXPECT_TRUE(TempFolder::Names(folder.Path()).empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST(PreferencesTest, EveryKindSurvivesReopeningBitForBit) {
  const std::vector<std::int32_t> ints = {
      0, 1, -1, 120, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  // 16777217 is 2^24 + 1, which no float can hold, so that literal is already rounded to 16777216.
  // Both zeros are listed because they differ in the sign bit alone.
  const std::vector<float> edgeFloats = {0.0f,
                                         -0.0f,
                                         0.1f,
                                         1.0f / 3.0f,
                                         16777217.0f,
                                         std::numeric_limits<float>::denorm_min(),
                                         std::numeric_limits<float>::min(),
                                         std::numeric_limits<float>::max(),
                                         std::numeric_limits<float>::lowest(),
                                         std::nextafter(1.0f, 2.0f),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity()};
  // Plus random bit patterns across all exponents: the decimal written must read back
  // as the same float even where a double in between could round it elsewhere.
  std::vector<float> floats = edgeFloats;
  // A fixed seed, so that a failure can be repeated.
  std::mt19937 random(7);
  // Counts the values kept, not the draws: skipped infinities and NaN are drawn again until 300
  // random values follow the 12 chosen ones.
  while (floats.size() < edgeFloats.size() + 300) {
    float value = airlift::BitCast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) floats.push_back(value);
  }
  // The length 8 keeps the NUL inside the last text; a plain literal would end after "nul".
  const std::vector<std::string> texts = {"",
                                          "plain",
                                          "quote \" backslash \\ slash /",
                                          "line\nbreak\ttab",
                                          "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xe2\x98\x85",
                                          std::string("nul\0byte", 8)};
  TempFolder folder;
  {
    Preferences prefs(folder.Path());
    for (std::size_t i = 0; i < ints.size(); ++i) prefs.SetInt("int" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i) prefs.SetFloat("float" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < texts.size(); ++i) prefs.SetString("text" + std::to_string(i), texts[i]);
    // Kept out of the list because it is checked just for being NaN, not for the same bits.
    prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  }
  LogCapture log;
  Preferences reopened(folder.Path());
  // The default 7 is none of the stored integers, so a lost key cannot pass. With the usual
  // default of 0 the first entry could.
  for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(reopened.GetInt("int" + std::to_string(i), 7), ints[i]);
  for (std::size_t i = 0; i < floats.size(); ++i) {
    float back = reopened.GetFloat("float" + std::to_string(i), 7.0f);
    // Compared as bits, since == would take -0.0 for 0.0.
    EXPECT_EQ(airlift::BitCast<std::uint32_t>(back), airlift::BitCast<std::uint32_t>(floats[i])) << floats[i];
  }
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(reopened.GetString("text" + std::to_string(i)), texts[i]);
  EXPECT_TRUE(std::isnan(reopened.GetFloat("nan")));
  EXPECT_TRUE(log.Lines().empty());
}

// Stores of integers and plain texts are written without the JSON library; the text must be
// the one the library writes for the same document, whichever kinds a store mixes.
TEST(PreferencesTest, TheFileIsLaidOutAlikeWhateverTheValues) {
  struct Case {
    const char* name;
    std::function<void(Preferences&)> fill;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Preferences& p) { p.Save(); }},
      {"one integer", [](Preferences& p) { p.SetInt("Money", 120); }},
      {"integers in key order",
       [](Preferences& p) {
         // Set out of order on purpose. The library sorts keys by their bytes, giving Haptic,
         // Level1, Level12, Level2: "Level12" comes before "Level2" because '1' is less than '2'.
         p.SetInt("Level12", std::numeric_limits<std::int32_t>::min());
         p.SetInt("Level1", -1);
         p.SetInt("Haptic", 0);
         p.SetInt("Level2", std::numeric_limits<std::int32_t>::max());
       }},
      {"texts and integers",
       [](Preferences& p) {
         // Braces and "~" need no escape inside a JSON text, and an empty key and an empty text
         // are valid too.
         p.SetString("Name", "Ada ~ {x}");
         p.SetString("", "");
         p.SetInt("CurrentScene", 3);
       }},
      {"a text the writer escapes", [](Preferences& p) {
         // The quotes and the line break must be escaped, unlike the characters in the case
         // before.
         p.SetInt("Money", 5);
         p.SetString("Quote", "say \"hi\"\n");
       }},
      {"a float among integers", [](Preferences& p) {
         p.SetInt("Money", 5);
         p.SetFloat("Volume", 0.1f);
       }},
      {"a key outside ASCII", [](Preferences& p) { p.SetInt("\xe2\x98\x85", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    Preferences prefs(folder.Path());
    c.fill(prefs);
    // The store is still open here: a setter outside a batch has written its change by the time it
    // returns.
    const std::string text = FileText(prefs.FilePath());
    // Parsing the text and dumping it with an indent of 2 gives the library's own layout, so
    // equality fixes the order of keys, the spacing and the single line break at the end.
    EXPECT_EQ(text, nlohmann::json::parse(text).dump(2) + "\n");
  }
}

TEST(PreferencesTest, AKeyHoldsOneValueAndTheLastKindSetWins) {
  TempFolder folder;
  {
    Preferences prefs(folder.Path());
    prefs.SetFloat("k", 1.5f);
    prefs.SetInt("k", 3);
    EXPECT_EQ(prefs.GetInt("k"), 3);
    // Asking for a kind the key no longer has gives the default; the integer 3 is not converted to
    // 3.0.
    EXPECT_EQ(prefs.GetFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetString("k", "none"), "none");
    prefs.SetString("s", "text");
    prefs.SetInt("s", 4);
  }
  Preferences reopened(folder.Path());
  EXPECT_EQ(reopened.GetInt("k"), 3);
  EXPECT_EQ(reopened.GetFloat("k", -1.0f), -1.0f);
  EXPECT_EQ(reopened.GetInt("s"), 4);
  EXPECT_EQ(reopened.GetString("s", "none"), "none");
  nlohmann::json file = nlohmann::json::parse(FileText(reopened.FilePath()));
  // Compared as documents, not as text. The old kinds are gone from their sections, and sections
  // left empty are still written.
  EXPECT_EQ(file, nlohmann::json::parse(R"({"ints": {"k": 3, "s": 4}, "floats": {}, "strings": {}})"));
}

TEST(PreferencesTest, DeletionsAreWrittenAtOnce) {
  TempFolder folder;
  {
    Preferences prefs(folder.Path());
    prefs.SetInt("Money", 10);
    prefs.SetInt("Level1", 3);
    prefs.SetString("Name", "x");
    prefs.DeleteKey("Level1");
    // Deleting a key that was never set is allowed and must not disturb the others.
    prefs.DeleteKey("NeverSet");
  }
  {
    // Opened without a call to Save, so the deletion above must have been written by DeleteKey
    // itself.
    Preferences prefs(folder.Path());
    EXPECT_EQ(prefs.GetInt("Money"), 10);
    EXPECT_FALSE(prefs.HasKey("Level1"));
    EXPECT_TRUE(prefs.HasKey("Name"));
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("Money"));
  }
  Preferences prefs(folder.Path());
  // A third store, because the check inside the scope above would also pass if DeleteAll had
  // cleared just the memory.
  EXPECT_FALSE(prefs.HasKey("Money"));
  EXPECT_FALSE(prefs.HasKey("Name"));
}

// A batch is one write: the file holds all of its changes or none of them.
TEST(PreferencesTest, ABatchReachesTheFileInOneWriteWhenItsOutermostScopeEnds) {
  TempFolder folder;
  Preferences prefs(folder.Path());
  prefs.SetInt("Money", 100);
  // The file as it was before the batch; it has to stay exactly so until the outermost scope ends.
  const std::string before = FileText(prefs.FilePath());
  {
    Preferences::Batch outer(prefs);
    prefs.SetInt("Level1", 3);
    {
      Preferences::Batch inner(prefs);
      // Changes a key that is already in the file, so an early write would show as a different
      // Money as well as a new Level1.
      prefs.SetInt("Money", 150);
    }
    EXPECT_EQ(FileText(prefs.FilePath()), before) << "an inner batch writes nothing";
    // A deletion that changes nothing must not end the batch early or cause a write.
    prefs.DeleteKey("Missing");
    EXPECT_EQ(prefs.GetInt("Money"), 150) << "reads see the change at once";
    EXPECT_EQ(FileText(prefs.FilePath()), before);
  }
  // Read through a second store while the first is still open: the end of the outer scope alone
  // has brought both changes to disk.
  Preferences reopened(folder.Path());
  EXPECT_EQ(reopened.GetInt("Money"), 150);
  EXPECT_EQ(reopened.GetInt("Level1"), 3);
  // A batch without a change writes nothing: the file is not replaced.
  auto inode = [&] {
    struct stat info {};
    ::stat(prefs.FilePath().c_str(), &info);
    // A write puts a new file in the old one's place, which gives the name another inode. An
    // unchanged number therefore means no write, even where the content would have been the same.
    return info.st_ino;
  };
  const auto written = inode();
  { Preferences::Batch idle(prefs); }
  EXPECT_EQ(inode(), written);
}

TEST(PreferencesTest, KeysNeverReachAPath) {
  // The length 4 keeps the leading NUL. Without it the last key would be empty and collide with
  // the "" in the list.
  const std::vector<std::string> keys = {"../escape", "/etc/passwd",          "a/b", "", "prefs.json", "..", "$HOME",
                                         "%s%n",      std::string("\0nul", 4)};
  TempFolder root;
  const std::filesystem::path folder = root.Path() / "data";
  std::filesystem::create_directory(folder);
  {
    Preferences prefs(folder);
    // Values start at 1, so a lost key, which would answer 0, cannot pass for a stored one.
    for (std::size_t i = 0; i < keys.size(); ++i) prefs.SetInt(keys[i], static_cast<std::int32_t>(i) + 1);
  }
  // The store's folder lies one level below the root so that a file made by "../escape" would show
  // up here.
  EXPECT_EQ(TempFolder::Names(root.Path()), std::set<std::string>{"data"});
  EXPECT_EQ(TempFolder::Names(folder), std::set<std::string>{"prefs.json"});
  Preferences prefs(folder);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(prefs.GetInt(keys[i]), static_cast<std::int32_t>(i) + 1);
}

TEST(PreferencesTest, SettingTheSameValueAgainDoesNotRewriteTheFile) {
  TempFolder folder;
  Preferences prefs(folder.Path());
  auto inode = [&] {
    struct stat info {};
    ::stat(prefs.FilePath().c_str(), &info);
    return info.st_ino;
  };
  prefs.SetInt("Haptic", 1);
  prefs.SetFloat("Volume", 0.0f);
  // Taken once both keys are in the file, so that the two repeated calls below have nothing new to
  // store.
  const auto first = inode();
  prefs.SetInt("Haptic", 1);
  prefs.SetFloat("Volume", 0.0f);
  EXPECT_EQ(inode(), first);
  prefs.SetFloat("Volume", -0.0f);  // a different float, though equal under ==
  // The store has to compare floats by their bits: with == this change would be dropped and the
  // sign lost.
  EXPECT_NE(inode(), first);
}

TEST(PreferencesTest, OpeningRemovesTemporariesOfKilledRuns) {
  TempFolder folder;
  WriteText(folder.Path() / "prefs.json", R"({"ints": {"Money": 5}})");
  // Whole and parsable, yet its 6 must not win: a temporary file counts for nothing until it is
  // renamed, so the 5 in prefs.json stays.
  WriteText(folder.Path() / "prefs.json.tmp-Ab12Cd", R"({"ints": {"Money": 6}})");
  WriteText(folder.Path() / "prefs.json.tmp-Zz99yY", "{\"ints\": {");
  // A file of another name in the same folder, which the removal by prefix must leave alone.
  WriteText(folder.Path() / "events.jsonl", "{}\n");
  Preferences prefs(folder.Path());
  EXPECT_EQ(prefs.GetInt("Money"), 5);
  EXPECT_EQ(TempFolder::Names(folder.Path()), (std::set<std::string>{"prefs.json", "events.jsonl"}));
}

// One damaged file: its exact bytes and a part of the message that must explain what is wrong with
// it.
struct DamagedCase {
  const char* name;
  std::string content;
  std::string problem;  // a fragment of the log line
};

// GoogleTest finds this by argument lookup and prints the case's name; otherwise it would print
// the bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class PreferencesDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(PreferencesDamagedTest, SetsTheFileAsideAndStartsFromDefaults) {
  const DamagedCase& c = GetParam();
  TempFolder folder;
  const std::filesystem::path file = folder.Path() / "prefs.json";
  WriteText(file, c.content);

  LogCapture log;
  Preferences prefs(folder.Path());
  EXPECT_EQ(prefs.GetInt("Money", 0), 0);
  EXPECT_EQ(prefs.GetInt("CurrentScene", 1), 1);
  // The damaged file was moved out of the way, so later changes can be saved. Compare the
  // unreadable file further down, where the store gives up writing.
  EXPECT_TRUE(prefs.IsPersistent());

  std::vector<std::string> aside = NamesStartingWith(folder.Path(), "prefs.json.damaged-");
  ASSERT_EQ(aside.size(), 1u);
  // The copy holds the same bytes as before, and no new prefs.json appears until a value changes.
  EXPECT_EQ(FileText(folder.Path() / aside[0]), c.content);
  EXPECT_FALSE(std::filesystem::exists(file));

  // One line has to name the file, its copy and the problem. It must contain no raw line break,
  // even if the damaged key does, so such a key appears escaped.
  ASSERT_EQ(log.Lines().size(), 1u);
  const std::string& line = log.Lines()[0].text;
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(line.find(file.string()), std::string::npos) << line;
  EXPECT_NE(line.find(aside[0]), std::string::npos) << line;
  EXPECT_NE(line.find(c.problem), std::string::npos) << line;

  // The store works on: the next change writes a sound file beside the copy.
  prefs.SetInt("Money", 3);
  Preferences reopened(folder.Path());
  EXPECT_EQ(reopened.GetInt("Money"), 3);
  EXPECT_EQ(log.Lines().size(), 1u);
}

// The cases go from text that is no JSON to valid JSON of the wrong shape. 2147483648 is one more
// than the largest 32-bit integer, and 1e39 fits a double but not a float, whose largest value is
// about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesDamagedTest,
    ::testing::Values(
        DamagedCase{"garbage", "\x01\xfe garbage\n\x7f", "parse error"}, DamagedCase{"empty", "", "parse error"},
        DamagedCase{"truncated", "{\n  \"floats\": {},\n  \"ints\": {\n    \"Money\": 12", "parse error"},
        DamagedCase{"array", "[1, 2, 3]", "expected an object at the top, found an array"},
        DamagedCase{"text at the top", "\"prefs\"", "found a text"},
        DamagedCase{"section is an array", R"({"ints": [1, 2]})", "ints: expected an object, found an array"},
        DamagedCase{"text as integer", R"({"ints": {"Money": "lots"}})", "ints[\"Money\"]: expected a 32-bit integer"},
        DamagedCase{"fraction as integer", R"({"ints": {"Money": 1.5}})", "found a fractional number"},
        DamagedCase{"integer out of range", R"({"ints": {"Money": 2147483648}})", "expected a 32-bit integer"},
        DamagedCase{"boolean as float", R"({"floats": {"Volume": true}})", "floats[\"Volume\"]: expected a number"},
        DamagedCase{"float out of range", R"({"floats": {"Volume": 1e39}})", "floats[\"Volume\"]"},
        DamagedCase{"number as text", R"({"strings": {"Name": 5}})", "strings[\"Name\"]: expected a text"},
        DamagedCase{"key in two kinds", R"({"ints": {"k": 1}, "strings": {"k": "x"}})", "another kind"},
        DamagedCase{"unknown section", R"({"ints": {}, "bools": {}})", "unexpected member \"bools\""},
        DamagedCase{"key with a line break", "{\"ints\": {\"a\\nb\": null}}", "ints[\"a\\nb\"]"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) {
      // GoogleTest allows letters, digits and underscores in these names, so "text at the top"
      // becomes text_at_the_top. Two cases must not end up with the same name.
      std::string name = info.param.name;
      for (char& ch : name) {
        // The cast is needed because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(PreferencesTest, AnEarlierDamagedCopyIsNeverOverwritten) {
  TempFolder folder;
  LogCapture log;
  // Opening the store is enough to move the broken file aside; each round then writes a new one
  // under the freed name.
  for (const char* content : {"first broken", "second broken", "third broken"}) {
    WriteText(folder.Path() / "prefs.json", content);
    Preferences prefs(folder.Path());
  }
  std::vector<std::string> aside = NamesStartingWith(folder.Path(), "prefs.json.damaged-");
  ASSERT_EQ(aside.size(), 3u);
  std::set<std::string> contents;
  for (const std::string& name : aside) contents.insert(FileText(folder.Path() / name));
  // Comparing contents, not just the number of copies, shows that each round kept its own text.
  EXPECT_EQ(contents, (std::set<std::string>{"first broken", "second broken", "third broken"}));
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(PreferencesTest, AFileThatCannotBeReadIsNeverOverwritten) {
  TempFolder folder;
  // A folder under the file's name: it exists, so it is not "no preferences yet", but
  // it cannot be read (this holds for root too, unlike permission bits).
  std::filesystem::create_directory(folder.Path() / "prefs.json");
  // A marker inside the folder, which shows at the end that it was neither removed nor replaced.
  WriteText(folder.Path() / "prefs.json" / "keep", "x");
  LogCapture log;
  Preferences prefs(folder.Path());
  // Without knowing what is stored there, the store must not write over it, so it works in memory
  // alone.
  EXPECT_FALSE(prefs.IsPersistent());
  for (int i = 0; i < 20; ++i) prefs.SetInt("Money", i);
  EXPECT_EQ(prefs.GetInt("Money"), 19);
  // Save reports the failure through its result. Neither it nor the 20 changes before it add a
  // second log line.
  EXPECT_FALSE(prefs.Save());
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find((folder.Path() / "prefs.json").string()), std::string::npos);
  EXPECT_EQ(FileText(folder.Path() / "prefs.json" / "keep"), "x");
}

// Ways for the data directory to refuse writes. `Break` runs after the store is open;
// `Repair` (when set) makes it writable again.
struct UnwritableCase {
  const char* name;
  // Gives the folder to open and may prepare it first; it runs before the store is made.
  std::function<std::filesystem::path(const std::filesystem::path& root)> directory;
  std::function<void(const std::filesystem::path& directory)> breakIt;
  // May be empty, in which case the test ends after the checks in memory.
  std::function<void(const std::filesystem::path& directory)> repair;
};

void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

class PreferencesUnwritableTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(PreferencesUnwritableTest, KeepsValuesInMemoryAndWarnsOncePerKind) {
  const UnwritableCase& c = GetParam();
  TempFolder root;
  const std::filesystem::path directory = c.directory(root.Path());
  LogCapture log;
  Preferences prefs(directory);
  prefs.SetInt("Before", 1);  // may or may not reach the disk, depending on the case
  c.breakIt(directory);
  // Root can write despite the permission bits, which would leave nothing to test. For a removed
  // folder or one below a file, access fails and the test goes on.
  if (::access(directory.c_str(), W_OK) == 0 && std::filesystem::is_directory(directory)) {
    GTEST_SKIP() << "this user may write anyway (root ignores permission bits)";
  }

  for (int i = 0; i < 50; ++i) {
    prefs.SetInt("Money", i);
    // Eighths are exact in a float, so the last value can be compared as 49 / 8 without rounding.
    prefs.SetFloat("Volume", static_cast<float>(i) / 8.0f);
    prefs.SetString("Name", std::string(static_cast<std::size_t>(i), 'n'));
  }
  EXPECT_FALSE(prefs.Save());
  EXPECT_EQ(prefs.GetInt("Money"), 49);
  EXPECT_EQ(prefs.GetFloat("Volume"), 49.0f / 8.0f);
  EXPECT_EQ(prefs.GetString("Name"), std::string(49, 'n'));
  // 150 changes and one Save have failed by now, yet the log has a single warning; a line for each
  // would flood it during play.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log.Lines()[0].text.find(directory.string()), std::string::npos) << log.Lines()[0].text;

  if (!c.repair) return;
  c.repair(directory);
  // One change after the repair is enough. The file is written as a whole from memory, so the
  // values whose writes failed, and Before from the removed folder, come back with it.
  prefs.SetInt("After", 2);
  Preferences reopened(directory);
  EXPECT_EQ(reopened.GetInt("Before"), 1);
  EXPECT_EQ(reopened.GetInt("Money"), 49);
  EXPECT_EQ(reopened.GetString("Name"), std::string(49, 'n'));
  EXPECT_EQ(reopened.GetInt("After"), 2);
  // Still the one line from before: recovering adds no further warning.
  EXPECT_EQ(log.Lines().size(), 1u);
}

// Mode 0555 allows reading and entering the folder but not creating files in it. The last case can
// never be written, from opening on, so its breakIt does nothing and it has no repair.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesUnwritableTest,
    ::testing::Values(UnwritableCase{"read_only_folder", [](const std::filesystem::path& root) { return root; },
                                   [](const std::filesystem::path& dir) { ::chmod(dir.c_str(), 0555); },
                                   [](const std::filesystem::path& dir) { ::chmod(dir.c_str(), 0755); }},
                    UnwritableCase{"folder_removed_while_open",
                                   [](const std::filesystem::path& root) {
                                     // Has to exist when the store opens, so that the first value
                                     // reaches the disk before the folder is removed.
                                     std::filesystem::create_directory(root / "data");
                                     return root / "data";
                                   },
                                   [](const std::filesystem::path& dir) { std::filesystem::remove_all(dir); },
                                   [](const std::filesystem::path& dir) { std::filesystem::create_directory(dir); }},
                    UnwritableCase{"folder_under_a_file",
                                   [](const std::filesystem::path& root) {
                                     // A regular file as the parent makes the folder impossible to
                                     // create, for root as well.
                                     WriteText(root / "file", "x");
                                     return root / "file" / "data";
                                   },
                                   [](const std::filesystem::path&) {}, nullptr}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace airlift
