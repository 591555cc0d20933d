// Fuzz target: the checking stages' driver over one preprocessed file, from parsing to the C it prints.
//
// The input is preprocessed text (the seed corpus is the checking and run
// cases, passed once through the stand-in preprocessor), written after the
// marker # 1 "in.omb" to a scratch file. It is parsed as ombfront parses it,
// and the later stages run in ombfront's order while no error is reported:
// binding, current-region instantiation, type checking, jump and flow
// analysis, check insertion with the verification-condition generator,
// translation to C; the C is then printed. Every input starts from a clean
// run (Omb_Run_reset).
//
// The parse may end with the exceptions the parser and the binder name, and
// binding with its error on an unknown namespace. An internal error is an
// accepted end only after an error was reported, or when it names a part not
// built yet; any other exception leaving a stage is a finding.
//
// With OMB_FUZZ_C_DIR set, the C of each input that had no error is also
// written there, as <n>.c beside the input as <n>.omp, for a later syntax
// check by a C compiler.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "absynpp.h"
#include "binder.h"
#include "binding.h"
#include "currgn.h"
#include "dict.h"
#include "file.h"
#include "flags.h"
#include "fuzz_support.h"
#include "insert_checks.h"
#include "jumpanalysis.h"
#include "lex.h"
#include "newcontrolflow.h"
#include "parse.h"
#include "parse_decl.h"
#include "run.h"
#include "tc.h"
#include "tcenv.h"
#include "toc.h"
#include "warn.h"

namespace {
std::string path;
string_t path_string;
const char *c_dir = nullptr;
unsigned c_count = 0;
const std::uint8_t *current_data = nullptr;
std::size_t current_size = 0;

jump_tables_t tables = nullptr;

void bind(list_t<decl_t> *decls) {
  try {
    Omb_Binding_resolve_all(*decls);
  } catch (const Omb_Binding_BindingError &) {
    // Reported where it was met; the run stops there.
  }
}
void current_region(list_t<decl_t> *decls) { Omb_CurRgn_adjust_all(*decls); }
void type_check(list_t<decl_t> *decls) { Omb_Tc_tc(Omb_Tcenv_tc_init(), true, *decls); }
void flow_analysis(list_t<decl_t> *decls) {
  tables = Omb_JumpAnalysis_jump_analysis(*decls);
  if (Omb_Warn_error_p()) return;
  Omb_NewControlFlow_cf_check(tables, *decls);
}
void insert_checks(list_t<decl_t> *decls) {
  Omb_InsertChecks_insert_checks(*decls, tables, Omb_InsertChecks_run_vcgen);
}
void translate(list_t<decl_t> *decls) { *decls = Omb_Toc_toc(tables->pop_tables, *decls); }

struct Stage {
  const char *name;
  void (*run)(list_t<decl_t> *decls);
};
const Stage stages[] = {
    {"binding", bind},
    {"current-region instantiation", current_region},
    {"type checking", type_check},
    {"flow analysis", flow_analysis},
    {"check insertion", insert_checks},
    {"translation to C", translate},
};

// Runs one stage; false when the input ends there, as an accepted end.
bool run_stage(const char *name, void (*run)(list_t<decl_t> *), list_t<decl_t> *decls) {
  try {
    run(decls);
    Omb_Warn_flush_warnings();
    return true;
  } catch (const Omb_Core_Impossible &e) {
    if (Omb_Warn_error_p()) return false;
    omb_fuzz_finding(std::string(name) + ": internal error with no error reported before it: " + omb_fuzz_describe(e));
  } catch (const Omb_Exn &e) {
    omb_fuzz_finding(std::string(name) + ": " + omb_fuzz_describe(e));
  } catch (const std::bad_alloc &) {
    omb_fuzz_finding(std::string(name) + ": out of memory");
  } catch (const std::exception &e) {
    omb_fuzz_finding(std::string(name) + ": C++ exception " + e.what());
  } catch (...) {
    omb_fuzz_finding(std::string(name) + ": an exception of unknown type");
  }
}

void print_c(list_t<decl_t> decls) {
  Omb_Absynpp_set_params(&Omb_Absynpp_c_params_r);
  omb_fuzz_guard<>("printing the C", [&] {
    Omb_fprintf(Omb_stdout, Omb_lit("#include \"ombrt.h\"\n"));
    Omb_Absynpp_decllist2file(decls, Omb_stdout);
    Omb_fflush(Omb_stdout);
    if (c_dir == nullptr) return;
    std::string base = std::string(c_dir) + "/" + std::to_string(c_count++);
    omb_fuzz_write(base + ".omp", "", current_data, current_size);
    std::string out = base + ".c";
    file_t f = Omb_fopen(omb_fuzz_string(out), Omb_lit("w"));
    if (f == nullptr) omb_fuzz_finding("cannot write " + out);
    Omb_fprintf(f, Omb_lit("#include \"ombrt.h\"\n"));
    Omb_Absynpp_decllist2file(decls, f);
    Omb_fclose(f);
  });
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
  // Tree walks recurse once per level of nesting: the tool's stack size.
  omb_fuzz_use_large_stack(*argv);
  omb_fuzz_init();
  path = omb_fuzz_dir() + "/in.omp";
  path_string = omb_fuzz_string(path);
  c_dir = std::getenv("OMB_FUZZ_C_DIR");
  if (std::getenv("OMB_FUZZ_VERBOSE") == nullptr && std::freopen("/dev/null", "w", stdout) == nullptr)
    omb_fuzz_finding("cannot send standard output to /dev/null");
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  omb_fuzz_write(path, "# 1 \"in.omb\"\n", data, size);
  current_data = data;
  current_size = size;
  Omb_Run_reset();
  Omb_Warn_reset(path_string);
  tables = nullptr;
  file_t f = Omb_fopen(path_string, Omb_lit("r"));
  if (f == nullptr) omb_fuzz_finding("cannot open the scratch file " + path);
  list_t<decl_t> decls = nullptr;
  const char *stopped =
      omb_fuzz_guard<Omb_Parse_Exit, Omb_Yystack_overflow, Omb_Binding_BindingError, Omb_Dict_Absent>("parser", [&] {
        Omb_Lex_lex_init(1);
        decls = Omb_Parse_parse_file(f);
      });
  Omb_Lex_lex_init(1);
  Omb_fclose(f);
  Omb_Warn_flush_warnings();
  if (stopped != nullptr) return 0;
  for (const Stage &s : stages) {
    if (Omb_Warn_error_p()) return 0;
    if (!run_stage(s.name, s.run, &decls)) return 0;
  }
  if (!Omb_Warn_error_p()) print_c(decls);
  return 0;
}
