/*
 * Tests the AssetDatabase against the files under kDataRoot and against a scratch folder with
 * links. A path is first resolved to a file inside the root, then read as JSON, built as a data
 * asset, template or build list, and cached by path. Failures do not throw here: they collect as
 * error lines in the LoadResult passed in, so a test that shares one result between loads counts
 * the errors of all of them. ChainConfig and ChainUser exist to form links between files, with
 * which the cycle tests work.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "tests/engine/assets/asset_test_types.h"
#include "tests/engine/assets/assets_fixture.h"

namespace airlift::asset_test {

// Links of data assets that may name each other, directly or through a template.
class ChainConfig : public DataAsset {
 public:
  std::string title;
  // The direct link: two files naming each other here form the shortest cycle between files.
  std::shared_ptr<ChainConfig> next;
  // The indirect link: the template may hold a ChainUser whose config leads back to this asset.
  std::shared_ptr<const ObjectTemplate> spawn;
  static void Describe(TypeBuilder<ChainConfig>& b) {
    // These names are the keys in the JSON files and also appear in the error lines, as in
    // "config/cycle_b.json: next: ...".
    b.Field("title", &ChainConfig::title).Field("next", &ChainConfig::next).Field("spawn", &ChainConfig::spawn);
  }
};

// Carries the link from a template back to a data asset. As the first component of its object it
// is reported as components[0].config.
class ChainUser : public Component {
 public:
  std::shared_ptr<ChainConfig> config;
  static void Describe(TypeBuilder<ChainUser>& b) { b.Base<Component>().Field("config", &ChainUser::config); }
};

namespace {
namespace fs = std::filesystem;

// Registered during static initialisation, before any test runs, under the names by which the
// files refer to these types.
const TypeRegistration<ChainConfig> chainRegistration("AssetTestChain");
const TypeRegistration<ChainUser> chainUserRegistration("AssetTestChainUser");

struct RefusedPath {
  const char* path;
  // A fragment to look for in the reason, not the whole text.
  const char* reason;
};

// Lets GoogleTest print the parameter readably; the quotes keep the empty path visible. It has to
// stand in the namespace of RefusedPath to be found.
std::ostream& operator<<(std::ostream& out, const RefusedPath& p) { return out << '"' << p.path << '"'; }

class RefusedPathTest : public ::testing::TestWithParam<RefusedPath> {};

TEST_P(RefusedPathTest, IsNeverOpened) {
  AssetDatabase assets(kDataRoot);
  std::string reason;
  EXPECT_FALSE(assets.Resolve(GetParam().path, reason));
  EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
}

// The two paths that leave the folder point at real files, so they cannot be refused merely as
// missing. In config/../../asset_database_test.cpp the first .. returns to the root and the second
// leaves it, which a check of the path's beginning alone would overlook.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedPathTest,
    ::testing::Values(RefusedPath{"", "empty"}, RefusedPath{"/etc/passwd", "absolute"},
                      RefusedPath{"../assets_fixture.h", "leaves the assets folder"},
                      RefusedPath{"config/../../asset_database_test.cpp", "leaves the assets folder"},
                      RefusedPath{"config\\game.json", "uses '\\'"}, RefusedPath{"config", "not a file"},
                      RefusedPath{"config/", "names a folder"}, RefusedPath{"config/nowhere.json", "no such file"}));

TEST(AssetDatabaseTest, AcceptsPathsInsideTheRoot) {
  AssetDatabase assets(kDataRoot);
  std::string reason;
  // The empty segment and the dot both drop out, which leaves config/game.json.
  const auto file = assets.Resolve("config//./game.json", reason);
  ASSERT_TRUE(file) << reason;
  EXPECT_EQ(*file, fs::canonical(fs::path(kDataRoot) / "config/game.json"));
}

// A scratch assets folder with a link that leads out of it and one that stays inside.
class LinkedRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _base = fs::temp_directory_path() / ("airlift_assets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    // Creates the base folder as well, and has to come first: an ofstream does not create missing
    // folders.
    fs::create_directories(_base / "root/config");
    // A valid asset of the requested type, so that only its place outside the root can be the
    // reason for refusing it. The temporary stream closes at the end of the statement, which
    // leaves the file complete.
    std::ofstream(_base / "secret.json") << R"({"type": "AssetTestConfig", "title": "secret"})";
    std::ofstream(_base / "root/config/game.json") << R"({"type": "AssetTestConfig", "title": "inside"})";
    fs::create_symlink(_base / "secret.json", _base / "root/config/out.json");
    // Points at the parent of the root, so up/secret.json reaches the secret file without any ..
    // in the path.
    fs::create_directory_symlink(_base, _base / "root/up");
    fs::create_symlink(_base / "root/config/game.json", _base / "root/in.json");
  }
  // remove_all deletes a link itself and does not follow it, so the link up to an ancestor folder
  // causes no endless descent.
  void TearDown() override { fs::remove_all(_base); }
  fs::path _base;
};

TEST_F(LinkedRootTest, LinksMayNotLeadOutOfTheRoot) {
  AssetDatabase assets(_base / "root");
  LoadResult result;
  EXPECT_EQ(assets.LoadAsset<TestConfig>("config/out.json", result), nullptr);
  EXPECT_EQ(assets.LoadAsset<TestConfig>("up/secret.json", result), nullptr);
  // Both loads report into the same result, in the order of the calls.
  ASSERT_EQ(result.errors.size(), 2u) << result.Text();
  EXPECT_EQ(result.errors[0].Text(), "config/out.json: cannot load: the path leads outside the assets folder (through a link)");
  EXPECT_NE(result.errors[1].message.find("leads outside the assets folder"), std::string::npos);

  // A fresh result, because the first one already holds two errors.
  LoadResult inside;
  auto config = assets.LoadAsset<TestConfig>("in.json", inside);
  ASSERT_NE(config, nullptr) << inside.Text();
  EXPECT_EQ(config->title, "inside");
}

TEST(AssetDatabaseTest, ReadsCommentsAndPlacesParseErrorsByLineAndColumn) {
  AssetDatabase assets(kDataRoot);
  LoadResult result;
  EXPECT_TRUE(assets.ReadJson("config/game.json", result));
  EXPECT_TRUE(result.Ok()) << result.Text();

  EXPECT_FALSE(assets.ReadJson("templates/bad_json.json", result));
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].file, "templates/bad_json.json");
  // rfind with position 0 finds the text only at the very start, so the rest of the parser's
  // message may vary.
  EXPECT_EQ(result.errors[0].message.rfind("invalid JSON at line 4, column 36: syntax error", 0), 0u)
      << result.errors[0].message;
}

TEST(AssetDatabaseTest, CachesByPathUntilCleared) {
  AssetDatabase assets(kDataRoot);
  LoadResult result;
  auto config = assets.LoadAsset<TestConfig>("config/game.json", result);
  ASSERT_NE(config, nullptr);
  // Another spelling of the same path must give the same object, so the cache cannot be keyed by
  // the text as passed in. The shared pointers compare by address.
  EXPECT_EQ(assets.LoadAsset<TestConfig>("config/./game.json", result), config);
  auto turret = assets.LoadTemplate("templates/turret.json", result);
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(assets.LoadTemplate("templates/turret.json", result), turret);
  EXPECT_TRUE(result.Ok()) << result.Text();

  assets.ClearCache();
  // `config` still owns the old asset, so the new one cannot be placed at the same address and the
  // comparison is reliable.
  EXPECT_NE(assets.LoadAsset<TestConfig>("config/game.json", result), config);
}

TEST(AssetDatabaseTest, DataAssetsOfAnotherTypeAreRefused) {
  AssetDatabase assets(kDataRoot);
  LoadResult result;
  // Loading it under its right type first means that the refusal below also has to hold for an
  // asset already in the cache.
  EXPECT_NE(assets.LoadAsset<OtherConfig>("config/other.json", result), nullptr);
  EXPECT_EQ(assets.LoadAsset<TestConfig>("config/other.json", result), nullptr);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].Text(),
            "config/other.json: cannot load: it holds a AssetTestOtherConfig, expected a AssetTestConfig");
}

TEST(AssetDatabaseTest, DataAssetsCannotReferToSceneObjects) {
  AssetDatabase assets(kDataRoot);
  LoadResult result;
  auto config = assets.LoadAsset<TestConfig>("config/with_reference.json", result);
  ASSERT_NE(config, nullptr);
  // The error costs only the owner field: the asset itself loads and its other values stay.
  EXPECT_EQ(config->title, "kept");
  ASSERT_EQ(result.errors.size(), 1u) << result.Text();
  EXPECT_EQ(result.errors[0].Text(), "config/with_reference.json: owner: a data asset cannot refer to scene objects");
}

TEST(AssetDatabaseTest, ReadsBuildListsOfBothForms) {
  AssetDatabase assets(kDataRoot);
  LoadResult result;
  EXPECT_EQ(assets.LoadBuildList(result), (std::vector<std::string>{"scenes/basic.json", "scenes/templates.json"}));
  EXPECT_TRUE(result.Ok()) << result.Text();

  // A missing scene keeps its place so that the indices stay as written.
  EXPECT_EQ(assets.LoadBuildList(result, "scenes/build_list.json"),
            (std::vector<std::string>{"scenes/basic.json", "scenes/missing.json", "scenes/templates.json"}));
  // The error indices count entries as written in the file. The integer at [2] gives no path, so
  // the list continues from the missing scene directly with templates.json.
  ASSERT_EQ(result.errors.size(), 2u) << result.Text();
  EXPECT_EQ(result.errors[0].Text(), "scenes/build_list.json: [1]: cannot load 'scenes/missing.json': no such file");
  EXPECT_EQ(result.errors[1].Text(), "scenes/build_list.json: [2]: expected a scene path, found an integer");
}

TEST(AssetDatabaseTest, BuildListDrivesTheSceneManager) {
  AssetDatabase assets(kDataRoot);
  Engine engine;
  LoadResult result;
  // The list has to be set before a scene is loaded by index: index 1 is scenes/templates.json,
  // the scene with the Left Turret.
  engine.Scenes().SetBuildList(assets.LoadBuildList(result));
  engine.Scenes().SetLoader(MakeSceneLoader(assets));
  EXPECT_TRUE(engine.Scenes().LoadSceneNow(1));
  EXPECT_EQ(engine.Scenes().ActiveSceneIndex(), 1);
  EXPECT_NE(engine.ActiveScene()->Find("Left Turret"), nullptr);
}

struct AssetCycle {
  const char* path;
  const char* error;  // the whole error line
};

std::ostream& operator<<(std::ostream& out, const AssetCycle& c) { return out << c.path; }

class AssetCycleTest : public ::testing::TestWithParam<AssetCycle> {};

// A cycle is one error naming the files around it; the assets still load without the link
// that closes it.
TEST_P(AssetCycleTest, IsOneErrorNamingTheFilesAndTheRestLoads) {
  AssetDatabase assets(kDataRoot);
  LoadResult result;
  auto config = assets.LoadAsset<ChainConfig>(GetParam().path, result);
  ASSERT_NE(config, nullptr) << result.Text();
  ASSERT_EQ(result.errors.size(), 1u) << result.Text();
  EXPECT_EQ(result.errors[0].Text(), GetParam().error);
}

// The error belongs to the file whose link closes the cycle, not to the one asked for. Loading
// cycle_a follows next to cycle_b, whose own next names cycle_a while that is still loading, so
// the line starts with config/cycle_b.json. The chain in brackets starts and ends with the asset
// that was requested.
INSTANTIATE_TEST_SUITE_P(
    Files, AssetCycleTest,
    ::testing::Values(
        AssetCycle{"config/cycle_self.json",
                   "config/cycle_self.json: next: cannot load 'config/cycle_self.json': the data asset refers to "
                   "itself (config/cycle_self.json -> config/cycle_self.json)"},
        AssetCycle{"config/cycle_a.json",
                   "config/cycle_b.json: next: cannot load 'config/cycle_a.json': the data asset refers to itself "
                   "(config/cycle_a.json -> config/cycle_b.json -> config/cycle_a.json)"},
        AssetCycle{"config/cycle_spawn.json",
                   "templates/cycle_user.json: components[0].config: cannot load 'config/cycle_spawn.json': the data "
                   "asset refers to itself (config/cycle_spawn.json -> templates/cycle_user.json -> "
                   "config/cycle_spawn.json)"}));

TEST(AssetDatabaseTest, ACycleKeepsTheLinksBeforeItAndLoadsAgainFromTheCache) {
  AssetDatabase assets(kDataRoot);
  LoadResult result;
  auto a = assets.LoadAsset<ChainConfig>("config/cycle_a.json", result);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(a->next->title, "b");
  // This is the closing link, the only one left out.
  EXPECT_EQ(a->next->next, nullptr);
  // Cached with its error, which every later load reports again.
  LoadResult again;
  // cycle_b was loaded only as a link of cycle_a, yet asking for it by path gives that same
  // object.
  EXPECT_EQ(assets.LoadAsset<ChainConfig>("config/cycle_b.json", again), a->next);
  EXPECT_EQ(again.errors.size(), 1u) << again.Text();
}

// The asset is reached through next and again through the template in spawn. Having been seen
// before must not count as a cycle; only meeting an asset that is still loading does. The last
// check shows that both routes end at one shared object.
TEST(AssetDatabaseTest, OneAssetReachedTwiceOnOnePathIsNoCycle) {
  AssetDatabase assets(kDataRoot);
  LoadResult result;
  auto twice = assets.LoadAsset<ChainConfig>("config/chain_twice.json", result);
  ASSERT_NE(twice, nullptr);
  EXPECT_TRUE(result.Ok()) << result.Text();
  ASSERT_NE(twice->next, nullptr);
  ASSERT_NE(twice->spawn, nullptr);
  EXPECT_EQ(twice->spawn->Root().GetComponent<ChainUser>()->config, twice->next);
}

}  // namespace
}  // namespace airlift::asset_test
