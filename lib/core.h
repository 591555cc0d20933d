// Core: options, the general exceptions, fresh strings, standard callbacks, pointer conversions, iterators and closures.
#pragma once

#include "runtime.h"

// ---------------------------------------------------------------------------
// Types

// An optional value: a pointer to a one-field record, null when absent.
template <class T>
struct Omb_Core_Opt {
  T v;
};
template <class T>
using opt_t = Omb_Core_Opt<T> *;

// A list cell {hd, tl}; the null pointer is the empty list. The operations are
// the List module's.
template <class T>
struct Omb_List_List {
  T hd;
  Omb_List_List<T> *tl;
};
template <class T>
using list_t = Omb_List_List<T> *;

// Pairs and triples.
template <class A, class B>
struct Omb_Core_pair {
  A f0;
  B f1;
};
template <class A, class B, class C>
struct Omb_Core_triple {
  A f0;
  B f1;
  C f2;
};

// Alias qualifiers of allocations.
using aqual_t = unsigned;
inline constexpr aqual_t Omb_Core_aliasable_qual = 0;
inline constexpr aqual_t Omb_Core_unique_qual = 1;
inline constexpr aqual_t Omb_Core_refcnt_qual = 2;

// The heap region handle.
inline constexpr region_t Omb_Core_heap_region = nullptr;

// ---------------------------------------------------------------------------
// The general exceptions

// Declares an exception whose payload is one string.
#define OMB_EXN_STRING(cls, text)                                                        \
  struct cls : Omb_Exn {                                                                 \
    string_t msg;                                                                        \
    explicit cls(string_t msg, std::source_location w = std::source_location::current()) \
        : Omb_Exn(text, w), msg(msg) {                                                   \
      Omb_Runtime_pin(msg.base);                                                         \
    }                                                                                    \
  }

OMB_EXN_STRING(Omb_Core_Invalid_argument, "Invalid_argument");
OMB_EXN_STRING(Omb_Core_Failure, "Failure");
OMB_EXN_STRING(Omb_Core_Impossible, "Impossible");
OMB_EXN_NOPAYLOAD(Omb_Core_Not_found, "Not_found");
OMB_EXN_STRING(Omb_Core_SysError, "SysError");
OMB_EXN_NOPAYLOAD(Omb_Core_Unreachable, "Unreachable");

// ---------------------------------------------------------------------------
// Options, strings and callbacks

// Null when o is null; else a new option {f(o.v)}.
template <class A, class B>
opt_t<B> Omb_Core_opt_map(B (*f)(A), opt_t<A> o) {
  if (o == nullptr) return nullptr;
  return Omb_new<Omb_Core_Opt<B>>(f(o->v));
}

// A fresh zero-filled pointer-free buffer of n bytes, bound n.
string_t Omb_Core_new_string(unsigned n);
// The same in region r, aliasable.
string_t Omb_Core_rnew_string(region_t r, unsigned n);
// The same in region r with alias qualifier q.
string_t Omb_Core_rqnew_string(region_t r, aqual_t q, unsigned n);

template <class T>
bool Omb_Core_true_f(T) {
  return true;
}
template <class T>
bool Omb_Core_false_f(T) {
  return false;
}

// The 32-bit difference a - b, wrapping.
int Omb_Core_intcmp(int a, int b);
// The difference of two characters read as signed bytes.
int Omb_Core_charcmp(char a, char b);
// 0 when equal, 1 when a lies above b, -1 when below (unsigned address order).
int Omb_Core_nptrcmp(const void *a, const void *b);
int Omb_Core_ptrcmp(const void *a, const void *b);

template <class A, class B>
A Omb_Core_fst(Omb_Core_pair<A, B> *p) {
  return p->f0;
}
template <class A, class B>
B Omb_Core_snd(Omb_Core_pair<A, B> *p) {
  return p->f1;
}
template <class A, class B, class C>
C Omb_Core_third(Omb_Core_triple<A, B, C> *p) {
  return p->f2;
}
template <class T>
T Omb_Core_identity(T x) {
  return x;
}

// Hands the unique p to the innermost live region; returns p.
template <class T>
Omb_bounded<T> Omb_Core_autorelease(Omb_bounded<T> p) {
  Omb_Region_adopt(p.base);
  return p;
}

// The bounded pointer {a, a, a + n} over n elements.
template <class T>
Omb_bounded<T> Omb_Core_mkfat(T *a, unsigned n) {
  return {a, a, a + n};
}

// p's current address as a plain pointer to n elements of s bytes, or null
// when the limits or p's bounds refuse it.
void *Omb_Core_arrcast_raw(const void *curr, const void *base, const void *end, unsigned n, unsigned s);
template <class T>
T *Omb_Core_arrcast(Omb_bounded<T> p, unsigned n) {
  return static_cast<T *>(Omb_Core_arrcast_raw(p.curr, p.base, p.last_plus_one, n, sizeof(T)));
}

// p's current address; no bound is tested.
template <class T>
T *Omb_Core_mkthin(Omb_bounded<T> p) {
  return p.curr;
}

// The whole elements before the current position when base <= curr < end; else 0.
template <class T>
unsigned Omb_Core_arr_prevsize(Omb_bounded<T> p) {
  if (p.base <= p.curr && p.curr < p.last_plus_one) return static_cast<unsigned>(p.curr - p.base);
  return 0;
}

