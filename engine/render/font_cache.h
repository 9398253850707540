#pragma once

#include <filesystem>
#include <string>

#include "engine/render/font.h"

namespace airlift {

// Loads the font at `fontPath` into `font`, through a file that keeps its baked atlas so
// that a start reads the atlas (about a millisecond) instead of baking every glyph's
// distance field again (tens of milliseconds on every core).
//
// The cache file is trusted only when it is whole (its checksum holds), was baked from a
// font file with the same bytes and by this build's bake settings; anything else (missing,
// torn, damaged, another font, an older build) is ignored: the font is baked from its file
// and the cache replaced atomically. A cache that cannot be written costs only the time:
// the error is logged and the font still loads. An empty `cacheFile` bakes without a
// cache. Returns false, with the reason naming the font file in `error`, only when the
// font itself cannot be loaded.
bool LoadFontCached(Font& font, const std::string& fontPath, const std::filesystem::path& cacheFile,
                    std::string* error);

}  // namespace airlift
