// Tests of check insertion: programs parsed, bound and type-checked, their pointer uses given flow annotations by hand, then the decision on every pointer use, the diagnostics, the counters and the escape flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "absynpp.h"
#include "binder.h"
#include "cfflowinfo.h"
#include "child.h"
#include "file.h"
#include "flags.h"
#include "insert_checks.h"
#include "jumpanalysis.h"
#include "lex.h"
#include "parse.h"
#include "position.h"
#include "printf.h"
#include "string.h"
#include "tc.h"
#include "tcenv.h"
#include "vcgen.h"
#include "warn.h"
#include "helpers.h"
#include "program.h"

namespace {

// ---------------------------------------------------------------------------
// Flow annotations by hand: a pointer operand that is a variable named nz...
// is known not null, iz... known null, un... not reached; any other operand
// may be null.

void annotate_operand(exp_t x) {
  std::string name;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(x->r)) name = S(*Omb_Absyn_binding2qvar(v->b)->name);
  if (name.rfind("nz", 0) == 0)
    x->annot = Omb_new<Omb_CfFlowInfo_NotZero>(static_cast<list_t<reln_t>>(nullptr));
  else if (name.rfind("iz", 0) == 0)
    x->annot = &Omb_CfFlowInfo_IsZero_val;
  else if (name.rfind("un", 0) != 0)
    x->annot = Omb_new<Omb_CfFlowInfo_UnknownZ>(static_cast<list_t<reln_t>>(nullptr));
}

bool annotate_exp(void *, exp_t e) {
  raw_exp_t r = e->r;
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Deref_e>(r)) annotate_operand(x->e);
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_AggrArrow_e>(r)) annotate_operand(x->e);
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(r)) annotate_operand(x->e1);
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_FnCall_e>(r)) annotate_operand(x->f);
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(r)) annotate_operand(x->e);
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Increment_e>(r)) annotate_operand(x->e);
  return true;
}
bool walk_on(void *, stmt_t) { return true; }

// Every function body and initializer of ds, with f as expression callback.
void visit_program(list_t<decl_t> ds, Omb_Absyn_exp_visitor_t f) {
  for (; ds; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(r)) {
      if (v->vd->initializer) Omb_Absyn_visit_exp(f, walk_on, nullptr, v->vd->initializer);
    } else if (auto *fd = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r)) {
      Omb_Absyn_visit_stmt(f, walk_on, nullptr, fd->fd->body);
    } else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r)) {
      visit_program(n->decls, f);
    } else if (auto *c = Omb_Absyn_dyn<Omb_Absyn_ExternC_d>(r)) {
      visit_program(c->decls, f);
    }
  }
}

// ---------------------------------------------------------------------------
// The decisions: "LINE:EXP=DECISION;" for every pointer use, in source order.

bool is_ptr(type_opt_t t) { return t != nullptr && Omb_Absyn_is<Omb_Absyn_PointerType>(Omb_Absyn_compress(t)); }

std::string decisions_text;

bool note_decision(void *, exp_t e) {
  raw_exp_t r = e->r;
  bool use = Omb_Absyn_is<Omb_Absyn_Deref_e>(r) || Omb_Absyn_is<Omb_Absyn_AggrArrow_e>(r) ||
             Omb_Absyn_is<Omb_Absyn_Subscript_e>(r) || Omb_Absyn_is<Omb_Absyn_FnCall_e>(r);
  if (auto *i = Omb_Absyn_dyn<Omb_Absyn_Increment_e>(r)) use = is_ptr(i->e->topt);
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(r)) use = is_ptr(c->t) && is_ptr(c->e->topt);
  if (!use) return true;
  std::string line = S(Omb_Position_string_of_segment(e->loc));
  line = line.substr(line.rfind(':') + 1);
  decisions_text += line + ":" + S(Omb_Absynpp_exp2string(e)) + "=" + e->annot->name;
  if (auto *t = Omb_InsertChecks_annot_as<Omb_InsertChecks_ThinBound>(e->annot))
    decisions_text += " " + S(Omb_Absynpp_exp2string(t->bound));
  if (auto *t = Omb_InsertChecks_annot_as<Omb_InsertChecks_NullAndThinBound>(e->annot))
    decisions_text += " " + S(Omb_Absynpp_exp2string(t->bound));
  decisions_text += ";";
  return true;
}

