/*
 * Evens out library differences behind plain functions: number text, errno text and a rename that
 * refuses to replace. The preprocessor or overload resolution picks each variant at compile time.
 */
#include "engine/platform/portable.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace airlift {
namespace {

#if defined(__cpp_lib_to_chars)
// Plain to_chars gives the shortest text that reads back as the same value. No terminating zero is
// written; null means the range was too small.
template <class T>
char* Shortest(char* first, char* last, T value) {
  const auto result = std::to_chars(first, last, value);
  return result.ec == std::errc() ? result.ptr : nullptr;
}
#else
// The unnamed parameter only selects the overload. A float is parsed by strtof, which avoids
// rounding twice by way of double.
float ReadBack(const char* text, float) { return std::strtof(text, nullptr); }
double ReadBack(const char* text, double) { return std::strtod(text, nullptr); }

// The fewest significant digits that read back as the same bits.
template <class T>
char* Shortest(char* first, char* last, T value) {
  // 9 and 17 significant digits are enough to restore any finite float or double. 0.1f already
  // stops at one digit, "0.1".
  constexpr int kMostDigits = sizeof(T) == 4 ? 9 : 17;
  char text[40];
  int length = 0;
  for (int digits = 1; digits <= kMostDigits; ++digits) {
    length = std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(value));
    const T back = ReadBack(text, value);
    if (std::memcmp(&back, &value, sizeof(T)) == 0) break;
  }
  if (length < 0 || length > last - first) return nullptr;
  std::memcpy(first, text, static_cast<std::size_t>(length));
  return first + length;
}
#endif

// GNU strerror_r returns the text, which may not be in the buffer; XSI's returns a status.
[[maybe_unused]] const char* ChosenText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* ChosenText(int status, const char* buffer) { return status == 0 ? buffer : "unknown error"; }

}  // namespace

char* ShortestText(char* first, char* last, float value) { return Shortest(first, last, value); }
char* ShortestText(char* first, char* last, double value) { return Shortest(first, last, value); }

std::string ErrnoText(int err) {
  char buffer[256] = {};
  return ChosenText(strerror_r(err, buffer, sizeof(buffer)), buffer);
}

bool RenameExclusive(const char* from, const char* to) {
#if defined(RENAME_NOREPLACE)
  // The kernel checks and renames in one step; an existing `to` fails with EEXIST.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
#else
  (void)from, (void)to;
  // Lets a caller tell an unsupported operation from a target that exists.
  errno = ENOSYS;
  return false;
#endif
}

}  // namespace airlift
