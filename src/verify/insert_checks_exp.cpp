// Check insertion, the expression walk: the decision written on every expression, pointer uses first of all.
#include "absynpp.h"
#include "evexp.h"
#include "file.h"
#include "flags.h"
#include "insert_checks_parts.h"
#include "printf.h"
#include "tcutil.h"
#include "warn.h"

namespace {

bool runs_vcgen(const check_env_t &env) { return (env.flags & Omb_InsertChecks_run_vcgen) != 0; }

// The null test of a pointer operand x: the cheap decision first, the
// generator's record only when that leaves the check in.
bool null_test(check_env_t env, exp_t x, exp_t e) {
  // The first call also raises the total of null checks, so this test should run once per
  // candidate and only after the cheaper conditions of the caller have passed.
  return Omb_InsertChecks_need_null_check(env, x, e) && Omb_InsertChecks_need_null_check_vcgen(env, x);
}

// The bound expression of a pointer type, null for a fat pointer.
exp_opt_t bound_of(Omb_Absyn_PointerType *pt) {
  return Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), pt->bounds, 1);
}

// Only the expression half of each pair is walked.
void walk_dexps(check_env_t env, Omb_Absyn_dexps_t dles) {
  for (; dles; dles = dles->tl) Omb_InsertChecks_do_exp(env, dles->hd->f1);
}

void walk_exps(check_env_t env, list_t<exp_t> es) {
  for (; es; es = es->tl) Omb_InsertChecks_do_exp(env, es->hd);
}

// A dereference, arrow access or subscript e of the pointer x at index i.
void do_access(check_env_t env, exp_t e, exp_t x, exp_t i) {
  // Both decisions read what earlier passes left behind: the candidates come from e's annotation
  // and the null state from x's. The caller therefore walks x and i only after this returns.
  auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(Omb_check_null(x->topt)));
  if (pt == nullptr) Omb_Warn_impos_loc(e->loc, Omb_lit("InsertChecks: non-pointer-type on dereference"));
  Omb_Core_pair<bool, bool> cand = Omb_InsertChecks_need_bound_null_check_annot(e);
  bool bounds = false;
  if (cand.f0) {
    // The constant test comes first and also does the counting; the generator is asked only about
    // what that test leaves, and its record is looked up by the pointer x, not by the access e.
    bounds = Omb_InsertChecks_simple_need_bounds_check(env, x, i);
    if (bounds && runs_vcgen(env)) bounds = Omb_InsertChecks_need_bounds_check_vcgen(env, x);
  }
  if (bounds && Omb_Flags_warn_bounds_checks)
    Omb_Warn_warn(x->loc, Omb_lit("inserted bounds check at %s"), Omb_String_pa(Omb_Absynpp_exp2string(e)));
  // From here on a null b means a fat pointer, and it selects between the thin and the fat
  // annotations.
  exp_opt_t b = bound_of(pt);
  // A fat pointer's bounds check fails on null as well, so a fat pointer
  // known to be in bounds needs no null check.
  bool null = cand.f1 && !(b == nullptr && !bounds) && null_test(env, x, e);
  if (null && Omb_Flags_warn_all_null_deref) Omb_Warn_warn(e->loc, Omb_lit("inserted null check"));
  // A thin pointer does not carry its length at run time, so the annotation has to bring the bound
  // along for the check.
  if (bounds && b != nullptr) {
    // The bound must be something C can evaluate. Otherwise no check can be written, and the user
    // is told which assertion failed to be proved and what was known at that point.
    if (!Omb_Evexp_c_can_eval(b)) {
      exp_checks_t c = Omb_Vcgen_exp2ctxt_checks(env.checks_table, x);
      Omb_Warn_err(e->loc, Omb_lit("cannot determine subscript is in bounds (%s)"),
                   Omb_String_pa(Omb_AssnDef_assn2string(c->bounds)));
      Omb_fprintf(Omb_stderr, Omb_lit("[all that I can prove is %s]\n"),
                  Omb_String_pa(Omb_AssnDef_assnmap2string(c->ctxt)));
    }
    // The annotation is written even after the error above, so the walk can go on and report
    // further problems.
    e->annot = null ? Omb_InsertChecks_null_and_thin_bound(b) : Omb_InsertChecks_thin_bound(b);
  } else if (bounds) {
    // The cast gives both arms of the conditional one type, as the annotation classes are
    // unrelated except through their base.
    e->annot = null ? static_cast<const Omb_Exn *>(&Omb_InsertChecks_NullAndFatBound_val)
                    : &Omb_InsertChecks_FatBound_val;
  } else {
    // For instance, a dereference of a nullable thin pointer with bound 1 passes the constant test
    // and, if flow analysis could not decide and the generator proves nothing, ends as NullOnly.
    e->annot = null ? static_cast<const Omb_Exn *>(&Omb_InsertChecks_NullOnly_val) : &Omb_InsertChecks_NoCheck_val;
  }
}

