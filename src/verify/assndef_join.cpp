// Joining and canonicalising assertion maps: one variable map for a merge point, each side keeping what it knew.
#include "assndef.h"

#include "unify.h"

#include <cstdint>
#include <unordered_map>

namespace {

template <class V>
V *dyn(term_t t) {
  return Omb_Absyn_dyn<V>(t);
}

bool is_logicvar(term_t t) { return Omb_Absyn_is<Omb_AssnDef_LogicVar>(t); }

term_t bound(Omb_AssnDef_varmap_t m, vardecl_t vd) {
  term_t *t = Omb_Dict_lookup_opt(m, vd);
  return t ? *t : nullptr;
}

Omb_AssnDef_varmap_t bind(Omb_AssnDef_varmap_t m, vardecl_t vd, term_t t) { return Omb_Dict_insert(m, vd, t); }

// The logic variables of a side's map, from the terms it binds, made when first asked for.
varset_t map_vars(Omb_AssnDef_varmap_t m, varset_t *vars, bool *known) {
  if (!*known) {
    *vars = Omb_Dict_fold([](vardecl_t, term_t t,
                             varset_t acc) { return Omb_AssnDef_varset_union(acc, Omb_AssnDef_term_fr_logicvar(t)); },
                          m, static_cast<varset_t>(nullptr));
    *known = true;
  }
  return *vars;
}

// v occurs neither in side 1's (or side 2's) assertion nor in its map.
bool indexed_map_holds(Omb_AssnDef_JoinState *st, term_t v);
bool free_on1(Omb_AssnDef_JoinState *st, term_t v) {
  if (Omb_AssnDef_logicvar_in_assn(v, st->a1)) return false;
  if (st->index1 != nullptr) return !indexed_map_holds(st, v);
  return !Omb_AssnDef_varset_member(map_vars(st->m1, &st->vars1, &st->vars1_known), v);
}
}  // namespace

// For each logic variable, how many terms of side 2's map hold it; a
// variable no term holds has no entry. The keys are held by the terms that
// count them, which the map holds.
struct Omb_AssnDef_VarCounts {
  std::unordered_map<term_t, int> n;
  bool built = false;
  int walks = 0;  // of the map by a question, before the counts
};

