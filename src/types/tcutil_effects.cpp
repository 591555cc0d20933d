// Type utilities, effects: regions of types, normal and canonical forms, inclusion with solving, closure and constraint checks.
#include "tcutil_parts.h"

#include "kinds.h"
#include "list.h"
#include "unify.h"
#include "warn.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

template <class C>
Omb_Absyn_AppType *app_of(type_t t) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  return a != nullptr && a->con->tag == C::tag_value ? a : nullptr;
}

Omb_Absyn_AppType *as_join(type_t t) { return app_of<Omb_Absyn_JoinCon>(t); }
bool is_heap(type_t t) { return app_of<Omb_Absyn_HeapCon>(t) != nullptr; }

// The argument of regions(a), or nullptr when t is not of that form.
type_t regions_arg(type_t t) {
  auto *a = app_of<Omb_Absyn_RgnsCon>(t);
  return a != nullptr && a->args != nullptr ? a->args->hd : nullptr;
}

type_t join2(type_t a, type_t b) { return Omb_Absyn_join_eff(Omb_List_list<type_t>(a, b)); }

type_t join_of_rgns(types_t ts) {
  types_t out = nullptr;
  types_t *link = &out;
  for (; ts; ts = ts->tl) {
    *link = Omb_List_list<type_t>(Omb_Tcutil_rgns_of(ts->hd));
    link = &(*link)->tl;
  }
  return Omb_Tcutil_normalize_effect(Omb_Absyn_join_eff(out));
}

// The effect inference variable e, checked to be of the effect kind.
Omb_Absyn_Evar *effect_evar(type_t e) {
  auto *ev = static_cast<Omb_Absyn_Evar *>(e);
  if (Omb_check_null(ev->kind)->v->kind != Omb_Absyn_EffKind) Omb_Warn_impos2(Omb_lit("effect evar has wrong kind"));
  return ev;
}

type_t fresh_effect_evar(opt_t<list_t<tvar_t>> scope) { return Omb_Absyn_new_evar(Omb_Kinds_eko, scope); }

bool tvar_in(list_t<tvar_t> l, tvar_t tv) { return Omb_List_mem(Omb_Tcutil_fast_tvar_cmp, l, tv); }

// The subset constraints being followed by the closure right now. A
// constraint that leads back to itself is not followed a second time, so
// cyclic constraint lists close instead of recursing without end.
list_t<effconstr_t> closing = nullptr;

struct Following {
  list_t<effconstr_t> saved;
  explicit Following(effconstr_t c) : saved(closing) { closing = Omb_List_cons(c, closing); }
  ~Following() { closing = saved; }
};

bool being_followed(effconstr_t c) { return Omb_List_memq(closing, c); }

// Closes the right-hand side of the subset constraint c, marking it as followed.
type_t follow(effconstr_t c, type_t s2, list_t<effconstr_t> cs) {
  Following mark(c);
  return Omb_Tcutil_close_effect(s2, cs);
}

bool matches(type_t x, type_t y) { return Omb_Tcutil_typecmp(x, y) == 0; }

bool in_join(type_t x, Omb_Absyn_AppType *j) {
  for (auto l = j->args; l; l = l->tl)
    if (Omb_Tcutil_type_equals(x, l->hd)) return true;
  return false;
}

// What is known of the members of a join from one of its list cells on, when
// each of them is a type variable or the heap, written as such (no inference
// variable stands for it), and no two are equal by typecmp. Normalizing such a
// list changes nothing, and nothing changes it: its members are solved by
// nothing and it holds no duplicate to unlink. A capability gains a region per
// nested block and is normalized and searched at every access check; with
// these facts its normal form shares the list of the capability it extends
// and the search for the heap or a type variable is a lookup, so a nest of
// blocks costs linear time and memory instead of the square of its depth.
// The facts are kept by cell in a table the collector traces (its nodes are
// collected memory and the table itself is static), so a remembered cell is
// never reused for another list; the run's reset empties it.
struct StableList {
  int max_id;     // no type variable of the list has a higher identity
  bool has_heap;  // the heap is one of the members
};
struct CellHash {
  std::size_t operator()(types_t c) const { return std::hash<std::uintptr_t>()(reinterpret_cast<std::uintptr_t>(c)); }
};
using StableTable = std::unordered_map<types_t, StableList, CellHash, std::equal_to<types_t>,
                                       gc_allocator<std::pair<const types_t, StableList>>>;
StableTable stable_lists;

// Only lists this long are remembered: a shorter one is normalized and
// searched about as fast as it is looked up.
constexpr int stable_min_length = 8;

bool shorter_than_stable(types_t l) {
  int n = 0;
  for (; l != nullptr && n < stable_min_length; l = l->tl) ++n;
  return n < stable_min_length;
}