// The counters as "bounds total/types/simple/constraints null total/types/flow/simple/constraints".
std::string counters() {
  return std::to_string(Omb_InsertChecks_total_bounds_checks) + "/" +
         std::to_string(Omb_InsertChecks_types_eliminated_bounds_checks) + "/" +
         std::to_string(Omb_InsertChecks_simple_eliminated_bounds_checks) + "/" +
         std::to_string(Omb_InsertChecks_constraints_eliminated_bounds_checks) + " " +
         std::to_string(Omb_InsertChecks_total_null_checks) + "/" +
         std::to_string(Omb_InsertChecks_types_eliminated_null_checks) + "/" +
         std::to_string(Omb_InsertChecks_flow_eliminated_null_checks) + "/" +
         std::to_string(Omb_InsertChecks_simple_eliminated_null_checks) + "/" +
         std::to_string(Omb_InsertChecks_constraints_eliminated_null_checks);
}

// The program text, parsed as the file x.omb, bound, type-checked and jump
// analysed; after flow annotations by hand, pass runs on it. Runs in a child;
// its standard output holds the decisions, standard error the diagnostics.
ChildResult run_pass(const std::string &text, const std::function<void(list_t<decl_t>, jump_tables_t)> &pass) {
  return run_in_child([&] {
    list_t<decl_t> ds = parse_program(text);
    Omb_Binding_resolve_all(ds);
    Omb_Tc_tc(Omb_Tcenv_tc_init(), true, ds);
    Omb_Warn_flush_warnings();
    if (Omb_Warn_error_p()) return 2;
    jump_tables_t tables = Omb_JumpAnalysis_jump_analysis(ds);
    visit_program(ds, annotate_exp);
    Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
    pass(ds, tables);
    Omb_Warn_flush_warnings();
    decisions_text.clear();
    visit_program(ds, note_decision);
    Omb_fprintf(Omb_stdout, Omb_lit("%s"), Omb_String_pa(decisions_text.c_str()));
    Omb_fflush(Omb_stdout);
    Omb_fflush(Omb_stderr);
    return 0;
  });
}

// The decisions without the generator.
ChildResult decide(const std::string &text) {
  return run_pass(text, [](list_t<decl_t> ds, jump_tables_t t) { Omb_InsertChecks_insert_checks(ds, t, 0); });
}

// ---------------------------------------------------------------------------

TEST(InsertChecks, EachPointerUseGetsTheChecksTheTypesAndFlowLeave) {
  struct Case {
    const char *program;
    const char *want;
  };
  const Case cases[] = {
      // A constant index below a constant bound needs no bounds check; a
      // variable one keeps the check against the bound.
      {"int f(int *@notnull @numelts(4) p, int i) { return p[3] + p[i]; }", "1:p[3]=NoCheck;1:p[i]=ThinBound 4U;"},
      // A thin nullable pointer that may be null keeps its null check; the
      // bound of one element covers the dereference.
      {"int f(int *q, int i) { return *q + q[i]; }", "1:*q=NullOnly;1:q[i]=NullAndThinBound 1U;"},
      {"int f(int *nzq, int i) { return *nzq + nzq[i]; }", "1:*nzq=NoCheck;1:nzq[i]=ThinBound 1U;"},
      // A fat pointer is checked against its bounds, and for null only when
      // it is nullable and may be null.
      {"int f(int *@fat r, int *@fat nzr, int *@fat @notnull rn, int i) { return r[i] + nzr[i] + rn[i]; }",
       "1:r[i]=NullAndFatBound;1:nzr[i]=FatBound;1:rn[i]=FatBound;"},
      {"struct S { int x; };\nint f(struct S *s, struct S *nzs) { return s->x + nzs->x; }",
       "2:s->x=NullOnly;2:nzs->x=NoCheck;"},
      // A call through a nullable function pointer; a direct call.
      {"int g(int);\nint f(int (*fp)(int), int (*@notnull fq)(int)) { return fp(1) + fq(2) + g(3); }",
       "2:fp(1)=NullOnly;2:fq(2)=NoCheck;2:g(3)=NoCheck;"},
      // Incrementing a thin zero-terminated pointer checks it for null; a fat one not.
      {"void f(char *@zeroterm z, char *@fat @zeroterm zf, char *@zeroterm nzz) { z++; zf++; nzz++; }",
       "1:++z=NullOnly;1:++zf=NoCheck;1:++nzz=NoCheck;"},
      // Inside sizeof nothing is checked.
      {"unsigned int f(int *q) { return sizeof(*q); }", "1:*q=NoCheck;"},
      // An operand flow analysis did not reach needs no null check.
      {"int f(int *unq) { return *unq; }", "1:*unq=NoCheck;"},
  };
  for (const Case &c : cases) {
    ChildResult r = decide(c.program);
    EXPECT_EQ(r.status, 0) << c.program << "\n" << r.err;
    EXPECT_EQ(r.out, c.want) << c.program;
    EXPECT_EQ(r.err, "") << c.program;
  }
}