namespace {

void count_vars(Omb_AssnDef_VarCounts *c, varset_t s, int d) {
  for (; s; s = s->right) {
    count_vars(c, s->left, d);
    auto at = c->n.try_emplace(s->var, 0).first;
    if ((at->second += d) == 0) c->n.erase(at);
  }
}

// Side 2's map is rebound after most questions, which then built its set
// for one answer: the first question after a change walks the map's terms
// (each term's variables are kept with it) and stops at the first that holds
// v; a second question before a change builds the set. A join that has
// walked the map Omb_AssnDef_join_walks_before_counts times counts instead, for each
// variable, the terms that hold it, and the counts follow every later
// binding of the map, so that each question after that costs a lookup,
// where a walk per question cost the square of the variables a join binds
// again. The answer is the same: v is in the union of the terms' variables
// exactly when one term has it.
bool free_on2(Omb_AssnDef_JoinState *st, term_t v) {
  if (Omb_AssnDef_logicvar_in_assn(v, st->a2)) return false;
  Omb_AssnDef_VarCounts *c = st->counts2;
  if (c != nullptr && c->built) return c->n.find(v) == c->n.end();
  if (st->vars2_known) return !Omb_AssnDef_varset_member(st->vars2, v);
  bool counting = c != nullptr && c->walks >= Omb_AssnDef_join_walks_before_counts;
  if (!st->vars2_asked && !counting) {
    st->vars2_asked = true;
    if (c != nullptr) ++c->walks;
    auto step = [](term_t var, vardecl_t, term_t t) { return !Omb_AssnDef_logicvar_in_term(var, t); };
    return Omb_Dict_forall_c(step, v, st->m2);
  }
  if (!counting) return !Omb_AssnDef_varset_member(map_vars(st->m2, &st->vars2, &st->vars2_known), v);
  Omb_Dict_iter([c](vardecl_t, term_t t) { count_vars(c, Omb_AssnDef_term_fr_logicvar(t), 1); }, st->m2);
  c->built = true;
  return c->n.find(v) == c->n.end();
}

// Binds x, which side 2's map does not bind yet, to t there: its variables join the side's set.
void add2(Omb_AssnDef_JoinState *st, vardecl_t x, term_t t) {
  st->m2 = bind(st->m2, x, t);
  if (st->counts2 != nullptr && st->counts2->built) count_vars(st->counts2, Omb_AssnDef_term_fr_logicvar(t), 1);
  if (st->vars2_known) st->vars2 = Omb_AssnDef_varset_union(st->vars2, Omb_AssnDef_term_fr_logicvar(t));
}
// Binds x again on a side: the term it replaces may have held the only use of a variable.
void rebind1(Omb_AssnDef_JoinState *st, vardecl_t x, term_t t) {
  st->m1 = bind(st->m1, x, t);
  st->vars1_known = false;
}
void rebind2(Omb_AssnDef_JoinState *st, vardecl_t x, term_t t) {
  if (st->counts2 != nullptr && st->counts2->built) {
    if (term_t old = bound(st->m2, x)) count_vars(st->counts2, Omb_AssnDef_term_fr_logicvar(old), -1);
    count_vars(st->counts2, Omb_AssnDef_term_fr_logicvar(t), 1);
  }
  st->m2 = bind(st->m2, x, t);
  st->vars2_known = false;
  st->vars2_asked = false;
}

int term_ptrcmp(term_t a, term_t b) { return Omb_Core_ptrcmp(a, b); }
int term_ptrhash(term_t a) { return Omb_AssnDef_hash_ptr(a); }

// ---------------------------------------------------------------------------
// Indexes of accumulated maps
//
// A map that joins take again and again as their first side (the state at a
// function's return, at a label, at a handler) grows by the variables of
// every path that reaches it, most of them unknown to the path joined next: a
// variable bound only on side 1 to a logic variable that side 2 does not
// know stays as it is and changes nothing else. An index of the map finds the
// variables that may do more without walking the others: those bound to
// other terms than logic variables, those sharing their logic variable with
// another, and, by their logic variable, those whose variable side 2 or a
// rebuilt term of side 1 holds.

// A persistent treap keyed by address, each key's priority a hash of it.
struct PtrNode {
  const void *key;
  void *value;
  unsigned prio;
  int size;
  PtrNode *left, *right;
};

unsigned ptr_prio(const void *p) {
  std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) * 0x9e3779b97f4a7c15ull;
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 29;
  return static_cast<unsigned>(h);
}
int ptr_size(PtrNode *t) { return t ? t->size : 0; }
PtrNode *ptr_mk(const void *k, void *v, unsigned prio, PtrNode *l, PtrNode *r) {
  return Omb_new<PtrNode>(k, v, prio, 1 + ptr_size(l) + ptr_size(r), l, r);
}
bool ptr_less(const void *a, const void *b) {
  return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}
PtrNode *ptr_find(PtrNode *t, const void *k) {
  while (t && t->key != k) t = ptr_less(k, t->key) ? t->left : t->right;
  return t;
}
// t's keys below k and above it; k is not in t.
void ptr_split(PtrNode *t, const void *k, PtrNode **lo, PtrNode **hi) {
  if (t == nullptr) {
    *lo = *hi = nullptr;
  } else if (ptr_less(k, t->key)) {
    PtrNode *l;
    ptr_split(t->left, k, lo, &l);
    *hi = ptr_mk(t->key, t->value, t->prio, l, t->right);
  } else {
    PtrNode *r;
    ptr_split(t->right, k, &r, hi);
    *lo = ptr_mk(t->key, t->value, t->prio, t->left, r);
  }
}
// k bound to v, replacing its value when bound. A key sits below every key of
// higher priority, so a key above whose priority k's rises is not in the subtree.
PtrNode *ptr_insert(PtrNode *t, const void *k, void *v, unsigned prio) {
  if (t == nullptr) return ptr_mk(k, v, prio, nullptr, nullptr);
  if (t->key == k) return ptr_mk(k, v, t->prio, t->left, t->right);
  if (prio > t->prio) {
    PtrNode *l, *r;
    ptr_split(t, k, &l, &r);
    return ptr_mk(k, v, prio, l, r);
  }
  if (ptr_less(k, t->key)) return ptr_mk(t->key, t->value, t->prio, ptr_insert(t->left, k, v, prio), t->right);
  return ptr_mk(t->key, t->value, t->prio, t->left, ptr_insert(t->right, k, v, prio));
}
PtrNode *ptr_insert(PtrNode *t, const void *k, void *v) { return ptr_insert(t, k, v, ptr_prio(k)); }
// Every key of a below every key of b.
PtrNode *ptr_merge(PtrNode *a, PtrNode *b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  if (a->prio >= b->prio) return ptr_mk(a->key, a->value, a->prio, a->left, ptr_merge(a->right, b));
  return ptr_mk(b->key, b->value, b->prio, ptr_merge(a, b->left), b->right);
}
PtrNode *ptr_erase(PtrNode *t, const void *k) {
  if (t == nullptr) return nullptr;
  if (t->key == k) return ptr_merge(t->left, t->right);
  if (ptr_less(k, t->key)) return ptr_mk(t->key, t->value, t->prio, ptr_erase(t->left, k), t->right);
  return ptr_mk(t->key, t->value, t->prio, t->left, ptr_erase(t->right, k));
}
template <class F>
void ptr_each(PtrNode *t, F &f) {
  for (; t; t = t->right) {
    ptr_each(t->left, f);
    f(t);
  }
}

