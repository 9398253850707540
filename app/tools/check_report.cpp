/*
 * Turns finished level reports into text, either as a table built row by row or as one JSON
 * document. Nothing is printed here: the functions return strings and keep no state. The header
 * and the rows share their column widths by hand, and both the table's problem lines and the
 * JSON's come from ReportProblems, so the two forms word a failure alike.
 */
#include "app/tools/check_report.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace airlift {
namespace {

// A percentage with the counts behind it: 7 of 20 gives " 35% 7/20". A zero `whole`, as when
// sampling is off, gives "-" and avoids the division.
std::string Share(int part, int whole) {
  if (whole == 0) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%3.0f%% %d/%d", 100.0 * part / whole, part, whole);
  return text;
}

// A level outside the build list has a negative index and is shown by its path alone.
std::string LevelName(const LevelReport& report) {
  return (report.level.buildIndex >= 0 ? std::to_string(report.level.buildIndex) + " " : std::string()) +
         report.level.path;
}

}  // namespace

std::string ReportHeader() {
  char text[256];
  // These widths must match the ones in ReportRow, or the titles no longer stand over their
  // columns.
  std::snprintf(text, sizeof text, "%-32s %-10s %4s %-4s %6s %-14s %-12s %7s\n", "level", "kind", "bots", "win",
                "throws", "drags fasten", "random wins", "cpu s");
  return text;
}

std::string ReportRow(const LevelReport& report) {
  std::string win = report.won ? "yes" : "no";
  // A failure outweighs a win, as when the replay could not be written. Load errors count here
  // only without a win, so a level won despite them still says "yes".
  if (!report.failure.empty() || (!report.loadErrors.empty() && !report.won)) win = "FAIL";
  // The plus marks a win that took more throws than needed: with 3 needed, a win in 3 shows "3"
  // and one in 4 shows "4+".
  const std::string throws =
      report.won ? std::to_string(report.throws) + (report.throws <= report.throwsNeeded ? "" : "+") : "-";
  char text[512];
  std::snprintf(text, sizeof text, "%-32s %-10s %4d %-4s %6s %-14s %-12s %7.2f\n", LevelName(report).c_str(),
                report.helicopter ? "helicopter" : "bot-first", report.bots, win.c_str(), throws.c_str(),
                Share(report.samplesFastening, report.samples).c_str(),
                Share(report.playthroughWins, report.playthroughs).c_str(), report.cpuSeconds);
  return text;
}

std::vector<std::string> ReportProblems(const LevelReport& report) {
  std::vector<std::string> problems;
  const std::string name = "level " + LevelName(report);
  // Listed for a won level too.
  for (const std::string& error : report.loadErrors) problems.push_back(name + ": load error: " + error);
  // A failure replaces the message about the search.
  if (!report.failure.empty()) {
    problems.push_back(name + ": cannot be played: " + report.failure);
  } else if (!report.won) {
    problems.push_back(name + (report.capped ? ": no win found within the search cap of " : ": no win found after ") +
                       std::to_string(report.throwsTried) + " throws tried");
  }
  return problems;
}

std::string ReportJson(const std::vector<LevelReport>& reports, const std::vector<std::string>& replayFiles,
                       double cpuSeconds) {
  nlohmann::json levels = nlohmann::json::array();
  for (size_t i = 0; i < reports.size(); ++i) {
    const LevelReport& r = reports[i];
    // `throws` is null without a win, so that its 0 is not read as a count, and `replay` is null
    // when no file was written.
    levels.push_back({{"level", r.level.path},
                      {"buildIndex", r.level.buildIndex},
                      {"name", r.name},
                      {"kind", r.helicopter ? "helicopter" : "bot-first"},
                      {"bots", r.bots},
                      {"passed", r.Passed()},
                      {"won", r.won},
                      {"throws", r.won ? nlohmann::json(r.throws) : nlohmann::json()},
                      {"throwsNeeded", r.throwsNeeded},
                      {"throwsTried", r.throwsTried},
                      {"searchCapped", r.capped},
                      {"samples", r.samples},
                      {"samplesFastening", r.samplesFastening},
                      {"fastenShare", r.FastenShare()},
                      {"playthroughs", r.playthroughs},
                      {"playthroughWins", r.playthroughWins},
                      {"winShare", r.WinShare()},
                      {"cpuSeconds", r.cpuSeconds},
                      {"loadErrors", r.loadErrors},
                      {"failure", r.failure},
                      {"problems", ReportProblems(r)},
                      {"replay", i < replayFiles.size() && !replayFiles[i].empty() ? nlohmann::json(replayFiles[i])
                                                                                  : nlohmann::json()}});
  }
  // The same rule as the exit status in main; an empty list passes.
  bool passed = true;
  for (const LevelReport& r : reports) passed = passed && r.Passed();
  return nlohmann::json({{"levels", levels}, {"passed", passed}, {"cpuSeconds", cpuSeconds}}).dump(2) + "\n";
}

}  // namespace airlift
