# varnell_format_sources(ROOT OUT): the C++ files under ROOT that the format check reads, in
# both the format targets and the script form (format_check.cmake); generated files are left
# out.
function(varnell_format_sources root out)
  set(patterns)
  foreach(dir core app discord tools tests bench fuzz)
    list(APPEND patterns ${root}/${dir}/*.cpp ${root}/${dir}/*.h)
  endforeach()
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE sources ${patterns})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  endif()
  list(FILTER sources EXCLUDE REGEX "/generated/")
  list(SORT sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