// The variables of a map bound to one logic variable, and how many.
struct KeysOf {
  int count;
  PtrNode *keys;
};

// What a join needs of its first map beside the map itself.
struct MapIndex {
  Omb_Dict_T<vardecl_t, term_t> *tree;  // the map's tree
  PtrNode *others;                      // the variables bound to other terms than logic variables
  PtrNode *by_var;                      // each logic variable bound to a variable -> KeysOf
  PtrNode *shared;                      // the logic variables bound to two variables or more
  int keys;                             // the variables the map binds
};

void index_add(MapIndex *ix, vardecl_t x, term_t t) {
  ++ix->keys;
  if (!is_logicvar(t)) {
    ix->others = ptr_insert(ix->others, x, nullptr);
    return;
  }
  PtrNode *n = ptr_find(ix->by_var, t);
  KeysOf *old = n ? static_cast<KeysOf *>(n->value) : nullptr;
  auto *k = Omb_new<KeysOf>(old ? old->count + 1 : 1, ptr_insert(old ? old->keys : nullptr, x, nullptr));
  ix->by_var = ptr_insert(ix->by_var, t, k);
  if (k->count == 2) ix->shared = ptr_insert(ix->shared, t, nullptr);
}

void index_remove(MapIndex *ix, vardecl_t x, term_t t) {
  --ix->keys;
  if (!is_logicvar(t)) {
    ix->others = ptr_erase(ix->others, x);
    return;
  }
  auto *old = static_cast<KeysOf *>(ptr_find(ix->by_var, t)->value);
  if (old->count == 1) {
    ix->by_var = ptr_erase(ix->by_var, t);
    return;
  }
  ix->by_var = ptr_insert(ix->by_var, t, Omb_new<KeysOf>(old->count - 1, ptr_erase(old->keys, x)));
  if (old->count == 2) ix->shared = ptr_erase(ix->shared, t);
}

MapIndex *index_of(Omb_AssnDef_varmap_t m) {
  auto *ix = Omb_new<MapIndex>(m.tree, nullptr, nullptr, nullptr, 0);
  Omb_Dict_fold(
      [](vardecl_t x, term_t t, MapIndex *acc) {
        index_add(acc, x, t);
        return acc;
      },
      m, ix);
  return ix;
}

// The trees that joins made most recently, each with its index once one was
// made: a join whose first map is one of them is taking an accumulated map.
struct Recent {
  Omb_Dict_T<vardecl_t, term_t> *tree;
  MapIndex *index;
};
constexpr int recent_count = 8;
Recent recent[recent_count];
int recent_next = 0;

Recent *recent_find(Omb_Dict_T<vardecl_t, term_t> *tree) {
  if (tree == nullptr) return nullptr;
  for (Recent &r : recent)
    if (r.tree == tree) return &r;
  return nullptr;
}
void recent_note(Omb_Dict_T<vardecl_t, term_t> *tree, MapIndex *ix) {
  if (tree == nullptr) return;
  if (Recent *r = recent_find(tree)) {
    if (ix) r->index = ix;
    return;
  }
  recent[recent_next] = {tree, ix};
  recent_next = (recent_next + 1) % recent_count;
}

// m binds at least n variables.
bool holds_at_least(Omb_AssnDef_varmap_t m, int n) {
  int seen = 0;
  auto step = [&](Omb_Dict_T<vardecl_t, term_t> *) { return ++seen < n; };
  return n <= 0 || !Omb_Dict_detail::walk_while(m.tree, step);
}

