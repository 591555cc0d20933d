// Verification-condition generation for memory: reads through pointers, the run-time checks they and casts need, allocation and array comprehensions.
#include "vcgen_parts.h"

#include "cfflowinfo.h"
#include "evexp.h"
#include "tcutil.h"
#include "warn.h"

namespace {

using result_t = Omb_Vcgen_result_t;

assnmap_t operator&&(assnmap_t m, assn_t a) { return Omb_AssnDef_and_assnmap_assn(m, a); }
assn_t conj(assn_t a, assn_t b) { return Omb_AssnDef_and(a, b); }
assn_t disj(assn_t a, assn_t b) { return Omb_AssnDef_or(a, b); }
assn_t neg(assn_t a) { return Omb_AssnDef_not(a); }
term_t zero() { return Omb_AssnDef_zero(); }
term_t one() { return Omb_AssnDef_one(); }
term_t numelts(term_t t) { return Omb_AssnDef_numelts_term(t); }

// The thin bound of a pointer type, constrained to one element when unresolved; null for a fat pointer.
exp_opt_t thin_bound(Omb_Absyn_PointerType *p) {
  return Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), p->bounds, true);
}

result_t cast(vcgen_env_t env, exp_t e, Omb_Absyn_Cast_e *c, assnmap_t m) {
  if (Omb_Vcgen_is_const_exp(env, c->e)) {
    uint_eval_t v = Omb_AssnDef_const_word(e);
    if (v.known) return {Omb_AssnDef_uint(v.value), m};
  }
  auto [t, m1] = Omb_Vcgen_vcgen_rexp(env, c->e, m);
  type_t T = Omb_Absyn_compress(c->t);
  type_t S = Omb_Absyn_compress(Omb_check_null(c->e->topt));
  if (auto *ti = Omb_Absyn_app_con<Omb_Absyn_IntCon>(T)) {
    auto *si = Omb_Absyn_app_con<Omb_Absyn_IntCon>(S);
    bool wide = ti->size == Omb_Absyn_Int_sz || ti->size == Omb_Absyn_Long_sz;
    if (wide && Omb_Absyn_app_con<Omb_Absyn_TagCon>(S) != nullptr) {
      types_t args = Omb_check_null(static_cast<Omb_Absyn_AppType *>(S)->args);
      return {Omb_AssnDef_cnst(Omb_Absyn_valueof_exp(args->hd, c->e->loc)), m1};
    }
    if (wide) {
      if (auto *sp = Omb_Absyn_dyn<Omb_Absyn_PointerType>(S)) {
        if (thin_bound(sp) != nullptr) return {t, m1};
      }
    }
    if (si != nullptr) {
      // Widened to a long long, a word is extended by its own sign: the
      // unsigned word 0xffffffff and the int -1 become two values, so an
      // unsigned operand keeps a cast of its own inside the term.
      if (ti->size == Omb_Absyn_LongLong_sz && si->size != Omb_Absyn_LongLong_sz && si->sign == Omb_Absyn_Unsigned)
        return {Omb_AssnDef_cast(c->t, Omb_AssnDef_cast(S, t)), m1};
      auto norm = [](size_of_t s) { return s == Omb_Absyn_Long_sz ? Omb_Absyn_Int_sz : s; };
      // A value keeps its term only where its bits read the same as a word:
      // below a word a change of sign changes the word (a char -1 is the
      // unsigned char 255), and the term stays the cast's own.
      if (norm(si->size) == norm(ti->size) && (wide || si->sign == ti->sign)) return {t, m1};
      return {Omb_AssnDef_cast(c->t, t), m1};
    }
  } else if (auto *tp = Omb_Absyn_dyn<Omb_Absyn_PointerType>(T)) {
    if (auto *sp = Omb_Absyn_dyn<Omb_Absyn_PointerType>(S)) {
      exp_opt_t bT = thin_bound(tp), bS = thin_bound(sp);
      bool nT = Omb_Tcutil_force_type2bool(false, tp->nullable), nS = Omb_Tcutil_force_type2bool(false, sp->nullable);
      bool zT = Omb_Tcutil_force_type2bool(false, tp->zero_term), zS = Omb_Tcutil_force_type2bool(false, sp->zero_term);
      if (bS == nullptr && bT != nullptr && !env->in_assertion) {
        assn_t null = nT ? &Omb_AssnDef_true_assn : Omb_AssnDef_neq(zero(), t);
        term_t n = Omb_Vcgen_vcgen_rexp(env, bT, m1).f0;
        if (zS && !zT) n = Omb_AssnDef_plus(n, one(), Omb_AssnDef_get_term_type(n));
        assn_t bounds = Omb_AssnDef_ulte(n, numelts(t));
        Omb_Vcgen_insert_exp_checks(env->checks_table, c->e, Omb_new<Omb_Vcgen_ExpChecks>(m1, bounds, null));
        // A reference-counted or restricted fat pointer must also point at
        // the base of its array, which is checked at run time.
        if (sp->aqual != nullptr && Omb_Tcutil_is_noalias_qual(sp->aqual, 0) &&
            !Omb_Tcutil_is_noalias_qual(sp->aqual, 1))
          Omb_Vcgen_raise_from(env, m1);
        Omb_Vcgen_raise_from(env, m1 && neg(conj(null, bounds)));
        return {t, m1 && conj(null, bounds)};
      }
      // From thin to fat the C makes a pointer of its own whose count is the
      // thin bound, or, from a zero-terminated pointer, at least that bound
      // counted up to the terminator, less the terminator when the target is
      // a writable pointer that is not zero-terminated. The operand's term
      // would carry whatever count the underlying array has.
      if (bS != nullptr && bT == nullptr) {
        term_t v = Omb_AssnDef_fresh_var(nullptr, c->t);
        term_t ob = Omb_Vcgen_vcgen_rexp(env, bS, m1).f0;
        assn_t null = nS ? disj(conj(Omb_AssnDef_eq(t, zero()), Omb_AssnDef_eq(v, zero())),
                                conj(Omb_AssnDef_neq(t, zero()), Omb_AssnDef_neq(v, zero())))
                         : Omb_AssnDef_neq(v, zero());
        assn_t count = Omb_AssnDef_eq(numelts(v), ob);
        if (zS) {
          bool drops = !zT && !tp->elt_tq.real_const;
          count = Omb_AssnDef_ulte(ob, drops ? Omb_AssnDef_plus(numelts(v), one(), Omb_Absyn_uint_type) : numelts(v));
          if (nS) count = disj(Omb_AssnDef_eq(t, zero()), count);
        }
        return {v, m1 && conj(null, count)};
      }
      if (bS != nullptr && bT != nullptr && !env->in_assertion && nS && !nT) {
        assn_t null = Omb_AssnDef_neq(zero(), t);
        Omb_Vcgen_insert_exp_checks(env->checks_table, c->e,
                                    Omb_new<Omb_Vcgen_ExpChecks>(m1, &Omb_AssnDef_true_assn, null));
        Omb_Vcgen_raise_from(env, m1 && Omb_AssnDef_eq(t, zero()));
        return {t, m1 && null};
      }
      // From a zero-terminated fat pointer to a fat one that is not and may
      // be written through, the C drops the terminator from the bound: the
      // result is another pointer, with at most the operand's count, never
      // the operand itself.
      if (bS == nullptr && bT == nullptr && zS && !zT && !tp->elt_tq.real_const) {
        term_t v = Omb_AssnDef_fresh_var(nullptr, c->t);
        return {v, m1 && Omb_AssnDef_ulte(numelts(v), numelts(t))};
      }
      return {t, m1};
    }
  }
  if (env->in_assertion || c->coercion == Omb_Absyn_Coerce_none) return {Omb_AssnDef_cast(c->t, t), m1};
  Omb_Vcgen_raise_from(env, m);
  return {t, m1};
}

