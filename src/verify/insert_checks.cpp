// Check insertion: the check annotations written into every pointer use for translation to C.
#include "insert_checks_parts.h"

#include <new>

#include "cfflowinfo.h"
#include "evexp.h"
#include "prattprover.h"
#include "tcutil.h"
#include "warn.h"

// Decides which run-time null and bounds checks a pointer use keeps. The environment travels by
// value and tells the decisions whether they are in a sizeof operand, at top level or in a
// function body. Type and flow facts are tried in one group of functions; the generator's records
// are tried in another, first by the simple prover, then by the constraint prover. A check goes
// only when something rules the failure out, so lack of information keeps it. The decisions also
// raise the global counters, which have to be reset before a run.
const Omb_InsertChecks_NoCheck Omb_InsertChecks_NoCheck_val;
const Omb_InsertChecks_NullOnly Omb_InsertChecks_NullOnly_val;
const Omb_InsertChecks_FatBound Omb_InsertChecks_FatBound_val;
const Omb_InsertChecks_NullAndFatBound Omb_InsertChecks_NullAndFatBound_val;

// The records live in the collected heap and hold a tree node, so they are
// placed there rather than in plain memory; they are never destroyed.
const Omb_Exn *Omb_InsertChecks_thin_bound(exp_t bound) {
  return new (Omb_Runtime_gc_malloc(sizeof(Omb_InsertChecks_ThinBound))) Omb_InsertChecks_ThinBound(bound);
}
const Omb_Exn *Omb_InsertChecks_null_and_thin_bound(exp_t bound) {
  return new (Omb_Runtime_gc_malloc(sizeof(Omb_InsertChecks_NullAndThinBound)))
      Omb_InsertChecks_NullAndThinBound(bound);
}

// ---------------------------------------------------------------------------
// Environments

check_env_t Omb_InsertChecks_toplevel_env(jump_tables_t tables, int pass_flags) {
  // Call sites are keyed by function name, compared and hashed by value, so separate nodes with an
  // equal name share one entry.
  precond_table_t precond =
      Omb_Hashtable_create_large<qvar_t, list_t<call_site_t>>(313, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar);
  // With bit 0 of pass_flags set the flags are 4 | 8 = 12, otherwise just 4.
  int flags = Omb_InsertChecks_at_toplevel | ((pass_flags & 1) ? Omb_InsertChecks_run_vcgen : 0);
  return check_env_t{tables, nullptr, precond, 1, flags};
}

// The records table is left as it came in; do_one_fndecl installs a fresh one for each function
// right after this call.
check_env_t Omb_InsertChecks_fn_body_env(check_env_t env) {
  // Masking keeps the generator bit alone: 12 becomes 8, so the top-level errors no longer apply,
  // and a sizeof bit does not carry into a body either.
  env.flags &= Omb_InsertChecks_run_vcgen;
  return env;
}

// Only this copy of the environment gets the bit, so the caller's own copy still checks what
// follows the operand.
check_env_t Omb_InsertChecks_enter_sizeof(check_env_t env) {
  env.flags |= Omb_InsertChecks_in_sizeof;
  return env;
}

// ---------------------------------------------------------------------------
// Counters and the shared zero

int Omb_InsertChecks_total_bounds_checks = 0;
// The statistics add up the eliminated counters of one kind, so a dropped check must raise just
// one of them or it is counted twice.
int Omb_InsertChecks_types_eliminated_bounds_checks = 0;
int Omb_InsertChecks_simple_eliminated_bounds_checks = 0;
int Omb_InsertChecks_constraints_eliminated_bounds_checks = 0;
int Omb_InsertChecks_total_null_checks = 0;
int Omb_InsertChecks_types_eliminated_null_checks = 0;
int Omb_InsertChecks_flow_eliminated_null_checks = 0;
int Omb_InsertChecks_simple_eliminated_null_checks = 0;
int Omb_InsertChecks_constraints_eliminated_null_checks = 0;

// Runs at the start of each pass; a new counter must be cleared here too, or its count carries
// over into the next pass.
void Omb_InsertChecks_reset_counters() {
  Omb_InsertChecks_total_bounds_checks = 0;
  Omb_InsertChecks_types_eliminated_bounds_checks = 0;
  Omb_InsertChecks_simple_eliminated_bounds_checks = 0;
  Omb_InsertChecks_constraints_eliminated_bounds_checks = 0;
  Omb_InsertChecks_total_null_checks = 0;
  Omb_InsertChecks_types_eliminated_null_checks = 0;
  Omb_InsertChecks_flow_eliminated_null_checks = 0;
  Omb_InsertChecks_simple_eliminated_null_checks = 0;
  Omb_InsertChecks_constraints_eliminated_null_checks = 0;
}

