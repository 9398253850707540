airlift_library(airlift_app_options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_options.cpp
  DEPS airlift_engine_core)

# `airlift --edit`: editor actions on a scene file, written back in place.
airlift_library(airlift_app_scene_edit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_edit.cpp
  DEPS airlift_app_options airlift_runtime airlift_assets airlift_platform airlift_reflect)

# The start-up demo scene's components.
airlift_library(airlift_app_demo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/demo/demo_beacon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo/demo_listener.cpp
  DEPS airlift_engine_core airlift_reflect airlift_tween airlift_ui airlift_framework_di airlift_framework_signal
    airlift_game_feedback_basics)

# The rope sandbox's components (assets/scenes/sandbox.json).
airlift_library(airlift_app_sandbox
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sandbox/sandbox_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sandbox/sandbox_rope.cpp
  DEPS airlift_engine_core airlift_reflect airlift_input airlift_physics airlift_rope airlift_ui glm::glm)

# Every library whose components a scene file may name; they register their types when loaded.
set(AIRLIFT_SCENE_LIBRARIES
  airlift_framework_di airlift_framework_levels airlift_framework_first_scene airlift_framework_analytics
  airlift_framework_ads airlift_framework_settings airlift_framework_ui_progress airlift_framework_time_services
  airlift_game_feedback_basics airlift_game_feedback airlift_game_flow airlift_game_characters airlift_game_level_objects airlift_game_rope)

# The peaks of motion (fastest body, fastest rope particle, most stretched element) of a run,
# for the replay's report and the soak's check.
airlift_library(airlift_app_motion_watch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools/motion_watch.cpp
  DEPS airlift_engine_core airlift_physics airlift_rope glm::glm)

airlift_executable(airlift
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/state_checksum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/level_report.cpp
  DEPS airlift_app_options airlift_app_scene_edit airlift_app_demo airlift_app_sandbox airlift_app_motion_watch
    airlift_runtime ${AIRLIFT_SCENE_LIBRARIES})

# The page: our own HTML around the program, the assets as its data, progress in the
# browser's storage. The browser calls each frame (no ASYNCIFY), WebGL 2 only.
if(EMSCRIPTEN)
  set_target_properties(airlift PROPERTIES SUFFIX ".html")
  target_link_options(airlift PRIVATE -lidbfs.js -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -sMINIFY_HTML=0
    "SHELL:--shell-file ${CMAKE_CURRENT_LIST_DIR}/web/shell.html"
    "SHELL:--preload-file ${AIRLIFT_SOURCE_ROOT}/assets@/assets"
    "SHELL:-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']")
  set_property(TARGET airlift APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/web/shell.html)
endif()

# airlift-check: every level loaded, a win searched for by headless simulation, its replay
# written and a row of figures printed. The library is what its tests and benchmark use.
airlift_library(airlift_app_level_check
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tools/check_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tools/drag_dice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tools/forked_run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tools/level_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tools/level_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tools/scratch_folder.cpp
  DEPS airlift_app_options airlift_runtime airlift_input airlift_render airlift_ui airlift_framework_signal ${AIRLIFT_SCENE_LIBRARIES})
if(NOT EMSCRIPTEN)
  airlift_executable(airlift-check
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools/check_main.cpp
    DEPS airlift_app_level_check airlift_assets)
endif()

# airlift-soak: the build list's levels played over and over by replays and random drags, every
# body and rope particle checked for NaN each frame; run in the sanitizer build.
airlift_library(airlift_app_soak
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tools/finite_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tools/soak_run.cpp
  DEPS airlift_app_level_check airlift_app_motion_watch airlift_assets airlift_physics airlift_platform airlift_rope)
if(NOT EMSCRIPTEN)
  airlift_executable(airlift-soak
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools/soak_main.cpp
    DEPS airlift_app_soak)
endif()
