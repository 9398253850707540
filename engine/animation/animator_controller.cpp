/*
 * Turns the JSON text of an animator asset into index-linked arrays, and later looks up parameters
 * and states and samples curves from them. Load reads the text and hands it to Parse, which lets
 * one Parser fill a fresh controller while an AssetReader gathers errors under the current JSON
 * path. Parsing goes on past most errors so that one run reports many of them, but a single error
 * means no controller is returned. Sections are read in dependency order, since clips, states and
 * parameters are referred to by index from what is read after them.
 */
#include "engine/animation/animator_controller.h"

#include <algorithm>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/reflect/field_codec.h"
#include "engine/reflect/field_reader.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

namespace {

const TypeRegistration<AnimatorController> registration("AnimatorController");

using nlohmann::json;

// Collects errors with the JSON path they were found at: "states[1].clip: ...".
class AssetReader final : public FieldReader {
 public:
  explicit AssetReader(std::string_view fileName) : _file(fileName) {}

  // Joins the current path steps with dots, except before an index: "clips", "FadeIn", "curves",
  // "[0]" becomes "clips.FadeIn.curves[0]". At the root the path part is left out and only the
  // file name precedes the message.
  void Error(const std::string& message) override {
    std::string at;
    for (const std::string& step : _path) {
      if (!at.empty() && step.front() != '[') at += '.';
      at += step;
    }
    _errors.push_back(_file + ": " + (at.empty() ? "" : at + ": ") + message);
  }
  void PushPath(const std::string& step) override { _path.push_back(step); }
  void PopPath() override { _path.pop_back(); }
  // Neither callback is ever called: naming an object here is an error, because an asset is shared
  // and belongs to no scene.
  void ResolveReference(const std::string&, const std::string&, std::function<Object*(SceneObject&)>,
                        std::function<void(Object*)>) override {
    Error("object references are not allowed in an animator asset");
  }
  std::shared_ptr<Object> LoadAsset(const std::string&, const TypeInfo&) override {
    Error("assets cannot be named in an animator asset");
    return nullptr;
  }
  std::shared_ptr<const ObjectTemplate> LoadTemplate(const std::string&) override {
    Error("templates cannot be named in an animator asset");
    return nullptr;
  }

  // Moves the list out, so HasErrors has to be asked before this is called.
  std::vector<std::string> TakeErrors() { return std::move(_errors); }
  bool HasErrors() const { return !_errors.empty(); }

 private:
  std::string _file;
  // The steps from the root to the value being read. Pushes and pops must balance, or later errors
  // would be reported at the wrong place.
  std::vector<std::string> _path;
  std::vector<std::string> _errors;
};

std::string Index(size_t i) { return "[" + std::to_string(i) + "]"; }

bool ExpectObject(const json& v, FieldReader& r) {
  if (v.is_object()) return true;
  r.Error("expected an object, found " + JsonTypeName(v));
  return false;
}

bool ExpectArray(const json& v, FieldReader& r) {
  if (v.is_array()) return true;
  r.Error("expected a list, found " + JsonTypeName(v));
  return false;
}

// Hand-written files: a misspelt key is an error, not a silent default.
void CheckKeys(const json& object, std::initializer_list<const char*> known, FieldReader& r) {
  // Each unknown key gets its own error, and nothing is returned, so the caller goes on to read
  // the keys it does know.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; })) {
      std::string list;
      for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
      r.Error("unknown key '" + it.key() + "' (expected one of " + list + ")");
    }
  }
}

// Reads object[key] into out when present; a missing required key is an error.
template <class T>
bool ReadKey(const json& object, const char* key, T& out, FieldReader& r, bool required = false) {
  // An absent optional key returns true and leaves out at its default. Callers that must tell "not
  // given" from "given" therefore also ask contains().
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) r.Error(std::string("missing '") + key + "'");
    return !required;
  }
  FieldPath at(r, key);
  return FieldCodec<T>::Read(*it, out, r);
}

