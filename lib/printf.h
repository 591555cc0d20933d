// Formatted output: the printf family over tagged arguments, with its own integer and floating conversion.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>

#include "core.h"
#include "file.h"

// ---------------------------------------------------------------------------
// Tagged arguments
//
// A parg_t points to a record whose first word is the variant number. Each
// argument-taking conversion reads one element of the argument array and
// checks its variant; an integer argument is always one 32-bit Int_parg,
// whatever size or signedness the conversion asks for.

struct Omb_Core_PrintArg {
  int tag;
};
using parg_t = Omb_Core_PrintArg *;

struct String_parg : Omb_Core_PrintArg {  // variant 0: %s
  static constexpr int tag_value = 0;
  string_t s;
};
struct Int_parg : Omb_Core_PrintArg {  // variant 1: the integer conversions, %c, %p, * widths
  static constexpr int tag_value = 1;
  std::uint32_t i;
};
struct Double_parg : Omb_Core_PrintArg {  // variant 2: %e %f %g and capitals
  static constexpr int tag_value = 2;
  double d;
};
struct LongDouble_parg : Omb_Core_PrintArg {  // variant 3: formatted as a double
  static constexpr int tag_value = 3;
  long double ld;
};
struct ShortPtr_parg : Omb_Core_PrintArg {  // variant 4: %hn
  static constexpr int tag_value = 4;
  short *p;
};
struct IntPtr_parg : Omb_Core_PrintArg {  // variant 5: %n
  static constexpr int tag_value = 5;
  std::uint32_t *p;
};

// Constructors: each returns a new heap argument.
parg_t Omb_String_pa(string_t s);
parg_t Omb_String_pa(const char *s);  // a NUL-terminated C string (null gives the null string)
template <std::integral I>
parg_t Omb_Int_pa(I i) {
  return Omb_new<Int_parg>(Omb_Core_PrintArg{Int_parg::tag_value}, static_cast<std::uint32_t>(i));
}
// A pointer for %p: its address truncated to the 32 bits of an integer argument.
parg_t Omb_Int_pa(const void *p);
parg_t Omb_Double_pa(double d);
parg_t Omb_LongDouble_pa(long double d);
parg_t Omb_ShortPtr_pa(short *p);
parg_t Omb_IntPtr_pa(std::uint32_t *p);
parg_t Omb_IntPtr_pa(int *p);

// The name of an argument's variant: "string", "int", "double", "long double",
// "short *" or "unsigned long *".
string_t Omb_parg2string(parg_t x);

// Throws Omb_Core_Invalid_argument with s.
[[noreturn]] void Omb_badarg(string_t s);

// ---------------------------------------------------------------------------
// Calling forms
//
// The v forms take the argument array as a bounded array of parg_t, read from
// its current position. The other forms take the arguments either as a braced
// list or as trailing arguments:
//
//   Omb_printf(Omb_lit("%s:%d\n"), {Omb_String_pa(file), Omb_Int_pa(line)});
//   Omb_printf(Omb_lit("%s:%d\n"), Omb_String_pa(file), Omb_Int_pa(line));
//   Omb_printf(Omb_lit("no arguments\n"));
//
// Every form returns the number of characters produced, or -1 when the sink
// refused a character (Omb_snprintf: when the output is longer than n).

using Omb_pargs = Omb_bounded<parg_t>;
using Omb_parg_list = std::initializer_list<parg_t>;

// ---------------------------------------------------------------------------
// Sinks and the engine

// The state of Omb_putc_string: the destination, whose current position
// advances, and the number of characters it may still take.
struct Omb_Printf_sstate {
  string_t *dest;
  unsigned *remaining;
};

// -1 when no character may be taken any more; else stores c, advances, returns 1.
int Omb_putc_string(int c, Omb_Printf_sstate *st);
// Takes every character and stores nothing: 1.
int Omb_putc_void(int c, void *st);

// The engine over a sink of any state type; the state is passed through untouched.
int Omb__IO_vfprintf(int (*sink)(int, void *), void *state, string_t fmt, Omb_pargs args);
template <class S>
int Omb__IO_vfprintf(int (*sink)(int, S), S state, string_t fmt, Omb_pargs args) {
  struct Bound {
    int (*sink)(int, S);
    S state;
  } b{sink, state};
  auto thunk = +[](int c, void *e) {
    auto *p = static_cast<Bound *>(e);
    return p->sink(c, p->state);
  };
  return Omb__IO_vfprintf(thunk, static_cast<void *>(&b), fmt, args);
}

// Sends c n times, stopping at the first refusal; the number taken (0 for n <= 0).
template <class S>
int Omb__IO_padn(int (*sink)(int, S), S state, int c, int n) {
  int i = 0;
  for (; i < n; ++i)
    if (sink(c, state) == -1) break;
  return i;
}
// Sends the bytes of s until n are sent, a NUL or the end of s's bound is met,
// or the sink refuses one; the number taken.
template <class S>
int Omb__IO_nzsputn(int (*sink)(int, S), S state, string_t s, int n) {
  std::size_t bound = s.size();
  int i = 0;
  for (; i < n && static_cast<std::size_t>(i) < bound; ++i) {
    char c = s.curr[i];
    if (c == 0 || sink(static_cast<unsigned char>(c), state) == -1) break;
  }
  return i;
}

