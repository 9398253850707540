#include "app/app_options.h"

#include <charconv>

#include "engine/core/random.h"

namespace airlift {
namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string AppUsage() {
  return "usage: airlift [options]\n"
         "  --scene N|PATH     start on build index N or on a scene file (default: scene 0)\n"
         "  --headless         no window; frames advance 1/60 s each, deterministically\n"
         "  --frames N         stop after N frames\n"
         "  --screenshot FILE  write a PNG of the last frame\n"
         "  --data-dir DIR     where preferences and events are kept\n"
         "  --replay FILE      play the input written in FILE (JSON lines: {\"frame\": 10, \"press\": [x, y]}, ...)\n"
         "  --gles             ask for an OpenGL ES 3.0 context\n"
         "  --seed N           seed the random generator with N, so that a run repeats (default: the clock)\n"
         "  --help             show this text\n";
}

uint64_t GameSeed(const AppOptions& options, bool offscreen) {
  if (options.seed) return *options.seed;
  const bool repeatable = options.headless || offscreen || options.replay.has_value();
  return repeatable ? kFixedSeed : Random::TimeSeed();
}

ParsedOptions ParseAppOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  AppOptions& o = parsed.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    } else if (a == "--scene") {
      if (!value(v)) return parsed;
      long index = 0;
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
      if (!ParseNumber(v, n) || n < 0) {
        parsed.error = "--frames: expected a count of frames, found '" + v + "'";
        return parsed;
      }
      o.frames = n;
    } else if (a == "--screenshot") {
      if (!value(v)) return parsed;
      o.screenshot = v;
    } else if (a == "--data-dir") {
      if (!value(v)) return parsed;
      o.dataDir = v;
    } else if (a == "--replay") {
      if (!value(v)) return parsed;
      o.replay = v;
    } else if (a == "--seed") {
      if (!value(v)) return parsed;
      uint64_t seed = 0;
      if (!ParseNumber(v, seed)) {
        parsed.error = "--seed: expected a whole number 0 or more, found '" + v + "'";
        return parsed;
      }
      o.seed = seed;
    } else {
      parsed.error = "unknown option '" + a + "'";
      return parsed;
    }
  }
  return parsed;
}

}  // namespace airlift
