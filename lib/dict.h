// Dictionaries: persistent red-black trees ordered by a caller's compare; updates share untouched subtrees.
#pragma once

#include <gc/gc_allocator.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core.h"
#include "file.h"
#include "list.h"

// ---------------------------------------------------------------------------
// Types

// A tree node. Nodes are never changed once built, except the ones an
// insertion has just made, which it rebalances and blackens in place.
template <class K, class V>
struct Omb_Dict_T {
  int color;  // 0 red, 1 black
  Omb_Dict_T *left;
  Omb_Dict_T *right;
  K key;
  V value;
};

inline constexpr int Omb_Dict_R = 0;
inline constexpr int Omb_Dict_B = 1;

// A dictionary, passed by value: the order, the region that extensions
// allocate in, and the root (null when empty).
template <class K, class V>
struct Omb_Dict_Dict {
  int (*compare)(K, K);
  region_t region;
  Omb_Dict_T<K, V> *tree;
};
template <class K, class V>
using dict_t = Omb_Dict_Dict<K, V>;

// Exceptions of the module.
OMB_EXN_NOPAYLOAD(Omb_Dict_Absent, "Absent");
OMB_EXN_NOPAYLOAD(Omb_Dict_Present, "Present");

// Callbacks whose types follow from the dictionary are not deduced from, so
// that captureless lambdas convert to them.
template <class T>
using Omb_Dict_nd = std::type_identity_t<T>;