TEST(InsertChecks, CastsBetweenPointerKinds) {
  struct Case {
    const char *program;
    const char *want;
    const char *warnings;
  };
  const Case cases[] = {
      // Thin to never-null thin: the null check, with a warning only when the
      // program did not write the cast.
      {"void f(int *q) { int *@notnull u = (int *@notnull)q; }", "1:(int @`GE0)q=NullOnly;", ""},
      {"void h(int *@notnull p);\nvoid f(int *q) { h(q); }", "2:h((int @`GE1)q)=NoCheck;2:(int @`GE1)q=NullOnly;",
       "x.omb:2: inserted null check due to implicit cast from * to @ type\n"},
      {"void f(int *nzq) { int *@notnull u = nzq; }", "1:(int @`GE0)nzq=NoCheck;", ""},
      // Thin to fat needs nothing; fat to thin is checked against the fat
      // bounds, and for null when the target is never-null.
      {"void f(int *q) { int *@fat w = q; }", "1:(int ?`GE0)q=NoCheck;", ""},
      {"void f(int *@fat r) { int *y = r; }", "1:(int *`GE0)r=FatBound;", ""},
      {"void f(int *@fat r) { int *@notnull x = r; }", "1:(int @`GE0)r=NullAndFatBound;",
       "x.omb:1: inserted null check due to implicit cast from *@fat (?) to @ type\n"},
      {"void f(int *@fat r) { int *@notnull x = (int *@notnull)r; }", "1:(int @`GE0)r=NullAndFatBound;", ""},
  };
  for (const Case &c : cases) {
    ChildResult r = decide(c.program);
    EXPECT_EQ(r.status, 0) << c.program << "\n" << r.err;
    EXPECT_EQ(r.out, c.want) << c.program;
    std::string warned = *c.warnings ? std::string("***Warnings***\n") + c.warnings + "**************\n" : "";
    EXPECT_NE(r.err.find(warned), std::string::npos) << c.program << "\n" << r.err;
  }
}

TEST(InsertChecks, ErrorsAboutTheProgramLeaveNoCheck) {
  // A pointer flow analysis knows to be null: the check would always fail.
  ChildResult r = decide("int f(int *izq) { return *izq; }");
  EXPECT_EQ(r.out, "1:*izq=NoCheck;");
  EXPECT_EQ(r.err, "\nx.omb:1: NULL pointer check will definitely fail\n");

  // A bound the emitted C cannot compute, with no generator to prove the
  // access: the generator's default record is all there is to show.
  r = decide("int f(tag_t<`i> n, int *@numelts(valueof(`i)) @notnull p, int j) { return p[j]; }");
  EXPECT_EQ(r.out, "1:p[j]=ThinBound valueof(`i);");
  EXPECT_EQ(r.err,
            "\nx.omb:1: cannot determine subscript is in bounds (false)\n"
            "[all that I can prove is { }&&\ntrue]\n");
}

TEST(InsertChecks, CountersOfOneRun) {
  ChildResult r = run_pass(
      "int f(int *@notnull @numelts(4) p, int *q, int *nzq, int *@fat r, int i) {\n"
      "  return p[3] + p[i] + *q + *nzq + r[i] + sizeof(q[i]);\n"
      "}\n",
      [](list_t<decl_t> ds, jump_tables_t t) {
        Omb_InsertChecks_insert_checks(ds, t, 0);
        Omb_fprintf(Omb_stderr, Omb_lit("%s\n"), Omb_String_pa(counters().c_str()));
      });
  // Five bounds decisions outside sizeof, three of them by a constant index
  // below the bound (p[3], and *q and *nzq against their bound of one); five
  // null decisions, p's two by its type and *nzq's by flow.
  EXPECT_EQ(r.err, "5/3/0/0 5/2/1/0/0\n");
}

