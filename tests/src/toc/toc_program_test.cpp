// Translation to C of statements, switches, patterns and declarations: small programs checked by the front end, given check annotations by hand, translated, compiled as 32-bit x86 and run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "absynpp.h"
#include "binder.h"
#include "child.h"
#include "currgn.h"
#include "file.h"
#include "helpers.h"
#include "insert_checks.h"
#include "jumpanalysis.h"
#include "lex.h"
#include "parse.h"
#include "run.h"
#include "string.h"
#include "tc.h"
#include "tcenv.h"
#include "tcutil.h"
#include "toc.h"
#include "warn.h"
#include "program.h"

namespace {

// The checks a program's pointer uses get here: fat subscripts keep their
// bounds check, dereferences of possibly null pointers their null check,
// and nothing else is checked.
const Omb_Exn *annotation(exp_t e) {
  // The cases below are tried in order and the first match decides. They read topt, the type
  // recorded on an expression, so this must run after type checking.
  raw_exp_t r = e->r;
  if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(r)) {
    // A subscript whose base has no recorded type counts as not fat and so gets no check; the null
    // test also keeps the type query from being handed a null type.
    bool fat = s->e1->topt != nullptr && Omb_Tcutil_is_fat_pointer_type(s->e1->topt);
    // The cast gives both arms of the conditional one type, pointer to the base Omb_Exn; the same
    // is done for casts further down.
    return fat ? static_cast<const Omb_Exn *>(&Omb_InsertChecks_FatBound_val) : &Omb_InsertChecks_NoCheck_val;
  }
  // The pointer's own type is not consulted, so dereferencing a never-null pointer gets the same
  // annotation as dereferencing one that may be null.
  if (Omb_Absyn_is<Omb_Absyn_Deref_e>(r) || Omb_Absyn_is<Omb_Absyn_AggrArrow_e>(r))
    return &Omb_InsertChecks_NullOnly_val;
  if (Omb_Absyn_is<Omb_Absyn_FnCall_e>(r)) return &Omb_InsertChecks_NoCheck_val;
  // Only pointer arithmetic is meant: s++ on a string pointer gets the null check, while n++ on an
  // int falls through to the end and keeps what it had.
  if ((Omb_Absyn_is<Omb_Absyn_Increment_e>(r) || Omb_Absyn_is<Omb_Absyn_AssignOp_e>(r)) && e->topt != nullptr &&
      Omb_Tcutil_is_pointer_type(e->topt))
    return &Omb_InsertChecks_NullOnly_val;
  // Only pointer-to-pointer casts are decided here, by the coercion stored on the cast. A cast
  // from or to a non-pointer, or one whose operand has no type, fails the inner test and reaches
  // the final return.
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(r))
    if (Omb_Tcutil_is_pointer_type(c->t) && c->e->topt != nullptr && Omb_Tcutil_is_pointer_type(c->e->topt))
      return c->coercion == Omb_Absyn_Coerce_null_check ? static_cast<const Omb_Exn *>(&Omb_InsertChecks_NullOnly_val)
                                                        : &Omb_InsertChecks_NoCheck_val;
  // Every other kind of expression keeps its present annotation, so the walk can assign to each
  // node it is given without losing anything.
  return e->annot;
}
// Visitor callback that overwrites the annotation in place. The first parameter is the visitor's
// environment, which is passed as null and not used.
bool annotate_exp(void *, exp_t e) {
  e->annot = annotation(e);
  return true;
}
bool annotate_stmt(void *, stmt_t) { return true; }

struct Translated {
  // 0 means the C was printed, 1 that the front end reported errors, 2 that translation or
  // printing threw. The default of -1 keeps an unfilled result from passing for a success.
  int status = -1;
  std::string c;    // the emitted C, the run-time header included first
  std::string err;  // diagnostics of the front end
};