const StableList *stable_list(types_t cell) {
  if (shorter_than_stable(cell)) return nullptr;
  auto it = stable_lists.find(cell);
  return it == stable_lists.end() ? nullptr : &it->second;
}

void remember_stable(types_t cell, int max_id, bool has_heap) { stable_lists[cell] = StableList{max_id, has_heap}; }

// Remembers the facts of l, a list without duplicates, when its members are
// all stable.
void note_if_stable(types_t l) {
  if (shorter_than_stable(l) || stable_list(l) != nullptr) return;
  int max_id = INT_MIN;
  bool heap = false;
  for (types_t x = l; x != nullptr; x = x->tl) {
    type_t t = x->hd;
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(t))
      max_id = std::max(max_id, v->tv->identity);
    else if (is_heap(t))
      heap = true;
    else
      return;
  }
  remember_stable(l, max_id, heap);
}

// Whether the stable member t is certainly not in the stable list s; false
// when it is or when that would take a walk to tell.
bool surely_not_in(type_t t, const StableList &s) {
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(t)) return v->tv->identity > s.max_id;
  return !s.has_heap;  // t is the heap
}

bool is_stable_atom(type_t t) { return Omb_Absyn_is<Omb_Absyn_VarType>(t) || is_heap(t); }

}  // namespace

void Omb_Tcutil_forget_stable_effects() { StableTable().swap(stable_lists); }

// ---------------------------------------------------------------------------
// Regions of types

type_t Omb_Tcutil_rgns_of(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  switch (c->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(c);
      if (a->args == nullptr) return Omb_Absyn_empty_effect;
      if (a->con->tag == Omb_Absyn_JoinCon::tag_value) return t;
      return join_of_rgns(a->args);
    }
    case Omb_Absyn_Evar::tag_value:
    case Omb_Absyn_VarType::tag_value:
    case Omb_Absyn_Cvar::tag_value:
      switch (Omb_Tcutil_type_kind(t)->kind) {
        case Omb_Absyn_EffKind: return t;
        case Omb_Absyn_IntKind: return Omb_Absyn_empty_effect;
        default: return Omb_Absyn_regionsof_eff(t);
      }
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(c);
      return Omb_Tcutil_normalize_effect(join2(p->rgn, Omb_Tcutil_rgns_of(p->elt_type)));
    }
    case Omb_Absyn_ArrayType::tag_value:
      return Omb_Tcutil_normalize_effect(Omb_Tcutil_rgns_of(static_cast<Omb_Absyn_ArrayType *>(c)->elt_type));
    case Omb_Absyn_FnType::tag_value: {
      const fn_info_t &i = static_cast<Omb_Absyn_FnType *>(c)->i;
      Omb_Tcutil_inst_t inst = nullptr;
      Omb_Tcutil_inst_t *link = &inst;
      for (auto l = i.tvars; l; l = l->tl) {
        *link = Omb_List_list<Omb_Core_pair<tvar_t, type_t> *>(Omb_Tcutil_region_free_subst(l->hd));
        link = &(*link)->tl;
      }
      type_t eff = i.effect;
      if (eff == nullptr) throw Omb_Null_Exception();
      return Omb_Tcutil_normalize_effect(Omb_Tcutil_substitute(inst, eff));
    }
    case Omb_Absyn_AnonAggrType::tag_value: {
      types_t out = nullptr;
      types_t *link = &out;
      for (auto l = static_cast<Omb_Absyn_AnonAggrType *>(c)->fields; l; l = l->tl) {
        *link = Omb_List_list<type_t>(Omb_Tcutil_rgns_of_field(l->hd));
        link = &(*link)->tl;
      }
      return Omb_Tcutil_normalize_effect(Omb_Absyn_join_eff(out));
    }
    case Omb_Absyn_TypedefType::tag_value: return join_of_rgns(static_cast<Omb_Absyn_TypedefType *>(c)->args);
    case Omb_Absyn_ValueofType::tag_value:
    case Omb_Absyn_TypeofType::tag_value: return Omb_Absyn_empty_effect;
    default: Omb_Warn_impos2(Omb_lit("typedecl in rgns_of"));
  }
}

type_t Omb_Tcutil_rgns_of_field(aggrfield_t f) { return Omb_Tcutil_rgns_of(f->type); }