namespace Omb_Dict_detail {

template <class K, class V>
using node = Omb_Dict_T<K, V>;

template <class K, class V>
node<K, V> *mk(region_t r, int color, node<K, V> *l, node<K, V> *rt, K k, V v) {
  return Omb_rnew<node<K, V>>(r, color, l, rt, k, v);
}

// Rebuilds a node, resolving a red child with a red child under a black node.
// The four shapes are tried in a fixed order; the first that applies wins.
// Only the path an insertion has just made can hold two reds in a row (a
// tree this module built never does), so the red nodes of a shape are fresh
// copies that nothing else points to: they are relinked and recoloured in
// place, and a rotation makes one node instead of three.
template <class K, class V>
node<K, V> *balance(region_t r, int color, node<K, V> *l, K k, V v, node<K, V> *rt) {
  if (color == Omb_Dict_B) {
    if (l && l->color == Omb_Dict_R) {
      if (l->left && l->left->color == Omb_Dict_R) {
        // l(x(a, b), c) k d  =>  l(x(a, b) black, (c k d) black)
        l->left->color = Omb_Dict_B;
        l->right = mk(r, Omb_Dict_B, l->right, rt, k, v);
        return l;
      }
      if (l->right && l->right->color == Omb_Dict_R) {
        // l(a, y(b, c)) k d  =>  y((a l b) black, (c k d) black)
        node<K, V> *y = l->right;
        node<K, V> *n = mk(r, Omb_Dict_B, y->right, rt, k, v);
        l->color = Omb_Dict_B;
        l->right = y->left;
        y->left = l;
        y->right = n;
        return y;
      }
    }
    if (rt && rt->color == Omb_Dict_R) {
      if (rt->left && rt->left->color == Omb_Dict_R) {
        // a k rt(y(b, c), d)  =>  y((a k b) black, (c rt d) black)
        node<K, V> *y = rt->left;
        node<K, V> *n = mk(r, Omb_Dict_B, l, y->left, k, v);
        rt->color = Omb_Dict_B;
        rt->left = y->right;
        y->left = n;
        y->right = rt;
        return y;
      }
      if (rt->right && rt->right->color == Omb_Dict_R) {
        // a k rt(b, z(c, d))  =>  rt((a k b) black, z(c, d) black)
        rt->right->color = Omb_Dict_B;
        rt->left = mk(r, Omb_Dict_B, l, rt->left, k, v);
        return rt;
      }
    }
  }
  return mk(r, color, l, rt, k, v);
}

template <class K, class V>
node<K, V> *ins(region_t r, int (*cmp)(K, K), K key, V val, node<K, V> *t) {
  if (t == nullptr) return mk<K, V>(r, Omb_Dict_R, nullptr, nullptr, key, val);
  int c = cmp(key, t->key);
  if (c < 0) return balance(r, t->color, ins(r, cmp, key, val, t->left), t->key, t->value, t->right);
  if (c > 0) return balance(r, t->color, t->left, t->key, t->value, ins(r, cmp, key, val, t->right));
  // An equal key replaces both the stored key and its value.
  return mk(r, t->color, t->left, t->right, key, val);
}

// The balance of a node whose child on the insertion's path has just been
// replaced, for a tree that nothing else shares: the four shapes of balance,
// in its order, with the node itself reused where balance makes a copy, so
// that the tree comes out with the same shape and colours.
template <class K, class V>
node<K, V> *imp_balance(node<K, V> *t) {
  if (t->color == Omb_Dict_B) {
    node<K, V> *l = t->left, *rt = t->right;
    if (l && l->color == Omb_Dict_R) {
      if (l->left && l->left->color == Omb_Dict_R) {
        l->left->color = Omb_Dict_B;
        t->left = l->right;
        l->right = t;
        return l;
      }
      if (l->right && l->right->color == Omb_Dict_R) {
        node<K, V> *y = l->right;
        t->left = y->right;
        l->color = Omb_Dict_B;
        l->right = y->left;
        y->left = l;
        y->right = t;
        return y;
      }
    }
    if (rt && rt->color == Omb_Dict_R) {
      if (rt->left && rt->left->color == Omb_Dict_R) {
        node<K, V> *y = rt->left;
        t->right = y->left;
        rt->color = Omb_Dict_B;
        rt->left = y->right;
        y->left = t;
        y->right = rt;
        return y;
      }
      if (rt->right && rt->right->color == Omb_Dict_R) {
        rt->right->color = Omb_Dict_B;
        t->right = rt->left;
        rt->left = t;
        return rt;
      }
    }
  }
  return t;
}

template <class K, class V>
node<K, V> *imp_ins(region_t r, int (*cmp)(K, K), K key, V val, node<K, V> *t) {
  if (t == nullptr) return mk<K, V>(r, Omb_Dict_R, nullptr, nullptr, key, val);
  int c = cmp(key, t->key);
  if (c < 0) {
    t->left = imp_ins(r, cmp, key, val, t->left);
    return imp_balance(t);
  }
  if (c > 0) {
    t->right = imp_ins(r, cmp, key, val, t->right);
    return imp_balance(t);
  }
  t->key = key;
  t->value = val;
  return t;
}

template <class K, class V>
node<K, V> *find(int (*cmp)(K, K), node<K, V> *t, K key) {
  while (t) {
    int c = cmp(key, t->key);
    if (c == 0) return t;
    t = c < 0 ? t->left : t->right;
  }
  return nullptr;
}

template <class K, class V>
node<K, V> *copy_tree(region_t r, node<K, V> *t) {
  if (t == nullptr) return nullptr;
  node<K, V> *l = copy_tree(r, t->left);
  node<K, V> *rt = copy_tree(r, t->right);
  return mk(r, t->color, l, rt, t->key, t->value);
}

// Same shape and colours; f meets the values in ascending key order.
template <class K, class V, class W, class F>
node<K, W> *map_tree(region_t r, F &f, node<K, V> *t) {
  if (t == nullptr) return nullptr;
  node<K, W> *l = map_tree<K, V, W>(r, f, t->left);
  W w = f(t->value);
  node<K, W> *rt = map_tree<K, V, W>(r, f, t->right);
  return mk<K, W>(r, t->color, l, rt, t->key, w);
}

// Ascending walk calling f(node).
template <class K, class V, class F>
void walk(node<K, V> *t, F &f) {
  while (t) {
    walk(t->left, f);
    f(t);
    t = t->right;
  }
}

// Ascending walk that stops at the first node for which f is false.
template <class K, class V, class F>
bool walk_while(node<K, V> *t, F &f) {
  while (t) {
    if (!walk_while(t->left, f)) return false;
    if (!f(t)) return false;
    t = t->right;
  }
  return true;
}

template <class K, class V>
dict_t<K, V> insert_at(dict_t<K, V> d, K key, V val) {
  node<K, V> *t = ins(d.region, d.compare, key, val, d.tree);
  t->color = Omb_Dict_B;
  return {d.compare, d.region, t};
}

// The bindings accepted by keep(node), inserted in ascending order into an
// empty dictionary of region r.
template <class K, class V, class F>
dict_t<K, V> filter_into(region_t r, dict_t<K, V> d, F keep) {
  dict_t<K, V> res{d.compare, r, nullptr};
  auto step = [&](node<K, V> *n) {
    if (keep(n)) res = insert_at(res, n->key, n->value);
  };
  walk(d.tree, step);
  return res;
}

// Iterator state: a stack of pending nodes, the top index -1 when exhausted.
template <class K, class V>
struct iter_state {
  Omb_bounded<node<K, V> *> stack;
  int top;
};

template <class K, class V>
bool iter_next(void *env, Omb_Core_pair<K, V> *dest) {
  auto *s = static_cast<iter_state<K, V> *>(env);
  if (s->top == -1) return false;
  node<K, V> *t = s->stack[s->top];
  dest->f0 = t->key;
  dest->f1 = t->value;
  if (t->left)
    s->stack[s->top] = t->left;
  else
    s->top--;
  if (t->right) s->stack[++s->top] = t->right;
  return true;
}

}  // namespace Omb_Dict_detail

