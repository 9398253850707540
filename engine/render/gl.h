#pragma once

// The OpenGL ES 3.0 functions the renderer keeps to: through epoxy on the desktop, from the
// system's GLES 3 headers in the browser (WebGL 2).
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
