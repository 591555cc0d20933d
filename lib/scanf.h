// Formatted input: the scanf family over tagged destinations, from bounded strings and files.
#pragma once

#include <initializer_list>

#include "core.h"
#include "file.h"

// ---------------------------------------------------------------------------
// Tagged destinations
//
// A scanarg_t points to a record whose first word is the variant number. Each
// assigning conversion takes one element of the destination array and checks
// that its variant is one the conversion may store through.

struct Omb_Core_ScanfArg {
  int tag;
};
using scanarg_t = Omb_Core_ScanfArg *;

struct ShortPtr_scanarg : Omb_Core_ScanfArg {  // variant 0: taken where a short pointer is asked
  static constexpr int tag_value = 0;
  short *p;
};
struct UShortPtr_scanarg : Omb_Core_ScanfArg {  // variant 1: taken where a short pointer is asked
  static constexpr int tag_value = 1;
  unsigned short *p;
};
struct IntPtr_scanarg : Omb_Core_ScanfArg {  // variant 2: taken where an int pointer is asked
  static constexpr int tag_value = 2;
  int *p;
};
struct UIntPtr_scanarg : Omb_Core_ScanfArg {  // variant 3: taken where an int pointer is asked
  static constexpr int tag_value = 3;
  unsigned *p;
};
struct StringPtr_scanarg : Omb_Core_ScanfArg {  // variant 4: a buffer whose last byte stays NUL
  static constexpr int tag_value = 4;
  string_t s;
};
struct DoublePtr_scanarg : Omb_Core_ScanfArg {  // variant 5
  static constexpr int tag_value = 5;
  double *p;
};
struct FloatPtr_scanarg : Omb_Core_ScanfArg {  // variant 6
  static constexpr int tag_value = 6;
  float *p;
};
struct CharPtr_scanarg : Omb_Core_ScanfArg {  // variant 7: a buffer used whole
  static constexpr int tag_value = 7;
  string_t s;
};

// Constructors: each returns a new heap destination.
scanarg_t Omb_ShortPtr_sa(short *p);
scanarg_t Omb_UShortPtr_sa(unsigned short *p);
scanarg_t Omb_IntPtr_sa(int *p);
scanarg_t Omb_UIntPtr_sa(unsigned *p);
scanarg_t Omb_StringPtr_sa(string_t s);
scanarg_t Omb_DoublePtr_sa(double *p);
scanarg_t Omb_FloatPtr_sa(float *p);
scanarg_t Omb_CharPtr_sa(string_t s);

using Omb_sargs = Omb_bounded<scanarg_t>;
using Omb_sarg_list = std::initializer_list<scanarg_t>;

// Destination readers: the destination at the array's current position, or
// Omb_Core_Invalid_argument ("scan expects ... pointer") for another variant.
short *Omb_va_arg_short_ptr(Omb_sargs ap);
int *Omb_va_arg_int_ptr(Omb_sargs ap);
// A StringPtr_scanarg's buffer less its last byte, or a CharPtr_scanarg's whole buffer.
string_t Omb_va_arg_string_ptr(Omb_sargs ap);
string_t Omb_va_arg_char_ptr(Omb_sargs ap);
double *Omb_va_arg_double_ptr(Omb_sargs ap);
float *Omb_va_arg_float_ptr(Omb_sargs ap);

// ---------------------------------------------------------------------------
// Character sources: get gives the next character (0 to 255) or -1 at the
// end, unget gives one back, peek looks at the next without taking it.

// Over a bounded string: the end of the bound or a NUL ends the input; unget
// steps back one byte.
int Omb_string_getc(string_t *s);
int Omb_string_ungetc(int c, string_t *s);
int Omb_string_peekc(string_t *s);
// Over a file: Omb_getc and Omb_ungetc, and a peek through them.
int Omb_peekc(file_t f);

// Fills the 256-entry table for the scan set that fmt (positioned after "[")
// starts; returns the format position after the closing "]" (or at the end).
string_t Omb___sccl(Omb_bounded<char> table, string_t fmt);

// The engine. Returns the number of assignments, or -1 when the input ended
// before the first one; err (may be null) gets bit value 1 when the input
// ended and 2 when the scan stopped on a failure.
int Omb__IO_vfscanf(int (*get)(void *), int (*unget)(int, void *), int (*peek)(void *), void *state, string_t fmt,
                    Omb_sargs ap, int *err);
template <class S>
int Omb__IO_vfscanf(int (*get)(S), int (*unget)(int, S), int (*peek)(S), S state, string_t fmt, Omb_sargs ap,
                    int *err) {
  struct Bound {
    int (*get)(S);
    int (*unget)(int, S);
    int (*peek)(S);
    S state;
  } b{get, unget, peek, state};
  auto g = +[](void *e) {
    auto *p = static_cast<Bound *>(e);
    return p->get(p->state);
  };
  auto u = +[](int c, void *e) {
    auto *p = static_cast<Bound *>(e);
    return p->unget(c, p->state);
  };
  auto k = +[](void *e) {
    auto *p = static_cast<Bound *>(e);
    return p->peek(p->state);
  };
  return Omb__IO_vfscanf(g, u, k, static_cast<void *>(&b), fmt, ap, err);
}

// ---------------------------------------------------------------------------
// Entry points. As for formatted output, the destinations come as a bounded
// array (v forms), a braced list or trailing arguments:
//
//   int n;
//   if (Omb_sscanf(word, Omb_lit("%d"), {Omb_IntPtr_sa(&n)}) == 1) ...

// From a string; the caller's string is not advanced.
int Omb_vsscanf(string_t s, string_t fmt, Omb_sargs ap);
inline int Omb_sscanf(string_t s, string_t fmt, Omb_sarg_list ap = {}) {
  return Omb_vsscanf(s, fmt, Omb_sargs::of(ap));
}
template <class... A>
requires Omb_pack_of<scanarg_t, A...>
int Omb_sscanf(string_t s, string_t fmt, A... ap) { return Omb_sscanf(s, fmt, {static_cast<scanarg_t>(ap)...}); }

// From a file.
int Omb_vfscanf(file_t f, string_t fmt, Omb_sargs ap);
inline int Omb_fscanf(file_t f, string_t fmt, Omb_sarg_list ap = {}) { return Omb_vfscanf(f, fmt, Omb_sargs::of(ap)); }
template <class... A>
requires Omb_pack_of<scanarg_t, A...>
int Omb_fscanf(file_t f, string_t fmt, A... ap) { return Omb_fscanf(f, fmt, {static_cast<scanarg_t>(ap)...}); }

// From Omb_stdin.
inline int Omb_scanf(string_t fmt, Omb_sarg_list ap = {}) { return Omb_vfscanf(Omb_stdin, fmt, Omb_sargs::of(ap)); }
template <class... A>
requires Omb_pack_of<scanarg_t, A...>
int Omb_scanf(string_t fmt, A... ap) { return Omb_scanf(fmt, {static_cast<scanarg_t>(ap)...}); }
