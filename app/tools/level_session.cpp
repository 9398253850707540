/*
 * Plays one level scene frame by frame by writing pointer events into a replay that the runtime
 * reads as its input. A caller goes through Load, then Start, then Throw or ThrowFastens. Each
 * drag is queued for frames not yet played, and Step then plays them while advancing the frame
 * counter that all the timing here is measured by. Progress is read back from the scene's own
 * controller, rope handler, input system and bots, which Load looks up; only the win arrives by
 * signal.
 */
#include "app/tools/level_session.h"

#include <algorithm>
#include <cmath>

#include "app/app_options.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "framework/signal/signal_bus.h"
#include "game/characters/bot.h"
#include "game/characters/helicopter.h"
#include "game/flow/game_controller.h"
#include "game/flow/view.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_handler.h"

namespace airlift {
namespace {

// Frames the first throw may take to be allowed after Play.
constexpr long kStartLimit = 600;
// Where a throw is made: its drag is centred here, well clear of the screens' buttons.
constexpr glm::vec2 kDragCentre{270.0f, 480.0f};

}  // namespace

bool ThrowAllowed(const GameController* controller, const RopeHandler* handler, const InputSystem* input) {
  if (!controller || !handler || !input || controller->IsDecided()) return false;
  if (!controller->ReturnIfCanShoot() || !input->CanShoot() || !handler->CanAttachRope()) return false;
  if (!handler->CurrentRope() || !handler->ReturnHandle() || handler->ReturnIfAttachedHook()) return false;
  return true;
}

std::optional<glm::vec2> ButtonCentre(const Button& button) {
  const RectTransform* rect = button.Owner().GetComponent<RectTransform>();
  if (!rect) return std::nullopt;
  const UiRect area = rect->ScreenRect();
  return glm::round((area.min + area.max) * 0.5f);
}

LevelSession::LevelSession(const std::filesystem::path& assetsRoot, const std::filesystem::path& dataDir) {
  RuntimeOptions options;
  options.headless = true;
  options.assetsRoot = assetsRoot;
  options.dataDir = dataDir;
  // The runtime keeps the address of this session's own replay, so events added later are seen by
  // the running game and the session must stay where it is in memory.
  options.input = &_replay;
  // The seed of every headless, offscreen and replayed run of `airlift`.
  options.seed = kFixedSeed;
  _runtime = std::make_unique<Runtime>(options);
}

// The runtime goes first, while the replay it reads and the _won flag its signal handler writes
// still exist.
LevelSession::~LevelSession() { _runtime.reset(); }

// Meant for one call per session: _frame is not reset, and _errors and _bots are added to rather
// than replaced.
bool LevelSession::Load(const LevelRef& level) {
  _log.Clear();
  const bool loaded = level.buildIndex >= 0 ? _runtime->StartScene(level.buildIndex) : _runtime->StartScene(level.path);
  // Errors are gathered before the result is looked at, so a failed load still leaves its
  // messages. A load that succeeds can have errors too.
  for (const LogCapture::Line& line : _log.Lines()) {
    if (line.level == LogLevel::Error) _errors.push_back(line.text);
  }
  if (!loaded) return false;
  Scene* scene = _runtime->GetEngine().ActiveScene();
  if (!scene) return false;
  _controller = scene->FindObjectOfType<GameController>();
  _handler = scene->FindObjectOfType<RopeHandler>();
  _input = scene->FindObjectOfType<InputSystem>();
  for (Bot* bot : scene->FindObjectsOfType<Bot>()) _bots.emplace_back(bot);
  return true;
}

std::string LevelSession::MissingParts() const {
  std::vector<std::string> missing;
  if (!_controller) missing.push_back("GameController");
  if (!_handler) missing.push_back("RopeHandler");
  if (!_input) missing.push_back("InputSystem");
  // Looked at only when there is a controller; without one, the canvas goes unmentioned even if it
  // is absent too.
  if (_controller && !(_controller->_view && _controller->_view->playButton)) {
    // OnStart looks the view up; before the first frame it may still be unset.
    const Scene* scene = _runtime->GetEngine().ActiveScene();
    const View* view = scene ? scene->FindObjectOfType<View>() : nullptr;
    if (!view || !view->playButton) missing.push_back("a level canvas with a Play button");
  }
  std::string text;
  for (const std::string& part : missing) text += (text.empty() ? "" : ", ") + part;
  return text;
}

void LevelSession::Step() {
  _runtime->GetEngine().Frame(kFrameSeconds);
  ++_frame;
  // Bots already attached when play began are left out by comparing with _fastenedAtStart, and
  // nothing counts before the first drag has set _aimFrame.
  if (_fastenFrame == 0 && _aimFrame > 0 && FastenedBots() > _fastenedAtStart) _fastenFrame = _frame;
  if (_decidedFrame == 0 && Decided()) _decidedFrame = _frame;
}

std::string LevelSession::ReplayText() const {
  return "# moments: aim " + std::to_string(_aimFrame) + " fastened " + std::to_string(_fastenFrame) + " decided " +
         std::to_string(_decidedFrame) + "\n" + _replay.Text();
}

bool LevelSession::Start(std::string& why) {
  if (std::string missing = MissingParts(); !missing.empty()) {
    why = "the level is missing " + missing;
    return false;
  }
  while (_frame < kPlayFrame - 1) Step();
  // The bus is injected as the level starts, not when it is loaded.
  if (!_controller->_signalBus) {
    why = "the GameController has no signal bus (no MonoDI bootstrap above it)";
    return false;
  }
  // Subscribed before Play is pressed, so that no finish can come unheard. _won is only ever set,
  // so a later signal with Finished false does not take a win back.
  _controller->_signalBus->Sub<GameController::Signals::OnFinishGame>(
      [this](GameController::Signals::OnFinishGame signal) {
        if (signal.Finished) _won = true;
      });
  // Play is pressed where a player would press it: in the middle of the button.
  const View* view = _controller->_view.Get();
  const std::optional<glm::vec2> centre = view && view->playButton ? ButtonCentre(*view->playButton) : std::nullopt;
  if (!centre) {
    why = "the level's Play button has no RectTransform";
    return false;
  }
  // _frame is the last frame played, 19 here, so the press falls on frame 20 and the release on
  // 22; the three steps below play through both.
  _replay.AddPress(_frame + 1, *centre);
  _replay.AddRelease(_frame + 3, *centre);
  Step();
  Step();
  Step();
  _fastenedAtStart = FastenedBots();
  // WaitUntilReady also returns true for a decided level, hence the second test: a level decided
  // before any throw is a failed start.
  if (!WaitUntilReady(kStartLimit) || Decided()) {
    why = _controller->ReturnIfCanShoot() ? "the first rope never came to the hand" : "pressing Play did not start the level";
    return false;
  }
  return true;
}

bool LevelSession::ReadyToThrow() const { return ThrowAllowed(_controller.Get(), _handler.Get(), _input.Get()); }

bool LevelSession::WaitUntilReady(long limit) {
  long ready = 0;
  for (long i = 0; i < limit; ++i) {
    if (Decided()) return true;
    // One frame that forbids a throw sets the count back to zero, so short openings do not add up.
    ready = ReadyToThrow() ? ready + 1 : 0;
    if (ready >= kSettleFrames) return true;
    Step();
  }
  return false;
}

// Half the drag is taken back from the centre so that its middle lies there: a drag of (100, -60)
// goes from (220, 510) to (320, 450).
glm::vec2 LevelSession::PressPoint(glm::vec2 drag) const { return glm::round(kDragCentre - drag * 0.5f); }

// With _frame at 39, the press is on frame 40, the moves on 41 to 45 and the release on 46. All
// are recorded before the first step, since the game reads them as it reaches those frames.
void LevelSession::MakeDrag(const Drag& drag) {
  const glm::vec2 from = PressPoint(drag.drag);
  const glm::vec2 to = glm::round(from + drag.drag);
  const long press = _frame + 1;
  _replay.AddPress(press, from);
  for (long k = 1; k < kHoldFrames; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(kHoldFrames);
    _replay.AddMove(press + k, glm::round(from + (to - from) * t));
  }
  _replay.AddRelease(press + kHoldFrames, to);
  // The last frame before the release, when the drag is nearly at full length; later throws leave
  // it alone.
  if (_aimFrame == 0) _aimFrame = press + kHoldFrames - 1;
  while (_frame < press + kHoldFrames) Step();
  // The throw is in the air once the game no longer allows one.
  for (long i = 0; i < kSettleFrames && ReadyToThrow(); ++i) Step();
}

ThrowOutcome LevelSession::Throw(const Drag& drag, bool stopOnMiss) {
  ThrowOutcome outcome;
  const int before = FastenedBots();
  MakeDrag(drag);
  // The game reels a throw back this many frames after its release unless it fastened a bot.
  const long reel = _frame + ReelFrames();
  for (long i = 0; i < kThrowFrameLimit; ++i) {
    // Noted on every frame, before the exits below, because the handle may have let go of the hook
    // by the time the throw ends.
    if (_handler && _handler->ReturnIfAttachedHook()) outcome.hooked = true;
    if (Decided() || ReadyToThrow()) break;
    if (stopOnMiss && _frame >= reel && FastenedBots() == before && !outcome.hooked) {
      // Returns with the throw still under way, so the game may not allow another one yet.
      outcome.missed = true;
      return outcome;
    }
    Step();
  }
  // The wait has a frame limit of its own, on top of the loop's. Bots are counted after it, so one
  // that fastens while things settle still belongs to this throw.
  outcome.stuck = !WaitUntilReady(kThrowFrameLimit);
  outcome.fastened = FastenedBots() - before;
  outcome.decided = Decided();
  outcome.won = _won;
  return outcome;
}

bool LevelSession::ThrowFastens(const Drag& drag) {
  const int before = FastenedBots();
  MakeDrag(drag);
  const long reel = _frame + ReelFrames();
  for (long i = 0; i < kThrowFrameLimit; ++i) {
    // Tested before the exits, so a throw that fastens a bot and decides the level in the same
    // frame counts as fastening.
    if (FastenedBots() > before) return true;
    if (Decided() || ReadyToThrow() || _frame >= reel) return false;
    Step();
  }
  return false;
}

long LevelSession::ReelFrames() const {
  const float seconds = _controller ? _controller->ReturnConfig().TimeToWaitBeforeRevertHandle : 1.0f;
  // Rounded up to whole frames, with two to spare: 0.5 s gives 30 + 2 = 32. A negative time counts
  // as zero.
  return static_cast<long>(std::ceil(std::max(0.0f, seconds) * 60.0f)) + 2;
}

bool LevelSession::Helicopter() const { return _controller && _controller->CreateRopeFromHeli(); }

int LevelSession::Bots() const { return static_cast<int>(_bots.size()); }

int LevelSession::FastenedBots() const {
  int count = 0;
  for (const Ref<Bot>& bot : _bots) count += bot && bot->IsAttached() ? 1 : 0;
  return count;
}

std::string LevelSession::FastenedSignature() const {
  std::string signature;
  for (const Ref<Bot>& bot : _bots) signature += bot && bot->IsAttached() ? '1' : '0';
  return signature;
}

bool LevelSession::Decided() const { return _controller && _controller->IsDecided(); }

int LevelSession::ThrowsNeeded() const {
  const int bots = Bots();
  // With three bots, a helicopter level needs 3 throws; a bot-first level needs 2 for the other
  // bots and 1 for the helicopter, also 3. With no bots the results differ: 0 and 1.
  return Helicopter() ? bots : std::max(0, bots - 1) + 1;
}

float LevelSession::MaxDragPixels() const {
  const float max = _controller ? _controller->ReturnConfig().MaxInputLength : 0.0f;
  // A limit of zero or less, or no controller, falls back to 320 pixels.
  return max > 0.0f ? max : 320.0f;
}

glm::vec2 LevelSession::HandleOnScreen() const {
  const Scene* scene = _runtime->GetEngine().ActiveScene();
  const Camera* camera = scene ? Camera::Main(*scene) : nullptr;
  const SceneObject* handle = _handler ? _handler->ReturnHandle() : nullptr;
  if (!camera || !handle) return kDragCentre;
  return glm::vec2(camera->WorldToScreenPoint(handle->GetTransform().Position()));
}

std::vector<glm::vec2> LevelSession::TargetsOnScreen() const {
  std::vector<glm::vec2> targets;
  const Scene* scene = _runtime->GetEngine().ActiveScene();
  const Camera* camera = scene ? Camera::Main(*scene) : nullptr;
  if (!camera) return targets;
  for (const Ref<Bot>& bot : _bots) {
    if (bot && !bot->IsAttached()) targets.emplace_back(camera->WorldToScreenPoint(bot->GetTransform().Position()));
  }
  if (targets.empty() && !Helicopter() && _controller) {
    // The leading :: picks the game's class; inside this class the plain name means the
    // Helicopter() method.
    if (const ::Helicopter* heli = _controller->ReturnHeli()) {
      targets.emplace_back(camera->WorldToScreenPoint(heli->GetTransform().Position()));
    }
  }
  return targets;
}

}  // namespace airlift