struct NamedEase {
  const char* name;
  Ease ease;
};
// Curve searches this table by exact, case-sensitive name and also builds its error text from it,
// so an entry added here is accepted and listed at once.
constexpr NamedEase kEases[] = {{"linear", Ease::Linear},        {"inQuad", Ease::InQuad},
                                {"outQuad", Ease::OutQuad},      {"inOutQuad", Ease::InOutQuad},
                                {"inCubic", Ease::InCubic},      {"outCubic", Ease::OutCubic},
                                {"inOutCubic", Ease::InOutCubic}};
// Kept out of the table because it is no Ease value: it sets the curve's hold flag instead.
constexpr const char* kHold = "hold";

// Packs a value of whichever type the property takes into one vec4, so keys of all properties can
// share a single array. The one-number cases write only x, so the caller passes a zeroed vector to
// have y, z and w defined.
bool ReadKeyValue(const json& v, AnimatedProperty property, glm::vec4& out, FieldReader& r) {
  switch (property) {
    case AnimatedProperty::LocalPosition:
    case AnimatedProperty::LocalScale: {
      glm::vec3 xyz;
      if (!FieldCodec<glm::vec3>::Read(v, xyz, r)) return false;
      out = glm::vec4(xyz, 0.0f);
      return true;
    }
    case AnimatedProperty::LocalRotation: {
      glm::quat q;
      if (!FieldCodec<glm::quat>::Read(v, q, r)) return false;
      // Components are named one by one because the stored order is x, y, z, w, while glm's own
      // quaternion constructor takes w first.
      out = {q.x, q.y, q.z, q.w};
      return true;
    }
    case AnimatedProperty::SizeDelta:
    case AnimatedProperty::AnchorMin:
    case AnimatedProperty::AnchorMax:
    case AnimatedProperty::AnchoredPosition: {
      glm::vec2 xy;
      if (!FieldCodec<glm::vec2>::Read(v, xy, r)) return false;
      out = glm::vec4(xy, 0.0f, 0.0f);
      return true;
    }
    case AnimatedProperty::Color: {
      Color c;
      if (!ReadColor(v, c, r)) return false;
      out = {c.r, c.g, c.b, c.a};
      return true;
    }
    case AnimatedProperty::Alpha:
      return FieldCodec<float>::Read(v, out.x, r);
    case AnimatedProperty::Active: {
      bool on = false;
      if (!FieldCodec<bool>::Read(v, on, r)) return false;
      // Stored as a number so that it fits the shared key array. Curve asks IsDiscrete whether a
      // property has to hold its value between keys.
      out.x = on ? 1.0f : 0.0f;
      return true;
    }
  }
  return false;
}

// Fills the controller section by section. Its methods report problems through the reader and skip
// the bad item, so the arrays may be incomplete after an error; Parse then drops the whole
// controller.
class Parser {
 public:
  Parser(AnimatorController& c, AssetReader& r) : _c(c), _r(r) {}

  // The order here does not follow the file. States look clips up by name, the default and the
  // transitions look states up, and conditions look parameters up, so each must already be in
  // place.
  void Run(const json& root) {
    if (!ExpectObject(root, _r)) return;
    CheckKeys(root, {"parameters", "default", "clips", "states", "transitions"}, _r);
    if (auto it = root.find("parameters"); it != root.end()) {
      FieldPath at(_r, "parameters");
      Parameters(*it);
    }
    if (auto it = root.find("clips"); it != root.end()) {
      FieldPath at(_r, "clips");
      NamedClips(*it);
    }
    // Without states neither the default nor a transition could be resolved, so stopping here
    // avoids a string of follow-on errors.
    auto states = root.find("states");
    if (states == root.end()) {
      _r.Error("missing 'states'");
      return;
    }
    {
      FieldPath at(_r, "states");
      States(*states);
    }
    std::string defaultName;
    if (ReadKey(root, "default", defaultName, _r) && !defaultName.empty()) {
      FieldPath at(_r, "default");
      // StateIndex has already reported an unknown name when it returns -1; the max only keeps
      // defaultState from going negative. An absent or empty name leaves it at 0, the first state.
      _c.defaultState = std::max(0, StateIndex(defaultName));
    }
    if (auto it = root.find("transitions"); it != root.end()) {
      FieldPath at(_r, "transitions");
      Transitions(*it);
    }
  }

