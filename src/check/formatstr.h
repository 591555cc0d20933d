// Format strings: the conversions of printf- and scanf-style formats parsed, and the argument types they require.
#pragma once

#include "absyn.h"
#include "tcenv.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Parsed conversions, made in a scratch region

// One printf conversion after its percent sign.
struct Omb_Formatstr_ConversionSpec {
  list_t<char> flags;      // each of ' ', '#', '+', '-', '0', in order
  list_t<char> width;      // "*" or the digits
  list_t<char> precision;  // empty, or '.' and "*" or the digits
  list_t<char> lenmod;     // empty, h, hh, l, ll, L, j, t or z
  char conv;
  int next;  // the index after the conversion character
};
using conversionspec_t = Omb_Formatstr_ConversionSpec *;

// One scanf conversion after its percent sign.
struct Omb_Formatstr_InputFormat {
  int suppress;  // 1 when '*' follows the percent sign
  list_t<char> width;
  list_t<char> lenmod;
  char conv;
  int next;
};
using inputformat_t = Omb_Formatstr_InputFormat *;

// ---------------------------------------------------------------------------
// Parsing one conversion: none when it is malformed

opt_t<conversionspec_t> Omb_Formatstr_parse_conversionspecification(region_t r, string_t s, int i);
opt_t<inputformat_t> Omb_Formatstr_parse_inputformat(region_t r, string_t s, int i);

// ---------------------------------------------------------------------------
// The argument types a format requires, in order; empty after the first error,
// which is reported at loc. A C call takes C strings, others fat ones.

list_t<type_t> Omb_Formatstr_get_format_types(Tenv *te, string_t s, bool is_C_call, seg_t loc);
list_t<type_t> Omb_Formatstr_get_scanf_types(Tenv *te, string_t s, bool is_C_call, seg_t loc);

// Reports the printf-style message at loc; the empty list.
list_t<type_t> Omb_Formatstr_verr_null(seg_t loc, string_t fmt, Omb_pargs args);
template <class... A>
list_t<type_t> Omb_Formatstr_err_null(seg_t loc, string_t fmt, A... args) {
  Omb_Warn_detail::pargs_holder<A...> h(args...);
  return Omb_Formatstr_verr_null(loc, fmt, h.view());
}
