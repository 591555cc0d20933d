// Builders shared by the tests of the checking stage: names, type variables, function declarations, environments, and diagnostics captured from a child process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tcenv.h"
#include "warn.h"

namespace check_test {

inline qvar_t global(const char *s) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(nullptr, false), V(s)); }

// A type variable with an exact kind, or with an unknown one when k is null.
inline tvar_t tvar(const char *n, kind_t k, int id = -1) {
  kindbound_t kb = k != nullptr ? Omb_Kinds_kind_to_bound(k)
                                : Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(static_cast<opt_t<kindbound_t>>(nullptr));
  return Omb_new<Omb_Absyn_Tvar>(V(n), id, kb, static_cast<type_opt_t>(nullptr));
}
inline tvar_t less_tvar(const char *n, kind_t upper, int id = -1) {
  return Omb_new<Omb_Absyn_Tvar>(V(n), id,
                                 Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr), upper),
                                 static_cast<type_opt_t>(nullptr));
}
inline type_t vt(tvar_t tv) { return Omb_Absyn_var_type(tv); }
inline Omb_Absyn_Evar *EV(type_t t) { return Omb_Absyn_as<Omb_Absyn_Evar>(t); }

inline vardecl_t vardecl(const char *name, type_t t) {
  return Omb_Absyn_new_vardecl(0, local(name), t, nullptr, nullptr);
}

// A function declaration whose parameters have been bound and whose effect is set.
inline fndecl_t fndecl(const char *name, list_t<tvar_t> tvs, list_t<vardecl_t> params, type_t effect) {
  auto *fd = Omb_new<Omb_Absyn_Fndecl>();
  fd->sc = Omb_Absyn_Public;
  fd->name = global(name);
  fd->i.tvars = tvs;
  fd->i.effect = effect;
  fd->i.ret_type = Omb_Absyn_sint_type;
  for (list_t<vardecl_t> p = params; p; p = p->tl)
    fd->i.args = Omb_List_append(fd->i.args, Omb_List_list(Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(
                                                 p->hd->name->name, noq(), p->hd->type)));
  fd->param_vardecls = Omb_new<Omb_Core_Opt<list_t<vardecl_t>>>(params);
  return fd;
}

// The initial environment with fe as its function environment.
inline Tenv *in_function(Fenv *fe) {
  Tenv *te = Omb_Tcenv_tc_init();
  te->fenv = fe;
  return te;
}

// Runs body in a child with diagnostics on a one-line source and returns its
// standard error, queued warnings flushed, with the file's name written F.
template <class F>
std::string diagnostics(F body) {
  std::string src = temp_dir() + "/a.omp";
  write_file(src, "x\n");
  ChildResult r = run_in_child([&] {
    Omb_Warn_reset(Omb_cstring(src.c_str()));
    Omb_Warn_first_error = 0;
    Omb_Warn_warning_segs = nullptr;  // warnings queued by the parent are not the child's
    Omb_Warn_warning_msgs = nullptr;
    body();
    Omb_Warn_flush_warnings();
    return 0;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  std::string e = r.err;
  for (std::size_t p; (p = e.find(src)) != std::string::npos;) e.replace(p, src.size(), "F");
  return e;
}
// The error lines "F:1: text" of the given texts.
inline std::string errs(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string &l : lines) s += "F:1: " + l + "\n";
  return s;
}
// The printed warning queue of the given texts.
inline std::string warns(std::initializer_list<std::string> lines) {
  return "***Warnings***\n" + errs(lines) + "**************\n";
}

}  // namespace check_test
