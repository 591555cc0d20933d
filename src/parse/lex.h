// Lexer: the tokens of preprocessed Ombrane text, keywords and typedef names across namespaces, and line markers.
#pragma once

#include "absyn.h"
#include "binding.h"
#include "dict.h"
#include "lexing.h"
#include "parse_tokens.h"  // the token codes, written from parse.y at build time
#include "set.h"
#include "xarray.h"

// ---------------------------------------------------------------------------
// The parser's records the lexer fills: the semantic value and the location
// (first_line the start offset, last_line the offset just past the end).
// Both belong to the parser's semantic-value module.

struct YYSTYPE;
struct YYLTYPE;

// The location of the last token handed to the parser.
extern YYLTYPE Omb_yylloc;

// The next token code. Stores the token's start and end offsets in first_line
// and last_line of *yylloc and of Omb_yylloc, and its value (integer, character, qualified
// name or string) in *yylval; other tokens leave *yylval as it was. A null
// yylval takes no value, for callers that read the token globals below.
int Omb_yylex(lexbuf_t lb, YYSTYPE *yylval, YYLTYPE *yylloc);
// Whether a token of this code carries its text as its value, in
// Omb_Lex_token_string: names, type variables, string and wide literals,
// wide character and floating constants.
bool Omb_Lex_has_string_value(int code);

// Resets the lexer for a new input: the symbol table, the keywords (all of
// them with a nonzero flag, else only the C keywords), the typedef names and
// their namespaces, C mode and the comment depth. Line numbers, line-marker
// records, the literal buffer and the token globals keep their contents.
void Omb_Lex_lex_init(int include_ombrane_keywords);
// The run's reset of the lexer: line 1 without line-marker records (they
// span all the files of a run), the literal buffer's first storage, C mode
// off. The tables are made afresh by Omb_Lex_lex_init before every parse.
void Omb_Lex_reset_run_state();

// ---------------------------------------------------------------------------
// Token values: the scanner leaves a token's value in one of these.

extern cnst_t Omb_Lex_token_int;       // integer constants
extern char Omb_Lex_token_char;        // character constants
extern string_t Omb_Lex_token_string;  // names, type variables, literals' texts
extern qvar_t Omb_Lex_token_qvar;      // qualified names

// The name of no symbol, "*bogus*": entry 0 of every symbol table, and the
// name of the initial qualified-name value.
extern string_t Omb_Lex_bogus_string;
extern Omb_Absyn_Qvar Omb_Lex_token_id_pair;

// ---------------------------------------------------------------------------
// The token scanner: each entry consumes one piece of its construct. The
// scanner rules themselves are in lex.rules; the generated automaton is run
// through Omb_Lex_lex_engine.

// The next token, blanks, line ends, comments and directives skipped.
int Omb_Lex_token(lexbuf_t lb);
// One piece of a string, its joining with a following one, of a wide string,
// its joining, of a wide character: nonzero while the construct goes on.
int Omb_Lex_strng(lexbuf_t lb);
int Omb_Lex_strng_next(lexbuf_t lb);
int Omb_Lex_wstrng(lexbuf_t lb);
int Omb_Lex_wstrng_next(lexbuf_t lb);
int Omb_Lex_scan_charconst(lexbuf_t lb);
// The rest of a comment after its "/*", nested comments included; returns 0.
int Omb_Lex_comment(lexbuf_t lb);

// The rule procedures: run the automaton from the state and perform the action.
int Omb_Lex_token_rec(lexbuf_t lb, int state);
int Omb_Lex_strng_rec(lexbuf_t lb, int state);
int Omb_Lex_strng_next_rec(lexbuf_t lb, int state);
int Omb_Lex_wstrng_rec(lexbuf_t lb, int state);
int Omb_Lex_wstrng_next_rec(lexbuf_t lb, int state);
int Omb_Lex_scan_charconst_rec(lexbuf_t lb, int state);
int Omb_Lex_comment_rec(lexbuf_t lb, int state);

// The nesting depth of the comment being skipped.
extern int Omb_Lex_comment_depth;
// The offset of the first byte of the literal or comment being scanned, where
// errors about unterminated constructs are reported.
extern int Omb_Lex_runaway_start;
// When set, the escapes \n and \t of strings are kept as a backslash and the letter.
extern int Omb_Lex_expand_specials;

// ---------------------------------------------------------------------------
// Integer conversion