// ---------------------------------------------------------------------------
// Construction and queries

template <class K, class V>
dict_t<K, V> Omb_Dict_rempty(region_t r, int (*compare)(K, K)) {
  return {compare, r, nullptr};
}
template <class K, class V>
dict_t<K, V> Omb_Dict_empty(int (*compare)(K, K)) {
  return Omb_Dict_rempty<K, V>(Omb_Core_heap_region, compare);
}

template <class K, class V>
dict_t<K, V> Omb_Dict_rsingleton(region_t r, int (*compare)(K, K), Omb_Dict_nd<K> key, V value) {
  return {compare, r, Omb_Dict_detail::mk<K, V>(r, Omb_Dict_B, nullptr, nullptr, key, value)};
}
template <class K, class V>
dict_t<K, V> Omb_Dict_singleton(int (*compare)(K, K), Omb_Dict_nd<K> key, V value) {
  return Omb_Dict_rsingleton<K, V>(Omb_Core_heap_region, compare, key, value);
}

// The same tree, with r as the region of later extensions.
template <class K, class V>
dict_t<K, V> Omb_Dict_rshare(region_t r, dict_t<K, V> d) {
  return {d.compare, r, d.tree};
}

template <class K, class V>
bool Omb_Dict_is_empty(dict_t<K, V> d) {
  return d.tree == nullptr;
}

template <class K, class V>
bool Omb_Dict_member(dict_t<K, V> d, Omb_Dict_nd<K> key) {
  return Omb_Dict_detail::find(d.compare, d.tree, key) != nullptr;
}

template <class K, class V>
V Omb_Dict_lookup(dict_t<K, V> d, Omb_Dict_nd<K> key) {
  auto *n = Omb_Dict_detail::find(d.compare, d.tree, key);
  if (n == nullptr) throw Omb_Dict_Absent();
  return n->value;
}

// The search with another compare, which must order keys as the dictionary's does.
template <class K, class V>
V Omb_Dict_lookup_other(dict_t<K, V> d, Omb_Dict_nd<int (*)(K, K)> compare, Omb_Dict_nd<K> key) {
  auto *n = Omb_Dict_detail::find(compare, d.tree, key);
  if (n == nullptr) throw Omb_Dict_Absent();
  return n->value;
}

// The value slot of the key's node, or null. A store through it is seen by
// every dictionary that shares the node.
template <class K, class V>
V *Omb_Dict_lookup_opt(dict_t<K, V> d, Omb_Dict_nd<K> key) {
  auto *n = Omb_Dict_detail::find(d.compare, d.tree, key);
  return n ? &n->value : nullptr;
}

template <class K, class V>
bool Omb_Dict_lookup_bool(dict_t<K, V> d, Omb_Dict_nd<K> key, V *ans) {
  auto *n = Omb_Dict_detail::find(d.compare, d.tree, key);
  if (n == nullptr) return false;
  *ans = n->value;
  return true;
}

template <class K, class V>
int Omb_Dict_cardinality(dict_t<K, V> d) {
  int n = 0;
  auto count = [&](Omb_Dict_T<K, V> *) { ++n; };
  Omb_Dict_detail::walk(d.tree, count);
  return n;
}

// The root's binding as a new pair in r.
template <class K, class V>
Omb_Core_pair<K, V> *Omb_Dict_rchoose(region_t r, dict_t<K, V> d) {
  if (d.tree == nullptr) throw Omb_Dict_Absent();
  return Omb_rnew<Omb_Core_pair<K, V>>(r, d.tree->key, d.tree->value);
}

// ---------------------------------------------------------------------------
// Updates: each returns a new dictionary and leaves its argument as it was
// (but Omb_Dict_imp_insert, which changes its argument in place).

