airlift_executable(bench_frame
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_frame.cpp
  DEPS airlift_runtime airlift_input airlift_render airlift_framework_di airlift_framework_levels
    airlift_framework_first_scene airlift_framework_analytics airlift_framework_ads airlift_framework_settings
    airlift_game_feedback_basics airlift_game_feedback airlift_game_flow airlift_game_characters
    airlift_game_level_objects airlift_game_rope benchmark::benchmark)
target_compile_definitions(bench_frame PRIVATE AIRLIFT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  AIRLIFT_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_frame airlift)
