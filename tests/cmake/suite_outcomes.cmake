# Runs CTest on the suites of the probe program (suite_outcome_probe.cpp) and checks how it reports
# each suite, outside the test command and inside it (KY_TEST_REQUIRE_GL=1).
#   CTEST   the ctest program
#   SUITES  the probe's suites file (ky_test_suites_file)
#   WORK    a folder of the test's own

# suite, outcome outside the test command, outcome inside it
set(cases
  PassingProbe     Passed  Passed
  FailingProbe     Failed  Failed
  SkippingProbe    Skipped Failed
  SkipAndFailProbe Failed  Failed
  SkipAndPassProbe Passed  Passed)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/CTestTestfile.cmake" "include(\"${SUITES}\")\n")

set(failures "")
foreach(require_gl "" "1")
  if(require_gl)
    set(setting "KY_TEST_REQUIRE_GL=1")
    set(column 2)
  else()
    set(setting "--unset=KY_TEST_REQUIRE_GL")
    set(column 1)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${setting} "${CTEST}" --test-dir "${WORK}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(status EQUAL 0)
    string(APPEND failures "ctest (${setting}) passed with a failing suite\n")
  endif()
  set(rows ${cases})
  while(rows)
    list(GET rows 0 suite)
    list(GET rows ${column} expected)
    list(REMOVE_AT rows 0 1 2)
    # "1/5 Test #1: suite_outcome_probe.PassingProbe .......   Passed    0.01 sec", "***Failed",
    # "***Skipped".
    if(NOT output MATCHES "suite_outcome_probe\\.${suite} [.]* *(\\*\\*\\*)?([A-Za-z]+)")
      string(APPEND failures "ctest (${setting}) did not report ${suite}\n")
    elseif(NOT CMAKE_MATCH_2 STREQUAL expected)
      string(APPEND failures
             "ctest (${setting}) reported ${suite} ${CMAKE_MATCH_2}, expected ${expected}\n")
    endif()
  endwhile()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}\nthe last run of ctest said:\n${output}")
endif()
