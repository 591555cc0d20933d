// Lexer-engine tests: input handed to a buffer in chunks, and every engine call recorded with the buffer it leaves.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "lexing.h"

// Input handed to the buffer at most `chunk` bytes per refill.
struct ChunkedSource {
  std::string text;
  std::size_t at = 0;
  int chunk = 4096;
};
inline int read_chunk(string_t buffer, int n, ChunkedSource *s) {
  int k = std::min({n, s->chunk, static_cast<int>(s->text.size() - s->at)});
  for (int i = 0; i < k; ++i) buffer[i] = s->text[s->at + static_cast<std::size_t>(i)];
  s->at += static_cast<std::size_t>(k);
  return k;
}

// One engine call and what it left in the buffer.
struct EngineStep {
  int result;  // the rule, a complement asking for input, or -1000 for "empty token"
  int start, curr, last, action;
  bool eof;
  bool operator==(const EngineStep &o) const {
    return result == o.result && start == o.start && curr == o.curr && last == o.last && action == o.action &&
           eof == o.eof;
  }
};
inline std::ostream &operator<<(std::ostream &o, const EngineStep &s) {
  return o << "{" << s.result << " start " << s.start << " curr " << s.curr << " last " << s.last << " action "
           << s.action << " eof " << s.eof << "}";
}

// Every call of an engine from a start state, token after token with refills
// over the text in chunks; stops after a token at the end of the text.
template <class Engine>
std::vector<EngineStep> run_engine(Engine engine, int start, const std::string &text, int chunk) {
  ChunkedSource src{text, 0, chunk};
  lexbuf_t lb = Omb_Lexing_from_function(read_chunk, &src);
  std::vector<EngineStep> out;
  for (std::size_t tokens = 0; tokens <= text.size() + 2; ++tokens) {
    int state = start;
    for (;;) {
      int r;
      try {
        r = engine(state, lb);
      } catch (const Omb_Lexing_Error &) {
        r = -1000;
      }
      out.push_back(
          {r, lb->lex_start_pos, lb->lex_curr_pos, lb->lex_last_pos, lb->lex_last_action, lb->lex_eof_reached});
      if (r == -1000) return out;
      if (r >= 0) break;
      lb->refill_buff(lb);
      state = r;
    }
    if (Omb_Lexing_lexeme_start(lb) >= static_cast<int>(text.size())) break;
  }
  return out;
}
