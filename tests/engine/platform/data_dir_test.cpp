/*
 * Checks how the data directory is chosen from an explicit option and three environment variables,
 * and that the chosen folder exists afterwards. A test first makes an EnvironmentGuard, then
 * changes the process environment, then asks for the directory, so the guard's destructor brings
 * the old values back even when an assertion ends the test early. The expected folders lie inside
 * a fresh TempFolder. The environment belongs to the whole process, so nothing else may change it
 * while a test runs.
 */
#include "engine/platform/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

using airlift::testing::TempFolder;

// Sets variables for one scope and puts the previous values back afterwards.
class EnvironmentGuard {
 public:
  EnvironmentGuard() {
    for (const char* name : Names) {
      const char* value = std::getenv(name);
      // The text is copied because a later setenv may invalidate the pointer from getenv. nullopt
      // keeps an unset variable apart from an empty one.
      _saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~EnvironmentGuard() {
    // Index i pairs a name with its value because the constructor pushed the values in the order
    // of Names.
    for (std::size_t i = 0; i < std::size(Names); ++i) Set(Names[i], _saved[i]);
  }
  // nullopt removes the variable, while an empty string leaves it set to nothing; the table below
  // has cases for both.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A test may set just the variables listed here, or its change would outlive the guard.
  static constexpr const char* Names[] = {"AIRLIFT_DATA_DIR", "XDG_DATA_HOME", "HOME"};

 private:
  std::vector<std::optional<std::string>> _saved;
};

TEST(DataDirectoryTest, ResolvesInOrderAndCreatesTheFolder) {
  // Paths are relative to a fresh root folder; "~" is replaced by it.
  struct Case {
    const char* name;
    std::optional<std::string> override;
    std::optional<std::string> own;   // AIRLIFT_DATA_DIR
    std::optional<std::string> xdg;   // XDG_DATA_HOME
    std::optional<std::string> home;  // HOME
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the option beats everything", "~/option/dir", "~/own", "~/xdg", "~/home", "~/option/dir"},
      {"own variable beats XDG", std::nullopt, "~/own/deep/er", "~/xdg", "~/home", "~/own/deep/er"},
      {"trailing slash dropped", std::nullopt, "~/own/", std::nullopt, "~/home", "~/own"},
      {"XDG data home", std::nullopt, std::nullopt, "~/xdg", "~/home", "~/xdg/airlift"},
      {"empty own variable counts as unset", std::nullopt, "", "~/xdg", "~/home", "~/xdg/airlift"},
      {"relative XDG is ignored", std::nullopt, std::nullopt, "relative/xdg", "~/home", "~/home/.local/share/airlift"},
      {"empty XDG is ignored", std::nullopt, std::nullopt, "", "~/home", "~/home/.local/share/airlift"},
      {"home only", std::nullopt, std::nullopt, std::nullopt, "~/home", "~/home/.local/share/airlift"},
      {"empty option falls through", "", std::nullopt, std::nullopt, "~/home", "~/home/.local/share/airlift"},
  };
  EnvironmentGuard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    auto expand = [&](const std::optional<std::string>& text) -> std::optional<std::string> {
      // Looking from position 0 makes this a starts-with check, so "", "relative/xdg" and nullopt
      // come back unchanged.
      if (!text || text->rfind("~/", 0) != 0) return text;
      // Dropping just the "~" keeps the slash: with the root /tmp/r, "~/own" becomes /tmp/r/own.
      return root.Path().string() + text->substr(1);
    };
    // The three variables are set or unset in each case, so neither the previous case nor the
    // caller's shell can supply a value.
    EnvironmentGuard::Set("AIRLIFT_DATA_DIR", expand(c.own));
    EnvironmentGuard::Set("XDG_DATA_HOME", expand(c.xdg));
    EnvironmentGuard::Set("HOME", expand(c.home));
    std::optional<std::filesystem::path> override;
    // An empty option becomes a present but empty path, which is not the same input as no option
    // at all.
    if (c.override) override = *expand(c.override);

    DataDirectoryResult result = ResolveDataDirectory(override);
    EXPECT_TRUE(result.Ok()) << result.error;
    // Paths compare element by element, so "own/" and "own" differ and the trailing slash case can
    // fail.
    EXPECT_EQ(result.path, std::filesystem::path(*expand(c.expected)));
    EXPECT_TRUE(std::filesystem::is_directory(result.path));
    // Nothing else was created on the way.
    std::set<std::string> top = TempFolder::Names(root.Path());
    // Each expected path starts with one folder below the root, so a second name would mean that a
    // losing candidate was created too.
    EXPECT_EQ(top.size(), 1u);
  }
}

TEST(DataDirectoryTest, ReportsAFolderThatCannotBeCreated) {
  EnvironmentGuard guard;
  TempFolder root;
  // A regular file cannot hold a folder, so creation fails even for root, whom permission bits
  // would not stop.
  std::ofstream(root.Path() / "file") << "not a folder";
  const std::filesystem::path wanted = root.Path() / "file" / "data";
  EnvironmentGuard::Set("AIRLIFT_DATA_DIR", wanted.string());

  DataDirectoryResult result = ResolveDataDirectory();
  EXPECT_FALSE(result.Ok());
  // The path is filled in on failure as well, so a caller can tell which folder was wanted.
  EXPECT_EQ(result.path, wanted);
  EXPECT_NE(result.error.find(wanted.string()), std::string::npos) << result.error;
}

TEST(DataDirectoryTest, ExistingFolderIsKeptAsItIs) {
  EnvironmentGuard guard;
  TempFolder root;
  std::ofstream(root.Path() / "prefs.json") << "{}";
  EnvironmentGuard::Set("AIRLIFT_DATA_DIR", root.Path().string());
  EXPECT_EQ(DataDirectory(), root.Path());
  EXPECT_EQ(TempFolder::Names(root.Path()), std::set<std::string>{"prefs.json"});
}

}  // namespace
}  // namespace airlift
