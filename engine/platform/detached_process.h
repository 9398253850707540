#pragma once

#include <string>
#include <vector>

namespace airlift {

// Starts the program `argv[0]` with the arguments `argv[1..]`, exactly as given (no shell, no
// word splitting, no expansion), and does not wait for it to end. A name without a slash is
// looked up on $PATH. The program runs in a session of its own and is never left as a zombie
// of this process (it is started from a short-lived intermediate child).
// True once the program's image has replaced the child, so a missing or unrunnable program is
// reported here, with the reason in `error`.
bool SpawnDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

}  // namespace airlift
