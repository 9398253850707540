# Shared settings of every Airlift target.

# A sub-project (a fuzz target) names the repository root itself.
if(NOT AIRLIFT_SOURCE_ROOT)
  set(AIRLIFT_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
endif()

function(airlift_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers -ffp-contract=off)
  # GCC 12 reports overlapping copies inside std::string that cannot happen (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(AIRLIFT_SANITIZE)
    # AIRLIFT_SANITIZE_EXTRA: options a sub-project adds after these (a check to leave out).
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer ${AIRLIFT_SANITIZE_EXTRA})
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The browser build links static libraries; every one of ours that an executable uses goes
# in whole, once, so that the type registrations nothing refers to are kept.
function(airlift_collect_libraries out)
  set(found ${${out}})
  foreach(item ${ARGN})
    if(item MATCHES "^airlift_" AND TARGET ${item} AND NOT item IN_LIST found)
      list(APPEND found ${item})
      get_target_property(deps ${item} LINK_LIBRARIES)
      if(deps)
        airlift_collect_libraries(found ${deps})
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(airlift_link_whole target)
  set(libraries)
  airlift_collect_libraries(libraries ${ARGN})
  set(files)
  foreach(library ${libraries})
    list(APPEND files "$<TARGET_FILE:${library}>")
  endforeach()
  if(files)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  endif()
endfunction()

# A library's sources are compiled a few to one compiler run, as a test's are (see
# airlift_test): each source would otherwise parse the same headers and generate the same
# inline code again, most of the sanitizer build's time. Every source registers its types in
# a variable of its anonymous namespace named `registration`; each gets a name of its own
# within the batch. A source that cannot be put with the others is listed in the folder's
# CMakeLists.txt with SKIP_UNITY_BUILD_INCLUSION.
function(airlift_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8
    UNITY_BUILD_CODE_BEFORE_INCLUDE
      "#define AIRLIFT_UNITY_JOIN(a, b) a##b\n#define AIRLIFT_UNITY_NAME(a, b) AIRLIFT_UNITY_JOIN(a, b)\n#define registration AIRLIFT_UNITY_NAME(registration_, __COUNTER__)"
    UNITY_BUILD_CODE_AFTER_INCLUDE "#undef registration")
  # Put together, a source's local types count as a header's for GCC, which then reports
  # every template of a real header holding one (a routine's frame holding a lambda).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# airlift_library(name SOURCES ... DEPS ...): one library per source folder.
function(airlift_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${AIRLIFT_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  airlift_unity(${name})
  # Every dependency must be named: a missing one fails the link here.
  if(NOT EMSCRIPTEN)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    # Calls from a library to its own functions bind inside it when it is loaded, instead of
    # each being looked up by name through every loaded library: most of the time a start
    # spends before main. Data (statics, type information) stays one object for the process.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  endif()
  airlift_defaults(${name})
endfunction()

function(airlift_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  # Keep every linked library loaded: their type registrations run at load time.
  if(EMSCRIPTEN)
    airlift_link_whole(${name} ${ARG_DEPS})
  else()
    target_link_options(${name} PRIVATE -Wl,--no-as-needed)
  endif()
  airlift_defaults(${name})
endfunction()

# airlift_test(name LABEL label SOURCES ... DEPS ... [ALONE source...]): one GoogleTest
# executable. Its test files are compiled together, a few to one compiler run (each test file
# would otherwise parse GoogleTest, the json library and the engine's headers again and
# generate the same inline code again), so the helpers in a test file's anonymous namespace
# need names of their own within the executable: share one in a header of the folder or
# tests/support instead of copying it. A file that cannot be put with the others goes in ALONE.
function(airlift_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS;ALONE" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  airlift_executable(${name} SOURCES ${ARG_SOURCES} ${ARG_ALONE} DEPS ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(EMSCRIPTEN)
    target_link_options(${name} PRIVATE ${AIRLIFT_WEB_NODE_OPTIONS})
  endif()
  target_compile_definitions(${name} PRIVATE AIRLIFT_SOURCE_DIR="${AIRLIFT_SOURCE_ROOT}")
  # The test files themselves unoptimised in the sanitizer build: they hold no hot loop (those
  # are in the libraries, kept at the preset's -O1), and at -O0 they compile in about half the
  # time, which is most of what `./test` spends building them.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  airlift_unity(${name})
  if(ARG_ALONE)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${AIRLIFT_SOURCE_ROOT}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "AIRLIFT_ASSETS_DIR=${AIRLIFT_SOURCE_ROOT}/assets")
endfunction()