// The constant written by the current lexeme without its first front_skip and
// last back_skip bytes, in the base; an integer suffix sets sign and size.
cnst_t Omb_Lex_intconst(lexbuf_t lb, int front_skip, int back_skip, int base);
// The digit value of '0'-'9', 'a'-'f', 'A'-'F'; Omb_Core_Invalid_argument otherwise.
int Omb_Lex_int_of_char(char c);
// The low byte of an Int_c, Char_c or LongLong_c constant.
char Omb_Lex_cnst2char(cnst_t c, lexbuf_t lb);

// ---------------------------------------------------------------------------
// The literal buffer: literals are assembled here and copied out when complete.

extern string_t Omb_Lex_string_buffer;  // zero-terminated, never shrunk
extern int Omb_Lex_string_pos;          // characters stored for the current literal
// The buffer lasts for the whole process, grown as literals need; this puts
// back its first storage of ten characters.
void Omb_Lex_reset_string_buffer();

void Omb_Lex_store_string_char(char c);
// Stores each character of s up to its first NUL.
void Omb_Lex_store_string(string_t s);
// A new heap string of the stored characters and a NUL; the count starts again at 0.
string_t Omb_Lex_get_stored_string();

// ---------------------------------------------------------------------------
// Error reporters: the message is posted as an error and scanning goes on.

// At the current lexeme's start.
void Omb_Lex_err(string_t msg, lexbuf_t lb);
// At Omb_Lex_runaway_start.
void Omb_Lex_runaway_err(string_t msg);

// ---------------------------------------------------------------------------
// Line bookkeeping: line markers and line ends, kept for the whole run.

// One stretch of lines that starts at a line marker.
struct Omb_Lex_PosInfo {
  Omb_Lex_PosInfo *next;        // the older record
  int starting_line;            // the logical line at the record's start
  string_t filename;            // a double quote, then the marker's name as read
  Omb_bounded<int> linenumpos;  // offsets of the lines, unique to the record
  int linenumpos_offset;        // slots used, at least 1
};
using pos_info_t = Omb_Lex_PosInfo *;

extern int Omb_Lex_linenumber;       // the logical line number
extern pos_info_t Omb_Lex_pos_info;  // the newest record, or null

// Reads a directive (from '#' through its line end): a line marker sets the
// line number and may start a record; any other directive counts one line.
void Omb_Lex_process_directive(string_t line);
// Counts a line end, recording the start of the last token handed over.
void Omb_Lex_inc_linenumber();
// A new record of the name and starting line, before next.
pos_info_t Omb_Lex_rnew_filepos(region_t r, string_t filename, int starting_line, pos_info_t next);
// The file name and line of an offset, through the records.
Omb_Core_pair<string_t, int> Omb_Lex_xlate_pos(int offset);
// Line 1 and no records.
void Omb_Lex_pos_init();

// ---------------------------------------------------------------------------
// The symbol table: a byte trie whose nodes lie in one region. Each of the
// lexer's own tries has an open region of its own, released whole when the
// trie is replaced.

struct Omb_Lex_Trie;
using trie_t = Omb_Lex_Trie *;

// The children of a trie node (held inline).
enum : int { Omb_Lex_Zero_tag = 0, Omb_Lex_One_tag = 1, Omb_Lex_Many_tag = 2 };
struct Omb_Lex_TrieChildren {
  int tag;
  char c;                     // One: the byte of the only child; Many: the index of the first slot
  trie_t child;               // One: the only child
  Omb_bounded<trie_t> slots;  // Many: the slots of indices c on (of Omb_Lex_trie_char's 65)
};
struct Omb_Lex_Trie {
  Omb_Lex_TrieChildren children;
  int shared_str;  // identifiers: the symbol number, 0 for none; typedef names: 1 for a name
};

// The three forms of children, and a new childless node without data.
Omb_Lex_TrieChildren Omb_Lex_Zero();
Omb_Lex_TrieChildren Omb_Lex_One(char c, trie_t child);
Omb_Lex_TrieChildren Omb_Lex_Many(Omb_bounded<trie_t> slots);
trie_t Omb_Lex_empty_trie(region_t r);

// The child slot of a byte of a name: digits 0-9, capitals 10-35, the
// backslash 36, '_' 37, the backquote 38, small letters 39-64.
int Omb_Lex_trie_char(int c);
// The node for len bytes of s from offset, made in region r where missing.
trie_t Omb_Lex_trie_lookup(region_t r, trie_t t, string_t s, int offset, int len);

