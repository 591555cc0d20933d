// Checking one expression inside a small program: the program parsed and bound, its names given hand-made types, the expression checked in a child, and its type, printed tree and diagnostics returned.
#pragma once

#include <functional>
#include <map>
#include <regex>
#include <string>

#include "absynpp.h"
#include "binder.h"
#include "check_support.h"
#include "program.h"
#include "file.h"
#include "kinds.h"
#include "lex.h"
#include "parse.h"
#include "tcexp.h"
#include "tcutil.h"

namespace tcexp_test {

using namespace check_test;

// The program's declarations in source order, by kind.
struct Decls {
  std::map<std::string, aggrdecl_t> aggrs;
  std::map<std::string, datatypedecl_t> datatypes;
};

inline type_t known_aggr(aggrdecl_t ad, types_t args = nullptr) {
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), args);
}
inline type_t known_datatype(datatypedecl_t tud, types_t args = nullptr) {
  return Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(tud)), args);
}
inline type_t heap_ptr(type_t elt, type_t bounds, type_t nullable, type_t zt = Omb_Absyn_false_type,
                       tqual_t tq = noq()) {
  return Omb_Absyn_pointer_type(elt, tq, Omb_Absyn_heap_rgn_type, nullable, bounds, zt, nullptr, Omb_Absyn_false_type,
                                Omb_Absyn_al_qual_type);
}
inline aggrfield_t afield(const char *n, type_t t) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, static_cast<exp_opt_t>(nullptr),
                                      static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr));
}
// A parameter of a function type.
inline Omb_Absyn_funarg_t farg(type_t t) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(static_cast<var_opt_t>(nullptr), noq(), t);
}

// The region of f's parameters and locals, and a type variable of memory kind, both in scope in f.
inline type_t frame_rgn() {
  static type_t r = vt(tvar("`f", Omb_Kinds_ek, 9001));
  return r;
}
inline type_t mem_tvar() {
  static type_t m = vt(tvar("`m", Omb_Kinds_mk, 9002));
  return m;
}

// The type of a variable, and whether the variable itself is const.
struct Declared {
  type_t t;
  bool is_const = false;
  Declared(type_t t, bool is_const = false) : t(t), is_const(is_const) {}
};
// The types of the program's variables by name, made once the declarations are known.
using Types = std::map<std::string, Declared>;
using TypesOf = std::function<Types(const Decls &)>;

struct Loaded {
  Tenv *te;
  exp_t e;
};

inline exp_t last_exp(stmt_t s) {
  for (;;) {
    if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r))
      s = d->s;
    else if (auto *q = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(s->r))
      s = q->s2;
    else
      return Omb_Absyn_as<Omb_Absyn_Exp_s>(s->r)->e;
  }
}

// Parses program + "  text;\n}\n" (program ends inside a function f),
// binds it, retypes f's parameters and locals and the globals, and enters
// the globals, functions and datatypes.
inline Loaded load(const std::string &program, const TypesOf &types_of, const std::string &text) {
  list_t<decl_t> ds = parse_program(program + "  " + text + ";\n}\n");
  Omb_Binding_resolve_all(ds);
  Decls decls;
  for (list_t<decl_t> d = ds; d; d = d->tl) {
    if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggr_d>(d->hd->r)) decls.aggrs[S(*a->ad->name->name)] = a->ad;
    if (auto *t = Omb_Absyn_dyn<Omb_Absyn_Datatype_d>(d->hd->r)) decls.datatypes[S(*t->tud->name->name)] = t->tud;
  }
  Types types = types_of(decls);
  type_t frame = frame_rgn();
  auto retype = [&](vardecl_t vd) {
    auto it = types.find(S(*vd->name->name));
    if (it != types.end()) {
      vd->type = it->second.t;
      if (it->second.is_const) vd->tq = Omb_Absyn_const_tqual(0);
    }
    vd->rgn = frame;
  };
  Tenv *te = Omb_Tcenv_tc_init();
  fndecl_t f = nullptr;
  for (list_t<decl_t> d = ds; d; d = d->tl) {
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d->hd->r)) {
      retype(v->vd);
      Omb_Tcenv_table_set(te->genv->ordinaries, v->vd->name,
                          Omb_new<Omb_Core_pair<binding_t, bool>>(Omb_Absyn_mk<Omb_Absyn_Global_b>(v->vd), false));
    } else if (auto *fn = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->hd->r)) {
      Omb_Tcenv_table_set(te->genv->ordinaries, fn->fd->name,
                          Omb_new<Omb_Core_pair<binding_t, bool>>(Omb_Absyn_mk<Omb_Absyn_Funname_b>(fn->fd), false));
      f = fn->fd;
    } else if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggr_d>(d->hd->r)) {
      Omb_Tcenv_table_set(te->genv->aggrdecls, a->ad->name, Omb_new<Omb_Core_Opt<aggrdecl_t>>(a->ad));
    } else if (auto *t = Omb_Absyn_dyn<Omb_Absyn_Datatype_d>(d->hd->r)) {
      Omb_Tcenv_table_set(te->genv->datatypedecls, t->tud->name, Omb_new<Omb_Core_Opt<datatypedecl_t>>(t->tud));
    }
  }
  for (list_t<vardecl_t> p = f->param_vardecls->v; p; p = p->tl) retype(p->hd);
  for (stmt_t s = f->body; Omb_Absyn_is<Omb_Absyn_Decl_s>(s->r);) {
    auto *ds1 = static_cast<Omb_Absyn_Decl_s *>(s->r);
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(ds1->d->r)) retype(v->vd);
    if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Let_d>(ds1->d->r))
      if (auto *vp = Omb_Absyn_dyn<Omb_Absyn_Var_p>(l->p->r)) retype(vp->vd);
    s = ds1->s;
  }
  // Inside f the heap and f's frame are live.
  te->fenv = Omb_Tcenv_bogus_fenv(Omb_Absyn_void_type, nullptr);
  te->fenv->capability = Omb_Absyn_join_eff(L({Omb_Absyn_heap_rgn_type, frame_rgn(), te->fenv->capability}));
  te->fenv->type_vars = Omb_List_append(te->fenv->type_vars, L({Omb_Absyn_as<Omb_Absyn_VarType>(frame_rgn())->tv,
                                                                Omb_Absyn_as<Omb_Absyn_VarType>(mem_tvar())->tv}));
  Omb_Warn_first_error = 0;
  return {te, last_exp(f->body)};
}

