// Lexer regressions: inputs found by fuzzing the token scanner that once broke it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "lex.h"
#include "parse_tab.h"
#include "warn.h"

namespace {

string_t text(const std::string &s) {
  string_t c = Omb_Core_new_string(static_cast<unsigned>(s.size() + 1));
  if (!s.empty()) std::memcpy(c.curr, s.data(), s.size());
  return c;
}

// Scans s to its end as the parser would pull it, with fresh line records;
// the line number reached.
int scan_to_end(const std::string &s) {
  int saved = Omb_Warn_print_warnings;
  Omb_Warn_print_warnings = 0;
  Omb_Lex_pos_init();
  Omb_Lex_lex_init(1);
  lexbuf_t lb = Omb_Lexing_from_string(text(s));
  YYSTYPE value;
  YYLTYPE loc{};
  for (std::size_t i = 0; i <= s.size() + 1; ++i)
    if (Omb_yylex(lb, &value, &loc) == -1 && static_cast<std::size_t>(Omb_Lexing_lexeme_end(lb)) >= s.size()) break;
  Omb_Warn_print_warnings = saved;
  return Omb_Lex_linenumber;
}

TEST(LexRegress, LineNumbersCountOnPastTheLargestMarkerWithoutOverflow) {
  struct Case {
    const char *in;
    int want;
  };
  const Case cases[] = {
      {"# 2147483647 \"a.omb\"\nint x;\n", INT_MIN},     // a line end after the largest marker
      {"# 2147483647 \"a.omb\"\n#pragma p\n", INT_MIN},  // a directive that is no marker counts a line
      {"# 2147483647\n// c\n", INT_MIN},                 // a marker without a name
      {"# 2147483646 \"a.omb\"\n\n\n", INT_MIN},
      {"# 2147483647 \"a.omb\"\n/* a\nb */\n", INT_MIN + 1},  // a line end inside a comment, one after it
  };
  for (const Case &c : cases) EXPECT_EQ(scan_to_end(c.in), c.want) << c.in;
}

TEST(LexRegress, FoundInputWithAnOutOfRangeMarkerScansToItsEnd) {
  // The fuzzer's input: a marker whose number does not fit an int, then
  // further markers and bytes from 0x80 up.
  const unsigned char found[] = {0x30, 0x2b, 0x70, 0x23, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33,
                                 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33,
                                 0x33, 0x33, 0x33, 0x33, 0x39, 0xe8, 0x0a, 0x01, 0x75, 0x22, 0xff,
                                 0x60, 0x66, 0x4a, 0x4a, 0x4a, 0x33, 0x39, 0xe8, 0x0a, 0x01, 0x75};
  std::string s(reinterpret_cast<const char *>(found), sizeof found);
  EXPECT_NO_THROW(scan_to_end("# 1 \"fuzz.omb\"\n" + s));
}

}  // namespace
