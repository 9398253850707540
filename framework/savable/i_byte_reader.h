#pragma once

namespace Template::Scripts::Savable {

// Reads values of one type from a store file. Past the end of the data Read() yields the
// type's zero (the empty text) and leaves the position where it is.
template <class T>
class IByteReader {
 public:
  virtual ~IByteReader() = default;
  virtual T Read() = 0;
  virtual bool IsAbleToRead() = 0;
};

}  // namespace Template::Scripts::Savable