// Parses, binds, checks and jump-analyses text as the file x.omb, annotates
// its checks, translates it and prints the C, in a child process.
Translated translate(const std::string &text) {
  // The lambda's return value becomes the status, and what it prints to stdout and stderr becomes
  // the C text and the diagnostics. Running in a child keeps the global state of the passes, such
  // as the printer's parameters, out of the test process and so out of the next program.
  ChildResult r = run_in_child([&] {
    Omb_Run_reset();
    // The passes share one declaration list and work on it in turn: names are resolved before
    // regions are adjusted, and both come before type checking, whose types the annotations need.
    list_t<decl_t> ds = parse_program(text);
    Omb_Binding_resolve_all(ds);
    Omb_CurRgn_adjust_all(ds);
    Omb_Tc_tc(Omb_Tcenv_tc_init(), true, ds);
    Omb_Warn_flush_warnings();
    // Errors are counted rather than thrown, so they must be asked for. Stopping here keeps jump
    // analysis from working on a program that did not type check.
    if (Omb_Warn_error_p()) return 1;
    jump_tables_t tables = Omb_JumpAnalysis_jump_analysis(ds);
    // Asked a second time because jump analysis reports errors of its own, such as a clause that
    // runs off its end where that is not allowed.
    if (Omb_Warn_error_p()) return 1;
    // Only the bodies of top-level function definitions are walked; an initialiser of a global
    // such as calls = 0 keeps its annotations as they are. This has to come before translation,
    // which turns the annotations into checks.
    for (auto *l = ds; l; l = l->tl)
      if (auto *fd = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(l->hd->r))
        Omb_Absyn_visit_stmt(annotate_exp, annotate_stmt, nullptr, fd->fd->body);
    try {
      // The pop tables tell translation how many handler and region frames a jump or return has to
      // pop on its way out.
      list_t<decl_t> c = Omb_Toc_toc(tables->pop_tables, ds);
      // The printer takes its settings from global state, so they must be set before the list is
      // turned into text.
      Omb_Absynpp_set_params(&Omb_Absynpp_c_params_r);
      std::printf("#include \"ombrt.h\"\n%s\n", Omb_Absynpp_decllist2string(c).curr);
    } catch (const Omb_Core_Impossible &e) {
      std::fprintf(stderr, "internal error: %s\n", e.msg.curr);
      return 2;
    } catch (const Omb_Exn &e) {
      std::fprintf(stderr, "exception %s\n", e.name);
      return 2;
    }
    // The C text may still be in the stdio buffer; flushing hands it to the parent however the
    // child ends.
    std::fflush(stdout);
    return 0;
  });
  return {r.status, r.out, r.err};
}

// Put in front of each program so that it can print. It is two lines long, so line numbers in the
// front end's diagnostics are two higher than in the program's own text.
const char prelude[] = "extern \"C\" int printf(const char @, ...);\nextern \"C\" int putchar(int);\n";

// The program translated, compiled with the options given and run.
ChildResult run_program_text(const std::string &text, const std::vector<std::string> &cflags = {},
                             std::string *c_out = nullptr) {
  Translated t = translate(prelude + text);
  if (t.status != 0) {
    // ADD_FAILURE records the failure and goes on; the fatal ASSERT macros cannot be used in a
    // function that returns a value. The caller gets an empty result and c_out stays untouched.
    ADD_FAILURE() << "translation failed (" << t.status << "):\n" << t.err;
    return {};
  }
  // Handed out before compiling, so a test can still show or search the C when gcc rejects it.
  if (c_out != nullptr) *c_out = t.c;
  std::string dir = temp_dir();
  write_file(dir + "/x.c", t.c);
  // -m32 gives the 32-bit target, -w silences warnings about generated code, and -I lets the
  // emitted include of ombrt.h be found.
  std::vector<std::string> cc = {"gcc", "-m32", "-std=gnu11", "-w", "-I", OMB_SOURCE_DIR "/runtime"};
  cc.insert(cc.end(), cflags.begin(), cflags.end());
  // Order matters to the linker: a static library is searched only for symbols still undefined, so
  // the run-time library follows x.c, and the collector follows both. The source is named relative
  // to dir, which is why run-time messages say just x.c.
  cc.insert(cc.end(), {"x.c", OMB_BINARY_DIR "/lib/libombrt.a", "-lgc", "-o", "x"});
  ChildResult c = run_program(cc, "", dir);
  if (c.status != 0) {
    ADD_FAILURE() << "the emitted C does not compile:\n" << c.err << "\n" << t.c;
    // The result returned is gcc's, with its nonzero status, so a caller that checks the status
    // fails too.
    return c;
  }
  // The program's own exit status is passed on unjudged, since a test may expect a nonzero one.
  return run_program({dir + "/x"}, "", dir);
}

