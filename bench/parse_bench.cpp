// Parser benchmark: the driver over a scripted stream of about a million tokens of declarations, function bodies and nested expressions.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "lex.h"
#include "parse.h"

namespace {

// Codes of the tokens used (the lexer's codes).
constexpr int INT = 266, RETURN = 291, IF = 282, IDENTIFIER = 387, INTEGER_CONSTANT = 388;

// The script is filled once and then only read; pos is the cursor that from_array advances and
// each iteration rewinds.
std::vector<int> tokens;
std::size_t pos = 0;

// The library may call a benchmark function several times while it settles the iteration count, so
// a filled script is kept instead of being extended.
void make_tokens() {
  if (!tokens.empty()) return;
  // One round appends 14 + 32 = 46 tokens and the size is tested only between rounds, so the
  // script ends on a complete function: 21,740 rounds give 1,000,040 tokens.
  while (tokens.size() < 1000000) {
    // int x;  int y = (a + 1) * b;
    for (int t : std::initializer_list<int>{INT, IDENTIFIER, ';', INT, IDENTIFIER, '=', '(', IDENTIFIER, '+',
                                            INTEGER_CONSTANT, ')', '*', IDENTIFIER, ';'})
      tokens.push_back(t);
    // f(int a) { int z = a; if (z) return f(z - 1, a[2]); return 0; }
    for (int t : std::initializer_list<int>{IDENTIFIER,
                                            '(',
                                            INT,
                                            IDENTIFIER,
                                            ')',
                                            '{',
                                            INT,
                                            IDENTIFIER,
                                            '=',
                                            IDENTIFIER,
                                            ';',
                                            IF,
                                            '(',
                                            IDENTIFIER,
                                            ')',
                                            RETURN,
                                            IDENTIFIER,
                                            '(',
                                            IDENTIFIER,
                                            '-',
                                            INTEGER_CONSTANT,
                                            ',',
                                            IDENTIFIER,
                                            '[',
                                            INTEGER_CONSTANT,
                                            ']',
                                            ')',
                                            ';',
                                            RETURN,
                                            INTEGER_CONSTANT,
                                            ';',
                                            '}'})
      tokens.push_back(t);
  }
}

// Identifiers and constants carry the values the lexer would give them.
int from_array(lexbuf_t, YYSTYPE *yylval, YYLTYPE *yylloc) {
  // Made on the first call and shared by every identifier, so the allocation is not repeated for
  // each token. It needs the runtime to be initialised by then.
  static string_t *name = Omb_new<string_t>(Omb_lit("x"));
  yylloc->first_line = static_cast<int>(pos) + 1;
  yylloc->last_line = static_cast<int>(pos) + 2;
  // Zero is the end-of-input code. The cursor stays put, so asking again gives zero again.
  if (pos >= tokens.size()) return 0;
  int t = tokens[pos++];
  if (t == IDENTIFIER) {
    // The string goes both into the lexer's global and into the semantic value, so the two agree
    // for this token.
    Omb_Lex_token_string = *name;
    *yylval = Omb_String_tok(Omb_Lex_token_string);
  } else if (t == INTEGER_CONSTANT) {
    // Every constant has the value 1, whatever number the sample text in make_tokens shows.
    Omb_Lex_token_int = Omb_Absyn_Int_c(Omb_Absyn_None, 1);
    *yylval = Omb_Int_tok(Omb_Lex_token_int);
  }
  // Keywords and punctuation arrive here with yylval untouched; their code is all they carry.
  return t;
}

void BM_ParseTokens(benchmark::State &state) {
  // BENCHMARK_MAIN supplies main, so the runtime is set up here, ahead of the first allocation in
  // from_array.
  Omb_Runtime_init();
  make_tokens();
  for (auto _ : state) {
    // Without the rewind, every iteration after the first would meet the end of input at once and
    // time an empty parse.
    pos = 0;
    Omb_Lex_lex_init(1);
    // Declared inside the loop, so each parse gets its own region scope, and leaving that scope
    // counts towards the measured time.
    Omb_Region_scope yyr;
    // The lexer buffer can be null because from_array ignores that parameter.
    int r = Omb_Parse_yyparse_from(yyr, nullptr, from_array);
    if (r != 0) state.SkipWithError("the token stream did not parse");
    benchmark::DoNotOptimize(r);
  }
  // Items are tokens, so the reported rate is tokens per second.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(tokens.size()));
}
BENCHMARK(BM_ParseTokens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
