airlift_executable(bench_physics
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_physics.cpp
  DEPS airlift_physics airlift_engine_core benchmark::benchmark)