// Prints "file:line: Assertion `text' failed.", flushes and ends the process with -1.
[[noreturn]] void Omb___assert_fail(string_t text, string_t file, unsigned line);

// An assertion of the library: reports through Omb___assert_fail.
#define OMB_ASSERT(cond)                                                                          \
  do {                                                                                            \
    if (!(cond))                                                                                  \
      Omb___assert_fail(Omb_lit(#cond), Omb_cstring(std::source_location::current().file_name()), \
                        std::source_location::current().line());                                  \
  } while (0)

// ---------------------------------------------------------------------------
// Iterators: {env, next}; next stores the next item through dest and answers true,
// or answers false when exhausted.

template <class T>
struct Omb_Iter_Iter {
  void *env;
  bool (*next)(void *env, T *dest);
};
template <class T>
using iter_t = Omb_Iter_Iter<T>;

template <class T>
bool Omb_Iter_next(iter_t<T> it, T *dest) {
  return it.next(it.env, dest);
}

// ---------------------------------------------------------------------------
// Closures: a heap record {f, env}; f takes (env, argument).

template <class A, class R>
struct Omb_Fn_Function {
  R (*f)(void *env, A x);
  void *env;
};
template <class A, class R>
using fn_t = Omb_Fn_Function<A, R> *;

template <class A, class R>
fn_t<A, R> Omb_Fn_make_fn(R (*f)(void *, A), void *env) {
  return Omb_new<Omb_Fn_Function<A, R>>(f, env);
}

template <class A, class R>
R Omb_Fn_apply(fn_t<A, R> c, A x) {
  return c->f(c->env, x);
}

template <class A, class R>
R Omb_Fn_fp_apply(void *env, A x) {
  return reinterpret_cast<R (*)(A)>(env)(x);
}

template <class A, class R>
fn_t<A, R> Omb_Fn_fp2fn(R (*g)(A)) {
  return Omb_Fn_make_fn<A, R>(&Omb_Fn_fp_apply<A, R>, reinterpret_cast<void *>(g));
}

// The environment (f, g) of a composition: g is applied first.
template <class A, class B, class C>
C Omb_Fn_fn_compose(void *env, A x) {
  auto *fg = static_cast<Omb_Core_pair<fn_t<B, C>, fn_t<A, B>> *>(env);
  return Omb_Fn_apply(fg->f0, Omb_Fn_apply(fg->f1, x));
}

// x -> f(g(x)).
template <class A, class B, class C>
fn_t<A, C> Omb_Fn_compose(fn_t<A, B> g, fn_t<B, C> f) {
  auto *env = Omb_new<Omb_Core_pair<fn_t<B, C>, fn_t<A, B>>>(f, g);
  return Omb_Fn_make_fn<A, C>(&Omb_Fn_fn_compose<A, B, C>, env);
}

template <class A, class B, class C>
C Omb_Fn_inner(void *env, B y) {
  auto *fx = static_cast<Omb_Core_pair<fn_t<Omb_Core_pair<A, B> *, C>, A> *>(env);
  return Omb_Fn_apply(fx->f0, Omb_new<Omb_Core_pair<A, B>>(fx->f1, y));
}

template <class A, class B, class C>
fn_t<B, C> Omb_Fn_outer(void *env, A x) {
  auto f = static_cast<fn_t<Omb_Core_pair<A, B> *, C>>(env);
  auto *fx = Omb_new<Omb_Core_pair<fn_t<Omb_Core_pair<A, B> *, C>, A>>(f, x);
  return Omb_Fn_make_fn<B, C>(&Omb_Fn_inner<A, B, C>, fx);
}

// (x, y) -> r  becomes  x -> (y -> r).
template <class A, class B, class C>
fn_t<A, fn_t<B, C>> Omb_Fn_curry(fn_t<Omb_Core_pair<A, B> *, C> f) {
  return Omb_Fn_make_fn<A, fn_t<B, C>>(&Omb_Fn_outer<A, B, C>, f);
}

template <class A, class B, class C>
C Omb_Fn_lambda(void *env, Omb_Core_pair<A, B> *xy) {
  auto f = static_cast<fn_t<A, fn_t<B, C>>>(env);
  return Omb_Fn_apply(Omb_Fn_apply(f, xy->f0), xy->f1);
}

// x -> (y -> r)  becomes  (x, y) -> r.
template <class A, class B, class C>
fn_t<Omb_Core_pair<A, B> *, C> Omb_Fn_uncurry(fn_t<A, fn_t<B, C>> f) {
  return Omb_Fn_make_fn<Omb_Core_pair<A, B> *, C>(&Omb_Fn_lambda<A, B, C>, f);
}

// A new heap list of c applied to each element of l, in order.
template <class A, class R>
list_t<R> Omb_Fn_map_fn(fn_t<A, R> c, list_t<A> l) {
  list_t<R> first = nullptr;
  list_t<R> *tail = &first;
  for (; l; l = l->tl) {
    *tail = Omb_new<Omb_List_List<R>>(Omb_Fn_apply(c, l->hd), nullptr);
    tail = &(*tail)->tl;
  }
  return first;
}