// The symbol texts, text k the symbol k's, in chunks of Omb_Lex_symbol_chunk
// texts that never move: a file of many names asks the collected heap for no
// large block, as a doubling array did (the collector grew its heap for each
// doubling that found no room).
inline constexpr int Omb_Lex_symbol_chunk = 1024;
struct Omb_Lex_Symbols {
  Omb_bounded<string_t *> chunks;  // the chunks in order, then null slots
  int count;                       // the texts held
};
// The identifier table: its trie and its symbols.
struct Omb_Lex_DynTrieSymbols {
  region_t region;  // where the trie's nodes lie
  trie_t t;
  Omb_Lex_Symbols symbols;
};
// The typedef-name trie: exactly the typedef names visible at this point.
struct Omb_Lex_DynTrie {
  region_t region;  // where the trie's nodes lie
  trie_t t;
};
extern Omb_Lex_DynTrieSymbols *Omb_Lex_ids_trie;
extern Omb_Lex_DynTrie *Omb_Lex_typedefs_trie;

// The symbol number of len bytes of s from offset, interned when new.
int Omb_Lex_str_index(string_t s, int offset, int len);
// The same for the current lexeme.
int Omb_Lex_str_index_lbuf(lexbuf_t lb);
// The text of a symbol.
string_t Omb_Lex_get_symbol(int symbol_num);

// ---------------------------------------------------------------------------
// Keywords

struct Omb_Lex_KeyWordInfo {
  int token_index;
  int is_c_keyword;
};
// The keyword table in the order of interning: text, token, C keyword or not.
struct Omb_Lex_RwEntry {
  string_t text;
  int token;
  int is_c_keyword;
};
extern const Omb_Lex_RwEntry Omb_Lex_rw_array[99];

// The keywords interned by the last Omb_Lex_lex_init: symbol k (1 <= k <=
// Omb_Lex_num_kws) is a keyword, described by entry k - 1.
extern int Omb_Lex_num_kws;
extern Omb_bounded<Omb_Lex_KeyWordInfo> Omb_Lex_kw_nums;
// 99 with a nonzero flag, else the number of C keywords.
int Omb_Lex_num_keywords(int include_ombrane_keywords);

// ---------------------------------------------------------------------------
// Classification of names

// A plain name (scanner rule 0): its keyword token, TYPEDEF_NAME or IDENTIFIER.
int Omb_Lex_process_id(lexbuf_t lb);
// A name with "::" parts (rule 1): QUAL_TYPEDEF_NAME or QUAL_IDENTIFIER.
int Omb_Lex_process_qual_id(lexbuf_t lb);
// An at-sign word (rule 4): its qualifier token, or '@' with the word given back.
int Omb_Lex_do_possible_qualifier(lexbuf_t lb);

// ---------------------------------------------------------------------------
// Typedef names across namespaces, `using` and extern "C"

// The typedef names declared directly in one namespace: the set, and the
// names registered since it was last brought up to date (newest first). The
// set is read only through the lexer's own operations, which fold the recent
// names in first, so that a file of many typedefs costs one sort instead of
// an ordered insertion per name.
struct Omb_Lex_Ldecls {
  set_t<var_t> typedefs;
  list_t<var_t> recent;
};
Omb_Lex_Ldecls *Omb_Lex_mk_empty_ldecls(int ignored);

// The namespace context of the typedef names: per namespace, the cell of its names.
extern NSCtxt<Omb_Lex_Ldecls *> *Omb_Lex_lstate;

// C mode: inside extern "C" the dialect's own keywords are plain names.
extern int Omb_Lex_in_extern_c;
extern list_t<int> Omb_Lex_prev_extern_c;  // saved flags, newest first

// For grammar actions: a typedef declared in the current namespace.
void Omb_Lex_register_typedef(qvar_t q);
void Omb_Lex_enter_namespace(var_t name);
void Omb_Lex_leave_namespace();
void Omb_Lex_enter_using(qvar_t q);
void Omb_Lex_leave_using();
void Omb_Lex_enter_extern_c();
void Omb_Lex_leave_extern_c();

// The typedef-name bookkeeping behind them.
void Omb_Lex_insert_typedef(var_t name);
bool Omb_Lex_is_typedef(list_t<var_t> path, var_t name);
bool Omb_Lex_is_typedef_in_namespace(list_t<var_t> path, var_t name);
void Omb_Lex_recompute_typedefs();
void Omb_Lex_typedef_init();
