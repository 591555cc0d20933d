// Verification-condition generation for calls and in-code assertions: clauses checked and assumed at call sites, run-time asserts proved, static assertions reported.
#include "vcgen_parts.h"

#include "atts.h"
#include "flags.h"
#include "warn.h"

namespace {

using result_t = Omb_Vcgen_result_t;

// Generates the conditions for function calls and in-code assertions, and decides whether an
// expression is pure. A call carries the assertion map through callee, arguments and memory,
// checks the callee's @requires, then gives memory a new variable before assuming @throws for the
// handler and @ensures or a stored summary for the normal return. Assertions are judged by
// implication from the current state. The purity visitors share one int flag, which they clear at
// an impure node and never set again.
assnmap_t operator&&(assnmap_t m, assn_t a) { return Omb_AssnDef_and_assnmap_assn(m, a); }

// The true map of e read from the assertion True and m's variables, without
// widening and without recording checks.
assnmap_t assertion_of(vcgen_env_t env, exp_t e, assnmap_t m) {
  // Both settings live in the env shared by the whole function, so they are saved here and put
  // back once the test has been read.
  int widen = env->widen_paths, in = env->in_assertion;
  env->widen_paths = 0;
  env->in_assertion = 1;
  // Keeping m.map makes the result speak of the same logic variables as m.assn. With other
  // variables, the callers' implication from m.assn would compare unrelated terms.
  assnmap_t T = Omb_Vcgen_vcgen_test(env, e, {&Omb_AssnDef_true_assn, m.map}).f0;
  env->widen_paths = widen;
  env->in_assertion = in;
  return T;
}

}  // namespace

Omb_Vcgen_result_t Omb_Vcgen_vcgen_call(vcgen_env_t env, exp_t e, assnmap_t m) {
  auto *c = Omb_Absyn_as<Omb_Absyn_FnCall_e>(e->r);
  assnmap_t m1 = Omb_Vcgen_vcgen_rexp(env, c->f, m).f1;
  auto [ts, m2] = Omb_Vcgen_vcgen_rexps(env, c->args, m1);
  // Memory is looked up after the arguments, so that mem includes the stores they make.
  auto [mem, m3] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, m2);
  clause_info_t clauses = Omb_Vcgen_get_requires_and_ensures(c->f->topt);
  Omb_Vcgen_insert_fn_precond_info(env->precond_table, c->f, m3.assn, mem, ts);
  existassnfn_t summary = Omb_Vcgen_lookup_fn_summary_info(c->f);
  term_t v = Omb_AssnDef_fresh_var(nullptr, e->topt);
  // For f(a, b) this is [mem, a, b], and post_args below becomes [v, mem2, mem, a, b]. The clauses
  // bind their parameters by position, so the order matters.
  list_t<term_t> actuals = Omb_List_cons(mem, ts);
  if (clauses.requires_ != nullptr) {
    assn_t pre = Omb_AssnDef_existassnfn2assn(clauses.requires_, actuals);
    // A failed proof is reported and generation goes on; pre is not added to the state.
    if (!Omb_Vcgen_implies(m3.assn, pre))
      Omb_Warn_err(e->loc, Omb_lit("current assertion:\n%s\ndoes not satisfy the pre-condition of the function:\n%s\n"),
                   Omb_String_pa(Omb_AssnDef_assnmap2string(m3)), Omb_String_pa(Omb_AssnDef_assn2string(pre)));
  }
  term_t mem2 = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr);
  // After the call, memory is a fresh variable. Facts about the old mem stay in the assertion, but
  // they tell nothing of later reads unless a clause or summary relates mem2 to mem.
  assnmap_t m4 = Omb_AssnDef_update_var_map(Omb_AssnDef_memory, mem2, m3);
  term_t x = Omb_AssnDef_fresh_var(nullptr, Omb_Absyn_exn_type());
  // A call inside a logical assertion is never executed, so it throws nothing.
  if (!env->in_assertion) {
    assnmap_t thrown = clauses.throws != nullptr
                           ? m4 && Omb_AssnDef_existassnfn2assn(clauses.throws, Omb_List_cons(mem2, actuals))
                           : m4;
    Omb_Vcgen_update_try_assnmap(env, thrown, x);
  }
  list_t<term_t> post_args = Omb_List_cons(v, Omb_List_cons(mem2, actuals));
  if (clauses.ensures != nullptr) {
    // A declared @ensures takes precedence over a summary.
    m4 = m4 && Omb_AssnDef_existassnfn2assn(clauses.ensures, post_args);
  } else if (summary != nullptr && Omb_List_length(summary->fn->params) == Omb_List_length(ts) + 3) {
    // The 3 counts the result, the new memory and the old memory: a call with two arguments needs
    // a summary of five parameters. On any other count the result and new memory stay
    // unconstrained.
    m4 = m4 && Omb_AssnDef_existassnfn2assn(summary, post_args);
  }
  // The code after a call that cannot return is unreachable, hence False. The thrown state was
  // recorded above and is not affected.
  if (Omb_Atts_is_noreturn_fn_type(Omb_check_null(c->f->topt))) m4.assn = &Omb_AssnDef_false_assn;
  return {v, m4};
}

