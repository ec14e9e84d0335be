# ky_library(name DIR dir DEPS ...): one static library per subsystem, built from every source file
# of its folder. Dependencies only point down the layers.
function(ky_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# ky_test(name DEPS ... [LABELS ...]): one GoogleTest program per subsystem from the test sources of
# its folder; each test case becomes its own CTest test, carrying the given labels ("gl" for tests
# that need an OpenGL context). Sources named *_threads_test.cpp form a second program, name_threads,
# labelled "threads": the test command also builds and runs those under ThreadSanitizer.
# Out-of-memory paths are tested, so the sanitizer's allocator returns null instead of aborting on an
# impossible size.
function(ky_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(threaded ${sources})
  list(FILTER sources EXCLUDE REGEX "_threads_test\\.cpp$")
  list(FILTER threaded INCLUDE REGEX "_threads_test\\.cpp$")
  ky_test_program(${name} "${sources}" "${ARG_DEPS}" "${ARG_LABELS}")
  if(threaded)
    ky_test_program(${name}_threads "${threaded}" "${ARG_DEPS}" "threads;${ARG_LABELS}")
    add_dependencies(threads_tests ${name}_threads)
  endif()
endfunction()

function(ky_test_program name sources deps labels)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${deps} ky_allocation GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1")
  # The labels go on the discovered tests from a file that CTest reads after the discovery's: a
  # list of labels ("threads;gl") does not survive gtest_discover_tests' PROPERTIES whole.
  if(labels)
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_file} "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()

# ky_fuzz_target(name SOURCE file DEPS ... SECONDS n SEEDS dir): a libFuzzer target, built only with
# clang, run by the test command for a bounded time with a bounded memory budget. SEEDS names a
# directory of seed inputs that is read but never written (the corpus grows in the build tree).
function(ky_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;SECONDS;SEEDS" "DEPS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048
            -malloc_limit_mb=256 -print_final_stats=1 ${corpus} ${ARG_SEEDS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