// Whether a term of side 1's map holds v, when the map's index is known: a
// variable bound to v itself and not bound again, or one bound to another
// term than a logic variable, whose logic variables are gathered once per
// change of the map. A variable that was bound to a logic variable and is
// bound again holds only logic variables that side 1's assertion holds too
// (the fresh ones and side 2's variable, each in an equality), which the
// caller has already asked about.
bool indexed_map_holds(Omb_AssnDef_JoinState *st, term_t v) {
  auto *ix = static_cast<const MapIndex *>(st->index1);
  if (PtrNode *n = ptr_find(ix->by_var, v)) {
    bool held = false;
    auto step = [&](PtrNode *k) {
      if (!held && bound(st->m1, static_cast<vardecl_t>(const_cast<void *>(k->key))) == v) held = true;
    };
    ptr_each(static_cast<KeysOf *>(n->value)->keys, step);
    if (held) return true;
  }
  if (!st->vars1_known) {
    varset_t vars = nullptr;
    auto other = [&](PtrNode *k) {
      term_t t = bound(st->m1, static_cast<vardecl_t>(const_cast<void *>(k->key)));
      vars = Omb_AssnDef_varset_union(vars, Omb_AssnDef_term_fr_logicvar(t));
    };
    ptr_each(ix->others, other);
    st->vars1 = vars;
    st->vars1_known = true;
  }
  return Omb_AssnDef_varset_member(st->vars1, v);
}

// A fresh logic variable that stands for t1 on side 1 and for t2 on side 2.
term_t split(Omb_AssnDef_JoinState *st, term_t t1, term_t t2) {
  type_opt_t ty1 = Omb_AssnDef_get_term_type(t1), ty2 = Omb_AssnDef_get_term_type(t2);
  type_opt_t ty = ty1 != nullptr && ty2 != nullptr && Omb_Unify_unify(ty1, ty2) ? ty1 : nullptr;
  term_t v = Omb_AssnDef_fresh_var(nullptr, ty);
  st->a1 = Omb_AssnDef_and(st->a1, Omb_AssnDef_eq(v, t1));
  st->a2 = Omb_AssnDef_and(st->a2, Omb_AssnDef_eq(v, t2));
  st->equalities += 2;
  return v;
}

// The join's map starts as the first map, which binds every variable the fold
// visits: only a variable whose shared term is another is bound again.
void first_map_step(Omb_AssnDef_JoinState *st, vardecl_t x, term_t t1) {
  term_t t2 = bound(st->m2, x);
  auto share = [&](term_t t) {
    if (t != t1) {
      st->res = bind(st->res, x, t);
      if (st->track_rebound) st->rebound = Omb_List_cons(x, st->rebound);
    }
  };
  if (t2 == nullptr) {
    if (is_logicvar(t1) && free_on2(st, t1)) {
      add2(st, x, t1);
      share(t1);
      return;
    }
    term_t v = Omb_AssnDef_fresh_var(x, x->type);
    st->a1 = Omb_AssnDef_and(st->a1, Omb_AssnDef_eq(v, t1));
    ++st->equalities;
    rebind1(st, x, v);
    add2(st, x, v);
    share(v);
    return;
  }
  if (t1 == t2) {
    share(t1);
    return;
  }
  bool lv1 = is_logicvar(t1), lv2 = is_logicvar(t2);
  // Side 2 may take side 1's variable when it does not use it yet, and the other way round.
  if (lv1 && free_on2(st, t1)) {
    st->a2 = Omb_AssnDef_and(st->a2, Omb_AssnDef_eq(t1, t2));
    ++st->equalities;
    rebind2(st, x, t1);
    share(t1);
    return;
  }
  if (lv2 && free_on1(st, t2)) {
    st->a1 = Omb_AssnDef_and(st->a1, Omb_AssnDef_eq(t1, t2));
    ++st->equalities;
    rebind1(st, x, t2);
    share(t2);
    return;
  }
  term_t t = Omb_AssnDef_unify_term(st, t1, t2);
  rebind1(st, x, t);
  rebind2(st, x, t);
  share(t);
}

}  // namespace

