// Fuzz target: the token scanner over arbitrary bytes, read in chunks whose size the input chooses.
//
// Every input is scanned twice, in chunks of 4096 bytes (as files are read)
// and in chunks of a size taken from the input's first byte; the two token
// streams, with their offsets and texts, must be the same. The scan must end
// within one token per byte, and the only exception it may raise is the
// binder's for a qualified name whose namespace does not exist.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "binding.h"
#include "fuzz_support.h"
#include "lex.h"
#include "parse_tab.h"
#include "run.h"
#include "warn.h"

namespace {

struct Token {
  int code, start, end;
  std::string text;  // the string value of literals and names
  bool operator==(const Token &) const = default;
};

std::string text_of(string_t s) {
  std::size_t n = s.size();
  const char *p = s.curr;
  return p ? std::string(p, strnlen(p, n)) : std::string();
}

std::vector<Token> scan(const std::uint8_t *data, std::size_t size, std::size_t chunk) {
  std::vector<Token> out;
  // Each scan is a run of its own, so that both scans start alike.
  Omb_Run_reset();
  Omb_Lex_lex_init(1);
  // Preprocessed text starts with a line marker; line ends need its record.
  Omb_Lex_process_directive(Omb_lit("# 1 \"fuzz.omb\"\n"));
  omb_fuzz_reader r{data, size, 0, chunk};
  lexbuf_t lb = Omb_Lexing_from_function(omb_fuzz_read_chunk, &r);
  const char *raised = omb_fuzz_guard<Omb_Binding_BindingError>("scanner", [&] {
    YYSTYPE value;
    YYLTYPE loc{};
    for (std::size_t i = 0;; ++i) {
      if (i > size + 2) omb_fuzz_finding("the scanner goes on returning tokens past the end of its input");
      int code = Omb_yylex(lb, &value, &loc);
      Token t{code, loc.first_line, loc.last_line, {}};
      if (Omb_Lex_has_string_value(code)) t.text = text_of(Omb_Lex_token_string);
      if (t.start < 0 || t.end < t.start || static_cast<std::size_t>(t.end) > size)
        omb_fuzz_finding("a token lies outside the input: code " + std::to_string(code) + " from " +
                         std::to_string(t.start) + " to " + std::to_string(t.end));
      out.push_back(std::move(t));
      // The end-of-input code once every byte has been read; a byte 255
      // gives the same code earlier, and the scan goes on after it.
      if (code == -1 && static_cast<std::size_t>(Omb_Lexing_lexeme_end(lb)) >= size) break;
    }
  });
  if (raised) out.push_back({-1000, 0, 0, raised});
  return out;
}

const std::size_t chunks[] = {4096, 1000, 255, 61, 17, 7, 4095, 2048};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  omb_fuzz_init();
  // Errors are only counted; the parser's target renders their positions.
  Omb_Warn_print_warnings = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::size_t chunk = size ? chunks[data[0] % (sizeof chunks / sizeof chunks[0])] : 4096;
  std::vector<Token> whole = scan(data, size, 4096);
  if (chunk != 4096) {
    std::vector<Token> pieces = scan(data, size, chunk);
    if (pieces != whole) {
      std::size_t i = 0;
      while (i < whole.size() && i < pieces.size() && whole[i] == pieces[i]) ++i;
      omb_fuzz_finding("reading in chunks of " + std::to_string(chunk) + " bytes changes token " + std::to_string(i) +
                       " of the scan");
    }
  }
  return 0;
}
