# Lexer generator: builds the omblexgen host program and turns rule files into table sources.
#
# Use, once this file is included:
#
#   omb_add_lexer(<rules file> <output base name> <list variable>)
#
# runs omblexgen on the rules file at build time and writes
# ${OMB_GENERATED_DIR}/<base>.h and <base>.cpp, appending both to the list
# variable (OMB_LIB_GENERATED, OMB_SRC_GENERATED or OMBDOC_GENERATED), e.g.
#
#   omb_add_lexer(${CMAKE_SOURCE_DIR}/src/parse/lex.rules lex_lex OMB_SRC_GENERATED)
#
# The header declares, for the rule file's `lexer PREFIX`: the five tables
# PREFIX_lex_base, _lex_backtrk, _lex_default (per state), _lex_trans and
# _lex_check (packed), the engine PREFIX_lex_engine(state, lexbuf), and per
# rule set NAME: PREFIX_NAME_start (its start state), PREFIX_NAME_rule_LABEL
# for each labelled rule, and PREFIX_NAME_rule(lexbuf[, state]), which runs
# the engine with refills and returns the number of the rule that matched.
# The hand-written module switches on that number to run the rule's action.
#
# Rule file syntax (comments run from // to the end of the line):
#
#   lexer Omb_Lineno                  name prefix of everything generated
#   expect states 10 entries 273      optional: fail the build when the automaton drifts
#   let eol = '\n' | "\r\n" | '\r';   a named pattern
#   set token 0                       a rule set and its start state (sets count from 0)
#   rule 0 marker = '#' ... eol;      rules in priority order, numbered from 0 per set
#
# Patterns: 'c' (C escapes, \ooo, \xhh), "string", [ 'a'-'z' "xy" ] and
# [^ ...] (complements hold bytes only), _ (any byte), eof, a let name,
# juxtaposition for sequence, | for alternatives, postfix * + ?, ( ).
# Every byte, 255 included, is an ordinary symbol; only eof is the end of input.
# The longest match wins; of equally long matches the earlier rule.
# The generator fails on a rule that matches the empty text, a rule that
# never wins, and a pattern that goes on after eof.

add_library(omblexgencore STATIC ${CMAKE_SOURCE_DIR}/tools/lexgen/lexgen.cpp)
target_include_directories(omblexgencore PUBLIC ${CMAKE_SOURCE_DIR}/tools/lexgen)

add_executable(omblexgen ${CMAKE_SOURCE_DIR}/tools/lexgen/main.cpp)
target_link_libraries(omblexgen PRIVATE omblexgencore)

function(omb_add_lexer rules base var)
  set(header ${OMB_GENERATED_DIR}/${base}.h)
  set(source ${OMB_GENERATED_DIR}/${base}.cpp)
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND omblexgen ${rules} ${header} ${source}
    DEPENDS omblexgen ${rules}
    COMMENT "Generating the lexer tables ${base} from ${rules}"
    VERBATIM)
  set(${var} ${${var}} ${header} ${source} PARENT_SCOPE)
endfunction()