// Set while the comprehension of a new expression is evaluated: its array is
// allocated once the bound is known, before the elements are computed.
bool allocating_comprehension = false;

// Allocation may fail at run time (the request is too large or memory runs out).
void allocation_may_fail(vcgen_env_t env, assnmap_t m) {
  if (!env->in_assertion) Omb_Vcgen_raise_from(env, m);
}

result_t new_exp(vcgen_env_t env, exp_t e, Omb_Absyn_New_e *n, assnmap_t m) {
  if (n->rgn != nullptr) m = Omb_Vcgen_vcgen_rexp(env, n->rgn, m).f1;
  if (n->aqual != nullptr) m = Omb_Vcgen_vcgen_rexp(env, n->aqual, m).f1;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Array_e>(n->init->r)) {
    assnmap_t m1 = Omb_Vcgen_vcgen_rexp(env, n->init, m).f1;
    allocation_may_fail(env, m1);
    term_t cnt = Omb_AssnDef_uint(static_cast<unsigned>(Omb_List_length(a->dles)));
    term_t p = Omb_Vcgen_myalloc(env, e, cnt, e->topt);
    return {p, m1 && conj(Omb_AssnDef_neq(p, zero()), Omb_AssnDef_eq(numelts(p), cnt))};
  }
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Comprehension_e>(n->init->r)) {
    type_t t = Omb_check_null(e->topt);
    allocating_comprehension = true;
    auto [p, m1] = Omb_Vcgen_vcgen_comprehension(env, c->vd, c->bound, c->body, c->zero_term, t, m);
    return {p, m1 && Omb_AssnDef_neq(p, zero())};
  }
  // A non-initialising comprehension allocates as many elements as its bound says.
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_ComprehensionNoinit_e>(n->init->r)) {
    auto [cnt, m1] = Omb_Vcgen_vcgen_rexp(env, c->bound, m);
    allocation_may_fail(env, m1);
    term_t p = Omb_Vcgen_myalloc(env, e, cnt, e->topt);
    return {p, m1 && conj(Omb_AssnDef_neq(p, zero()), Omb_AssnDef_eq(numelts(p), cnt))};
  }
  auto [t, m1] = Omb_Vcgen_vcgen_rexp(env, n->init, m);
  allocation_may_fail(env, m1);
  term_t p = Omb_Vcgen_myalloc(env, e, one(), e->topt);
  auto [mem, m2] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, m1);
  return {p, m2 && conj(Omb_AssnDef_eq(Omb_AssnDef_select(mem, p, n->init->topt), t), Omb_AssnDef_neq(p, zero()))};
}

