# cmake -DROOT=<source dir> -P check_private_boost.cmake
#
# Boost, ngtcp2 and GnuTLS stay inside the sources of the module that uses them: no header of
# core/ or discord/ includes one of them, except a module's private header (its name ends in
# "_private.h"), which only .cpp files of its own folder include (and the white-box tests of
# its own test folder, tests/<module>/, a program linked against that module alone), and the
# headers of the folders listed in shared_folders (core/async/, the primitives several modules
# build on), which only .cpp files and private headers include. Fails naming each file.
cmake_policy(SET CMP0057 NEW)
set(library_include "^#include [<\"](boost/|ngtcp2/|gnutls/)")
set(shared_folders core/async)
set(failures "")
set(private_headers "")
set(shared_headers "")
file(GLOB_RECURSE headers ${ROOT}/core/*.h ${ROOT}/discord/*.h)
foreach(path IN LISTS headers)
  file(RELATIVE_PATH rel ${ROOT} ${path})
  file(STRINGS ${path} lines REGEX "${library_include}")
  if(NOT lines)
    continue()
  endif()
  get_filename_component(folder ${rel} DIRECTORY)
  if(rel MATCHES "_private\\.h$")
    list(APPEND private_headers ${rel})
  elseif(folder IN_LIST shared_folders)
    list(APPEND shared_headers ${rel})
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
    string(REGEX REPLACE "^(core|discord)/" "tests/" test_home ${home})
    if(NOT (folder STREQUAL home OR folder STREQUAL test_home) OR NOT rel MATCHES "\\.cpp$")
      list(APPEND failures "${rel}: includes ${private}, private to ${home}'s .cpp files")
    endif()
  endforeach()
endforeach()

foreach(shared IN LISTS shared_headers)
  string(REGEX REPLACE "^core/" "" included_as ${shared})
  foreach(path IN LISTS sources)
    file(RELATIVE_PATH rel ${ROOT} ${path})
    file(STRINGS ${path} lines REGEX "^#include [<\"](${included_as}|${shared})[>\"]")
    if(NOT lines)
      continue()
    endif()
    if(NOT rel MATCHES "(\\.cpp|_private\\.h)$")
      list(APPEND failures "${rel}: includes ${shared}, for .cpp files and private headers only")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Boost, ngtcp2 or GnuTLS leak out of their module:\n  ${text}")
endif()
list(LENGTH headers count)
message(STATUS "${count} headers of core/ and discord/ keep Boost, ngtcp2 and GnuTLS private")