term_t Omb_AssnDef_unify_term(Omb_AssnDef_JoinState *st, term_t t1, term_t t2) {
  if (t1 == t2) return t1;
  auto U = [st](term_t a, term_t b) { return Omb_AssnDef_unify_term(st, a, b); };
  if (t1->tag == t2->tag) {
    switch (t1->tag) {
      case Omb_AssnDef_Unop::tag_value: {
        auto *a = dyn<Omb_AssnDef_Unop>(t1), *b = dyn<Omb_AssnDef_Unop>(t2);
        if (a->op == b->op) return Omb_AssnDef_unop(a->op, U(a->arg, b->arg), a->type);
        break;
      }
      case Omb_AssnDef_Binop::tag_value: {
        auto *a = dyn<Omb_AssnDef_Binop>(t1), *b = dyn<Omb_AssnDef_Binop>(t2);
        if (a->op != b->op) break;
        term_t l = U(a->left, b->left);
        return Omb_AssnDef_binop(a->op, l, U(a->right, b->right), a->type);
      }
      case Omb_AssnDef_Cast::tag_value: {
        auto *a = dyn<Omb_AssnDef_Cast>(t1), *b = dyn<Omb_AssnDef_Cast>(t2);
        if (Omb_Unify_unify(a->type, b->type)) return Omb_AssnDef_cast(a->type, U(a->arg, b->arg));
        break;
      }
      case Omb_AssnDef_Select::tag_value: {
        auto *a = dyn<Omb_AssnDef_Select>(t1), *b = dyn<Omb_AssnDef_Select>(t2);
        term_t m = U(a->mem, b->mem);
        return Omb_AssnDef_select(m, U(a->addr, b->addr), a->type);
      }
      case Omb_AssnDef_Aggr::tag_value: {
        auto *a = dyn<Omb_AssnDef_Aggr>(t1), *b = dyn<Omb_AssnDef_Aggr>(t2);
        if (a->is_union != b->is_union || a->tag != b->tag) break;
        if (Omb_List_length(a->members) != Omb_List_length(b->members)) break;
        list_t<term_t> ms = nullptr;
        list_t<term_t> *link = &ms;
        for (auto x = a->members, y = b->members; x; x = x->tl, y = y->tl) {
          *link = Omb_List_list<term_t>(U(x->hd, y->hd));
          link = &(*link)->tl;
        }
        return Omb_AssnDef_aggr(a->is_union, a->tag, ms, a->type);
      }
      case Omb_AssnDef_Proj::tag_value: {
        auto *a = dyn<Omb_AssnDef_Proj>(t1), *b = dyn<Omb_AssnDef_Proj>(t2);
        if (a->index == b->index) return Omb_AssnDef_proj(U(a->aggr, b->aggr), a->index, a->type);
        break;
      }
      case Omb_AssnDef_Addr::tag_value: {
        auto *a = dyn<Omb_AssnDef_Addr>(t1), *b = dyn<Omb_AssnDef_Addr>(t2);
        if (a->vd == b->vd) return Omb_AssnDef_addr(a->vd, U(a->frame, b->frame));
        break;
      }
      case Omb_AssnDef_Offsetf::tag_value: {
        auto *a = dyn<Omb_AssnDef_Offsetf>(t1), *b = dyn<Omb_AssnDef_Offsetf>(t2);
        if (a->field == b->field) return Omb_AssnDef_offsetf(U(a->base, b->base), a->field, a->type);
        break;
      }
      case Omb_AssnDef_Offseti::tag_value: {
        auto *a = dyn<Omb_AssnDef_Offseti>(t1), *b = dyn<Omb_AssnDef_Offseti>(t2);
        term_t base = U(a->base, b->base);
        return Omb_AssnDef_offseti(base, U(a->index, b->index), a->type);
      }
      case Omb_AssnDef_Tagof::tag_value:
        return Omb_AssnDef_tagof_tm(U(dyn<Omb_AssnDef_Tagof>(t1)->arg, dyn<Omb_AssnDef_Tagof>(t2)->arg));
      case Omb_AssnDef_Update::tag_value: {
        auto *a = dyn<Omb_AssnDef_Update>(t1), *b = dyn<Omb_AssnDef_Update>(t2);
        if (a->addr == b->addr) {
          term_t m = U(a->mem, b->mem);
          return Omb_AssnDef_update(m, a->addr, U(a->value, b->value));
        }
        // Both sides are rewritten to write the two addresses in one order.
        term_t sel1 = Omb_AssnDef_select(a->mem, b->addr, Omb_AssnDef_get_term_type(b->value));
        term_t x1 = Omb_AssnDef_update(Omb_AssnDef_update(a->mem, b->addr, sel1), a->addr, a->value);
        term_t inner2 = Omb_AssnDef_update(b->mem, b->addr, b->value);
        term_t sel2 = Omb_AssnDef_select(inner2, a->addr, Omb_AssnDef_get_term_type(a->value));
        term_t x2 = Omb_AssnDef_update(inner2, a->addr, sel2);
        // The rewriting simplifies (member stores become stores of the whole
        // aggregate); when the two still disagree on the last address the
        // terms are not unified further, which would not end.
        auto *u1 = dyn<Omb_AssnDef_Update>(x1), *u2 = dyn<Omb_AssnDef_Update>(x2);
        if (u1 && u2 && u1->addr != u2->addr) break;
        return U(x1, x2);
      }
      case Omb_AssnDef_AggrUpdate::tag_value: {
        auto *a = dyn<Omb_AssnDef_AggrUpdate>(t1), *b = dyn<Omb_AssnDef_AggrUpdate>(t2);
        if (a->index == b->index) {
          term_t x = U(a->aggr, b->aggr);
          return Omb_AssnDef_aggr_update(x, a->index, U(a->value, b->value));
        }
        term_t p1 = Omb_AssnDef_proj(t1, b->index, Omb_AssnDef_get_term_type(b->value));
        term_t x1 = Omb_AssnDef_aggr_update(Omb_AssnDef_aggr_update(t1, b->index, p1), a->index, a->value);
        term_t inner2 = Omb_AssnDef_aggr_update(t2, b->index, b->value);
        term_t p2 = Omb_AssnDef_proj(inner2, a->index, Omb_AssnDef_get_term_type(a->value));
        term_t x2 = Omb_AssnDef_aggr_update(inner2, a->index, p2);
        auto *u1 = dyn<Omb_AssnDef_AggrUpdate>(x1), *u2 = dyn<Omb_AssnDef_AggrUpdate>(x2);
        if (u1 && u2 && u1->index != u2->index) break;
        return U(x1, x2);
      }
      default: break;
    }
  }
  return split(st, t1, t2);
}