bool is_sizeof(exp_t e) { return Omb_Absyn_dyn<Omb_Absyn_Sizeoftype_e>(e->r) != nullptr; }

// The expression that counts the elements of an allocation; null when it
// allocates one element (*single set) or an unknown number of them. The
// malloc forms keep the whole size in the record: sizeof(T) allocates one
// element, n * sizeof(T) (either order) n elements, and any other size as
// many chars as it counts bytes, unless it was read through a tag type.
exp_opt_t malloc_count(malloc_info_t *mi, bool *single) {
  exp_t s = mi->num_elts;
  if (mi->mknd == Omb_Absyn_Calloc) return s;
  if (is_sizeof(s)) {
    *single = true;
    return nullptr;
  }
  auto *p = Omb_Absyn_dyn<Omb_Absyn_Primop_e>(s->r);
  if (p != nullptr && p->op == Omb_Absyn_Times && Omb_List_length(p->es) == 2) {
    exp_t a = p->es->hd, b = p->es->tl->hd;
    if (is_sizeof(a)) return b;
    if (is_sizeof(b)) return a;
  }
  if (mi->elt_type != nullptr && Omb_Tcutil_is_char_type(mi->elt_type->v)) return s;
  return nullptr;
}

result_t malloc_exp(vcgen_env_t env, exp_t e, malloc_info_t *mi, assnmap_t m) {
  if (mi->rgn != nullptr) m = Omb_Vcgen_vcgen_rexp(env, mi->rgn, m).f1;
  bool single = false;
  exp_opt_t c = malloc_count(mi, &single);
  // The factor sizeof(T) beside a count is a constant: evaluating the count alone has the size's effects.
  auto [n, m1] = Omb_Vcgen_vcgen_rexp(env, c != nullptr ? c : mi->num_elts, m);
  if (c == nullptr) n = single ? one() : Omb_AssnDef_fresh_var(nullptr, Omb_Absyn_uint_type);
  allocation_may_fail(env, m1);
  term_t p = Omb_Vcgen_myalloc(env, e, n, e->topt);
  return {p, m1 && conj(Omb_AssnDef_neq(p, zero()), Omb_AssnDef_eq(numelts(p), n))};
}

}  // namespace

exp_t Omb_Vcgen_zero_exp() {
  exp_t z = Omb_Absyn_uint_exp(0, 0);
  z->topt = Omb_Absyn_uint_type;
  return z;
}

