// The one translation unit holding stb's implementations; the build compiles it with
// warnings off, as it is third-party code.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
