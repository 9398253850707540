// airlift-soak: every level of the build list played over and over, by the checker's winning
// replays and by random drags, with every body and rope particle checked each frame. Meant for
// the sanitizer build, where a crash, a leak or undefined behaviour ends the run with a report.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/number_argument.h"
#include "app/tools/scratch_folder.h"
#include "app/tools/soak_run.h"
#include "engine/runtime/runtime.h"

namespace {

// The motion bounds quoted in this text repeat the defaults of MotionBounds by hand, so a change
// there needs one here as well.
const char* const kUsage =
    "usage: airlift-soak [options]\n"
    "  Plays every scene of scenes/build.json in turn, over and over: each level first by\n"
    "  airlift-check's winning replay, then by random drags until it is decided or a throw\n"
    "  limit, with restarts (key R and the restart buttons) and Continue after wins. Every\n"
    "  frame, every rigid body and rope particle is checked for NaN and infinity.\n"
    "  --minutes M    wall time to play (default 1; the search for missing replays counts)\n"
    "  --cycles N     stop after N rounds of the build list (with no --minutes: no time limit)\n"
    "  --seed S       the random drags' seed (default: a new one, printed)\n"
    "  --replays DIR  airlift-check's replays, NN.jsonl (default out/check); a level without\n"
    "                 one is searched for a win first\n"
    "  --min-plays N  fail when fewer than N levels were played (a soak that plays nothing\n"
    "                 proves nothing)\n"
    "  --motion-faults  a level's end beyond the motion bounds (a body above 50 m/s, a rope\n"
    "                 particle above 120 m/s, an element 4 times its rest length) is a fault,\n"
    "                 not a warning\n"
    "  --quiet        no line per play\n"
    "  --help         show this text\n"
    "  Exits 0 when nothing was found, 1 on a NaN or infinity (the report names the seed,\n"
    "  the frame and the object) or, with --motion-faults, a violent level end, 2 on a bad\n"
    "  command line.\n";

// What the command line asked for. `options` goes on to SoakRun, the rest is for main alone. The
// two "given" flags are needed because the values cannot tell: 0 is a valid seed, for one.
struct SoakCommand {
  airlift::SoakOptions options;
  bool minutesGiven = false;
  bool seedGiven = false;
  bool quiet = false;
  long minPlays = 0;
};

// Empty when understood; else what was wrong.
std::string Parse(const std::vector<std::string>& args, SoakCommand& command, bool& help) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    // Looked up before it is known whether the option takes a value. Only the options that do step
    // `i` past it, so in "--quiet --seed 5" the text "--seed" is still read as an option.
    const std::string v = hasValue ? args[i + 1] : std::string();
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument later on the line still ends in an error,
      // which main looks at before the help flag.
      help = true;
    } else if (a == "--quiet") {
      command.quiet = true;
    } else if (a == "--motion-faults") {
      command.options.motionFaults = true;
    } else if (a == "--minutes") {
      double minutes = 0.0;
      // Written as !(minutes > 0.0) so that a NaN is refused as well. The upper limit keeps the
      // deadline in SoakRun::Run representable: 1e6 minutes are 6e16 nanoseconds, against about
      // 9.2e18 in a signed 64-bit count.
      if (!hasValue || !airlift::ParseNumber(v, minutes) || !(minutes > 0.0) || minutes > 1e6) return "--minutes needs a time above 0";
      command.options.minutes = minutes;
      command.minutesGiven = true;
      ++i;
    } else if (a == "--cycles") {
      long cycles = 0;
      // 0 is refused because SoakRun::Run takes a count of 0 or less as no limit.
      if (!hasValue || !airlift::ParseNumber(v, cycles) || cycles < 1) return "--cycles needs a count of at least 1";
      command.options.cycles = cycles;
      ++i;
    } else if (a == "--min-plays") {
      if (!hasValue || !airlift::ParseNumber(v, command.minPlays) || command.minPlays < 0) return "--min-plays needs a count";
      ++i;
    } else if (a == "--seed") {
      uint64_t seed = 0;
      if (!hasValue || !airlift::ParseNumber(v, seed)) return "--seed needs a whole number";
      command.options.seed = seed;
      command.seedGiven = true;
      ++i;
    } else if (a == "--replays") {
      if (!hasValue) return "--replays needs a folder";
      command.options.replayDir = v;
      ++i;
    } else {
      return "unknown argument '" + a + "'";
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  SoakCommand command;
  command.options.replayDir = "out/check";
  bool help = false;
  const std::string error = Parse(std::vector<std::string>(argv + 1, argv + argc), command, help);
  if (!error.empty()) {
    std::fprintf(stderr, "airlift-soak: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (help) {
    std::printf("%s", kUsage);
    return 0;
  }
  // 0 minutes means no deadline in SoakRun::Run, so "--cycles 3" alone plays three whole rounds
  // however long they take. With both options given, whichever limit is reached first ends the
  // run.
  if (command.options.cycles > 0 && !command.minutesGiven) command.options.minutes = 0.0;
  if (!command.seedGiven) {
    std::random_device entropy;
    // random_device gives 32 bits a call, so two calls fill the upper and the lower half of the
    // seed.
    command.options.seed = (static_cast<uint64_t>(entropy()) << 32) ^ entropy();
  }
  // The game's progress while soaking, and the checker's, in folders of their own: no player's
  // progress is read or changed.
  airlift::ScratchFolder data("airlift-soak");
  // Both folders are declared before `run`, so they are destroyed after it: the runtime is gone by
  // the time its data folder is deleted.
  airlift::ScratchFolder scratch("airlift-soak-check");
  if (data.Path().empty() || scratch.Path().empty()) {
    std::fprintf(stderr, "airlift-soak: no scratch folder could be made in the temporary folder\n");
    return 1;
  }
  command.options.dataDir = data.Path();
  command.options.scratchDir = scratch.Path();
  command.options.assetsRoot = airlift::DefaultAssetsRoot();
  command.options.log = [&](const std::string& line) {
    // Warnings pass even with --quiet. They are known by the prefix that SoakRun::Warn puts in
    // front, so the two texts must stay the same.
    if (command.quiet && line.rfind("warning: ", 0) != 0) return;
    std::printf("%s\n", line.c_str());
    // Flushed line by line, so that what was played is still on record if a crash ends the
    // process.
    std::fflush(stdout);
  };
  const unsigned long long seed = command.options.seed;
  // Printed before anything is played, for a crash would otherwise take a randomly drawn seed with
  // it.
  std::printf("airlift-soak: seed %llu (the same run again: --seed %llu)\n", seed, seed);
  std::fflush(stdout);

  airlift::SoakRun run(command.options);
  const airlift::SoakFigures f = run.Run();
  const double minutes = f.seconds / 60.0;
  // 1800 frames in 0.5 minutes make 3600 a minute; a run of no length gives 0 rather than a
  // division by zero.
  auto perMinute = [&](long n) { return minutes > 0.0 ? static_cast<double>(n) / minutes : 0.0; };
  std::printf(
      "played %.1f min: %ld frames (%.0f a minute), %ld level plays (%.1f a minute) in %ld rounds of the build list\n"
      "  replays %ld (%ld won), random plays %ld (%ld won, %ld lost), %ld throws, %ld restarts by key R,\n"
      "  %ld by buttons, %ld Continues, %ld scenes loaded, %ld level ends beyond the motion bounds, %zu warnings\n",
      minutes, f.frames, perMinute(f.frames), f.levelPlays, perMinute(f.levelPlays), f.cycles, f.replayPlays,
      f.replayWins, f.randomPlays, f.randomWins, f.randomLosses, f.throws, f.keyRestarts, f.buttonRestarts,
      f.continues, f.sceneLoads, f.violentEnds, f.warnings.size());
  // Looked at before the number of plays, since a fault cuts the run short and would otherwise be
  // reported as too few plays.
  if (!f.fault.empty()) {
    std::fprintf(stderr, "airlift-soak: FAULT at %s\n", f.fault.c_str());
    std::printf("FAILED (seed %llu)\n", seed);
    return 1;
  }
  // Scenes without a GameController do not count as level plays. Without --min-plays the limit is
  // 0 and this cannot fail.
  if (f.levelPlays < command.minPlays) {
    std::fprintf(stderr, "airlift-soak: only %ld level plays, fewer than the %ld asked for\n", f.levelPlays,
                 command.minPlays);
    std::printf("FAILED (seed %llu)\n", seed);
    return 1;
  }
  std::printf("passed (seed %llu)\n", seed);
  return 0;
}