Omb_Core_pair<tvar_t, type_t> *Omb_Tcutil_region_free_subst(tvar_t tv) {
  type_t t;
  switch (Omb_Kinds_tvar_kind(tv, Omb_Kinds_bk)->kind) {
    case Omb_Absyn_EffKind: t = Omb_Absyn_heap_rgn_type; break;
    case Omb_Absyn_IntKind: t = Omb_Absyn_valueof_type(Omb_Absyn_uint_exp(0, 0)); break;
    case Omb_Absyn_BoolKind: t = Omb_Absyn_true_type; break;
    case Omb_Absyn_PtrBndKind: t = Omb_Absyn_fat_bound_type; break;
    default: t = Omb_Absyn_sint_type; break;
  }
  return Omb_new<Omb_Core_pair<tvar_t, type_t>>(tv, t);
}

// ---------------------------------------------------------------------------
// Normal forms

namespace {

// Whether every member is a type variable or the heap, each its own normal
// form: normalizing the members of such a join changes none of them. A
// capability is of this form once flattened, and it is normalized at every
// access check.
bool all_stable_atoms(types_t l) {
  for (; l != nullptr; l = l->tl)
    if (!is_stable_atom(l->hd)) return false;
  return true;
}

// Whether two members of such a list are equal by typecmp: two type
// variables of one identity, or the heap twice.
bool same_stable_atom(type_t a, type_t b) {
  auto *va = Omb_Absyn_dyn<Omb_Absyn_VarType>(a), *vb = Omb_Absyn_dyn<Omb_Absyn_VarType>(b);
  if (va != nullptr || vb != nullptr) return va != nullptr && vb != nullptr && va->tv->identity == vb->tv->identity;
  return true;
}

// The flattened list of j's members when only its last member is a join,
// whose list is stable, and the members before it are stable, distinct and
// certainly not in that list: those members in front of the inner join's own
// list, which is shared instead of copied. nullptr when j is not of that form.
types_t flatten_onto_stable(Omb_Absyn_AppType *j) {
  types_t prefix = nullptr;  // newest first
  int max_id = INT_MIN;
  bool heap = false;
  for (auto l = j->args; l; l = l->tl) {
    type_t t = l->hd;
    if (l->tl == nullptr) {
      auto *inner = as_join(t);
      if (inner == nullptr) return nullptr;
      const StableList *s = stable_list(inner->args);
      if (s == nullptr) return nullptr;
      for (auto p = prefix; p; p = p->tl)
        if (!surely_not_in(p->hd, *s)) return nullptr;
      types_t out = inner->args;
      for (auto p = prefix; p; p = p->tl) out = Omb_List_cons(p->hd, out);
      remember_stable(out, std::max(max_id, s->max_id), heap || s->has_heap);
      return out;
    }
    if (!is_stable_atom(t)) return nullptr;
    for (auto p = prefix; p; p = p->tl)
      if (Omb_Tcutil_typecmp(p->hd, t) == 0) return nullptr;
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(t))
      max_id = std::max(max_id, v->tv->identity);
    else
      heap = true;
    prefix = Omb_List_cons(t, prefix);
  }
  return nullptr;
}

}  // namespace

type_t Omb_Tcutil_normalize_effect_dups(type_t e) {
  type_t c = Omb_Absyn_compress(e);
  if (auto *j = as_join(c)) {
    if (stable_list(j->args) != nullptr || all_stable_atoms(j->args)) return c;
    bool nested = false;
    for (auto l = j->args; l; l = l->tl) {
      l->hd = Omb_Absyn_compress(Omb_Tcutil_normalize_effect(l->hd));
      nested = nested || as_join(l->hd) != nullptr;
    }
    if (nested) {
      if (types_t shared = flatten_onto_stable(j)) {
        j->args = shared;
        return c;
      }
      types_t out = nullptr;
      types_t *link = &out;
      for (auto l = j->args; l; l = l->tl) {
        if (auto *inner = as_join(l->hd)) {
          for (auto m = inner->args; m; m = m->tl) {
            *link = Omb_List_list<type_t>(m->hd);
            link = &(*link)->tl;
          }
        } else {
          *link = Omb_List_list<type_t>(l->hd);
          link = &(*link)->tl;
        }
      }
      j->args = out;
    }
    return c;
  }
  if (type_t a = regions_arg(c)) {
    type_t ca = Omb_Absyn_compress(a);
    if (!Omb_Absyn_is<Omb_Absyn_Evar>(ca) && !Omb_Absyn_is<Omb_Absyn_VarType>(ca)) return Omb_Tcutil_rgns_of(a);
  }
  return c;
}

