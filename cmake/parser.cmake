# Parser tables: Bison builds the LALR(1) automaton of src/parse/parse.y, grammarcheck
# proves it is the expected one and writes the tables, the message table and
# the rule actions as C++ sources of the front end, and the token codes the
# lexer returns as a header (parse_tokens.h).
#
# Bison runs with the tables skeleton of tools/grammarcheck, which writes the
# automaton as plain text, and with a report of every state. grammarcheck
# compares the report with tools/grammarcheck/automaton.txt (state count,
# conflicts by kernel and resolution, the retired rules) and attaches each
# message of src/parse/parse_errors.def to the one state with its kernel; any
# difference stops the build, as does a rule-number comment of parse.y that
# is not the number of its alternative. Conflict and unused-rule warnings of
# Bison are silenced because grammarcheck checks exactly those.

find_program(OMB_BISON bison REQUIRED)
execute_process(COMMAND ${OMB_BISON} --version OUTPUT_VARIABLE omb_bison_version_text)
string(REGEX MATCH "[0-9]+\\.[0-9]+" omb_bison_version "${omb_bison_version_text}")
if(omb_bison_version VERSION_LESS 3.8)
  message(FATAL_ERROR "the parser tables need GNU Bison 3.8 or later (found ${omb_bison_version})")
endif()

add_executable(ombgrammarcheck ${CMAKE_SOURCE_DIR}/tools/grammarcheck/grammarcheck.cpp)

set(omb_parse_grammar ${CMAKE_SOURCE_DIR}/src/parse/parse.y)
set(omb_parse_skeleton ${CMAKE_SOURCE_DIR}/tools/grammarcheck/tables.m4)
set(omb_parse_expect ${CMAKE_SOURCE_DIR}/tools/grammarcheck/automaton.txt)
set(omb_parse_messages ${CMAKE_SOURCE_DIR}/src/parse/parse_errors.def)
set(omb_parse_bison_out ${OMB_GENERATED_DIR}/parse_bison.txt)
set(omb_parse_report ${OMB_GENERATED_DIR}/parse.output)

add_custom_command(
  OUTPUT ${omb_parse_bison_out} ${omb_parse_report}
  COMMAND ${OMB_BISON} -Wno-conflicts-sr -Wno-conflicts-rr -Wno-other
          --report=state,itemset,lookahead,solved --report-file=${omb_parse_report}
          --skeleton=${omb_parse_skeleton} -o ${omb_parse_bison_out} ${omb_parse_grammar}
  DEPENDS ${omb_parse_grammar} ${omb_parse_skeleton}
  COMMENT "Building the parser automaton from parse.y"
  VERBATIM)

add_custom_command(
  OUTPUT ${OMB_GENERATED_DIR}/parse_tables.cpp ${OMB_GENERATED_DIR}/parse_messages.cpp
         ${OMB_GENERATED_DIR}/parse_rules.cpp ${OMB_GENERATED_DIR}/parse_tokens.h
  COMMAND ombgrammarcheck
          --grammar ${omb_parse_grammar} --report ${omb_parse_report}
          --tables ${omb_parse_bison_out} --expect ${omb_parse_expect}
          --messages ${omb_parse_messages}
          --out-tables ${OMB_GENERATED_DIR}/parse_tables.cpp
          --out-messages ${OMB_GENERATED_DIR}/parse_messages.cpp
          --out-actions ${OMB_GENERATED_DIR}/parse_rules.cpp
          --out-tokens ${OMB_GENERATED_DIR}/parse_tokens.h
  DEPENDS ombgrammarcheck ${omb_parse_grammar} ${omb_parse_bison_out} ${omb_parse_report} ${omb_parse_expect}
          ${omb_parse_messages}
  COMMENT "Checking the parser automaton and writing its tables"
  VERBATIM)

# omb_add_parser(<list variable>): appends the generated sources to the list.
function(omb_add_parser var)
  set(${var} ${${var}}
      ${OMB_GENERATED_DIR}/parse_tables.cpp
      ${OMB_GENERATED_DIR}/parse_messages.cpp
      ${OMB_GENERATED_DIR}/parse_rules.cpp
      ${OMB_GENERATED_DIR}/parse_tokens.h PARENT_SCOPE)
endfunction()
