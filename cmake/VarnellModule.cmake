# One folder under core/ is one module: one static library named after its path
# (core/track/pack -> varnell_core_track_pack), sources globbed from the folder,
# includes rooted at core/.
#
#   varnell_module(DEPS json log LIBS ZLIB::ZLIB)
#
# DEPS are other module paths ("track/geometry"); LIBS are imported targets; PRIVATE_LIBS are
# imported targets only the module's own sources see (a third-party header kept out of the
# module's headers).

add_library(varnell_warnings INTERFACE)
target_compile_options(varnell_warnings INTERFACE -Wall -Wextra)
if(VARNELL_WERROR)
  target_compile_options(varnell_warnings INTERFACE -Werror)
endif()
# In a batch every source but the batch's own file counts as a header, so g++ would warn of
# each fixture or record whose type lives in the source's anonymous namespace.
if(VARNELL_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(varnell_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

set(VARNELL_CORE_DIR ${PROJECT_SOURCE_DIR}/core)

# The program's version for varnell_core.h, from project(VERSION ...).
set(VARNELL_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/varnell_version.h.in
               ${VARNELL_GENERATED_DIR}/varnell_version.h @ONLY)

function(varnell_module_target path out)
  string(REPLACE "/" "_" name "${path}")
  set(${out} varnell_core_${name} PARENT_SCOPE)
endfunction()

# The folder's library, for varnell_module and varnell_app_module: a static library of the
# folder's sources (an interface library when it has none) seeing INCLUDES, linking the
# targets DEP_TARGETS and LIBS for its users and PRIVATE_LIBS for itself.
function(varnell_module_library target)
  cmake_parse_arguments(M "" "" "INCLUDES;DEP_TARGETS;LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
    target_link_libraries(${target} PRIVATE varnell_warnings)
    if(VARNELL_FUZZ)
      # Coverage for the fuzzer in the code it explores; the test sources go without it.
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${M_INCLUDES})
  if(M_DEP_TARGETS OR M_LIBS)
    target_link_libraries(${target} ${scope} ${M_DEP_TARGETS} ${M_LIBS})
  endif()
  if(M_PRIVATE_LIBS)
    target_link_libraries(${target} PRIVATE ${M_PRIVATE_LIBS})
  endif()
endfunction()

function(varnell_module)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
  file(RELATIVE_PATH path ${VARNELL_CORE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  varnell_module_target(${path} target)
  set(dep_targets)
  foreach(dep IN LISTS M_DEPS)
    varnell_module_target(${dep} dep_target)
    list(APPEND dep_targets ${dep_target})
  endforeach()
  varnell_module_library(${target} INCLUDES ${VARNELL_CORE_DIR} ${VARNELL_GENERATED_DIR}
    DEP_TARGETS ${dep_targets} LIBS ${M_LIBS} PRIVATE_LIBS ${M_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY VARNELL_MODULES ${target})
endfunction()
