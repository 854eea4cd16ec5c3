# tidy runs clang-tidy (the checks in .clang-tidy: the naming rule) over the sources of
# core/, app/ and tools/ with this build's compile commands. Not part of the default build
# nor of CI: its cost is about a second full compile.
find_program(RUN_CLANG_TIDY NAMES run-clang-tidy-14 run-clang-tidy)
find_program(CLANG_TIDY NAMES clang-tidy-14 clang-tidy)
if(RUN_CLANG_TIDY AND CLANG_TIDY AND VARNELL_UNITY)
  # A batched build's compile commands name the batches, not the sources: clang-tidy would
  # find nothing to check and pass. The target says so and fails instead.
  add_custom_target(tidy
    COMMAND ${CMAKE_COMMAND} -E echo
            "tidy checks the sources one by one: run it in a build configured with -DVARNELL_UNITY=OFF"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
elseif(RUN_CLANG_TIDY AND CLANG_TIDY)
  set(VARNELL_TIDY_JOBS 3 CACHE STRING "Parallel clang-tidy processes of the tidy target")
  add_custom_target(tidy
    COMMAND ${RUN_CLANG_TIDY} -quiet -clang-tidy-binary ${CLANG_TIDY} -p ${CMAKE_BINARY_DIR}
            -j ${VARNELL_TIDY_JOBS} "${PROJECT_SOURCE_DIR}/(core|app|tools)/.*\\.cpp$"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} USES_TERMINAL VERBATIM
    COMMENT "Checking names with clang-tidy")
endif()
