// Growable arrays: owned one-word slots with a count in use, appended to at the end, doubled when full.
#pragma once

#include <cstddef>
#include <type_traits>

#include "core.h"

// ---------------------------------------------------------------------------
// Types

// The storage is owned by the record (freed explicitly when replaced); its
// bound is the capacity, and spare slots hold a filler. No storage at all is a
// null array of bound 0.
template <class T>
struct Omb_Xarray_Xarray {
  Omb_bounded<T> elements;
  int count;  // slots in use, 0 <= count <= capacity
};
template <class T>
using xarray_t = Omb_Xarray_Xarray<T> *;

template <class T>
using Omb_Xarray_nd = std::type_identity_t<T>;

namespace Omb_Xarray_detail {

// Unique storage of n slots, all set to x. One allocation is limited to 2^28 bytes.
void *alloc_storage(std::size_t bytes);
void free_storage(void *p);

template <class T>
Omb_bounded<T> storage(std::size_t n, T x) {
  if (n == 0) return {};
  auto *p = static_cast<T *>(alloc_storage(n * sizeof(T)));
  for (std::size_t i = 0; i < n; ++i) p[i] = x;
  return Omb_bounded<T>::of(p, n);
}

template <class T>
int capacity(xarray_t<T> xs) {
  return static_cast<int>(xs->elements.size());
}

template <class T>
void replace_storage(xarray_t<T> xs, Omb_bounded<T> fresh) {
  void *old = xs->elements.base;
  xs->elements = fresh;
  if (old) free_storage(old);
}

[[noreturn]] inline void bad(string_t msg, std::source_location w = std::source_location::current()) {
  throw Omb_Core_Invalid_argument(msg, w);
}

}  // namespace Omb_Xarray_detail

// ---------------------------------------------------------------------------
// Creation (the r forms put the record in a region; storage is always owned)

template <class T>
xarray_t<T> Omb_Xarray_rcreate_empty(region_t r) {
  return Omb_rnew<Omb_Xarray_Xarray<T>>(r, Omb_bounded<T>(), 0);
}
template <class T>
xarray_t<T> Omb_Xarray_create_empty() {
  return Omb_Xarray_rcreate_empty<T>(Omb_Core_heap_region);
}

// Capacity n, every slot the filler, count 0.
template <class T>
xarray_t<T> Omb_Xarray_rcreate(region_t r, int n, T filler) {
  if (n < 0) Omb_Xarray_detail::bad(Omb_lit("xarrays must have a non-negative size buffer"));
  return Omb_rnew<Omb_Xarray_Xarray<T>>(r, Omb_Xarray_detail::storage(static_cast<std::size_t>(n), filler), 0);
}
template <class T>
xarray_t<T> Omb_Xarray_create(int n, T filler) {
  return Omb_Xarray_rcreate(Omb_Core_heap_region, n, filler);
}

// Capacity n, every slot x, count 1.
template <class T>
xarray_t<T> Omb_Xarray_rsingleton(region_t r, int n, T x) {
  if (n < 1) Omb_Xarray_detail::bad(Omb_lit("singleton xarray must have size >=1"));
  return Omb_rnew<Omb_Xarray_Xarray<T>>(r, Omb_Xarray_detail::storage(static_cast<std::size_t>(n), x), 1);
}
template <class T>
xarray_t<T> Omb_Xarray_singleton(int n, T x) {
  return Omb_Xarray_rsingleton(Omb_Core_heap_region, n, x);
}

// ---------------------------------------------------------------------------
// Access, checked against the count

template <class T>
int Omb_Xarray_length(xarray_t<T> xs) {
  return xs->count;
}

template <class T>
T Omb_Xarray_get(xarray_t<T> xs, int i) {
  if (i < 0 || i >= xs->count) Omb_Xarray_detail::bad(Omb_lit("Xarray::get: bad index"));
  return xs->elements[i];
}

