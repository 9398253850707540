#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace airlift {

class Runtime;

// `airlift --watch`: reloads the running scene when its scene file, a template it uses or a
// data asset it names (its config) changes on disk, and keeps the camera where it was, so that
// a designer sees an edit at once. A file that does not load cleanly (saved half-written, or
// broken) leaves the last good scene running; the load errors go to the log and on screen,
// and the next change of any watched file tries again.
class SceneWatch {
 public:
  // Watches the active scene of `runtime`, which must have been started from `path` (under the
  // assets folder) or from build index `buildIndex` (-1: from the path).
  SceneWatch(Runtime& runtime, std::string path, int buildIndex = -1);

  // Looks at the watched files now (call between frames); reloads when one changed. True when
  // the scene was replaced.
  bool Check();

  // The files under the assets folder that the scene was last built from.
  const std::vector<std::string>& WatchedFiles() const { return _files; }
  // Why the last attempt kept the old scene; empty after a good reload.
  const std::string& LastError() const { return _lastError; }

 private:
  struct Stamp {
    bool exists = false;
    // A hash of the text: a file clock may tick in whole seconds, and a save within one tick
    // may keep the size.
    std::size_t contents = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp StampOf(const std::string& file) const;
  void TakeStamps();
  void ShowError();

  Runtime& _runtime;
  std::string _path;
  int _buildIndex;
  std::vector<std::string> _files;
  std::map<std::string, Stamp> _stamps;
  std::string _lastError;
};

}  // namespace airlift
