#include "engine/render/font_cache.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"

namespace airlift {
namespace {

// Read in the machine's byte order, so a file from a machine of the other order reads
// as a wrong magic and is baked again.
constexpr uint32_t kMagic = 0x41464e54;  // "AFNT"
constexpr uintmax_t kMaxCacheBytes = 64u << 20;

// The header: magic, the font file's hash, the baked bytes' length and checksum.
struct Header {
  uint32_t magic = kMagic;
  uint32_t reserved = 0;
  uint64_t fontHash = 0;
  uint64_t length = 0;
  uint64_t checksum = 0;
};

// FNV-1a, 64 bits: enough to tell a damaged or different file, not meant against forgery
// (the cache is the player's own file, as the preferences are).
uint64_t Hash(std::span<const uint8_t> bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

bool LoadFromCache(Font& font, const std::filesystem::path& cacheFile, uint64_t fontHash) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(cacheFile, ec);
  if (ec || size < sizeof(Header) || size > kMaxCacheBytes) return false;
  std::vector<uint8_t> bytes;
  if (!ReadFile(cacheFile, bytes).Ok() || bytes.size() < sizeof(Header)) return false;
  Header header;
  std::memcpy(&header, bytes.data(), sizeof(Header));
  const std::span<const uint8_t> baked = std::span<const uint8_t>(bytes).subspan(sizeof(Header));
  if (header.magic != kMagic || header.fontHash != fontHash || header.length != baked.size() ||
      header.checksum != Hash(baked)) {
    return false;
  }
  return font.LoadBaked(baked);
}

void WriteCache(const Font& font, const std::filesystem::path& cacheFile, uint64_t fontHash) {
  const std::vector<uint8_t> baked = font.SaveBaked();
  Header header;
  header.fontHash = fontHash;
  header.length = baked.size();
  header.checksum = Hash(baked);
  std::vector<uint8_t> bytes(sizeof(Header));
  std::memcpy(bytes.data(), &header, sizeof(Header));
  bytes.insert(bytes.end(), baked.begin(), baked.end());
  std::error_code ec;
  if (cacheFile.has_parent_path()) std::filesystem::create_directories(cacheFile.parent_path(), ec);
  RemoveLeftoverTemporaryFiles(cacheFile);
  if (const FileResult written = WriteFileAtomically(cacheFile, bytes); !written.Ok()) {
    Log::Error("font cache not kept (the next start bakes the font again): " + written.message);
  }
}

}  // namespace

bool LoadFontCached(Font& font, const std::string& fontPath, const std::filesystem::path& cacheFile,
                    std::string* error) {
  if (cacheFile.empty()) return font.Load(fontPath, error);
  // The font file is read either way: its hash says whether the cache was made from it.
  std::vector<uint8_t> data;
  if (const FileResult read = ReadFile(fontPath, data); !read.Ok()) {
    font.Load(fontPath, error);  // clears the font and words the reason as any load does
    return false;
  }
  const uint64_t fontHash = Hash(data);
  if (LoadFromCache(font, cacheFile, fontHash)) return true;
  if (!font.LoadFromMemory(data, fontPath, error)) return false;
  WriteCache(font, cacheFile, fontHash);
  return true;
}

}  // namespace airlift
