// Expression checking, formatted input and output: the arguments of a call checked against the types its literal format string requires.
#include "tcexp_parts.h"

#include "list.h"
#include "tcutil.h"

namespace {

// The literal text of a format argument: a string constant, perhaps under
// casts, the program's own and the one its coercion added.
string_t *literal_format(exp_t fmt) {
  exp_t e = fmt;
  while (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) e = c->e;
  auto *k = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r);
  if (k == nullptr || k->c.tag != Omb_Absyn_String_c_tag) return nullptr;
  return &k->c.str;
}

// Whether a format that is no literal reads no argument: every value it can
// have is a literal (the branches of conditionals, under casts) that
// converts nothing. A literal branch is read as a format, so its errors are
// reported; one that would read arguments reports that there are none.
bool reads_nothing(Tenv *te, exp_t fmt, Omb_Tcexp_format_getter_t getter) {
  exp_t e = fmt;
  while (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) e = c->e;
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Conditional_e>(e->r)) {
    bool second = reads_nothing(te, c->e2, getter);
    return reads_nothing(te, c->e3, getter) && second;
  }
  string_t *lit = literal_format(e);
  if (lit == nullptr) return false;
  if (getter(te, *lit, true, e->loc) != nullptr) Omb_Warn_err2(e->loc, "too few arguments");
  return true;
}

}  // namespace

void Omb_Tcexp_check_format_args(Tenv *te, exp_t fmt, opt_t<list_t<exp_t>> args, int pos, list_t<int> *alias_args,
                                 bool is_C_call, Omb_Tcexp_format_getter_t getter) {
  string_t *lit = literal_format(fmt);
  if (lit == nullptr) {
    // C's functions trust the format for the number and the types of the
    // arguments they read; only a literal can be checked here.
    if (is_C_call) {
      if (args != nullptr && args->v != nullptr)
        Omb_Warn_err2(fmt->loc, "format must be a string literal when arguments follow");
      else if (!reads_nothing(te, fmt, getter))
        Omb_Warn_err2(fmt->loc, "format must be a string literal");
    }
    if (args == nullptr) return;
    for (list_t<exp_t> as = args->v; as; as = as->tl) {
      Omb_Tcexp_tcExp(te, nullptr, as->hd);
      Omb_Tcexp_check_consume(as->hd->loc, Omb_Tcenv_curr_aquals_bounds(te), Omb_check_null(as->hd->topt), as->hd);
    }
    return;
  }
  list_t<type_t> types = getter(te, *lit, is_C_call, fmt->loc);
  if (args == nullptr) return;
  list_t<exp_t> as = args->v;
  for (; types && as; types = types->tl, as = as->tl, ++pos) {
    type_t t = types->hd;
    exp_t e = as->hd;
    Omb_Tcexp_tcExp(te, &t, e);
    int alias = 0;
    if (!Omb_Tcutil_coerce_arg(Omb_Tcenv_curr_aquals_bounds(te), e, t, &alias)) {
      if (e->topt == nullptr)
        Omb_Tcexp_err_and_explain(e->loc, "descriptor has type ", t, " but argument has type ", "<?>");
      else
        Omb_Tcexp_err_and_explain(e->loc, "descriptor has type ", t, " but argument has type ", e->topt);
    }
    if (alias) *alias_args = Omb_List_cons(pos, *alias_args);
    Omb_Tcexp_check_consume(e->loc, Omb_Tcenv_curr_aquals_bounds(te), t, e);
  }
  if (types != nullptr) Omb_Warn_err2(fmt->loc, "too few arguments");
  if (as != nullptr) {
    Omb_Warn_err2(as->hd->loc, "too many arguments");
    for (; as; as = as->tl) Omb_Tcexp_tcExp(te, nullptr, as->hd);
  }
}
