// Lists: singly linked cells shared freely; functional operations copy, imp_ ones relink.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "core.h"

// Callbacks are any callable: a plain function pointer or a lambda. The _c
// forms call f(env, element) with the environment given. The forms whose
// names begin with r take the region (or regions) of the new cells first; the
// forms without it allocate in the collected heap.

// ---------------------------------------------------------------------------
// Exceptions of the module

// Two or three lists of different lengths.
OMB_EXN_NOPAYLOAD(Omb_List_List_mismatch, "List_mismatch");
// An index that is negative or beyond the length of the list.
OMB_EXN_NOPAYLOAD(Omb_List_Nth, "Nth");

// ---------------------------------------------------------------------------
// Construction and access

// A new cell {hd, tl} in front of tl, which is shared.
template <class T>
list_t<T> Omb_List_rcons(region_t r, T hd, list_t<T> tl) {
  return Omb_rnew<Omb_List_List<T>>(r, std::move(hd), tl);
}
template <class T>
list_t<T> Omb_List_cons(T hd, list_t<T> tl) {
  return Omb_new<Omb_List_List<T>>(std::move(hd), tl);
}

namespace omb_list_detail {

// Builds a list in order: each add appends one new cell at the tail.
template <class T>
struct Builder {
  region_t r;
  Omb_List_List<T> *first = nullptr;
  Omb_List_List<T> *last = nullptr;
  explicit Builder(region_t r) : r(r) {}
  void add(T x) {
    auto *c = Omb_List_rcons<T>(r, std::move(x), nullptr);
    if (last)
      last->tl = c;
    else
      first = c;
    last = c;
  }
};

template <class F, class... A>
using result_t = std::decay_t<std::invoke_result_t<F &, A...>>;

}  // namespace omb_list_detail

// A new list of the elements in the order given.
template <class T>
list_t<T> Omb_List_rlist(region_t r) {
  (void)r;
  return nullptr;
}
template <class T, class... A>
list_t<T> Omb_List_rlist(region_t r, T x, A... xs) {
  // Built from the last element backwards, as from an argument array.
  T elems[] = {x, static_cast<T>(xs)...};
  list_t<T> l = nullptr;
  for (std::size_t i = sizeof...(A) + 1; i-- > 0;) l = Omb_List_rcons<T>(r, elems[i], l);
  return l;
}
template <class T>
list_t<T> Omb_List_list() {
  return nullptr;
}
template <class T, class... A>
list_t<T> Omb_List_list(T x, A... xs) {
  return Omb_List_rlist<T>(Omb_Core_heap_region, x, xs...);
}

// The number of cells.
template <class T>
int Omb_List_length(list_t<T> x) {
  int n = 0;
  for (; x; x = x->tl) ++n;
  return n;
}

// The first element and the rest; the empty list fails the null check.
template <class T>
T Omb_List_hd(list_t<T> x) {
  if (x == nullptr) throw Omb_Null_Exception();
  return x->hd;
}
template <class T>
list_t<T> Omb_List_tl(list_t<T> x) {
  if (x == nullptr) throw Omb_Null_Exception();
  return x->tl;
}

// A fresh list of the same elements.
template <class T>
list_t<T> Omb_List_rcopy(region_t r, list_t<T> x) {
  omb_list_detail::Builder<T> b(r);
  for (; x; x = x->tl) b.add(x->hd);
  return b.first;
}
template <class T>
list_t<T> Omb_List_copy(list_t<T> x) {
  return Omb_List_rcopy(Omb_Core_heap_region, x);
}

// The elements of a bounded array from its current position to its end; a
// position outside the buffer gives the empty list.
template <class T>
list_t<std::remove_const_t<T>> Omb_List_rfrom_array(region_t r, Omb_bounded<T> arr) {
  using E = std::remove_const_t<T>;
  list_t<E> l = nullptr;
  for (std::size_t i = arr.size(); i-- > 0;) l = Omb_List_rcons<E>(r, arr.curr[i], l);
  return l;
}
template <class T>
list_t<std::remove_const_t<T>> Omb_List_from_array(Omb_bounded<T> arr) {
  return Omb_List_rfrom_array(Omb_Core_heap_region, arr);
}

