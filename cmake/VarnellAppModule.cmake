# One folder under app/ or discord/ is one module, as under core/ (VarnellModule.cmake): one
# static library named after its path (app/lib/state -> varnell_app_lib_state, discord/bot ->
# varnell_discord_bot), sources globbed from the folder, includes rooted at the repository
# ("app/lib/state/shell.h").
#
#   varnell_app_module(DEPS app/lib/state discord/bot json engine/command LIBS Boost::headers)
#
# DEPS are module paths as the includes write them: "app/..." and "discord/..." for the
# application's modules, a core module's own path ("engine/command") otherwise; the layer
# check (scripts/check_layers.py) holds every include of the module to their closure. LIBS are
# imported targets; PRIVATE_LIBS imported targets only the module's own sources see. The
# module's target is left in VARNELL_APP_MODULE for what the folder adds after the call
# (generated sources, definitions).

function(varnell_app_module_target path out)
  string(REPLACE "/" "_" name "${path}")
  if(path MATCHES "^(app|discord)/")
    set(${out} varnell_${name} PARENT_SCOPE)
  else()
    set(${out} varnell_core_${name} PARENT_SCOPE)
  endif()
endfunction()

function(varnell_app_module)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT path MATCHES "^(app|discord)/")
    message(FATAL_ERROR "varnell_app_module: ${path} is not below app/ or discord/")
  endif()
  varnell_app_module_target(${path} target)
  set(dep_targets)
  foreach(dep IN LISTS M_DEPS)
    varnell_app_module_target(${dep} dep_target)
    list(APPEND dep_targets ${dep_target})
  endforeach()
  varnell_module_library(${target} INCLUDES ${PROJECT_SOURCE_DIR} DEP_TARGETS ${dep_targets}
    LIBS ${M_LIBS} PRIVATE_LIBS ${M_PRIVATE_LIBS})
  set(VARNELL_APP_MODULE ${target} PARENT_SCOPE)
endfunction()
