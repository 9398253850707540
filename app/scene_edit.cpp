/*
 * Loads a scene without a window, calls the requested methods on its components, prints the values
 * they changed and, with --save, writes them back. Run captures the loaded scene in a SceneWriter,
 * RunCall then changes the live objects, and the writer's Rewrite yields the changes and the new
 * text. Save puts that text in a check file and has Verify load and compare it before the scene's
 * own file is replaced. A failure on the way is reported on the error stream and gives exit status
 * 1.
 */
#include "app/scene_edit.h"

#include <exception>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/assets/scene_writer.h"
#include "engine/core/scene.h"
#include "engine/platform/atomic_file.h"
#include "engine/reflect/type_registry.h"
#include "engine/runtime/runtime.h"

namespace airlift {
namespace {

namespace fs = std::filesystem;

// The file the rewritten text is checked in before it replaces the scene: beside it, so that
// it loads with the same relative paths, and named like the atomic writer's temporary files
// (prefix and six characters) so that a leftover from a killed run is cleaned up with theirs.
std::string CheckFileName(const fs::path& file) { return TemporaryFilePrefix(file) + "verify"; }

// An empty list reads "none", so that a message such as "(callable: none)" stays whole.
std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "none" : text;
}

// One --edit run. It refers to the caller's options and streams without copying them, so they must
// outlive it. The runtime is a member and so outlives the scenes that Run and Verify build on its
// engine.
class Edit {
 public:
  Edit(const AppOptions& options, std::ostream& out, std::ostream& err, const fs::path& assetsRoot)
      : _options(options), _out(out), _err(err), _runtime(MakeRuntimeOptions(options, assetsRoot)) {}

  // Returns the exit status: 0 when nothing changed or the changes were shown or saved, 1 when a
  // step failed.
  int Run() {
    Engine& engine = _runtime.GetEngine();
    AssetDatabase& assets = _runtime.Assets();
    _path = _runtime.ToAssetPath(*_options.editScene);
    std::string reason;
    const std::optional<fs::path> file = assets.Resolve(_path, reason);
    if (!file) return Fail("--edit: cannot load '" + _path + "': " + reason);
    _file = *file;
    std::string text;
    if (FileResult read = ReadFile(_file, text); !read) return Fail("--edit: " + read.message);

    Scene scene(engine, _path, _path);
    if (!Load(_path, scene)) return Fail("--edit: " + _path + " has load errors; fix them first (nothing was changed)");
    std::string error;
    // Belongs after the load and before the first call: the writer has to see the values as the
    // file gave them, or a call's change would have nothing to be compared with.
    const std::unique_ptr<SceneWriter> writer = SceneWriter::Capture(assets, _path, text, scene, error);
    if (!writer) return Fail("--edit: " + error);

    for (const EditCall& call : _options.calls) {
      // The first call that fails ends the run before the save step, so the changes of earlier
      // calls are not saved either.
      if (!RunCall(*writer, call)) return 1;
    }
    const SceneRewrite rewrite = writer->Rewrite();
    for (const std::string& note : rewrite.notes) _out << "note: " << note << "\n";
    // One value that cannot be written rejects the whole edit, also without --save, rather than
    // letting part of it through.
    if (!rewrite.problems.empty()) {
      for (const std::string& problem : rewrite.problems) Report(_path + ": cannot write " + problem);
      return Fail(_path + ": nothing was written");
    }
    if (rewrite.changes.empty()) {
      _out << _path << ": no change\n";
      return 0;
    }
    _out << "--- " << _path << "\n+++ " << _path << "\n";
    for (const SceneChange& change : rewrite.changes) {
      _out << "  " << change.where << ": " << change.before << " -> " << change.after << "\n";
    }
    const std::string count =
        std::to_string(rewrite.changes.size()) + (rewrite.changes.size() == 1 ? " value" : " values") + " changed";
    // The reload check belongs to Save and has not run here, so a listing without --save does not
    // promise that saving will succeed.
    if (!_options.save) {
      _out << count << "; not written (add --save to write them)\n";
      return 0;
    }
    if (!Save(*writer, rewrite.text)) return 1;
    _out << count << "; written to " << _path << "\n";
    return 0;
  }

 private:
  // Static because it runs while _runtime is being initialised, before the Edit object is
  // complete.
  static RuntimeOptions MakeRuntimeOptions(const AppOptions& options, const fs::path& assetsRoot) {
    RuntimeOptions runtime;
    runtime.headless = true;
    runtime.assetsRoot = assetsRoot;
    if (options.dataDir) runtime.dataDir = *options.dataDir;
    return runtime;
  }

  void Report(const std::string& message) { _err << "airlift: " << message << "\n"; }
  // Fail and Refuse report alike and differ in what they return: an exit status for Run, false for
  // the steps it calls.
  int Fail(const std::string& message) {
    Report(message);
    return 1;
  }
  bool Refuse(const std::string& message) {
    Report(message);
    return false;
  }

  bool Load(const std::string& path, Scene& scene) {
    const SceneLoadResult result = _runtime.Assets().LoadScene(path, scene);
    for (const LoadError& error : result.errors) Report(error.Text());
    // A scene can be built and still carry errors, so both are asked.
    return result.built && result.Ok();
  }