// What a check leaves, with "@ " for the expression's line and "@N " for line N.
struct Outcome {
  std::string type, tree, err;
};
inline Outcome run(const std::string &program, const TypesOf &types_of, const std::string &text,
                   const std::function<type_t(Loaded &)> &check) {
  ChildResult r = run_in_child([&] {
    Loaded l = load(program, types_of, text);
    try {
      type_t t = check(l);
      Omb_Warn_flush_warnings();
      Omb_fprintf(Omb_stdout, Omb_lit("%s\001%s\n"), Omb_String_pa(Omb_Absynpp_typ2string(t)),
                  Omb_String_pa(Omb_Absynpp_exp2string(l.e)));
    } catch (const Omb_Core_Impossible &x) {
      Omb_fprintf(Omb_stdout, Omb_lit("impossible\001%s\n"), Omb_String_pa(x.msg));
    }
    Omb_fflush(Omb_stdout);
    return 0;
  });
  EXPECT_EQ(r.status, 0) << text << "\n" << r.err;
  int line = 1;
  for (char c : program) line += c == '\n';
  std::string err = std::regex_replace(r.err, std::regex("x\\.omb:" + std::to_string(line) + ": "), "@ ");
  err = std::regex_replace(err, std::regex("x\\.omb:([0-9]+): "), "@$1 ");
  // Fresh variables are numbered by a process-wide counter; their kinds are what matter.
  auto unnumber = [](std::string t) {
    return std::regex_replace(std::regex_replace(t, std::regex("(`E[A-Z]*)[0-9]+"), "$1#"),
                              std::regex("`C_PTRBND_-?[0-9]+"), "`C#");
  };
  r.out = unnumber(r.out);
  err = unnumber(err);
  std::size_t nl = r.out.find('\001');
  if (nl == std::string::npos) return {"<no output>", "", err};
  std::string tree = r.out.substr(nl + 1);
  if (!tree.empty() && tree.back() == '\n') tree.pop_back();
  return {r.out.substr(0, nl), tree, err};
}

// A row of a table: the expression, the expected type's name ("" for none),
// and the type, tree and diagnostics it gives.
struct Case {
  const char *text;
  const char *want;
  const char *type;
  const char *tree;
  const char *err;
};

// Checks text against the type that expected gives for a row's name (null
// for none), in the environment env makes of the loaded one when given.
inline Outcome check_against(const std::string &program, const TypesOf &types_of,
                             const std::function<type_t(const std::string &)> &expected, const std::string &text,
                             const std::string &want, const std::function<Tenv *(Tenv *)> &env = nullptr) {
  return run(program, types_of, text, [&](Loaded &l) {
    type_t t = expected(want);
    Tenv *te = env ? env(l.te) : l.te;
    return Omb_Tcexp_tcExp(te, t == nullptr ? nullptr : &t, l.e);
  });
}

// Each row checked as by check_against, its type, tree and diagnostics compared.
inline void check_rows(const std::string &program, const TypesOf &types_of,
                       const std::function<type_t(const std::string &)> &expected, const char *what,
                       std::initializer_list<Case> cases) {
  for (const Case &c : cases) {
    Outcome o = check_against(program, types_of, expected, c.text, c.want);
    EXPECT_EQ(o.type, c.type) << what << ": " << c.text;
    EXPECT_EQ(o.tree, c.tree) << what << ": " << c.text;
    EXPECT_EQ(o.err, c.err) << what << ": " << c.text;
  }
}

}  // namespace tcexp_test
