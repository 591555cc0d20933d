// Assertions, private: the open-addressed hash-consing tables of terms and assertions, shared by the assndef*.cpp files.
#pragma once

#include <algorithm>
#include <vector>

#include "assndef.h"

// A table of records by hash: linear probing over a power-of-two array that
// is at most half full. The records keep their own facts (hash, size, free
// variables, negation, widened set), so that an entry costs one pointer and
// the record itself; a table is dropped whole at a reset, when its generation
// number moves on, and a record of an older generation is no longer held.
template <class R>
struct Omb_AssnDef_Table {
  R **slots = nullptr;  // null until first used and after each reset
  unsigned shift = 0;   // 32 less the log of the number of slots
  unsigned count = 0;   // the records held
  unsigned gen = 1;     // the generation of the records the table holds
  // The numbers of the slots that hold records, so that a reset visits those
  // alone: an array kept from a large function is mostly empty in the small
  // ones after it. Plain memory, since the slots hold the records too.
  std::vector<unsigned> filled;
};

// A vector of small plain items (pointers, numbers) that keeps its first N
// in place: the walks of an assertion's connectives run for most records of
// a function, and a heap block for each was most of their cost. The items
// are ones held elsewhere (records of the tables, nodes of the learnt
// region), so the memory the collector does not scan may hold them.
template <class T, std::size_t N = 32>
class Omb_AssnDef_SmallVector {
 public:
  void push_back(T x) {
    if (heap_.empty() && n_ < N) {
      in_place_[n_++] = x;
      return;
    }
    if (heap_.empty()) heap_.assign(in_place_, in_place_ + n_);
    heap_.push_back(x);
    ++n_;
  }
  void pop_back() {
    if (!heap_.empty()) heap_.pop_back();
    --n_;
  }
  // Keeps the first n items, n being at most size().
  void shrink_to(std::size_t n) {
    if (!heap_.empty()) heap_.resize(n);
    n_ = n;
  }
  T *data() { return heap_.empty() ? in_place_ : heap_.data(); }
  T *begin() { return data(); }
  T *end() { return data() + n_; }
  T &back() { return data()[n_ - 1]; }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }

 private:
  T in_place_[N];
  std::vector<T> heap_;  // every item, once there are more than N
  std::size_t n_ = 0;
};

extern Omb_AssnDef_Table<Omb_AssnDef_Term> Omb_AssnDef_terms;
// The free-variable field of a record whose set is known to be empty; null in
// the field means not asked for yet.
extern Omb_AssnDef_VarSetNode Omb_AssnDef_no_vars;
extern Omb_AssnDef_Table<Omb_AssnDef_Assn> Omb_AssnDef_assns;

