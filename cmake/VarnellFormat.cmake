# format-check fails when a C++ file differs from what clang-format would write
# (format_check.cmake, which scripts/test.sh also runs before the first build); format rewrites
# them.
include(${CMAKE_CURRENT_LIST_DIR}/format_sources.cmake)
find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
if(CLANG_FORMAT)
  varnell_format_sources(${PROJECT_SOURCE_DIR} format_sources)
  add_custom_target(format-check
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/format_check.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMENT "Checking C++ formatting" VERBATIM)
  add_custom_target(format
    COMMAND ${CLANG_FORMAT} -i ${format_sources}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMENT "Formatting C++ sources")
endif()

# layer-check fails when a module of core/, app/ or discord/ includes a module outside its DEPS
# closure or when the DEPS form a cycle (scripts/check_layers.py); the format check runs it too.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_custom_target(layer-check
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check_layers.py ${PROJECT_SOURCE_DIR}
    COMMENT "Checking the layers of core/, app/ and discord/")
  if(TARGET format-check)
    add_dependencies(format-check layer-check)
  endif()
endif()