// A cast e of x to t between pointer kinds.
void do_cast(check_env_t env, exp_t e, Omb_Absyn_Cast_e *c) {
  // The cases below are split by whether source and target are thin or fat. As in an access, x
  // must not have been walked yet, because its flow annotation is read here.
  exp_t x = c->e;
  auto *sp = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(Omb_check_null(x->topt)));
  auto *tp = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(c->t));
  // A cast with a non-pointer on either side needs no pointer check.
  if (sp == nullptr || tp == nullptr) {
    e->annot = &Omb_InsertChecks_NoCheck_val;
    return;
  }
  bool sn = Omb_Tcutil_force_type2bool(0, sp->nullable) != 0;
  bool tn = Omb_Tcutil_force_type2bool(0, tp->nullable) != 0;
  exp_opt_t sb = bound_of(sp), tb = bound_of(tp);
  // Type checking classified the cast; a classification that does not fit
  // the pointer kinds is a broken tree.
  if (sn && !tn && c->coercion != Omb_Absyn_Coerce_null_check && (sb != nullptr || tb != nullptr))
    Omb_Warn_impos_loc(e->loc, Omb_lit("null-check conversion mis-classified"));
  // A cast from thin to fat gets no check below, so a null-check classification on it would be
  // silently lost.
  if (sb != nullptr && tb == nullptr && c->coercion == Omb_Absyn_Coerce_null_check)
    Omb_Warn_impos_loc(e->loc, Omb_lit("conversion mis-classified as null-check"));
  if (sb != nullptr && tb != nullptr) {
    // The target may promise at most as many elements as the source has: 10 to 4 passes, 4 to 10
    // is an internal error.
    if (!Omb_Evexp_lte_const_exp(tb, sb))
      Omb_Warn_impos_loc(e->loc, Omb_lit("InsertChecks: cast to maybe-shorter pointer type"));
    // Between thin pointers only the loss of nullability can need a check, since the lengths were
    // compared just above.
    if (sn && !tn && null_test(env, x, e)) {
      // A cast the user wrote is taken as intended; only a check caused by an implicit conversion
      // is reported.
      if (!c->user_cast) Omb_Warn_warn(e->loc, Omb_lit("inserted null check due to implicit cast from * to @ type"));
      e->annot = &Omb_InsertChecks_NullOnly_val;
    } else {
      e->annot = &Omb_InsertChecks_NoCheck_val;
    }
    return;
  }
  // From thin to fat the number of elements comes from the source type, so it must be known at
  // compile time. No run-time check results.
  if (sb != nullptr) {
    if (!Omb_Evexp_c_can_eval(sb))
      Omb_Warn_err(e->loc, Omb_lit("cannot perform coercion: numelts is statically unknown"));
    e->annot = &Omb_InsertChecks_NoCheck_val;
    return;
  }
  // From fat to thin the target type promises tb elements, which has to be proved or checked at
  // run time; neither kind of check can run at top level, hence the error.
  if (tb != nullptr) {
    if (env.flags & Omb_InsertChecks_at_toplevel)
      Omb_Warn_err(e->loc, Omb_lit("cannot coerce fat-pointer to thin-pointer at toplevel"));
    Omb_Core_pair<bool, bool> cand = Omb_InsertChecks_need_bound_null_check_annot(e);
    bool bounds = cand.f0;
    if (bounds) {
      // The generator is asked directly here, since there is no index for the constant test to
      // compare.
      bounds = Omb_InsertChecks_need_bounds_check_vcgen(env, x);
      // A constant bound is demanded only if the check remains; a proved conversion does without
      // it.
      if (bounds && !Omb_Evexp_c_can_eval(tb))
        Omb_Warn_err(e->loc, Omb_lit("cannot perform coercion: numelts is statically unknown"));
    }
    // The null check depends on the target type alone and not on the bounds result, unlike in an
    // access. An undecided nullable source with unproved bounds gives NullAndFatBound for a
    // non-null target, and FatBound for a nullable one.
    bool null = cand.f1 && !tn && null_test(env, x, e);
    if (null) {
      if (!c->user_cast)
        Omb_Warn_warn(e->loc, Omb_lit("inserted null check due to implicit cast from *@fat (?) to @ type"));
      e->annot = bounds ? static_cast<const Omb_Exn *>(&Omb_InsertChecks_NullAndFatBound_val)
                        : &Omb_InsertChecks_NullOnly_val;
    } else {
      e->annot = bounds ? static_cast<const Omb_Exn *>(&Omb_InsertChecks_FatBound_val) : &Omb_InsertChecks_NoCheck_val;
    }
    return;
  }
  // Only fat to fat reaches this line. It gets no check even when the target excludes null, and
  // the classification test above leaves this pair out for the same reason.
  e->annot = &Omb_InsertChecks_NoCheck_val;
}