namespace {

// The variables bound only on side 2 get fresh variables, each tied to side 2's term.
void second_map_steps(Omb_AssnDef_JoinState *st, assnmap_t am1, assnmap_t am2) {
  Omb_Dict_fold(
      [](vardecl_t x, term_t t2, Omb_AssnDef_JoinState *s) {
        term_t v = Omb_AssnDef_fresh_var(x, x->type);
        s->a2 = Omb_AssnDef_and(Omb_AssnDef_eq(v, t2), s->a2);
        ++s->equalities;
        s->res = bind(s->res, x, v);
        if (s->track_rebound) s->rebound = Omb_List_cons(x, s->rebound);
        return s;
      },
      Omb_Dict_difference(am2.map, am1.map), st);
}

// The join step of every variable of the first map, in the map's order.
void join_walk(Omb_AssnDef_JoinState *st, assnmap_t am1) {
  Omb_Dict_fold(
      [](vardecl_t x, term_t t1, Omb_AssnDef_JoinState *s) {
        first_map_step(s, x, t1);
        return s;
      },
      am1.map, st);
}

// The join step of the variables of the first map that may do more than keep
// their term, found by the first map's index ix, in the map's order. The
// others are bound only on side 1, each to a logic variable that no other
// variable holds and that neither side 2 nor a term of the variables stepped
// holds: their step would give side 2 the same variable, a variable that no
// later step asks about, and leave the rest as it is.
void join_indexed(Omb_AssnDef_JoinState *st, assnmap_t am1, assnmap_t am2, MapIndex *ix) {
  Omb_AssnDef_varmap_t m1 = am1.map, m2 = am2.map;
  Omb_AssnDef_varmap_t steps = Omb_Dict_empty<vardecl_t, term_t>(m1.compare);
  // The logic variables some variable of m1 is bound to, and the set to meet them in.
  auto only_on_side_1 = [&](PtrNode *keys) {
    auto step = [&](PtrNode *n) {
      auto *x = static_cast<vardecl_t>(const_cast<void *>(n->key));
      if (!Omb_Dict_member(m2, x)) steps = bind(steps, x, bound(m1, x));
    };
    ptr_each(keys, step);
  };
  auto met = [&](varset_t s) {
    if (s == nullptr) return;
    if (s->size <= ptr_size(ix->by_var)) {
      auto visit = [&](auto &self, varset_t n) -> void {
        for (; n; n = n->right) {
          self(self, n->left);
          if (PtrNode *k = ptr_find(ix->by_var, n->var)) only_on_side_1(static_cast<KeysOf *>(k->value)->keys);
        }
      };
      visit(visit, s);
    } else {
      auto step = [&](PtrNode *n) {
        if (Omb_AssnDef_varset_member(s, static_cast<term_t>(const_cast<void *>(n->key))))
          only_on_side_1(static_cast<KeysOf *>(n->value)->keys);
      };
      ptr_each(ix->by_var, step);
    }
  };
  // Side 2's variables: those that differ, and the logic variables of side 2's
  // terms and of the side 1 terms that a step may rebuild into side 2's.
  varset_t vars2 = nullptr, rebuilt = nullptr;
  Omb_Dict_iter(
      [&](vardecl_t x, term_t t2) {
        vars2 = Omb_AssnDef_varset_union(vars2, Omb_AssnDef_term_fr_logicvar(t2));
        term_t t1 = bound(m1, x);
        if (t1 != nullptr && t1 != t2) {
          steps = bind(steps, x, t1);
          rebuilt = Omb_AssnDef_varset_union(rebuilt, Omb_AssnDef_term_fr_logicvar(t1));
        }
      },
      m2);
  st->vars2 = vars2;
  st->vars2_known = true;
  met(vars2);
  met(rebuilt);
  met(Omb_AssnDef_assn_fr_logicvar(am2.assn));
  only_on_side_1(ix->others);
  auto shared = [&](PtrNode *n) { only_on_side_1(static_cast<KeysOf *>(ptr_find(ix->by_var, n->key)->value)->keys); };
  ptr_each(ix->shared, shared);
  Omb_Dict_fold(
      [](vardecl_t x, term_t t1, Omb_AssnDef_JoinState *s) {
        first_map_step(s, x, t1);
        return s;
      },
      steps, st);
}

}  // namespace