namespace {

// Unlinks, in place, every later member of a join equal by typecmp to an
// earlier one, as Omb_Tcutil_imp_remove_dups does, in time near-linear in
// the join's length: a capability gains a region per nested block and is
// normalized at every access check. A type variable is equal only to a type
// variable of the same identity and an inference variable only to itself, so
// those are found by key; every other member is still compared with the
// earlier members kept that are neither.
void remove_dup_atoms(types_t l) {
  if (stable_list(l) != nullptr) return;
  std::size_t length = 0;
  for (types_t x = l; x != nullptr && length < 8; x = x->tl) ++length;
  if (length < 8) {
    // Unlinks what Omb_Tcutil_imp_remove_dups with typecmp would, the
    // members compared directly when all are type variables or the heap.
    if (all_stable_atoms(l)) {
      for (types_t x = l; x; x = x->tl) {
        types_t prev = x;
        for (types_t y = x->tl; y;) {
          types_t next = y->tl;
          if (same_stable_atom(x->hd, y->hd)) {
            prev->tl = next;
            y->tl = nullptr;
          } else {
            prev = y;
          }
          y = next;
        }
      }
    } else {
      Omb_Tcutil_imp_remove_dups(Omb_Tcutil_typecmp, l);
    }
    note_if_stable(l);
    return;
  }
  std::unordered_set<int> var_ids;
  std::unordered_set<std::uintptr_t> evars;
  std::vector<type_t, gc_allocator<type_t>> others;
  types_t prev = nullptr;
  for (types_t y = l; y != nullptr;) {
    types_t next = y->tl;
    type_t c = Omb_Absyn_compress(y->hd);
    bool dup = false;
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(c)) {
      dup = !var_ids.insert(v->tv->identity).second;
    } else if (Omb_Absyn_is<Omb_Absyn_Evar>(c)) {
      dup = !evars.insert(reinterpret_cast<std::uintptr_t>(c)).second;
    } else {
      for (type_t o : others)
        if (Omb_Tcutil_typecmp(o, y->hd) == 0) {
          dup = true;
          break;
        }
      if (!dup) others.push_back(y->hd);
    }
    if (dup) {
      prev->tl = next;
      y->tl = nullptr;
    } else {
      prev = y;
    }
    y = next;
  }
  note_if_stable(l);
}

}  // namespace

type_t Omb_Tcutil_normalize_effect(type_t e) {
  type_t n = Omb_Tcutil_normalize_effect_dups(e);
  if (auto *j = as_join(n)) remove_dup_atoms(j->args);
  return n;
}

type_t Omb_Tcutil_dummy_fntype(type_t e) {
  fn_info_t i{};
  i.effect = e;
  i.ret_tqual = Omb_Absyn_empty_tqual(0);
  i.ret_type = Omb_Absyn_void_type;
  type_t fn = Omb_Absyn_mk<Omb_Absyn_FnType>(i);
  return Omb_Absyn_atb_type(fn, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0),
                            Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_false_type);
}

// ---------------------------------------------------------------------------
// Membership and inclusion

// `within_own_regions` is set while searching rgns_of(r) itself. That search
// can meet regions(a) again only when r is no region (a pointer, say, after
// a kind error), and then it would look for r in rgns_of(r) once more, without
// end: the second look can find nothing the first does not, so it answers 0.
static int type_in_effect(int constrain, type_t r, type_t e, bool within_own_regions) {
  r = Omb_Absyn_compress(r);
  type_t n = Omb_Tcutil_normalize_effect(Omb_Absyn_compress(e));
  if (auto *j = as_join(n)) {
    // Without solving, the heap or a type variable is in a stable list just
    // when a member equals it by typecmp, which the facts tell.
    if (const StableList *s = constrain ? nullptr : stable_list(j->args)) {
      if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(r); v != nullptr && v->tv->identity > s->max_id) return 0;
      if (is_heap(r)) return s->has_heap ? 1 : 0;
    }
    // The same answer for a short list of such members, by one walk that
    // compares them directly instead of asking of each in turn.
    auto *rv = Omb_Absyn_dyn<Omb_Absyn_VarType>(r);
    bool rheap = is_heap(r);
    if (!constrain && (rv != nullptr || rheap)) {
      bool stable = true, found = false;
      for (auto l = j->args; l && stable; l = l->tl) {
        if (auto *mv = Omb_Absyn_dyn<Omb_Absyn_VarType>(l->hd))
          found = found || (rv != nullptr && mv->tv->identity == rv->tv->identity);
        else if (is_heap(l->hd))
          found = found || rheap;
        else
          stable = false;
      }
      if (stable) return found ? 1 : 0;
    }
    for (auto l = j->args; l; l = l->tl)
      if (type_in_effect(constrain, r, l->hd, within_own_regions)) return 1;
    return 0;
  }
  if (is_heap(n)) return constrain ? Omb_Unify_unify(r, Omb_Absyn_heap_rgn_type) : Omb_Tcutil_typecmp(r, n) == 0;
  if (type_t arg = regions_arg(n)) {
    type_t a = Omb_Absyn_compress(arg);
    if (r == a) return 1;
    if (constrain) return Omb_Unify_unify(r, a);
    type_t rr = Omb_Tcutil_rgns_of(r);
    if (type_t b = regions_arg(rr)) {
      if (Omb_Absyn_is<Omb_Absyn_VarType>(Omb_Absyn_compress(b)) && Omb_Absyn_is<Omb_Absyn_VarType>(a))
        return Omb_Unify_unify(r, a);
      return b == a;
    }
    if (within_own_regions) return 0;
    return type_in_effect(0, r, rr, true);
  }
  if (Omb_Absyn_is<Omb_Absyn_Evar>(n)) {
    Omb_Absyn_Evar *ev = effect_evar(n);
    if (!constrain) return 0;
    type_t fresh = fresh_effect_evar(ev->tvars);
    Omb_Unify_occurs(fresh, Omb_Core_heap_region, Omb_check_null(ev->tvars)->v, r);
    ev->ref = join2(fresh, Omb_Absyn_regionsof_eff(r));
    Omb_Unify_note_solved(ev->ref);
    return 1;
  }
  return Omb_Tcutil_typecmp(r, n) == 0;
}

