// Verification-condition generation for tests and patterns: the state in which a condition holds or a pattern matches, and the state in which it does not.
#include "vcgen_parts.h"

#include "cfflowinfo.h"
#include "warn.h"

namespace {

using split_t = Omb_Vcgen_split_t;

// Works by recursion over conditions and patterns, narrowing a state by adding assertions to it
// and merging states by disjunction. Both public walkers return a pair with the true or matching
// state first. Omb_Vcgen_vcgen_test passes the state left by one operand into the next, and an
// expression with no form of its own is evaluated and then read as zero or nonzero.
// Omb_Vcgen_vcgen_pat does the same over a value term and its optional address, and adds variable
// bindings to the matching state as it goes.
assnmap_t join(assnmap_t a, assnmap_t b) { return Omb_AssnDef_or_assnmap_assnmap(a, b); }
assnmap_t operator&&(assnmap_t m, assn_t a) { return Omb_AssnDef_and_assnmap_assn(m, a); }
assnmap_t operator||(assnmap_t m, assn_t a) { return Omb_AssnDef_or_assnmap_assn(m, a); }
assnmap_t false_map() { return Omb_AssnDef_false_assnmap(); }

// The true and false relations of a comparison operator, or false for another operator.
bool comparison(primop_t p, term_t t1, term_t t2, assn_t *yes, assn_t *no) {
  // Signed and unsigned operators have separate cases, so the signedness must already be settled
  // in the operator passed in.
  switch (p) {
    case Omb_Absyn_Eq:
      *yes = Omb_AssnDef_eq(t1, t2);
      *no = Omb_AssnDef_neq(t1, t2);
      return true;
    case Omb_Absyn_Neq:
      *yes = Omb_AssnDef_neq(t1, t2);
      *no = Omb_AssnDef_eq(t1, t2);
      return true;
    // Greater-than is built from less-than with the terms swapped: t1 > t2 becomes t2 < t1, and
    // its negation is t1 <= t2.
    case Omb_Absyn_Gt:
      *yes = Omb_AssnDef_slt(t2, t1);
      *no = Omb_AssnDef_slte(t1, t2);
      return true;
    case Omb_Absyn_Lt:
      *yes = Omb_AssnDef_slt(t1, t2);
      *no = Omb_AssnDef_slte(t2, t1);
      return true;
    case Omb_Absyn_Gte:
      *yes = Omb_AssnDef_slte(t2, t1);
      *no = Omb_AssnDef_slt(t1, t2);
      return true;
    case Omb_Absyn_Lte:
      *yes = Omb_AssnDef_slte(t1, t2);
      *no = Omb_AssnDef_slt(t2, t1);
      return true;
    case Omb_Absyn_UGt:
      *yes = Omb_AssnDef_ult(t2, t1);
      *no = Omb_AssnDef_ulte(t1, t2);
      return true;
    case Omb_Absyn_ULt:
      *yes = Omb_AssnDef_ult(t1, t2);
      *no = Omb_AssnDef_ulte(t2, t1);
      return true;
    case Omb_Absyn_UGte:
      *yes = Omb_AssnDef_ulte(t2, t1);
      *no = Omb_AssnDef_ult(t1, t2);
      return true;
    case Omb_Absyn_ULte:
      *yes = Omb_AssnDef_ulte(t1, t2);
      *no = Omb_AssnDef_ult(t2, t1);
      return true;
    // Here yes and no stay unset, so a caller may read them only after a true result.
    default: return false;
  }
}

// A value read as a condition.
split_t test_value(term_t t, assnmap_t m1) {
  // A constant decides the test at once: the branch that cannot be taken gets the false assertion
  // and the other keeps m1 as it was. For 0 the true state is the impossible one.
  if (auto *u = Omb_Absyn_dyn<Omb_AssnDef_Uint>(t)) {
    if (u->value == 0) return {m1 && &Omb_AssnDef_false_assn, m1};
    return {m1, m1 && &Omb_AssnDef_false_assn};
  }
  // Nonzero is stated as 1 <= t in unsigned order, the exact opposite of t == 0.
  return {m1 && Omb_AssnDef_ulte(Omb_AssnDef_one(), t), m1 && Omb_AssnDef_eq(t, Omb_AssnDef_zero())};
}

bool is_unsigned_int_type(type_t t) {
  auto *i = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t));
  return i != nullptr && i->sign == Omb_Absyn_Unsigned;
}