// A new bounded array of the elements in order, bound = length. A list of
// more than 2^26 elements exceeds the limit of one allocation.
template <class T>
Omb_bounded<T> Omb_List_rto_array(region_t r, list_t<T> x) {
  std::size_t n = 0;
  for (list_t<T> p = x; p; p = p->tl) ++n;
  if (n > (std::size_t{1} << 26)) throw Omb_Bad_alloc();
  T *a = static_cast<T *>(Omb_Region_malloc(r, n * sizeof(T)));
  for (std::size_t i = 0; x; x = x->tl, ++i) new (a + i) T(x->hd);
  return {a, a, a + n};
}
template <class T>
Omb_bounded<T> Omb_List_to_array(list_t<T> x) {
  return Omb_List_rto_array(Omb_Core_heap_region, x);
}

// The list f(0), ..., f(n-1), f called in ascending order; n <= 0 gives the empty list.
template <class T>
list_t<T> Omb_List_imp_rev(list_t<T> x);
template <class F>
auto Omb_List_rtabulate(region_t r, int n, F f) -> list_t<omb_list_detail::result_t<F, int>> {
  using R = omb_list_detail::result_t<F, int>;
  list_t<R> l = nullptr;
  for (int i = 0; i < n; ++i) l = Omb_List_rcons<R>(r, f(i), l);
  return Omb_List_imp_rev(l);
}
template <class F>
auto Omb_List_tabulate(int n, F f) {
  return Omb_List_rtabulate(Omb_Core_heap_region, n, f);
}
template <class F, class E>
auto Omb_List_rtabulate_c(region_t r, int n, F f, E env) -> list_t<omb_list_detail::result_t<F, E &, int>> {
  using R = omb_list_detail::result_t<F, E &, int>;
  list_t<R> l = nullptr;
  for (int i = 0; i < n; ++i) l = Omb_List_rcons<R>(r, f(env, i), l);
  return Omb_List_imp_rev(l);
}
template <class F, class E>
auto Omb_List_tabulate_c(int n, F f, E env) {
  return Omb_List_rtabulate_c(Omb_Core_heap_region, n, f, env);
}

// ---------------------------------------------------------------------------
// Mapping, iteration and folding, from the first element to the last

template <class F, class T>
auto Omb_List_rmap(region_t r, F f, list_t<T> x) -> list_t<omb_list_detail::result_t<F, T &>> {
  omb_list_detail::Builder<omb_list_detail::result_t<F, T &>> b(r);
  for (; x; x = x->tl) b.add(f(x->hd));
  return b.first;
}
template <class F, class T>
auto Omb_List_map(F f, list_t<T> x) {
  return Omb_List_rmap(Omb_Core_heap_region, f, x);
}

template <class F, class E, class T>
auto Omb_List_rmap_c(region_t r, F f, E env, list_t<T> x) -> list_t<omb_list_detail::result_t<F, E &, T &>> {
  omb_list_detail::Builder<omb_list_detail::result_t<F, E &, T &>> b(r);
  for (; x; x = x->tl) b.add(f(env, x->hd));
  return b.first;
}
template <class F, class E, class T>
auto Omb_List_map_c(F f, E env, list_t<T> x) {
  return Omb_List_rmap_c(Omb_Core_heap_region, f, env, x);
}

// Over two or three lists: all empty gives the empty result; one empty while
// another is not throws before f is called; otherwise f runs over the common
// prefix and a longer list then throws.
template <class F, class A, class B>
auto Omb_List_rmap2(region_t r, F f, list_t<A> x, list_t<B> y) -> list_t<omb_list_detail::result_t<F, A &, B &>> {
  if (!x && !y) return nullptr;
  if (!x || !y) throw Omb_List_List_mismatch();
  omb_list_detail::Builder<omb_list_detail::result_t<F, A &, B &>> b(r);
  for (; x && y; x = x->tl, y = y->tl) b.add(f(x->hd, y->hd));
  if (x || y) throw Omb_List_List_mismatch();
  return b.first;
}
template <class F, class A, class B>
auto Omb_List_map2(F f, list_t<A> x, list_t<B> y) {
  return Omb_List_rmap2(Omb_Core_heap_region, f, x, y);
}

