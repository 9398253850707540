/*
 * Starts a program through two forks and learns over a pipe whether exec worked. The program's
 * path and argument array are prepared before the first fork; the middle child exits at once and
 * is reaped, and the caller then reads the pipe. End of file means the program is running, an
 * errno value means exec failed.
 */
#include "engine/platform/detached_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace airlift {
namespace {

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool IsProgram(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Resolved before forking: between fork and exec only async-signal-safe calls are allowed.
std::string FindProgram(const std::string& name) {
  // A name with a slash is taken as a path and never searched for.
  if (name.find('/') != std::string::npos) return IsProgram(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty()) continue;  // an empty entry would mean the working directory: never
    std::string candidate = std::string(dir) + "/" + name;
    if (IsProgram(candidate)) return candidate;
  }
  return {};
}

void WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

bool SpawnDetached(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv[0].empty()) return Fail(error, "no program given");
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) return Fail(error, "'" + argv[0] + "' not found or not executable");

  // The pointers borrow the strings of `argv`, which stay alive through the call. execve wants a
  // null pointer after the last one.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return Fail(error, std::string("pipe: ") + std::strerror(errno));

  const pid_t child = ::fork();
  if (child < 0) {
    // Saved first, since the close calls may overwrite errno.
    const int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return Fail(error, std::string("fork: ") + std::strerror(e));
  }
  if (child == 0) {
    ::close(report[0]);
    const pid_t grandchild = ::fork();
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice. With its parent gone the grandchild is adopted by another
    // process, which reaps it; status 1 reports that the second fork failed.
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    ::setsid();
    ::execve(program.c_str(), args.data(), environ);
    const int e = errno;
    WriteAll(report[1], &e, sizeof(e));
    ::_exit(127);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int execError = 0;
  ssize_t got;
  // Blocks until exec closes the last write end or the errno value arrives. This process must have
  // closed its own write end by now, or end of file would never come.
  while ((got = ::read(report[0], &execError, sizeof(execError))) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  // Tested before the pipe's answer: when the second fork fails nothing is written, and the pipe
  // ends just as it does after a successful exec.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail(error, "fork of the detached process failed");
  if (got == static_cast<ssize_t>(sizeof(execError))) {
    return Fail(error, "cannot run '" + program + "': " + std::strerror(execError));
  }
  return true;
}

}  // namespace airlift