int Omb_Tcutil_type_in_effect(int constrain, type_t r, type_t e) { return type_in_effect(constrain, r, e, false); }

int Omb_Tcutil_variable_in_effect(int constrain, tvar_t tv, type_t e) {
  type_t c = Omb_Absyn_compress(e);
  if (Omb_Absyn_is<Omb_Absyn_Evar>(c)) {
    Omb_Absyn_Evar *ev = effect_evar(c);
    if (!constrain) return 0;
    type_t fresh = fresh_effect_evar(ev->tvars);
    if (!tvar_in(Omb_check_null(ev->tvars)->v, tv)) return 0;
    ev->ref = join2(fresh, Omb_Absyn_var_type(tv));
    Omb_Unify_note_solved(ev->ref);
    return 1;
  }
  if (auto *j = as_join(c)) {
    for (auto l = j->args; l; l = l->tl)
      if (Omb_Tcutil_variable_in_effect(constrain, tv, l->hd)) return 1;
    return 0;
  }
  if (type_t a = regions_arg(c)) {
    type_t rr = Omb_Tcutil_rgns_of(a);
    type_t b = regions_arg(rr);
    if (b == nullptr) return Omb_Tcutil_variable_in_effect(constrain, tv, rr);
    if (!constrain) return 0;
    auto *bv = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(b));
    if (bv == nullptr) return 0;
    type_t fresh = fresh_effect_evar(bv->tvars);
    if (!tvar_in(Omb_check_null(bv->tvars)->v, tv)) return 0;
    bv->ref = Omb_Tcutil_dummy_fntype(join2(fresh, Omb_Absyn_var_type(tv)));
    Omb_Unify_note_solved(bv->ref);
    return 1;
  }
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(c)) return Omb_Absyn_tvar_cmp(tv, v->tv) == 0;
  return 0;
}

int Omb_Tcutil_evar_in_effect(type_t ev, type_t e) {
  type_t c = Omb_Absyn_compress(e);
  if (auto *j = as_join(c)) {
    for (auto l = j->args; l; l = l->tl)
      if (Omb_Tcutil_evar_in_effect(ev, l->hd)) return 1;
    return 0;
  }
  if (type_t a = regions_arg(c)) {
    type_t rr = Omb_Tcutil_rgns_of(a);
    if (regions_arg(rr) != nullptr) return 0;
    return Omb_Tcutil_evar_in_effect(ev, rr);
  }
  if (Omb_Absyn_is<Omb_Absyn_Evar>(c)) return c == ev;
  return 0;
}

int Omb_Tcutil_unify_effect_component(type_t ev, type_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Evar>(ev);
  if (v == nullptr) Omb_Warn_impos(Omb_lit("unify_effect_component expects an Evar"));
  auto *j = as_join(Omb_Absyn_compress(e));
  if (j == nullptr) return 0;
  for (auto l = j->args; l; l = l->tl) {
    try {
      Omb_Unify_occurs(ev, Omb_Core_heap_region, Omb_check_null(v->tvars)->v, l->hd);
      v->ref = l->hd;
      Omb_Unify_note_solved(v->ref);
      return 1;
    } catch (const Omb_Exn &) {
      // this member cannot take the variable; try the next
    }
  }
  return 0;
}

