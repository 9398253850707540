/*
 * Runs a headless game for tests, one engine frame at a time. Each input helper first hands its
 * event to the runtime's script and then steps a frame, so a press and its release never share
 * one. The primary pointer's last position stays in _pointer, where Drag starts and Release lets
 * go.
 */
#include "tests/support/scene_harness.h"


namespace airlift::testing {
SceneHarness::SceneHarness(HarnessOptions options) : _dataDir(_dataFolder.Path()) {
  RuntimeOptions runtimeOptions;
  runtimeOptions.headless = true;
  runtimeOptions.assetsRoot = options.assetsRoot;
  runtimeOptions.dataDir = _dataDir;
  runtimeOptions.seed = options.seed;
  runtimeOptions.input = options.input;
  _runtime = std::make_unique<Runtime>(runtimeOptions);
}

// The runtime goes first, while its data folder and the log capture still exist.
SceneHarness::~SceneHarness() { _runtime.reset(); }

bool SceneHarness::Load(const std::string& path) { return _runtime->StartScene(path); }
bool SceneHarness::Load(int buildIndex) { return _runtime->StartScene(buildIndex); }
Scene& SceneHarness::NewScene(const std::string& name) { return GetEngine().Scenes().CreateScene(name); }

void SceneHarness::Step(int frames) {
  for (int i = 0; i < frames; ++i) GetEngine().Frame();
}

void SceneHarness::StepSeconds(double seconds) {
  // Rounds to the nearest frame: 0.33 s is 19.8 frames and runs 20, while 0.005 s runs none.
  const int frames = static_cast<int>(seconds * 60.0 + 0.5);
  Step(frames);
}

// A condition that already holds still costs one frame, as the check follows the step.
bool SceneHarness::StepUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    GetEngine().Frame();
    if (done()) return true;
  }
  return false;
}

void SceneHarness::Press(glm::vec2 position) {
  _pointer = position;
  _runtime->Script().Press(position);
  Step();
}

void SceneHarness::Drag(glm::vec2 to, int frames) {
  const glm::vec2 from = _pointer;
  const int steps = frames < 1 ? 1 : frames;
  for (int i = 1; i <= steps; ++i) {
    // Computed from the fixed start, so rounding doesn't build up: 0 to 100 in 4 steps gives 25,
    // 50, 75, 100.
    _pointer = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
    _runtime->Script().MoveTo(_pointer);
    Step();
  }
}

void SceneHarness::Release() {
  _runtime->Script().Release(_pointer);
  Step();
}

void SceneHarness::MoveTo(glm::vec2 position) {
  _pointer = position;
  _runtime->Script().MoveTo(position);
  Step();
}

// Leaves _pointer alone, so a later Release still happens at the primary's position.
void SceneHarness::PressSecondPointer(glm::vec2 position) {
  _runtime->Script().Press(position);
  Step();
}

void SceneHarness::ReleaseSecondPointer(glm::vec2 position) {
  _runtime->Script().Release(position);
  Step();
}

void SceneHarness::Tap(glm::vec2 position) {
  Press(position);
  Release();
}

void SceneHarness::Key(airlift::Key key) {
  _runtime->Script().KeyDown(key);
  Step();
  _runtime->Script().KeyUp(key);
  Step();
}

}  // namespace airlift::testing
