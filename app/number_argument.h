#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace airlift {

// A command-line word read as a number of type T: the whole word, nothing before or after it
// ("12", not " 12" or "12x"), within T's range. False otherwise, with `out` not to be used.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace airlift