int Omb_Tcutil_subset_effect(int constrain, type_t e1, type_t e2) {
  if (e1 == e2) return 1;
  type_t c = Omb_Absyn_compress(e1);
  if (auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(c)) {
    int in = Omb_Tcutil_evar_in_effect(c, e2);
    if (!constrain) return in;
    if (in) return 0;
    type_t n = Omb_Tcutil_normalize_effect(e2);
    try {
      Omb_Unify_occurs(c, Omb_Core_heap_region, Omb_check_null(ev->tvars)->v, n);
      ev->ref = n;
      Omb_Unify_note_solved(ev->ref);
      return 1;
    } catch (const Omb_Exn &) {
      if (Omb_Tcutil_type_in_effect(0, Omb_Absyn_heap_rgn_type, n)) {
        ev->ref = Omb_Absyn_heap_rgn_type;
        Omb_Unify_note_solved(ev->ref);
        return 1;
      }
      return Omb_Tcutil_unify_effect_component(c, n);
    }
  }
  if (auto *j = as_join(c)) {
    for (auto l = j->args; l; l = l->tl)
      if (!Omb_Tcutil_subset_effect(constrain, l->hd, e2)) return 0;
    return 1;
  }
  if (is_heap(c)) return Omb_Tcutil_type_in_effect(constrain, c, e2);
  if (type_t a = regions_arg(c)) {
    type_t rr = Omb_Tcutil_rgns_of(a);
    if (type_t b = regions_arg(rr))
      return Omb_Tcutil_type_in_effect(constrain, b, e2) || (constrain && Omb_Unify_unify(b, Omb_Absyn_sint_type));
    return Omb_Tcutil_subset_effect(constrain, rr, e2);
  }
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(c)) return Omb_Tcutil_variable_in_effect(constrain, v->tv, e2);
  return Omb_Tcutil_type_in_effect(constrain, c, e2);
}

// ---------------------------------------------------------------------------
// Canonical joins

int Omb_Tcutil_cmp_atomic_effect(type_t e1, type_t e2) {
  type_t c1 = Omb_Absyn_compress(e1), c2 = Omb_Absyn_compress(e2);
  bool heap2 = is_heap(c2), rgn2 = regions_arg(c2) != nullptr;
  bool var2 = Omb_Absyn_is<Omb_Absyn_VarType>(c2), evar2 = Omb_Absyn_is<Omb_Absyn_Evar>(c2);
  if (is_heap(c1)) return -1;
  if (type_t a1 = regions_arg(c1)) {
    if (evar2) return -1;
    if (var2 || heap2) return 1;
    if (type_t a2 = regions_arg(c2)) {
      type_t r1 = Omb_Tcutil_rgns_of(a1), r2 = Omb_Tcutil_rgns_of(a2);
      type_t b1 = regions_arg(r1), b2 = regions_arg(r2);
      if (b1 != nullptr && b2 != nullptr) return Omb_Tcutil_cmp_atomic_effect(b1, b2);
      return Omb_Tcutil_cmp_atomic_effect(r1, r2);
    }
  } else if (Omb_Absyn_is<Omb_Absyn_AppType>(c1)) {
    if (heap2) return 1;
  } else if (auto *v1 = Omb_Absyn_dyn<Omb_Absyn_VarType>(c1)) {
    if (evar2 || rgn2) return -1;
    if (heap2) return 1;
    if (var2) return v1->tv->identity - static_cast<Omb_Absyn_VarType *>(c2)->tv->identity;
  } else if (auto *x1 = Omb_Absyn_dyn<Omb_Absyn_Evar>(c1)) {
    if (heap2 || rgn2 || var2) return 1;
    if (evar2) return x1->id - static_cast<Omb_Absyn_Evar *>(c2)->id;
  } else if (heap2) {
    return 1;
  }
  Omb_Warn_impos2(Omb_lit("Cannot canonicalize effects that contain typedefs"), e1, e2);
}

int Omb_Tcutil_uncanonical_effect(type_t e) {
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(e)) {
    if (a->con->tag == Omb_Absyn_HeapCon::tag_value) return 0;
    if (a->con->tag == Omb_Absyn_RgnsCon::tag_value) {
      for (auto l = a->args; l; l = l->tl)
        if (Omb_Tcutil_uncanonical_effect(l->hd)) return 1;
      return 0;
    }
    return 1;
  }
  if (Omb_Absyn_is<Omb_Absyn_Evar>(e) || Omb_Absyn_is<Omb_Absyn_VarType>(e)) return 0;
  return 1;
}

int Omb_Tcutil_canonical_join_effect(type_t e) {
  auto *j = as_join(e);
  if (j == nullptr) return 0;
  for (auto l = j->args; l; l = l->tl)
    if (Omb_Tcutil_uncanonical_effect(l->hd)) return 0;
  // The sort relinks cells, and a normal form may share its cells with the
  // join it extends: a copy is sorted.
  j->args = Omb_List_rimp_merge_sort(Omb_Tcutil_cmp_atomic_effect, Omb_List_copy(j->args));
  return 1;
}

