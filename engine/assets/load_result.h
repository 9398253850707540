#pragma once

#include <string>
#include <vector>

namespace airlift {

// One problem found in a data file: which file, where in it, and what was expected.
struct LoadError {
  std::string file;   // path under the assets folder ("scenes/level_03.json")
  std::string where;  // JSON path inside it ("objects[2].components[0]"); empty for the whole file
  std::string message;

  // "scenes/level_03.json: objects[2].components[0]: unknown component type 'GameControler'"
  std::string Text() const;
  bool operator==(const LoadError&) const = default;
};

// Every error of one load. Loads go on past errors: what was broken is left out and the rest
// is built, so a result with errors still comes with something usable.
struct LoadResult {
  std::vector<LoadError> errors;

  bool Ok() const { return errors.empty(); }
  // Adds `error` unless the same one is already listed (shared templates and assets report once).
  void Add(LoadError error);
  void Add(const std::vector<LoadError>& more);
  // All errors, one per line.
  std::string Text() const;
};

struct SceneLoadResult : LoadResult {
  // False when the file could not be read or parsed at all: the scene stays empty.
  bool built = false;
  // The file's "name" ("Level 1"); empty when it has none.
  std::string sceneName;
};

}  // namespace airlift
