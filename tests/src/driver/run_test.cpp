// Run-wide reset: a run of every stage repeated after the reset gives what the first gave, and the settings stay.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "absynpp.h"
#include "binder.h"
#include "child.h"
#include "currgn.h"
#include "file.h"
#include "flags.h"
#include "helpers.h"
#include "insert_checks.h"
#include "jumpanalysis.h"
#include "kinds.h"
#include "lex.h"
#include "newcontrolflow.h"
#include "parse.h"
#include "pp.h"
#include "run.h"
#include "tc.h"
#include "tcenv.h"
#include "tcutil.h"
#include "toc.h"
#include "warn.h"

namespace {

// A program whose print shows fresh names (inferred pointer qualifiers and
// bounds), with an anonymous enum and a declaration with an error.
const char program[] =
    "int *p;\n"
    "enum { A, B } e;\n"
    "struct s { int *q; };\n"
    "T bad;\n";

struct Outcome {
  std::string print;
  int errors;
};

// One run over the program: parsed as a fresh file, printed with the checker's
// parameters, the errors counted.
Outcome run_once(const std::string &path) {
  string_t name = cstr(path);
  Omb_Warn_reset(name);
  Omb_Lex_lex_init(1);
  file_t f = Omb_fopen(name, Omb_lit("r"));
  list_t<decl_t> ds = Omb_Parse_parse_file(f);
  Omb_fclose(f);
  Outcome r{"", Omb_Warn_num_errors};
  for (; ds; ds = ds->tl) r.print += S(Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(ds->hd), 72)) + "\n";
  return r;
}

TEST(Run, ARunAfterTheResetGivesWhatTheFirstGave) {
  std::string path = temp_dir() + "/in.omp";
  write_file(path, std::string("# 1 \"x.omb\"\n") + program);
  ChildResult c = run_in_child([&] {
    Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
    Omb_Run_reset();
    Outcome first = run_once(path);
    Outcome second = run_once(path);
    Omb_Run_reset();
    Outcome third = run_once(path);
    std::fputs((first.print + "--\n" + second.print + "--\n" + third.print).c_str(), stdout);
    std::printf("errors %d %d %d\n", first.errors, second.errors, third.errors);
    return 0;
  });
  ASSERT_EQ(c.status, 0) << c.err;
  std::string out = c.out;
  std::size_t a = out.find("--\n"), b = out.find("--\n", a + 3), e = out.find("errors ");
  ASSERT_NE(e, std::string::npos) << out;
  std::string first = out.substr(0, a), second = out.substr(a + 3, b - a - 3), third = out.substr(b + 3, e - b - 3);
  EXPECT_NE(first.find("`EQ"), std::string::npos) << "the print shows fresh qualifier variables: " << first;
  EXPECT_NE(second, first) << "without the reset a second run goes on numbering";
  EXPECT_EQ(third, first) << "after the reset the numbering starts again";
  EXPECT_EQ(out.substr(e), "errors 1 2 1\n") << "the error count starts again after the reset";
}

// One run of every stage over the preprocessed file at path, as the checking stages' driver
// runs them: parse, bind, instantiate the current region, type check, jump
// and flow analysis, check insertion with the generator, translation to C and
// the C's print, the queued warnings flushed after each stage. The C goes to
// standard output, the diagnostics (with the check statistics) to standard
// error, each run ended by a line "==" on both.
void run_every_stage(const std::string &path) {
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  string_t name = cstr(path);
  Omb_Warn_reset(name);
  Omb_Lex_lex_init(1);
  file_t f = Omb_fopen(name, Omb_lit("r"));
  list_t<decl_t> ds = Omb_Parse_parse_file(f);
  Omb_fclose(f);
  Omb_Lex_lex_init(1);
  Omb_Warn_flush_warnings();
  Omb_Binding_resolve_all(ds);
  Omb_CurRgn_adjust_all(ds);
  Omb_Tc_tc(Omb_Tcenv_tc_init(), true, ds);
  Omb_Warn_flush_warnings();
  jump_tables_t tables = Omb_JumpAnalysis_jump_analysis(ds);
  Omb_NewControlFlow_cf_check(tables, ds);
  Omb_Warn_flush_warnings();
  Omb_InsertChecks_insert_checks(ds, tables, 1);
  Omb_Warn_flush_warnings();
  list_t<decl_t> c = Omb_Toc_toc(tables->pop_tables, ds);
  Omb_Warn_flush_warnings();
  Omb_Absynpp_set_params(&Omb_Absynpp_c_params_r);
  Omb_Absynpp_decllist2file(c, Omb_stdout);
  Omb_fprintf(Omb_stdout, Omb_lit("==\n"));
  Omb_fflush(Omb_stdout);
  Omb_fprintf(Omb_stderr, Omb_lit("==\n"));
  Omb_fflush(Omb_stderr);
}

// The parts of a child's output, each ended by a line "==".
std::vector<std::string> runs_of(const std::string &out) {
  std::vector<std::string> runs;
  for (std::size_t at = 0, end; (end = out.find("==\n", at)) != std::string::npos; at = end + 3)
    runs.push_back(out.substr(at, end - at));
  return runs;
}

