#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Template::Scripts::Savable {

// Every entry of a store, one (count, ids, values) triple per value type. In each triple the
// count equals the length of both arrays and ids[i] names values[i]; entries keep the order in
// which they were first added. Texts are UTF-8.
struct DataSource {
  std::uint16_t CountInts = 0;
  std::uint16_t CountUInts = 0;
  std::uint16_t CountLong = 0;
  std::uint16_t CountULong = 0;
  std::uint16_t CountFloat = 0;
  std::uint16_t CountDouble = 0;
  std::uint16_t CountString = 0;
  std::vector<std::uint16_t> IntIds;
  std::vector<std::int32_t> Ints;
  std::vector<std::uint16_t> UIntIds;
  std::vector<std::uint32_t> UInts;
  std::vector<std::uint16_t> LongIds;
  std::vector<std::int64_t> Longs;
  std::vector<std::uint16_t> ULongIds;
  std::vector<std::uint64_t> ULongs;
  std::vector<std::uint16_t> FloatIds;
  std::vector<float> Floats;
  std::vector<std::uint16_t> DoubleIds;
  std::vector<double> Doubles;
  std::vector<std::uint16_t> StringIds;
  std::vector<std::string> Strings;
};

}  // namespace Template::Scripts::Savable