// One row of a table of programs: a description shown on failure, the source without the prelude,
// and the exact standard output expected.
struct Program {
  const char *what;
  const char *text;
  const char *out;
};

// For programs that must end with status 0. The checks are not fatal, so one failing row does not
// keep the later rows of a table from running.
void expect_runs(const Program &p, const std::vector<std::string> &cflags = {}) {
  ChildResult r = run_program_text(p.text, cflags);
  EXPECT_EQ(r.status, 0) << p.what << "\n" << r.err;
  EXPECT_EQ(r.out, p.out) << p.what;
}

// ---------------------------------------------------------------------------
// Switches

TEST(TocProgramTest, ClauseRunningOffItsEndFallsIntoTheNextClause) {
  // One constant gives an if/else chain, several a C switch: in both a clause
  // that runs off its end goes on into the next clause's body, whose test it
  // does not make, and the last clause leaves the switch. The clause after a
  // break is not entered.
  const char *text =
      "void one(int x) { switch (x) { case 1: printf(\"one \"); default: printf(\"other \"); } printf(\"done\\n\"); }\n"
      "void several(int x) {\n"
      "  switch (x) {\n"
      "  case 1: printf(\"one \");\n"
      "  case 2: printf(\"two \"); break;\n"
      "  case 3: printf(\"three \");\n"
      "  default: printf(\"other \");\n"
      "  }\n"
      "  printf(\"done\\n\");\n"
      "}\n"
      "int main(int argc, char ??argv) {\n"
      "  one(1); one(5); several(1); several(2); several(3); several(7); return 0;\n"
      "}\n";
  std::string c;
  ChildResult r = run_program_text(text, {}, &c);
  // several(1) prints one, runs on into case 2 for two, and stops at its break; several(3) has no
  // break and runs on into default.
  EXPECT_EQ(r.out, "one other done\nother done\none two done\ntwo done\nthree other done\nother done\n");
  // Only several can supply this text, as one has a single constant and becomes an if/else chain.
  // Without this check the test would pass even if both took the same form.
  EXPECT_NE(c.find("switch ((int)x)"), std::string::npos) << c;
}