// ---------------------------------------------------------------------------
// Closure under subset constraints

type_t Omb_Tcutil_close_effect(type_t e, list_t<effconstr_t> cs) {
  type_t n = Omb_Tcutil_normalize_effect(e);
  if (auto *j = as_join(n)) {
    if (Omb_Tcutil_canonical_join_effect(n)) {
      type_t r = Omb_Tcutil_close_canonical_join(n, cs);
      if (r != n) return r;
    }
    types_t closed = nullptr;
    for (auto l = j->args; l; l = l->tl) closed = Omb_List_cons(Omb_Tcutil_close_effect(l->hd, cs), closed);
    return Omb_Tcutil_normalize_effect(Omb_Absyn_join_eff(closed));
  }
  if (type_t a = regions_arg(n)) {
    type_t rr = Omb_Tcutil_rgns_of(a);
    if (regions_arg(rr) == nullptr) return rr;
    type_opt_t r = Omb_Tcutil_close_rgnof_effect(a, cs);
    return r != nullptr ? r : n;
  }
  for (auto l = cs; l; l = l->tl) {
    auto *s = Omb_Absyn_dyn<Omb_Absyn_Subset_ec>(l->hd);
    if (s == nullptr || being_followed(l->hd)) continue;
    if (Omb_Tcutil_typecmp(Omb_Tcutil_normalize_effect(s->t1), n) == 0) return follow(l->hd, s->t2, cs);
  }
  return n;
}

type_t Omb_Tcutil_close_canonical_join(type_t j, list_t<effconstr_t> cs) {
  for (auto l = cs; l; l = l->tl) {
    auto *s = Omb_Absyn_dyn<Omb_Absyn_Subset_ec>(l->hd);
    if (s == nullptr || being_followed(l->hd)) continue;
    type_t s1 = Omb_Tcutil_normalize_effect(s->t1);
    if (as_join(s1) != nullptr && Omb_Tcutil_canonical_join_effect(s1) && Omb_Tcutil_typecmp(s1, j) == 0)
      return follow(l->hd, s->t2, cs);
  }
  return j;
}

type_opt_t Omb_Tcutil_close_rgnof_effect(type_t t, list_t<effconstr_t> cs) {
  for (auto l = cs; l; l = l->tl) {
    auto *s = Omb_Absyn_dyn<Omb_Absyn_Subset_ec>(l->hd);
    if (s == nullptr || being_followed(l->hd)) continue;
    type_t a = regions_arg(Omb_Absyn_compress(s->t1));
    if (a != nullptr && Omb_Tcutil_typecmp(a, t) == 0) return follow(l->hd, Omb_Absyn_compress(s->t2), cs);
  }
  return nullptr;
}

type_t Omb_Tcutil_evaluate_effect(list_t<effconstr_t> cs, type_t e) { return Omb_Tcutil_close_effect(e, cs); }

// ---------------------------------------------------------------------------
// Capabilities and constraints

int Omb_Tcutil_check_eff_in_cap(seg_t loc, int constrain, type_t eff, list_t<effconstr_t> cs, type_t cap) {
  type_t c = Omb_Absyn_compress(eff);
  if (auto *j = as_join(c)) {
    for (auto l = j->args; l; l = l->tl)
      if (!Omb_Tcutil_check_eff_in_cap(loc, constrain, l->hd, cs, cap)) return 0;
    return 1;
  }
  if (type_t a = regions_arg(c)) {
    type_t rr = Omb_Tcutil_rgns_of(a);
    if (regions_arg(rr) != nullptr) rr = Omb_Tcutil_close_effect(rr, cs);
    return Omb_Tcutil_subset_effect(constrain, rr, cap);
  }
  return Omb_Tcutil_subset_effect(constrain, c, cap) ||
         Omb_Tcutil_subset_effect(constrain, Omb_Tcutil_close_effect(c, cs), cap);
}

int Omb_Tcutil_check_single_constraint(type_t e, list_t<effconstr_t> cs) {
  if (auto *j = as_join(e)) {
    if (j->args == nullptr || j->args->tl != nullptr) return 0;
    e = j->args->hd;
  }
  for (auto l = cs; l; l = l->tl)
    if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Single_ec>(l->hd); s && Omb_Tcutil_typecmp(s->t, e) == 0) return 1;
  return 0;
}

