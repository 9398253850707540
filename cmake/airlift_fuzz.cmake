# libFuzzer targets. libFuzzer needs clang while the main build uses g++, so each target is a
# project of its own (a folder with its own CMakeLists.txt) built by clang as an ExternalProject
# in the normal build, and run by CTest for a short time. New inputs that libFuzzer finds go
# to a corpus in the build tree; the seed folders are only read.
#
# airlift_fuzz_test(NAME test-name PROJECT folder TARGET executable SEEDS folder...
#                   [SECONDS s] [ARGS libFuzzer-option...])
# Without clang the test is still registered, and fails saying what to install.
function(airlift_fuzz_test)
  cmake_parse_arguments(ARG "" "NAME;PROJECT;TARGET;SECONDS" "SEEDS;ARGS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  find_program(AIRLIFT_CLANGXX NAMES clang++-14 clang++)
  if(NOT AIRLIFT_CLANGXX)
    message(WARNING "clang++ not found: ${ARG_NAME} fails until clang is installed")
    add_test(NAME ${ARG_NAME}
      COMMAND ${CMAKE_COMMAND} -E echo "clang++ is needed to build the fuzz target (package clang)")
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS unit WILL_FAIL ON)
    return()
  endif()

  include(ExternalProject)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET})
  set(fuzzer ${dir}/${ARG_TARGET})
  # Jobs of the inner build; empty lets it choose.
  set(AIRLIFT_FUZZ_JOBS "" CACHE STRING "Parallel jobs of each fuzz target's own build")
  set(jobs)
  if(AIRLIFT_FUZZ_JOBS)
    set(jobs -j ${AIRLIFT_FUZZ_JOBS})
  endif()
  ExternalProject_Add(${ARG_TARGET}_build
    SOURCE_DIR ${ARG_PROJECT}
    BINARY_DIR ${dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${AIRLIFT_CLANGXX} -DCMAKE_BUILD_TYPE=Debug
               -DAIRLIFT_SOURCE_ROOT=${AIRLIFT_SOURCE_ROOT}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${dir} --target ${ARG_TARGET} ${jobs}
    # The sources live outside the sub-project; let its own build decide what changed.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${fuzzer})

  set(work_corpus ${dir}/corpus)
  set(artifacts ${dir}/artifacts)
  file(MAKE_DIRECTORY ${work_corpus} ${artifacts})
  add_test(NAME ${ARG_NAME}_build
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${ARG_TARGET}_build)
  set_tests_properties(${ARG_NAME}_build PROPERTIES
    LABELS unit FIXTURES_SETUP ${ARG_TARGET} TIMEOUT 1200)
  # Any crash, hang, sanitizer report or broken property ends the run with a non-zero status.
  add_test(NAME ${ARG_NAME}
    COMMAND ${fuzzer} -max_total_time=${ARG_SECONDS} -timeout=10 -print_final_stats=1
            -artifact_prefix=${artifacts}/ ${ARG_ARGS} ${work_corpus} ${ARG_SEEDS})
  math(EXPR limit "${ARG_SECONDS} * 4 + 60")
  # A run of fixed length: CTest starts it early so that the rest of the suite runs beside it.
  set_tests_properties(${ARG_NAME} PROPERTIES
    LABELS unit FIXTURES_REQUIRED ${ARG_TARGET} TIMEOUT ${limit} COST ${ARG_SECONDS})
endfunction()