TEST(TocProgramTest, SwitchesAndPatterns) {
  // Worked results: f(1) leaves its loop at n = 3 and adds 10, giving 13. fallthru(5 + 100, 7)
  // binds a = 105 and b = 7, giving 105007. mk(11, 2) fails a == b but passes a > 10, giving 1.
  // The let program doubles k from 3 to 6, giving 100 + 20 + 6. In the last program calls would
  // exceed 1 if the switch value were evaluated again for a later clause.
  const Program programs[] = {
      {"break in a clause leaves the switch, break in a loop inside a clause the loop",
       "int f(int x) {\n"
       "  int n = 0;\n"
       "  switch (x) {\n"
       "  case 1: while (1) { n++; if (n == 3) break; } n += 10; break;\n"
       "  case 2: n = 2; break; n = 99;\n"
       "  default: n = -1;\n"
       "  }\n"
       "  return n;\n"
       "}\n"
       "int main(int argc, char ??argv) { printf(\"%d %d %d\\n\", f(1), f(2), f(3)); return 0; }\n",
       "13 2 -1\n"},
      {"fallthru passes values to the next clause's pattern variables",
       "struct P { int x; int y; };\n"
       "int f(struct P p) {\n"
       "  switch (p) {\n"
       "  case P{.x = 0, .y = y}: printf(\"zero \"); fallthru(y + 100, 7);\n"
       "  case P{.x = a, .y = b}: return a * 1000 + b;\n"
       "  }\n"
       "}\n"
       "int main(int argc, char ??argv) {\n"
       "  struct P p; p.x = 0; p.y = 5; printf(\"%d\\n\", f(p));\n"
       "  p.x = 2; printf(\"%d\\n\", f(p));\n"
       "  return 0;\n"
       "}\n",
       "zero 105007\n2005\n"},
      {"where clauses read the matched values; a failing one falls to the next clause",
       "struct P { int x; int y; };\n"
       "int f(struct P p) {\n"
       "  switch (p) {\n"
       "  case P{.x = a, .y = b} && a == b: return 0;\n"
       "  case P{.x = a, .y = _} && a > 10: return 1;\n"
       "  case P{.x = _, .y = 3}: return 2;\n"
       "  default: return 3;\n"
       "  }\n"
       "}\n"
       "struct P mk(int x, int y) { struct P p; p.x = x; p.y = y; return p; }\n"
       "int main(int argc, char ??argv) {\n"
       "  printf(\"%d %d %d %d\\n\", f(mk(4, 4)), f(mk(11, 2)), f(mk(1, 3)), f(mk(1, 2)));\n"
       "  return 0;\n"
       "}\n",
       "0 1 2 3\n"},
      {"let with a nested pattern, and let of a name its initialiser reads",
       "struct P { int x; int y; };\n"
       "struct S { struct P a; int k; };\n"
       "int f(struct S s) {\n"
       "  let S{.a = P{.x = x, .y = y}, .k = k} = s;\n"
       "  let k = k * 2;\n"
       "  return x * 100 + y * 10 + k;\n"
       "}\n"
       "int main(int argc, char ??argv) {\n"
       "  struct S s; s.a.x = 1; s.a.y = 2; s.k = 3; printf(\"%d\\n\", f(s)); return 0;\n"
       "}\n",
       "126\n"},
      {"switch on a call's value, matched once",
       "int calls = 0;\n"
       "int next() { return ++calls; }\n"
       "int main(int argc, char ??argv) {\n"
       "  switch (next()) { case 1: printf(\"one\"); break; case 2: printf(\"two\"); break; default: break; }\n"
       "  printf(\" %d\\n\", calls);\n"
       "  return 0;\n"
       "}\n",
       "one 1\n"},
  };
  for (const Program &p : programs) expect_runs(p);
}

TEST(TocProgramTest, ClausesShareTemporariesOfOneCType) {
  // a and b need two temporaries; c and d of the next clause reuse them.
  const char *text =
      "struct P { int x; int y; };\n"
      "int f(struct P p) {\n"
      "  switch (p) {\n"
      "  case P{.x = a, .y = b} && a == b: return a;\n"
      "  case P{.x = c, .y = d}: return c - d;\n"
      "  }\n"
      "}\n"
      "int main(int argc, char ??argv) {\n"
      "  struct P p; p.x = 3; p.y = 3; int r = f(p); p.y = 1;\n"
      "  printf(\"%d %d\\n\", r, f(p));\n"
      "  return 0;\n"
      "}\n";
  std::string c;
  ChildResult r = run_program_text(text, {}, &c);
  // With p = {3, 3} the first clause returns 3; with p = {3, 1} its condition fails and the second
  // returns 3 - 1 = 2, so both uses of the shared temporaries are run.
  EXPECT_EQ(r.out, "3 2\n");
  // A function's text is taken to run from its header to the first closing brace at the start of a
  // line.
  std::size_t f = c.find("int Omb_f("), end = c.find("\n}", f), temps = 0;
  // Counts declarations, not uses, by looking for the type in front of the name. When nothing more
  // is found the position is npos, the greatest value, which ends the loop. Without sharing the
  // count would be 4.
  for (std::size_t at = c.find("int _tmp", f); at < end; at = c.find("int _tmp", at + 1)) ++temps;
  EXPECT_EQ(temps, 2u) << c.substr(f, end - f);
}

