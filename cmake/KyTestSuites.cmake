# Read by CTest before it runs a GoogleTest program's tests (see ky_test_program, which sets the
# variables below): lists the program's tests and adds one CTest test per test suite, named
# <program>.<suite>, which runs that suite's tests in one process. A GL suite then makes its
# context, window and programs once, not once per test: on llvmpipe under the sanitizers that
# start-up costs more than most tests.
#
#   ky_program      the test program
#   ky_directory    the folder it runs in
#   ky_labels       its CTest labels
#   ky_suite_labels labels of some of its suites, beside those: a list of suite=label,label...
#   ky_environment  its environment (a list of NAME=value)
#   ky_skipped_status  the exit status of a run whose tests all skipped
execute_process(COMMAND "${ky_program}" --gtest_list_tests WORKING_DIRECTORY "${ky_directory}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 300)
get_filename_component(ky_name "${ky_program}" NAME)
if(NOT status EQUAL 0)
  # A program that cannot list its tests fails as a test of its own, with what it said.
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
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot ("Suite.", "Instance/Suite.  # TypeParam = ..."); its
  # tests follow indented. Disabled suites are left out, as GoogleTest leaves them out.
  if(NOT line MATCHES "^([^ #]+)\\.( +#.*)?$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(NOT suite MATCHES "^DISABLED_")
    # Named after the program and the suite: two programs (a family's plain and GL tests, a
    # subsystem's and its threaded ones) may hold suites of one name.
    set(test "${ky_name}.${suite}")
    set(labels ${ky_labels})
    foreach(entry IN LISTS ky_suite_labels)
      string(FIND "${entry}" "=" at)
      string(SUBSTRING "${entry}" 0 ${at} named)
      if(named STREQUAL suite)
        math(EXPR at "${at} + 1")
        string(SUBSTRING "${entry}" ${at} -1 more)
        string(REPLACE "," ";" more "${more}")
        list(APPEND labels ${more})
      endif()
    endforeach()
    add_test("${test}" "${ky_program}" "--gtest_filter=${suite}.*")
    # A suite all of whose tests skipped (GL tests run by hand without a display) is skipped. The
    # program's exit status says so, not its output: GoogleTest prints "[  PASSED  ] 0 tests" as
    # well when every test failed, and CTest's skip rule would win over the failure.
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}"
                         WORKING_DIRECTORY "${ky_directory}" ENVIRONMENT "${ky_environment}"
                         SKIP_RETURN_CODE ${ky_skipped_status})
    # (CTest reads this file without the policies that give if() its IN_LIST.)
    list(FIND labels alone alone)
    if(NOT alone EQUAL -1)
      set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
  endif()
endforeach()
