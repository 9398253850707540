# The libraries every build of the game's code finds (the browser build brings its own
# header-only ones, see web.cmake).
find_package(PkgConfig REQUIRED)
if(NOT EMSCRIPTEN)
  find_package(nlohmann_json 3.9 REQUIRED)
  find_package(glm REQUIRED)
  find_package(Threads REQUIRED)
endif()
find_package(SDL2 REQUIRED)
