airlift_executable(bench_check
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_check.cpp
  DEPS airlift_app_level_check airlift_assets benchmark::benchmark)
target_compile_definitions(bench_check PRIVATE AIRLIFT_SOURCE_DIR="${AIRLIFT_SOURCE_ROOT}")