template <class T>
void Omb_Xarray_set(xarray_t<T> xs, int i, Omb_Xarray_nd<T> x) {
  if (i < 0 || i >= xs->count) Omb_Xarray_detail::bad(Omb_lit("Xarray::set: bad index"));
  xs->elements[i] = x;
}

// ---------------------------------------------------------------------------
// Growth

// Appends x. A full array gets new storage: 10 slots of x when it had none,
// else twice the count, pre-filled with element 0; the old storage is freed.
template <class T>
void Omb_Xarray_add(xarray_t<T> xs, Omb_Xarray_nd<T> x) {
  if (xs->count == Omb_Xarray_detail::capacity(xs)) {
    if (xs->count == 0) {
      Omb_Xarray_detail::replace_storage(xs, Omb_Xarray_detail::storage<T>(10, x));
    } else {
      std::size_t n = 2 * static_cast<std::size_t>(xs->count);
      Omb_bounded<T> fresh = Omb_Xarray_detail::storage<T>(n, xs->elements[0]);
      for (int i = 1; i < xs->count; ++i) fresh[i] = xs->elements[i];
      Omb_Xarray_detail::replace_storage(xs, fresh);
    }
  }
  xs->elements[xs->count] = x;
  xs->count++;
}

// Appends x and answers its index.
template <class T>
int Omb_Xarray_add_ind(xarray_t<T> xs, Omb_Xarray_nd<T> x) {
  Omb_Xarray_add(xs, x);
  return xs->count - 1;
}

// Empties the array and frees its storage.
template <class T>
void Omb_Xarray_reuse(xarray_t<T> xs) {
  Omb_Xarray_detail::replace_storage(xs, Omb_bounded<T>());
  xs->count = 0;
}

// Drops the last n elements; the capacity stays.
template <class T>
void Omb_Xarray_delete(xarray_t<T> xs, int n) {
  if (n > xs->count) Omb_Xarray_detail::bad(Omb_lit("number deleted is greater than length of xarray"));
  // A negative count would expose the spare slots as elements.
  if (n < 0) Omb_Xarray_detail::bad(Omb_lit("number deleted is negative"));
  xs->count -= n;
}

// Removes element i, moving the later ones down by one.
template <class T>
void Omb_Xarray_remove(xarray_t<T> xs, int i) {
  if (i < 0 || i > xs->count - 1) Omb_Xarray_detail::bad(Omb_lit("xarray index out of bounds"));
  for (int j = i; j < xs->count - 1; ++j) xs->elements[j] = xs->elements[j + 1];
  xs->count--;
}

// ---------------------------------------------------------------------------
// Copies to and from arrays

// A new array of exactly count elements.
template <class T>
Omb_bounded<T> Omb_Xarray_rto_array(region_t r, xarray_t<T> xs) {
  if (xs->count == 0) return {};
  std::size_t n = static_cast<std::size_t>(xs->count);
  auto *p = static_cast<T *>(Omb_Region_malloc(r, n * sizeof(T)));
  for (std::size_t i = 0; i < n; ++i) p[i] = xs->elements[i];
  return Omb_bounded<T>::of(p, n);
}
template <class T>
Omb_bounded<T> Omb_Xarray_to_array(xarray_t<T> xs) {
  return Omb_Xarray_rto_array(Omb_Core_heap_region, xs);
}

// A new xarray holding a copy of the array: capacity and count are its bound.
template <class T>
xarray_t<T> Omb_Xarray_rfrom_array(region_t r, Omb_bounded<T> arr) {
  std::size_t n = arr.size();
  if (n == 0) return Omb_Xarray_rcreate_empty<T>(r);
  Omb_bounded<T> s = Omb_Xarray_detail::storage<T>(n, arr[0]);
  for (std::size_t i = 1; i < n; ++i) s[i] = arr[i];
  return Omb_rnew<Omb_Xarray_Xarray<T>>(r, s, static_cast<int>(n));
}
template <class T>
xarray_t<T> Omb_Xarray_from_array(Omb_bounded<T> arr) {
  return Omb_Xarray_rfrom_array(Omb_Core_heap_region, arr);
}

