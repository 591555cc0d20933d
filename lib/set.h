// Sets: sorted lists without duplicates under a caller's compare; functional updates share the unchanged tail.
#pragma once

#include <cstring>
#include <type_traits>

#include "core.h"
#include "list.h"

// ---------------------------------------------------------------------------
// Types

// A set: its order, its size and its elements in strictly ascending order.
// List cells may be shared between sets; only the imp_ operations change a
// list, and only on a set its owner does not share.
template <class T>
struct Omb_Set_Set {
  int (*compare)(T, T);
  int cardinality;
  list_t<T> elements;
};
template <class T>
using set_t = Omb_Set_Set<T> *;

// Raised by Omb_Set_choose on an empty set.
OMB_EXN_NOPAYLOAD(Omb_Set_Absent, "Absent");

template <class T>
using Omb_Set_nd = std::type_identity_t<T>;

namespace Omb_Set_detail {

// The list without the first cell whose element compares equal to x; the
// cells before it are copied, the ones after it shared.
template <class T>
list_t<T> delete_copy(int (*cmp)(T, T), list_t<T> l, T x) {
  list_t<T> first = nullptr;
  list_t<T> *tail = &first;
  for (; l; l = l->tl) {
    if (cmp(x, l->hd) == 0) {
      *tail = l->tl;
      return first;
    }
    *tail = Omb_List_list<T>(l->hd);
    tail = &(*tail)->tl;
  }
  return first;
}

template <class T>
bool member_list(int (*cmp)(T, T), list_t<T> l, T x) {
  for (; l; l = l->tl) {
    int c = cmp(x, l->hd);
    if (c == 0) return true;
    if (c < 0) return false;
  }
  return false;
}

template <class T>
set_t<T> mk(region_t r, int (*cmp)(T, T), int card, list_t<T> elts) {
  return Omb_rnew<Omb_Set_Set<T>>(r, cmp, card, elts);
}

template <class T>
bool iter_next(void *env, T *dest) {
  auto *rest = static_cast<list_t<T> *>(env);
  if (*rest == nullptr) return false;
  *dest = (*rest)->hd;
  *rest = (*rest)->tl;
  return true;
}

}  // namespace Omb_Set_detail

// ---------------------------------------------------------------------------
// Construction

template <class T>
set_t<T> Omb_Set_rempty(region_t r, int (*compare)(T, T)) {
  return Omb_Set_detail::mk<T>(r, compare, 0, nullptr);
}
template <class T>
set_t<T> Omb_Set_empty(int (*compare)(T, T)) {
  return Omb_Set_rempty(Omb_Core_heap_region, compare);
}

template <class T>
set_t<T> Omb_Set_singleton(int (*compare)(T, T), Omb_Set_nd<T> x) {
  return Omb_Set_detail::mk<T>(Omb_Core_heap_region, compare, 1, Omb_List_list<T>(x));
}

// A sorted copy of the list with every element equal to its predecessor unlinked.
template <class T>
set_t<T> Omb_Set_from_list(int (*compare)(T, T), list_t<T> l) {
  list_t<T> sorted = Omb_List_merge_sort(compare, l);
  int n = 0;
  for (list_t<T> c = sorted; c; c = c->tl) {
    ++n;
    while (c->tl && compare(c->hd, c->tl->hd) == 0) c->tl = c->tl->tl;
  }
  return Omb_Set_detail::mk<T>(Omb_Core_heap_region, compare, n, sorted);
}

// ---------------------------------------------------------------------------
// Queries

template <class T>
int Omb_Set_cardinality(set_t<T> s) {
  return s->cardinality;
}
template <class T>
bool Omb_Set_is_empty(set_t<T> s) {
  return s->cardinality == 0;
}

// Stops with false at the first element above x.
template <class T>
bool Omb_Set_member(set_t<T> s, Omb_Set_nd<T> x) {
  return Omb_Set_detail::member_list(s->compare, s->elements, x);
}

// The smallest element.
template <class T>
T Omb_Set_choose(set_t<T> s) {
  if (s->elements == nullptr) throw Omb_Set_Absent();
  return s->elements->hd;
}

// The set's own ascending list, not copied.
template <class T>
list_t<T> Omb_Set_to_list(set_t<T> s) {
  return s->elements;
}

// ---------------------------------------------------------------------------
// Functional updates

