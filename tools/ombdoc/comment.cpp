// Documentation-comment scanner: runs the generated automaton and cuts each comment out of its match.
#include "comment.h"

#include <cstring>

#include "comment_lex.h"

namespace {

// The match without its first `open` and last two characters, NUL-terminated.
string_t inner_text(lexbuf_t lb, int open) {
  int start = lb->lex_start_pos + open, end = lb->lex_curr_pos - 2;
  int n = end - start;
  string_t s = Omb_Core_new_string(static_cast<unsigned>(n + 1));
  // One bounds check for the whole match, then one copy.
  const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (len > 0) std::memcpy(s.curr, (lb->lex_buffer + start).check(len), len);
  return s;
}

comment_at_t found(lexbuf_t lb, int kind, int open) {
  comment_t c = Omb_new<Omb_Comment>(kind, inner_text(lb, open));
  return Omb_new<Omb_Core_pair<int, comment_t>>(Omb_Lexing_lexeme_start(lb), c);
}

// A byte that is no '/' starts no comment, so the skipping rule would take
// each one alone: the bytes before the next '/' in the window go at once.
void skip_to_slash(lexbuf_t lb) {
  const int from = lb->lex_curr_pos, len = lb->lex_buffer_len;
  if (from >= len || lb->lex_buffer.size() < static_cast<std::size_t>(len)) return;
  const char *buf = lb->lex_buffer.curr;
  const void *slash = std::memchr(buf + from, '/', static_cast<std::size_t>(len - from));
  lb->lex_curr_pos = slash ? static_cast<int>(static_cast<const char *>(slash) - buf) : len;
}

}  // namespace

comment_at_t Omb_token_rec(lexbuf_t lb, int state) {
  // Skipped bytes loop here rather than recurse, so long files need no stack.
  for (;;) {
    switch (Omb_token_rule(lb, state)) {
      case Omb_token_rule_free: return found(lb, 1, 5);
      case Omb_token_rule_attached: return found(lb, 0, 4);
      case Omb_token_rule_end: return nullptr;
      case Omb_token_rule_skip:
        skip_to_slash(lb);
        state = Omb_token_start;
        break;
      default: throw Omb_Core_Impossible(Omb_lit("comment scanner: unknown rule"));
    }
  }
}

comment_at_t Omb_token(lexbuf_t lb) { return Omb_token_rec(lb, Omb_token_start); }