 private:
  void Parameters(const json& v) {
    if (!ExpectObject(v, _r)) return;
    // The json type keeps object keys sorted, so parameter indices follow the names and not the
    // file: "Show" then "Pulse" in the file gives Pulse index 0 and Show index 1.
    for (auto it = v.begin(); it != v.end(); ++it) {
      FieldPath at(_r, it.key());
      AnimatorController::Parameter p;
      p.name = it.key();
      p.id = AnimatorHash(p.name);
      // A plain true or false declares a boolean with that starting value. The word "bool"
      // declares one that starts false, and "trigger" sets the trigger flag.
      if (it->is_boolean()) {
        p.defaultValue = it->get<bool>();
      } else if (it->is_string() && (*it == "bool" || *it == "trigger")) {
        p.trigger = *it == "trigger";
      } else {
        _r.Error("expected true, false, \"bool\" or \"trigger\", found " + JsonTypeName(*it));
        continue;
      }
      // Lookups go by id alone, so of two names with the same hash the second could never be
      // found. The clash is refused here, while the author of the asset can still rename one.
      if (_c.FindParameter(p.id) >= 0) {
        _r.Error("parameter id collides with '" + _c.parameters[_c.FindParameter(p.id)].name + "'; rename one");
        continue;
      }
      _c.parameters.push_back(std::move(p));
    }
  }

