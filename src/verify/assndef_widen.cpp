// Widening and the simple prover: the primitive facts an assertion certainly implies, and cheap implications.
#include "assndef.h"

#include "tcutil.h"
#include "warn.h"

namespace {

template <class V>
V *as(assn_t a) {
  return static_cast<V *>(a);
}

// The widened-set field of an inconsistent assertion; null in the field
// means not asked for yet.
Omb_Set_Set<assn_t> inconsistent = {nullptr, 0, nullptr};

// The widened set of true: no facts. One set for the run, since none is
// ever changed in place.
set_t<assn_t> no_facts() {
  static set_t<assn_t> none = nullptr;  // a static, so the collector sees it
  if (none == nullptr) none = Omb_Set_empty<assn_t>(Omb_AssnDef_assncmp);
  return none;
}

bool integral(type_opt_t t) { return t != nullptr && Omb_Tcutil_is_integral_type(t); }

set_t<assn_t> widen_prim(assn_t a) {
  auto *p = as<Omb_AssnDef_Prim>(a);
  term_t t1 = p->t1, t2 = p->t2;
  set_t<assn_t> s = Omb_Set_singleton<assn_t>(Omb_AssnDef_assncmp, a);
  switch (p->rel) {
    case Omb_AssnDef_Eq:
      // Order facts follow from an equality only between integers.
      if (integral(Omb_AssnDef_get_term_type(t1)) || integral(Omb_AssnDef_get_term_type(t2))) {
        s = Omb_Set_insert(s, Omb_AssnDef_slte(t1, t2));
        s = Omb_Set_insert(s, Omb_AssnDef_slte(t2, t1));
        s = Omb_Set_insert(s, Omb_AssnDef_ulte(t1, t2));
        s = Omb_Set_insert(s, Omb_AssnDef_ulte(t2, t1));
      }
      break;
    case Omb_AssnDef_SLt: s = Omb_Set_insert(s, Omb_AssnDef_slte(t1, t2)); break;
    case Omb_AssnDef_ULt: s = Omb_Set_insert(s, Omb_AssnDef_ulte(t1, t2)); break;
    default: break;
  }
  return s;
}

}  // namespace

set_t<assn_t> Omb_AssnDef_widen_it(assn_t a) {
  if (a == &Omb_AssnDef_true_assn) return no_facts();
  if (a == &Omb_AssnDef_false_assn) return nullptr;
  assn_t e = Omb_AssnDef_canonical_assn(a);
  if (e->facts != nullptr && e->facts->widened_set != nullptr)
    return e->facts->widened_set == &inconsistent ? nullptr : e->facts->widened_set;
  a = e;
  set_t<assn_t> s;
  switch (a->tag) {
    case Omb_AssnDef_And::tag_value: {
      auto *x = as<Omb_AssnDef_And>(a);
      set_t<assn_t> w1 = Omb_AssnDef_widen_it(x->a1);
      set_t<assn_t> w2 = Omb_AssnDef_widen_it(x->a2);
      s = w1 == nullptr || w2 == nullptr ? nullptr : Omb_Set_union_two(w1, w2);
      break;
    }
    case Omb_AssnDef_Or::tag_value: {
      // A side that cannot hold adds no restriction.
      auto *x = as<Omb_AssnDef_Or>(a);
      set_t<assn_t> w1 = Omb_AssnDef_widen_it(x->a1);
      set_t<assn_t> w2 = Omb_AssnDef_widen_it(x->a2);
      s = w1 == nullptr ? w2 : w2 == nullptr ? w1 : Omb_Set_intersect(w1, w2);
      break;
    }
    default: s = widen_prim(a); break;
  }
  Omb_AssnDef_facts(e)->widened_set = s != nullptr ? s : &inconsistent;
  return s;
}

assn_t Omb_AssnDef_widen(assn_t a) {
  set_t<assn_t> w = Omb_AssnDef_widen_it(a);
  if (w == nullptr) return &Omb_AssnDef_false_assn;
  return Omb_Set_fold([](assn_t x, assn_t acc) { return Omb_AssnDef_and(x, acc); }, w,
                      static_cast<assn_t>(&Omb_AssnDef_true_assn));
}

bool Omb_AssnDef_simple_prv(set_t<assn_t> w, assn_t goal) {
  switch (goal->tag) {
    case Omb_AssnDef_True::tag_value: return true;
    case Omb_AssnDef_False::tag_value: return false;
    case Omb_AssnDef_And::tag_value: {
      auto *g = as<Omb_AssnDef_And>(goal);
      return Omb_AssnDef_simple_prv(w, g->a1) && Omb_AssnDef_simple_prv(w, g->a2);
    }
    case Omb_AssnDef_Or::tag_value: {
      auto *g = as<Omb_AssnDef_Or>(goal);
      return Omb_AssnDef_simple_prv(w, g->a1) || Omb_AssnDef_simple_prv(w, g->a2);
    }
    default: break;
  }
  if (Omb_Set_member(w, goal)) return true;
  auto *p = as<Omb_AssnDef_Prim>(goal);
  term_t t1 = p->t1, t2 = p->t2;
  auto has = [w](assn_t x) { return Omb_Set_member(w, x); };
  switch (p->rel) {
    case Omb_AssnDef_Neq:
      return has(Omb_AssnDef_ult(t2, t1)) || has(Omb_AssnDef_ult(t1, t2)) || has(Omb_AssnDef_slt(t2, t1)) ||
             has(Omb_AssnDef_slt(t1, t2));
    case Omb_AssnDef_SLte: return has(Omb_AssnDef_slt(t1, t2)) || has(Omb_AssnDef_eq(t1, t2));
    case Omb_AssnDef_ULte: return has(Omb_AssnDef_ult(t1, t2)) || has(Omb_AssnDef_eq(t1, t2));
    default: return false;
  }
}

bool Omb_AssnDef_simple_prove(assn_t ctxt, assn_t goal) {
  if (ctxt == goal) return true;
  set_t<assn_t> w = Omb_AssnDef_widen_it(ctxt);
  if (w == nullptr) return true;
  return Omb_AssnDef_simple_prv(w, goal);
}
