// Widening and the simple prover: the primitive facts an assertion certainly implies, and cheap implications.
#include "assndef.h"

#include "assndef_table.h"

#include <cstdint>

#include "tcutil.h"
#include "warn.h"

namespace {

template <class V>
V *as(assn_t a) {
  return static_cast<V *>(a);
}

using node_t = Omb_AssnDef_FactNode;

// The widened-set field of an inconsistent assertion and of one without
// facts; null in the field means not asked for yet.
node_t inconsistent = {nullptr, 0, 0, nullptr, nullptr};
node_t no_facts = {nullptr, 0, 0, nullptr, nullptr};
// The field of a conjunction that a widening of one above it has gathered
// the leaves of once, without a set of its own: met again, it is widened
// and keeps its set.
node_t met_once = {nullptr, 0, 0, nullptr, nullptr};

// A fact's priority, from its record: it fixes the fact's depth in every set.
unsigned priority(assn_t a) {
  auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(a) >> 4) * 0x9e3779b97f4a7c15ull;
  return static_cast<unsigned>(h >> 32);
}

int size(factset_t s) { return s ? s->size : 0; }

// The nodes live in the table's region of learnt facts: only the facts
// blocks of the table's records hold a set, and the table drops them all.
factset_t mk(assn_t a, unsigned prio, factset_t l, factset_t r) {
  return Omb_rnew<node_t>(Omb_AssnDef_learnt_region(), a, prio, 1 + size(l) + size(r), l, r);
}

// n itself when its children did not change, else a copy with the new ones.
factset_t with_children(factset_t n, factset_t l, factset_t r) {
  if (l == n->left && r == n->right) return n;
  return mk(n->fact, n->prio, l, r);
}

// The facts of s below a and above it; *same gets the one equal to a, or null.
void split(factset_t s, assn_t a, factset_t *lo, factset_t *same, factset_t *hi) {
  if (s == nullptr) {
    *lo = *same = *hi = nullptr;
    return;
  }
  int c = Omb_AssnDef_assncmp(a, s->fact);
  if (c == 0) {
    *lo = s->left;
    *same = s;
    *hi = s->right;
  } else if (c < 0) {
    factset_t l;
    split(s->left, a, lo, same, &l);
    *hi = with_children(s, l, s->right);
  } else {
    factset_t r;
    split(s->right, a, &r, same, hi);
    *lo = with_children(s, s->left, r);
  }
}

// Every fact of a and then of b, which are ordered below each other.
factset_t join(factset_t a, factset_t b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  if (a->prio >= b->prio) return with_children(a, a->left, join(a->right, b));
  return with_children(b, join(a, b->left), b->right);
}

// The union; a fact in both is taken from a, as the sorted lists did. A
// union shares every subtree the operands have in common, and so costs the
// few facts by which they differ.
factset_t unite(factset_t a, factset_t b) {
  if (a == b || b == nullptr) return a;
  if (a == nullptr) return b;
  factset_t lo, same, hi;
  if (a->prio >= b->prio) {
    split(b, a->fact, &lo, &same, &hi);
    return with_children(a, unite(a->left, lo), unite(a->right, hi));
  }
  split(a, b->fact, &lo, &same, &hi);
  factset_t l = unite(lo, b->left), r = unite(hi, b->right);
  if (same == nullptr) return with_children(b, l, r);
  return mk(same->fact, b->prio, l, r);
}

// The facts in both, taken from a.
factset_t intersect(factset_t a, factset_t b) {
  if (a == b) return a;
  if (a == nullptr || b == nullptr) return nullptr;
  factset_t lo, same, hi;
  if (a->prio >= b->prio) {
    split(b, a->fact, &lo, &same, &hi);
    factset_t l = intersect(a->left, lo), r = intersect(a->right, hi);
    return same != nullptr ? with_children(a, l, r) : join(l, r);
  }
  split(a, b->fact, &lo, &same, &hi);
  factset_t l = intersect(lo, b->left), r = intersect(hi, b->right);
  return same != nullptr ? mk(same->fact, b->prio, l, r) : join(l, r);
}

bool integral(type_opt_t t) { return t != nullptr && Omb_Tcutil_is_integral_type(t); }

// The treap of the facts xs[0..n), which are in ascending order: the one of
// highest priority at the root.
factset_t from_sorted(const assn_t *xs, int n) {
  if (n == 0) return nullptr;
  int top = 0;
  for (int i = 1; i < n; ++i)
    if (priority(xs[i]) > priority(xs[top])) top = i;
  return mk(xs[top], priority(xs[top]), from_sorted(xs, top), from_sorted(xs + top + 1, n - top - 1));
}

