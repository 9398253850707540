/*
 * Turns the words of the command line into options or an error text, and picks the seed of a run
 * from those options. ParseAppOptions walks the words once from left to right, and the first one
 * it cannot use ends the walk. A caller must therefore look at the error first, since the options
 * beside it may be only partly filled. Rules that involve two options wait until the whole line is
 * read, so they hold in whatever order the options were given.
 */
#include "app/app_options.h"

#include <utility>

#include "app/number_argument.h"
#include "engine/core/random.h"

namespace airlift {
namespace {

// OBJECT_PATH:Component.Method; the object path may hold ':' only before the last one.
bool ParseEditCall(const std::string& text, EditCall& out) {
  // The search runs from the right, so "a:b:Bot.Run" splits into the object path "a:b" and the
  // member "Bot.Run".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string member = text.substr(colon + 1);
  const size_t dot = member.find('.');
  // Exactly one dot with text on both sides passes: "Bot.", ".Run" and "A.B.Run" fail. A colon at
  // the very end leaves an empty member, which has no dot and fails too.
  if (dot == std::string::npos || dot == 0 || dot + 1 == member.size() || member.find('.', dot + 1) != std::string::npos) {
    return false;
  }
  // `out` is written only on success; a refused text leaves it as it was.
  out = {text.substr(0, colon), member.substr(0, dot), member.substr(dot + 1), text};
  return true;
}

}  // namespace

std::string AppUsage() {
  return "usage: airlift [options]\n"
         "  --scene N|PATH     start on build index N or on a scene file (default: scene 0)\n"
         "  --headless         no window; frames advance 1/60 s each, deterministically\n"
         "  --frames N         stop after N frames\n"
         "  --screenshot FILE  write a PNG of the last frame\n"
         "  --shot N:FILE      write a PNG of frame N (repeatable)\n"
         "  --data-dir DIR     where preferences and events are kept\n"
         "  --replay FILE      play the input written in FILE (JSON lines: {\"frame\": 10, \"press\": [x, y]}, ...)\n"
         "  --gles             ask for an OpenGL ES 3.0 context\n"
         "  --watch            reload the scene when its file, a template it uses or its config changes\n"
         "  --seed N           seed the random generator with N, so that a run repeats (default: the clock)\n"
         "  --edit SCENE       run editor actions on a scene file and show what they change\n"
         "  --call OBJECT_PATH:Component.Method\n"
         "                     an editor action for --edit (repeatable, run in order)\n"
         "  --save             with --edit: write the changed values into the file\n"
         "  --help             show this text\n";
}

uint64_t GameSeed(const AppOptions& options, bool offscreen) {
  // Tests whether a seed was given, not its value, so --seed 0 is honoured.
  if (options.seed) return *options.seed;
  const bool repeatable = options.headless || offscreen || options.replay.has_value();
  return repeatable ? kFixedSeed : Random::TimeSeed();
}

ParsedOptions ParseAppOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  AppOptions& o = parsed.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the word after the option and moves the loop past it, so that it is not read as an
    // option in turn. It is taken whatever it looks like: "--scene --gles" makes "--gles" the
    // scene path. With no word left it sets the error and the caller only has to return.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        parsed.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--gles") {
      o.gles = true;
    } else if (a == "--watch") {
      o.watch = true;
    } else if (a == "--scene") {
      if (!value(v)) return parsed;
      long index = 0;
      // A word that is wholly a number is a build index and any other word is a path: "3" is index
      // 3, "3.json" a path. A negative number is refused rather than tried as a file.
      if (ParseNumber(v, index)) {
        if (index < 0) {
          parsed.error = "--scene: a build index is 0 or more, found " + v;
          return parsed;
        }
        o.sceneIndex = static_cast<int>(index);
      } else {
        o.scenePath = v;
      }
    } else if (a == "--frames") {
      if (!value(v)) return parsed;
      long n = 0;
      // Zero is accepted and differs from leaving --frames out, which keeps the optional empty.
      if (!ParseNumber(v, n) || n < 0) {
        parsed.error = "--frames: expected a count of frames, found '" + v + "'";
        return parsed;
      }
      o.frames = n;
    } else if (a == "--screenshot") {
      if (!value(v)) return parsed;
      o.screenshot = v;
    } else if (a == "--shot") {
      if (!value(v)) return parsed;
      // The first colon splits, so the file name may hold more of them: "10:C:/out.png" is frame
      // 10 and file "C:/out.png".
      const size_t colon = v.find(':');
      long n = 0;
      if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), n) || n < 1 || colon + 1 == v.size()) {
        parsed.error = "--shot: expected FRAME:FILE with a frame from 1, found '" + v + "'";
        return parsed;
      }
      o.shots.push_back({n, v.substr(colon + 1)});
    } else if (a == "--data-dir") {
      if (!value(v)) return parsed;
      o.dataDir = v;
    } else if (a == "--replay") {
      if (!value(v)) return parsed;
      o.replay = v;
    } else if (a == "--seed") {
      if (!value(v)) return parsed;
      uint64_t seed = 0;
      // The target is unsigned, so a minus sign already fails the parse and needs no range check.
      if (!ParseNumber(v, seed)) {
        parsed.error = "--seed: expected a whole number 0 or more, found '" + v + "'";
        return parsed;
      }
      o.seed = seed;
    } else if (a == "--edit") {
      if (!value(v)) return parsed;
      o.editScene = v;
    } else if (a == "--call") {
      if (!value(v)) return parsed;
      EditCall call;
      if (!ParseEditCall(v, call)) {
        parsed.error = "--call: expected OBJECT_PATH:Component.Method, found '" + v + "'";
        return parsed;
      }
      o.calls.push_back(std::move(call));
    } else if (a == "--save") {
      o.save = true;
    } else {
      parsed.error = "unknown option '" + a + "'";
      return parsed;
    }
  }
  if (o.editScene) {
    // An edit runs no frames: options about playing would be silently ignored.
    const std::pair<bool, const char*> playing[] = {{o.sceneIndex || o.scenePath, "--scene"},
                                                    {o.frames.has_value(), "--frames"},
                                                    {o.screenshot.has_value(), "--screenshot"},
                                                    {!o.shots.empty(), "--shot"},
                                                    {o.replay.has_value(), "--replay"},
                                                    {o.watch, "--watch"}};
    // The table's order decides which option is named when several clash; only the first is
    // reported.
    for (const auto& [given, name] : playing) {
      if (given) {
        parsed.error = std::string("--edit cannot be combined with ") + name;
        return parsed;
      }
    }
  } else if (!o.calls.empty() || o.save) {
    // Both options act only on an edited scene. When both are given without one, the message names
    // --save.
    parsed.error = std::string(o.save ? "--save" : "--call") + " needs --edit SCENE";
  }
  return parsed;
}

}  // namespace airlift