int Omb_AssnDef_join_index_min = 32;
int Omb_AssnDef_join_walks_before_counts = 8;

Omb_AssnDef_Join Omb_AssnDef_unify_var_maps(assnmap_t am1, assnmap_t am2) {
  // An unreachable side contributes nothing.
  if (am1.assn == &Omb_AssnDef_false_assn) return {&Omb_AssnDef_false_assn, am2.assn, am2.map};
  if (am2.assn == &Omb_AssnDef_false_assn) return {am1.assn, &Omb_AssnDef_false_assn, am1.map};
  Omb_AssnDef_JoinState st{am1.assn, am2.assn, am1.map, am2.map, am1.map};
  Omb_AssnDef_VarCounts counts2;
  st.counts2 = &counts2;
  // A first map that a join made, taken again, is indexed once it is large.
  MapIndex *ix = nullptr;
  if (Recent *r = recent_find(am1.map.tree)) {
    if (r->index == nullptr && holds_at_least(am1.map, Omb_AssnDef_join_index_min)) r->index = index_of(am1.map);
    ix = r->index;
  }
  // The index pays when most of the first map is bound only there, to
  // logic variables: the walk costs no more when side 2 binds half as many
  // variables or half of them are bound to other terms.
  bool indexed = ix != nullptr && ptr_size(ix->others) * 2 <= ix->keys && !holds_at_least(am2.map, ix->keys / 2);
  st.index1 = indexed ? ix : nullptr;
  st.track_rebound = ix != nullptr;
  if (indexed)
    join_indexed(&st, am1, am2, ix);
  else
    join_walk(&st, am1);
  second_map_steps(&st, am1, am2);
  // The result's index follows from the first map's by the variables bound again.
  MapIndex *rx = nullptr;
  if (ix != nullptr) {
    rx = Omb_new<MapIndex>(*ix);
    rx->tree = st.res.tree;
    for (auto l = st.rebound; l; l = l->tl) {
      if (term_t old = bound(am1.map, l->hd)) index_remove(rx, l->hd, old);
      index_add(rx, l->hd, bound(st.res, l->hd));
    }
  }
  recent_note(st.res.tree, rx);
  return {st.a1, st.a2, st.res, st.equalities};
}

assnmap_t Omb_AssnDef_or_assnmap_assnmap(assnmap_t am1, assnmap_t am2) {
  Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(am1, am2);
  return {Omb_AssnDef_or(j.assn1, j.assn2), j.map};
}

assnmap_t Omb_AssnDef_subst_am(dict_t<term_t, term_t> s, assnmap_t am) {
  Omb_AssnDef_term_memo_t tmemo = Omb_AssnDef_new_term_memo();
  Omb_AssnDef_assn_memo_t amemo = Omb_AssnDef_new_assn_memo();
  assn_t a = Omb_AssnDef_subst_assn(s, amemo, tmemo, am.assn);
  Omb_AssnDef_release_memo(amemo);
  struct Env {
    dict_t<term_t, term_t> s;
    Omb_AssnDef_term_memo_t memo;
  } env{s, tmemo};
  // The map keeps every binding that the substitution leaves as it is.
  Omb_AssnDef_varmap_t m = Omb_Dict_fold(
      [&env](vardecl_t x, term_t t, Omb_AssnDef_varmap_t acc) {
        term_t r = Omb_AssnDef_subst_term(env.s, env.memo, t);
        return r == t ? acc : bind(acc, x, r);
      },
      am.map, am.map);
  Omb_AssnDef_release_memo(tmemo);
  return {a, m};
}