split_t constant_pat(term_t v, term_t c, assnmap_t m) {
  return {m && Omb_AssnDef_eq(v, c), m && Omb_AssnDef_neq(v, c)};
}

}  // namespace

// Expects m to be the state before e is evaluated. Both results include the effects of evaluating
// e, since they are built from the state the evaluation leaves.
Omb_Vcgen_split_t Omb_Vcgen_vcgen_test(vcgen_env_t env, exp_t e, assnmap_t m) {
  switch (e->r->tag) {
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(e->r);
      // Negation adds no assertion: the two states of the operand are just swapped.
      if (p->op == Omb_Absyn_Not && p->es != nullptr) {
        auto [T1, F1] = Omb_Vcgen_vcgen_test(env, p->es->hd, m);
        return {F1, T1};
      }
      // Exactly two operands are needed here. Other shapes leave the switch and are tested as
      // plain values at the end.
      if (p->op != Omb_Absyn_Not && p->es != nullptr && p->es->tl != nullptr && p->es->tl->tl == nullptr) {
        auto [t1, m1] = Omb_Vcgen_vcgen_rexp(env, p->es->hd, m);
        // The second operand starts from m1, so it sees whatever the first one changed. Both terms
        // are then related in m2, the state after both.
        auto [t2, m2] = Omb_Vcgen_vcgen_rexp(env, p->es->tl->hd, m1);
        assn_t yes, no;
        if (comparison(p->op, t1, t2, &yes, &no)) return {m2 && yes, m2 && no};
        // For an operator that is not a comparison, the result term is computed and tested against
        // zero. With a & b, the true state says 1 <= (a & b).
        auto [b, m3] = Omb_Vcgen_vcgen_binop(env, e->topt, p->op, t1, t2, m2);
        return {m3 && Omb_AssnDef_ulte(Omb_AssnDef_one(), b), m3 && Omb_AssnDef_eq(b, Omb_AssnDef_zero())};
      }
      break;
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(e->r);
      // Each arm is tested only in the state where it would run. The whole is true when either arm
      // is true, so the true states are joined, and likewise the false ones.
      auto [Tc, Fc] = Omb_Vcgen_vcgen_test(env, c->e1, m);
      auto [T1, F1] = Omb_Vcgen_vcgen_test(env, c->e2, Tc);
      auto [T2, F2] = Omb_Vcgen_vcgen_test(env, c->e3, Fc);
      return {Omb_Vcgen_may_widen(env, join(T1, T2)), Omb_Vcgen_may_widen(env, join(F1, F2))};
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(e->r);
      auto [T1, F1] = Omb_Vcgen_vcgen_test(env, a->e1, m);
      // The right operand runs only when the left is true, so it starts from T1. For a && b, false
      // means either a failed, or a held and b failed, hence the join; true has the single path
      // T2.
      auto [T2, F2] = Omb_Vcgen_vcgen_test(env, a->e2, T1);
      return {T2, Omb_Vcgen_may_widen(env, join(F1, F2))};
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(e->r);
      auto [T1, F1] = Omb_Vcgen_vcgen_test(env, o->e1, m);
      // This mirrors the case above: the right operand starts from F1, so false has one path and
      // true has two.
      auto [T2, F2] = Omb_Vcgen_vcgen_test(env, o->e2, F1);
      return {Omb_Vcgen_may_widen(env, join(T1, T2)), F2};
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *q = static_cast<Omb_Absyn_SeqExp_e *>(e->r);
      // The value of e1 is dropped, but the state it leaves is the one in which e2 is tested.
      return Omb_Vcgen_vcgen_test(env, q->e2, Omb_Vcgen_vcgen_rexp(env, q->e1, m).f1);
    }
    case Omb_Absyn_TagCheck_e::tag_value: {
      auto *t = static_cast<Omb_Absyn_TagCheck_e *>(e->r);
      // The tag compared with is the field's index in the type of the tested expression, so that
      // expression must already have a type.
      unsigned i = static_cast<unsigned>(Omb_CfFlowInfo_get_field_index(Omb_check_null(t->e->topt), t->field));
      auto [v, m1] = Omb_Vcgen_vcgen_rexp(env, t->e, m);
      term_t g = Omb_AssnDef_tagof_tm(v);
      return {m1 && Omb_AssnDef_eq(g, Omb_AssnDef_uint(i)), m1 && Omb_AssnDef_neq(g, Omb_AssnDef_uint(i))};
    }
    default: break;
  }
  auto [t, m1] = Omb_Vcgen_vcgen_rexp(env, e, m);
  return test_value(t, m1);
}

