#pragma once

#include <functional>
#include <optional>
#include <string>

namespace airlift {

// Runs `work` in a copy of this process made with fork() and returns what it returned. The
// copy starts from this process's exact state (a level part-way through, say), so trying
// several continuations from one moment costs none of the frames that led to it. Nullopt when
// the copy could not be made or ended without answering (it crashed).
//
// The copy leaves through _exit: no destructors run and no buffered output is flushed there,
// so it must not rely on either. Flush output before calling.
std::optional<std::string> RunForked(const std::function<std::string()>& work);

// CPU seconds used by this process and every copy it has waited for, user and system.
double CpuSecondsWithChildren();

}  // namespace airlift