Omb_AssnDef_Join Omb_AssnDef_unify_var_maps_subst(assnmap_t am1, assnmap_t am2) {
  if (am1.assn == &Omb_AssnDef_false_assn || am2.assn == &Omb_AssnDef_false_assn)
    return Omb_AssnDef_unify_var_maps(am1, am2);
  // The first map's logic variables keep their identity in the second only
  // where they still stand for the same variable.
  Omb_AssnDef_ScratchTermDict scratch;
  dict_t<term_t, term_t> s = Omb_Dict_fold(
      [&am2](vardecl_t x, term_t t1, dict_t<term_t, term_t> acc) {
        if (!is_logicvar(t1) || Omb_Dict_member(acc, t1)) return acc;
        if (bound(am2.map, x) == t1) return Omb_Dict_insert(acc, t1, t1);
        return Omb_Dict_insert(acc, t1, Omb_AssnDef_fresh_var(x, x->type));
      },
      am1.map, scratch.d);
  return Omb_AssnDef_unify_var_maps(am1, Omb_AssnDef_subst_am(s, am2));
}

assnmap_t Omb_AssnDef_canonical_assnmap(assnmap_t am) {
  // The map starts as am's: a variable bound to a logic variable met first
  // keeps its binding. The fresh variables are never met again, so only the
  // logic variables met are remembered, in a table of a region of its own
  // that ends with the walk.
  struct Scratch {
    region_t r = Omb_Region_open();
    ~Scratch() { Omb_Region_release(r); }
  } scratch;
  struct State {
    assn_t a;
    Omb_AssnDef_varmap_t map;
    hashtable_t<term_t, term_t> seen;
  } st{am.assn, am.map, Omb_Hashtable_rcreate_large<term_t, term_t>(scratch.r, 13, term_ptrcmp, term_ptrhash)};
  Omb_Dict_fold(
      [](vardecl_t x, term_t t, State *s) {
        if (is_logicvar(t) && Omb_Hashtable_lookup_opt(s->seen, t) == nullptr) {
          Omb_Hashtable_insert(s->seen, t, t);
          return s;
        }
        term_t v = Omb_AssnDef_fresh_var(x, x->type);
        s->map = bind(s->map, x, v);
        s->a = Omb_AssnDef_and(s->a, Omb_AssnDef_eq(v, t));
        return s;
      },
      am.map, &st);
  return {st.a, st.map};
}

assnmap_t Omb_AssnDef_force_canonical(set_t<vardecl_t> vars, assnmap_t am) {
  vars = Omb_Set_insert(Omb_Set_insert(vars, Omb_AssnDef_memory), Omb_AssnDef_exception_vardecl());
  struct State {
    set_t<vardecl_t> vars;
    assn_t a;
    Omb_AssnDef_varmap_t map;
  } st{vars, am.assn, am.map};
  // The map starts as am's; only the variables of vars are bound again.
  Omb_Dict_fold(
      [](vardecl_t x, term_t t, State *s) {
        if (!Omb_Set_member(s->vars, x)) return s;
        term_t v = Omb_AssnDef_fresh_var(x, x->type);
        s->a = Omb_AssnDef_and(s->a, Omb_AssnDef_eq(v, t));
        s->map = bind(s->map, x, v);
        return s;
      },
      am.map, &st);
  return {st.a, st.map};
}

assnmap_t Omb_AssnDef_forget_values(assnmap_t am) {
  Omb_AssnDef_varmap_t m = Omb_Dict_fold(
      [](vardecl_t x, term_t, Omb_AssnDef_varmap_t acc) { return bind(acc, x, Omb_AssnDef_fresh_var(x, x->type)); },
      am.map, am.map);
  return {&Omb_AssnDef_true_assn, m};
}

term_t Omb_AssnDef_merge(vardecl_t vd, term_t t1, term_t t2) {
  if (t1 == t2) return t1;
  return Omb_AssnDef_fresh_var(vd, vd->type);
}

void Omb_AssnDef_forget_recent_joins() {
  for (Recent &r : recent) r = {nullptr, nullptr};
  recent_next = 0;
}