TEST(InsertChecks, StatisticsUnderVerbose) {
  ChildResult r =
      run_pass("int f(int *q, int *nzq, int i) { return q[i] + *nzq; }\n", [](list_t<decl_t> ds, jump_tables_t t) {
        Omb_Flags_verbose = 1;
        Omb_InsertChecks_insert_checks(ds, t, 0);
      });
  EXPECT_EQ(r.err,
            "****INSERT CHECKS***********************************\n"
            "eliminated 2 out of a total of 4 checks (50%).\n"
            "eliminated 1 out of a total of 2 bounds checks (50%).\n"
            "\tbounds checks eliminated by types            : 1 (50%)\n"
            "\tbounds checks eliminated by simple prover    : 0 (0%)\n"
            "\tbounds checks eliminated by constraint solver: 0 (0%)\n"
            "eliminated 1 out of a total of 2 null checks (50%).\n"
            "\tnull checks eliminated by types              : 0 (0%)\n"
            "\tnull checks eliminated by flow analysis      : 1 (50%)\n"
            "\tnull checks eliminated by simple prover      : 0 (0%)\n"
            "\tnull checks eliminated by constraint solver  : 0 (0%)\n"
            "****************************************************\n");
}

TEST(InsertChecks, PercentOfNothingIsAHundred) {
  EXPECT_EQ(Omb_InsertChecks_percent(0, 0), 100.0);
  EXPECT_EQ(Omb_InsertChecks_percent(5, 0), 100.0);
  EXPECT_EQ(Omb_InsertChecks_percent(1, 4), 25.0);
  EXPECT_EQ(Omb_InsertChecks_percent(3, 2), 150.0);  // prover counts of casts can pass the total
}

TEST(InsertChecks, EscapingFunctions) {
  ChildResult r = run_pass(
      "static int called() { return 1; }\n"
      "static int stored() { return 2; }\n"
      "static int passed() { return 3; }\n"
      "int open() { return 4; }\n"
      "int take(int (*f)());\n"
      "int (*kept)() = stored;\n"
      "int use() { return called() + take(passed); }\n",
      [](list_t<decl_t> ds, jump_tables_t) {
        Omb_InsertChecks_mark_escaped_fns(ds);
        for (; ds; ds = ds->tl)
          if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(ds->hd->r); f && f->fd->body)
            Omb_fprintf(Omb_stderr, Omb_lit("%s=%d "), Omb_String_pa(*f->fd->name->name), Omb_Int_pa(f->fd->escapes));
      });
  EXPECT_EQ(r.err, "called=0 stored=1 passed=1 open=1 use=1 ");
}

// name=escapes of every function defined in ds, those inside bodies and
// blocks included, in the order of the text.
void print_escapes(list_t<decl_t> ds) {
  struct Walk {
    static bool exp(void *, exp_t) { return true; }
    static bool stmt(void *, stmt_t s) {
      if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r))
        if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->d->r)) print(f->fd);
      return true;
    }
    static void print(fndecl_t fd) {
      Omb_fprintf(Omb_stderr, Omb_lit("%s=%d "), Omb_String_pa(*fd->name->name), Omb_Int_pa(fd->escapes));
    }
    static void decls(list_t<decl_t> ds) {
      for (; ds; ds = ds->tl) {
        raw_decl_t r = ds->hd->r;
        if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r); f && f->fd->body) {
          print(f->fd);
          Omb_Absyn_visit_stmt(exp, stmt, nullptr, f->fd->body);
        } else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r)) {
          decls(n->decls);
        } else if (auto *c = Omb_Absyn_dyn<Omb_Absyn_ExternC_d>(r)) {
          decls(c->decls);
        }
      }
    }
  };
  Walk::decls(ds);
}

