// Lexing: the input buffer of every table-driven lexer, its refill from files or strings, and the table engine.
#pragma once

#include "core.h"
#include "file.h"

// ---------------------------------------------------------------------------
// Types

struct Omb_Lexing_lexbuf;
using lexbuf_t = Omb_Lexing_lexbuf *;

// Where a file-like buffer gets its input: read_fun places at most n bytes at
// the start of its buffer and returns how many (0 or less at end of input).
struct Omb_Lexing_function_lexbuf_state {
  int (*read_fun)(string_t buffer, int n, void *state);
  void *read_fun_state;
};
using lexbuf_reader_t = Omb_Lexing_function_lexbuf_state *;

// The buffer: a window over the input that always ends with the newest bytes
// read. Positions are window indexes; absolute offset + p is the input offset.
struct Omb_Lexing_lexbuf {
  void (*refill_buff)(lexbuf_t lb);  // Omb_Lexing_lex_refill, or Omb_Lexing_set_eof for strings
  lexbuf_reader_t refill_state;      // null for string buffers
  string_t lex_buffer;               // the window, one NUL byte past lex_buffer_len
  int lex_buffer_len;                // usable bytes of the window
  int lex_abs_pos;                   // input offset of window position 0
  int lex_start_pos;                 // first character of the current token
  int lex_curr_pos;                  // next character the engine reads
  int lex_last_pos;                  // just after the longest match so far
  int lex_last_action;               // its rule, -1 for none
  bool lex_eof_reached;              // the read function reported end of input
};

// Raised by the engines with "empty token" when no rule matches.
OMB_EXN_STRING(Omb_Lexing_Error, "Error");

// The scratch string every refill reads into, shared by all buffers.
extern string_t Omb_Lexing_aux_buffer;

// ---------------------------------------------------------------------------
// Making buffers

// A buffer fed by read(buffer, n, state); the window starts empty.
lexbuf_t Omb_Lexing_from_function(int (*read)(string_t, int, void *), void *state);
// The same for a read function over a typed pointer state.
template <class S>
lexbuf_t Omb_Lexing_from_function(int (*read)(string_t, int, S *), S *state);
// A buffer over an open file, offsets counted from the file's current position.
lexbuf_t Omb_Lexing_from_file(file_t f);
// Reads at most n bytes of f to the start of buffer; the count, 0 at end of file.
int Omb_Lexing_read_from_file(string_t buffer, int n, file_t f);
// A buffer over a copy of s, its terminating NUL included; no refill reads anything.
lexbuf_t Omb_Lexing_from_string(string_t s);

// ---------------------------------------------------------------------------
// Refilling

// Marks the end of input.
void Omb_Lexing_set_eof(lexbuf_t lb);
// Reads the next chunk to the end of the window, growing the window when the
// current token would not fit.
void Omb_Lexing_lex_refill(lexbuf_t lb);

// ---------------------------------------------------------------------------
// The current token

// The token's text followed by a NUL, in the heap or in region r.
string_t Omb_Lexing_lexeme(lexbuf_t lb);
string_t Omb_Lexing_rlexeme(region_t r, lexbuf_t lb);
// The byte i places after the token's start; checked against the window only.
char Omb_Lexing_lexeme_char(lexbuf_t lb, int i);
// The input offset of the token's first character, and just past its last.
int Omb_Lexing_lexeme_start(lexbuf_t lb);
int Omb_Lexing_lexeme_end(lexbuf_t lb);

// ---------------------------------------------------------------------------
// The engine, one copy per lexer over that lexer's five tables

struct Omb_Lexing_tables {
  const int *lex_base;     // per state: index into trans/check, or -rule-1 for an action state
  const int *lex_backtrk;  // per state: the rule accepted there, or -1
  const int *lex_default;  // per state: the next state for columns not packed
  int num_states;
  const int *lex_trans;  // packed next states
  const int *lex_check;  // the state owning each packed entry
  int num_entries;
  // Optional, derived from the five above: for a state whose default is
  // itself, the index of its 256-byte stop set in lex_skip (else -1); a byte
  // outside the stop set keeps the automaton in that state. Null: none.
  const int *lex_skip_of;
  const unsigned char *lex_skip;
  int num_skip;
};

// The bounds failure of a table index or of a window shorter than its length.
[[noreturn]] void Omb_Lexing_bounds_failure();
// Raises Omb_Lexing_Error("empty token").
[[noreturn]] void Omb_Lexing_empty_token();