// s itself when x is a member; else a new set whose list copies the cells
// before x's place and shares the rest. The record and new cells go to r.
template <class T>
set_t<T> Omb_Set_rinsert(region_t r, set_t<T> s, Omb_Set_nd<T> x) {
  if (Omb_Set_member(s, x)) return s;
  list_t<T> first = nullptr;
  list_t<T> *tail = &first;
  list_t<T> l = s->elements;
  while (l && s->compare(x, l->hd) > 0) {
    *tail = Omb_List_rlist<T>(r, l->hd);
    tail = &(*tail)->tl;
    l = l->tl;
  }
  *tail = Omb_List_rcons<T>(r, x, l);
  return Omb_Set_detail::mk<T>(r, s->compare, s->cardinality + 1, first);
}
template <class T>
set_t<T> Omb_Set_insert(set_t<T> s, Omb_Set_nd<T> x) {
  return Omb_Set_rinsert(Omb_Core_heap_region, s, x);
}

// s itself when x is not a member; else a new set without it.
template <class T>
set_t<T> Omb_Set_delete(set_t<T> s, Omb_Set_nd<T> x) {
  if (!Omb_Set_member(s, x)) return s;
  return Omb_Set_detail::mk<T>(Omb_Core_heap_region, s->compare, s->cardinality - 1,
                               Omb_Set_detail::delete_copy(s->compare, s->elements, x));
}

// ---------------------------------------------------------------------------
// In-place updates of a set whose cells nobody else shares

template <class T>
void Omb_Set_imp_rinsert(region_t r, set_t<T> s, Omb_Set_nd<T> x) {
  if (Omb_Set_member(s, x)) return;
  list_t<T> l = s->elements;
  if (l == nullptr || s->compare(x, l->hd) < 0) {
    s->elements = Omb_List_rcons<T>(r, x, l);
  } else {
    while (l->tl && s->compare(l->tl->hd, x) < 0) l = l->tl;
    l->tl = Omb_List_rcons<T>(r, x, l->tl);
  }
  s->cardinality++;
}
template <class T>
void Omb_Set_imp_insert(set_t<T> s, Omb_Set_nd<T> x) {
  Omb_Set_imp_rinsert(Omb_Core_heap_region, s, x);
}

// Unlinks x's cell and answers the stored element; a non-member answers x.
template <class T>
T Omb_Set_imp_delete(set_t<T> s, Omb_Set_nd<T> x) {
  for (list_t<T> *at = &s->elements; *at; at = &(*at)->tl) {
    int c = s->compare(x, (*at)->hd);
    if (c < 0) break;
    if (c == 0) {
      T stored = (*at)->hd;
      *at = (*at)->tl;
      s->cardinality--;
      return stored;
    }
  }
  return x;
}

// ---------------------------------------------------------------------------
// Binary operations: s1's compare throughout; new heap records unless an
// argument is returned.

// Merges the lists; an element in both is taken from s1, and the tail left
// when one list runs out is shared. When the merge would only rebuild one of
// the lists (the other's elements all in it, and taken from s1 being the
// very same words), the new record shares that list whole.
template <class T>
set_t<T> Omb_Set_union_two(set_t<T> s1, set_t<T> s2) {
  if (s1 == s2 || s1->cardinality == 0) return s2;
  if (s2->cardinality == 0) return s1;
  auto cmp = s1->compare;
  {
    bool b_in_a = true, a_in_b = true;  // a_in_b also asks for the same words
    list_t<T> a = s1->elements, b = s2->elements;
    while (a && b && (b_in_a || a_in_b)) {
      int c = cmp(a->hd, b->hd);
      if (c < 0) {
        a_in_b = false;
        a = a->tl;
      } else if (c > 0) {
        b_in_a = false;
        b = b->tl;
      } else {
        if (std::memcmp(&a->hd, &b->hd, sizeof(T)) != 0) a_in_b = false;
        a = a->tl;
        b = b->tl;
      }
    }
    if (a) a_in_b = false;
    if (b) b_in_a = false;
    if (b_in_a) return Omb_Set_detail::mk<T>(Omb_Core_heap_region, cmp, s1->cardinality, s1->elements);
    if (a_in_b) return Omb_Set_detail::mk<T>(Omb_Core_heap_region, cmp, s2->cardinality, s2->elements);
  }
  list_t<T> first = nullptr;
  list_t<T> *tail = &first;
  list_t<T> a = s1->elements, b = s2->elements;
  while (a && b) {
    int c = cmp(a->hd, b->hd);
    if (c < 0) {
      *tail = Omb_List_list<T>(a->hd);
      tail = &(*tail)->tl;
      a = a->tl;
    } else if (c > 0) {
      *tail = Omb_List_list<T>(b->hd);
      tail = &(*tail)->tl;
      b = b->tl;
    } else {
      b = b->tl;
    }
  }
  *tail = a ? a : b;
  return Omb_Set_detail::mk<T>(Omb_Core_heap_region, cmp, Omb_List_length(first), first);
}

