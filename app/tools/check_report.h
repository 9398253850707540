#pragma once

#include <string>
#include <vector>

#include "app/tools/level_check.h"

namespace airlift {

// The plain table of airlift-check: a header and one row per level, for a log or a terminal.
std::string ReportHeader();
std::string ReportRow(const LevelReport& report);
// Every level as one JSON document (the rows' figures, load errors, the replay file written).
std::string ReportJson(const std::vector<LevelReport>& reports, const std::vector<std::string>& replayFiles,
                       double cpuSeconds);
// What is wrong with a level that did not pass, one line each, naming the level.
std::vector<std::string> ReportProblems(const LevelReport& report);

}  // namespace airlift
