#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/input/input_replay.h"
#include "engine/runtime/runtime.h"

class Bot;
class GameController;
class InputSystem;
class RopeHandler;

namespace airlift {

class Button;

// Whether the game allows a throw now: the level runs undecided, shooting is on, and the
// handle is held with a rope that no hook holds.
bool ThrowAllowed(const GameController* controller, const RopeHandler* handler, const InputSystem* input);
// The screen pixel in the middle of a button, where a player presses it; nullopt when it has
// no RectTransform.
std::optional<glm::vec2> ButtonCentre(const Button& button);

// Which level scene to play and how `airlift` plays it back: by build index when it is in the
// build list (the level then reads its own number and tuning), else by its file.
struct LevelRef {
  std::string path;    // under the assets folder: "scenes/level_03.json"
  int buildIndex = -1;  // -1: not in the build list
  // The --scene argument that plays it the same way.
  std::string SceneArgument() const { return buildIndex >= 0 ? std::to_string(buildIndex) : path; }
};

// One drag: from where the pointer goes down, by `drag` pixels (screen x right, y up).
struct Drag {
  glm::vec2 drag{0.0f};
};

// What one throw led to, read when the game allows the next throw or the level is decided.
struct ThrowOutcome {
  int fastened = 0;      // bots fastened by this throw
  bool hooked = false;   // the handle caught a hook
  bool decided = false;
  bool won = false;
  bool stuck = false;    // neither decided nor ready again within the frame limit
  bool missed = false;   // nothing happened before the handle was reeled back (see Throw)
};

// A level scene played headless the way `airlift --scene N --replay FILE` plays it: the same
// runtime, seed and 1/60 s frames, with every pointer event recorded in an InputReplay that is
// also the input the game reads, so that the recording is exactly what was played.
class LevelSession {
 public:
  // The headless frame `airlift --replay` plays, s; the soak plays its replays by it too.
  static constexpr double kFrameSeconds = 1.0 / 60.0;
  // Frames from the load to pressing Play, as the replays press it.
  static constexpr long kPlayFrame = 20;
  // Frames a throw may take to come to rest before it counts as stuck.
  static constexpr long kThrowFrameLimit = 900;
  // Frames the game must allow a throw in a row before the checker makes one: a bot just
  // fastened hands over its rope a few frames after it allows throwing.
  static constexpr long kSettleFrames = 12;
  // Frames from the press of a throw to its release; the moves between draw the aim arrow.
  static constexpr long kHoldFrames = 6;

  LevelSession(const std::filesystem::path& assetsRoot, const std::filesystem::path& dataDir);
  ~LevelSession();
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  // Loads the level; false when the file could not be read. Every load error is in Errors().
  bool Load(const LevelRef& level);
  const std::vector<std::string>& Errors() const { return _errors; }
  // The parts a level needs to be played (controller, rope handler, input system, canvas
  // with its Play button); empty when it has them all.
  std::string MissingParts() const;

  // Presses Play and steps until the first throw may be made; false (with the reason) when it
  // never can.
  bool Start(std::string& why);
  // Steps until the game allows a throw for kSettleFrames frames, or the level is decided;
  // false when neither happened within `limit` frames.
  bool WaitUntilReady(long limit);
  // Makes a drag at the next frame and steps until the game allows the next throw or the level
  // is decided. With `stopOnMiss`, a throw that has fastened no bot, caught no hook and decided
  // nothing by the time the game starts reeling the handle back ends there, `missed`: what
  // the reel-in drags across is not counted, and two thirds of a missed throw's frames are
  // saved.
  ThrowOutcome Throw(const Drag& drag, bool stopOnMiss = false);
  // Throws and stops as soon as a bot is fastened, or when the throw has missed as above.
  bool ThrowFastens(const Drag& drag);

  bool Helicopter() const;
  int Bots() const;
  int FastenedBots() const;
  // Which bots are fastened, one '1' or '0' per bot in scene order: throws that fasten the
  // same bots lead to much the same state.
  std::string FastenedSignature() const;
  bool Decided() const;
  bool Won() const { return _won; }
  // The fewest throws any win can take: one per bot to fasten, and in a level whose rope
  // starts at a bot, one more to the helicopter.
  int ThrowsNeeded() const;
  float MaxDragPixels() const;

  // Screen pixels of the handle and of what is left to reach: the bots not yet fastened, or,
  // in a bot-first level with every bot fastened, the helicopter.
  glm::vec2 HandleOnScreen() const;
  std::vector<glm::vec2> TargetsOnScreen() const;

  const InputReplay& Recording() const { return _replay; }
  // The recording as a replay file, with a comment line before it that names the moments worth
  // a picture: "# moments: aim 45 fastened 80 decided 150" (frames; 0 when it has not come).
  std::string ReplayText() const;
  long Frame() const { return _frame; }

 private:
  void Step();
  bool ReadyToThrow() const;
  glm::vec2 PressPoint(glm::vec2 drag) const;
  // Frames from a throw's release to the game reeling it back.
  long ReelFrames() const;
  // Records the drag from the next frame on and steps through it to its release.
  void MakeDrag(const Drag& drag);

  LogCapture _log;
  InputReplay _replay;
  std::unique_ptr<Runtime> _runtime;
  std::vector<std::string> _errors;
  long _frame = 0;
  bool _won = false;
  int _fastenedAtStart = 0;
  long _aimFrame = 0;      // the first throw's drag, its arrow on screen
  long _fastenFrame = 0;   // the first bot fastened by a throw
  long _decidedFrame = 0;
  std::vector<Ref<Bot>> _bots;
  Ref<GameController> _controller;
  Ref<RopeHandler> _handler;
  Ref<InputSystem> _input;
};

}  // namespace airlift
