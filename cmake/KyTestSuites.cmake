# Read by CTest before it runs a GoogleTest program's tests (see ky_test_program, which sets the
# variables below): adds the CTest tests that run them. Whole, the program's suites run together as
# one CTest test named <program>: a process of the sanitized build takes about a quarter of a second
# to start and end, and one that makes a GL context a second or more (the X connection, the driver
# and its first shader compiles), more than most suites. Apart, each test suite is a CTest test of
# its own, named <program>.<suite>, run in a process of its own: threaded suites side by side, the
# player program's long suites beside each other. Either way, a suite with labels of its own
# (ky_suite_labels) is a CTest test of its own.
#
#   ky_program      the test program
#   ky_directory    the folder it runs in
#   ky_labels       its CTest labels
#   ky_suite_labels labels of some of its suites, beside those: a list of suite=label,label...
#   ky_whole        true when the program's suites run together
#   ky_environment  its environment (a list of NAME=value)
#   ky_skipped_status  the exit status of a run whose tests all skipped

# ky_add_test(name labels gtest-filter): the CTest test that runs the program's tests the filter
# selects. A run all of whose tests skipped (GL tests run by hand without a display) is skipped. The
# program's exit status says so, not its output: GoogleTest prints "[  PASSED  ] 0 tests" as well
# when every test failed, and CTest's skip rule would win over the failure.
macro(ky_add_test name labels filter)
  add_test("${name}" "${ky_program}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES LABELS "${labels}"
                       WORKING_DIRECTORY "${ky_directory}" ENVIRONMENT "${ky_environment}"
                       SKIP_RETURN_CODE ${ky_skipped_status})
  # A test that runs alone goes first (CTest starts the costliest first), before any other has
  # started: later, it would wait with cores idle for the longest of those running to end. (CTest
  # reads this file without the policies that give if() its IN_LIST.)
  list(FIND labels alone alone)
  if(NOT alone EQUAL -1)
    set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE COST 1000000)
  endif()
endmacro()

get_filename_component(ky_name "${ky_program}" NAME)

# A program whose suites all run together needs no listing (which, in the sanitized build, costs
# a start of the program before any test runs).
if(ky_whole AND NOT ky_suite_labels)
  ky_add_test("${ky_name}" "${ky_labels}" "*")
  return()
endif()

execute_process(COMMAND "${ky_program}" --gtest_list_tests WORKING_DIRECTORY "${ky_directory}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 300)
if(NOT status EQUAL 0)
  # A program that cannot list its tests (or was not built: one of optimised tests, which a build
  # makes only when asked) fails as a test of its own, with what it said.
  add_test("${ky_name}.listing" "${ky_program}" --gtest_list_tests)
  set_tests_properties("${ky_name}.listing" PROPERTIES LABELS "${ky_labels}"
                       WORKING_DIRECTORY "${ky_directory}" ENVIRONMENT "${ky_environment}")
  return()
endif()

# Brackets and semicolons (in parameter values) would keep CMake from splitting the lines apart.
string(REPLACE "[" " " listing "${listing}")
string(REPLACE "]" " " listing "${listing}")
string(REPLACE ";" " " listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# Whether some suites run together, and the filters of those that do not, which theirs leaves out.
set(together FALSE)
set(apart "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot ("Suite.", "Instance/Suite.  # TypeParam = ..."); its
  # tests follow indented. Disabled suites are left out, as GoogleTest leaves them out.
  if(NOT line MATCHES "^([^ #]+)\\.( +#.*)?$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  set(labels ${ky_labels})
  set(own_labels FALSE)
  foreach(entry IN LISTS ky_suite_labels)
    string(FIND "${entry}" "=" at)
    string(SUBSTRING "${entry}" 0 ${at} named)
    if(named STREQUAL suite)
      math(EXPR at "${at} + 1")
      string(SUBSTRING "${entry}" ${at} -1 more)
      string(REPLACE "," ";" more "${more}")
      list(APPEND labels ${more})
      set(own_labels TRUE)
    endif()
  endforeach()
  if(ky_whole AND NOT own_labels)
    set(together TRUE)
  else()
    # Named after the program and the suite: two programs (a family's plain and GL tests, a
    # subsystem's and its threaded ones) may hold suites of one name.
    ky_add_test("${ky_name}.${suite}" "${labels}" "${suite}.*")
    list(APPEND apart "${suite}.*")
  endif()
endforeach()
if(together)
  list(JOIN apart ":" left_out)
  ky_add_test("${ky_name}" "${ky_labels}" "*-${left_out}")
endif()