template <class F, class A, class B, class C>
auto Omb_List_rmap3(region_t r, F f, list_t<A> x, list_t<B> y, list_t<C> z)
    -> list_t<omb_list_detail::result_t<F, A &, B &, C &>> {
  if (!x && !y && !z) return nullptr;
  if (!x || !y || !z) throw Omb_List_List_mismatch();
  omb_list_detail::Builder<omb_list_detail::result_t<F, A &, B &, C &>> b(r);
  for (; x && y && z; x = x->tl, y = y->tl, z = z->tl) b.add(f(x->hd, y->hd, z->hd));
  if (x || y || z) throw Omb_List_List_mismatch();
  return b.first;
}
template <class F, class A, class B, class C>
auto Omb_List_map3(F f, list_t<A> x, list_t<B> y, list_t<C> z) {
  return Omb_List_rmap3(Omb_Core_heap_region, f, x, y, z);
}

// f(x_i) for each element, for its effect; app ignores f's result, iter's f has none.
template <class F, class T>
void Omb_List_app(F f, list_t<T> x) {
  for (; x; x = x->tl) (void)f(x->hd);
}
template <class F, class T>
void Omb_List_iter(F f, list_t<T> x) {
  for (; x; x = x->tl) f(x->hd);
}
template <class F, class E, class T>
void Omb_List_app_c(F f, E env, list_t<T> x) {
  for (; x; x = x->tl) (void)f(env, x->hd);
}
template <class F, class E, class T>
void Omb_List_iter_c(F f, E env, list_t<T> x) {
  for (; x; x = x->tl) f(env, x->hd);
}

// Pairwise over two lists whose lengths must agree.
template <class F, class A, class B>
void Omb_List_iter2(F f, list_t<A> x, list_t<B> y) {
  if (!x && !y) return;
  if (!x || !y) throw Omb_List_List_mismatch();
  for (; x && y; x = x->tl, y = y->tl) f(x->hd, y->hd);
  if (x || y) throw Omb_List_List_mismatch();
}
template <class F, class A, class B>
void Omb_List_app2(F f, list_t<A> x, list_t<B> y) {
  Omb_List_iter2([&f](A &a, B &b) { (void)f(a, b); }, x, y);
}
template <class F, class E, class A, class B>
void Omb_List_iter2_c(F f, E env, list_t<A> x, list_t<B> y) {
  Omb_List_iter2([&f, &env](A &a, B &b) { f(env, a, b); }, x, y);
}
template <class F, class E, class A, class B>
void Omb_List_app2_c(F f, E env, list_t<A> x, list_t<B> y) {
  Omb_List_iter2([&f, &env](A &a, B &b) { (void)f(env, a, b); }, x, y);
}

// f(...f(f(acc, x1), x2)..., xn).
template <class F, class Acc, class T>
Acc Omb_List_fold_left(F f, Acc acc, list_t<T> x) {
  for (; x; x = x->tl) acc = f(acc, x->hd);
  return acc;
}
template <class F, class E, class Acc, class T>
Acc Omb_List_fold_left_c(F f, E env, Acc acc, list_t<T> x) {
  for (; x; x = x->tl) acc = f(env, acc, x->hd);
  return acc;
}

// f(x1, f(x2, ... f(xn, acc))), recursively: xn is combined first.
template <class F, class T, class Acc>
Acc Omb_List_fold_right(F f, list_t<T> x, Acc acc) {
  if (x == nullptr) return acc;
  return f(x->hd, Omb_List_fold_right(f, x->tl, acc));
}
template <class F, class E, class T, class Acc>
Acc Omb_List_fold_right_c(F f, E env, list_t<T> x, Acc acc) {
  if (x == nullptr) return acc;
  return f(env, x->hd, Omb_List_fold_right_c(f, env, x->tl, acc));
}