// An increment or decrement of x: only a thin zero-terminated pointer needs
// a check, the null check of its terminator test.
void do_increment(check_env_t env, exp_t e, exp_t x) {
  // An expression already marked as needing nothing keeps its mark, and its operand is not
  // counted.
  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_NoCheck>(e->annot)) return;
  type_t t = Omb_check_null(x->topt);
  // The type conditions stand before the null test so that other pointers do not enter the null
  // check statistics.
  if (Omb_Tcutil_get_type_bound(t) != nullptr && Omb_Tcutil_is_zeroterm_pointer_type(t) && null_test(env, x, e)) {
    if (Omb_Flags_warn_all_null_deref) Omb_Warn_warn(e->loc, Omb_lit("inserted null check"));
    e->annot = &Omb_InsertChecks_NullOnly_val;
  } else {
    e->annot = &Omb_InsertChecks_NoCheck_val;
  }
}

}  // namespace

void Omb_InsertChecks_do_exp_opt(check_env_t env, exp_opt_t e) {
  if (e != nullptr) Omb_InsertChecks_do_exp(env, e);
}

// Writes the annotation of e and then walks its parts. That order matters for pointer uses, whose
// decision reads annotations on their operands that the walk overwrites. For the same reason a
// pointer operand is to be walked only once.
void Omb_InsertChecks_do_exp(check_env_t env, exp_t e) {
  const Omb_Exn *no_check = &Omb_InsertChecks_NoCheck_val;
  raw_exp_t r = e->r;
  // The tag names the concrete class, and every static_cast below relies on the case label
  // matching its class.
  switch (r->tag) {
    // These forms are leaves for this pass: they get their annotation and nothing below them is
    // visited.
    case Omb_Absyn_Const_e::tag_value:
    case Omb_Absyn_Var_e::tag_value:
    case Omb_Absyn_Pragma_e::tag_value:
    case Omb_Absyn_Asm_e::tag_value:
    case Omb_Absyn_Sizeoftype_e::tag_value:
    case Omb_Absyn_Offsetof_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value:
    case Omb_Absyn_Valueof_e::tag_value: e->annot = no_check; return;
    case Omb_Absyn_Primop_e::tag_value:
      e->annot = no_check;
      walk_exps(env, static_cast<Omb_Absyn_Primop_e *>(r)->es);
      return;
    case Omb_Absyn_Datatype_e::tag_value:
      e->annot = no_check;
      walk_exps(env, static_cast<Omb_Absyn_Datatype_e *>(r)->es);
      return;
    // The assignment itself carries no check. For a store through a pointer, the check is written
    // on the dereference that forms e1.
    case Omb_Absyn_AssignOp_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_AssignOp_e *>(r);
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, x->e1);
      Omb_InsertChecks_do_exp(env, x->e2);
      return;
    }
    // Both sides are walked in the same environment. What the left side establishes for the right
    // one, as in p && *p, has to be in the annotations or the generator's records already.
    case Omb_Absyn_And_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_And_e *>(r);
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, x->e1);
      Omb_InsertChecks_do_exp(env, x->e2);
      return;
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Or_e *>(r);
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, x->e1);
      Omb_InsertChecks_do_exp(env, x->e2);
      return;
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_SeqExp_e *>(r);
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, x->e1);
      Omb_InsertChecks_do_exp(env, x->e2);
      return;
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Conditional_e *>(r);
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, x->e1);
      Omb_InsertChecks_do_exp(env, x->e2);
      Omb_InsertChecks_do_exp(env, x->e3);
      return;
    }
    case Omb_Absyn_Increment_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Increment_e *>(r);
      // The operand is still walked afterwards, so an increment of *q also gets the checks of the
      // dereference inside it.
      do_increment(env, e, x->e);
      Omb_InsertChecks_do_exp(env, x->e);
      return;
    }
    case Omb_Absyn_FnCall_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_FnCall_e *>(r);
      // The callee is used as a pointer, so it can need a null check but never a bounds check; a
      // callee type that excludes null gets none.
      e->annot = null_test(env, x->f, e) ? static_cast<const Omb_Exn *>(&Omb_InsertChecks_NullOnly_val) : no_check;
      Omb_InsertChecks_do_exp(env, x->f);
      walk_exps(env, x->args);
      return;
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Cast_e *>(r);
      do_cast(env, e, x);
      Omb_InsertChecks_do_exp(env, x->e);
      return;
    }
    case Omb_Absyn_Deref_e::tag_value: {
      exp_t x = static_cast<Omb_Absyn_Deref_e *>(r)->e;
      // A plain dereference is decided as a subscript at index 0.
      exp_t i = Omb_InsertChecks_shared_zero_exp();
      do_access(env, e, x, i);
      Omb_InsertChecks_do_exp(env, x);
      // The shared index is walked again on every use. That is harmless because a constant always
      // receives the same annotation.
      Omb_InsertChecks_do_exp(env, i);
      return;
    }
    // The arrow is checked like a dereference of the whole object, so the member chosen plays no
    // part in the decision.
    case Omb_Absyn_AggrArrow_e::tag_value: {
      exp_t x = static_cast<Omb_Absyn_AggrArrow_e *>(r)->e;
      exp_t i = Omb_InsertChecks_shared_zero_exp();
      do_access(env, e, x, i);
      Omb_InsertChecks_do_exp(env, x);
      Omb_InsertChecks_do_exp(env, i);
      return;
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Subscript_e *>(r);
      do_access(env, e, x->e1, x->e2);
      Omb_InsertChecks_do_exp(env, x->e1);
      Omb_InsertChecks_do_exp(env, x->e2);
      return;
    }
    case Omb_Absyn_Sizeofexp_e::tag_value:
      e->annot = no_check;
      // The operand of sizeof is not evaluated, but its nodes still need annotations. In this
      // environment an access like *p ends as NoCheck and leaves the counters alone.
      Omb_InsertChecks_do_exp(Omb_InsertChecks_enter_sizeof(env), static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e);
      return;
    case Omb_Absyn_New_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_New_e *>(r);
      e->annot = no_check;
      // The region and the qualifier are optional and are skipped when null, while the initializer
      // must be present.
      Omb_InsertChecks_do_exp_opt(env, x->rgn);
      Omb_InsertChecks_do_exp_opt(env, x->aqual);
      Omb_InsertChecks_do_exp(env, x->init);
      return;
    }
    case Omb_Absyn_Malloc_e::tag_value: {
      malloc_info_t &mi = static_cast<Omb_Absyn_Malloc_e *>(r)->mi;
      e->annot = no_check;
      Omb_InsertChecks_do_exp_opt(env, mi.rgn);
      Omb_InsertChecks_do_exp_opt(env, mi.aqual);
      Omb_InsertChecks_do_exp(env, mi.num_elts);
      return;
    }
    case Omb_Absyn_Throw_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_Throw_e *>(r)->e);
      return;
    case Omb_Absyn_NoInstantiate_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
      return;
    case Omb_Absyn_Instantiate_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_Instantiate_e *>(r)->e);
      return;
    case Omb_Absyn_Address_e::tag_value:
      e->annot = no_check;
      // Taking an address does not lift the checks below it: in &p[i] the subscript is still
      // decided as an access.
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_Address_e *>(r)->e);
      return;
    case Omb_Absyn_Extension_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_Extension_e *>(r)->e);
      return;
    case Omb_Absyn_Assert_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_Assert_e *>(r)->e);
      return;
    case Omb_Absyn_Assert_false_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_Assert_false_e *>(r)->e);
      return;
    // Member access with a dot follows no pointer, so only the arrow form has a check of its own.
    case Omb_Absyn_AggrMember_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_AggrMember_e *>(r)->e);
      return;
    case Omb_Absyn_TagCheck_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_TagCheck_e *>(r)->e);
      return;
    case Omb_Absyn_ComprehensionNoinit_e::tag_value:
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r)->bound);
      return;
    case Omb_Absyn_Comprehension_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Comprehension_e *>(r);
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, x->bound);
      // The body is walked once, so the annotations it gets have to serve for every element it
      // initializes.
      Omb_InsertChecks_do_exp(env, x->body);
      return;
    }
    case Omb_Absyn_Swap_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Swap_e *>(r);
      e->annot = no_check;
      Omb_InsertChecks_do_exp(env, x->e1);
      Omb_InsertChecks_do_exp(env, x->e2);
      return;
    }
    case Omb_Absyn_Array_e::tag_value:
      e->annot = no_check;
      walk_dexps(env, static_cast<Omb_Absyn_Array_e *>(r)->dles);
      return;
    case Omb_Absyn_Aggregate_e::tag_value:
      e->annot = no_check;
      walk_dexps(env, static_cast<Omb_Absyn_Aggregate_e *>(r)->dles);
      return;
    case Omb_Absyn_AnonStruct_e::tag_value:
      e->annot = no_check;
      walk_dexps(env, static_cast<Omb_Absyn_AnonStruct_e *>(r)->dles);
      return;
    case Omb_Absyn_StmtExp_e::tag_value:
      e->annot = no_check;
      // Control passes to the statement walk with the same environment, so flags such as in_sizeof
      // stay in force inside the nested statement.
      Omb_InsertChecks_do_stmt(env, static_cast<Omb_Absyn_StmtExp_e *>(r)->s);
      return;
    // A form without a case is an internal error rather than a silent pass, so a new expression
    // form must be added to this switch.
    default: Omb_Warn_impos_loc(e->loc, Omb_lit("InsertChecks, unexpected exp form"));
  }
}