Omb_Core_pair<assn_t, assn_t> Omb_Vcgen_okderef(term_t p, term_t i) {
  switch (p->tag) {
    case Omb_AssnDef_Alloc::tag_value:
      return {Omb_AssnDef_ult(i, static_cast<Omb_AssnDef_Alloc *>(p)->count), &Omb_AssnDef_true_assn};
    case Omb_AssnDef_Addr::tag_value: {
      vardecl_t vd = static_cast<Omb_AssnDef_Addr *>(p)->vd;
      auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(vd->type));
      if (a != nullptr && a->num_elts != nullptr) {
        term_t tn = Omb_Vcgen_vcgen_rexp(Omb_Vcgen_bogus_env(), a->num_elts, Omb_AssnDef_true_assnmap()).f0;
        return {Omb_AssnDef_ult(i, tn), &Omb_AssnDef_true_assn};
      }
      return {Omb_AssnDef_ult(i, numelts(p)), &Omb_AssnDef_true_assn};
    }
    case Omb_AssnDef_Offseti::tag_value: {
      auto *o = static_cast<Omb_AssnDef_Offseti *>(p);
      auto [b2, n2] = Omb_Vcgen_okderef(o->base, Omb_AssnDef_plus(i, o->index, nullptr));
      return {disj(Omb_AssnDef_ult(i, numelts(p)), b2), disj(Omb_AssnDef_neq(p, zero()), n2)};
    }
    default: break;
  }
  type_opt_t t = Omb_AssnDef_get_term_type(p);
  if (t != nullptr) {
    if (auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t))) {
      exp_opt_t c = thin_bound(pt);
      assn_t null = Omb_Tcutil_is_nullable_pointer_type(pt, false) ? Omb_AssnDef_neq(p, zero())
                                                                   : &Omb_AssnDef_true_assn;
      if (c != nullptr) return {disj(Omb_AssnDef_ult(i, Omb_AssnDef_cnst(c)), Omb_AssnDef_ult(i, numelts(p))), null};
    }
  }
  return {Omb_AssnDef_ult(i, numelts(p)), Omb_AssnDef_neq(p, zero())};
}

// After an access through a thin pointer both checks hold. The run-time
// check of a fat pointer only keeps the address within the whole array,
// which a pointer moved backwards passes with an index beyond the count
// from its position: after a fat access at a nonzero index only the null
// assertion is assumed. At index 0 the address passed is the position
// itself, which then lies before the end.
Omb_Core_triple<term_t, term_t, assnmap_t> Omb_Vcgen_vcgen_deref(vcgen_env_t env, exp_t e1, exp_t e2, assnmap_t m) {
  auto [t1, m1] = Omb_Vcgen_vcgen_rexp(env, e1, m);
  auto [t2, m2] = Omb_Vcgen_vcgen_rexp(env, e2, m1);
  if (env->in_assertion) return {t1, t2, m2};
  auto [bounds, null] = Omb_Vcgen_okderef(t1, t2);
  type_t ty = Omb_check_null(e1->topt);
  exp_opt_t b = Omb_Tcutil_get_type_bound(ty);
  assn_t inb = b != nullptr ? Omb_AssnDef_ult(t2, Omb_Vcgen_vcgen_rexp(env, b, Omb_AssnDef_true_assnmap()).f0)
                            : Omb_AssnDef_ult(t2, numelts(t1));
  Omb_Vcgen_raise_from(env, m2 && disj(neg(inb), neg(null)));
  Omb_Vcgen_insert_exp_checks(env->checks_table, e1, Omb_new<Omb_Vcgen_ExpChecks>(m2, bounds, null));
  if (Omb_Tcutil_is_fat_pointer_type(ty) && t2 != zero()) return {t1, t2, m2 && null};
  return {t1, t2, m2 && conj(bounds, null)};
}

