# Run by ctest before the tests: lists the test program's suites and registers one ctest test per
# suite, which runs the program with a filter of that suite. Inputs (set by the include file
# tallowin_add_test writes): exe, folder, output, labels, timeout_per_test, timeout_cap,
# environment (an ENVIRONMENT_MODIFICATION list, may be empty), separate (the suites whose
# tests are registered one by one instead, may be empty), launcher (a program each test runs
# through, the display of its own; may be empty) and costs (the list of the long suites and their
# seconds, tests/suite_costs.txt, which become their entries' COST: ctest starts those first).
# ctest reads this in script mode, where policies start old: if(IN_LIST) needs the newer
# behaviour.
cmake_policy(VERSION 3.25)
execute_process(COMMAND "${exe}" --gtest_list_tests
  WORKING_DIRECTORY "${folder}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${exe} failed (${status}):\n${listing}\n${errors}")
endif()

# A suite line starts in the first column and ends in a dot (a typed suite adds a comment);
# its tests follow indented. A disabled test or suite is left out, as GoogleTest does.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(current "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(current "${CMAKE_MATCH_1}")
    if(current MATCHES "(^|/)DISABLED_")
      set(current "")
    endif()
  elseif(current AND line MATCHES "^  ([^ ]+)")
    # Taken before the next match, which clears CMAKE_MATCH_1.
    set(test_name "${CMAKE_MATCH_1}")
    if(NOT test_name MATCHES "^DISABLED_")
      if(NOT DEFINED count_${current})
        list(APPEND suites "${current}")
        set(count_${current} 0)
      endif()
      math(EXPR count_${current} "${count_${current}} + 1")
      list(APPEND tests_${current} "${test_name}")
    endif()
  endif()
endforeach()

# The long suites' costs: "suite seconds" lines, "#" starting a comment.
if(costs AND EXISTS "${costs}")
  file(STRINGS "${costs}" cost_lines REGEX "^[^# ]+ +[0-9.]+ *$")
  foreach(line IN LISTS cost_lines)
    string(REGEX MATCH "^([^ ]+) +([0-9.]+)" _ "${line}")
    set("cost_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  endforeach()
endif()

set(script "")
set(command "[==[${exe}]==]")
if(launcher)
  set(command "[==[${launcher}]==] [==[${exe}]==]")
endif()
# One ctest test: its name, the GoogleTest filter it runs, its time-out and its suite.
macro(register name filter timeout suite)
  string(APPEND script
    "add_test([==[${name}]==] ${command} [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==]"
    " TIMEOUT ${timeout} LABELS [==[${labels}]==]")
  if(DEFINED "cost_${suite}")
    string(APPEND script " COST ${cost_${suite}}")
  endif()
  if(environment)
    string(APPEND script " ENVIRONMENT_MODIFICATION [==[${environment}]==]")
  endif()
  string(APPEND script ")\n")
endmacro()
foreach(suite IN LISTS suites)
  if(suite IN_LIST separate)
    foreach(test IN LISTS tests_${suite})
      register("${suite}.${test}" "${suite}.${test}" ${timeout_per_test} "${suite}")
    endforeach()
    continue()
  endif()
  math(EXPR timeout "${timeout_per_test} * ${count_${suite}}")
  if(timeout GREATER timeout_cap)
    set(timeout ${timeout_cap})
  endif()
  register("${suite}" "${suite}.*" ${timeout} "${suite}")
endforeach()
if(NOT suites)
  string(APPEND script "add_test([==[${exe}_HAS_NO_TESTS]==] [==[${exe}_HAS_NO_TESTS]==])\n")
endif()
file(WRITE "${output}" "${script}")