namespace Omb_AssnDef_detail {

// Whether a is a record of the present assertion table.
inline bool held(Omb_AssnDef_Assn *a) { return a->gen == Omb_AssnDef_assns.gen; }

template <class R>
unsigned capacity(const Omb_AssnDef_Table<R> &t) {
  return 1u << (32 - t.shift);
}

// The hashes are sums of addresses, whose low bits vary little: the slot is
// taken from the high bits of their product with an odd constant.
inline unsigned slot_of(int h, unsigned shift) { return (static_cast<unsigned>(h) * 0x9e3779b1u) >> shift; }

// An empty array of 2^bits slots, in collected memory that the collector scans.
template <class R>
void new_slots(Omb_AssnDef_Table<R> &t, unsigned bits) {
  t.slots = static_cast<R **>(Omb_Runtime_gc_malloc(sizeof(R *) << bits));
  t.shift = 32 - bits;
}

template <class R>
void create(Omb_AssnDef_Table<R> &t) {
  new_slots(t, 6);
  t.count = 0;
}

// Empties the table: each record held is shown to forget, and the generation
// moves on, which leaves every record outside the next table. An array of up
// to 2^12 slots is cleared and kept for the next table, which a function's
// records rarely outgrow; a larger one is dropped.
template <class R, class F>
void clear(Omb_AssnDef_Table<R> &t, F forget) {
  if (t.slots != nullptr) {
    bool keep = capacity(t) <= (1u << 12);
    for (unsigned i : t.filled) {
      forget(t.slots[i]);
      if (keep) t.slots[i] = nullptr;
    }
    if (!keep) t.slots = nullptr;
  }
  t.filled.clear();
  t.count = 0;
  ++t.gen;
}

// The slot of the first record on h's probe sequence that match accepts, or
// of the empty slot that ends the sequence.
template <class R, class M>
R **probe(Omb_AssnDef_Table<R> &t, int h, M match) {
  unsigned mask = capacity(t) - 1;
  for (unsigned i = slot_of(h, t.shift);; i = (i + 1) & mask) {
    R **s = &t.slots[i];
    if (*s == nullptr || match(*s)) return s;
  }
}

// Enters r, of hash h, into the empty slot s that a probe found; the array
// doubles when it passes half full, every record placed again by hash_of.
template <class R, class H>
void enter_at(Omb_AssnDef_Table<R> &t, R **s, R *r, H hash_of) {
  *s = r;
  t.filled.push_back(static_cast<unsigned>(s - t.slots));
  if (++t.count * 2 <= capacity(t)) return;
  R **old = t.slots;
  unsigned n = capacity(t);
  new_slots(t, 33 - t.shift);
  auto none = [](R *) { return false; };
  t.filled.clear();
  for (unsigned i = 0; i < n; ++i)
    if (old[i] != nullptr) {
      R **d = probe(t, hash_of(old[i]), none);
      *d = old[i];
      t.filled.push_back(static_cast<unsigned>(d - t.slots));
    }
}

// Visits, left to right, the leaves of the tree of conjunctions and
// disjunctions below a: a itself is gone into, a node below it only when
// below(node) says so, and every other node is a leaf.
template <class Below, class Leaf>
void each_leaf(Omb_AssnDef_Assn *a, Below below, Leaf leaf) {
  Omb_AssnDef_SmallVector<Omb_AssnDef_Assn *> todo;
  todo.push_back(a);
  while (!todo.empty()) {
    Omb_AssnDef_Assn *x = todo.back();
    todo.pop_back();
    if (x == a || below(x)) {
      // A disjunction has a conjunction's layout.
      auto *c = static_cast<Omb_AssnDef_And *>(x);
      todo.push_back(c->a2);
      todo.push_back(c->a1);
    } else {
      leaf(x);
    }
  }
}

// The union of sets[0..n), n at least 1, of one kind of persistent treap,
// whose operations K gives: count(s), unite(a, b), items(s, out) (appends
// s's items in ascending order), cmp(x, y) (the items' order) and build(xs,
// n) (the set of n ascending distinct items, made at once). A set of a
// quarter of the largest's size or more (the same set, met through two
// paths, or one that shares most of the largest) is united with it, which
// shares their common subtrees; so are the small ones when they hold few
// items, and otherwise their items are gathered, put in order and built
// into one set, instead of a copied path of the largest per item.
template <class K>
typename K::set unite_all(const typename K::set *sets, std::size_t n) {
  using set = typename K::set;
  using item = typename K::item;
  std::size_t largest = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (K::count(sets[i]) > K::count(sets[largest])) largest = i;
  set base = sets[largest];
  Omb_AssnDef_SmallVector<set> small;
  int small_items = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == largest) continue;
    if (4 * K::count(sets[i]) >= K::count(base)) {
      base = K::unite(base, sets[i]);
    } else {
      small.push_back(sets[i]);
      small_items += K::count(sets[i]);
    }
  }
  if (small_items <= 32) {
    for (set s : small) base = K::unite(base, s);
    return base;
  }
  Omb_AssnDef_SmallVector<item> rest;
  for (set s : small) K::items(s, rest);
  std::sort(rest.begin(), rest.end(), [](item x, item y) { return K::cmp(x, y) < 0; });
  auto distinct = std::unique(rest.begin(), rest.end(), [](item x, item y) { return K::cmp(x, y) == 0; });
  rest.shrink_to(static_cast<std::size_t>(distinct - rest.begin()));
  return K::unite(base, K::build(rest.data(), rest.size()));
}

}  // namespace Omb_AssnDef_detail
