pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
airlift_executable(bench_rope
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_rope.cpp
  DEPS airlift_rope airlift_physics airlift_engine_core PkgConfig::BULLET benchmark::benchmark)
# Bullet's headers are not warning-clean; keep them out of -Werror.
target_include_directories(bench_rope SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
