// libFuzzer target for the savable store's loader: arbitrary file bytes go through
// SavableThread::ReadFile exactly as a store's constructor passes them. Besides the sanitizers
// it checks what the loader promises: counts match their arrays, a refused load is empty and
// keeps the bytes aside, and whatever loads encodes to a file that loads back bit for bit.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "framework/savable/data_source.h"
#include "framework/savable/i_file_interface.h"
#include "framework/savable/i_savable_container.h"
#include "framework/savable/savable_api_utils.h"
#include "framework/savable/savable_file_format.h"
#include "framework/savable/savable_thread.h"

namespace {

using namespace Template::Scripts::Savable;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPath = "fuzz/store.bin";

// Holds files in a map, so the target never touches the disk and can look up afterwards what the
// loader wrote under another path. As with DiskFileInterface, a missing file reads as no bytes.
class MemoryFile final : public IFileInterface {
 public:
  void WriteBytes(const std::string& filePath, const Bytes& bytes) override { files[filePath] = bytes; }
  Bytes ReadBytes(const std::string& filePath) override {
    auto found = files.find(filePath);
    return found == files.end() ? Bytes{} : found->second;
  }
  std::map<std::string, Bytes> files;
};

// Gives the SavableThread constructor the container it needs. It reports no saves and no entries,
// as the target is only interested in ReadFile.
class IdleContainer final : public ISavableContainer {
 public:
  std::uint64_t SavedTimes() const override { return 0; }
  Template::Scripts::Savable::DataSource DataSource() const override { return {}; }
};

// Aborting makes libFuzzer treat the broken property as a crash and keep the input that caused it.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "loader property broken: %s\n", what);
  std::abort();
}

template <class T>
void CheckTriple(std::uint16_t count, const std::vector<std::uint16_t>& ids, const std::vector<T>& values) {
  if (ids.size() != count || values.size() != count) Fail("a count differs from its arrays");
}

// Compares memory instead of using ==, since a NaN is unequal to itself and 0.0 equals -0.0: a
// correctly restored NaN would be reported, and a lost sign would go unnoticed. For empty vectors
// data() may be null, which must not be passed to memcmp.
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Compares the counts as well as the arrays, so a wrong count is found even when the arrays agree.
// Floats and Doubles go through SameBits; the other types can use ==.
bool Same(const DataSource& a, const DataSource& b) {
  return a.CountInts == b.CountInts && a.CountUInts == b.CountUInts && a.CountLong == b.CountLong &&
         a.CountULong == b.CountULong && a.CountFloat == b.CountFloat && a.CountDouble == b.CountDouble &&
         a.CountString == b.CountString && a.IntIds == b.IntIds && a.Ints == b.Ints && a.UIntIds == b.UIntIds &&
         a.UInts == b.UInts && a.LongIds == b.LongIds && a.Longs == b.Longs && a.ULongIds == b.ULongIds &&
         a.ULongs == b.ULongs && a.FloatIds == b.FloatIds && SameBits(a.Floats, b.Floats) &&
         a.DoubleIds == b.DoubleIds && SameBits(a.Doubles, b.Doubles) && a.StringIds == b.StringIds &&
         a.Strings == b.Strings;
}

bool IsEmpty(const DataSource& d) { return Same(d, DataSource{}); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Damaged inputs each log a warning; thousands of them per second only slow the run.
  airlift::Log::SetSink([](airlift::LogLevel, std::string_view) {});
  return 0;
}

// Each input gets its own file map, container and thread object, so no store state carries over to
// the next one and a finding can be repeated from its input alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  auto file = std::make_shared<MemoryFile>();
  file->files[kPath] = input;
  IdleContainer container;
  SavableThread thread(SavableContext{kPath}, file, container);

  DataSource loaded;
  loaded.CountInts = 3;  // must not survive the load
  thread.ReadFile(loaded);

  CheckTriple(loaded.CountInts, loaded.IntIds, loaded.Ints);
  CheckTriple(loaded.CountUInts, loaded.UIntIds, loaded.UInts);
  CheckTriple(loaded.CountLong, loaded.LongIds, loaded.Longs);
  CheckTriple(loaded.CountULong, loaded.ULongIds, loaded.ULongs);
  CheckTriple(loaded.CountFloat, loaded.FloatIds, loaded.Floats);
  CheckTriple(loaded.CountDouble, loaded.DoubleIds, loaded.Doubles);
  CheckTriple(loaded.CountString, loaded.StringIds, loaded.Strings);

  // The ".damaged" copy is the sign that the load was refused. It must equal the input byte for
  // byte, and the result must be empty, which also proves that the count of 3 set above is gone.
  const auto kept = file->files.find(std::string(kPath) + ".damaged");
  if (kept != file->files.end()) {
    if (kept->second != input) Fail("the kept copy of a damaged file differs from it");
    if (!IsEmpty(loaded)) Fail("a refused load left entries");
  }

  // Runs after a refused load too, so an empty store also has to survive the round trip.
  const Bytes encoded = SavableFileFormat::Encode(loaded);
  // A power of two of at least 256 is exactly 256, 512, 1024 and so on; 128 fails the first test
  // and 300 the second.
  if (encoded.size() < 256 || !std::has_single_bit(encoded.size())) Fail("file length is not 256 * 2^k");
  DataSource again;
  if (SavableFileFormat::Decode(encoded, again)) Fail("an encoded store does not decode");
  if (!Same(loaded, again)) Fail("decode(encode(x)) differs from x");

  // The loaded triples, duplicates and all, through the store's operations.
  std::uint16_t id = loaded.IntIds.empty() ? 0 : loaded.IntIds.front();
  (void)SavableAPIUtils::GetValue(loaded.CountInts, loaded.IntIds, loaded.Ints, id, 1);
  // id is the first loaded int id, or 0 when there is none, so this covers deleting a present
  // entry as well as one that may be absent.
  SavableAPIUtils::Delete(loaded.IntIds, loaded.Ints, loaded.CountInts, id);
  (void)SavableAPIUtils::Update(loaded.CountString, loaded.StringIds, loaded.Strings, id, std::string("x"));
  // The id was taken from the ints, so the Update before this may meet a string id that is already
  // there or one that is new.
  SavableAPIUtils::Delete(loaded.StringIds, loaded.Strings, loaded.CountString, id);
  // Only the int and string triples were changed since the first check. What has to hold is that
  // each count still matches its arrays, whatever duplicates the input contained.
  CheckTriple(loaded.CountInts, loaded.IntIds, loaded.Ints);
  CheckTriple(loaded.CountString, loaded.StringIds, loaded.Strings);
  return 0;
}