  void NamedClips(const json& v) {
    if (!ExpectObject(v, _r)) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
      FieldPath at(_r, it.key());
      Clip(*it, it.key());
    }
  }

  // Returns the clip's index, or -1.
  int Clip(const json& v, const std::string& name) {
    // Serves both the entries of "clips" and a clip written inside a state, which takes that
    // state's name. Either way the clip ends up in the same array.
    if (!ExpectObject(v, _r)) return -1;
    CheckKeys(v, {"loop", "length", "curves", "events"}, _r);
    AnimationClip clip;
    clip.name = name;
    ReadKey(v, "loop", clip.loop, _r);
    // A negative length stands for "not given", which keeps an explicit 0 distinct from no length
    // at all.
    float length = -1.0f;
    if (ReadKey(v, "length", length, _r) && v.contains("length") && length < 0.0f) {
      FieldPath at(_r, "length");
      _r.Error("expected a length of 0 or more seconds");
    }
    // The latest key or event time seen so far. Curve raises it too, through its reference
    // parameter.
    float last = 0.0f;
    if (auto it = v.find("curves"); it != v.end()) {
      FieldPath at(_r, "curves");
      if (ExpectArray(*it, _r)) {
        for (size_t i = 0; i < it->size(); ++i) {
          FieldPath item(_r, Index(i));
          // The clip is not in the controller's array yet, so it is passed along for Curve to
          // check against the curves already accepted.
          const int curve = Curve((*it)[i], clip, last);
          if (curve >= 0) clip.curves.push_back(static_cast<uint32_t>(curve));
        }
      }
    }
    std::vector<size_t> eventIndex;
    if (auto it = v.find("events"); it != v.end()) {
      FieldPath at(_r, "events");
      if (ExpectArray(*it, _r)) {
        for (size_t i = 0; i < it->size(); ++i) {
          FieldPath item(_r, Index(i));
          const json& e = (*it)[i];
          if (!ExpectObject(e, _r)) continue;
          CheckKeys(e, {"time", "method", "target", "component"}, _r);
          AnimationEvent event;
          bool ok = ReadKey(e, "time", event.time, _r, true);
          // The read stands left of && so that it still runs after an earlier failure, and one
          // pass reports every bad field of the event.
          ok = ReadKey(e, "method", event.method, _r, true) && ok;
          ok = ReadKey(e, "target", event.target, _r) && ok;
          ok = ReadKey(e, "component", event.component, _r) && ok;
          if (ok && event.time < 0.0f) {
            FieldPath t(_r, "time");
            _r.Error("expected a time of 0 or more seconds");
            ok = false;
          }
          if (ok && event.method.empty()) {
            FieldPath m(_r, "method");
            _r.Error("expected a method name");
            ok = false;
          }
          if (!ok) continue;
          last = std::max(last, event.time);
          // Applies only when the file gives a length. With a length of 0.25 an event at 0.3 is an
          // error; with none, the same event stretches the clip to at least 0.3.
          if (length >= 0.0f && event.time > length) {
            FieldPath t(_r, "time");
            _r.Error("after the end of the clip (" + std::to_string(length) + " s)");
            continue;
          }
          event.callback = "animation event " + event.method;
          clip.events.push_back(std::move(event));
        }
      }
    }
    // With no length given, keys ending at 0.25 and an event at 0.4 make a clip of 0.4 seconds. A
    // clip with neither keys nor events gets length 0.
    clip.length = length >= 0.0f ? length : last;
    // Stable, so events with the same time keep their file order.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    _c.clips.push_back(std::move(clip));
    return static_cast<int>(_c.clips.size()) - 1;
  }

  // `clip` holds the curves read so far of the clip this one belongs to.
  int Curve(const json& v, const AnimationClip& clip, float& last) {
    // Returns the index of the new curve, or -1 after an error. A curve that fails midway may
    // leave keys in the shared arrays; that does no harm, as the error makes Parse discard the
    // controller.
    if (!ExpectObject(v, _r)) return -1;
    CheckKeys(v, {"target", "property", "keys", "ease"}, _r);
    AnimationCurve curve;
    std::string target;
    bool ok = ReadKey(v, "target", target, _r);
    std::string property;
    // Returns at once, unlike a bad target or ease, because the keys cannot be read without
    // knowing which type of value the property takes.
    if (!ReadKey(v, "property", property, _r, true)) return -1;
    if (const auto found = FindProperty(property)) {
      curve.property = *found;
    } else {
      FieldPath at(_r, "property");
      _r.Error("unknown property '" + property + "' (expected one of " + PropertyNames() + ")");
      return -1;
    }
    std::string ease;
    if (ReadKey(v, "ease", ease, _r) && v.contains("ease")) {
      auto found =
          std::find_if(std::begin(kEases), std::end(kEases), [&](const NamedEase& e) { return ease == e.name; });
      if (found != std::end(kEases)) {
        curve.ease = found->ease;
      } else if (ease == kHold) {
        curve.hold = true;
      } else {
        std::string list;
        for (const NamedEase& e : kEases) list += std::string(e.name) + ", ";
        FieldPath at(_r, "ease");
        _r.Error("unknown ease '" + ease + "' (expected one of " + list + kHold + ")");
        ok = false;
      }
    }
    // A discrete property holds even if the file names an ease, because its values have no
    // in-between.
    curve.hold = curve.hold || IsDiscrete(curve.property);
    // Equal target and property give the same channel index, so the loop below finds duplicates
    // within the clip by comparing indices alone.
    curve.channel = Channel(target, curve.property);
    for (uint32_t other : clip.curves) {
      if (_c.curves[other].channel == curve.channel) {
        _r.Error("a second curve of " + std::string(PropertyName(curve.property)) + " on " +
                 (target.empty() ? "the animator's own object" : "'" + target + "'") + " in this clip");
        return -1;
      }
    }
    auto keys = v.find("keys");
    if (keys == v.end()) {
      _r.Error("missing 'keys'");
      return -1;
    }
    FieldPath at(_r, "keys");
    if (!ExpectArray(*keys, _r)) return -1;
    if (keys->empty()) {
      _r.Error("expected at least one key");
      return -1;
    }
    // The curve's keys are appended in one run from here on. No other curve may add keys before
    // keyCount is set, or the range would take in foreign keys.
    curve.firstKey = static_cast<uint32_t>(_c.keyTimes.size());
    float previous = 0.0f;
    for (size_t i = 0; i < keys->size(); ++i) {
      FieldPath item(_r, Index(i));
      const json& key = (*keys)[i];
      if (!key.is_array() || key.size() != 2) {
        _r.Error("expected a key [time, value], found " +
                 (key.is_array() ? "a list of " + std::to_string(key.size()) : JsonTypeName(key)));
        ok = false;
        continue;
      }
      float time = 0.0f;
      glm::vec4 value(0.0f);
      bool keyOk;
      {
        FieldPath t(_r, "[0]");
        keyOk = FieldCodec<float>::Read(key[0], time, _r);
        // Equal times are allowed and make a jump. With keys at 0, 0.5, 0.5 and 1, the value heads
        // for the second key and at 0.5 continues from the third.
        if (keyOk && (time < 0.0f || (i > 0 && time < previous))) {
          _r.Error(time < 0.0f ? "expected a time of 0 or more seconds" : "keys must be in time order");
          keyOk = false;
        }
      }
      {
        FieldPath val(_r, "[1]");
        // The value is read even when the time was bad, so both mistakes in one key are reported
        // together.
        keyOk = ReadKeyValue(key[1], curve.property, value, _r) && keyOk;
      }
      if (!keyOk) {
        ok = false;
        continue;
      }
      previous = time;
      last = std::max(last, time);
      _c.keyTimes.push_back(time);
      _c.keyValues.push_back(value);
    }
    if (!ok) return -1;
    // At least 1 here: an empty list was refused above, and with ok still true every key was
    // stored. Sample depends on that.
    curve.keyCount = static_cast<uint32_t>(_c.keyTimes.size()) - curve.firstKey;
    _c.curves.push_back(std::move(curve));
    return static_cast<int>(_c.curves.size()) - 1;
  }

  // Finds the channel for this pair or appends one. The search covers the whole controller, not
  // just the current clip, which is how separate clips come to share a channel.
  uint32_t Channel(const std::string& target, AnimatedProperty property) {
    for (size_t i = 0; i < _c.channels.size(); ++i) {
      if (_c.channels[i].target == target && _c.channels[i].property == property) return static_cast<uint32_t>(i);
    }
    _c.channels.push_back({target, property});
    return static_cast<uint32_t>(_c.channels.size()) - 1;
  }

  void States(const json& v) {
    if (!ExpectArray(v, _r)) return;
    if (v.empty()) {
      _r.Error("expected at least one state");
      return;
    }
    for (size_t i = 0; i < v.size(); ++i) {
      FieldPath item(_r, Index(i));
      const json& s = v[i];
      if (!ExpectObject(s, _r)) continue;
      CheckKeys(s, {"name", "clip", "speed"}, _r);
      AnimatorController::State state;
      if (!ReadKey(s, "name", state.name, _r, true)) continue;
      // FindState returns the first match, so a second state of the same name could never be
      // reached by the default or a transition.
      if (_c.FindState(state.name) >= 0) {
        FieldPath at(_r, "name");
        _r.Error("a second state named '" + state.name + "'");
        continue;
      }
      ReadKey(s, "speed", state.speed, _r);
      if (auto clip = s.find("clip"); clip != s.end()) {
        FieldPath at(_r, "clip");
        if (clip->is_string()) {
          const std::string name = clip->get<std::string>();
          auto found =
              std::find_if(_c.clips.begin(), _c.clips.end(), [&](const AnimationClip& c) { return c.name == name; });
          if (found == _c.clips.end()) {
            _r.Error("no clip named '" + name + "' in 'clips'");
          } else {
            // The position in the array is stored, so clips must not be reordered or removed once
            // states refer to them.
            state.clip = static_cast<int>(found - _c.clips.begin());
          }
        } else if (clip->is_object()) {
          // Gives -1 if the inline value is refused; in that case an error has already been
          // recorded.
          state.clip = Clip(*clip, state.name);
        } else {
          _r.Error("expected a clip name or a clip, found " + JsonTypeName(*clip));
        }
      }
      _c.states.push_back(std::move(state));
    }
  }

  // Reports a missing name at whatever path is current, so callers enter "from", "to" or "default"
  // first.
  int StateIndex(const std::string& name) {
    const int index = _c.FindState(name);
    if (index < 0) _r.Error("no state named '" + name + "'");
    return index;
  }

  void Transitions(const json& v) {
    if (!ExpectArray(v, _r)) return;
    for (size_t i = 0; i < v.size(); ++i) {
      FieldPath item(_r, Index(i));
      const json& t = v[i];
      if (!ExpectObject(t, _r)) continue;
      CheckKeys(t, {"from", "to", "when", "exitTime", "duration"}, _r);
      AnimatorController::Transition transition;
      std::string from;
      std::string to;
      bool ok = ReadKey(t, "from", from, _r, true);
      ok = ReadKey(t, "to", to, _r, true) && ok;
      // For "*" the lookup is skipped and from stays at -1, the mark for any state.
      if (ok && from != "*") {
        FieldPath at(_r, "from");
        transition.from = StateIndex(from);
        ok = transition.from >= 0;
      }
      if (ok) {
        FieldPath at(_r, "to");
        transition.to = StateIndex(to);
        ok = transition.to >= 0;
      }
      // The default is itself negative, meaning no exit time, so contains() is needed to refuse
      // only a negative number written in the file.
      if (ReadKey(t, "exitTime", transition.exitTime, _r) && t.contains("exitTime") && transition.exitTime < 0.0f) {
        FieldPath at(_r, "exitTime");
        _r.Error("expected 0 or more clip lengths");
        ok = false;
      }
      if (ReadKey(t, "duration", transition.duration, _r) && t.contains("duration") && transition.duration < 0.0f) {
        FieldPath at(_r, "duration");
        _r.Error("expected a duration of 0 or more seconds");
        ok = false;
      }
      if (auto when = t.find("when"); when != t.end()) {
        FieldPath at(_r, "when");
        ok = Conditions(*when, transition) && ok;
      }
      // An empty "when" counts as no conditions: it is refused alone but accepted with an exitTime
      // of 0 or more.
      if (ok && transition.conditions.empty() && transition.exitTime < 0.0f) {
        _r.Error("a transition needs 'when' conditions or an 'exitTime'");
        ok = false;
      }
      if (ok) _c.transitions.push_back(std::move(transition));
    }
  }

  bool Conditions(const json& v, AnimatorController::Transition& transition) {
    if (!ExpectObject(v, _r)) return false;
    bool ok = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      FieldPath at(_r, it.key());
      const int parameter = _c.FindParameter(AnimatorHash(it.key()));
      // The name is compared as well as the hash, because an undeclared name could hash to the id
      // of a declared parameter and silently test that one.
      if (parameter < 0 || _c.parameters[parameter].name != it.key()) {
        _r.Error("no parameter named '" + it.key() + "'");
        ok = false;
        continue;
      }
      bool value = true;
      if (!FieldCodec<bool>::Read(*it, value, _r)) {
        ok = false;
        continue;
      }
      if (_c.parameters[parameter].trigger && !value) {
        _r.Error("a trigger can only be tested as true");
        ok = false;
        continue;
      }
      // Stores the parameter's index, not its id, so the parameters array must keep its order from
      // here on.
      transition.conditions.push_back({parameter, value});
    }
    return ok;
  }

  AnimatorController& _c;
  AssetReader& _r;
};

}  // namespace

