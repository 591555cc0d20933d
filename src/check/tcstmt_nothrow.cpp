// The no-throw verdict: whether a checked statement or expression provably throws nothing.
// The walk is syntactic and conservative; whatever it does not recognise may throw.
#include "atts.h"
#include "tcstmt.h"
#include "warn.h"

// The statement verdict hands its expressions to the expression verdict here. The flag only ever
// drops from 1 to 0, and once it is 0 the && skips further checks, though the walk itself goes on.
bool Omb_Tcstmt_nothrow_visit_f1(int *flag, exp_t e) {
  *flag = *flag && Omb_Tcstmt_ensure_no_throw_exp(e);
  return false;  // the expression verdict walks the sub-expressions itself
}

bool Omb_Tcstmt_nothrow_visit_f2(int *flag, stmt_t s) {
  // The body of a try is not examined: whatever it throws ends in the handlers, so they alone
  // decide. A try that fails the check clears the flag even when its body could not throw.
  if (Omb_Absyn_is<Omb_Absyn_TryCatch_s>(s->r)) {
    *flag = *flag && Omb_Tcstmt_check_catchall_handler(s);
    return false;  // the handler check has looked at what matters
  }
  return true;
}

bool Omb_Tcstmt_ensure_no_throw_stmt(stmt_t s) {
  // The flag starts at 1, so a statement in which the walk finds no expression and no try is
  // judged not to throw.
  int flag = 1;
  Omb_Absyn_visit_stmt([](void *env, exp_t e) { return Omb_Tcstmt_nothrow_visit_f1(static_cast<int *>(env), e); },
                       [](void *env, stmt_t st) { return Omb_Tcstmt_nothrow_visit_f2(static_cast<int *>(env), st); },
                       &flag, s);
  return flag != 0;
}

bool Omb_Tcstmt_check_catchall_handler(stmt_t s) {
  auto *tc = Omb_Absyn_dyn<Omb_Absyn_TryCatch_s>(s->r);
  if (tc == nullptr) return false;
  bool wild = false;
  for (list_t<switch_clause_t> c = tc->scs; c != nullptr; c = c->tl) {
    if (Omb_Absyn_is<Omb_Absyn_Wild_p>(c->hd->pattern->r)) wild = true;
    // The handler bodies go back through the statement verdict, so a try nested in a handler is
    // judged by the same rule. One throwing handler is enough to reject, wildcard or not.
    if (!Omb_Tcstmt_ensure_no_throw_stmt(c->hd->body)) return false;
  }
  // Without a wildcard, an exception matching no pattern would escape, so harmless handlers alone
  // are not enough.
  return wild;
}

// An empty list passes, so a call without arguments depends on its callee alone.
static bool all_no_throw(list_t<exp_t> es) {
  for (; es != nullptr; es = es->tl)
    if (!Omb_Tcstmt_ensure_no_throw_exp(es->hd)) return false;
  return true;
}

// A resolved call through a parameter or local whose function type promises no throw,
// with arguments that throw nothing.
static bool call_no_throw(Omb_Absyn_FnCall_e *c) {
  // An unresolved call is rejected before its callee's type is looked at.
  if (!c->resolved) return false;
  exp_t f = c->f;
  if (Omb_Absyn_is<Omb_Absyn_Var_e>(f->r)) {
    if (!Omb_Tcstmt_ensure_no_throw_exp(f)) return false;
  } else if (auto *in = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(f->r)) {
    if (!Omb_Tcstmt_ensure_no_throw_exp(in->e)) return false;
  } else {
    return false;
  }
  auto *pt = f->topt ? Omb_Absyn_dyn<Omb_Absyn_PointerType>(f->topt) : nullptr;
  auto *ft = pt ? Omb_Absyn_dyn<Omb_Absyn_FnType>(pt->elt_type) : nullptr;
  if (ft == nullptr) Omb_Warn_impos2("Expected function pointer type");
  if (!Omb_List_mem(Omb_Atts_attribute_cmp, ft->i.attributes, static_cast<attribute_t>(&Omb_Atts_No_throw_att_val)))
    return false;
  return all_no_throw(c->args);
}

bool Omb_Tcstmt_ensure_no_throw_exp(exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value: return true;
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(r)->b;
      // Only parameters and locals pass; a name with any other binding counts as throwing, and so
      // does an expression using it. With a local x, x + 1 passes through the operator case: both
      // operands do.
      return Omb_Absyn_is<Omb_Absyn_Param_b>(b) || Omb_Absyn_is<Omb_Absyn_Local_b>(b);
    }
    case Omb_Absyn_Primop_e::tag_value: return all_no_throw(static_cast<Omb_Absyn_Primop_e *>(r)->es);
    case Omb_Absyn_And_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_And_e *>(r);
      // The right operand counts even though it may be skipped at run time.
      return Omb_Tcstmt_ensure_no_throw_exp(x->e1) && Omb_Tcstmt_ensure_no_throw_exp(x->e2);
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Or_e *>(r);
      return Omb_Tcstmt_ensure_no_throw_exp(x->e1) && Omb_Tcstmt_ensure_no_throw_exp(x->e2);
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_SeqExp_e *>(r);
      return Omb_Tcstmt_ensure_no_throw_exp(x->e1) && Omb_Tcstmt_ensure_no_throw_exp(x->e2);
    }
    case Omb_Absyn_Swap_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Swap_e *>(r);
      return Omb_Tcstmt_ensure_no_throw_exp(x->e1) && Omb_Tcstmt_ensure_no_throw_exp(x->e2);
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Cast_e *>(r);
      // A cast written by the user is rejected whatever its operand; other casts are as good as
      // their operand.
      return !x->user_cast && Omb_Tcstmt_ensure_no_throw_exp(x->e);
    }
    case Omb_Absyn_Address_e::tag_value:
      // The operand is judged as if evaluated: the address of a local passes, that of a
      // dereference does not.
      return Omb_Tcstmt_ensure_no_throw_exp(static_cast<Omb_Absyn_Address_e *>(r)->e);
    case Omb_Absyn_Aggregate_e::tag_value:
      for (Omb_Absyn_dexps_t d = static_cast<Omb_Absyn_Aggregate_e *>(r)->dles; d != nullptr; d = d->tl)
        if (!Omb_Tcstmt_ensure_no_throw_exp(d->hd->f1)) return false;
      return true;
    case Omb_Absyn_FnCall_e::tag_value: return call_no_throw(static_cast<Omb_Absyn_FnCall_e *>(r));
    // A dereference or arrow access may meet a null pointer: counted as throwing.
    default: return false;
  }
}
