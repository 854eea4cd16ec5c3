# cmake -DROOT=DIR -P format_check.cmake: fails when a C++ file under DIR differs from what
# clang-format would write. Needs no configured build folder, so scripts/test.sh runs it before
# the first build; the format-check target runs it too.
if(NOT ROOT)
  message(FATAL_ERROR "format_check.cmake: give -DROOT=DIR")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/format_sources.cmake)
find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "format_check.cmake: clang-format not found (scripts/setup.sh installs it)")
endif()
varnell_format_sources(${ROOT} sources)
list(LENGTH sources count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "format check: files differ from clang-format's form (cmake --build BUILD --target format)")
endif()
message(STATUS "format check: ${count} files as clang-format writes them")
