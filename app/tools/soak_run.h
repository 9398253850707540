#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/tools/drag_dice.h"
#include "app/tools/level_session.h"
#include "app/tools/motion_watch.h"

class View;

namespace airlift {

class Button;

struct SoakOptions {
  std::filesystem::path assetsRoot;  // empty: DefaultAssetsRoot()
  std::filesystem::path dataDir;     // the game's progress while soaking; kept across plays
  std::filesystem::path scratchDir;  // for the search of a level that has no replay
  std::filesystem::path replayDir;   // airlift-check's NN.jsonl, by build index
  uint64_t seed = 1;
  // A decided level's end beyond the MotionBounds stops the soak as a fault; else it is warned.
  bool motionFaults = false;
  double minutes = 1.0;  // of wall time, the search for missing replays included
  long cycles = 0;       // rounds of the build list; 0: as many as the minutes allow
  // Each play's line, and the warnings, as they come.
  std::function<void(const std::string&)> log;
};

// What a soak played and found.
struct SoakFigures {
  long cycles = 0;  // rounds of the build list completed
  long frames = 0;
  long plays = 0;   // scenes loaded by the soak and played (levels and other scenes)
  long levelPlays = 0;
  long replayPlays = 0;
  long replayWins = 0;
  long randomPlays = 0;
  long randomWins = 0;
  long randomLosses = 0;
  long throws = 0;
  long keyRestarts = 0;
  long buttonRestarts = 0;  // the gameplay, lose and win panels' restart buttons
  long continues = 0;
  long sceneLoads = 0;      // every scene that came up, the game's own loads included
  // Decided levels whose end passed the MotionBounds (a rope whipping, a bot flung): each is
  // also a warning, naming the play, the frame and the object.
  long violentEnds = 0;
  double seconds = 0.0;
  std::vector<std::string> warnings;
  // The first NaN or infinity found, naming the seed, the frame, the play and the objects;
  // empty when none was. The soak stops at it.
  std::string fault;
};

// Plays the build list's scenes over and over in one runtime, the way a player would: each
// level first by airlift-check's winning replay, then by random drags (from `seed`) until it
// is decided or a throw limit, with restarts by key R and by the screens' buttons, and
// Continue after a win. Every frame, every rigid body and rope particle is checked for NaN
// and infinity. The build list is read when the soak starts, so new levels join by themselves.
class SoakRun {
 public:
  explicit SoakRun(SoakOptions options);
  ~SoakRun();
  SoakRun(const SoakRun&) = delete;
  SoakRun& operator=(const SoakRun&) = delete;

  SoakFigures Run();

 private:
  struct Parts;
  class SoakInput;

  // Replays for every level of the build list, before the runtime starts (the search forks).
  void FindReplays();
  void Log(const std::string& line);
  void Warn(const std::string& line);
  bool TimeLeft() const;
  // One frame, then the scene's parts looked up again if another scene came, and the check;
  // false once a fault is found or the time is up.
  bool Step();
  bool Steps(long frames);
  // The frame's motion; the first breach of MotionBounds after a level is decided is warned.
  void CheckMotion();
  void Track();
  bool Load(int index);
  bool Ready() const;
  // Steps until a throw is allowed for a few frames in a row or the level is decided.
  bool WaitUntilReady(long limit);
  void Tap(glm::vec2 at);
  // Waits until the button may be pressed, then taps it; false when it never could be.
  bool PressWhenShown(Button* (*which)(const ::View&), long limit);
  bool PressPlay();
  void PlayReplay(int index, const std::string& text);
  void PlayRandom(int index);
  void RandomDrag(DragDice& dice);
  // The end of a decided level: Continue after a win now and then, else a restart button.
  void AfterDecision(DragDice& dice);
  // A loaded scene that is no level (the first scene, say): it runs a while.
  void Visit(int index);
  std::string Where() const;

  SoakOptions _options;
  std::vector<std::string> _buildList;
  std::map<int, std::string> _replays;  // by build index
  std::vector<bool> _isLevel;
  std::unique_ptr<SoakInput> _input;
  std::unique_ptr<Runtime> _runtime;
  std::unique_ptr<Parts> _parts;
  DragDice _dice;
  SoakFigures _figures;
  std::chrono::steady_clock::time_point _start;
  std::chrono::steady_clock::time_point _end;
  // What is being played, for the reports.
  int _playIndex = -1;
  std::string _playKind;
  long _playFrame = 0;
  bool _stopped = false;
  // The motion of the scene being played; a level's end is checked against MotionBounds once.
  MotionWatch _motion;
  bool _endReported = false;
};

}  // namespace airlift