// A relation's facts: itself and the weaker relations it gives. They are
// put in order with the first of two equal ones kept, as inserting them one
// by one would, and the treap is built at once from the few of them.
factset_t widen_prim(assn_t a) {
  auto *p = as<Omb_AssnDef_Prim>(a);
  term_t t1 = p->t1, t2 = p->t2;
  assn_t facts[5] = {a};
  int n = 1;
  auto add = [&](assn_t f) {
    int i = 0;
    while (i < n && Omb_AssnDef_assncmp(f, facts[i]) > 0) ++i;
    if (i < n && Omb_AssnDef_assncmp(f, facts[i]) == 0) return;
    for (int j = n; j > i; --j) facts[j] = facts[j - 1];
    facts[i] = f;
    ++n;
  };
  switch (p->rel) {
    case Omb_AssnDef_Eq:
      // Order facts follow from an equality only between integers.
      if (integral(Omb_AssnDef_get_term_type(t1)) || integral(Omb_AssnDef_get_term_type(t2))) {
        add(Omb_AssnDef_slte(t1, t2));
        add(Omb_AssnDef_slte(t2, t1));
        add(Omb_AssnDef_ulte(t1, t2));
        add(Omb_AssnDef_ulte(t2, t1));
      }
      break;
    case Omb_AssnDef_SLt: add(Omb_AssnDef_slte(t1, t2)); break;
    case Omb_AssnDef_ULt: add(Omb_AssnDef_ulte(t1, t2)); break;
    default: break;
  }
  return from_sorted(facts, n);
}

// The conjunction of the facts of s with acc, in ascending order.
assn_t conjoin(factset_t s, assn_t acc) {
  for (; s; s = s->right) acc = Omb_AssnDef_and(s->fact, conjoin(s->left, acc));
  return acc;
}

// The conjunction of the facts of s whose logic variables are in vars with
// acc, in ascending order.
assn_t conjoin_within(factset_t s, varset_t vars, assn_t acc) {
  for (; s; s = s->right) {
    acc = conjoin_within(s->left, vars, acc);
    bool within = true;
    for (auto l = Omb_AssnDef_varset_elements(Omb_AssnDef_assn_fr_logicvar(s->fact)); within && l; l = l->tl)
      within = Omb_AssnDef_varset_member(vars, l->hd);
    if (within) acc = Omb_AssnDef_and(s->fact, acc);
  }
  return acc;
}

// The facts of s in ascending order, after those out holds.
void facts_of(factset_t s, Omb_AssnDef_SmallVector<assn_t> &out) {
  for (; s; s = s->right) {
    facts_of(s->left, out);
    out.push_back(s->fact);
  }
}

using Omb_AssnDef_detail::held;

// A conjunction below the one being widened whose leaves are gathered with
// the others': one of this table, neither widened nor met by a widening yet.
// Every other is taken whole (and widened, if need be), so that a
// conjunction shared by many paths of one assertion, or by many assertions,
// is gathered at most once: its leaves are not gathered again and again.
bool gatherable(assn_t x) {
  return x->tag == Omb_AssnDef_And::tag_value && held(x) && (x->facts == nullptr || x->facts->widened_set == nullptr);
}
bool gather_below(assn_t x) {
  if (!gatherable(x)) return false;
  Omb_AssnDef_facts(x)->widened_set = &met_once;
  return true;
}

// The widened sets as unite_all takes them.
struct FactSets {
  using set = factset_t;
  using item = assn_t;
  static int count(set s) { return size(s); }
  static set unite(set a, set b) { return ::unite(a, b); }
  static void items(set s, Omb_AssnDef_SmallVector<item> &out) { facts_of(s, out); }
  static int cmp(item x, item y) { return Omb_AssnDef_assncmp(x, y); }
  static set build(const item *xs, std::size_t n) { return from_sorted(xs, static_cast<int>(n)); }
};

// The widened set of a conjunction, the union of its conjuncts' sets, found
// for the whole tree of conjunctions below it whose sets are not known yet.
// A join builds each path's assertion by conjoining one equality after
// another, and widening each conjunction from the one below it inserted a
// few facts into a set of thousands, copying a path of the treap for each:
// the sets of a chain of k conjunctions cost some 10k nodes per fact. Here
// the sets of the leaves are gathered (only the leaves' sets are kept in
// their records, an inner conjunction's is made when it is met again) and
// united at once. The facts are the table's records, one per form, so the
// union holds the same facts however it is built.
bool widen_conjunction(assn_t a, factset_t *out) {
  Omb_AssnDef_SmallVector<factset_t> sets;
  bool consistent = true;
  Omb_AssnDef_detail::each_leaf(
      a, [](assn_t x) { return gather_below(x); },
      [&](assn_t x) {
        factset_t w;
        if (!Omb_AssnDef_widen_it(x, &w))
          consistent = false;
        else if (w != nullptr)
          sets.push_back(w);
      });
  *out = nullptr;
  if (!consistent || sets.empty()) return consistent;
  *out = Omb_AssnDef_detail::unite_all<FactSets>(sets.data(), sets.size());
  return true;
}

}  // namespace

