// Parser regressions: inputs found by fuzzing the parser that once broke it, parsed as the documentation tool parses a file.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "child.h"
#include "lex.h"
#include "parse.h"
#include "warn.h"

namespace {

string_t text(const std::string &s) {
  string_t c = Omb_Core_new_string(static_cast<unsigned>(s.size() + 1));
  if (!s.empty()) std::memcpy(c.curr, s.data(), s.size());
  return c;
}

// Parses a preprocessed file holding the marker of in.omb and then src; the
// number of top-level declarations, or the name of the exception raised.
std::string parse(const std::string &src) {
  std::string path = temp_dir() + "/in.omp";
  write_file(path, "# 1 \"in.omb\"\n" + src);
  string_t name = text(path);
  int saved = Omb_Warn_print_warnings;
  Omb_Warn_print_warnings = 0;
  Omb_Lex_pos_init();
  Omb_Warn_reset(name);
  file_t f = Omb_fopen(name, Omb_lit("r"));
  std::string result;
  try {
    Omb_Lex_lex_init(1);
    int n = 0;
    for (list_t<decl_t> l = Omb_Parse_parse_file(f); l; l = l->tl) ++n;
    result = std::to_string(n);
  } catch (const Omb_Exn &e) {
    result = e.name;
  }
  Omb_Lex_lex_init(1);
  Omb_fclose(f);
  Omb_Warn_print_warnings = saved;
  return result;
}

// Error recovery after a `using` or `namespace` opening whose ';' or '{' is
// missing pops the opening's state, but the lexer's directive stack keeps
// the using or namespace that the opening entered; the closing brace of the
// enclosing block once left the wrong kind of directive, and the namespace
// context raised Omb_Core_Impossible ("leaving using as namespace", "leaving
// namespace as using"); the closing brace now discards the stale directive.
TEST(ParseRegress, RecoveryInsideABlockAfterAnUnfinishedOpeningKeepsParsing) {
  const char *cases[] = {
      "namespace N { using N x }\nint after;\n",
      "namespace N { int a; }\nusing N { namespace M x }\nint after;\n",
  };
  for (const char *c : cases) {
    std::string r = parse(c);
    EXPECT_TRUE(!r.empty() && std::isdigit(static_cast<unsigned char>(r[0]))) << c << " raised " << r;
  }
}

// The same openings at file level recover without trouble.
TEST(ParseRegress, RecoveryAfterAnUnfinishedOpeningAtFileLevelKeepsParsing) {
  struct Case {
    const char *in;
  };
  const Case cases[] = {
      {"using N x\nint after;\n"},
      {"namespace N x\nint after;\n"},
  };
  for (const Case &c : cases) EXPECT_NE(parse(c.in), "Impossible") << c.in;
}

}  // namespace
