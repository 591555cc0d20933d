// Parsing a program text in the test's own process.
#include "program.h"

#include "child.h"
#include "file.h"
#include "lex.h"
#include "parse.h"
#include "string.h"
#include "warn.h"

list_t<decl_t> parse_preprocessed(const std::string &path) {
  // Copies the name, since path's buffer may go while the declarations live on. The warning reset
  // and the lexer's start come before the parse, so that it does not begin in an earlier text's
  // state.
  string_t name = Omb_strdup(Omb_cstring(path.c_str()));
  Omb_Warn_reset(name);
  Omb_Lex_lex_init(1);
  file_t f = Omb_fopen(name, Omb_lit("r"));
  list_t<decl_t> ds = Omb_Parse_parse_file(f);
  Omb_fclose(f);
  return ds;
}

list_t<decl_t> parse_program(const std::string &text) {
  std::string path = temp_dir() + "/parsed.omp";
  write_file(path, "# 1 \"x.omb\"\n" + text);
  return parse_preprocessed(path);
}