// ---------------------------------------------------------------------------
// Reversal, appending and flattening

// New cells for x in reverse order, followed by y itself.
template <class T>
list_t<T> Omb_List_rrevappend(region_t r, list_t<T> x, list_t<T> y) {
  for (; x; x = x->tl) y = Omb_List_rcons<T>(r, x->hd, y);
  return y;
}
template <class T>
list_t<T> Omb_List_revappend(list_t<T> x, list_t<T> y) {
  return Omb_List_rrevappend(Omb_Core_heap_region, x, y);
}
template <class T>
list_t<T> Omb_List_rrev(region_t r, list_t<T> x) {
  return Omb_List_rrevappend<T>(r, x, nullptr);
}
template <class T>
list_t<T> Omb_List_rev(list_t<T> x) {
  return Omb_List_rrev(Omb_Core_heap_region, x);
}

// Reverses x by relinking its cells; returns the former last cell. x is consumed.
template <class T>
list_t<T> Omb_List_imp_rev(list_t<T> x) {
  list_t<T> prev = nullptr;
  while (x) {
    list_t<T> next = x->tl;
    x->tl = prev;
    prev = x;
    x = next;
  }
  return prev;
}

// New cells for x followed by y itself; an empty x gives y itself.
template <class T>
list_t<T> Omb_List_rappend(region_t r, list_t<T> x, list_t<T> y) {
  if (x == nullptr) return y;
  omb_list_detail::Builder<T> b(r);
  for (; x; x = x->tl) b.add(x->hd);
  b.last->tl = y;
  return b.first;
}
template <class T>
list_t<T> Omb_List_append(list_t<T> x, list_t<T> y) {
  return Omb_List_rappend(Omb_Core_heap_region, x, y);
}

// Links y after the last cell of x; returns x, or y when x is empty.
template <class T>
list_t<T> Omb_List_imp_append(list_t<T> x, list_t<T> y) {
  if (x == nullptr) return y;
  list_t<T> p = x;
  while (p->tl) p = p->tl;
  p->tl = y;
  return x;
}

// One new list of all elements of the inner lists, every cell new.
template <class T>
list_t<T> Omb_List_rflatten(region_t r, list_t<list_t<T>> x) {
  if (x == nullptr) return nullptr;
  return Omb_List_rappend(r, x->hd, Omb_List_rflatten(r, x->tl));
}
template <class T>
list_t<T> Omb_List_flatten(list_t<list_t<T>> x) {
  return Omb_List_rflatten(Omb_Core_heap_region, x);
}

// ---------------------------------------------------------------------------
// Sorting and merging. The head of b is taken only when cmp(head a, head b) > 0,
// so on ties the first list wins.

// Merges two sorted lists in place; returns the first taken cell.
template <class F, class T>
list_t<T> Omb_List_imp_merge(F cmp, list_t<T> a, list_t<T> b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  list_t<T> head = nullptr;
  list_t<T> *link = &head;
  while (a && b) {
    if (cmp(a->hd, b->hd) > 0) {
      *link = b;
      b = b->tl;
    } else {
      *link = a;
      a = a->tl;
    }
    link = &(*link)->tl;
  }
  *link = a ? a : b;
  return head;
}

// Sorts x in place and returns the new head; allocates nothing. The cells are
// dealt alternately into two halves (even positions first), which are sorted
// (the first half first) and merged. Equal elements may change their order.
template <class F, class T>
list_t<T> Omb_List_rimp_merge_sort(F cmp, list_t<T> x) {
  if (x == nullptr || x->tl == nullptr) return x;
  list_t<T> even = nullptr, odd = nullptr;
  list_t<T> *even_link = &even, *odd_link = &odd;
  bool to_even = true;
  while (x) {
    list_t<T> next = x->tl;
    list_t<T> *&link = to_even ? even_link : odd_link;
    *link = x;
    link = &x->tl;
    to_even = !to_even;
    x = next;
  }
  *even_link = nullptr;
  *odd_link = nullptr;
  even = Omb_List_rimp_merge_sort(cmp, even);
  odd = Omb_List_rimp_merge_sort(cmp, odd);
  return Omb_List_imp_merge(cmp, even, odd);
}

