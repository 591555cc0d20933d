# Lexer tables: the token scanner's automaton, generated from src/lex.rules.
omb_add_lexer(${CMAKE_SOURCE_DIR}/src/lex.rules lex_lex OMB_SRC_GENERATED)
