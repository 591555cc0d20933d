# The preprocessor stand-in's standard headers: copied beside the executable
# with the platform values they name, generated from the 32-bit C library.
#
# The headers in tools/ombrane/include are written in Ombrane; wherever a
# value belongs to the platform they name it through a placeholder that
# this file defines in ombrane/platform.h (and ombrane/errno-values.h):
#
#   __omb_v_NAME       the value of the C library's macro NAME, fully expanded
#                      (a number, a numeric expression or a string); a macro
#                      that expands to anything else (an enumerator, a cast to
#                      a typedef) is evaluated by the compiler as an int
#   __omb_sfx_NAME     the suffix that the C library's constant macro NAME(c)
#                      appends to c
#   __omb_t_NAME       the integer type that the C library's NAME stands for
#   __omb_w_NAME       the size of the C library's type NAME in ints
#   __omb_pad(S, F)    after field F of S (struct_X for struct X): the bytes
#                      that the C library's layout puts between F and the next
#                      field the header declares, or the end of the struct
#
# The generator finds the placeholders by reading the headers, runs
# gcc -m32 (Debian's gcc-multilib) on a probe that includes the real headers,
# and fails the build when a value cannot be had or a layout does not fit.
# Run in script mode (cmake -P) it generates; included, it sets up the build.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  # Script mode: OMB_CC, OMB_SOURCE (the header folder), OMB_OUT (the
  # generated folder) and OMB_SCRATCH (for the probes) are given.
  set(scratch ${OMB_SCRATCH})
  file(MAKE_DIRECTORY ${scratch} ${OMB_OUT})

  # Placeholders named by the headers, in the order they are first met.
  file(GLOB_RECURSE headers ${OMB_SOURCE}/*.h)
  list(SORT headers)
  set(values)
  set(types)
  set(words)
  set(pads)
  set(suffixes)
  foreach(h ${headers})
    file(READ ${h} text)
    string(REGEX MATCHALL "__omb_v_[A-Za-z0-9_]+" found "${text}")
    list(APPEND values ${found})
    string(REGEX MATCHALL "__omb_t_[A-Za-z0-9_]+" found "${text}")
    list(APPEND types ${found})
    string(REGEX MATCHALL "__omb_w_[A-Za-z0-9_]+" found "${text}")
    list(APPEND words ${found})
    string(REGEX MATCHALL "__omb_sfx_[A-Za-z0-9_]+" found "${text}")
    list(APPEND suffixes ${found})
    string(REGEX MATCHALL "__omb_pad\\([A-Za-z0-9_]+, *[A-Za-z0-9_]+\\)" found "${text}")
    list(APPEND pads ${found})
  endforeach()
  list(REMOVE_DUPLICATES values)
  list(REMOVE_DUPLICATES types)
  list(REMOVE_DUPLICATES words)
  list(REMOVE_DUPLICATES suffixes)
  list(TRANSFORM suffixes REPLACE "^__omb_sfx_" "")
  list(TRANSFORM values REPLACE "^__omb_v_" "")
  list(TRANSFORM types REPLACE "^__omb_t_" "")
  list(TRANSFORM words REPLACE "^__omb_w_" "")

  set(system_headers assert ctype errno float inttypes limits locale math setjmp signal
      stdarg stddef stdint stdio stdlib string time wchar wctype unistd fcntl
      sys/types sys/stat dirent)
  set(probe_head "")
  foreach(h ${system_headers})
    string(APPEND probe_head "#include <${h}.h>\n")
  endforeach()

  function(run_cc out_var)
    execute_process(COMMAND ${OMB_CC} -m32 ${ARGN} WORKING_DIRECTORY ${scratch}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "ombrane headers: ${OMB_CC} -m32 ${ARGN} failed (is gcc-multilib installed?):\n${err}")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
  endfunction()

  # The names the C library defines as macros.
  file(WRITE ${scratch}/all.c "${probe_head}")
  run_cc(all_macros -dM -E all.c)
  file(WRITE ${scratch}/errno.c "#include <errno.h>\n")
  run_cc(errno_macros -dM -E errno.c)
  string(REGEX MATCHALL "#define E[A-Z0-9]+ " errno_names "${errno_macros}")
  list(TRANSFORM errno_names REPLACE "^#define (E[A-Z0-9]+) $" "\\1")

  # Expand every value macro; one line per name.
  set(expand "${probe_head}")
  foreach(n ${values} ${errno_names})
    if(NOT all_macros MATCHES "#define ${n}[ (]")
      message(FATAL_ERROR "ombrane headers: the C library defines no macro ${n}")
    endif()
    string(APPEND expand "__omb_expand_${n} = ${n}\n")
  endforeach()
  foreach(n ${suffixes})
    string(APPEND expand "__omb_suffix_${n} = ${n}(0)\n")
  endforeach()
  file(WRITE ${scratch}/expand.c "${expand}")
  run_cc(expanded -E -P expand.c)

  # A numeric expression: numbers with their suffixes, operators, parentheses
  # and casts to basic types; or a sequence of string literals.
  set(numeric "^[-+*/%<>|&~^() .0-9A-Fa-fxXuUlLeE]*[0-9][-+*/%<>|&~^() .0-9A-Fa-fxXuUlLeE]*$")
  set(strings "^(\"[^\"\\\\]*\" *)+$")
  set(defs "")
  set(errno_defs "")
  set(int_probe "${probe_head}")
  set(int_names)
  foreach(n ${values} ${errno_names})
    string(REGEX MATCH "\n__omb_expand_${n} = ([^\n]*)" line "\n${expanded}")
    set(v "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "\\((unsigned |signed )?(char|short|int|long|long long|float|double|long double)\\)" "" bare "${v}")
    if((bare MATCHES "${numeric}" AND NOT bare MATCHES "(^|[^0-9A-Za-z_.])[A-Za-z_]")
       OR v MATCHES "${strings}")
      # Strings are joined into one literal, an expression stays one operand
      # wherever it is used.
      if(v MATCHES "${strings}")
        string(REGEX REPLACE "\" *\"" "" v "${v}")
        string(STRIP "${v}" v)
      endif()
      if(NOT v MATCHES "${strings}" AND (v MATCHES " " OR v MATCHES "^-"))
        set(v "(${v})")
      endif()
      if(n IN_LIST values)
        string(APPEND defs "#define __omb_v_${n} ${v}\n")
      endif()
      if(n IN_LIST errno_names)
        string(APPEND errno_defs "#define ${n} ${v}\n")
      endif()
    elseif(n IN_LIST values)
      string(APPEND int_probe "int __omb_int_${n} = (int)(${n});\n")
      list(APPEND int_names ${n})
    endif()
  endforeach()

  foreach(n ${suffixes})
    string(REGEX MATCH "\n__omb_suffix_${n} = 0([uUlL]*)\n" line "\n${expanded}\n")
    if(NOT line)
      message(FATAL_ERROR "ombrane headers: ${n}(0) does not expand to 0 and a suffix")
    endif()
    string(APPEND defs "#define __omb_sfx_${n} ${CMAKE_MATCH_1}\n")
  endforeach()

  # Integer types: each named type is classified by _Generic.
  set(kinds "signed char" "unsigned char" "short" "unsigned short" "int" "unsigned int"
      "long" "unsigned long" "long long" "unsigned long long" "char")
  set(generic "")
  set(i 0)
  foreach(k ${kinds})
    string(APPEND generic "${k}: ${i}, ")
    math(EXPR i "${i} + 1")
  endforeach()
  foreach(t ${types})
    string(APPEND int_probe "int __omb_type_${t} = _Generic((${t})0, ${generic}default: -1);\n")
  endforeach()
  foreach(t ${words})
    string(APPEND int_probe "int __omb_size_${t} = sizeof(${t});\n")
  endforeach()

  # Layouts: each struct's fields in the order the headers declare them.
  set(structs)
  foreach(p ${pads})
    string(REGEX MATCH "\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)" m "${p}")
    set(s ${CMAKE_MATCH_1})
    set(f ${CMAKE_MATCH_2})
    if(NOT s IN_LIST structs)
      list(APPEND structs ${s})
      set(fields_${s})
      string(REGEX REPLACE "^struct_" "struct " ctype_${s} ${s})
      string(APPEND int_probe "int __omb_size_${s} = sizeof(${ctype_${s}});\n")
    endif()
    list(APPEND fields_${s} ${f})
    string(APPEND int_probe "int __omb_off_${s}__${f} = offsetof(${ctype_${s}}, ${f});\n")
    string(APPEND int_probe "int __omb_size_${s}__${f} = sizeof(((${ctype_${s}} *)0)->${f});\n")
  endforeach()

  file(WRITE ${scratch}/ints.c "${int_probe}")
  run_cc(asm -S -fno-zero-initialized-in-bss -o - ints.c)
  function(asm_int name out_var)
    string(REGEX MATCH "\n${name}:\n[ \t]*\\.(long|zero)[ \t]+(-?[0-9]+)" m "${asm}")
    if(NOT m)
      message(FATAL_ERROR "ombrane headers: no value for ${name} in the compiler's output")
    endif()
    if(CMAKE_MATCH_1 STREQUAL "zero")
      set(${out_var} 0 PARENT_SCOPE)
    else()
      set(${out_var} ${CMAKE_MATCH_2} PARENT_SCOPE)
    endif()
  endfunction()

  foreach(n ${int_names})
    asm_int(__omb_int_${n} v)
    string(APPEND defs "#define __omb_v_${n} (${v})\n")
  endforeach()
  foreach(t ${types})
    asm_int(__omb_type_${t} k)
    if(k LESS 0)
      message(FATAL_ERROR "ombrane headers: ${t} is not an integer type")
    endif()
    list(GET kinds ${k} kind)
    string(APPEND defs "#define __omb_t_${t} ${kind}\n")
  endforeach()
  foreach(t ${words})
    asm_int(__omb_size_${t} size)
    math(EXPR w "${size} / 4")
    math(EXPR rest "${size} % 4")
    if(NOT rest EQUAL 0)
      message(FATAL_ERROR "ombrane headers: the size of ${t} (${size}) is not a whole number of ints")
    endif()
    string(APPEND defs "#define __omb_w_${t} ${w}\n")
  endforeach()
  foreach(s ${structs})
    asm_int(__omb_size_${s} total)
    set(fields ${fields_${s}})
    list(LENGTH fields count)
    set(index 0)
    foreach(f ${fields})
      asm_int(__omb_off_${s}__${f} off)
      asm_int(__omb_size_${s}__${f} size)
      if(index EQUAL 0 AND NOT off EQUAL 0)
        message(FATAL_ERROR "ombrane headers: ${s} does not start with ${f}")
      endif()
      math(EXPR index "${index} + 1")
      if(index LESS count)
        list(GET fields ${index} next)
        asm_int(__omb_off_${s}__${next} end)
      else()
        set(end ${total})
      endif()
      math(EXPR gap "${end} - ${off} - ${size}")
      if(gap LESS 0)
        message(FATAL_ERROR "ombrane headers: in ${s}, ${f} (${size} bytes at ${off}) overlaps what follows it at ${end}")
      elseif(gap EQUAL 0)
        string(APPEND defs "#define __omb_pad_${s}__${f}\n")
      else()
        string(APPEND defs "#define __omb_pad_${s}__${f} char __omb_pad_${f}[${gap}];\n")
      endif()
    endforeach()
  endforeach()

  set(banner "/* Generated at build time from the 32-bit C library's definitions (gcc -m32); do not edit. */\n")
  file(WRITE ${OMB_OUT}/platform.h.new
       "${banner}#ifndef __omb_platform_h\n#define __omb_platform_h\n"
       "#define __omb_pad(s, f) __omb_pad_##s##__##f\n${defs}#endif\n")
  file(WRITE ${OMB_OUT}/errno-values.h.new "${banner}${errno_defs}")
  # Rewritten only when changed, so that a rerun rebuilds nothing.
  foreach(f platform.h errno-values.h)
    file(COPY_FILE ${OMB_OUT}/${f}.new ${OMB_OUT}/${f} ONLY_IF_DIFFERENT)
    file(REMOVE ${OMB_OUT}/${f}.new)
  endforeach()
  return()
endif()

# Build set-up: the headers and the generated values go to
# <build>/bin/ombrane-include, where the stand-in finds them beside itself.
set(OMB_OMBRANE_HEADER_SOURCE ${CMAKE_SOURCE_DIR}/tools/ombrane/include)
set(OMB_OMBRANE_INCLUDE ${CMAKE_BINARY_DIR}/bin/ombrane-include)
find_program(OMB_GCC gcc REQUIRED)
file(GLOB_RECURSE OMB_OMBRANE_HEADERS CONFIGURE_DEPENDS ${OMB_OMBRANE_HEADER_SOURCE}/*.h)
set(omb_header_copies)
foreach(h ${OMB_OMBRANE_HEADERS})
  file(RELATIVE_PATH rel ${OMB_OMBRANE_HEADER_SOURCE} ${h})
  add_custom_command(OUTPUT ${OMB_OMBRANE_INCLUDE}/${rel}
                     COMMAND ${CMAKE_COMMAND} -E copy ${h} ${OMB_OMBRANE_INCLUDE}/${rel}
                     DEPENDS ${h} VERBATIM)
  list(APPEND omb_header_copies ${OMB_OMBRANE_INCLUDE}/${rel})
endforeach()
add_custom_command(
  OUTPUT ${OMB_OMBRANE_INCLUDE}/ombrane/platform.h ${OMB_OMBRANE_INCLUDE}/ombrane/errno-values.h
  COMMAND ${CMAKE_COMMAND} -DOMB_CC=${OMB_GCC} -DOMB_SOURCE=${OMB_OMBRANE_HEADER_SOURCE}
          -DOMB_OUT=${OMB_OMBRANE_INCLUDE}/ombrane -DOMB_SCRATCH=${OMB_GENERATED_DIR}/ombrane-probe -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${CMAKE_CURRENT_LIST_FILE} ${OMB_OMBRANE_HEADERS}
  COMMENT "Generating the platform values of the ombrane headers" VERBATIM)
add_custom_target(ombrane_headers ALL DEPENDS ${omb_header_copies}
                  ${OMB_OMBRANE_INCLUDE}/ombrane/platform.h ${OMB_OMBRANE_INCLUDE}/ombrane/errno-values.h)
add_dependencies(ombrane ombrane_headers)

# Installed, the folder stays beside the executable.
install(TARGETS ombrane RUNTIME DESTINATION bin)
install(DIRECTORY ${OMB_OMBRANE_INCLUDE} DESTINATION bin)
