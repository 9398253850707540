/*
 * Plays the game without a window, scene after scene, and watches its state. Run sets the
 * deadline, reads the build list, gathers the replays and makes the runtime; then each scene gets
 * its replay, if there is one, and a random play. The plays advance the game through Step, which
 * runs one engine frame, lets Track refresh `_parts` and checks the result. `_stopped` ends it
 * all: a fault or the deadline sets it, Step then does nothing more, and the callers return on
 * seeing it. Pointer and key events are queued in `_input` first and take effect in the Steps that
 * follow.
 */
#include "app/tools/soak_run.h"

#include <algorithm>
#include <limits>

#include "app/app_options.h"
#include "app/tools/finite_state.h"
#include "app/tools/level_check.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/load_result.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/input/input_replay.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/atomic_file.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "game/characters/bot.h"
#include "game/flow/game_controller.h"
#include "game/flow/view.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_handler.h"

namespace airlift {
namespace {

// Frames a button may take to come up (a panel's animation, the wait after a win).
constexpr long kButtonLimit = 600;
// Frames a play may last at most, whatever it does: no play may hang the soak.
constexpr long kPlayFrameLimit = 30000;
// Of the moments a throw is allowed in a random play: a restart by key R, then by the
// gameplay panel's button, instead of a throw.
constexpr double kKeyRestartShare = 0.05;
// Tested together with the key's share against one draw in PlayRandom: below 0.05 is key R, from
// there to 0.08 the button, above that a throw.
constexpr double kButtonRestartShare = 0.03;
// Of throws: the next one made at once, while this one is still in the air.
constexpr double kHastyShare = 0.1;
// Of wins: Continue rather than the win panel's restart.
constexpr double kContinueShare = 0.75;
// Lines of one fault's report; a blown-up rope has a line for every particle.
constexpr size_t kFaultLines = 8;

// The file's text; empty when it cannot be read, as when it is not there.
std::string ReadText(const std::filesystem::path& file) {
  // The result of ReadFile is not looked at, so a missing file and an empty one come out alike and
  // FindReplays goes on to its next source.
  std::string text;
  ReadFile(file, text);
  return text;
}

}  // namespace

// The scene's parts the soak plays with, looked up again whenever another scene comes.
struct SoakRun::Parts {
  Scene* scene = nullptr;
  Ref<SceneObject> sentinel;  // empty once the scene it was in is gone
  Ref<GameController> controller;
  Ref<RopeHandler> handler;
  Ref<InputSystem> input;
  int bots = 0;
  long frame = 0;  // frames since it came
};

// A recorded replay while one plays, and the soak's own pointer and keys otherwise.
class SoakRun::SoakInput final : public InputBackend {
 public:
  ScriptedInput script;
  InputReplay* replay = nullptr;
  void Poll(airlift::Input& input) override {
    // The script is polled during a replay as well, so nothing should be queued in it until the
    // replay is taken out.
    if (replay) replay->Poll(input);
    script.Poll(input);
  }
};

// The seed is read from the member because the parameter has been moved from by then; `_options`
// therefore has to be declared before `_dice`.
SoakRun::SoakRun(SoakOptions options)
    : _options(std::move(options)), _input(std::make_unique<SoakInput>()), _parts(std::make_unique<Parts>()),
      _dice(_options.seed) {
  if (_options.assetsRoot.empty()) _options.assetsRoot = DefaultAssetsRoot();
}

SoakRun::~SoakRun() {
  // The scene's parts and the runtime go before the input the runtime reads.
  _parts.reset();
  _runtime.reset();
}

void SoakRun::Log(const std::string& line) {
  if (_options.log) _options.log(line);
}

void SoakRun::Warn(const std::string& line) {
  _figures.warnings.push_back(line);
  Log("warning: " + line);
}

bool SoakRun::TimeLeft() const { return std::chrono::steady_clock::now() < _end; }

std::string SoakRun::Where() const {
  const std::string path = _playIndex >= 0 && _playIndex < static_cast<int>(_buildList.size())
                               ? _buildList[static_cast<size_t>(_playIndex)]
                               : std::string("?");
  return "play " + std::to_string(_figures.plays) + " (scene " + std::to_string(_playIndex) + " " + path + ", " +
         _playKind + "), its frame " + std::to_string(_playFrame);
}

void SoakRun::Track() {
  Scene* scene = _runtime->GetEngine().ActiveScene();
  Parts& p = *_parts;
  // The address alone is not enough, as a new scene may be put where the old one was; the
  // sentinel, an object of the old scene, is empty then. A scene without roots has no sentinel and
  // is told by its address only.
  const bool same = scene == p.scene && (p.sentinel || !scene || scene->Roots().empty());
  if (same) return;
  p = Parts{};
  p.scene = scene;
  // Callers compare this count before and after a press to learn whether a scene came, which also
  // works when the same level is loaded again.
  ++_figures.sceneLoads;
  if (!scene) return;
  if (!scene->Roots().empty()) p.sentinel = scene->Roots().front().get();
  p.controller = scene->FindObjectOfType<GameController>();
  p.handler = scene->FindObjectOfType<RopeHandler>();
  p.input = scene->FindObjectOfType<InputSystem>();
  p.bots = static_cast<int>(scene->FindObjectsOfType<Bot>().size());
}

bool SoakRun::Step() {
  if (_stopped) return false;
  _runtime->GetEngine().Frame(LevelSession::kFrameSeconds);
  ++_figures.frames;
  ++_playFrame;
  // Before the checks, so that they look at the scene that is there after the frame. A scene that
  // came during this frame has its count set to 0 here and to 1 on the next line.
  Track();
  ++_parts->frame;
  if (Scene* scene = _parts->scene) {
    const std::vector<std::string> bad = NonFiniteState(*scene);
    if (!bad.empty()) {
      std::string report = "seed " + std::to_string(_options.seed) + ", frame " + std::to_string(_figures.frames) +
                           " of the run, " + Where() + ": not a finite number in";
      for (size_t i = 0; i < bad.size() && i < kFaultLines; ++i) report += "\n  " + bad[i];
      // With 50 bad values the report has 8 lines and "and 42 more".
      if (bad.size() > kFaultLines) report += "\n  and " + std::to_string(bad.size() - kFaultLines) + " more";
      _figures.fault = report;
      _stopped = true;
      return false;
    }
  }
  CheckMotion();
  // Running out of time stops the run without a fault, so the result still counts as passed.
  if (!TimeLeft()) _stopped = true;
  return !_stopped;
}

void SoakRun::CheckMotion() {
  Scene* scene = _parts->scene;
  if (!scene) return;
  // The first frame of a scene. Forgetting here also covers a reloaded scene at the old address,
  // which MotionWatch::Read takes for the same one. Clearing the flag allows one report per loaded
  // scene.
  if (_parts->frame <= 1) {
    _motion.Forget();
    _endReported = false;
  }
  // Read on undecided frames too, though the sample is not used then: the speeds of the first
  // decided frame need the positions of the one before.
  const MotionSample sample = _motion.Read(*scene, static_cast<float>(LevelSession::kFrameSeconds));
  const GameController* controller = _parts->controller.Get();
  if (_endReported || !controller || !controller->IsDecided()) return;
  const std::string beyond = MotionBeyond(sample, MotionBounds{});
  if (beyond.empty()) return;
  _endReported = true;
  ++_figures.violentEnds;
  std::string report = "the level's end moves too fast in " + Where() + ":";
  for (size_t from = 0; from < beyond.size();) {
    // On the last line find returns npos, which min turns into the text's length. For "a\nbc" the
    // pieces are 0 to 1 and 2 to 4; `from` is then 5 and the loop ends.
    const size_t end = std::min(beyond.find('\n', from), beyond.size());
    report += "\n  " + beyond.substr(from, end - from);
    from = end + 1;
  }
  if (!_options.motionFaults) return Warn(report);
  _figures.fault = "seed " + std::to_string(_options.seed) + ", frame " + std::to_string(_figures.frames) +
                   " of the run, " + report;
  _stopped = true;
}

bool SoakRun::Steps(long frames) {
  for (long i = 0; i < frames; ++i) {
    if (!Step()) return false;
  }
  return !_stopped;
}

bool SoakRun::Load(int index) {
  ++_figures.plays;
  _playIndex = index;
  // Counted from here on through restarts inside the play, as only Load sets it back;
  // kPlayFrameLimit therefore bounds the whole play and not one attempt.
  _playFrame = 0;
  _input->replay = nullptr;
  if (!_runtime->StartScene(index)) {
    Warn("scene " + std::to_string(index) + " (" + _buildList[static_cast<size_t>(index)] + ") could not be loaded");
    return false;
  }
  // Done at once rather than in the first Step, as the callers look for the controller before any
  // frame has run.
  Track();
  return !_stopped;
}

bool SoakRun::Ready() const {
  return ThrowAllowed(_parts->controller.Get(), _parts->handler.Get(), _parts->input.Get());
}

// True when throws have been allowed for kSettleFrames frames in a row, but also when the level is
// decided or has no controller, so callers must ask which it was. False means the limit passed or
// the run stopped.
bool SoakRun::WaitUntilReady(long limit) {
  long ready = 0;
  for (long i = 0; i < limit; ++i) {
    const GameController* controller = _parts->controller.Get();
    if (!controller || controller->IsDecided()) return true;
    // One frame that is not ready starts the count again, so a brief gap between two movements
    // does not pass for rest.
    ready = Ready() ? ready + 1 : 0;
    if (ready >= LevelSession::kSettleFrames) return true;
    if (!Step()) return false;
  }
  return false;
}

void SoakRun::Tap(glm::vec2 at) {
  _input->script.Press(at);
  _input->script.NextFrame();
  _input->script.Release(at);
  _input->script.NextFrame();
  // One step for each NextFrame above; with fewer, the release would still be queued when the next
  // input is added.
  Steps(2);
}

bool SoakRun::PressWhenShown(Button* (*which)(const ::View&), long limit) {
  for (long i = 0; i < limit; ++i) {
    // Controller, view and button are looked up anew on each pass, because the Step below may have
    // replaced the scene they belong to.
    const GameController* controller = _parts->controller.Get();
    const ::View* view = controller ? controller->_view.Get() : nullptr;
    Button* button = view ? which(*view) : nullptr;
    if (button && button->Owner().ActiveInHierarchy() && button->IsInteractable() && _parts->scene) {
      // Pressable once nothing covers its middle (a panel fading in, say).
      const std::optional<glm::vec2> centre = ButtonCentre(*button);
      if (centre && EventSystem::Of(*_parts->scene).ButtonAt(*centre) == button) {
        Tap(*centre);
        return !_stopped;
      }
    }
    if (!Step()) return false;
  }
  return false;
}

bool SoakRun::PressPlay() {
  // Counts the scene's own frames, not the play's, so the wait is the same after a restart as
  // after a first load.
  while (_parts->frame < LevelSession::kPlayFrame - 1) {
    if (!Step()) return false;
  }
  if (!PressWhenShown([](const ::View& v) -> Button* { return v.playButton.Get(); }, kButtonLimit)) return false;
  // Ready is asked again because WaitUntilReady is also true for a decided level, where no throw
  // can be made.
  return WaitUntilReady(kButtonLimit) && Ready();
}

// Runs a scene that has no GameController for a random while, so that Step's checks cover it too.
// The scene must have been loaded already.
void SoakRun::Visit(int index) {
  _playKind = "visit";
  const long frames = _dice.Between(60, 240);
  Steps(frames);
  Log("play " + std::to_string(_figures.plays) + ": scene " + std::to_string(index) + " " +
      _buildList[static_cast<size_t>(index)] + ", not a level: " + std::to_string(frames) + " frames");
}

void SoakRun::AfterDecision(DragDice& dice) {
  const GameController* controller = _parts->controller.Get();
  if (!controller || !controller->IsDecided()) return;
  const bool won = controller->IsWon();
  // Taken before the press, since the scene may already change within the steps of Tap.
  const long loadsBefore = _figures.sceneLoads;
  const char* what = "the lose panel's restart";
  bool pressed = false;
  // The draw is made only after a win. `dice` is the run's own after a replay and the play's after
  // random drags.
  if (won && dice.Next() < kContinueShare) {
    what = "Continue";
    pressed = PressWhenShown([](const ::View& v) -> Button* { return v.continueButton.Get(); }, kButtonLimit);
    _figures.continues += pressed ? 1 : 0;
  } else {
    if (won) what = "the win panel's restart";
    pressed = won ? PressWhenShown([](const ::View& v) -> Button* { return v.restartButtonOnWinPanel.Get(); }, kButtonLimit)
                  : PressWhenShown([](const ::View& v) -> Button* { return v.restartButton.Get(); }, kButtonLimit);
    _figures.buttonRestarts += pressed ? 1 : 0;
  }
  if (_stopped) return;
  if (!pressed) {
    Warn(Where() + ": " + what + " never came up");
    return;
  }
  // The scene the button loads comes at the end of a frame; then it runs a while.
  for (long i = 0; i < 120 && _figures.sceneLoads == loadsBefore; ++i) {
    if (!Step()) return;
  }
  if (_figures.sceneLoads == loadsBefore) Warn(Where() + ": " + what + " was pressed and no scene came");
  // Lets the new scene's start go through the checks as well, before the next play loads over it.
  Steps(dice.Between(30, 150));
}

void SoakRun::PlayReplay(int index, const std::string& text) {
  _playKind = "replay";
  InputReplay replay;
  std::vector<std::string> errors;
  // A replay that cannot be parsed ends here, before Load, so it is not counted as a play.
  if (!replay.Parse(text, "the replay of scene " + std::to_string(index), errors)) {
    for (const std::string& e : errors) Warn(e);
    return;
  }
  // The replay was recorded from a fresh start: the game's random numbers begin where they
  // began then, or the replay plays another game.
  _runtime->GetEngine().GetRandom().Seed(kFixedSeed);
  if (!Load(index)) return;
  if (!_parts->controller) return Visit(index);
  ++_figures.levelPlays;
  ++_figures.replayPlays;
  // `replay` is a local, so the pointer must be cleared before this method returns; the loop below
  // has no way out past that line.
  _input->replay = &replay;
  // Leaves the last recorded throw its full time to settle, and bounds the loop if the level is
  // not decided at all.
  const long end = replay.LastFrame() + LevelSession::kThrowFrameLimit;
  while (_playFrame < end && !_stopped) {
    const GameController* controller = _parts->controller.Get();
    // Both are asked for: recorded input after the decision is still played, and after the last
    // input the level still gets time to be decided.
    if (replay.Finished() && (!controller || controller->IsDecided())) break;
    Step();
  }
  _input->replay = nullptr;
  if (_stopped) return;
  const GameController* controller = _parts->controller.Get();
  const bool won = controller && controller->IsWon();
  _figures.replayWins += won ? 1 : 0;
  const std::string line = "play " + std::to_string(_figures.plays) + ": level " + std::to_string(index) + " " +
                           _buildList[static_cast<size_t>(index)] + ", replay: " + (won ? "won" : "not won") + ", " +
                           std::to_string(_playFrame) + " frames";
  if (won) {
    Log(line);
  } else {
    Warn(line + " (the checker's replay no longer wins here)");
  }
  AfterDecision(_dice);
}

void SoakRun::RandomDrag(DragDice& dice) {
  constexpr float kTwoPi = 6.28318530717959f;
  const GameController* controller = _parts->controller.Get();
  const float configured = controller ? controller->ReturnConfig().MaxInputLength : 0.0f;
  // Stands in when there is no controller or its configured length is not positive.
  const float maxDrag = configured > 0.0f ? configured : 320.0f;
  const Screen* screen = _runtime->GetEngine().FindService<Screen>();
  const glm::vec2 size = screen ? glm::vec2(screen->size) : glm::vec2(540.0f, 960.0f);
  // Now and then longer than the longest drag that counts, to reach its clamp.
  const float angle = static_cast<float>(dice.Next()) * kTwoPi;
  // For draws from 0 to 1 the factor runs from 0.05 to 1.3, which with a maximum of 320 gives
  // lengths from 16 to 416.
  const float length = maxDrag * (0.05f + 1.25f * static_cast<float>(dice.Next()));
  const glm::vec2 drag = glm::vec2(std::cos(angle), std::sin(angle)) * length;
  // Keeps the drag's middle in the central 40 percent of the screen: on 540 by 960 that is x from
  // 162 to 378 and y from 288 to 672.
  const glm::vec2 centre = size * 0.5f + glm::vec2(static_cast<float>(dice.Next()) - 0.5f,
                                                   static_cast<float>(dice.Next()) - 0.5f) * size * 0.4f;
  // Whole pixels, at least 2 from the edge. A long drag may come out shorter for it, as both of
  // its ends are held on the screen.
  auto onScreen = [&](glm::vec2 p) { return glm::clamp(glm::round(p), glm::vec2(2.0f), size - 2.0f); };
  const glm::vec2 from = onScreen(centre - drag * 0.5f);
  const glm::vec2 to = onScreen(from + drag);
  const long hold = dice.Between(2, 30);
  _input->script.Press(from);
  _input->script.NextFrame();
  // With a hold of 10, `t` goes from 0.1 to 0.9; the shaken moves fill the way between the press
  // and the release at `to`.
  for (long k = 1; k < hold; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(hold);
    const glm::vec2 shake(static_cast<float>(dice.Between(-2, 2)), static_cast<float>(dice.Between(-2, 2)));
    _input->script.MoveTo(onScreen(from + (to - from) * t + shake));
    _input->script.NextFrame();
  }
  _input->script.Release(to);
  _input->script.NextFrame();
  // The press, hold - 1 moves and the release were queued, which makes hold + 1 frames.
  Steps(hold + 1);
}

void SoakRun::PlayRandom(int index) {
  _playKind = "random";
  if (!Load(index)) return;
  if (!_parts->controller) return Visit(index);
  ++_figures.levelPlays;
  ++_figures.randomPlays;
  // Each play's drags come from a seed of its own, drawn from the run's.
  DragDice dice(_dice.NextBits());
  const std::string name = "level " + std::to_string(index) + " " + _buildList[static_cast<size_t>(index)];
  if (!PressPlay()) {
    if (!_stopped) Warn(Where() + ": pressing Play did not let the first throw be made");
    return;
  }
  // Grows with the level: 4 bots allow 18 throws. Restarts do not set the count back, so it holds
  // for the whole play.
  const int limit = 3 * _parts->bots + 6;
  int throws = 0;
  int restarts = 0;
  bool hasty = false;
  // Asks for the controller on each call, as a restart puts another one in its place.
  auto decided = [&] {
    const GameController* controller = _parts->controller.Get();
    return controller && controller->IsDecided();
  };
  while (!_stopped && throws < limit && _playFrame < kPlayFrameLimit && !decided()) {
    // After a hasty throw the wait is left out once, so the next drag begins while the last throw
    // may still be moving.
    if (!hasty && !WaitUntilReady(LevelSession::kThrowFrameLimit)) {
      if (!_stopped) Warn(Where() + ": no throw was allowed again within " +
                          std::to_string(LevelSession::kThrowFrameLimit) + " frames");
      break;
    }
    // The wait also ends with true when the level is decided, and no input should be drawn for it
    // then.
    if (_stopped || decided()) break;
    hasty = false;
    const double r = dice.Next();
    if (r < kKeyRestartShare + kButtonRestartShare) {
      const long loadsBefore = _figures.sceneLoads;
      if (r < kKeyRestartShare) {
        _input->script.KeyDown(Key::R);
        _input->script.NextFrame();
        _input->script.KeyUp(Key::R);
        _input->script.NextFrame();
        Steps(2);
        ++_figures.keyRestarts;
      } else if (PressWhenShown([](const ::View& v) -> Button* { return v.gameplayRestartButton.Get(); }, 1)) {
        ++_figures.buttonRestarts;
      }
      // The load may take some frames to come. Once the run has stopped, Step returns at once, so
      // the remaining passes cost nothing.
      for (long i = 0; i < 10 && _figures.sceneLoads == loadsBefore; ++i) Step();
      if (_stopped) break;
      if (_figures.sceneLoads == loadsBefore) {
        Warn(Where() + ": the restart loaded no scene");
        // Neither throws nor restarts grow on this path, so it is the play's frame limit that
        // keeps it from repeating without end.
        continue;
      }
      ++restarts;
      // The loaded scene waits for its Play button again, so throws can go on only after PressPlay
      // has succeeded.
      if (!_parts->controller || !PressPlay()) {
        if (!_stopped) Warn(Where() + ": after a restart, pressing Play did not let a throw be made");
        break;
      }
      continue;
    }
    RandomDrag(dice);
    ++throws;
    ++_figures.throws;
    if (dice.Next() < kHastyShare) {
      Steps(dice.Between(1, 40));
      hasty = true;
    }
  }
  // When the throw limit ended the loop, the last throw may still decide the level, so it gets its
  // time before the outcome is read.
  if (!_stopped && !decided()) WaitUntilReady(LevelSession::kThrowFrameLimit);
  if (_stopped) return;
  const GameController* controller = _parts->controller.Get();
  const char* outcome = "undecided";
  if (controller && controller->IsDecided()) {
    outcome = controller->IsWon() ? "won" : "lost";
    (controller->IsWon() ? _figures.randomWins : _figures.randomLosses) += 1;
  }
  Log("play " + std::to_string(_figures.plays) + ": " + name + ", random: " + outcome + " after " +
      std::to_string(throws) + " throws and " + std::to_string(restarts) + " restarts, " +
      std::to_string(_playFrame) + " frames");
  AfterDecision(dice);
}

// Fills `_replays`, keyed by place in the build list, from the first source that has text: the
// checker's replay file, the recorded win, then a search of its own. The deadline is already set,
// so a long search takes time from the plays.
void SoakRun::FindReplays() {
  CheckOptions check;
  check.assetsRoot = _options.assetsRoot;
  check.dataDir = _options.scratchDir;
  check.samples = 0;
  check.playthroughs = 0;
  for (size_t i = 0; i < _buildList.size(); ++i) {
    const LevelRef level{_buildList[i], static_cast<int>(i)};
    const std::filesystem::path file = _options.replayDir / ReplayFileName(level);
    if (std::string text = ReadText(file); !text.empty()) {
      _replays[static_cast<int>(i)] = std::move(text);
      continue;
    }
    const std::filesystem::path recorded = _options.replayDir / RecordedWinFileName(level);
    if (std::string text = ReadText(recorded); !text.empty()) {
      _replays[static_cast<int>(i)] = std::move(text);
      continue;
    }
    const LevelReport report = CheckLevelApart(level, check);
    // A failure that names a missing GameController marks a scene that is no level and is passed
    // over without a word. That is told by the text, so its wording matters here.
    if (report.won) {
      _replays[static_cast<int>(i)] = report.replay;
      Log("scene " + std::to_string(i) + " " + level.path + ": no " + file.string() + ", a win found in " +
          std::to_string(report.throwsTried) + " throws tried");
    } else if (report.failure.find("missing GameController") == std::string::npos) {
      Warn("scene " + std::to_string(i) + " " + level.path + ": no replay (" +
           (report.failure.empty() ? "the checker found no win" : report.failure) + "); random play only");
    }
  }
}

SoakFigures SoakRun::Run() {
  _start = std::chrono::steady_clock::now();
  // For 1.5 minutes the deadline is 90 seconds after the start; 0 or less puts it at the clock's
  // last moment, which TimeLeft does not reach.
  _end = _options.minutes > 0.0
             ? _start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double, std::ratio<60>>(_options.minutes))
             : std::chrono::steady_clock::time_point::max();
  AssetDatabase assets(_options.assetsRoot);
  LoadResult listErrors;
  _buildList = assets.LoadBuildList(listErrors);
  for (const LoadError& e : listErrors.errors) Warn(e.Text());
  if (_buildList.empty()) {
    _figures.fault = "the build list names no scene";
    return _figures;
  }
  FindReplays();

  RuntimeOptions options;
  options.headless = true;
  options.assetsRoot = _options.assetsRoot;
  options.dataDir = _options.dataDir;
  // The runtime gets a plain pointer while SoakRun keeps ownership, hence the order in the
  // destructor.
  options.input = _input.get();
  // The game's random numbers start from the fixed seed; the run's own seed goes into `_dice` and
  // steers the drags and choices.
  options.seed = kFixedSeed;
  _runtime = std::make_unique<Runtime>(options);

  while (!_stopped && TimeLeft() && (_options.cycles <= 0 || _figures.cycles < _options.cycles)) {
    for (int i = 0; i < static_cast<int>(_buildList.size()) && !_stopped; ++i) {
      if (const auto replay = _replays.find(i); replay != _replays.end()) PlayReplay(i, replay->second);
      if (!_stopped) PlayRandom(i);
    }
    // A round cut short by a fault or the deadline is not counted.
    if (!_stopped) ++_figures.cycles;
  }
  _figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
  return _figures;
}

}  // namespace airlift