// The temporaries that lowering makes for a new are numbered after every
// temporary translation makes, in the functions after it too; a struct
// value holding a comprehension is filled by a loop after its declaration.
TEST(TocProgramTest, LoweredTemporariesComeAfterTranslationsOwn) {
  const char *text =
      "datatype D { K(int); L(int, int); };\n"
      "struct S { int n; int a[3]; };\n"
      "int eval(datatype D @x);\n"
      "int use(int n) {\n"
      "  datatype D @x = new L(n, n + 1);\n"
      "  struct S s = S{.n = n, .a = {for i < 3 : (int)i * n}};\n"
      "  struct S t = S{.n = 1, .a = {1, 2, 3}};\n"
      "  return eval(x) + s.a[2] + t.a[1];\n"
      "}\n"
      "int eval(datatype D @x) {\n"
      "  switch (x) {\n"
      "  case &K(a): return a;\n"
      "  case &L(a, b): return a * b;\n"
      "  }\n"
      "}\n"
      "int main(int argc, char ??argv) {\n"
      "  printf(\"%d\\n\", use(3));\n"
      "  return 0;\n"
      "}\n";
  std::string c;
  ChildResult r = run_program_text(text, {}, &c);
  // With n = 3, eval multiplies 3 by 4 to give 12, s.a[2] is 2 * 3 = 6 from the comprehension, and
  // t.a[1] is 2: 20 in all.
  EXPECT_EQ(r.out, "20\n");
  // The greatest temporary number in the text of function name.
  auto last_temp = [&](const char *name) {
    // If the name is not found, both searches from npos fail too and the result is -1, the same as
    // for a function without temporaries.
    std::size_t f = c.find(name), end = c.find("\n}", f);
    long last = -1;
    // Temporary numbers are written in hexadecimal, so _tmp1F counts as 31. The 4 skips the
    // letters of _tmp, and strtol stops at the first character that is not a digit.
    for (std::size_t at = c.find("_tmp", f); at < end; at = c.find("_tmp", at + 1))
      last = std::max(last, std::strtol(c.c_str() + at + 4, nullptr, 16));
    return last;
  };
  // The first allocation in use is the one for its new. If the function itself is missing, the
  // inner search gives npos and the outer one fails as well, so the assertion below covers both.
  std::size_t alloc = c.find("_omballoc(", c.find("int Omb_use("));
  ASSERT_NE(alloc, std::string::npos) << c;
  // The nearest temporary before the allocation call is the one that receives its result.
  std::size_t at = c.rfind("_tmp", alloc);
  long lowered = std::strtol(c.c_str() + at + 4, nullptr, 16);
  // eval stands after use in the program, so numbers given out function by function would make
  // eval's the greater. The reverse shows that lowering's numbers are taken after translation has
  // finished with all functions.
  EXPECT_GT(lowered, last_temp("int Omb_eval(void * x)")) << c;
  // Guards the comparison above, which would hold trivially if eval were not found or had no
  // temporaries, as last_temp then gives -1.
  EXPECT_GE(last_temp("int Omb_eval(void * x)"), 1) << c;
}

// ---------------------------------------------------------------------------
// Handlers, regions and jumps
//
// A handler that is to go on after the try ends in break: one that ran off
// its end would fall into the next clause, at last the catch-all that
// rethrows, and flow analysis rejects that.

TEST(TocProgramTest, LocalsChangedInATryBodyKeepTheirValuesInTheHandler) {
  // At -O2 a local that is not volatile may live in a register that the
  // longjmp into the handler restores to its value at the setjmp.
  const char *text =
      "int at(const char ?p, int i) { return p[i]; }\n"
      "int count(const char ?s, int n) {\n"
      "  int i = 0;\n"
      "  try { for (; i < 100; i++) n += at(s, i); } catch { case &Array_bounds: printf(\"n=%d \", n); break; }\n"
      "  return i;\n"
      "}\n"
      "int main(int argc, char ??argv) {\n"
      "  const char ?s = \"abcdefgh\";\n"
      "  int sum = 0;\n"
      "  int i = 0;\n"
      "  try { for (i = 0; i < 100; i++) sum += at(s, i); } catch { case &Array_bounds: printf(\"%d %d \", i, sum); "
      "break; }\n"
      "  printf(\"%d\\n\", count(s, 1));\n"
      "  return 0;\n"
      "}\n";
  std::string c;
  // The optimiser must be on here: without it locals usually stay in memory and the test would
  // pass even without volatile.
  ChildResult r = run_program_text(text, {"-O2"}, &c);
  // The string has nine elements with its final zero, so index 9 is the first to fail. The codes
  // 97 to 104 add up to 804, and count starts n at 1, giving 805.
  EXPECT_EQ(r.out, "9 804 n=805 9\n") << c;
  // The output alone could come out right by luck of register allocation, so the qualifier itself
  // is looked for too.
  EXPECT_NE(c.find("volatile int sum"), std::string::npos) << c;
  EXPECT_NE(c.find("volatile int n"), std::string::npos) << "a parameter changed in a try body\n" << c;
}