int Omb_Tcutil_disjoint_effects(Omb_Core_pair<type_t, list_t<effconstr_t>> *e1_cs, type_t e2) {
  type_t e1 = e1_cs->f0;
  for (auto l = e1_cs->f1; l; l = l->tl) {
    auto *d = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(l->hd);
    if (d == nullptr) continue;
    auto *ja = as_join(Omb_Absyn_compress(d->t1)), *jb = as_join(Omb_Absyn_compress(d->t2));
    type_t a = d->t1, b = d->t2;
    bool sep;
    if (ja == nullptr && jb == nullptr)
      sep = (matches(e1, a) && matches(e2, b)) || (matches(e1, b) && matches(e2, a));
    else if (ja == nullptr)
      sep = (matches(e1, a) && in_join(e2, jb)) || (matches(e2, a) && in_join(e1, jb));
    else if (jb == nullptr)
      sep = (matches(e1, b) && in_join(e2, ja)) || (matches(e2, b) && in_join(e1, ja));
    else
      sep = (in_join(e1, ja) && in_join(e2, jb)) || (in_join(e1, jb) && in_join(e2, ja));
    if (sep) return 1;
  }
  return 0;
}

int Omb_Tcutil_check_disjoint_constraint(type_t e1, type_t e2, list_t<effconstr_t> cs) {
  auto *j1 = as_join(Omb_Absyn_compress(e1)), *j2 = as_join(Omb_Absyn_compress(e2));
  auto disjoint = [cs](type_t x, type_t y) {
    Omb_Core_pair<type_t, list_t<effconstr_t>> env{x, cs};
    return Omb_Tcutil_disjoint_effects(&env, y) != 0;
  };
  if (j1 == nullptr && j2 == nullptr) return disjoint(e1, e2);
  if (j1 == nullptr) {
    for (auto l = j2->args; l; l = l->tl)
      if (!disjoint(e1, l->hd)) return 0;
    return 1;
  }
  if (j2 == nullptr) {
    for (auto l = j1->args; l; l = l->tl)
      if (!disjoint(e2, l->hd)) return 0;
    return 1;
  }
  for (auto x = j1->args; x; x = x->tl)
    for (auto y = j2->args; y; y = y->tl)
      if (!disjoint(x->hd, y->hd)) return 0;
  return 1;
}

int Omb_Tcutil_satisfies_effect_constraints(seg_t, list_t<effconstr_t> to_check, list_t<effconstr_t> cs) {
  for (auto l = to_check; l; l = l->tl) {
    effconstr_t ec = l->hd;
    bool ok;
    switch (ec->tag) {
      case Omb_Absyn_Single_ec::tag_value: {
        type_t c = Omb_Absyn_compress(static_cast<Omb_Absyn_Single_ec *>(ec)->t);
        ok = Omb_Tcutil_check_single_constraint(c, cs) ||
             Omb_Tcutil_check_single_constraint(Omb_Tcutil_close_effect(c, cs), cs);
        break;
      }
      case Omb_Absyn_Disjoint_ec::tag_value: {
        auto *d = static_cast<Omb_Absyn_Disjoint_ec *>(ec);
        type_t n1 = Omb_Tcutil_normalize_effect(d->t1);
        ok = Omb_Tcutil_check_disjoint_constraint(n1, Omb_Tcutil_normalize_effect(d->t2), cs);
        break;
      }
      default: {
        auto *s = static_cast<Omb_Absyn_Subset_ec *>(ec);
        type_t closed = Omb_Tcutil_close_effect(Omb_Absyn_compress(s->t1), cs);
        ok = Omb_Tcutil_subset_effect(0, closed, Omb_Absyn_compress(s->t2));
        break;
      }
    }
    if (!ok) return 0;
  }
  return 1;
}

int Omb_Tcutil_cmp_effect_constraints(list_t<effconstr_t> l1, list_t<effconstr_t> l2) {
  for (; l1 && l2; l1 = l1->tl, l2 = l2->tl) {
    effconstr_t a = l1->hd, b = l2->hd;
    if (a->tag != b->tag) return 1;
    if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Single_ec>(a)) {
      if (!Omb_Unify_unify(s->t, static_cast<Omb_Absyn_Single_ec *>(b)->t)) return 1;
      continue;
    }
    // Disjoint_ec and Subset_ec share their layout: two effects.
    type_t a1, a2, b1, b2;
    if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(a)) {
      auto *e = static_cast<Omb_Absyn_Disjoint_ec *>(b);
      a1 = d->t1, a2 = d->t2, b1 = e->t1, b2 = e->t2;
    } else {
      auto *s1 = static_cast<Omb_Absyn_Subset_ec *>(a), *s2 = static_cast<Omb_Absyn_Subset_ec *>(b);
      a1 = s1->t1, a2 = s1->t2, b1 = s2->t1, b2 = s2->t2;
    }
    if (!Omb_Unify_unify(a1, b1) || !Omb_Unify_unify(a2, b2)) return 1;
  }
  return l1 != nullptr || l2 != nullptr ? 1 : 0;
}