Omb_Vcgen_result_t Omb_Vcgen_vcgen_comprehension(vcgen_env_t env, vardecl_t vd, exp_t bound, exp_t body, bool zero_term,
                                                 type_t t, assnmap_t m) {
  // The flag is taken before the bound is evaluated, so that a comprehension
  // inside the bound does not take it.
  bool allocating = allocating_comprehension;
  allocating_comprehension = false;
  auto [n, m1] = Omb_Vcgen_vcgen_rexp(env, bound, m);
  if (allocating) allocation_may_fail(env, m1);
  term_t addr = Omb_Vcgen_myaddr(env, vd);
  assnmap_t L = Omb_Vcgen_do_assign(env, m1, addr, zero());
  assnmap_t exit = Omb_AssnDef_false_assnmap();
  for (int pass = 0;; ++pass) {
    L = Omb_AssnDef_canonical_assnmap(L);
    bool last = pass >= Omb_Vcgen_max_loop_iterations;
    // Past the limit the index and everything the body changes may hold any value.
    if (last) {
      set_t<vardecl_t> changed = Omb_Set_insert(Omb_AssnDef_calc_changed_vars_exp(body), vd);
      L = {&Omb_AssnDef_true_assn, Omb_AssnDef_force_canonical(changed, L).map};
    }
    auto [i, L1] = Omb_AssnDef_lookup_var_map(vd, L);
    L = L1;
    assnmap_t inside = L && Omb_AssnDef_ult(i, n);
    exit = L && Omb_AssnDef_ulte(n, i);
    assnmap_t B = Omb_Vcgen_vcgen_rexp(env, body, inside).f1;
    auto [i2, B1] = Omb_AssnDef_lookup_var_map(vd, B);
    assnmap_t N = Omb_AssnDef_canonical_assnmap(
        Omb_Vcgen_do_assign(env, B1, addr, Omb_AssnDef_plus(i2, one(), Omb_Absyn_uint_type)));
    if (last) break;
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps_subst(L, N);
    if (Omb_Vcgen_implies(j.assn2, j.assn1)) break;
    L = Omb_AssnDef_widen_assnmap({Omb_AssnDef_or(j.assn1, j.assn2), j.map});
  }
  // The array's type counts the terminator too: stating the bound alone as
  // the count would contradict it and make every later goal provable.
  term_t count = zero_term ? Omb_AssnDef_plus(n, one(), Omb_Absyn_uint_type) : n;
  term_t v = Omb_AssnDef_fresh_var(nullptr, t);
  return {v, exit && Omb_AssnDef_eq(numelts(v), count)};
}

Omb_Vcgen_result_t Omb_Vcgen_vcgen_mem_rexp(vcgen_env_t env, exp_t e, assnmap_t m) {
  switch (e->r->tag) {
    case Omb_Absyn_Deref_e::tag_value: {
      auto d = Omb_Vcgen_vcgen_deref(env, static_cast<Omb_Absyn_Deref_e *>(e->r)->e, Omb_Vcgen_zero_exp(), m);
      auto [mem, m2] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, d.f2);
      return {Omb_AssnDef_select(mem, d.f0, e->topt), m2};
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_Subscript_e *>(e->r);
      auto d = Omb_Vcgen_vcgen_deref(env, s->e1, s->e2, m);
      auto [mem, m2] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, d.f2);
      return {Omb_AssnDef_select(mem, Omb_AssnDef_plus(d.f0, d.f1, nullptr), e->topt), m2};
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AggrArrow_e *>(e->r);
      auto d = Omb_Vcgen_vcgen_deref(env, a->e, Omb_Vcgen_zero_exp(), m);
      type_t E = Omb_Tcutil_pointer_elt_type(Omb_check_null(a->e->topt));
      unsigned k = static_cast<unsigned>(Omb_CfFlowInfo_get_field_index(E, a->field));
      auto [mem, m2] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, d.f2);
      if (!env->in_assertion && a->is_tagged && a->is_read) {
        assn_t ok = Omb_AssnDef_eq(Omb_AssnDef_tagof_tm(Omb_AssnDef_select(mem, d.f0, nullptr)), Omb_AssnDef_uint(k));
        Omb_Vcgen_raise_from(env, m2 && neg(ok));
        m2 = m2 && ok;
      }
      return {Omb_AssnDef_proj(Omb_AssnDef_select(mem, d.f0, E), k, e->topt), m2};
    }
    case Omb_Absyn_Cast_e::tag_value: return cast(env, e, static_cast<Omb_Absyn_Cast_e *>(e->r), m);
    case Omb_Absyn_New_e::tag_value: return new_exp(env, e, static_cast<Omb_Absyn_New_e *>(e->r), m);
    case Omb_Absyn_Malloc_e::tag_value: return malloc_exp(env, e, &static_cast<Omb_Absyn_Malloc_e *>(e->r)->mi, m);
    case Omb_Absyn_Comprehension_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Comprehension_e *>(e->r);
      return Omb_Vcgen_vcgen_comprehension(env, c->vd, c->bound, c->body, c->zero_term, Omb_check_null(e->topt), m);
    }
    default: Omb_Warn_impos(Omb_lit("vcgen: bad memory expression"));
  }
}