TEST(TocProgramTest, NestedFunctionLeavesTheEnclosingPopTable) {
  // The returns after the nested function leave the enclosing try's frame:
  // their counts are in the enclosing function's table.
  Program p = {"nested function",
               "int find(const char ?s, char c) {\n"
               "  int twice(int x) { return x + x; }\n"
               "  try {\n"
               "    for (int i = 0; i < numelts(s); i++) if (s[i] == c) return twice(i);\n"
               "  } catch { case &Array_bounds: return -2; }\n"
               "  return -1;\n"
               "}\n"
               "int main(int argc, char ??argv) {\n"
               "  printf(\"%d %d\\n\", find(\"hello\", 'l'), find(\"hello\", 'z'));\n"
               "  try { printf(\"%d\\n\", find(\"hello\", 'o')); return 0; } catch { case &Array_bounds: return 3; }\n"
               "}\n",
               "4 -1\n8\n"};
  expect_runs(p);
}

TEST(TocProgramTest, HandlersRegionsAndJumps) {
  // A frame left behind or popped twice shows up only at a later throw, so these programs raise a
  // bounds failure after the jumps and check which handler gets it. The nested try loop leaves
  // both frames by continue at k = 1 and by break at k = 2. The region loop adds 0 + 1 + 2 for 333
  // rounds and then 0, giving 999. In the goto program a stale handler would return 9 instead of
  // printing caught.
  const Program programs[] = {
      {"exceptions caught, rethrown to an outer handler, and frames popped by every jump",
       "int at(int ?p, int i) { return p[i]; }\n"
       "int logged(int ?p, int i) {\n"
       "  try { return at(p, i); } catch { case e: printf(\"logged %d \", i); throw e; }\n"
       "}\n"
       "int main(int argc, char ??argv) {\n"
       "  int a[3];\n"
       "  for (int i = 0; i < 3; i++) a[i] = 10 * i;\n"
       "  int k = 0;\n"
       "  while (1) {\n"
       "    try { try { if (k == 2) break; k++; if (k == 1) continue; } catch { default: k = 100; } }\n"
       "    catch { default: k = 200; }\n"
       "  }\n"
       "  try { printf(\"%d \", logged(a, 1)); printf(\"%d \", logged(a, 5)); }\n"
       "  catch { case &Array_bounds: printf(\"caught again \"); break; }\n"
       "  try { at(a, 9); } catch { case &Null_Exception: printf(\"wrong \"); break; case &Array_bounds: "
       "printf(\"bounds \"); break; }\n"
       "  printf(\"%d\\n\", k);\n"
       "  return 0;\n"
       "}\n",
       "10 logged 5 caught again bounds 2\n"},
      {"region blocks push and pop their region, also when a return leaves them",
       "int f(int n) {\n"
       "  { region r; if (n > 0) { try { region s; return n; } catch { default: return -1; } } }\n"
       "  return 0;\n"
       "}\n"
       "int main(int argc, char ??argv) {\n"
       "  int t = 0;\n"
       "  for (int i = 0; i < 1000; i++) t += f(i % 3);\n"
       "  int a[1];\n"
       "  try { a[0] = 1; int ?p = a; t += p[3]; } catch { case &Array_bounds: printf(\"handler still in place \"); "
       "break; }\n"
       "  printf(\"%d\\n\", t);\n"
       "  return 0;\n"
       "}\n",
       "handler still in place 999\n"},
      {"a void call returned from inside a try body runs before the handler is popped",
       "void g(int x) { printf(\"g %d \", x); }\n"
       "void f(int x) { try { return g(x); } catch { default: return; } }\n"
       "int main(int argc, char ??argv) {\n"
       "  f(3);\n"
       "  int a[1];\n"
       "  try { int ?p = a; p[2] = 0; } catch { case &Array_bounds: printf(\"caught\\n\"); break; }\n"
       "  return 0;\n"
       "}\n",
       "g 3 caught\n"},
      {"goto out of a try body pops its handler",
       "int main(int argc, char ??argv) {\n"
       "  int n = 0;\n"
       " again:\n"
       "  try { n++; if (n < 5) goto again; } catch { default: return 9; }\n"
       "  int a[1];\n"
       "  try { int ?p = a; p[4] = 0; } catch { case &Array_bounds: printf(\"caught \"); break; }\n"
       "  printf(\"%d\\n\", n);\n"
       "  return 0;\n"
       "}\n",
       "caught 5\n"},
  };
  for (const Program &p : programs) expect_runs(p);
}