TEST(InsertChecks, ThePassMarksTheEscapingFunctionsTheMarkingAloneMarks) {
  // The pass marks the bodies of the call graph's functions on the graph's
  // own walk and the rest of the declarations after it: bodies in
  // namespaces, functions declared inside bodies, initializers.
  const char *programs[] = {
      "static int called() { return 1; }\n"
      "static int stored() { return 2; }\n"
      "static int passed() { return 3; }\n"
      "int take(int (*f)());\n"
      "int (*kept)() = stored;\n"
      "int use() { return called() + take(passed); }\n",
      "static int a() { return 1; }\n"
      "static int b() { return 2; }\n"
      "static int c() { return a(); }\n"
      "namespace M { int (*q)() = b; }\n"
      "int d() { return c(); }\n",
      "namespace N { static int f() { return 1; } static int g() { int (*p)() = f; return p(); } }\n"
      "static int h() { return N::g(); }\n",
      "static int outer(int n) {\n"
      "  int inner(int m) { return m; }\n"
      "  int kept(int m) { return m + 1; }\n"
      "  int (*p)(int) = kept;\n"
      "  return inner(n) + p(n);\n"
      "}\n"
      "int main() { return outer(1); }\n",
      "static int twice() { return 1; }\n"
      "static int twice();\n"
      "static int by_call() { return twice() + twice(); }\n",
  };
  for (const char *text : programs) {
    ChildResult alone = run_pass(text, [](list_t<decl_t> ds, jump_tables_t) {
      Omb_InsertChecks_mark_escaped_fns(ds);
      print_escapes(ds);
    });
    ChildResult pass = run_pass(text, [](list_t<decl_t> ds, jump_tables_t t) {
      Omb_InsertChecks_insert_checks(ds, t, 0);
      print_escapes(ds);
    });
    EXPECT_EQ(alone.status, 0) << text << alone.err;
    EXPECT_NE(alone.err, "") << text;
    EXPECT_EQ(pass.err, alone.err) << text;
  }
}

TEST(InsertChecks, Environments) {
  check_env_t top = Omb_InsertChecks_toplevel_env(nullptr, 0);
  EXPECT_EQ(top.flags, Omb_InsertChecks_at_toplevel);
  EXPECT_EQ(top.pass, 1);
  EXPECT_EQ(top.checks_table, nullptr);
  EXPECT_EQ(Omb_InsertChecks_toplevel_env(nullptr, 1).flags, Omb_InsertChecks_at_toplevel | Omb_InsertChecks_run_vcgen);
  EXPECT_EQ(Omb_InsertChecks_fn_body_env(Omb_InsertChecks_toplevel_env(nullptr, 1)).flags, Omb_InsertChecks_run_vcgen);
  EXPECT_EQ(Omb_InsertChecks_fn_body_env(top).flags, 0);
  EXPECT_EQ(Omb_InsertChecks_enter_sizeof(Omb_InsertChecks_fn_body_env(top)).flags, Omb_InsertChecks_in_sizeof);
}

TEST(InsertChecks, TopLevelAndBrokenTrees) {
  check_env_t top = Omb_InsertChecks_toplevel_env(nullptr, 0);
  check_env_t fn = Omb_InsertChecks_fn_body_env(top);
  type_t nullable = Omb_Absyn_star_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type,
                                        Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type, Omb_Absyn_false_type);
  auto pointer = [&](type_t t, const Omb_Exn *annot) {
    exp_t p = Omb_Absyn_uint_exp(0, 0);
    p->topt = t;
    p->annot = annot;
    return p;
  };
  exp_t maybe_null = pointer(nullable, Omb_new<Omb_CfFlowInfo_UnknownZ>(static_cast<list_t<reln_t>>(nullptr)));
  exp_t deref = Omb_Absyn_deref_exp(pointer(Omb_Absyn_sint_type, &Omb_Absyn_EmptyAnnot_val), 0);
  struct Case {
    std::function<void()> f;
    const char *err;
  };
  const Case cases[] = {
      // Outside functions a null check cannot be made: an error, no check.
      {[&] {
         Omb_fprintf(Omb_stderr, Omb_lit("%d\n"),
                     Omb_Int_pa(Omb_InsertChecks_need_null_check(top, maybe_null, maybe_null)));
       },
       "\nF:1: cannot perform NULL-pointer check at toplevel\n0\n"},
      {[&] { Omb_InsertChecks_simple_need_bounds_check(top, maybe_null, maybe_null); },
       "Compiler Error: \n\nF:1: InsertChecks: memory read at top-level\n"},
      {[&] { Omb_InsertChecks_need_null_check(fn, pointer(nullable, &Omb_InsertChecks_NoCheck_val), maybe_null); },
       "Compiler Error: \n\nF:1: need_null_check: unexpected annotation\n"},
      {[&] {
         Omb_InsertChecks_need_null_check(fn, pointer(Omb_Absyn_sint_type, &Omb_Absyn_EmptyAnnot_val), maybe_null);
       },
       "Compiler Error: \n\nF:1: need_null_check: non-pointer type\n"},
      {[&] { Omb_InsertChecks_do_exp(fn, Omb_Absyn_unresolvedmem_exp(nullptr, nullptr, 0)); },
       "Compiler Error: \n\nF:1: InsertChecks, unexpected exp form\n"},
      {[&] { Omb_InsertChecks_do_exp(fn, deref); },
       "Compiler Error: \n\nF:1: InsertChecks: non-pointer-type on dereference\n"},
  };
  std::string src = temp_dir() + "/x.omp";
  write_file(src, "x\n");
  for (const Case &c : cases) {
    ChildResult r = run_in_child([&] {
      Omb_Warn_reset(Omb_strdup(Omb_cstring(src.c_str())));
      try {
        c.f();
      } catch (const Omb_Core_Impossible &) {
      }
      Omb_fflush(Omb_stderr);
      return 0;
    });
    std::string err = r.err;
    for (std::size_t p; (p = err.find(src)) != std::string::npos;) err.replace(p, src.size(), "F");
    EXPECT_EQ(err, c.err);
  }
}