// Each byte is mixed in by XOR and then a multiplication that wraps at 32 bits. Taking the
// characters as unsigned keeps bytes above 127 from being sign-extended. The result is often
// negative: "a" hashes to 0xE40C292C, which is -468965076.
int32_t AnimatorHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int32_t>(h);
}

// Returns -1 for an unknown id, which callers must check before indexing. Parameters also uses it
// during loading to detect clashes.
int AnimatorController::FindParameter(int32_t id) const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Needs at least one key and times that never decrease, both of which Curve ensures. Looping is
// not handled here: a time outside the keys gets the first or last value.
glm::vec4 AnimatorController::Sample(const AnimationCurve& curve, float time) const {
  const float* times = keyTimes.data() + curve.firstKey;
  const glm::vec4* values = keyValues.data() + curve.firstKey;
  const uint32_t n = curve.keyCount;
  if (time <= times[0]) return values[0];
  // Besides clamping, this bounds the scan below: past this line the last key lies after time, so
  // next stops at n - 1 at the latest. A curve with one key has returned by now.
  if (time >= times[n - 1]) return values[n - 1];
  // First key after `time`; keys are few, so a linear scan beats a search.
  uint32_t next = 1;
  while (times[next] <= time) ++next;
  if (curve.hold) return values[next - 1];
  const float span = times[next] - times[next - 1];
  // The scan leaves times[next - 1] <= time < times[next]. For keys at 0 and 0.25 and a time of
  // 0.1, u is 0.1 / 0.25 = 0.4, which the ease then reshapes before the two values are blended.
  const float u = span > 0.0f ? (time - times[next - 1]) / span : 1.0f;
  return Interpolate(curve.property, values[next - 1], values[next], EaseValue(curve.ease, u));
}