// A new xarray of both capacities, holding the elements of x1 then of x2.
template <class T>
xarray_t<T> Omb_Xarray_rappend(region_t r, xarray_t<T> x1, xarray_t<T> x2) {
  int c1 = Omb_Xarray_detail::capacity(x1), c2 = Omb_Xarray_detail::capacity(x2);
  if (c1 == 0 && c2 == 0) return Omb_Xarray_rcreate_empty<T>(r);
  T filler = c1 > 0 ? x1->elements[0] : x2->elements[0];
  xarray_t<T> res = Omb_Xarray_rcreate(r, c1 + c2, filler);
  for (int i = 0; i < x1->count; ++i) Omb_Xarray_add(res, x1->elements[i]);
  for (int i = 0; i < x2->count; ++i) Omb_Xarray_add(res, x2->elements[i]);
  return res;
}
template <class T>
xarray_t<T> Omb_Xarray_append(xarray_t<T> x1, xarray_t<T> x2) {
  return Omb_Xarray_rappend(Omb_Core_heap_region, x1, x2);
}

// ---------------------------------------------------------------------------
// Walks and maps, in index order

template <class T, class F>
void Omb_Xarray_app(F f, xarray_t<T> xs) {
  for (int i = 0; i < xs->count; ++i) (void)f(xs->elements[i]);
}
template <class T, class F>
void Omb_Xarray_iter(F f, xarray_t<T> xs) {
  for (int i = 0; i < xs->count; ++i) f(xs->elements[i]);
}
template <class T, class F, class E>
void Omb_Xarray_app_c(F f, E env, xarray_t<T> xs) {
  for (int i = 0; i < xs->count; ++i) (void)f(env, xs->elements[i]);
}
template <class T, class F, class E>
void Omb_Xarray_iter_c(F f, E env, xarray_t<T> xs) {
  for (int i = 0; i < xs->count; ++i) f(env, xs->elements[i]);
}

// Same capacity and count, element i being f(element i). Every slot is first
// filled by its own call of f on element 0, so f sees element 0 once per slot.
namespace Omb_Xarray_detail {
template <class T, class G, class R = std::invoke_result_t<G &, T>>
xarray_t<R> map_into(region_t r, G &g, xarray_t<T> xs) {
  if (xs->count == 0) return Omb_Xarray_rcreate_empty<R>(r);
  std::size_t n = xs->elements.size();
  auto *p = static_cast<R *>(Omb_Xarray_detail::alloc_storage(n * sizeof(R)));
  for (std::size_t i = 0; i < n; ++i) p[i] = g(xs->elements[0]);
  Omb_bounded<R> s = Omb_bounded<R>::of(p, n);
  for (int i = 1; i < xs->count; ++i) s[i] = g(xs->elements[i]);
  return Omb_rnew<Omb_Xarray_Xarray<R>>(r, s, xs->count);
}
}  // namespace Omb_Xarray_detail

template <class T, class F, class R = std::invoke_result_t<F &, T>>
xarray_t<R> Omb_Xarray_rmap(region_t r, F f, xarray_t<T> xs) {
  return Omb_Xarray_detail::map_into(r, f, xs);
}
template <class T, class F, class R = std::invoke_result_t<F &, T>>
xarray_t<R> Omb_Xarray_map(F f, xarray_t<T> xs) {
  return Omb_Xarray_detail::map_into(Omb_Core_heap_region, f, xs);
}
template <class T, class F, class E, class R = std::invoke_result_t<F &, E &, T>>
xarray_t<R> Omb_Xarray_rmap_c(region_t r, F f, E env, xarray_t<T> xs) {
  auto g = [&](T x) { return f(env, x); };
  return Omb_Xarray_detail::map_into(r, g, xs);
}
template <class T, class F, class E, class R = std::invoke_result_t<F &, E &, T>>
xarray_t<R> Omb_Xarray_map_c(F f, E env, xarray_t<T> xs) {
  return Omb_Xarray_rmap_c(Omb_Core_heap_region, f, env, xs);
}