// Whole programs that reach translation without an error, between them
// using every stage's run state: fresh type, qualifier and constraint
// variables, warnings that name them, the current region, automatic
// aliases, clauses and the generator's summaries, check counters, the
// C-interface merge, and translation's temporaries, labels and tuple types.
TEST(Run, EveryStageRunTwiceAfterTheResetGivesTheSameCAndDiagnostics) {
  const char *const programs[] = {
      "check/programs/exceptions",        "check/programs/hash_map",       "check/programs/interpreter",
      "check/programs/linked_list",       "check/programs/region_buffers", "check/programs/unique_cells",
      "check/checks/generator_decisions", "check/cifc/merge_kinds",        "check/decl/undeclared_by_value",
  };
  int differ_without_reset = 0;
  for (const char *name : programs) {
    const std::string path = temp_dir() + "/in.omp";
    write_file(path, "# 1 \"x.omb\"\n" + read_file(std::string(OMB_SOURCE_DIR "/tests/cases/") + name + ".omb"));
    ChildResult c = run_in_child([&] {
      Omb_Flags_verbose = 1;
      for (int run = 0; run < 2; ++run) {
        Omb_Run_reset();
        run_every_stage(path);
      }
      // And once more without the reset, to see that the runs have state to reset.
      run_every_stage(path);
      return 0;
    });
    ASSERT_EQ(c.status, 0) << name << ": a stage failed:\n" << c.err;
    std::vector<std::string> out = runs_of(c.out), err = runs_of(c.err);
    ASSERT_EQ(out.size(), 3u) << name << ": " << c.out;
    ASSERT_EQ(err.size(), 3u) << name << ": " << c.err;
    EXPECT_FALSE(out[0].empty()) << name << ": the first run printed no C";
    EXPECT_NE(err[0].find("INSERT CHECKS"), std::string::npos) << name << ": no check statistics:\n" << err[0];
    EXPECT_EQ(out[1], out[0]) << name << ": the C of the run after the reset differs";
    EXPECT_EQ(err[1], err[0]) << name << ": the diagnostics of the run after the reset differ";
    if (out[2] != out[0] || err[2] != err[0]) ++differ_without_reset;
  }
  EXPECT_GT(differ_without_reset, 0) << "no program shows what the reset puts back";
}

TEST(Run, TheResetRemakesThePunctuationAndLineBreaksInTheCurrentForm) {
  Omb_Run_reset();
  EXPECT_EQ(S(Omb_PP_string_of_doc(Omb_Absynpp_lb(), 72)), "{");
  EXPECT_EQ(S(Omb_PP_nlblanks(2)), "\n  ");
  Omb_PP_tex_output = 1;
  EXPECT_EQ(S(Omb_PP_string_of_doc(Omb_Absynpp_lb(), 72)), "{") << "kept from the first use until the reset";
  Omb_Run_reset();
  EXPECT_EQ(Omb_PP_tex_output, 1) << "the output form is a setting and stays";
  EXPECT_EQ(S(Omb_PP_string_of_doc(Omb_Absynpp_lb(), 72)), "{\\lb}");
  EXPECT_EQ(S(Omb_PP_nlblanks(2)), "\\\\\n~~");
  Omb_PP_tex_output = 0;
  Omb_Run_reset();
  EXPECT_EQ(S(Omb_PP_string_of_doc(Omb_Absynpp_lb(), 72)), "{");
}

// Type variables are told apart by name and identity, and identities start
// again after the reset; the current-region variable of the run before must
// not be taken for a variable of the next one that gets its identity.
TEST(Run, NoNewVariableIsTakenForTheCurrentRegionOfTheRunBefore) {
  Omb_Run_reset();
  Omb_CurRgn_curr_rgn_tvar();
  Omb_Run_reset();
  tvar_t other = Omb_new<Omb_Absyn_Tvar>(V("`C"), Omb_Tcutil_new_tvar_id(), Omb_Kinds_kind_to_bound(Omb_Kinds_ek),
                                         static_cast<type_opt_t>(nullptr));
  EXPECT_FALSE(Omb_CurRgn_is_curr_rgn(other));
  tvar_t curr = Omb_CurRgn_curr_rgn_tvar();
  EXPECT_TRUE(Omb_CurRgn_is_curr_rgn(curr));
  EXPECT_NE(Omb_Absyn_tvar_cmp(other, curr), 0);
}

TEST(Run, SettingsStayAndCountsAndQueuesGo) {
  Omb_Warn_max_errors = 4;
  Omb_Warn_num_errors = 3;
  Omb_Warn_error_b = 1;
  Omb_Warn_first_error = 0;
  Omb_Warn_warning_msgs = L({Omb_new<string_t>(Omb_lit("w"))});
  Omb_Warn_warning_segs = L({seg_t{0}});
  Omb_Lex_linenumber = 40;
  Omb_Run_reset();
  EXPECT_EQ(Omb_Warn_max_errors, 4);
  EXPECT_EQ(Omb_Warn_num_errors, 0);
  EXPECT_FALSE(Omb_Warn_error_p());
  EXPECT_EQ(Omb_Warn_first_error, 1);
  EXPECT_EQ(Omb_Warn_warning_msgs, nullptr);
  EXPECT_EQ(Omb_Warn_warning_segs, nullptr);
  EXPECT_EQ(Omb_Lex_linenumber, 1);
  Omb_Warn_max_errors = 10;
}

}  // namespace