bool Omb_AssnDef_factset_member(factset_t s, assn_t a) {
  while (s) {
    int c = Omb_AssnDef_assncmp(a, s->fact);
    if (c == 0) return true;
    s = c < 0 ? s->left : s->right;
  }
  return false;
}

int Omb_AssnDef_factset_cardinality(factset_t s) { return size(s); }

bool Omb_AssnDef_widen_it(assn_t a, factset_t *facts) {
  *facts = nullptr;
  if (a == &Omb_AssnDef_true_assn) return true;
  if (a == &Omb_AssnDef_false_assn) return false;
  assn_t e = Omb_AssnDef_canonical_assn(a);
  if (e->facts != nullptr && e->facts->widened_set != nullptr && e->facts->widened_set != &met_once) {
    if (e->facts->widened_set == &inconsistent) return false;
    if (e->facts->widened_set != &no_facts) *facts = e->facts->widened_set;
    return true;
  }
  a = e;
  bool consistent = true;
  factset_t s = nullptr;
  switch (a->tag) {
    case Omb_AssnDef_And::tag_value: {
      // A conjunction of two parts widened already (most are) unites their sets.
      auto *x = as<Omb_AssnDef_And>(a);
      if (gatherable(x->a1) || gatherable(x->a2)) {
        consistent = widen_conjunction(a, &s);
        break;
      }
      factset_t w1, w2;
      bool c1 = Omb_AssnDef_widen_it(x->a1, &w1);
      bool c2 = Omb_AssnDef_widen_it(x->a2, &w2);
      consistent = c1 && c2;
      if (consistent) s = unite(w1, w2);
      break;
    }
    case Omb_AssnDef_Or::tag_value: {
      // A side that cannot hold adds no restriction.
      auto *x = as<Omb_AssnDef_Or>(a);
      factset_t w1, w2;
      bool c1 = Omb_AssnDef_widen_it(x->a1, &w1);
      bool c2 = Omb_AssnDef_widen_it(x->a2, &w2);
      consistent = c1 || c2;
      s = !c1 ? w2 : !c2 ? w1 : intersect(w1, w2);
      break;
    }
    default: s = widen_prim(a); break;
  }
  Omb_AssnDef_facts(e)->widened_set = !consistent ? &inconsistent : s != nullptr ? s : &no_facts;
  *facts = s;
  return consistent;
}

namespace {

// Every fact of s is a relation record the table holds.
bool held_relations(factset_t s) {
  for (; s; s = s->right) {
    if (s->fact->tag != Omb_AssnDef_Prim::tag_value || !held(s->fact)) return false;
    if (!held_relations(s->left)) return false;
  }
  return true;
}

}  // namespace

// The conjunction c of a widened set w is given w as its own widened set,
// which widening it would work out again fact by fact (a loop's head state
// is widened so, and then joined and widened on the next pass). That gives
// the same set: a widened set holds, with each relation, the weaker ones
// the relation gives, so the facts of c give back w and nothing more; and
// when every fact is a relation the table holds, the weaker ones made again
// are the very records w holds, the table keeping one record of each form.
// A set with another fact (true or false, from a relation of two constants)
// is left to be widened as before.
assn_t Omb_AssnDef_widen(assn_t a) {
  factset_t w;
  if (!Omb_AssnDef_widen_it(a, &w)) return &Omb_AssnDef_false_assn;
  assn_t c = conjoin(w, &Omb_AssnDef_true_assn);
  if (w != nullptr && held(c) && held_relations(w)) {
    Omb_AssnDef_AssnFacts *f = Omb_AssnDef_facts(c);
    if (f->widened_set == nullptr || f->widened_set == &met_once) f->widened_set = w;
  }
  return c;
}

assn_t Omb_AssnDef_widen_within(assn_t a, varset_t vars) {
  factset_t w;
  if (!Omb_AssnDef_widen_it(a, &w)) return &Omb_AssnDef_false_assn;
  return conjoin_within(w, vars, &Omb_AssnDef_true_assn);
}

bool Omb_AssnDef_simple_prv(factset_t w, assn_t goal) {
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
  if (Omb_AssnDef_factset_member(w, goal)) return true;
  auto *p = as<Omb_AssnDef_Prim>(goal);
  term_t t1 = p->t1, t2 = p->t2;
  auto has = [w](assn_t x) { return Omb_AssnDef_factset_member(w, x); };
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
  factset_t w;
  if (!Omb_AssnDef_widen_it(ctxt, &w)) return true;
  return Omb_AssnDef_simple_prv(w, goal);
}
