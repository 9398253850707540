/*
 * Runs a function in a forked child and brings its string result back through a pipe. The child
 * writes the length, a newline and the text, then exits; the parent reads to the end, waits for
 * the child and accepts the text only if exit status and length both agree.
 */
#include "app/tools/forked_run.h"

#include <cerrno>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace airlift {
namespace {

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop goes on from `done`.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

}  // namespace

std::optional<std::string> RunForked(const std::function<std::string()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Text still buffered at the fork would exist in both processes and appear twice if the copy
  // flushed it.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fds[0]);
    // A length first, so that a copy that dies half-way through writing is told apart from
    // one that answered.
    const std::string answer = work();
    const std::string framed = std::to_string(answer.size()) + "\n" + answer;
    _exit(WriteAll(fds[1], framed) ? 0 : 1);
  }
  // While the parent held this end open, its read would never see the end of the data.
  close(fds[1]);
  std::string received;
  char buffer[65536];
  // Read before waiting: a copy with an answer larger than the pipe holds blocks until someone
  // reads.
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  const size_t newline = received.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::string answer = received.substr(newline + 1);
  // "5\nhello" passes, "5\nhel" does not.
  if (std::to_string(answer.size()) != received.substr(0, newline)) return std::nullopt;
  return answer;
}

double CpuSecondsWithChildren() {
  rusage self{};
  rusage children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return Seconds(self.ru_utime) + Seconds(self.ru_stime) + Seconds(children.ru_utime) + Seconds(children.ru_stime);
}

}  // namespace airlift