template <class K, class V>
dict_t<K, V> Omb_Dict_insert(dict_t<K, V> d, Omb_Dict_nd<K> key, Omb_Dict_nd<V> value) {
  return Omb_Dict_detail::insert_at(d, key, value);
}

template <class K, class V>
dict_t<K, V> Omb_Dict_insert_new(dict_t<K, V> d, Omb_Dict_nd<K> key, Omb_Dict_nd<V> value) {
  if (Omb_Dict_member(d, key)) throw Omb_Dict_Present();
  return Omb_Dict_detail::insert_at(d, key, value);
}

// Insert for a dictionary whose nodes nothing else shares (no older version
// is kept): the tree is relinked in place, with the same shape and colours as
// Omb_Dict_insert would give, and only the new node is allocated. Every
// dictionary that shares nodes with d sees the change.
template <class K, class V>
dict_t<K, V> Omb_Dict_imp_insert(dict_t<K, V> d, Omb_Dict_nd<K> key, Omb_Dict_nd<V> value) {
  Omb_Dict_detail::node<K, V> *t = Omb_Dict_detail::imp_ins(d.region, d.compare, key, value, d.tree);
  t->color = Omb_Dict_B;
  return {d.compare, d.region, t};
}

// The pairs inserted in list order: the last pair for a key wins.
template <class K, class V>
dict_t<K, V> Omb_Dict_inserts(dict_t<K, V> d, list_t<Omb_Core_pair<K, V> *> kvs) {
  for (; kvs; kvs = kvs->tl) d = Omb_Dict_detail::insert_at(d, kvs->hd->f0, kvs->hd->f1);
  return d;
}

template <class K, class V>
dict_t<K, V> Omb_Dict_rcopy(region_t r, dict_t<K, V> d) {
  return {d.compare, r, Omb_Dict_detail::copy_tree(r, d.tree)};
}
template <class K, class V>
dict_t<K, V> Omb_Dict_copy(dict_t<K, V> d) {
  return Omb_Dict_rcopy(Omb_Core_heap_region, d);
}

// Without the key: the other bindings rebuilt into r, or a copy when unbound.
template <class K, class V>
dict_t<K, V> Omb_Dict_rdelete(region_t r, dict_t<K, V> d, Omb_Dict_nd<K> key) {
  if (!Omb_Dict_member(d, key)) return Omb_Dict_rcopy(r, d);
  return Omb_Dict_detail::filter_into(r, d, [&](Omb_Dict_T<K, V> *n) { return d.compare(key, n->key) != 0; });
}
template <class K, class V>
dict_t<K, V> Omb_Dict_delete(dict_t<K, V> d, Omb_Dict_nd<K> key) {
  return Omb_Dict_rdelete(Omb_Core_heap_region, d, key);
}

// As delete, into the dictionary's own region; an unbound key gives d itself.
template <class K, class V>
dict_t<K, V> Omb_Dict_rdelete_same(dict_t<K, V> d, Omb_Dict_nd<K> key) {
  if (!Omb_Dict_member(d, key)) return d;
  return Omb_Dict_detail::filter_into(d.region, d, [&](Omb_Dict_T<K, V> *n) { return d.compare(key, n->key) != 0; });
}

// Values replaced by f(value), keys, shape and colours kept.
template <class K, class V, class F, class W = std::invoke_result_t<F &, V>>
dict_t<K, W> Omb_Dict_rmap(region_t r, F f, dict_t<K, V> d) {
  return {d.compare, r, Omb_Dict_detail::map_tree<K, V, W>(r, f, d.tree)};
}
template <class K, class V, class F, class W = std::invoke_result_t<F &, V>>
dict_t<K, W> Omb_Dict_map(F f, dict_t<K, V> d) {
  return Omb_Dict_rmap(Omb_Core_heap_region, f, d);
}
template <class K, class V, class F, class E, class W = std::invoke_result_t<F &, E &, V>>
dict_t<K, W> Omb_Dict_rmap_c(region_t r, F f, E env, dict_t<K, V> d) {
  auto g = [&](V v) { return f(env, v); };
  return {d.compare, r, Omb_Dict_detail::map_tree<K, V, W>(r, g, d.tree)};
}
template <class K, class V, class F, class E, class W = std::invoke_result_t<F &, E &, V>>
dict_t<K, W> Omb_Dict_map_c(F f, E env, dict_t<K, V> d) {
  return Omb_Dict_rmap_c(Omb_Core_heap_region, f, env, d);
}