// A sorted copy in r.
template <class F, class T>
list_t<T> Omb_List_rmerge_sort(region_t r, F cmp, list_t<T> x) {
  return Omb_List_rimp_merge_sort(cmp, Omb_List_rcopy(r, x));
}
template <class F, class T>
list_t<T> Omb_List_merge_sort(F cmp, list_t<T> x) {
  return Omb_List_rmerge_sort(Omb_Core_heap_region, cmp, x);
}

// A new merged list of two sorted lists, which stay untouched.
template <class F, class T>
list_t<T> Omb_List_rmerge(region_t r, F cmp, list_t<T> a, list_t<T> b) {
  if (a == nullptr) return Omb_List_rcopy(r, b);
  if (b == nullptr) return Omb_List_rcopy(r, a);
  omb_list_detail::Builder<T> out(r);
  while (a && b) {
    if (cmp(a->hd, b->hd) > 0) {
      out.add(b->hd);
      b = b->tl;
    } else {
      out.add(a->hd);
      a = a->tl;
    }
  }
  out.last->tl = Omb_List_rcopy(r, a ? a : b);
  return out.first;
}
template <class F, class T>
list_t<T> Omb_List_merge(F cmp, list_t<T> a, list_t<T> b) {
  return Omb_List_rmerge(Omb_Core_heap_region, cmp, a, b);
}

// ---------------------------------------------------------------------------
// Search and selection

// x after dropping i cells; a negative i or one beyond the length throws Omb_List_Nth.
template <class T>
list_t<T> Omb_List_nth_tail(list_t<T> x, int i) {
  if (i < 0) throw Omb_List_Nth();
  for (; i > 0; --i) {
    if (x == nullptr) throw Omb_List_Nth();
    x = x->tl;
  }
  return x;
}

// The element at index i from 0; the index equal to the length reaches the
// empty tail and fails the null check.
template <class T>
T Omb_List_nth(list_t<T> x, int i) {
  return Omb_List_hd(Omb_List_nth_tail(x, i));
}

template <class F, class T>
bool Omb_List_forall(F f, list_t<T> x) {
  for (; x; x = x->tl)
    if (!f(x->hd)) return false;
  return true;
}
template <class F, class E, class T>
bool Omb_List_forall_c(F f, E env, list_t<T> x) {
  for (; x; x = x->tl)
    if (!f(env, x->hd)) return false;
  return true;
}
template <class F, class T>
bool Omb_List_exists(F f, list_t<T> x) {
  for (; x; x = x->tl)
    if (f(x->hd)) return true;
  return false;
}
template <class F, class E, class T>
bool Omb_List_exists_c(F f, E env, list_t<T> x) {
  for (; x; x = x->tl)
    if (f(env, x->hd)) return true;
  return false;
}

// The first non-null result of f(env, x_i), or null.
template <class F, class E, class T>
auto Omb_List_find_c(F f, E env, list_t<T> x) -> omb_list_detail::result_t<F, E &, T &> {
  for (; x; x = x->tl) {
    auto v = f(env, x->hd);
    if (v) return v;
  }
  return {};
}

// A new list of the elements for which f holds, order kept.
template <class F, class T>
list_t<T> Omb_List_rfilter(region_t r, F f, list_t<T> x) {
  omb_list_detail::Builder<T> b(r);
  for (; x; x = x->tl)
    if (f(x->hd)) b.add(x->hd);
  return b.first;
}
template <class F, class T>
list_t<T> Omb_List_filter(F f, list_t<T> x) {
  return Omb_List_rfilter(Omb_Core_heap_region, f, x);
}
template <class F, class E, class T>
list_t<T> Omb_List_rfilter_c(region_t r, F f, E env, list_t<T> x) {
  omb_list_detail::Builder<T> b(r);
  for (; x; x = x->tl)
    if (f(env, x->hd)) b.add(x->hd);
  return b.first;
}
template <class F, class E, class T>
list_t<T> Omb_List_filter_c(F f, E env, list_t<T> x) {
  return Omb_List_rfilter_c(Omb_Core_heap_region, f, env, x);
}