TEST(InsertChecks, CandidatesReadFromTheCurrentAnnotation) {
  struct Case {
    const Omb_Exn *annot;
    bool bounds, null;
  };
  exp_t b = Omb_Absyn_uint_exp(4, 0);
  const Case cases[] = {
      {&Omb_InsertChecks_NoCheck_val, false, false},
      {&Omb_InsertChecks_FatBound_val, true, false},
      {Omb_InsertChecks_thin_bound(b), true, false},
      {&Omb_InsertChecks_NullOnly_val, false, true},
      {&Omb_InsertChecks_NullAndFatBound_val, true, true},
      {Omb_InsertChecks_null_and_thin_bound(b), true, true},
      {&Omb_Absyn_EmptyAnnot_val, true, true},
      {&Omb_CfFlowInfo_IsZero_val, true, true},
  };
  for (const Case &c : cases) {
    exp_t e = Omb_Absyn_uint_exp(0, 0);
    e->annot = c.annot;
    Omb_Core_pair<bool, bool> got = Omb_InsertChecks_need_bound_null_check_annot(e);
    EXPECT_EQ(got.f0, c.bounds) << c.annot->name;
    EXPECT_EQ(got.f1, c.null) << c.annot->name;
  }
}

TEST(InsertChecks, RelationsList) {
  list_t<reln_t> relns =
      Omb_List_list(Omb_new<Omb_Relations_Reln>(Omb_Relations_RConst(1), Omb_Relations_Rlt, Omb_Relations_RConst(2)));
  EXPECT_EQ(Omb_InsertChecks_get_relns(Omb_new<Omb_CfFlowInfo_NotZero>(relns)), relns);
  EXPECT_EQ(Omb_InsertChecks_get_relns(Omb_new<Omb_CfFlowInfo_UnknownZ>(relns)), relns);
  EXPECT_EQ(Omb_InsertChecks_get_relns(&Omb_CfFlowInfo_IsZero_val), nullptr);
  EXPECT_EQ(Omb_InsertChecks_get_relns(&Omb_Absyn_EmptyAnnot_val), nullptr);
  EXPECT_EQ(internal([] { Omb_InsertChecks_get_relns(&Omb_InsertChecks_NoCheck_val); }),
            "get_relns: unexpected annotation");
}

TEST(InsertChecks, FunctionsDeclaredInsideABodyAreDecidedToo) {
  // The inner function is no node of the call graph and the declaration walk
  // passes over it; its pointer uses must still be decided, or translation
  // finds uses without a decision.
  ChildResult r = decide(
      "int f(int *q) {\n"
      "  int g(int *r) {\n"
      "    int h(int *s) { return *s; }\n"
      "    return *r + h(r);\n"
      "  }\n"
      "  return g(q) + *q;\n"
      "}\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3:*s=NullOnly;4:*r=NullOnly;4:h(r)=NoCheck;6:g(q)=NoCheck;6:*q=NullOnly;");
}

