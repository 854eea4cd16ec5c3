# cmake -DROOT=<source dir> -P check_private_boost.cmake
#
# Boost, ngtcp2 and GnuTLS stay inside the sources of the module that uses them: no header of
# core/ or discord/ includes one of them, except a module's private header (its name ends in
# "_private.h"), which only .cpp files of its own folder include. Fails naming each file.
set(library_include "^#include [<\"](boost/|ngtcp2/|gnutls/)")
set(failures "")
set(private_headers "")
file(GLOB_RECURSE headers ${ROOT}/core/*.h ${ROOT}/discord/*.h)
foreach(path IN LISTS headers)
  file(RELATIVE_PATH rel ${ROOT} ${path})
  file(STRINGS ${path} lines REGEX "${library_include}")
  if(NOT lines)
    continue()
  endif()
  if(rel MATCHES "_private\\.h$")
    list(APPEND private_headers ${rel})
  else()
    list(APPEND failures "${rel}: includes Boost, ngtcp2 or GnuTLS")
  endif()
endforeach()

file(GLOB_RECURSE sources ${ROOT}/core/*.h ${ROOT}/core/*.cpp ${ROOT}/discord/*.h
     ${ROOT}/discord/*.cpp ${ROOT}/app/*.h ${ROOT}/app/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp
     ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
foreach(private IN LISTS private_headers)
  get_filename_component(home ${private} DIRECTORY)
  string(REGEX REPLACE "^(core|discord)/" "" included_as ${private})
  foreach(path IN LISTS sources)
    file(RELATIVE_PATH rel ${ROOT} ${path})
    file(STRINGS ${path} lines REGEX "^#include [<\"](${included_as}|${private})[>\"]")
    if(NOT lines)
      continue()
    endif()
    get_filename_component(folder ${rel} DIRECTORY)
    if(NOT folder STREQUAL home OR NOT rel MATCHES "\\.cpp$")
      list(APPEND failures "${rel}: includes ${private}, private to ${home}'s .cpp files")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Boost, ngtcp2 or GnuTLS leak out of their module:\n  ${text}")
endif()
list(LENGTH headers count)
message(STATUS "${count} headers of core/ and discord/ keep Boost, ngtcp2 and GnuTLS private")