namespace {
exp_t shared_zero = nullptr;  // a module static, so the collector sees it
}  // namespace

// All users get the same node, so an annotation or other change written to it shows at every use.
exp_t Omb_InsertChecks_shared_zero_exp() {
  if (shared_zero == nullptr) shared_zero = Omb_Absyn_uint_exp(0, 0);
  return shared_zero;
}

// ---------------------------------------------------------------------------
// Decisions

namespace {

bool in_sizeof(const check_env_t &env) { return (env.flags & Omb_InsertChecks_in_sizeof) != 0; }
bool at_toplevel(const check_env_t &env) { return (env.flags & Omb_InsertChecks_at_toplevel) != 0; }

// The generator's record for key proves goal (its null or its bounds
// assertion) under its context, by the cheap test first; the counter of the
// prover that succeeded is raised.
bool vcgen_proves(check_env_t env, exp_t key, bool null_goal) {
  // Outside functions there is no table, hence no proof, and the check stays.
  if (env.checks_table == nullptr) return false;
  exp_checks_t c = Omb_Vcgen_exp2ctxt_checks(env.checks_table, key);
  assn_t goal = null_goal ? c->null : c->bounds;
  if (Omb_AssnDef_simple_prove(c->ctxt.assn, goal)) {
    ++(null_goal ? Omb_InsertChecks_simple_eliminated_null_checks : Omb_InsertChecks_simple_eliminated_bounds_checks);
    return true;
  }
  // Reached only when the simple prover failed, so this counter shows what the constraint prover
  // adds.
  if (Omb_PrattProver_constraint_prove(c->ctxt.assn, goal)) {
    ++(null_goal ? Omb_InsertChecks_constraints_eliminated_null_checks
                 : Omb_InsertChecks_constraints_eliminated_bounds_checks);
    return true;
  }
  return false;
}

}  // namespace

// Lets a later step weigh only the checks an earlier one left open.
Omb_Core_pair<bool, bool> Omb_InsertChecks_need_bound_null_check_annot(exp_t e) {
  const Omb_Exn *a = e->annot;
  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_NoCheck>(a)) return {false, false};
  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_FatBound>(a) ||
      Omb_InsertChecks_annot_as<Omb_InsertChecks_ThinBound>(a))
    return {true, false};
  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_NullOnly>(a)) return {false, true};
  // Reached by the two combined annotations and also by null or an annotation of another kind, so
  // an expression not yet decided is a candidate for both checks.
  return {true, true};
}

// Tries the type first, then the flow annotation. The total is raised before either, so it
// includes the checks eliminated here. The last parameter is not used.
bool Omb_InsertChecks_need_null_check(check_env_t env, exp_t p, exp_t) {
  if (in_sizeof(env)) return false;
  ++Omb_InsertChecks_total_null_checks;
  auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(Omb_check_null(p->topt)));
  if (pt == nullptr) Omb_Warn_impos_loc(p->loc, Omb_lit("need_null_check: non-pointer type"));
  if (!Omb_Tcutil_force_type2bool(0, pt->nullable)) {
    ++Omb_InsertChecks_types_eliminated_null_checks;
    return false;
  }
  const Omb_Exn *a = p->annot;
  if (dynamic_cast<const Omb_CfFlowInfo_UnknownZ *>(a)) {
    // No check can run outside a function body, so an undecided pointer is an error there; false
    // then means no check is written, not that the pointer is known to be non-null.
    if (at_toplevel(env)) {
      Omb_Warn_err(p->loc, Omb_lit("cannot perform NULL-pointer check at toplevel"));
      return false;
    }
    return true;
  }
  // An empty annotation counts as proof here, just like a known non-zero value.
  if (dynamic_cast<const Omb_CfFlowInfo_NotZero *>(a) || dynamic_cast<const Omb_Absyn_EmptyAnnot *>(a)) {
    ++Omb_InsertChecks_flow_eliminated_null_checks;
    return false;
  }
  if (dynamic_cast<const Omb_CfFlowInfo_IsZero *>(a)) {
    Omb_Warn_err(p->loc, Omb_lit("NULL pointer check will definitely fail"));
    return false;
  }
  // The function ends here without a return value, so it relies on this call not returning.
  Omb_Warn_impos_loc(p->loc, Omb_lit("need_null_check: unexpected annotation"));
}

