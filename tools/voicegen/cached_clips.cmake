# cmake -DGENERATOR=FILE -DTABLE=FILE -DOUT=DIR -DINPUTS=FILE|FILE... -DINPUT_DIRS=DIR|DIR...
#       [-DCCACHE=FILE] -P cached_clips.cmake
# Speaks the clip table into OUT with GENERATOR (varnell-voicegen), once per machine: the clips
# cost about 50 s of CPU, and every build folder and every fresh clone would speak the same ones
# again. They are kept in a folder below the compile cache's directory, named by a digest of all
# that shapes them: the generator, the table, the speech and MP3 libraries (INPUTS) and the
# speech data (every file below INPUT_DIRS). A build with an empty compile cache therefore
# speaks them itself. Without ccache the clips are spoken in place every time.
cmake_minimum_required(VERSION 3.25)
# "|" separates the lists: a ";" would split the custom command's argument.
string(REPLACE "|" ";" INPUTS "${INPUTS}")
string(REPLACE "|" ";" INPUT_DIRS "${INPUT_DIRS}")

# Speaks into DIR, stopping the build as the generator's own error does; a half-made set in
# DROP (if given) goes with it.
function(speak_into dir)
  execute_process(COMMAND "${GENERATOR}" "${TABLE}" "${dir}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    if(ARGV1)
      file(REMOVE_RECURSE "${ARGV1}")
    endif()
    message(FATAL_ERROR "varnell-voicegen failed (${status})")
  endif()
endfunction()

# OUT holds only the clips: sync_web_assets.cmake leaves voice/ to this target alone.
function(copy_clips from to)
  file(GLOB_RECURSE wanted LIST_DIRECTORIES false RELATIVE "${from}" "${from}/*")
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${to}" "${to}/*")
  foreach(path IN LISTS present)
    if(NOT path IN_LIST wanted)
      file(REMOVE "${to}/${path}")
    endif()
  endforeach()
  foreach(path IN LISTS wanted)
    get_filename_component(dir "${to}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    # Unchanged clips keep their time, so the asset table is packed again only when one changed.
    file(COPY_FILE "${from}/${path}" "${to}/${path}" ONLY_IF_DIFFERENT)
  endforeach()
endfunction()

set(cache_root "")
if(CCACHE)
  execute_process(COMMAND "${CCACHE}" --get-config cache_dir OUTPUT_VARIABLE cache_dir
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(status EQUAL 0 AND cache_dir)
    set(cache_root "${cache_dir}/varnell-voice-clips")
  endif()
endif()
if(cache_root)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${cache_root}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(cache_root "")
  endif()
endif()
if(NOT cache_root)
  speak_into("${OUT}")
  return()
endif()

set(key_text "")
foreach(file IN LISTS GENERATOR TABLE INPUTS)
  file(SHA256 "${file}" digest)
  string(APPEND key_text "${digest}\n")
endforeach()
foreach(dir IN LISTS INPUT_DIRS)
  file(GLOB_RECURSE data_files LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(SORT data_files)
  foreach(path IN LISTS data_files)
    file(SHA256 "${dir}/${path}" digest)
    string(APPEND key_text "${path} ${digest}\n")
  endforeach()
endforeach()
string(SHA256 key "${key_text}")
set(entry "${cache_root}/${key}")

if(NOT EXISTS "${entry}/complete")
  # Spoken into a folder of this process's own and renamed into place whole, so a build
  # running beside this one never copies half a set; the one that loses the race drops its own.
  string(RANDOM LENGTH 12 token)
  set(fresh "${cache_root}/tmp-${token}")
  file(REMOVE_RECURSE "${fresh}")
  file(MAKE_DIRECTORY "${fresh}/clips")
  speak_into("${fresh}/clips" "${fresh}")
  file(TOUCH "${fresh}/complete")
  file(RENAME "${fresh}" "${entry}" RESULT renamed)
  file(REMOVE_RECURSE "${fresh}")
  if(NOT EXISTS "${entry}/complete")
    message(FATAL_ERROR "cannot keep the clips in ${entry}: ${renamed}")
  endif()
  # A changed table or generator leaves its old set behind (about 30 MB each); sets no build
  # has used for 30 days go.
  string(TIMESTAMP now "%s" UTC)
  file(GLOB old_sets LIST_DIRECTORIES true "${cache_root}/*")
  foreach(old IN LISTS old_sets)
    if(EXISTS "${old}/complete")
      file(TIMESTAMP "${old}/complete" used "%s" UTC)
      math(EXPR age "${now} - ${used}")
      if(age GREATER 2592000)
        file(REMOVE_RECURSE "${old}")
      endif()
    endif()
  endforeach()
else()
  file(TOUCH "${entry}/complete")
  message(STATUS "varnell-voicegen: the clips of ${TABLE} copied from ${entry}")
endif()
file(MAKE_DIRECTORY "${OUT}")
copy_clips("${entry}/clips" "${OUT}")