// The elements in both, taken from s1; every cell is new.
template <class T>
set_t<T> Omb_Set_intersect(set_t<T> s1, set_t<T> s2) {
  if (s1 == s2) return s2;
  if (s1->cardinality == 0) return s1;
  if (s2->cardinality == 0) return s2;
  auto cmp = s1->compare;
  list_t<T> first = nullptr;
  list_t<T> *tail = &first;
  int n = 0;
  list_t<T> a = s1->elements, b = s2->elements;
  while (a && b) {
    int c = cmp(a->hd, b->hd);
    if (c < 0) {
      a = a->tl;
    } else if (c > 0) {
      b = b->tl;
    } else {
      *tail = Omb_List_list<T>(a->hd);
      tail = &(*tail)->tl;
      ++n;
      a = a->tl;
      b = b->tl;
    }
  }
  return Omb_Set_detail::mk<T>(Omb_Core_heap_region, cmp, n, first);
}

// The elements of s1 not in s2; s1 itself when s2 is empty, else always a new record.
template <class T>
set_t<T> Omb_Set_diff(set_t<T> s1, set_t<T> s2) {
  if (s2->cardinality == 0) return s1;
  auto cmp = s1->compare;
  list_t<T> l = s1->elements;
  int n = s1->cardinality;
  for (list_t<T> b = s2->elements; b; b = b->tl) {
    if (Omb_Set_detail::member_list(cmp, l, b->hd)) {
      l = Omb_Set_detail::delete_copy(cmp, l, b->hd);
      --n;
    }
  }
  return Omb_Set_detail::mk<T>(Omb_Core_heap_region, cmp, n, l);
}

template <class T>
bool Omb_Set_subset(set_t<T> s1, set_t<T> s2) {
  auto cmp = s1->compare;
  list_t<T> a = s1->elements, b = s2->elements;
  while (a) {
    if (b == nullptr) return false;
    int c = cmp(a->hd, b->hd);
    if (c < 0) return false;
    if (c == 0) a = a->tl;
    b = b->tl;
  }
  return true;
}

// A total order: by cardinality first, then element by element.
template <class T>
int Omb_Set_setcmp(set_t<T> s1, set_t<T> s2) {
  if (s1 == s2) return 0;
  if (s1->cardinality != s2->cardinality) return s1->cardinality - s2->cardinality;
  for (list_t<T> a = s1->elements, b = s2->elements; a && b; a = a->tl, b = b->tl) {
    int c = s1->compare(a->hd, b->hd);
    if (c != 0) return c;
  }
  return 0;
}

template <class T>
bool Omb_Set_equals(set_t<T> s1, set_t<T> s2) {
  return Omb_Set_setcmp(s1, s2) == 0;
}

// ---------------------------------------------------------------------------
// Walks, in ascending order

template <class T, class F, class A>
A Omb_Set_fold(F f, set_t<T> s, A accum) {
  for (list_t<T> l = s->elements; l; l = l->tl) accum = f(l->hd, accum);
  return accum;
}
template <class T, class F, class E, class A>
A Omb_Set_fold_c(F f, E env, set_t<T> s, A accum) {
  for (list_t<T> l = s->elements; l; l = l->tl) accum = f(env, l->hd, accum);
  return accum;
}
template <class T, class F>
void Omb_Set_app(F f, set_t<T> s) {
  for (list_t<T> l = s->elements; l; l = l->tl) (void)f(l->hd);
}
template <class T, class F>
void Omb_Set_iter(F f, set_t<T> s) {
  for (list_t<T> l = s->elements; l; l = l->tl) f(l->hd);
}
template <class T, class F, class E>
void Omb_Set_iter_c(F f, E env, set_t<T> s) {
  for (list_t<T> l = s->elements; l; l = l->tl) f(env, l->hd);
}

// An iterator whose state, in r, is the rest of the element list.
template <class T>
iter_t<T> Omb_Set_make_iter(region_t r, set_t<T> s) {
  auto *rest = Omb_rnew<list_t<T>>(r, s->elements);
  return {rest, &Omb_Set_detail::iter_next<T>};
}