// True when some element is e itself.
template <class T, class U>
bool Omb_List_memq(list_t<T> x, U e) {
  for (; x; x = x->tl)
    if (x->hd == e) return true;
  return false;
}
// True when cmp(x_i, e) = 0 for some element.
template <class F, class T, class U>
bool Omb_List_mem(F cmp, list_t<T> x, U e) {
  for (; x; x = x->tl)
    if (cmp(x->hd, e) == 0) return true;
  return false;
}

// In a list of pairs, the second component of the first pair whose first
// component is key itself; Omb_Core_Not_found when none.
template <class A, class B, class K>
B Omb_List_assoc(list_t<Omb_Core_pair<A, B> *> x, K key) {
  for (; x; x = x->tl)
    if (x->hd->f0 == key) return x->hd->f1;
  throw Omb_Core_Not_found();
}
template <class F, class A, class B, class K>
B Omb_List_assoc_cmp(F cmp, list_t<Omb_Core_pair<A, B> *> x, K key) {
  for (; x; x = x->tl)
    if (cmp(x->hd->f0, key) == 0) return x->hd->f1;
  throw Omb_Core_Not_found();
}
template <class A, class B, class K>
bool Omb_List_mem_assoc(list_t<Omb_Core_pair<A, B> *> x, K key) {
  for (; x; x = x->tl)
    if (x->hd->f0 == key) return true;
  return false;
}
template <class F, class A, class B, class K>
bool Omb_List_mem_assoc_cmp(F cmp, list_t<Omb_Core_pair<A, B> *> x, K key) {
  for (; x; x = x->tl)
    if (cmp(x->hd->f0, key) == 0) return true;
  return false;
}

// The comparison of identity: 0 for the same pointer, 1 otherwise.
template <class T>
int Omb_List_ptrequal(T a, T b) {
  return a == b ? 0 : 1;
}

// Unlinks in place the first cell whose element has cmp(x_i, e) = 0 and
// returns the list; Omb_Core_Not_found, with the list unchanged, when none.
template <class F, class T, class U>
list_t<T> Omb_List_delete_cmp(F cmp, list_t<T> x, U e) {
  list_t<T> prev = nullptr;
  for (list_t<T> p = x; p; prev = p, p = p->tl) {
    if (cmp(p->hd, e) == 0) {
      if (prev == nullptr) return p->tl;
      prev->tl = p->tl;
      return x;
    }
  }
  throw Omb_Core_Not_found();
}
// Removes the first cell holding e itself.
template <class T>
list_t<T> Omb_List_delete(list_t<T> x, std::type_identity_t<T> e) {
  return Omb_List_delete_cmp(Omb_List_ptrequal<T>, x, e);
}

// For a sorted list: a new option holding the first element equal to the one
// after it; null when no two neighbours are equal.
template <class F, class T>
opt_t<T> Omb_List_check_unique(F cmp, list_t<T> x) {
  for (; x && x->tl; x = x->tl)
    if (cmp(x->hd, x->tl->hd) == 0) return Omb_new<Omb_Core_Opt<T>>(x->hd);
  return nullptr;
}

// Lexicographic comparison; lists that reach the same cell are equal from there on.
template <class F, class T>
int Omb_List_list_cmp(F cmp, list_t<T> a, list_t<T> b) {
  for (; a && b; a = a->tl, b = b->tl) {
    if (a == b) return 0;
    int c = cmp(a->hd, b->hd);
    if (c != 0) return c;
  }
  if (a) return 1;
  if (b) return -1;
  return 0;
}

// True when a is a prefix of b.
template <class F, class T>
bool Omb_List_list_prefix(F cmp, list_t<T> a, list_t<T> b) {
  for (; a && b; a = a->tl, b = b->tl) {
    if (a == b) return true;
    if (cmp(a->hd, b->hd) != 0) return false;
  }
  return a == nullptr;
}

