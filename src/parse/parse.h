// Parser: the LALR(1) driver over the grammar's tables, the entry points for programs and constraint files, and the parse-error reporter.
#pragma once

#include "file.h"
#include "lex.h"
#include "parse_tab.h"

// ---------------------------------------------------------------------------
// Results and switches shared with the rule actions

// The declarations of the last program parsed (set by the start rule).
extern list_t<decl_t> Omb_Parse_parse_result;
// The (constraint variable, constraints) entries of the last constraint file.
extern list_t<Omb_Core_pair<type_t, list_t<constraint_t>> *> Omb_Parse_constraint_graph;
// Set between the sarquel markers of a file; kept across files.
extern int Omb_Parse_parsing_sarquel;
// The number of open noinference blocks.
extern int Omb_Parse_inside_noinference_block;
// The run's reset of these four (and of Omb_Parse_taken_lost).
void Omb_Parse_reset_run_state();

// ---------------------------------------------------------------------------
// The driver

// Raised after "parser stack overflow" has been reported.
OMB_EXN_NOPAYLOAD(Omb_Yystack_overflow, "Yystack_overflow");

// The most entries the stacks may hold (they start with 200 and double up to
// it). The translation-unit rules keep one entry per top-level declaration of
// a block, so the limit is large; tests lower it.
extern int Omb_Parse_stack_limit;
inline constexpr int Omb_Parse_default_stack_limit = 1 << 24;

// A token source: returns the next token code (0 or below at end of input)
// and fills the pending value and location.
using Omb_Parse_lexer_t = int (*)(lexbuf_t lb, YYSTYPE *yylval, YYLTYPE *yylloc);

// Parses the tokens of lb from the lexer (Omb_yylex): 0 when the input is accepted, 1
// when the parse is aborted. The rule actions allocate their temporary
// records in yyr.
int Omb_yyparse(region_t yyr, lexbuf_t lb);
// The same with the tokens taken from lex.
int Omb_Parse_yyparse_from(region_t yyr, lexbuf_t lb, Omb_Parse_lexer_t lex);

// A taker of top-level declarations. While one is set, a parse hands it
// the declarations of each external declaration of the file's top level as
// soon as they are parsed, for as long as only such declarations precede
// it there (the first block, marker or syntax-error recovery of the top
// level ends the taking), and leaves them out of its result: the result
// then holds the rest, all of which follow the taken ones. A caller that
// handles declarations one at a time need not hold the whole file's.
using Omb_Parse_decl_taker_t = void (*)(list_t<decl_t> ds);
extern Omb_Parse_decl_taker_t Omb_Parse_decl_taker;
// Set by a parse that was abandoned after its taker took declarations and
// before a program held them: the parse's result does not include them.
extern bool Omb_Parse_taken_lost;

// Parses an open file as a program and returns its top-level declarations.
list_t<decl_t> Omb_Parse_parse_file(file_t f);
// Parses an open file as a constraint file and returns its entries.
list_t<Omb_Core_pair<type_t, list_t<constraint_t>> *> Omb_Parse_parse_constraint_file(file_t f);

// ---------------------------------------------------------------------------
// Syntax errors and token names

// Reports a syntax error found in state with the lookahead token (0 at end
// of input, -2 when none is pending): the message of the table when the
// state has one, followed by the text of the token. The result is not used.
int Omb_yyerror(string_t msg, int state, int token);

// The text under which a token is named in messages; null above code 400.
string_t Omb_token2string(int token);

// Writes a token's value to standard error, for tracing.
void Omb_yyprint(int token, YYSTYPE v);
