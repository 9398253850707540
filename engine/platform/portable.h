#pragma once

// What the standard libraries we build with do not all provide: the web build's libc++
// lacks std::bit_cast and floating-point std::to_chars, its musl the GNU strerror_r and
// renameat2. Everything else uses these instead of the originals.

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

namespace airlift {

// False where a program cannot start threads (the web build, made without them): work
// meant for a background thread runs on the caller's instead.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

// std::bit_cast where the library has it.
template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

// Writes the shortest decimal text that reads back as `value` into [first, last), without a
// terminator; returns the end of the text, or nullptr when it does not fit. The text is
// std::to_chars's where the library has it, else an equivalent %g form.
char* ShortestText(char* first, char* last, float value);
char* ShortestText(char* first, char* last, double value);

// The message of an errno value, safe on any thread.
std::string ErrnoText(int err);

// Renames `from` to `to` unless `to` exists, in one step. False with errno set on failure;
// errno is ENOSYS or EINVAL where the system or the file system cannot do it in one step.
bool RenameExclusive(const char* from, const char* to);

}  // namespace airlift
