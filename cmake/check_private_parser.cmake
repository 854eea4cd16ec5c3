# cmake -DROOT=<source dir> -P check_private_parser.cmake
#
# The JSON parser's header (nlohmann) stays inside the JSON kit's sources: no header of
# core/ outside core/json/ names it, and no file of core/, tools/, bench/ or fuzz/ outside
# core/json/ includes a header of core/json/ that does. Fails naming each file. Anchor
# benchmarks (bench/**/*_anchor_bench.cpp) measure the library itself and may include it.
file(GLOB_RECURSE kit_headers RELATIVE ${ROOT}/core ${ROOT}/core/json/*.h)
set(private_headers "")
foreach(header IN LISTS kit_headers)
  file(READ ${ROOT}/core/${header} text)
  if(text MATCHES "nlohmann")
    list(APPEND private_headers ${header})
  endif()
endforeach()

set(failures "")
file(GLOB_RECURSE headers ${ROOT}/core/*.h)
foreach(path IN LISTS headers)
  file(RELATIVE_PATH rel ${ROOT} ${path})
  if(rel MATCHES "^core/json/")
    continue()
  endif()
  file(READ ${path} text)
  if(text MATCHES "nlohmann")
    list(APPEND failures "${rel}: names the JSON parser's header")
  endif()
endforeach()

file(GLOB_RECURSE sources ${ROOT}/core/*.h ${ROOT}/core/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
foreach(path IN LISTS sources)
  file(RELATIVE_PATH rel ${ROOT} ${path})
  if(rel MATCHES "^core/json/" OR rel MATCHES "^bench/.*_anchor_bench\\.cpp$")
    continue()
  endif()
  file(STRINGS ${path} includes REGEX "^#include [<\"]")
  foreach(line IN LISTS includes)
    if(line MATCHES "nlohmann")
      list(APPEND failures "${rel}: includes the JSON parser's header")
    endif()
    foreach(private IN LISTS private_headers)
      if(line MATCHES "[<\"]${private}[>\"]")
        list(APPEND failures "${rel}: includes ${private}, which names the JSON parser")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The JSON parser leaks out of core/json:\n  ${text}")
endif()
list(LENGTH headers count)
message(STATUS "${count} headers of core/ keep the JSON parser private")