// The floating conversion of v into buf, whose byte 0 is a slot for a carry
// out of the first digit. flags holds Omb_Printf_flag bits; fmtch is one of
// e E f F g G. Returns the number of characters produced; *signp gets '-' or
// 0, *first the index of the first character (0 when a carry reached the
// slot, else 1), *exp_at the offset within them where the exponent starts
// (the count itself when there is none).
enum Omb_Printf_flag : int {
  Omb_Printf_LONG = 1,
  Omb_Printf_LONGDBL = 2,
  Omb_Printf_SHORT = 4,
  Omb_Printf_ALT = 8,
  Omb_Printf_LADJUST = 16,
  Omb_Printf_ZEROPAD = 32,
  Omb_Printf_HEXPREFIX = 64,
};
int Omb___cvt_double(double v, int prec, int flags, int *signp, int fmtch, string_t buf, int *first, int *exp_at);
// Rounds the digits from start to end (the last digit) by the deciding digit
// of fract, or of ch when fract is 0; a carry out of the first digit raises
// *exp when exp is given, else writes "1" in front of start. Returns the new
// start. Without rounding, a '-' in *signp is dropped when every digit is 0.
string_t Omb_sround(double fract, int *exp, string_t start, string_t end, char ch, int *signp);
// Writes the exponent (fmtch, a sign, at least two digits) at p; returns the position after it.
string_t Omb_exponent(string_t p, int exp, int fmtch);

// The first of the first min(n, bound of s) bytes of s equal to c, or null.
string_t Omb_my_memchr(string_t s, char c, int n);
string_t Omb_my_nzmemchr(string_t s, char c, int n);

// ---------------------------------------------------------------------------
// Argument readers: the payload of the argument at args' current position,
// or Omb_Core_Invalid_argument through Omb_badarg.

int Omb_va_arg_int(Omb_pargs args);
long Omb_va_arg_long(Omb_pargs args);
unsigned Omb_va_arg_uint(Omb_pargs args);
unsigned long Omb_va_arg_ulong(Omb_pargs args);
double Omb_va_arg_double(Omb_pargs args);
short *Omb_va_arg_short_ptr(Omb_pargs args);
std::uint32_t *Omb_va_arg_int_ptr(Omb_pargs args);
string_t Omb_va_arg_string(Omb_pargs args);

// ---------------------------------------------------------------------------
// Entry points

// To a file.
int Omb_vfprintf(file_t f, string_t fmt, Omb_pargs args);
inline int Omb_fprintf(file_t f, string_t fmt, Omb_parg_list args = {}) {
  return Omb_vfprintf(f, fmt, Omb_pargs::of(args));
}
template <class... A>
requires Omb_pack_of<parg_t, A...>
int Omb_fprintf(file_t f, string_t fmt, A... args) { return Omb_fprintf(f, fmt, {static_cast<parg_t>(args)...}); }

// To Omb_stdout.
int Omb_vprintf(string_t fmt, Omb_pargs args);
inline int Omb_printf(string_t fmt, Omb_parg_list args = {}) { return Omb_vprintf(fmt, Omb_pargs::of(args)); }
template <class... A>
requires Omb_pack_of<parg_t, A...>
int Omb_printf(string_t fmt, A... args) { return Omb_printf(fmt, {static_cast<parg_t>(args)...}); }

// Into s, at most n characters. On success a NUL follows the text when s has
// room for it (an output that fills s exactly ends at the end of its bound)
// and the result is the count; a longer output leaves the first n characters,
// no NUL, and gives -1.
int Omb_vsnprintf(string_t s, unsigned n, string_t fmt, Omb_pargs args);
inline int Omb_snprintf(string_t s, unsigned n, string_t fmt, Omb_parg_list args = {}) {
  return Omb_vsnprintf(s, n, fmt, Omb_pargs::of(args));
}
template <class... A>
requires Omb_pack_of<parg_t, A...>
int Omb_snprintf(string_t s, unsigned n, string_t fmt, A... args) {
  return Omb_snprintf(s, n, fmt, {static_cast<parg_t>(args)...});
}

// Into s, at most its bound.
int Omb_vsprintf(string_t s, string_t fmt, Omb_pargs args);
inline int Omb_sprintf(string_t s, string_t fmt, Omb_parg_list args = {}) {
  return Omb_vsprintf(s, fmt, Omb_pargs::of(args));
}
template <class... A>
requires Omb_pack_of<parg_t, A...>
int Omb_sprintf(string_t s, string_t fmt, A... args) { return Omb_sprintf(s, fmt, {static_cast<parg_t>(args)...}); }

// A new string in region r: the text and two NULs (bound count + 2). The
// arguments are read twice, so a %n stores twice, the same value.
string_t Omb_vrprintf(region_t r, string_t fmt, Omb_pargs args);
inline string_t Omb_rprintf(region_t r, string_t fmt, Omb_parg_list args = {}) {
  return Omb_vrprintf(r, fmt, Omb_pargs::of(args));
}
template <class... A>
requires Omb_pack_of<parg_t, A...> string_t Omb_rprintf(region_t r, string_t fmt, A... args) {
  return Omb_rprintf(r, fmt, {static_cast<parg_t>(args)...});
}

// The same in the heap.
inline string_t Omb_vaprintf(string_t fmt, Omb_pargs args) { return Omb_vrprintf(nullptr, fmt, args); }
inline string_t Omb_aprintf(string_t fmt, Omb_parg_list args = {}) {
  return Omb_vrprintf(nullptr, fmt, Omb_pargs::of(args));
}
template <class... A>
requires Omb_pack_of<parg_t, A...> string_t Omb_aprintf(string_t fmt, A... args) {
  return Omb_aprintf(fmt, {static_cast<parg_t>(args)...});
}