// The bindings for which f(key, value) holds, inserted in ascending order into r.
template <class K, class V, class F>
dict_t<K, V> Omb_Dict_rfilter(region_t r, F f, dict_t<K, V> d) {
  return Omb_Dict_detail::filter_into(r, d,
                                      [&](Omb_Dict_T<K, V> *n) { return static_cast<bool>(f(n->key, n->value)); });
}
template <class K, class V, class F>
dict_t<K, V> Omb_Dict_filter(F f, dict_t<K, V> d) {
  return Omb_Dict_rfilter(Omb_Core_heap_region, f, d);
}
template <class K, class V, class F, class E>
dict_t<K, V> Omb_Dict_rfilter_c(region_t r, F f, E env, dict_t<K, V> d) {
  return Omb_Dict_detail::filter_into(r, d,
                                      [&](Omb_Dict_T<K, V> *n) { return static_cast<bool>(f(env, n->key, n->value)); });
}
template <class K, class V, class F, class E>
dict_t<K, V> Omb_Dict_filter_c(F f, E env, dict_t<K, V> d) {
  return Omb_Dict_rfilter_c(Omb_Core_heap_region, f, env, d);
}

// The bindings of d1 whose key d2 does not bind.
template <class K, class V>
dict_t<K, V> Omb_Dict_rdifference(region_t r, dict_t<K, V> d1, dict_t<K, V> d2) {
  return Omb_Dict_detail::filter_into(r, d1, [&](Omb_Dict_T<K, V> *n) { return !Omb_Dict_member(d2, n->key); });
}
template <class K, class V>
dict_t<K, V> Omb_Dict_difference(dict_t<K, V> d1, dict_t<K, V> d2) {
  return Omb_Dict_rdifference(Omb_Core_heap_region, d1, d2);
}

// d2's bindings folded into d1 in ascending order; a key bound in both gets
// f(env, key, x, y), and the accumulator is kept when f returns x itself.
template <class K, class V, class F, class E>
dict_t<K, V> Omb_Dict_union_two_c(F f, E env, dict_t<K, V> d1, dict_t<K, V> d2) {
  if (d1.tree == d2.tree) return d1;
  if (d1.tree == nullptr) return d2;
  if (d2.tree == nullptr) return d1;
  dict_t<K, V> acc = d1;
  auto step = [&](Omb_Dict_T<K, V> *n) {
    auto *x = Omb_Dict_detail::find(acc.compare, acc.tree, n->key);
    if (x) {
      V z = f(env, n->key, x->value, n->value);
      if (std::memcmp(&z, &x->value, sizeof(V)) != 0) acc = Omb_Dict_detail::insert_at(acc, n->key, z);
    } else {
      acc = Omb_Dict_detail::insert_at(acc, n->key, n->value);
    }
  };
  Omb_Dict_detail::walk(d2.tree, step);
  return acc;
}

namespace Omb_Dict_detail {
// The intersection's walk of d2's subtree t: node, then right subtree, then
// left. The result is built from empty, so nothing else shares its nodes and
// each insertion is made in place.
template <class K, class V, class F, class E>
void intersect_into(F &f, E &env, int (*cmp1)(K, K), node<K, V> *d1, node<K, V> *t, dict_t<K, V> &res) {
  while (t) {
    auto *x = find(cmp1, d1, t->key);
    if (x) res = Omb_Dict_imp_insert(res, t->key, static_cast<V>(f(env, t->key, x->value, t->value)));
    intersect_into(f, env, cmp1, d1, t->right, res);
    t = t->left;
  }
}
}  // namespace Omb_Dict_detail

// The keys bound in both, each to f(env, key, x, y). d2's tree is walked
// node, then right subtree, then left; the result has d2's compare and region.
template <class K, class V, class F, class E>
dict_t<K, V> Omb_Dict_intersect_c(F f, E env, dict_t<K, V> d1, dict_t<K, V> d2) {
  if (d2.tree == nullptr || d1.tree == d2.tree) return d2;
  dict_t<K, V> res{d2.compare, d2.region, nullptr};
  Omb_Dict_detail::intersect_into(f, env, d1.compare, d1.tree, d2.tree, res);
  return res;
}