// One unsigned integer operand is enough to make the comparison unsigned, but pointers count only
// when both sides are pointers. Both expressions must already carry types.
bool Omb_Vcgen_unsigned_comparison(exp_t e1, exp_t e2) {
  type_t t1 = Omb_Absyn_compress(Omb_check_null(e1->topt)), t2 = Omb_Absyn_compress(Omb_check_null(e2->topt));
  if (is_unsigned_int_type(t1) || is_unsigned_int_type(t2)) return true;
  return Omb_Absyn_is<Omb_Absyn_PointerType>(t1) && Omb_Absyn_is<Omb_Absyn_PointerType>(t2);
}

// Matches the value v against p in state m. The address l may be null when the value has no known
// location; that is allowed until a reference pattern needs it.
Omb_Vcgen_split_t Omb_Vcgen_vcgen_pat(vcgen_env_t env, pat_t p, term_t l, term_t v, assnmap_t m) {
  switch (p->r->tag) {
    // A wildcard always matches, so its failing state is the false map, which is also the starting
    // point for collecting failures below.
    case Omb_Absyn_Wild_p::tag_value: return {m, false_map()};
    case Omb_Absyn_Var_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_Var_p *>(p->r);
      auto [T1, F1] = Omb_Vcgen_vcgen_pat(env, x->p, l, v, m);
      // The inner pattern is matched first and the variable is assigned only in its matching
      // state; F1 passes through without this binding.
      return {Omb_Vcgen_do_assign(env, T1, Omb_Vcgen_myaddr(env, x->vd), v), F1};
    }
    case Omb_Absyn_AliasVar_p::tag_value:
      return {Omb_Vcgen_do_assign(env, m, Omb_Vcgen_myaddr(env, static_cast<Omb_Absyn_AliasVar_p *>(p->r)->vd), v),
              false_map()};
    case Omb_Absyn_TagInt_p::tag_value:
      return {Omb_Vcgen_do_assign(env, m, Omb_Vcgen_myaddr(env, static_cast<Omb_Absyn_TagInt_p *>(p->r)->vd), v),
              false_map()};
    case Omb_Absyn_Reference_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_Reference_p *>(p->r);
      auto [T1, F1] = Omb_Vcgen_vcgen_pat(env, x->p, l, v, m);
      // The variable is bound to the address of the matched value, not to the value, so l must be
      // present.
      if (l == nullptr) Omb_Warn_impos(Omb_lit("vcgen reference pattern matching"));
      return {Omb_Vcgen_do_assign(env, T1, Omb_Vcgen_myaddr(env, x->vd), l), F1};
    }
    case Omb_Absyn_Pointer_p::tag_value: {
      auto [mem, m1] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, m);
      // The pointer value v becomes the address for the inner pattern, and the value matched is
      // what memory holds there.
      auto [T1, F1] = Omb_Vcgen_vcgen_pat(env, static_cast<Omb_Absyn_Pointer_p *>(p->r)->p, v,
                                          Omb_AssnDef_select(mem, v, p->topt), m1);
      // A match also requires a non-null pointer, and a null one is added as a further way to
      // fail. With a wildcard inside, being null is the only way.
      return {T1 && Omb_AssnDef_neq(Omb_AssnDef_zero(), v), F1 || Omb_AssnDef_eq(Omb_AssnDef_zero(), v)};
    }
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *a = static_cast<Omb_Absyn_Aggr_p *>(p->r);
      type_t at = Omb_check_null(a->aggr_type);
      int tagged = Omb_Vcgen_get_aggr_info(at).tagged;
      // T narrows field by field while F gathers every way to fail. For {1, 2}, T ends as v0 == 1
      // and v1 == 2, and F as v0 != 1, or v0 == 1 and v1 != 2.
      assnmap_t T = m, F = false_map();
      for (list_t<Omb_Absyn_dpat_t> ds = a->dlps; ds; ds = ds->tl) {
        pat_t pi = ds->hd->f1;
        if (pi->r == &Omb_Absyn_Wild_p_val) continue;
        unsigned k = static_cast<unsigned>(
            Omb_CfFlowInfo_get_field_index(at, Omb_Absyn_designatorlist_to_fieldname(ds->hd->f0)));
        // In a tagged aggregate, reaching field k also requires the tag to equal k, so a differing
        // tag is one more failure.
        if (tagged) {
          assn_t ok = Omb_AssnDef_eq(Omb_AssnDef_tagof_tm(v), Omb_AssnDef_uint(k));
          T = T && ok;
          F = F || Omb_AssnDef_not(ok);
        }
        term_t vi = Omb_AssnDef_proj(v, k, pi->topt);
        // A null address stays null for the fields.
        term_t li = l != nullptr ? Omb_AssnDef_offsetf(l, k, nullptr) : nullptr;
        // Starting from T lets a later field rely on earlier matches, so its failing state keeps
        // the bindings made before it.
        auto [Ti, Fi] = Omb_Vcgen_vcgen_pat(env, pi, li, vi, T);
        F = Omb_Vcgen_may_widen(env, join(F, Fi));
        T = Ti;
      }
      return {T, F};
    }
    case Omb_Absyn_Datatype_p::tag_value: {
      auto *d = static_cast<Omb_Absyn_Datatype_p *>(p->r);
      int k = Omb_Vcgen_datatype_constructor_index(d->tud, d->tuf);
      assn_t ok = Omb_AssnDef_eq(Omb_AssnDef_tagof_tm(v), Omb_AssnDef_uint(static_cast<unsigned>(k)));
      // The constructor's tag is assumed before the arguments are projected; the opposite case
      // joins F once, after the loop.
      assnmap_t T = m && ok, F = false_map();
      unsigned j = 0;
      for (list_t<pat_t> ps = d->ps; ps; ps = ps->tl, ++j) {
        term_t vj = Omb_AssnDef_proj(v, j, ps->hd->topt);
        term_t lj = l != nullptr ? Omb_AssnDef_offsetf(l, j, nullptr) : nullptr;
        auto [Tj, Fj] = Omb_Vcgen_vcgen_pat(env, ps->hd, lj, vj, T);
        F = Omb_Vcgen_may_widen(env, join(F, Fj));
        T = Tj;
      }
      return {T, F || Omb_AssnDef_not(ok)};
    }
    case Omb_Absyn_Null_p::tag_value: return constant_pat(v, Omb_AssnDef_zero(), m);
    case Omb_Absyn_Int_p::tag_value: {
      long long i = static_cast<Omb_Absyn_Int_p *>(p->r)->i;
      auto *ic = p->topt != nullptr ? Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(p->topt)) : nullptr;
      // Other integer types, and patterns without a type, use the 32-bit unsigned form: -1 becomes
      // 4294967295.
      if (ic == nullptr || ic->size != Omb_Absyn_LongLong_sz)
        return constant_pat(v, Omb_AssnDef_uint(static_cast<unsigned>(i)), m);
      // The label of a long long matched is the term a long long literal of
      // its value gives.
      exp_t x = Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, i), 0);
      x->topt = p->topt;
      return constant_pat(v, Omb_AssnDef_cnst(x), m);
    }
    case Omb_Absyn_Char_p::tag_value: {
      // Going through signed char fixes the sign whatever the platform's plain char is: a byte of
      // 0x80 becomes -128, then 4294967168 as unsigned.
      int c = static_cast<signed char>(static_cast<Omb_Absyn_Char_p *>(p->r)->c);
      return constant_pat(v, Omb_AssnDef_uint(static_cast<unsigned>(c)), m);
    }
    case Omb_Absyn_Float_p::tag_value: {
      auto *f = static_cast<Omb_Absyn_Float_p *>(p->r);
      exp_t x = Omb_Absyn_float_exp(f->text, f->fkind, 0);
      // The type comes from the literal's own kind, not from the pattern's type.
      x->topt = Omb_Absyn_gen_float_type(f->fkind);
      return constant_pat(v, Omb_AssnDef_cnst(x), m);
    }
    case Omb_Absyn_Enum_p::tag_value: {
      auto *f = static_cast<Omb_Absyn_Enum_p *>(p->r);
      exp_t x = Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Enum_e>(f->ed, f->ef), 0);
      // The enumerator stays symbolic as a typed constant expression and is not turned into its
      // number here.
      x->topt = p->topt;
      return constant_pat(v, Omb_AssnDef_cnst(x), m);
    }
    case Omb_Absyn_AnonEnum_p::tag_value: {
      auto *f = static_cast<Omb_Absyn_AnonEnum_p *>(p->r);
      exp_t x = Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_AnonEnum_e>(f->t, f->ef), 0);
      x->topt = p->topt;
      return constant_pat(v, Omb_AssnDef_cnst(x), m);
    }
    default: Omb_Warn_impos(Omb_lit("vcgen pat found bad pattern"));
  }
}
