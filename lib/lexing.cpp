// Lexing: the input buffer of every table-driven lexer, its refill from files or strings, and the table engine.
#include "lexing.h"

#include <climits>
#include <cstring>
#include <vector>

string_t Omb_Lexing_aux_buffer = Omb_lit("");

namespace {

constexpr int window_size = 8192;
constexpr int chunk_size = 4096;

int read_file_state(string_t buffer, int n, void *f) {
  return Omb_Lexing_read_from_file(buffer, n, static_cast<file_t>(f));
}

// The window's first len bytes as a plain pointer, after one bound test.
char *window(lexbuf_t lb, int len) { return lb->lex_buffer.check(static_cast<std::size_t>(len)); }

}  // namespace

void Omb_Lexing_bounds_failure() { throw Omb_Array_bounds(); }

void Omb_Lexing_empty_token() { throw Omb_Lexing_Error(Omb_lit("empty token")); }

lexbuf_t Omb_Lexing_from_function(int (*read)(string_t, int, void *), void *state) {
  auto *reader = Omb_new<Omb_Lexing_function_lexbuf_state>(read, state);
  string_t buffer = Omb_Core_new_string(window_size + 1);
  // The window starts empty: all of its bytes count as lying before the input.
  return Omb_new<Omb_Lexing_lexbuf>(&Omb_Lexing_lex_refill, reader, buffer, window_size, -window_size, window_size,
                                    window_size, window_size, 0, false);
}

lexbuf_t Omb_Lexing_from_file(file_t f) { return Omb_Lexing_from_function(&read_file_state, static_cast<void *>(f)); }

int Omb_Lexing_read_from_file(string_t buffer, int n, file_t f) { return Omb_file_string_read(f, buffer, 0, n); }

// The copy ends at the argument's first NUL, and the buffer length never
// reaches past that copy's NUL: an argument whose bound runs beyond its text
// is scanned up to and including the NUL that ends the text.
lexbuf_t Omb_Lexing_from_string(string_t s) {
  std::size_t bound = s.size();
  std::size_t text = bound ? strnlen(s.curr, bound) : 0;
  std::size_t len = text + 1 < bound ? text + 1 : bound;
  if (len > static_cast<std::size_t>(INT_MAX) - 1) throw Omb_Bad_alloc();
  string_t copy = Omb_Core_new_string(static_cast<unsigned>(text + 1));
  if (text) std::memcpy(copy.curr, s.curr, text);
  return Omb_new<Omb_Lexing_lexbuf>(&Omb_Lexing_set_eof, nullptr, copy, static_cast<int>(len), 0, 0, 0, 0, 0, true);
}

void Omb_Lexing_set_eof(lexbuf_t lb) { lb->lex_eof_reached = true; }

void Omb_Lexing_lex_refill(lexbuf_t lb) {
  if (Omb_Lexing_aux_buffer.size() == 1) Omb_Lexing_aux_buffer = Omb_Core_new_string(chunk_size + 1);
  string_t aux = Omb_Lexing_aux_buffer;
  lexbuf_reader_t reader = lb->refill_state;
  if (reader == nullptr) throw Omb_Null_Exception();
  int room = static_cast<int>(aux.size()) - 1;
  int count = reader->read_fun(aux, room, reader->read_fun_state);
  if (count <= 0) {
    lb->lex_eof_reached = true;
    count = 0;
  }
  if (count > room) throw Omb_Array_bounds();

  int len = lb->lex_buffer_len;
  // A token longer than a chunk: this refill reads on, chunk after chunk,
  // until it has read as much as the token already holds (or the input
  // pauses), so that the token's bytes move a number of times that grows
  // with the logarithm of its length, not with the length itself.
  const int live = lb->lex_start_pos < len ? len - lb->lex_start_pos : 0;
  std::vector<char> more;
  if (count == room && live > room) {
    more.assign(aux.check(static_cast<std::size_t>(count)), aux.check(static_cast<std::size_t>(count)) + count);
    while (static_cast<int>(more.size()) < live) {
      int got = reader->read_fun(aux, room, reader->read_fun_state);
      if (got > room) throw Omb_Array_bounds();
      if (got > 0) more.insert(more.end(), aux.curr, aux.curr + got);
      if (got < room) break;
    }
    count = static_cast<int>(more.size());
  }
  const char *fresh = count == 0 ? nullptr : more.empty() ? aux.check(static_cast<std::size_t>(count)) : more.data();

  // The token's first character would be pushed out of the window: the
  // window doubles (or more, for a long read), its old contents moving to the
  // upper part.
  if (lb->lex_start_pos < count) {
    int bigger_len = len;
    while (bigger_len - len + lb->lex_start_pos < count) {
      if (bigger_len > (INT_MAX - 1) / 2) throw Omb_Bad_alloc();
      bigger_len *= 2;
    }
    const int grow = bigger_len - len;
    string_t bigger = Omb_Core_new_string(static_cast<unsigned>(bigger_len + 1));
    // Only the bytes from the token's start on are live.
    const int from = lb->lex_start_pos < 0 ? 0 : lb->lex_start_pos;
    std::memcpy(bigger.curr + grow + from, window(lb, len) + from, static_cast<std::size_t>(len - from));
    lb->lex_buffer = bigger;
    lb->lex_buffer_len = bigger_len;
    lb->lex_abs_pos -= grow;
    lb->lex_start_pos += grow;
    lb->lex_curr_pos += grow;
    lb->lex_last_pos += grow;
    len = bigger_len;
  }

  // The newest bytes always end at the end of the window; the NUL after it
  // stays. The bytes before the token's start are dead: only the live ones move.
  char *w = window(lb, len + 1);
  const int keep_from = lb->lex_start_pos < count ? count : lb->lex_start_pos;
  if (keep_from < len) std::memmove(w + keep_from - count, w + keep_from, static_cast<std::size_t>(len - keep_from));
  if (count) std::memcpy(w + len - count, fresh, static_cast<std::size_t>(count));
  lb->lex_abs_pos += count;
  lb->lex_start_pos -= count;
  lb->lex_curr_pos -= count;
  lb->lex_last_pos -= count;
}

string_t Omb_Lexing_rlexeme(region_t r, lexbuf_t lb) {
  int n = lb->lex_curr_pos - lb->lex_start_pos;
  if (n < 0) throw Omb_Array_bounds();
  const char *from = (lb->lex_buffer + lb->lex_start_pos).check(static_cast<std::size_t>(n));
  string_t s = Omb_Core_rnew_string(r, static_cast<unsigned>(n) + 1);
  if (n) std::memcpy(s.curr, from, static_cast<std::size_t>(n));
  return s;
}

string_t Omb_Lexing_lexeme(lexbuf_t lb) { return Omb_Lexing_rlexeme(Omb_Core_heap_region, lb); }

char Omb_Lexing_lexeme_char(lexbuf_t lb, int i) { return lb->lex_buffer[lb->lex_start_pos + i]; }

int Omb_Lexing_lexeme_start(lexbuf_t lb) { return lb->lex_abs_pos + lb->lex_start_pos; }

int Omb_Lexing_lexeme_end(lexbuf_t lb) { return lb->lex_abs_pos + lb->lex_curr_pos; }