TEST(InsertChecks, WarningsOnInsertedChecksUnderTheirFlags) {
  const char *program = "int f(int *q, int i, char *@zeroterm z) { z++; return q[i]; }\n";
  auto with_flags = [&](int bounds, int null) {
    return run_pass(program,
                    [bounds, null](list_t<decl_t> ds, jump_tables_t t) {
                      Omb_Flags_warn_bounds_checks = bounds;
                      Omb_Flags_warn_all_null_deref = null;
                      Omb_InsertChecks_insert_checks(ds, t, 0);
                    })
        .err;
  };
  EXPECT_EQ(with_flags(0, 0), "");
  EXPECT_EQ(with_flags(1, 0), "***Warnings***\nx.omb:1: inserted bounds check at q[i]\n**************\n");
  EXPECT_EQ(with_flags(0, 1),
            "***Warnings***\nx.omb:1: inserted null check\nx.omb:1: inserted null check\n**************\n");
}

TEST(InsertChecks, TheGeneratorRemovesWhatItProves) {
  const char *program =
      "int f(int *@notnull @numelts(4) four, int *@fat r, unsigned int i) {\n"
      "  if (i < 4 && i < numelts(r)) return four[i] + r[i];\n"
      "  return four[i];\n"
      "}\n";
  auto with_flags = [&](int flags) {
    return run_pass(program, [flags](list_t<decl_t> ds, jump_tables_t t) {
      Omb_InsertChecks_insert_checks(ds, t, flags);
      Omb_fprintf(Omb_stderr, Omb_lit("%s\n"), Omb_String_pa(counters().c_str()));
    });
  };
  // Without it the provers remove nothing; with it both accesses under the
  // test are proved in bounds, and the fat pointer in bounds needs no null
  // check; the access after the test keeps its bounds check.
  ChildResult off = with_flags(0);
  EXPECT_EQ(off.out, "2:four[(int)i]=ThinBound 4U;2:r[(int)i]=NullAndFatBound;3:four[(int)i]=ThinBound 4U;");
  EXPECT_EQ(off.err, "3/0/0/0 3/2/0/0/0\n");
  ChildResult on = with_flags(1);
  EXPECT_EQ(on.out, "2:four[(int)i]=NoCheck;2:r[(int)i]=NoCheck;3:four[(int)i]=ThinBound 4U;");
  // The simple prover takes both; the fat pointer's null test is not even made.
  EXPECT_EQ(on.err, "3/0/2/0 2/2/0/0/0\n");
}

// A summary is kept while a function left to generate may call its function:
// both callers of idx, generated one after the other, prove the access its
// result bounds. After the pass only the summaries of functions a clause
// names are left, for a clause compiled again later.
TEST(InsertChecks, SummariesLastWhileACallerOrAClauseMayNeedThem) {
  const char *program =
      "int idx(int x) { return 2; }\n"
      "int pos(int x) { return 1; }\n"
      "int a(int *@notnull @numelts(4) p) { return p[idx(0)]; }\n"
      "int b(int *@notnull @numelts(4) p) { return p[idx(1)] + a(p); }\n"
      "int c(int y) @requires(pos(y)) { return y; }\n"
      "int d(int y) { return idx(y); }\n";
  ChildResult r = run_pass(program, [](list_t<decl_t> ds, jump_tables_t t) {
    Omb_InsertChecks_insert_checks(ds, t, 1);
    std::string kept;
    if (Omb_Vcgen_fn_ens_info_table != nullptr)
      Omb_Hashtable_iter([&](qvar_t q, existassnfn_t) { kept += S(Omb_Absynpp_qvar2string(q)) + ";"; },
                         Omb_Vcgen_fn_ens_info_table);
    Omb_fprintf(Omb_stderr, Omb_lit("kept: %s\n"), Omb_String_pa(kept.c_str()));
  });
  EXPECT_EQ(
      r.out,
      "3:p[idx(0)]=NoCheck;3:idx(0)=NoCheck;4:p[idx(1)]=NoCheck;4:idx(1)=NoCheck;4:a(p)=NoCheck;6:idx(y)=NoCheck;");
  EXPECT_EQ(r.err, "kept: pos;\n");
}

}  // namespace
