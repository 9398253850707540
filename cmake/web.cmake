# The browser build: emscripten, with the libraries tools/build-web-deps made from Debian's
# sources in AIRLIFT_WEB_DEPS. Static libraries only, so the link keeps every object of our
# own libraries whole: their type registrations run at start-up without being referred to.

set(AIRLIFT_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Libraries built for the browser")
if(NOT EXISTS "${AIRLIFT_WEB_DEPS}/.complete")
  message(FATAL_ERROR "No browser libraries in ${AIRLIFT_WEB_DEPS}: run tools/build-web-deps")
endif()

set(BUILD_SHARED_LIBS OFF)
list(APPEND CMAKE_FIND_ROOT_PATH "${AIRLIFT_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${AIRLIFT_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${AIRLIFT_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")


add_compile_options(-fexceptions -msimd128 -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)

# The header-only libraries, each from an include folder of its own.
foreach(lib glm::glm nlohmann_json::nlohmann_json)
  add_library(${lib} INTERFACE IMPORTED)
  set_target_properties(${lib} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${AIRLIFT_WEB_DEPS}/include")
endforeach()
set(nlohmann_json_FOUND TRUE)
set(glm_FOUND TRUE)
add_library(Threads::Threads INTERFACE IMPORTED)
set(Threads_FOUND TRUE)

# Tests run under node with the real file system and the environment ctest gives them.
set(AIRLIFT_WEB_NODE_OPTIONS -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1
  "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/web_node_env.js")

# Ours, not the compiler's own SDL2 port (which downloads its sources).
set(SDL2_DIR "${AIRLIFT_WEB_DEPS}/lib/cmake/SDL2" CACHE PATH "SDL2 built for the browser" FORCE)

# Node runs the tests, without the thread flag the toolchain adds (newer node rejects it).
find_program(AIRLIFT_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR "${AIRLIFT_NODE}")