// Drops the check only for a constant index below a constant bound: with bound 10, index 9 needs
// none, while index 10 keeps its check and is not reported here.
bool Omb_InsertChecks_simple_need_bounds_check(check_env_t env, exp_t p, exp_t i) {
  if (in_sizeof(env)) return false;
  ++Omb_InsertChecks_total_bounds_checks;
  if (at_toplevel(env)) Omb_Warn_impos_loc(p->loc, Omb_lit("InsertChecks: memory read at top-level"));
  exp_opt_t b = Omb_Tcutil_get_type_bound(Omb_check_null(p->topt));
  if (b == nullptr) return true;
  if (!Omb_Tcutil_is_const_exp(b) || !Omb_Tcutil_is_const_exp(i)) return true;
  // Being constant is not enough: either evaluation can still come back unknown, and its value is
  // read only when known is set.
  uint_eval_t bv = Omb_Evexp_eval_const_uint_exp(b);
  uint_eval_t iv = Omb_Evexp_eval_const_uint_exp(i);
  if (bv.known && iv.known && iv.value < bv.value) {
    ++Omb_InsertChecks_types_eliminated_bounds_checks;
    return false;
  }
  return true;
}

bool Omb_InsertChecks_need_null_check_vcgen(check_env_t env, exp_t key) { return !vcgen_proves(env, key, true); }

bool Omb_InsertChecks_need_bounds_check_vcgen(check_env_t env, exp_t key) { return !vcgen_proves(env, key, false); }

// The result feeds the relns parameter of need_bounds_check; null is the empty list, meaning no
// facts.
list_t<reln_t> Omb_InsertChecks_get_relns(const Omb_Exn *annot) {
  if (auto *nz = dynamic_cast<const Omb_CfFlowInfo_NotZero *>(annot)) return nz->relns;
  if (auto *uz = dynamic_cast<const Omb_CfFlowInfo_UnknownZ *>(annot)) return uz->relns;
  if (dynamic_cast<const Omb_CfFlowInfo_IsZero *>(annot) || dynamic_cast<const Omb_Absyn_EmptyAnnot *>(annot))
    return nullptr;
  Omb_Warn_impos(Omb_lit("get_relns: unexpected annotation"));
}

// Works by contradiction: it adds the assumption that the index reaches the upper bound to the
// known relations and asks whether they can all hold. If they cannot, no check is needed. It
// raises no counters.
bool Omb_InsertChecks_need_bounds_check(check_env_t env, list_t<reln_t> relns, exp_t p, exp_t i) {
  if (in_sizeof(env)) return false;
  if (at_toplevel(env)) Omb_Warn_impos_loc(p->loc, Omb_lit("InsertChecks: memory read at top-level"));
  // The upper bound: the type's bound, and the element count of a variable
  // that does not escape; with both, the bound is at most the count.
  reln_op_t bound{}, count{};
  exp_opt_t b = Omb_Tcutil_get_type_bound(Omb_check_null(p->topt));
  // A bound that cannot be written as a relation operand is treated as if the type had none.
  bool have_bound = b != nullptr && Omb_Relations_exp2relnop(b, &bound);
  bool have_count = false;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(p->r)) {
    vardecl_t vd = nullptr;
    if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Local_b>(v->b))
      vd = x->vd;
    else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Param_b>(v->b))
      vd = x->vd;
    else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Pat_b>(v->b))
      vd = x->vd;
    else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Global_b>(v->b))
      vd = x->vd;
    // Other kinds of binding leave vd null and so give no count.
    if (vd != nullptr && !vd->escapes) {
      count = Omb_Relations_RNumelts(vd);
      have_count = true;
    }
  }
  if (have_bound && have_count)
    relns = Omb_Relations_add_relation(Omb_Core_heap_region, bound, Omb_Relations_Rlte, count, relns);
  if (!have_bound && !have_count) return true;
  reln_op_t upper = have_count ? count : bound;
  // The index, or the divisor of a remainder behind casts, which the index stays below.
  exp_t j = i;
  while (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(j->r)) j = c->e;
  reln_op_t index{};
  // The length test must come before the second operand is read. A divisor that has no relation
  // operand falls through to the next case, which tries the whole index.
  if (auto *m = Omb_Absyn_dyn<Omb_Absyn_Primop_e>(j->r);
      m != nullptr && (m->op == Omb_Absyn_Mod || m->op == Omb_Absyn_UMod) && Omb_List_length(m->es) == 2 &&
      Omb_Relations_exp2relnop(m->es->tl->hd, &index)) {
    // If the index is below the divisor and also reaches the upper bound, the upper bound must be
    // below the divisor. For i % 8 with bound 10 that would need 10 < 8, so no check is needed;
    // for i % 12 it holds and the check stays.
    relns = Omb_Relations_add_relation(Omb_Core_heap_region, upper, Omb_Relations_Rlt, index, relns);
  } else if (Omb_Relations_exp2relnop(i, &index)) {
    relns = Omb_Relations_add_relation(Omb_Core_heap_region, upper, Omb_Relations_Rlte, index, relns);
  } else {
    return true;
  }
  // The access can be out of bounds exactly when the violation is consistent.
  return Omb_Relations_consistent_relations(relns);
}