TEST(TocProgramTest, UncaughtBoundsFailureEndsTheProgram) {
  // The array has elements 0 and 1, so p[2] is the first index out of range, and no try surrounds
  // it.
  ChildResult r = run_program_text(
      "int main(int argc, char ??argv) { int a[2]; int ?p = a; printf(\"before\\n\"); p[2] = 1; return 0; }\n");
  // Output to a pipe is buffered, so this also shows that the run-time's exit flushes stdout.
  EXPECT_EQ(r.out, "before\n");
  EXPECT_EQ(r.status, 1);
  // rfind with position 0 can match only at the start, which makes this a prefix test. The line
  // number after the colon is left open, as it depends on the layout of the emitted C.
  EXPECT_EQ(r.err.rfind("Uncaught exception Array_bounds thrown\n from around x.c:", 0), 0u) << r.err;
}

// ---------------------------------------------------------------------------
// Declarations

TEST(TocProgramTest, PointersAndPolymorphism) {
  // pick(0, ...) returns its last argument, so p points to two, and pick(1, ...) returns "left":
  // one function serves both pointer types. In the union program the clause follows the member
  // last written, first i = 7, then p with 2 + 3 = 5. Blue follows Green = 5 and so is 6.
  const Program programs[] = {
      {"zero-terminated strings walked to their end",
       "int length(const char *@zeroterm s) { int n = 0; while (*s != '\\0') { n++; s++; } return n; }\n"
       "int main(int argc, char ??argv) { const char *@zeroterm w = \"hello\"; printf(\"%d\\n\", length(w)); return 0; "
       "}\n",
       "5\n"},
      {"never-null and possibly null pointers",
       "void bump(int @p) { *p = *p + 1; }\n"
       "int get(int *p) { if (p == NULL) return -1; return *p; }\n"
       "int main(int argc, char ??argv) { int x = 41; bump(&x); printf(\"%d %d %d\\n\", x, get(&x), get(NULL)); return "
       "0; }\n",
       "42 42 -1\n"},
      {"a polymorphic function at two types",
       "`a pick(int which, `a x, `a y) { return which ? x : y; }\n"
       "int main(int argc, char ??argv) {\n"
       "  int one = 1, two = 2;\n"
       "  int @p = pick(0, &one, &two);\n"
       "  const char *@zeroterm s = pick(1, \"left\", \"right\");\n"
       "  printf(\"%d %s\\n\", *p, s);\n"
       "  return 0;\n"
       "}\n",
       "2 left\n"},
      {"structs, tagged unions and enums as C declarations",
       "struct P { int x; int y; };\n"
       "@tagged union U { int i; struct P p; };\n"
       "enum Color { Red, Green = 5, Blue };\n"
       "int f(union U u) { switch (u) { case {.i = i}: return i; case {.p = P{.x = x, .y = y}}: return x + y; } }\n"
       "int main(int argc, char ??argv) {\n"
       "  union U u; u.i = 7; int a = f(u);\n"
       "  struct P p; p.x = 2; p.y = 3; u.p = p;\n"
       "  enum Color c = Blue;\n"
       "  printf(\"%d %d %d\\n\", a, f(u), c);\n"
       "  return 0;\n"
       "}\n",
       "7 5 6\n"},
  };
  for (const Program &p : programs) expect_runs(p);
}

}  // namespace
