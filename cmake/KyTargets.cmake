# ky_glob_sources(variable folder pattern subfolders): the files of folder and of each of its listed
# subfolders that match pattern, found again whenever the build runs.
function(ky_glob_sources variable folder pattern subfolders)
  set(patterns ${folder}/${pattern})
  foreach(subfolder IN LISTS subfolders)
    list(APPEND patterns ${folder}/${subfolder}/${pattern})
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${patterns})
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# ky_platform_sources(variable): drops from the list in variable the sources of the other platform:
# files named *_windows.cpp are built for Windows only, files named *_posix.cpp everywhere else.
function(ky_platform_sources variable)
  set(sources ${${variable}})
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# ky_library(name DEPS ... [SUBFOLDERS ...] [EXCLUDE ...]): one static library per subsystem, built
# from every source file of its folder and of the listed subfolders (those of the other platform and
# the files named in EXCLUDE left out). Dependencies only point down the layers.
function(ky_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBFOLDERS;EXCLUDE" ${ARGN})
  ky_glob_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} "*.cpp" "${ARG_SUBFOLDERS}")
  ky_platform_sources(sources)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# ky_node_family(name [DEPS ...] [TEST_DEPS ...]): one node family, called by the CMakeLists.txt of
# the family's folder (every folder of effect/nodes is found and added by the top level; a family
# elsewhere, such as effect/shader, is added by name before effect/nodes/all). It builds
# ky_<name>_nodes from the folder's sources over ky_effect_core and DEPS, and ky_all_nodes links it.
# Its tests lie in the mirrored folder tests/<the family's folder>: *_test.cpp there form
# <name>_nodes_tests, gl/*_test.cpp form <name>_nodes_gl_tests (labelled "gl", with the GL test
# support), both over the family's library and TEST_DEPS, threaded tests split off as ky_test does.
# A family with tests needs no CMakeLists.txt in its test folders: tests/CMakeLists.txt makes the
# programs of every family (ky_node_family_tests), after GoogleTest is found.
#
#   ky_node_family(color)
function(ky_node_family name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  set(library ky_${name}_nodes)
  ky_library(${library} DEPS ky_effect_core ${ARG_DEPS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY KY_NODE_FAMILIES ${name})
  set_property(GLOBAL PROPERTY KY_NODE_FAMILY_${name}_TESTS tests/${folder})
  set_property(GLOBAL PROPERTY KY_NODE_FAMILY_${name}_TEST_DEPS ${library} ${ARG_TEST_DEPS})
endfunction()

# ky_add_node_families(dir): adds every folder of dir (relative to the source root) that has a
# CMakeLists.txt, in name order, except all, which links the families and comes after them.
function(ky_add_node_families dir)
  file(GLOB lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    get_filename_component(folder ${list} DIRECTORY)
    get_filename_component(name ${folder} NAME)
    if(NOT name STREQUAL "all")
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

# ky_node_family_libraries(variable): the libraries of every node family added so far.
function(ky_node_family_libraries variable)
  get_property(libraries GLOBAL PROPERTY KY_NODE_FAMILIES)
  list(TRANSFORM libraries PREPEND ky_)
  list(TRANSFORM libraries APPEND _nodes)
  set(${variable} ${libraries} PARENT_SCOPE)
endfunction()

# ky_node_family_tests(): the test programs of every node family (see ky_node_family), each
# family's in its mirrored folder of the build tree.
function(ky_node_family_tests)
  get_property(families GLOBAL PROPERTY KY_NODE_FAMILIES)
  foreach(ky_family IN LISTS families)
    get_property(folder GLOBAL PROPERTY KY_NODE_FAMILY_${ky_family}_TESTS)
    add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/node_family_tests ${PROJECT_BINARY_DIR}/${folder})
  endforeach()
endfunction()

# ky_test(name [DIR dir] DEPS ... [THREADS_DEPS ...] [SUBFOLDERS ...] [LABELS ...]): one GoogleTest
# program per subsystem from the test sources of its folder (dir, relative to the source root; the
# current folder by default) and of the given subfolders (no program when they have none), run as
# one CTest test carrying the given labels; each suite of threaded, program and optimised tests is a
# CTest test of its own (see ky_test_program), as is a suite given labels of its own. Sources named
# *_threads_test.cpp form a second program, name_threads, labelled "threads", over THREADS_DEPS
# when given (what the threaded tests need, when that is less than DEPS), else DEPS: the test
# command also builds and runs those under ThreadSanitizer, and builds for that build only what
# they link. Out-of-memory paths are tested, so the sanitizer's allocator returns null instead of
# aborting on an impossible size.
#
# The labels say what a test needs and which of the test command's builds runs it, once:
#   gl         an OpenGL context (a virtual X display)
#   program    runs the built player program (tests/player/linux/program)
#   threads    the ThreadSanitizer build runs it (given by the file name, as above, or to suites of
#              the player program that drive its threads: ky_suite_labels)
#   fuzz       a libFuzzer target (ky_fuzz_target), run in the sanitized build
#   optimised  the optimised (GCC Release) build runs it, and the sanitized build does not: a test
#              of the optimised program's timing or output, or one that plays the whole sample
#              production frame by frame; or one of what that build alone does (the block pools'
#              reuse of their blocks: AddressSanitizer's builds hand them to the heap). Every other
#              test runs in the sanitized build, where memory errors show. A whole program takes
#              it here, some of its suites with ky_suite_labels. The programs holding such tests
#              are built by the target optimised_tests, all that the test command's optimised
#              build makes besides the player.
#   apart      a suite that runs in a process of its own (ky_suite_labels): one that must be the
#              first of its process (what the graphics layer answers before any context exists)
#   alone      CTest runs it with no other test beside it: a test of the program's timing against
#              the clock, which the load of the tests beside it would bend where a machine that
#              plays the production has its cores to itself (SDL's disk driver, which records the
#              music, falls behind real time on a loaded machine where a sound card plays on).
#   load       players run several at once beside a busy loop on every core, a load the test makes
#              itself (and so runs alone): the program's threads made late as a slow machine makes
#              them (tests/player/linux/program/load_program_test.cpp)
function(ky_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;THREADS_DEPS;SUBFOLDERS;LABELS" ${ARGN})
  if(NOT ARG_THREADS_DEPS)
    set(ARG_THREADS_DEPS ${ARG_DEPS})
  endif()
  if(ARG_DIR)
    set(source_dir ${PROJECT_SOURCE_DIR}/${ARG_DIR})
    set(binary_dir ${PROJECT_BINARY_DIR}/${ARG_DIR})
  else()
    set(source_dir ${CMAKE_CURRENT_SOURCE_DIR})
    set(binary_dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  ky_glob_sources(sources ${source_dir} "*_test.cpp" "${ARG_SUBFOLDERS}")
  set(threaded ${sources})
  list(FILTER sources EXCLUDE REGEX "_threads_test\\.cpp$")
  list(FILTER threaded INCLUDE REGEX "_threads_test\\.cpp$")
  if(sources)
    ky_test_program(${name} "${sources}" "${ARG_DEPS}" "${ARG_LABELS}" ${binary_dir})
  endif()
  if(threaded)
    ky_test_program(${name}_threads "${threaded}" "${ARG_THREADS_DEPS}" "threads;${ARG_LABELS}"
                    ${binary_dir})
    add_dependencies(threads_tests ${name}_threads)
  endif()
  if(sources AND "optimised" IN_LIST ARG_LABELS)
    # Its tests run in an optimised build: a sanitized build, whose runs leave them out, makes the
    # program only when asked (the target optimised_tests, or its own); any other build makes it by
    # default, so that the plain build's ctest finds the program of every test it runs.
    if(KY_SANITIZE)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
    add_dependencies(optimised_tests ${name})
  endif()
endfunction()

# ky_suite_labels(program LABELS label... SUITES suite...): adds the labels (see ky_test) to the
# named test suites of the test program, beside the program's own.
#
#   ky_suite_labels(player_program_tests LABELS optimised SUITES Capture MusicTiming)
function(ky_suite_labels program)
  cmake_parse_arguments(ARG "" "" "LABELS;SUITES" ${ARGN})
  string(REPLACE ";" "," labels "${ARG_LABELS}")
  foreach(suite IN LISTS ARG_SUITES)
    set_property(TARGET ${program} APPEND PROPERTY KY_SUITE_LABELS "${suite}=${labels}")
  endforeach()
  if("optimised" IN_LIST ARG_LABELS)
    add_dependencies(optimised_tests ${program})
  endif()
  if("threads" IN_LIST ARG_LABELS)
    add_dependencies(threads_tests ${program})
  endif()
endfunction()

# ky_test_code(target): compiles the target's own sources as test code: in batches of
# KY_TEST_UNITY_BATCH files (most of a test file's compile is parsing GoogleTest and the headers it
# tests, which a batch parses once; each test file keeps its code in a namespace named after the
# file, so its helpers' short names stay its own), and at KY_TEST_OPTIMISATION (the flag comes after
# the configuration's own, so it wins) in every configuration but Debug; without the fuzz targets'
# coverage instrumentation, which guides no search there and costs a fifth of a sanitized test
# program's compile.
function(ky_test_code target)
  if(KY_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${KY_TEST_UNITY_BATCH})
  endif()
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:${KY_TEST_OPTIMISATION}>)
  if(KY_FUZZ_COVERAGE)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# ky_build_paths(target name value ...): defines each KyBuildPaths::name (tests/support/
# build_paths.h) as the path value (generator expressions allowed) in a source file of its own
# for the target, outside its batches: only that file's compile depends on where the trees lie.
function(ky_build_paths target)
  set(content "// Written by CMake for ${target} (ky_build_paths).\n")
  string(APPEND content "#include \"tests/support/build_paths.h\"\n\n")
  while(ARGN)
    list(POP_FRONT ARGN name value)
    string(APPEND content "const char* const KyBuildPaths::${name} = \"${value}\";\n")
  endwhile()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_paths.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
  target_sources(${target} PRIVATE ${file})
  set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The exit status of a test program whose tests all skipped (tests/support/test_main): CTest reports
# that run as skipped. Automake's number for a skipped test.
set(KY_TEST_SKIPPED_STATUS 77)

function(ky_test_program name sources deps labels binary_dir)
  add_executable(${name} ${sources})
  # Found by ky_batch_all_targets also when its folder is added more than once.
  set_property(GLOBAL APPEND PROPERTY KY_BATCH_TARGETS ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${binary_dir})
  ky_test_code(${name})
  target_link_libraries(${name} PRIVATE ${deps} ky_allocation ky_mutex_guard ky_test_main
                        GTest::gtest GTest::gmock)
  # Its CTest tests, found when CTest runs (cmake/KyTestSuites.cmake): a program runs whole, in one
  # process, unless its suites run apart: threaded suites (the ThreadSanitizer stage runs them side
  # by side), the player program's and the optimised build's (long runs, side by side).
  set(whole TRUE)
  foreach(label threads program optimised)
    if(label IN_LIST labels)
      set(whole FALSE)
    endif()
  endforeach()
  ky_test_suites_file(${name} ${binary_dir} "${labels}" ${whole} suites_file)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites_file})
endfunction()

# ky_test_suites_file(name binary_dir labels whole out_var): writes the file that, included by
# CTest, adds the tests of the test program name (cmake/KyTestSuites.cmake): the program's suites
# together when whole is true, else one test per suite; its path goes to out_var.
function(ky_test_suites_file name binary_dir labels whole out_var)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${suites_file} CONTENT
    "set(ky_program \"$<TARGET_FILE:${name}>\")
set(ky_directory \"${binary_dir}\")
set(ky_labels \"${labels}\")
set(ky_suite_labels \"$<TARGET_PROPERTY:${name},KY_SUITE_LABELS>\")
set(ky_whole ${whole})
set(ky_skipped_status ${KY_TEST_SKIPPED_STATUS})
set(ky_environment \"ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1\")
include(\"${PROJECT_SOURCE_DIR}/cmake/KyTestSuites.cmake\")
")
  set(${out_var} ${suites_file} PARENT_SCOPE)
endfunction()

# ky_fuzz_target(name SOURCE file DEPS ... SECONDS n SEEDS dir): a libFuzzer target, built only with
# clang, run by the test command for n seconds (chosen by how fast the target's coverage grows:
# tests/fuzz/CMakeLists.txt) with a bounded memory budget. SEEDS names a directory of seed inputs
# that is read but never written (the corpus grows in the build tree).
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
