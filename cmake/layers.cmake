# The layers check, run as a script by the test layers_check:
#
#   cmake -DOMB_ROOT=<top of the tree> [-DOMB_LAYERS=<list file>] -P cmake/layers.cmake
#
# reads the list of layers (src/layers.txt under the root by default: its head
# says the form) and every source of their folders (.h, .cpp, .y), and fails,
# naming each fault, on an #include "..." of a header that a higher layer holds
# and the list does not allow, on an allowed include that no longer exists, on
# a header that no layer holds (or two layers hold), and on a folder of src/
# that is not a layer. Only quoted includes are read: the system's headers are
# included with angle brackets.

cmake_minimum_required(VERSION 3.25)

if(NOT OMB_ROOT)
  message(FATAL_ERROR "set OMB_ROOT to the top of the source tree")
endif()
if(NOT OMB_LAYERS)
  set(OMB_LAYERS ${OMB_ROOT}/src/layers.txt)
endif()

file(RELATIVE_PATH list_name ${OMB_ROOT} ${OMB_LAYERS})
set(faults "")
macro(fault text)
  string(APPEND faults "  ${text}\n")
endmacro()

# The list: layers in order, generated headers with their folder, allowed includes.
file(STRINGS ${OMB_LAYERS} lines)
set(layers "")
set(allowed "")
set(rank 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  elseif(line MATCHES "^layer ([^ ]+)$")
    set(folder ${CMAKE_MATCH_1})
    list(APPEND layers ${folder})
    set(rank_of_${folder} ${rank})
    math(EXPR rank "${rank} + 1")
  elseif(line MATCHES "^generated ([^ ]+) ([^ ]+)$")
    list(APPEND generated_in_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  elseif(line MATCHES "^allow ([^ ]+) ([^ :]+): .+$")
    list(APPEND allowed "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
  else()
    fault("${list_name}: a line of no known form: ${line}")
  endif()
endforeach()

# The headers of each layer, by name: every folder is on the include path, so
# a name finds one header wherever it lives.
set(sources "")
foreach(folder IN LISTS layers)
  if(NOT IS_DIRECTORY ${OMB_ROOT}/${folder})
    fault("${folder}: a layer with no folder")
    continue()
  endif()
  file(GLOB headers RELATIVE ${OMB_ROOT}/${folder} ${OMB_ROOT}/${folder}/*.h ${OMB_ROOT}/${folder}/*.def)
  list(APPEND headers ${generated_in_${folder}})
  foreach(h IN LISTS headers)
    if(DEFINED layer_of_${h})
      fault("${h}: held by ${layer_of_${h}} and by ${folder}")
    else()
      set(layer_of_${h} ${folder})
    endif()
  endforeach()
  file(GLOB here RELATIVE ${OMB_ROOT} ${OMB_ROOT}/${folder}/*.h ${OMB_ROOT}/${folder}/*.cpp ${OMB_ROOT}/${folder}/*.y)
  list(APPEND sources ${here})
endforeach()

# Every include of every source.
set(upward 0)
set(used "")
foreach(src IN LISTS sources)
  get_filename_component(folder ${src} DIRECTORY)
  file(STRINGS ${OMB_ROOT}/${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" h "${inc}")
    if(NOT DEFINED layer_of_${h})
      fault("${src} includes ${h}, which no layer holds")
      continue()
    endif()
    set(to ${layer_of_${h}})
    if(rank_of_${to} GREATER rank_of_${folder})
      math(EXPR upward "${upward} + 1")
      if("${src}|${h}" IN_LIST allowed)
        list(APPEND used "${src}|${h}")
      else()
        fault("${src} includes ${h} of ${to}, a higher layer, and ${list_name} does not allow it")
      endif()
    endif()
  endforeach()
endforeach()

foreach(entry IN LISTS allowed)
  if(NOT entry IN_LIST used)
    string(REPLACE "|" " " shown "${entry}")
    fault("allow ${shown}: no such include runs up the layers any more")
  endif()
endforeach()

# A new stage folder is a layer too.
file(GLOB stage_dirs LIST_DIRECTORIES true RELATIVE ${OMB_ROOT} ${OMB_ROOT}/src/*)
foreach(dir IN LISTS stage_dirs)
  if(IS_DIRECTORY ${OMB_ROOT}/${dir} AND NOT dir IN_LIST layers)
    fault("${dir}: a folder of src/ that is not a layer")
  endif()
endforeach()

list(LENGTH allowed n_allowed)
if(faults)
  message(FATAL_ERROR "The layers are broken:\n${faults}")
endif()
message(STATUS "layers: ${upward} includes run up the layers, all ${n_allowed} allowed")
