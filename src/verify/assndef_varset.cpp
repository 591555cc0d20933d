// Sets of logic variables: persistent treaps that share what two sets have in common.
#include "assndef.h"

#include "assndef_table.h"

#include <cstdint>

namespace {

using node_t = Omb_AssnDef_VarSetNode;

// The priority of a variable, a mix of its number and declaration: it fixes
// the variable's depth in every set that holds it.
unsigned priority(term_t v) {
  auto *x = static_cast<Omb_AssnDef_LogicVar *>(v);
  std::uint64_t h = static_cast<std::uint64_t>(static_cast<unsigned>(x->id)) * 0x9e3779b97f4a7c15ull;
  h ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(x->vd)) * 0xc2b2ae3d27d4eb4full;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return static_cast<unsigned>(h);
}

int size(varset_t s) { return s ? s->size : 0; }

// A node of the assertion table's region: see the header.
varset_t mk(term_t v, unsigned prio, varset_t l, varset_t r) {
  return Omb_rnew<node_t>(Omb_AssnDef_learnt_region(), v, prio, 1 + size(l) + size(r), l, r);
}

// The order of two logic variables: Omb_AssnDef_termcmp's, which compares
// their numbers, then their declarations.
inline int varcmp(term_t a, term_t b) {
  if (a == b) return 0;
  auto *x = static_cast<Omb_AssnDef_LogicVar *>(a), *y = static_cast<Omb_AssnDef_LogicVar *>(b);
  if (x->id != y->id) return x->id < y->id ? -1 : 1;
  auto u = reinterpret_cast<std::uintptr_t>(x->vd), w = reinterpret_cast<std::uintptr_t>(y->vd);
  return u == w ? 0 : (u < w ? -1 : 1);
}

// The same node when its children did not change, else a copy with the new ones.
varset_t with_children(varset_t n, varset_t l, varset_t r) {
  if (l == n->left && r == n->right) return n;
  return mk(n->var, n->prio, l, r);
}

// a's root goes above b's: the higher priority, the smaller variable on a tie.
bool above(varset_t a, varset_t b) {
  if (a->prio != b->prio) return a->prio > b->prio;
  return varcmp(a->var, b->var) < 0;
}

// The elements of s below v and those above it; v itself is left out.
void split(varset_t s, term_t v, varset_t *lo, varset_t *hi) {
  if (s == nullptr) {
    *lo = *hi = nullptr;
    return;
  }
  int c = varcmp(v, s->var);
  if (c == 0) {
    *lo = s->left;
    *hi = s->right;
  } else if (c < 0) {
    varset_t l;
    split(s->left, v, lo, &l);
    *hi = with_children(s, l, s->right);
  } else {
    varset_t r;
    split(s->right, v, &r, hi);
    *lo = with_children(s, s->left, r);
  }
}

// Every element of a and then of b, which are ordered below each other.
varset_t join(varset_t a, varset_t b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  if (above(a, b)) return with_children(a, a->left, join(a->right, b));
  return with_children(b, join(a, b->left), b->right);
}

// The elements of s in ascending order, after those out holds.
void elements_of(varset_t s, Omb_AssnDef_SmallVector<term_t> &out) {
  for (; s; s = s->right) {
    elements_of(s->left, out);
    out.push_back(s->var);
  }
}

// The set of vs[0..n), which ascend: the element that goes above the others
// at the root, as in every set of them.
varset_t from_sorted(const term_t *vs, const unsigned *prios, std::size_t n) {
  if (n == 0) return nullptr;
  std::size_t top = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (prios[i] > prios[top]) top = i;
  return mk(vs[top], prios[top], from_sorted(vs, prios, top), from_sorted(vs + top + 1, prios + top + 1, n - top - 1));
}

void collect(varset_t s, list_t<term_t> *acc) {
  // Right to left, so that the list comes out ascending.
  for (; s; s = s->left) {
    collect(s->right, acc);
    *acc = Omb_List_cons(s->var, *acc);
  }
}

}  // namespace

varset_t Omb_AssnDef_varset_singleton(term_t v) { return mk(v, priority(v), nullptr, nullptr); }

varset_t Omb_AssnDef_varset_union(varset_t a, varset_t b) {
  if (a == b || b == nullptr) return a;
  if (a == nullptr) return b;
  if (varcmp(a->var, b->var) == 0) {
    // The same root: the union of the two sides, and either operand itself
    // when the other added nothing to it.
    varset_t l = Omb_AssnDef_varset_union(a->left, b->left);
    varset_t r = Omb_AssnDef_varset_union(a->right, b->right);
    if (l == b->left && r == b->right && (l != a->left || r != a->right)) return b;
    return with_children(a, l, r);
  }
  if (!above(a, b)) std::swap(a, b);
  varset_t lo, hi;
  split(b, a->var, &lo, &hi);
  return with_children(a, Omb_AssnDef_varset_union(a->left, lo), Omb_AssnDef_varset_union(a->right, hi));
}

namespace {

// The sets of variables as unite_all takes them; a set built at once has
// the shape every set of its elements has.
struct VarSets {
  using set = varset_t;
  using item = term_t;
  static int count(set s) { return size(s); }
  static set unite(set a, set b) { return Omb_AssnDef_varset_union(a, b); }
  static void items(set s, Omb_AssnDef_SmallVector<item> &out) { elements_of(s, out); }
  static int cmp(item x, item y) { return varcmp(x, y); }
  static set build(const item *xs, std::size_t n) {
    Omb_AssnDef_SmallVector<unsigned> prios;
    for (std::size_t i = 0; i < n; ++i) prios.push_back(priority(xs[i]));
    return from_sorted(xs, prios.data(), n);
  }
};

}  // namespace

varset_t Omb_AssnDef_varset_union_all(const varset_t *sets, std::size_t n) {
  if (n == 0) return nullptr;
  return Omb_AssnDef_detail::unite_all<VarSets>(sets, n);
}

varset_t Omb_AssnDef_varset_delete(varset_t s, term_t v) {
  if (s == nullptr) return s;
  int c = varcmp(v, s->var);
  if (c == 0) return join(s->left, s->right);
  if (c < 0) return with_children(s, Omb_AssnDef_varset_delete(s->left, v), s->right);
  return with_children(s, s->left, Omb_AssnDef_varset_delete(s->right, v));
}

bool Omb_AssnDef_varset_member(varset_t s, term_t v) {
  while (s) {
    int c = varcmp(v, s->var);
    if (c == 0) return true;
    s = c < 0 ? s->left : s->right;
  }
  return false;
}

int Omb_AssnDef_varset_cardinality(varset_t s) { return size(s); }

varset_t Omb_AssnDef_varset_lasting(varset_t s) {
  if (s == nullptr) return s;
  return Omb_new<node_t>(s->var, s->prio, s->size, Omb_AssnDef_varset_lasting(s->left),
                         Omb_AssnDef_varset_lasting(s->right));
}

list_t<term_t> Omb_AssnDef_varset_elements(varset_t s) {
  list_t<term_t> l = nullptr;
  collect(s, &l);
  return l;
}
