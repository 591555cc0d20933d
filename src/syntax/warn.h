// Diagnostics: errors printed at once and counted, warnings queued until flushed, and internal errors.
#pragma once

#include <utility>

#include "absyn.h"
#include "printf.h"

#include "position.h"

// ---------------------------------------------------------------------------
// State (one set per process)

extern int Omb_Warn_print_warnings;               // 0 silences every diagnostic
extern int Omb_Warn_first_error;                  // a blank line precedes the next printed error
extern int Omb_Warn_max_errors;                   // limit on printed errors
extern int Omb_Warn_num_errors;                   // errors posted so far; reset only with the run
extern int Omb_Warn_error_b;                      // an error was posted since the last reset
extern list_t<seg_t> Omb_Warn_warning_segs;       // queued warnings' locations, newest first
extern list_t<string_t *> Omb_Warn_warning_msgs;  // queued warnings' texts, newest first

// ---------------------------------------------------------------------------
// Typed message arguments, rendered through the tree printer

struct Omb_Warn_WarnArg {
  int tag;
};
using warn_arg_t = Omb_Warn_WarnArg *;

struct Omb_Warn_String_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 0;
  string_t s;
};
struct Omb_Warn_Qvar_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 1;
  qvar_t q;
};
struct Omb_Warn_Type_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 2;
  type_t t;
};
struct Omb_Warn_TypeOpt_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 3;
  type_opt_t t;
};
struct Omb_Warn_Exp_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 4;
  exp_t e;
};
struct Omb_Warn_Stmt_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 5;
  stmt_t s;
};
struct Omb_Warn_Aggrdecl_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 6;
  aggrdecl_t ad;
};
struct Omb_Warn_Tvar_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 7;
  tvar_t tv;
};
struct Omb_Warn_KindBound_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 8;
  kindbound_t kb;
};
struct Omb_Warn_Kind_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 9;
  kind_t k;
};
struct Omb_Warn_Attribute_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 10;
  attribute_t a;
};
struct Omb_Warn_Vardecl_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 11;
  vardecl_t vd;
};
struct Omb_Warn_Int_wa : Omb_Warn_WarnArg {
  static constexpr int tag_value = 12;
  int i;
};

// An array of typed arguments, read from its current position.
using Omb_Warn_args = Omb_bounded<warn_arg_t>;

// New typed arguments, chosen by the type of the value.
warn_arg_t Omb_Warn_wa(warn_arg_t a);  // the argument itself
warn_arg_t Omb_Warn_wa(string_t s);
warn_arg_t Omb_Warn_wa(const char *s);  // a NUL-terminated text
warn_arg_t Omb_Warn_wa(qvar_t q);
warn_arg_t Omb_Warn_wa(type_t t);
warn_arg_t Omb_Warn_typeopt_wa(type_opt_t t);  // "<?>" when NULL
warn_arg_t Omb_Warn_wa(exp_t e);
warn_arg_t Omb_Warn_wa(stmt_t s);
warn_arg_t Omb_Warn_wa(aggrdecl_t ad);
warn_arg_t Omb_Warn_wa(tvar_t tv);
warn_arg_t Omb_Warn_wa(kindbound_t kb);
warn_arg_t Omb_Warn_wa(kind_t k);
warn_arg_t Omb_Warn_wa(attribute_t a);
warn_arg_t Omb_Warn_wa(vardecl_t vd);
warn_arg_t Omb_Warn_wa(int i);

// Renders the arguments and joins them, breaking lines before pieces that
// would pass column 80.
string_t Omb_Warn_args2string(Omb_Warn_args args);

// ---------------------------------------------------------------------------
// Output and state

void Omb_Warn_vpr(string_t fmt, Omb_pargs args);
void Omb_Warn_flush();
void Omb_Warn_reset(string_t file);
bool Omb_Warn_error_p();
// The run's reset of the diagnostics: no error counted or posted, none
// printed yet, no warning queued (the limit and the silencing are settings).
void Omb_Warn_reset_run_state();

