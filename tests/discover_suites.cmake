# cmake -D TEST_EXECUTABLE=... -D TEST_WORKING_DIR=... -D CTEST_FILE=... -D TEST_LIST=...
#       -D LABELS=a,b -D OWN_PROCESS=regex -D RECOGNISING=regex -D LONG=regex
#       -D DISCOVERY_TIMEOUT=s
#       -P discover_suites.cmake
#
# Run after each test program links: lists its cases and writes CTEST_FILE with one ctest test
# per GoogleTest suite, the suite's cases run in one process (`--gtest_filter=Suite.*`) in the
# order they are defined, as the program runs them by itself. A process per case cost its
# start-up each time (under AddressSanitizer 30 to 200 ms a process, most of it the leak check
# at exit), which was a fifth of the sanitizer tests' time. The cases of one suite share a
# fixture type and a source file, and pass together in any order (GTEST_SHUFFLE=1); the gui
# folders, whose toolkit keeps state for the process, still run a process per case.
#
# A suite of one case keeps the case's name; a larger one is named `Suite.*`. A case whose
# full name matches OWN_PROCESS still runs alone, under its own name: a case that may skip
# (ctest's skip pattern would mark its whole group skipped), or one that needs a property of
# its own (RECOGNISING: the speech recogniser's four processors). A test whose name matches
# LONG is started before the others.
cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
endif()

string(REPLACE "," ";" labels "${LABELS}")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

# Suites in the order the program lists them, each with its cases' gtest names.
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "gtest_main\\.cc")
    continue()
  endif()
  if(NOT line MATCHES "^  ")
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    string(MAKE_C_IDENTIFIER "${suite}" suite_var)
    list(APPEND suites "${suite}")
    set(cases_${suite_var} "")
  else()
    string(STRIP "${line}" name)
    string(REGEX REPLACE " +#.*" "" name "${name}")
    list(APPEND cases_${suite_var} "${name}")
  endif()
endforeach()

set(script "")
set(tests "")
macro(add_one name filter)
  if("${name}" MATCHES "DISABLED_")
    message(FATAL_ERROR "${TEST_EXECUTABLE}: a disabled case (${name}) needs its own test")
  endif()
  string(APPEND script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] LABELS [==[${labels}]==])\n")
  if("${name}" MATCHES "${LONG}")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES COST 100)\n")
  endif()
  list(APPEND tests "${name}")
endmacro()

foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" suite_var)
  set(grouped "")
  foreach(case IN LISTS cases_${suite_var})
    set(full "${suite}.${case}")
    if(full MATCHES "${OWN_PROCESS}" OR full MATCHES "${RECOGNISING}")
      add_one("${full}" "${full}")
      string(APPEND script "set_tests_properties([==[${full}]==] PROPERTIES SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
      if(full MATCHES "${RECOGNISING}")
        string(APPEND script "set_tests_properties([==[${full}]==] PROPERTIES PROCESSORS 4)\n")
      endif()
    else()
      list(APPEND grouped "${case}")
    endif()
  endforeach()
  list(LENGTH grouped count)
  if(count EQUAL 1 AND grouped STREQUAL cases_${suite_var})
    add_one("${suite}.${grouped}" "${suite}.${grouped}")
  elseif(count EQUAL 1)
    # The suite's other cases run alone: the filter names the one left exactly.
    add_one("${suite}.*" "${suite}.${grouped}")
  elseif(count GREATER 1)
    set(filter "${suite}.*")
    list(LENGTH cases_${suite_var} all)
    if(NOT count EQUAL all)
      # Leave out the cases that run alone.
      set(filter "${suite}.*-")
      foreach(case IN LISTS cases_${suite_var})
        if(NOT case IN_LIST grouped)
          string(APPEND filter "${suite}.${case}:")
        endif()
      endforeach()
      string(REGEX REPLACE ":$" "" filter "${filter}")
    endif()
    add_one("${suite}.*" "${filter}")
  endif()
endforeach()

string(APPEND script "set(${TEST_LIST} [==[${tests}]==])\n")
file(WRITE "${CTEST_FILE}" "${script}")