namespace Omb_Dict_detail {
// Whether t1 and t2 hold equal keys in one shape and colouring: the subtrees
// they share aside, each pair of nodes at one place has equal keys and one
// colour.
template <class K, class V>
bool same_shape(int (*cmp)(K, K), node<K, V> *t1, node<K, V> *t2) {
  while (t1 != t2) {
    if (t1 == nullptr || t2 == nullptr || t1->color != t2->color || cmp(t1->key, t2->key) != 0) return false;
    if (!same_shape(cmp, t1->left, t2->left)) return false;
    t1 = t1->right;
    t2 = t2->right;
  }
  return true;
}

// The intersection of two trees of one shape and colouring, in that shape: a
// subtree both share is kept whole, and so is a subtree of either where f
// gives its every binding back (of t1 only where its keys are t2's own, which
// the answer binds). f is asked in intersect_into's order, node, then right
// subtree, then left, of the keys whose two values differ.
template <class K, class V, class F, class E>
node<K, V> *intersect_shaped(F &f, E &env, region_t r, node<K, V> *t1, node<K, V> *t2) {
  if (t1 == t2) return t2;
  auto same = [](const auto &x, const auto &y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  V v = t2->value;
  if (!same(t1->value, t2->value)) v = static_cast<V>(f(env, t2->key, t1->value, t2->value));
  node<K, V> *rt = intersect_shaped(f, env, r, t1->right, t2->right);
  node<K, V> *l = intersect_shaped(f, env, r, t1->left, t2->left);
  if (l == t2->left && rt == t2->right && same(v, t2->value)) return t2;
  if (l == t1->left && rt == t1->right && same(v, t1->value) && same(t1->key, t2->key)) return t1;
  return mk(r, t2->color, l, rt, t2->key, v);
}
}  // namespace Omb_Dict_detail

// Omb_Dict_intersect_c for an f without effects that gives a value back when
// both values are that one. Two dictionaries grown from one by rebinding its
// keys have its shape and share the subtrees neither rebound: their
// intersection keeps that shape, is made of the paths to the keys whose
// values differ, and shares the rest; a loop's flows, met at each statement
// of its body, cost their differences alone. The answer binds the same keys
// to the same values as Omb_Dict_intersect_c's, which the other pairs get.
template <class K, class V, class F, class E>
dict_t<K, V> Omb_Dict_intersect_shared_c(F f, E env, dict_t<K, V> d1, dict_t<K, V> d2) {
  if (d2.tree == nullptr || d1.tree == d2.tree) return d2;
  if (!Omb_Dict_detail::same_shape(d1.compare, d1.tree, d2.tree)) return Omb_Dict_intersect_c(f, env, d1, d2);
  return {d2.compare, d2.region, Omb_Dict_detail::intersect_shaped(f, env, d2.region, d1.tree, d2.tree)};
}

template <class K, class V, class F>
dict_t<K, V> Omb_Dict_intersect(F f, dict_t<K, V> d1, dict_t<K, V> d2) {
  auto g = [&](int, K k, V x, V y) { return f(k, x, y); };
  return Omb_Dict_intersect_c(g, 0, d1, d2);
}

// ---------------------------------------------------------------------------
// Walks, in ascending key order unless said otherwise

template <class K, class V, class F, class A>
A Omb_Dict_fold(F f, dict_t<K, V> d, A accum) {
  auto step = [&](Omb_Dict_T<K, V> *n) { accum = f(n->key, n->value, accum); };
  Omb_Dict_detail::walk(d.tree, step);
  return accum;
}
template <class K, class V, class F, class E, class A>
A Omb_Dict_fold_c(F f, E env, dict_t<K, V> d, A accum) {
  auto step = [&](Omb_Dict_T<K, V> *n) { accum = f(env, n->key, n->value, accum); };
  Omb_Dict_detail::walk(d.tree, step);
  return accum;
}

template <class K, class V, class F>
void Omb_Dict_app(F f, dict_t<K, V> d) {
  auto step = [&](Omb_Dict_T<K, V> *n) { (void)f(n->key, n->value); };
  Omb_Dict_detail::walk(d.tree, step);
}
template <class K, class V, class F>
void Omb_Dict_iter(F f, dict_t<K, V> d) {
  auto step = [&](Omb_Dict_T<K, V> *n) { f(n->key, n->value); };
  Omb_Dict_detail::walk(d.tree, step);
}
template <class K, class V, class F, class E>
void Omb_Dict_app_c(F f, E env, dict_t<K, V> d) {
  auto step = [&](Omb_Dict_T<K, V> *n) { (void)f(env, n->key, n->value); };
  Omb_Dict_detail::walk(d.tree, step);
}
template <class K, class V, class F, class E>
void Omb_Dict_iter_c(F f, E env, dict_t<K, V> d) {
  auto step = [&](Omb_Dict_T<K, V> *n) { f(env, n->key, n->value); };
  Omb_Dict_detail::walk(d.tree, step);
}

// f(x, y) for each binding of d1, y looked up in d2; Omb_Dict_Absent at the
// first key d2 lacks.
template <class K, class V, class F>
void Omb_Dict_iter2(F f, dict_t<K, V> d1, dict_t<K, V> d2) {
  auto step = [&](Omb_Dict_T<K, V> *n) { f(n->value, Omb_Dict_lookup(d2, n->key)); };
  Omb_Dict_detail::walk(d1.tree, step);
}
template <class K, class V, class F, class E>
void Omb_Dict_iter2_c(F f, E env, dict_t<K, V> d1, dict_t<K, V> d2) {
  auto step = [&](Omb_Dict_T<K, V> *n) { f(env, n->value, Omb_Dict_lookup(d2, n->key)); };
  Omb_Dict_detail::walk(d1.tree, step);
}
template <class K, class V, class F, class E, class A>
A Omb_Dict_fold2_c(F f, E env, dict_t<K, V> d1, dict_t<K, V> d2, A accum) {
  auto step = [&](Omb_Dict_T<K, V> *n) { accum = f(env, n->key, n->value, Omb_Dict_lookup(d2, n->key), accum); };
  Omb_Dict_detail::walk(d1.tree, step);
  return accum;
}

template <class K, class V, class F, class E>
bool Omb_Dict_forall_c(F f, E env, dict_t<K, V> d) {
  auto step = [&](Omb_Dict_T<K, V> *n) { return static_cast<bool>(f(env, n->key, n->value)); };
  return Omb_Dict_detail::walk_while(d.tree, step);
}

// f(k, x, y) for every key of d1 that d2 also binds; the others count as true.
template <class K, class V, class F>
bool Omb_Dict_forall_intersect(F f, dict_t<K, V> d1, dict_t<K, V> d2) {
  auto step = [&](Omb_Dict_T<K, V> *n) {
    auto *y = Omb_Dict_detail::find(d2.compare, d2.tree, n->key);
    return y == nullptr || static_cast<bool>(f(n->key, n->value, y->value));
  };
  return Omb_Dict_detail::walk_while(d1.tree, step);
}

namespace Omb_Dict_detail {
// An ascending walk of a tree, a node at a time: the nodes whose left
// subtrees are done, the next one last, in plain memory (the tree holds them).
template <class K, class V>
class Cursor {
 public:
  explicit Cursor(node<K, V> *t) {
    path_.reserve(48);
    descend(t);
  }
  node<K, V> *at() const { return path_.empty() ? nullptr : path_.back(); }
  // On to the next node after the present one.
  void next() {
    node<K, V> *n = path_.back();
    path_.pop_back();
    descend(n->right);
  }
  // Past the present node and its right subtree.
  void skip() { path_.pop_back(); }