  // Finds the object, the component and the method by name, in that order, with a message for each
  // miss, and then makes the call.
  bool RunCall(const SceneWriter& writer, const EditCall& call) {
    const std::string where = "--call '" + call.text + "': ";
    std::string error;
    SceneObject* object = writer.FindObject(call.objectPath, error);
    if (!object) return Refuse(where + error);
    Component* component = GetComponentByTypeName(*object, call.component);
    if (!component) {
      // The registry tells a type name it does not know from a known type that this object lacks.
      const bool known = TypeRegistry::Instance().Find(call.component) != nullptr;
      return Refuse(where + (known ? "'" + call.objectPath + "' has no " + call.component + " component"
                                   : "unknown component type '" + call.component + "'"));
    }
    const TypeInfo& type = *TypeRegistry::Instance().Find(*component);
    const MethodInfo* method = type.FindMethod(call.method);
    if (!method) {
      return Refuse(where + call.component + " has no callable method '" + call.method +
                    "' (callable: " + Join(type.MethodNames()) + ")");
    }
    // Fields of kinds without a written form are not compared: say so rather than drop a
    // change silently.
    std::vector<std::string> unwritable;
    type.ForEachField([&](const FieldInfo& field) {
      if (!field.write) unwritable.push_back(type.Name() + "." + field.name);
    });
    // The insert succeeds once per type name, so several calls on one component type print a
    // single note.
    if (!unwritable.empty() && _noted.insert(type.Name()).second) {
      _out << "note: " << Join(unwritable) << " cannot be written back; changes to them are not saved\n";
    }
    // A method that throws may leave its component half changed. Returning false makes Run stop
    // before such a state could be written.
    try {
      method->call(*component);
    } catch (const std::exception& e) {
      return Refuse(where + "failed: " + e.what() + " (nothing was written)");
    }
    return true;
  }

  // Loads `text` from a file beside the scene and checks that it holds the edited scene before
  // it replaces the scene's file; the check file is removed either way.
  bool Save(const SceneWriter& writer, const std::string& text) {
    // The editor owns the file while it saves: what a killed run left beside it can go.
    RemoveLeftoverTemporaryFiles(_file);
    const fs::path check = _file.parent_path() / CheckFileName(_file);
    std::error_code ec;
    const fs::path root = fs::canonical(_runtime.Assets().Root(), ec);
    // Scenes are loaded by their path under the asset root, with forward slashes: root /a and file
    // /a/levels/x give levels/x.
    const std::string checkPath = check.lexically_relative(root).generic_string();
    if (FileResult written = WriteFileAtomically(check, text); !written) return Refuse("--save: " + written.message);
    const bool verified = Verify(writer, checkPath, text);
    fs::remove(check, ec);
    if (!verified) return false;

    // Read before the write, because afterwards the path names the new file with the writer's own
    // mode.
    const fs::perms mode = fs::status(_file, ec).permissions();
    if (FileResult written = WriteFileAtomically(_file, text); !written) {
      return Refuse("--save: " + written.message + " (the file is as it was)");
    }
    // The atomic writer makes private files; a scene keeps the mode it had.
    if (mode != fs::perms::unknown) fs::permissions(_file, mode, ec);
    return true;
  }

  // Checks the text by a round trip: the check file is loaded into a second scene, captured like
  // the first and compared with the edited one. A load without errors is not enough, as a value
  // could be readable and still differ. `text` has to be what the check file holds.
  bool Verify(const SceneWriter& writer, const std::string& checkPath, const std::string& text) {
    const std::string refused = _path + ": the rewritten file would not hold the edit, so nothing was written: ";
    Scene reloaded(_runtime.GetEngine(), checkPath, checkPath);
    const SceneLoadResult result = _runtime.Assets().LoadScene(checkPath, reloaded);
    if (!result.built || !result.Ok()) {
      for (const LoadError& error : result.errors) Report(refused + error.where + ": " + error.message);
      return false;
    }
    std::string error;
    const std::unique_ptr<SceneWriter> written =
        SceneWriter::Capture(_runtime.Assets(), checkPath, text, reloaded, error);
    if (!written) return Refuse(refused + error);
    const std::vector<std::string> mismatches = writer.Mismatches(*written);
    // Each mismatch is reported, not just the first, and only an empty list lets the save go on.
    for (const std::string& mismatch : mismatches) Report(refused + mismatch);
    return mismatches.empty();
  }

  const AppOptions& _options;
  std::ostream& _out;
  std::ostream& _err;
  Runtime _runtime;
  // _path is the asset path, used for loading and in messages; _file is the resolved file on disk,
  // used for reading and writing. Run sets both before Save or Verify needs them.
  std::string _path;
  fs::path _file;
  std::set<std::string> _noted;  // types whose unwritable fields were named
};

}  // namespace

int RunSceneEdit(const AppOptions& options, std::ostream& out, std::ostream& err, const fs::path& assetsRoot) {
  // Run reads editScene without testing it, so the test has to come before it.
  if (!options.editScene) {
    err << "airlift: --edit needs a scene\n";
    return 1;
  }
  return Edit(options, out, err, assetsRoot).Run();
}

}  // namespace airlift