// The result carries either a controller or errors, not both. Malformed JSON gives a single error,
// since there is no tree to examine further.
AnimatorLoadResult AnimatorController::Parse(std::string_view text, std::string_view fileName) {
  AssetReader reader(fileName);
  AnimatorLoadResult result;
  json root;
  try {
    root = json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const json::exception& e) {  // parse errors, and numbers beyond a double
    reader.Error(std::string("not valid JSON: ") + e.what());
    result.errors = reader.TakeErrors();
    return result;
  }
  auto controller = std::make_shared<AnimatorController>();
  controller->assetPath = std::string(fileName);
  Parser(*controller, reader).Run(root);
  // Checked only after the whole tree has been walked, so the caller gets the full list of errors.
  if (reader.HasErrors()) {
    result.errors = reader.TakeErrors();
    return result;
  }
  result.controller = std::move(controller);
  return result;
}

AnimatorLoadResult AnimatorController::Load(const std::filesystem::path& assetsDir, std::string_view path) {
  const std::filesystem::path relative(path);
  // Compares whole path parts: "ui/../panel.json" is refused although it would end up inside the
  // folder, while "panel..json" passes.
  const bool escapes = std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; });
  // An absolute path has to be refused before joining, because the / operator of std::filesystem
  // would drop assetsDir and use that path alone.
  if (path.empty() || relative.is_absolute() || escapes) {
    return {nullptr, {std::string(path) + ": expected a path inside the assets folder"}};
  }
  std::ifstream in(assetsDir / relative, std::ios::binary);
  if (!in) return {nullptr, {std::string(path) + ": cannot read the file"}};
  std::ostringstream text;
  text << in.rdbuf();
  // Passes the relative path on as the file name, so messages and assetPath do not contain the
  // assets folder.
  return Parse(text.str(), path);
}

void AnimatorController::Describe(TypeBuilder<AnimatorController>& t) {
  t.Parser([](std::string_view text, std::string_view fileName, std::vector<std::string>& errors) {
    AnimatorLoadResult result = Parse(text, fileName);
    errors = std::move(result.errors);
    // The cast removes const only to match the return type. After a failed parse the pointer is
    // null and stays null through both conversions, with the reasons left in errors.
    return std::shared_ptr<Object>(std::const_pointer_cast<AnimatorController>(result.controller));
  });
}

}  // namespace airlift