Omb_Vcgen_result_t Omb_Vcgen_vcgen_assert(vcgen_env_t env, exp_t e, assnmap_t m) {
  if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Assert_false_e>(e->r)) {
    assnmap_t T = assertion_of(env, f->e, m);
    // Here a successful proof is what gets reported. The state is returned as it came, so later
    // code learns nothing from the assertion.
    if (Omb_Vcgen_implies(m.assn, T.assn))
      Omb_Warn_err(e->loc, Omb_lit("proved @assert_false(%s)\nfrom\n %s"), Omb_String_pa(Omb_AssnDef_assnmap2string(T)),
                   Omb_String_pa(Omb_AssnDef_assnmap2string(m)));
    return {Omb_AssnDef_one(), m};
  }
  auto *a = Omb_Absyn_as<Omb_Absyn_Assert_e>(e->r);
  if (a->at_form) {
    assnmap_t T = assertion_of(env, a->e, m);
    if (!Omb_Vcgen_implies(m.assn, T.assn))
      Omb_Warn_err(e->loc, Omb_lit("cannot prove @assert(%s)\nfrom\n %s"),
                   Omb_String_pa(Omb_AssnDef_assn2string(T.assn)), Omb_String_pa(Omb_AssnDef_assnmap2string(m)));
    // The condition is assumed even after a failed proof, so later code is generated as if it
    // held.
    return {Omb_AssnDef_one(), m && T.assn};
  }
  auto [T, F] = Omb_Vcgen_vcgen_test(env, a->e, m);
  // F implying False means that the failing branch cannot be reached. Otherwise the assertion may
  // fail at run time, and F goes to the handler.
  if (!Omb_Vcgen_implies(F.assn, &Omb_AssnDef_false_assn)) {
    a->second_flag = true;
    if (Omb_Flags_warn_assert) Omb_Warn_warn2(e->loc, "assert(", a->e, ") might fail at run-time");
    Omb_Vcgen_raise_from(env, F);
  } else {
    // A proved condition still leaves the flag set when evaluating it could have an effect.
    a->second_flag = !Omb_Vcgen_is_pure_exp(a->e);
  }
  return {Omb_AssnDef_one(), T};
}

// ---------------------------------------------------------------------------
// Purity: no effect and no run-time check that could fail

bool Omb_Vcgen_is_pure_exp(exp_t e) {
  // Starts as pure; an expression with no impure node leaves it at 1.
  int flag = 1;
  Omb_Absyn_visit_exp(Omb_Vcgen_visit_pure_exp, Omb_Vcgen_visit_pure_stmt, &flag, e);
  return flag != 0;
}

bool Omb_Vcgen_visit_pure_exp(void *flag, exp_t e) {
  if (flag == nullptr) return false;
  bool impure = false;
  switch (e->r->tag) {
    case Omb_Absyn_Primop_e::tag_value: {
      primop_t p = static_cast<Omb_Absyn_Primop_e *>(e->r)->op;
      // Division and remainder can fail on a zero divisor; other operators have only their
      // operands to answer for.
      impure = p == Omb_Absyn_Div || p == Omb_Absyn_Mod;
      break;
    }
    case Omb_Absyn_AssignOp_e::tag_value:
    case Omb_Absyn_Increment_e::tag_value:
    case Omb_Absyn_FnCall_e::tag_value:
    case Omb_Absyn_Throw_e::tag_value:
    case Omb_Absyn_Deref_e::tag_value:
    case Omb_Absyn_AggrArrow_e::tag_value:
    case Omb_Absyn_Subscript_e::tag_value:
    case Omb_Absyn_Swap_e::tag_value:
    case Omb_Absyn_Asm_e::tag_value:
    case Omb_Absyn_Extension_e::tag_value: impure = true; break;
    case Omb_Absyn_Cast_e::tag_value:
      impure = static_cast<Omb_Absyn_Cast_e *>(e->r)->coercion != Omb_Absyn_Coerce_none;
      break;
    case Omb_Absyn_AggrMember_e::tag_value: impure = static_cast<Omb_Absyn_AggrMember_e *>(e->r)->is_tagged; break;
    // The @ form is settled during generation, so only the plain form counts as a check at run
    // time.
    case Omb_Absyn_Assert_e::tag_value: impure = !static_cast<Omb_Absyn_Assert_e *>(e->r)->at_form; break;
    default: break;
  }
  if (!impure) return true;
  *static_cast<int *>(flag) = 0;
  return false;
}

bool Omb_Vcgen_visit_pure_stmt(void *flag, stmt_t s) {
  if (flag == nullptr) return false;
  // Jumps and loops may leave the expression or never end. Other statements are judged by what
  // they contain.
  switch (s->r->tag) {
    case Omb_Absyn_Return_s::tag_value:
    case Omb_Absyn_While_s::tag_value:
    case Omb_Absyn_Break_s::tag_value:
    case Omb_Absyn_Continue_s::tag_value:
    case Omb_Absyn_Goto_s::tag_value:
    case Omb_Absyn_For_s::tag_value:
    case Omb_Absyn_Do_s::tag_value:
    case Omb_Absyn_TryCatch_s::tag_value: *static_cast<int *>(flag) = 0; return false;
    default: return true;
  }
}