// ---------------------------------------------------------------------------
// Pairs and triples

// The list of new pairs (x_i, y_i): cells in r1, pair records in r2.
template <class A, class B>
list_t<Omb_Core_pair<A, B> *> Omb_List_rzip(region_t r1, region_t r2, list_t<A> x, list_t<B> y) {
  using P = Omb_Core_pair<A, B>;
  if (!x && !y) return nullptr;
  if (!x || !y) throw Omb_List_List_mismatch();
  omb_list_detail::Builder<P *> b(r1);
  for (; x && y; x = x->tl, y = y->tl) b.add(Omb_rnew<P>(r2, x->hd, y->hd));
  if (x || y) throw Omb_List_List_mismatch();
  return b.first;
}
template <class A, class B>
list_t<Omb_Core_pair<A, B> *> Omb_List_zip(list_t<A> x, list_t<B> y) {
  return Omb_List_rzip(Omb_Core_heap_region, Omb_Core_heap_region, x, y);
}

// The list of new triples (x_i, y_i, z_i): cells in r1, triples in r2.
template <class A, class B, class C>
list_t<Omb_Core_triple<A, B, C> *> Omb_List_rzip3(region_t r1, region_t r2, list_t<A> x, list_t<B> y, list_t<C> z) {
  using P = Omb_Core_triple<A, B, C>;
  if (!x && !y && !z) return nullptr;
  if (!x || !y || !z) throw Omb_List_List_mismatch();
  omb_list_detail::Builder<P *> b(r1);
  for (; x && y && z; x = x->tl, y = y->tl, z = z->tl) b.add(Omb_rnew<P>(r2, x->hd, y->hd, z->hd));
  if (x || y || z) throw Omb_List_List_mismatch();
  return b.first;
}
template <class A, class B, class C>
list_t<Omb_Core_triple<A, B, C> *> Omb_List_zip3(list_t<A> x, list_t<B> y, list_t<C> z) {
  return Omb_List_rzip3(Omb_Core_heap_region, Omb_Core_heap_region, x, y, z);
}

// The first components in r1 and the second components in r2, order kept.
template <class A, class B>
Omb_Core_pair<list_t<A>, list_t<B>> Omb_List_rsplit(region_t r1, region_t r2, list_t<Omb_Core_pair<A, B> *> x) {
  omb_list_detail::Builder<A> firsts(r1);
  omb_list_detail::Builder<B> seconds(r2);
  for (; x; x = x->tl) {
    firsts.add(x->hd->f0);
    seconds.add(x->hd->f1);
  }
  return {firsts.first, seconds.first};
}
template <class A, class B>
Omb_Core_pair<list_t<A>, list_t<B>> Omb_List_split(list_t<Omb_Core_pair<A, B> *> x) {
  return Omb_List_rsplit(Omb_Core_heap_region, Omb_Core_heap_region, x);
}

// The first, second and third components in r1, r2 and r3.
template <class A, class B, class C>
Omb_Core_triple<list_t<A>, list_t<B>, list_t<C>> Omb_List_rsplit3(region_t r1, region_t r2, region_t r3,
                                                                  list_t<Omb_Core_triple<A, B, C> *> x) {
  omb_list_detail::Builder<A> firsts(r1);
  omb_list_detail::Builder<B> seconds(r2);
  omb_list_detail::Builder<C> thirds(r3);
  for (; x; x = x->tl) {
    firsts.add(x->hd->f0);
    seconds.add(x->hd->f1);
    thirds.add(x->hd->f2);
  }
  return {firsts.first, seconds.first, thirds.first};
}
template <class A, class B, class C>
Omb_Core_triple<list_t<A>, list_t<B>, list_t<C>> Omb_List_split3(list_t<Omb_Core_triple<A, B, C> *> x) {
  return Omb_List_rsplit3(Omb_Core_heap_region, Omb_Core_heap_region, Omb_Core_heap_region, x);
}