// ---------------------------------------------------------------------------
// Errors, warnings and internal errors (the v forms take argument arrays)

void Omb_Warn_post_error(err_t err);
void Omb_Warn_verr(seg_t loc, string_t fmt, Omb_pargs args);
void Omb_Warn_verr2(seg_t loc, Omb_Warn_args args);
void Omb_Warn_vwarn(seg_t loc, string_t fmt, Omb_pargs args);
void Omb_Warn_vwarn2(seg_t loc, Omb_Warn_args args);
void Omb_Warn_flush_warnings();
[[noreturn]] void Omb_Warn_vimpos(string_t fmt, Omb_pargs args);
[[noreturn]] void Omb_Warn_vimpos2(Omb_Warn_args args);
[[noreturn]] void Omb_Warn_vimpos_loc(seg_t loc, string_t fmt, Omb_pargs args);
[[noreturn]] void Omb_Warn_vimpos_loc2(seg_t loc, Omb_Warn_args args);

// The forms with trailing arguments: parg_t for the printf style, and for the
// typed style anything Omb_Warn_wa accepts.
namespace Omb_Warn_detail {
template <class... A>
struct pargs_holder {
  parg_t a[sizeof...(A) + 1];
  explicit pargs_holder(A... xs) : a{static_cast<parg_t>(xs)..., nullptr} {}
  Omb_pargs view() { return {a, a, a + sizeof...(A)}; }
};
template <class... A>
struct wargs_holder {
  warn_arg_t a[sizeof...(A) + 1];
  explicit wargs_holder(A &&...xs) : a{Omb_Warn_wa(std::forward<A>(xs))..., nullptr} {}
  Omb_Warn_args view() { return {a, a, a + sizeof...(A)}; }
};
}  // namespace Omb_Warn_detail

template <class... A>
void Omb_Warn_pr(string_t fmt, A... args) {
  Omb_Warn_detail::pargs_holder<A...> h(args...);
  Omb_Warn_vpr(fmt, h.view());
}
template <class... A>
void Omb_Warn_err(seg_t loc, string_t fmt, A... args) {
  Omb_Warn_detail::pargs_holder<A...> h(args...);
  Omb_Warn_verr(loc, fmt, h.view());
}
template <class... A>
void Omb_Warn_err2(seg_t loc, A &&...args) {
  Omb_Warn_detail::wargs_holder<A...> h(std::forward<A>(args)...);
  Omb_Warn_verr2(loc, h.view());
}
template <class... A>
void Omb_Warn_warn(seg_t loc, string_t fmt, A... args) {
  Omb_Warn_detail::pargs_holder<A...> h(args...);
  Omb_Warn_vwarn(loc, fmt, h.view());
}
template <class... A>
void Omb_Warn_warn2(seg_t loc, A &&...args) {
  Omb_Warn_detail::wargs_holder<A...> h(std::forward<A>(args)...);
  Omb_Warn_vwarn2(loc, h.view());
}
template <class... A>
[[noreturn]] void Omb_Warn_impos(string_t fmt, A... args) {
  Omb_Warn_detail::pargs_holder<A...> h(args...);
  Omb_Warn_vimpos(fmt, h.view());
}
template <class... A>
[[noreturn]] void Omb_Warn_impos2(A &&...args) {
  Omb_Warn_detail::wargs_holder<A...> h(std::forward<A>(args)...);
  Omb_Warn_vimpos2(h.view());
}
template <class... A>
[[noreturn]] void Omb_Warn_impos_loc(seg_t loc, string_t fmt, A... args) {
  Omb_Warn_detail::pargs_holder<A...> h(args...);
  Omb_Warn_vimpos_loc(loc, fmt, h.view());
}
template <class... A>
[[noreturn]] void Omb_Warn_impos_loc2(seg_t loc, A &&...args) {
  Omb_Warn_detail::wargs_holder<A...> h(std::forward<A>(args)...);
  Omb_Warn_vimpos_loc2(loc, h.view());
}
