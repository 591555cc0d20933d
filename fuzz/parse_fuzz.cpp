// Fuzz target: the parser over arbitrary bytes, as a preprocessed file that starts with a line marker.
//
// The input is written after the marker # 1 "in.omb" to a scratch file, which
// is parsed the way the documentation tool parses it (lexer reset, the whole
// file, lexer reset), with diagnostics rendered through the file's line
// markers. Every declaration parsed is then laid out by the tree printer.
// The parse may end only with the exceptions the parser and the binder
// name: an aborting rule, a stack overflow, an unknown namespace.
#include <string>

#include "absynpp.h"
#include "binding.h"
#include "dict.h"
#include "file.h"
#include "fuzz_support.h"
#include "lex.h"
#include "parse.h"
#include "parse_decl.h"
#include "pp.h"
#include "run.h"
#include "warn.h"

namespace {
std::string path;
string_t path_string;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
  // Tree walks recurse once per level of nesting: the tool's stack size.
  omb_fuzz_use_large_stack(*argv);
  omb_fuzz_init();
  path = omb_fuzz_dir() + "/in.omp";
  path_string = omb_fuzz_string(path);
  // The documentation tool's printer settings.
  Omb_PP_tex_output = 1;
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  Omb_Absynpp_print_for_ombdoc = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  omb_fuzz_write(path, "# 1 \"in.omb\"\n", data, size);
  // Each input is a run of its own: the memo tables, counters and line
  // records of the one before are dropped.
  Omb_Run_reset();
  Omb_Warn_reset(path_string);
  file_t f = Omb_fopen(path_string, Omb_lit("r"));
  if (f == nullptr) omb_fuzz_finding("cannot open the scratch file " + path);
  list_t<decl_t> decls = nullptr;
  omb_fuzz_guard<Omb_Parse_Exit, Omb_Yystack_overflow, Omb_Binding_BindingError, Omb_Dict_Absent>("parser", [&] {
    Omb_Lex_lex_init(1);
    decls = Omb_Parse_parse_file(f);
  });
  Omb_Lex_lex_init(1);
  Omb_fclose(f);
  omb_fuzz_guard<>("printer", [&] {
    for (list_t<decl_t> l = decls; l; l = l->tl) Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(l->hd), 50);
  });
  return 0;
}