 private:
  void descend(node<K, V> *t) {
    for (; t; t = t->left) path_.push_back(t);
  }
  std::vector<node<K, V> *> path_;
};

// forall_shared over t1 and t2, subtrees of the two trees that hold the same
// range of keys: where they are one subtree there is nothing to test, where
// their roots have one key the test splits at it, and elsewhere both are
// walked side by side in ascending order, passing together over a subtree
// they share, and f is asked of each key both bind to different values. (A
// search of t2 for every key of t1 cost a loop's flows, shaped one by the
// joins and the other by a new dictionary, n log n at every comparison.)
template <class K, class V, class F>
bool forall_shared(int (*cmp)(K, K), node<K, V> *t1, node<K, V> *t2, F &f) {
  while (t1 && t2 && t1 != t2) {
    if (cmp(t1->key, t2->key) != 0) {
      Cursor<K, V> a(t1), b(t2);
      for (node<K, V> *x, *y; (x = a.at()) != nullptr && (y = b.at()) != nullptr;) {
        if (x == y) {
          a.skip();
          b.skip();
          continue;
        }
        int c = cmp(x->key, y->key);
        if (c == 0 && std::memcmp(&x->value, &y->value, sizeof(V)) != 0 && !f(x->key, x->value, y->value)) return false;
        if (c <= 0) a.next();
        if (c >= 0) b.next();
      }
      return true;
    }
    if (std::memcmp(&t1->value, &t2->value, sizeof(V)) != 0 && !f(t1->key, t1->value, t2->value)) return false;
    if (!forall_shared(cmp, t1->left, t2->left, f)) return false;
    t1 = t1->right;
    t2 = t2->right;
  }
  return true;
}
}  // namespace Omb_Dict_detail

// The answer of Omb_Dict_forall_intersect for an f without effects that holds
// for a value and itself: the subtrees the two trees share (one grew from the
// other by insertions) are skipped, and so is a key bound to the same value
// in both, so a test of a dictionary against one it was derived from costs
// the changed paths only.
template <class K, class V, class F>
bool Omb_Dict_forall_intersect_shared(F f, dict_t<K, V> d1, dict_t<K, V> d2) {
  return Omb_Dict_detail::forall_shared(d1.compare, d1.tree, d2.tree, f);
}

// New (key, value) pairs in DESCENDING key order.
template <class K, class V>
list_t<Omb_Core_pair<K, V> *> Omb_Dict_rto_list(region_t r, dict_t<K, V> d) {
  list_t<Omb_Core_pair<K, V> *> res = nullptr;
  auto step = [&](Omb_Dict_T<K, V> *n) {
    auto *p = Omb_rnew<Omb_Core_pair<K, V>>(r, n->key, n->value);
    res = Omb_List_rcons<Omb_Core_pair<K, V> *>(r, p, res);
  };
  Omb_Dict_detail::walk(d.tree, step);
  return res;
}
template <class K, class V>
list_t<Omb_Core_pair<K, V> *> Omb_Dict_to_list(dict_t<K, V> d) {
  return Omb_Dict_rto_list(Omb_Core_heap_region, d);
}

// An iterator over the bindings: a node, then its right subtree, then its
// left subtree. Its state lives in r.
template <class K, class V>
iter_t<Omb_Core_pair<K, V>> Omb_Dict_make_iter(region_t r, dict_t<K, V> d) {
  using N = Omb_Dict_T<K, V> *;
  int left_path = 0;
  for (N t = d.tree; t; t = t->left) ++left_path;
  std::size_t n = 2 * static_cast<std::size_t>(1 + left_path);
  auto *slots = static_cast<N *>(Omb_Region_malloc(r, n * sizeof(N)));
  for (std::size_t i = 0; i < n; ++i) slots[i] = d.tree;
  auto *s = Omb_rnew<Omb_Dict_detail::iter_state<K, V>>(r, Omb_bounded<N>::of(slots, n), d.tree ? 0 : -1);
  return {s, &Omb_Dict_detail::iter_next<K, V>};
}

// ---------------------------------------------------------------------------
// Reading and writing through files

// Reads a count word, then that many keys and values; later equal keys win.
template <class K, class V, class E>
dict_t<K, V> Omb_Dict_unmarshal(E env, int (*compare)(K, K), Omb_Dict_nd<K (*)(E, file_t)> read_key,
                                V (*read_val)(E, file_t), file_t fp) {
  int len = Omb_getw(fp);
  if (len == -1) throw Omb_Core_Failure(Omb_lit("Dict::unmarshal: list length is -1"));
  dict_t<K, V> d = Omb_Dict_empty<K, V>(compare);
  for (int i = 0; i < len; ++i) {
    K k = read_key(env, fp);
    V v = read_val(env, fp);
    d = Omb_Dict_detail::insert_at(d, k, v);
  }
  return d;
}

// Writes what Omb_Dict_unmarshal reads: the count as a word, then each key
// and its value through the writers, in descending key order. The writers
// answer false on a failed write. Returns env.
template <class K, class V, class E>
E Omb_Dict_marshal(region_t r, E env, Omb_Dict_nd<bool (*)(E, file_t, K)> write_key,
                   Omb_Dict_nd<bool (*)(E, file_t, V)> write_val, file_t fp, dict_t<K, V> d) {
  auto kvs = Omb_Dict_rto_list(r, d);
  int len = 0;
  for (auto l = kvs; l; l = l->tl) ++len;
  auto fail = [] { throw Omb_Core_Failure(Omb_lit("Dict::marshal: Write failure")); };
  if (Omb_putw(len, fp) == -1 && std::ferror(fp->stream)) fail();
  for (; kvs; kvs = kvs->tl) {
    if (!write_key(env, fp, kvs->hd->f0)) fail();
    if (!write_val(env, fp, kvs->hd->f1)) fail();
  }
  return env;
}