// Runs the automaton from state s (>= 0: a new token starts at the current
// position) or resumes the complement -s-1 that it returned for more input.
// Returns the rule of the longest match, the current position just after it.
// Every byte, 255 included, is read as its unsigned value; only the end of
// the input is the symbol 256.
inline int Omb_Lexing_engine(const Omb_Lexing_tables &t, int s, lexbuf_t lb) {
  int curr = lb->lex_curr_pos;
  const int len = lb->lex_buffer_len;
  if (s >= 0) {
    lb->lex_start_pos = lb->lex_last_pos = curr;
    lb->lex_last_action = -1;
  } else {
    s = -s - 1;
  }
  // One bound test for the whole window: every read below lies in [0, len).
  const unsigned char *buf = reinterpret_cast<const unsigned char *>(lb->lex_buffer.curr);
  if (len > 0 && (buf == nullptr || lb->lex_buffer.curr < lb->lex_buffer.base ||
                  lb->lex_buffer.last_plus_one - lb->lex_buffer.curr < len))
    Omb_Lexing_bounds_failure();
  for (;;) {
    if (static_cast<unsigned>(s) >= static_cast<unsigned>(t.num_states)) Omb_Lexing_bounds_failure();
    const int base = t.lex_base[s];
    if (base < 0) {
      lb->lex_curr_pos = curr;
      return -base - 1;
    }
    if (t.lex_skip_of) {
      // A run of bytes that loop on this state costs one lookup each; the
      // match recorded below is the one the run would have recorded last.
      const int k = t.lex_skip_of[s];
      if (k >= 0) {
        if (k >= t.num_skip) Omb_Lexing_bounds_failure();
        const unsigned char *stop = t.lex_skip + 256 * k;
        while (curr < len && !stop[buf[curr]]) ++curr;
      }
    }
    const int bt = t.lex_backtrk[s];
    if (bt >= 0) {
      lb->lex_last_pos = curr;
      lb->lex_last_action = bt;
    }
    int c;
    if (curr < len) {
      c = buf[curr++];
    } else if (!lb->lex_eof_reached) {
      lb->lex_curr_pos = curr;
      return -s - 1;
    } else {
      c = 256;
    }
    const unsigned at = static_cast<unsigned>(base + c);
    if (at >= static_cast<unsigned>(t.num_entries)) Omb_Lexing_bounds_failure();
    const int next = t.lex_check[at] == s ? t.lex_trans[at] : t.lex_default[s];
    if (next < 0) {
      lb->lex_curr_pos = lb->lex_last_pos;
      if (lb->lex_last_action == -1) Omb_Lexing_empty_token();
      return lb->lex_last_action;
    }
    // A move on end of input forgets that it was reached, so that reading at
    // the end of the window asks the refill function again.
    if (c == 256) lb->lex_eof_reached = false;
    s = next;
  }
}

// The same automaton in dense form, for the engine that the generated rule
// procedures inline: every byte maps to a class (end of input has a class of
// its own, which no byte shares), and every state has a full row indexed by class.
struct Omb_Lexing_state_info {
  short action;   // a pure action state: its rule; else -1
  short accept;   // the rule accepted in this state, or -1
  short stop;     // index of the stop set in `stops`, or -1: outside it the state loops
  short special;  // nonzero when any of the three above applies
};
struct Omb_Lexing_dense_tables {
  const unsigned char *classes;  // 256: the class of each byte
  int eof_class;                 // the class of end of input
  int shift;                     // a state's row starts at state << shift
  const short *next;             // next state by row and class, -1 where the match ends
  const Omb_Lexing_state_info *states;
  int num_states;
  const unsigned char *stops;  // 256-byte stop sets: 1 for a byte that leaves the state
  int num_stops;
};

// Omb_Lexing_engine over the dense form: the same results and the same
// effects on lb, with the scan state kept in locals and written back once
// per call. Each stop set lets a run of looping bytes go by one test each.
inline int Omb_Lexing_dense_engine(const Omb_Lexing_dense_tables &t, int s, lexbuf_t lb) {
  int curr = lb->lex_curr_pos;
  const int len = lb->lex_buffer_len;
  int last_pos, last_act;
  if (s >= 0) {
    lb->lex_start_pos = lb->lex_last_pos = last_pos = curr;
    lb->lex_last_action = last_act = -1;
  } else {
    s = ~s;
    last_pos = lb->lex_last_pos;
    last_act = lb->lex_last_action;
  }
  if (static_cast<unsigned>(s) >= static_cast<unsigned>(t.num_states)) Omb_Lexing_bounds_failure();
  const unsigned char *buf = reinterpret_cast<const unsigned char *>(lb->lex_buffer.curr);
  if (len > 0 && (buf == nullptr || lb->lex_buffer.curr < lb->lex_buffer.base ||
                  lb->lex_buffer.last_plus_one - lb->lex_buffer.curr < len))
    Omb_Lexing_bounds_failure();
  for (;;) {
    const Omb_Lexing_state_info info = t.states[s];
    if (info.special) {
      if (info.action >= 0) {
        lb->lex_curr_pos = curr;
        lb->lex_last_pos = last_pos;
        lb->lex_last_action = last_act;
        return info.action;
      }
      if (info.stop >= 0) {
        const unsigned char *stop = t.stops + 256 * info.stop;
        while (curr < len && !stop[buf[curr]]) ++curr;
      }
      if (info.accept >= 0) {
        last_pos = curr;
        last_act = info.accept;
      }
    }
    int k;
    if (curr < len) {
      k = t.classes[buf[curr++]];
    } else if (!lb->lex_eof_reached) {
      lb->lex_curr_pos = curr;
      lb->lex_last_pos = last_pos;
      lb->lex_last_action = last_act;
      return ~s;
    } else {
      k = t.eof_class;
    }
    const int next = t.next[(s << t.shift) + k];
    if (next < 0) {
      lb->lex_curr_pos = lb->lex_last_pos = last_pos;
      lb->lex_last_action = last_act;
      if (last_act == -1) Omb_Lexing_empty_token();
      return last_act;
    }
    if (k == t.eof_class) lb->lex_eof_reached = false;
    s = next;
  }
}

// ---------------------------------------------------------------------------
// Template definitions

namespace omb_lexing_detail {
template <class S>
struct typed_reader {
  int (*read)(string_t, int, S *);
  S *state;
};
template <class S>
int call_typed(string_t buffer, int n, void *env) {
  auto *r = static_cast<typed_reader<S> *>(env);
  return r->read(buffer, n, r->state);
}
}  // namespace omb_lexing_detail

template <class S>
lexbuf_t Omb_Lexing_from_function(int (*read)(string_t, int, S *), S *state) {
  auto *r = Omb_new<omb_lexing_detail::typed_reader<S>>(read, state);
  return Omb_Lexing_from_function(&omb_lexing_detail::call_typed<S>, static_cast<void *>(r));
}
