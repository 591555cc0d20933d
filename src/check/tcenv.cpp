// Type-checking environment: the global declarations, the namespace, the function environment with its regions, effects and delayed checks, and the context flags.
#include "tcenv.h"

#include <cstring>

#include "absynpp.h"
#include "currgn.h"
#include "file.h"
#include "kinds.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

const Omb_Tcenv_Env_error Omb_Tcenv_Env_error_val;

namespace {
Omb_Absyn_Eq_kb eff_kb_val = {{Omb_Absyn_Eq_kb::tag_value}, Omb_Kinds_ek};
}  // namespace
kindbound_t Omb_Tcenv_eff_kb = &eff_kb_val;

namespace {

Tenv *copy_tenv(Tenv *te) { return Omb_new<Tenv>(*te); }
Fenv *copy_fenv(Fenv *fe) { return Omb_new<Fenv>(*fe); }

// The copy-on-write step of every change to the function environment: f
// changes a fresh copy of te's Fenv, which a new Tenv then holds.
template <class F>
Tenv *change_fenv(Tenv *te, string_t name, F f) {
  Fenv *fe = copy_fenv(Omb_Tcenv_get_fenv(te, name));
  f(fe);
  return Omb_Tcenv_put_fenv(te, fe);
}

// The same for the context flags, which are harmless outside a function:
// there the result is an unchanged copy of te. Inside one, a flag that
// already has the value asked for gives back te itself: nothing changes an
// environment in place for good (a nested function's check swaps its own in
// and back), so sharing the record is as good as a copy, and expressions set
// and clear these flags at nearly every step. Otherwise the copy of te shares
// its function environment.
template <class F>
Tenv *change_flag(Tenv *te, bool unchanged, F f) {
  if (te->fenv != nullptr && unchanged) return te;
  Tenv *out = copy_tenv(te);
  if (te->fenv != nullptr) f(out->flags);
  return out;
}

type_t join2(type_t a, type_t b) { return Omb_Absyn_join_eff(Omb_List_list<type_t>(a, b)); }

// A new region variable of effect kind, with a fresh identity.
tvar_t region_tvar(string_t name) {
  return Omb_new<Omb_Absyn_Tvar>(Omb_new<string_t>(name), Omb_Tcutil_new_tvar_id(), Omb_Tcenv_eff_kb,
                                 static_cast<type_opt_t>(nullptr));
}

// The name "`f" of a function f's own region variable, made directly (the
// formatting was two fifths of making a function's environment). The text is
// sized as the formatter sizes it: two bytes past the characters.
string_t fn_region_name(fndecl_t fd) {
  string_t name = *fd->name->name;
  std::size_t n = Omb_strlen(name);
  string_t s = Omb_Core_rnew_string(Omb_Core_heap_region, static_cast<unsigned>(n) + 3);
  s.curr[0] = '`';
  std::memcpy(s.curr + 1, name.curr, n);
  s.curr[n + 1] = 0;
  s.curr[n + 2] = 0;
  return s;
}

// The parts of a function environment common to top-level and nested
// functions: the region variable, the parameters' regions and the vararg type.
// Returns the region variable's type.
type_t bind_parameters(fndecl_t fd, tvar_t rgn0) {
  type_t param_rgn = Omb_Absyn_var_type(rgn0);
  if (fd->param_vardecls == nullptr)
    Omb_Warn_impos(Omb_lit("function environment of %s made before its parameters were bound"),
                   Omb_String_pa(*fd->name->name));
  for (list_t<vardecl_t> vds = fd->param_vardecls->v; vds; vds = vds->tl)
    if (vds->hd != nullptr) vds->hd->rgn = param_rgn;
  // The dialect's vararg parameter is a fat pointer to its elements; an
  // unnamed one has been reported by binding and names no declaration.
  vararg_info_t vai = fd->i.vararg_info;
  if (vai != nullptr && vai->name != nullptr) {
    for (list_t<vardecl_t> vds = fd->param_vardecls->v; vds; vds = vds->tl) {
      if (vds->hd == nullptr || Omb_strptrcmp(vds->hd->name->name, vai->name) != 0) continue;
      vds->hd->type = Omb_Absyn_fatptr_type(vai->type, param_rgn, Omb_Absyn_al_qual_type, vai->tq, Omb_Absyn_false_type,
                                            Omb_Absyn_false_type);
      break;
    }
  }
  return param_rgn;
}

// A function's effect must be known before its body is entered.
type_t fn_effect(fndecl_t fd) {
  if (fd->i.effect == nullptr)
    Omb_Warn_impos(Omb_lit("function environment of %s made before its effect was set"),
                   Omb_String_pa(*fd->name->name));
  return fd->i.effect;
}

// The accessibility tests, weakest first; level 1 may bind effect variables.
bool subset(int level, type_t eff, type_t cap) { return Omb_Tcutil_subset_effect(level, eff, cap) != 0; }
bool in_cap(seg_t loc, int level, type_t eff, list_t<effconstr_t> cs, type_t cap) {
  return Omb_Tcutil_check_eff_in_cap(loc, level, eff, cs, cap) != 0;
}

// Checks tvs for repeated variables (reporting each) and makes it fe's list.
void set_type_vars(seg_t loc, Fenv *fe, list_t<tvar_t> tvs) {
  fe->type_vars_unique = Omb_Tcutil_check_unique_tvars(loc, tvs);
  int max_id = -1;
  for (list_t<tvar_t> l = tvs; l; l = l->tl)
    if (l->hd->identity > max_id) max_id = l->hd->identity;
  fe->type_vars = tvs;
  fe->type_vars_max_id = max_id;
}

void unsatisfied(seg_t loc) { Omb_Warn_err2(loc, "the effect constraints are not satisfied here"); }

}  // namespace

// ---------------------------------------------------------------------------
// Creation and global lookups

Tenv *Omb_Tcenv_tc_init() {
  Genv *ge = Omb_new<Genv>(
      Omb_Tcenv_table_empty<opt_t<aggrdecl_t>>(), Omb_Tcenv_table_empty<opt_t<datatypedecl_t>>(),
      Omb_Tcenv_table_empty<opt_t<enumdecl_t>>(), Omb_Tcenv_table_empty<typedefdecl_t>(),
      Omb_Tcenv_table_empty<Omb_Core_pair<binding_t, bool> *>(), Omb_Dict_empty<var_t, binding_t>(Omb_zstrptrcmp),
      Omb_Dict_empty<var_t, aggrdecl_t>(Omb_zstrptrcmp), Omb_Tcenv_table_empty<list_t<EnumeratorHome *>>());
  Omb_Tcenv_table_set(ge->datatypedecls, Omb_Absyn_exn_name,
                      Omb_new<Omb_Core_Opt<datatypedecl_t>>(Omb_Absyn_exn_tud()));
  return Omb_new<Tenv>(static_cast<list_t<var_t>>(nullptr), ge, static_cast<Fenv *>(nullptr), false, false, false,
                       false, false, ContextFlags{});
}

binding_t Omb_Tcenv_lookup_ordinary_global(Tenv *te, seg_t, qvar_t q, bool is_use) {
  Omb_Core_pair<binding_t, bool> *entry = Omb_Tcenv_table_lookup(te->genv->ordinaries, q);
  if (is_use) entry->f1 = true;
  return entry->f0;
}

opt_t<aggrdecl_t> Omb_Tcenv_lookup_aggrdecl(Tenv *te, seg_t, qvar_t q) {
  return Omb_Tcenv_table_lookup(te->genv->aggrdecls, q);
}
opt_t<datatypedecl_t> Omb_Tcenv_lookup_datatypedecl(Tenv *te, seg_t, qvar_t q) {
  return Omb_Tcenv_table_lookup(te->genv->datatypedecls, q);
}
opt_t<enumdecl_t> Omb_Tcenv_lookup_enumdecl(Tenv *te, seg_t, qvar_t q) {
  return Omb_Tcenv_table_lookup(te->genv->enumdecls, q);
}
typedefdecl_t Omb_Tcenv_lookup_typedefdecl(Tenv *te, seg_t, qvar_t q) {
  return Omb_Tcenv_table_lookup(te->genv->typedefs, q);
}

opt_t<opt_t<datatypedecl_t>> Omb_Tcenv_lookup_xdatatypedecl(region_t r, Tenv *te, seg_t, qvar_t q) {
  opt_t<datatypedecl_t> cell = Omb_Tcenv_table_lookup(te->genv->datatypedecls, q);
  return Omb_rnew<Omb_Core_Opt<opt_t<datatypedecl_t>>>(r, cell);
}

// ---------------------------------------------------------------------------
// Function-environment access

void Omb_Tcenv_env_err() { throw Omb_Tcenv_Env_error(); }

Fenv *Omb_Tcenv_get_fenv(Tenv *te, string_t) {
  if (te->fenv == nullptr) Omb_Tcenv_env_err();
  return te->fenv;
}

Tenv *Omb_Tcenv_put_fenv(Tenv *te, Fenv *fe) {
  if (te->fenv == nullptr) Omb_Tcenv_env_err();
  Tenv *out = copy_tenv(te);
  out->fenv = fe;
  return out;
}

Tenv *Omb_Tcenv_put_emptyfenv(Tenv *te) {
  Tenv *out = copy_tenv(te);
  out->fenv = nullptr;
  out->flags = {};
  return out;
}

type_t Omb_Tcenv_return_typ(Tenv *te) { return Omb_Tcenv_get_fenv(te, Omb_lit("return_typ"))->shared->return_typ; }

list_t<tvar_t> Omb_Tcenv_lookup_type_vars(Tenv *te) { return te->fenv == nullptr ? nullptr : te->fenv->type_vars; }

opt_t<list_t<tvar_t>> Omb_Tcenv_lookup_opt_type_vars(Tenv *te) {
  return Omb_Absyn_tvars_cell(Omb_Tcenv_lookup_type_vars(te));
}

Tenv *Omb_Tcenv_add_type_vars(seg_t loc, Tenv *te, list_t<tvar_t> tvs) {
  return change_fenv(te, Omb_lit("add_type_vars"), [&](Fenv *fe) {
    Omb_Tcutil_add_tvar_identities(tvs);
    list_t<tvar_t> all = Omb_List_append(tvs, fe->type_vars);
    set_type_vars(loc, fe, all);
  });
}

// ---------------------------------------------------------------------------
// Fallthru targets

Tenv *Omb_Tcenv_set_fallthru(Tenv *te, list_t<tvar_t> new_tvs, list_t<vardecl_t> vds, switch_clause_t clause) {
  return change_fenv(te, Omb_lit("set_fallthru"), [&](Fenv *fe) {
    list_t<type_t> types = Omb_List_map([](vardecl_t vd) { return vd->type; }, vds);
    fe->fallthru = Omb_new<FallthruTarget>(clause, new_tvs, types);
  });
}

Tenv *Omb_Tcenv_clear_fallthru(Tenv *te) {
  return change_fenv(te, Omb_lit("clear_fallthru"), [](Fenv *fe) { fe->fallthru = nullptr; });
}

FallthruTarget *Omb_Tcenv_process_fallthru(Tenv *te, stmt_t, opt_t<switch_clause_t> *clauseopt) {
  FallthruTarget *ft = Omb_Tcenv_get_fenv(te, Omb_lit("process_fallthru"))->fallthru;
  if (ft != nullptr) *clauseopt = Omb_new<Omb_Core_Opt<switch_clause_t>>(ft->clause);
  return ft;
}

// ---------------------------------------------------------------------------
// Context flags

Tenv *Omb_Tcenv_set_new_status(int status, Tenv *te) {
  return change_flag(te, te->flags.new_status == static_cast<unsigned>(status),
                     [&](ContextFlags &f) { f.new_status = static_cast<unsigned>(status); });
}
int Omb_Tcenv_new_status(Tenv *te) { return te->fenv == nullptr ? 0 : static_cast<int>(te->flags.new_status); }

Tenv *Omb_Tcenv_enter_abstract_val_ok(Tenv *te) {
  return change_flag(te, te->flags.abstract_val_ok, [](ContextFlags &f) { f.abstract_val_ok = true; });
}
Tenv *Omb_Tcenv_clear_abstract_val_ok(Tenv *te) {
  return change_flag(te, !te->flags.abstract_val_ok, [](ContextFlags &f) { f.abstract_val_ok = false; });
}
bool Omb_Tcenv_abstract_val_ok(Tenv *te) { return te->fenv != nullptr && te->flags.abstract_val_ok; }

Tenv *Omb_Tcenv_enter_notreadctxt(Tenv *te) {
  return change_flag(te, te->flags.in_notreadctxt, [](ContextFlags &f) { f.in_notreadctxt = true; });
}
Tenv *Omb_Tcenv_clear_notreadctxt(Tenv *te) {
  return change_flag(te, !te->flags.in_notreadctxt, [](ContextFlags &f) { f.in_notreadctxt = false; });
}
bool Omb_Tcenv_in_notreadctxt(Tenv *te) { return te->fenv != nullptr && te->flags.in_notreadctxt; }

Tenv *Omb_Tcenv_enter_lhs(Tenv *te) {
  return change_flag(te, te->flags.in_lhs, [](ContextFlags &f) { f.in_lhs = true; });
}
Tenv *Omb_Tcenv_clear_lhs(Tenv *te) {
  return change_flag(te, !te->flags.in_lhs, [](ContextFlags &f) { f.in_lhs = false; });
}
bool Omb_Tcenv_in_lhs(Tenv *te) { return te->fenv != nullptr && te->flags.in_lhs; }

Tenv *Omb_Tcenv_enter_stmt_exp(Tenv *te) {
  return change_flag(te, te->flags.in_stmt_exp, [](ContextFlags &f) { f.in_stmt_exp = true; });
}
bool Omb_Tcenv_in_stmt_exp(Tenv *te) { return te->fenv != nullptr && te->flags.in_stmt_exp; }

Tenv *Omb_Tcenv_allow_valueof(Tenv *te) {
  Tenv *out = copy_tenv(te);
  out->allow_valueof = true;
  return out;
}
Tenv *Omb_Tcenv_enter_extern_c_include(Tenv *te) {
  Tenv *out = copy_tenv(te);
  out->in_extern_c_include = true;
  return out;
}
Tenv *Omb_Tcenv_enter_sarquel(Tenv *te) {
  Tenv *out = copy_tenv(te);
  out->in_sarquel = true;
  return out;
}
Tenv *Omb_Tcenv_clear_sarquel(Tenv *te) {
  Tenv *out = copy_tenv(te);
  out->in_sarquel = false;
  return out;
}
bool Omb_Tcenv_in_sarquel(Tenv *te) { return te->in_sarquel; }

// ---------------------------------------------------------------------------
// Regions, blocks, effect constraints and alias-qualifier bounds

Tenv *Omb_Tcenv_add_region(Tenv *te, type_t rgn, bool resettable, bool opened) {
  return change_fenv(te, Omb_lit("add_region"), [&](Fenv *fe) {
    fe->capability = join2(rgn, fe->capability);
    if (!opened) return;
    fe->curr_lifo_rgn = rgn;
    if (resettable) return;
    // An opened region is disjoint from every region opened before it and
    // from the initial store; the record is shared, so the latest constraint
    // replaces the previous one for every environment of the function.
    effconstr_t c;
    InitStore *is = fe->init_store_constraint;
    if (auto *regs = Omb_Absyn_dyn<InitStoreRegions>(is)) {
      c = Omb_Absyn_mk<Omb_Absyn_Disjoint_ec>(rgn, Omb_Absyn_join_eff(regs->regions));
      auto *d = Omb_new<InitStoreDisjoint>(InitStore{InitStoreDisjoint::tag_value}, c);
      fe->init_store_constraint = d;
    } else {
      auto *d = Omb_Absyn_as<InitStoreDisjoint>(is);
      auto *prev = Omb_Absyn_as<Omb_Absyn_Disjoint_ec>(d->c);
      auto *join = Omb_Absyn_as<Omb_Absyn_AppType>(prev->t2);
      c = Omb_Absyn_mk<Omb_Absyn_Disjoint_ec>(rgn, Omb_Absyn_join_eff(Omb_List_cons(prev->t1, join->args)));
      d->c = c;
    }
    fe->effect_constraints =
        Omb_List_cons<effconstr_t>(Omb_Absyn_mk<Omb_Absyn_Single_ec>(rgn), Omb_List_cons(c, fe->effect_constraints));
  });
}

Tenv *Omb_Tcenv_new_named_block(seg_t loc, Tenv *te, tvar_t tv) {
  return change_fenv(te, Omb_lit("new_named_block"), [&](Fenv *fe) {
    type_t r = Omb_Absyn_var_type(tv);
    if (fe->type_vars_unique && tv->identity > fe->type_vars_max_id) {
      // Checking the whole list again would find nothing: the variables
      // below are distinct and tv's identity is none of theirs. Each block
      // of a deep nest of calls adds one, so this keeps the nest linear.
      fe->type_vars = Omb_List_cons(tv, fe->type_vars);
      fe->type_vars_max_id = tv->identity;
    } else {
      set_type_vars(loc, fe, Omb_List_cons(tv, fe->type_vars));
    }
    fe->capability = join2(r, fe->capability);
    fe->curr_rgn = r;
  });
}

Tenv *Omb_Tcenv_new_block(seg_t loc, Tenv *te) {
  tvar_t tv = Omb_Tcutil_new_tvar(Omb_Tcenv_eff_kb);
  Omb_Tcutil_add_tvar_identity(tv);
  return Omb_Tcenv_new_named_block(loc, te, tv);
}

Tenv *Omb_Tcenv_new_effect_constraints(Tenv *te, list_t<effconstr_t> cs) {
  return change_fenv(te, Omb_lit("new_effect_constraints"),
                     [&](Fenv *fe) { fe->effect_constraints = Omb_List_append(fe->effect_constraints, cs); });
}

Tenv *Omb_Tcenv_add_aquals_bound(Tenv *te, type_t aqv, type_t bnd) {
  Fenv *fe = copy_fenv(Omb_Tcenv_get_fenv(te, Omb_lit("add_aquals_bound")));
  for (list_t<Omb_Absyn_qualbnd_t> l = fe->aquals_bounds; l; l = l->tl)
    if (Omb_Tcutil_typecmp(l->hd->f0, aqv) == 0) return te;  // the first bound stays
  fe->aquals_bounds = Omb_List_cons(Omb_new<Omb_Core_pair<type_t, type_t>>(aqv, bnd), fe->aquals_bounds);
  return Omb_Tcenv_put_fenv(te, fe);
}

type_t Omb_Tcenv_curr_rgn(Tenv *te) { return te->fenv == nullptr ? Omb_Absyn_heap_rgn_type : te->fenv->curr_rgn; }
type_t Omb_Tcenv_curr_lifo_rgn(Tenv *te) {
  return te->fenv == nullptr ? Omb_Absyn_heap_rgn_type : te->fenv->curr_lifo_rgn;
}
list_t<effconstr_t> Omb_Tcenv_curr_effect_constraints(Tenv *te) {
  return te->fenv == nullptr ? nullptr : te->fenv->effect_constraints;
}
list_t<Omb_Absyn_qualbnd_t> Omb_Tcenv_curr_aquals_bounds(Tenv *te) {
  return te->fenv == nullptr ? nullptr : te->fenv->aquals_bounds;
}

// ---------------------------------------------------------------------------
// Accessibility and constraint checks

void Omb_Tcenv_check_effect_accessible_nodelay(Tenv *te, seg_t loc, type_t eff) {
  if (te->allow_valueof) return;
  Fenv *fe = Omb_Tcenv_get_fenv(te, Omb_lit("check_effect_accessible_nodelay"));
  type_t cap = fe->capability;
  list_t<effconstr_t> cs = fe->effect_constraints;
  if (subset(0, eff, cap) || subset(1, eff, cap) || in_cap(loc, 0, eff, cs, cap) || in_cap(loc, 1, eff, cs, cap))
    return;
  Omb_Warn_err2(loc, "Expression accesses unavailable region ", eff);
}

void Omb_Tcenv_check_effect_accessible(Tenv *te, seg_t loc, type_t eff) {
  if (te->allow_valueof) return;
  Fenv *fe = Omb_Tcenv_get_fenv(te, Omb_lit("check_effect_accessible"));
  type_t cap = fe->capability;
  list_t<effconstr_t> cs = fe->effect_constraints;
  if (subset(0, eff, cap) || in_cap(loc, 0, eff, cs, cap)) return;
  SharedFenv *sh = fe->shared;
  sh->delayed_effect_checks = Omb_List_cons(Omb_new<DelayedEffectCheck>(cap, eff, cs, loc), sh->delayed_effect_checks);
}

void Omb_Tcenv_check_delayed_effects(Tenv *te) {
  Fenv *fe = Omb_Tcenv_get_fenv(te, Omb_lit("check_delayed_effects"));
  for (list_t<DelayedEffectCheck *> l = fe->shared->delayed_effect_checks; l; l = l->tl) {
    DelayedEffectCheck *d = l->hd;
    if (subset(1, d->effect, d->capability) || in_cap(d->loc, 1, d->effect, d->effect_constraints, d->capability))
      continue;
    Omb_Warn_err2(d->loc, "Capability \n", d->capability, "\ndoes not cover function's effect\n", d->effect);
  }
}

void Omb_Tcenv_check_effect_constraints(Tenv *te, seg_t loc, list_t<effconstr_t> cs) {
  if (te->fenv == nullptr) {
    if (!Omb_Tcutil_satisfies_effect_constraints(loc, cs, nullptr)) unsatisfied(loc);
    return;
  }
  Fenv *fe = te->fenv;
  if (Omb_Tcutil_satisfies_effect_constraints(loc, cs, fe->effect_constraints)) return;
  SharedFenv *sh = fe->shared;
  sh->delayed_constraint_checks =
      Omb_List_cons(Omb_new<DelayedConstraintCheck>(cs, fe->effect_constraints, loc), sh->delayed_constraint_checks);
}

void Omb_Tcenv_check_delayed_constraints(Tenv *te) {
  Fenv *fe = Omb_Tcenv_get_fenv(te, Omb_lit("check_delayed_constraints"));
  for (list_t<DelayedConstraintCheck *> l = fe->shared->delayed_constraint_checks; l; l = l->tl) {
    DelayedConstraintCheck *d = l->hd;
    if (!Omb_Tcutil_satisfies_effect_constraints(d->loc, d->constraints, d->constraints_in_force)) unsatisfied(d->loc);
  }
}

// ---------------------------------------------------------------------------
// Makers

SharedFenv *Omb_Tcenv_new_shared_fenv(type_t ret) {
  return Omb_new<SharedFenv>(ret, static_cast<list_t<DelayedEffectCheck *>>(nullptr),
                             static_cast<list_t<DelayedConstraintCheck *>>(nullptr));
}

InitStore *Omb_Tcenv_make_init_store_constraint(list_t<tvar_t> tvs, InitStore *outer) {
  // A variable without a kind is not a region of the store.
  list_t<type_t> regions = nullptr;
  for (; tvs; tvs = tvs->tl)
    if (Omb_Kinds_tvar_kind_opt(tvs->hd) == Omb_Kinds_ek) regions = Omb_List_cons(Omb_Absyn_var_type(tvs->hd), regions);
  if (auto *regs = Omb_Absyn_dyn<InitStoreRegions>(outer)) {
    regions = Omb_List_imp_append(regions, regs->regions);
  } else if (auto *d = Omb_Absyn_dyn<InitStoreDisjoint>(outer)) {
    auto *dc = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(d->c);
    if (dc != nullptr && Omb_Absyn_app_con<Omb_Absyn_JoinCon>(dc->t2) != nullptr)
      regions = Omb_List_cons(dc->t1, Omb_List_append(regions, static_cast<Omb_Absyn_AppType *>(dc->t2)->args));
  }
  return Omb_new<InitStoreRegions>(InitStore{InitStoreRegions::tag_value}, regions);
}

Fenv *Omb_Tcenv_new_fenv(seg_t loc, fndecl_t fd) {
  type_t eff = fn_effect(fd);
  tvar_t rgn0 = region_tvar(fn_region_name(fd));
  type_t param_rgn = bind_parameters(fd, rgn0);
  list_t<tvar_t> tvs = Omb_List_cons(rgn0, Omb_List_cons(Omb_CurRgn_curr_rgn_tvar(), fd->i.tvars));
  Fenv fe{};
  set_type_vars(loc, &fe, tvs);
  type_t cap = join2(param_rgn, join2(Omb_CurRgn_curr_rgn_type(), eff));
  fe.shared = Omb_Tcenv_new_shared_fenv(fd->i.ret_type);
  fe.aquals_bounds = Omb_Tcutil_get_aquals_bounds(fd);
  fe.fallthru = nullptr;
  fe.capability = cap;
  fe.curr_rgn = param_rgn;
  fe.curr_lifo_rgn = Omb_CurRgn_curr_rgn_type();
  fe.init_store_constraint = Omb_Tcenv_make_init_store_constraint(tvs, nullptr);
  fe.effect_constraints = fd->i.effconstr;
  return Omb_new<Fenv>(fe);
}

Fenv *Omb_Tcenv_nested_fenv(seg_t loc, Fenv *old, fndecl_t fd) {
  type_t eff = fn_effect(fd);
  tvar_t rgn0 = region_tvar(fn_region_name(fd));
  type_t param_rgn = bind_parameters(fd, rgn0);
  list_t<tvar_t> tvs = Omb_List_cons(rgn0, Omb_List_append(fd->i.tvars, old->type_vars));
  Fenv fe{};
  set_type_vars(loc, &fe, tvs);
  fe.shared = Omb_Tcenv_new_shared_fenv(fd->i.ret_type);
  fe.aquals_bounds = old->aquals_bounds;
  fe.fallthru = nullptr;
  // The function's value lives in the region of the block that declares it
  // (no copy of it outlives that block), so while it runs every region the
  // block can reach is live: it may use them as the block does, which lets
  // it call itself and the nested functions declared before it.
  fe.capability = Omb_Absyn_join_eff(Omb_List_list<type_t>(param_rgn, eff, old->capability));
  fe.curr_rgn = param_rgn;
  fe.curr_lifo_rgn = Omb_CurRgn_curr_rgn_type();
  fe.init_store_constraint = Omb_Tcenv_make_init_store_constraint(tvs, old->init_store_constraint);
  fe.effect_constraints = Omb_List_append(fd->i.effconstr, old->effect_constraints);
  return Omb_new<Fenv>(fe);
}

Fenv *Omb_Tcenv_bogus_fenv(type_t ret, list_t<Omb_Absyn_funarg_t>) {
  tvar_t rgn = region_tvar(Omb_lit("bogus"));
  type_t r = Omb_Absyn_var_type(rgn);
  Fenv fe{};
  fe.shared = Omb_Tcenv_new_shared_fenv(ret);
  fe.type_vars = Omb_List_list<tvar_t>(rgn);
  fe.capability = Omb_Absyn_join_eff(Omb_List_list<type_t>(r));
  fe.curr_rgn = r;
  fe.curr_lifo_rgn = Omb_CurRgn_curr_rgn_type();
  fe.init_store_constraint =
      Omb_new<InitStoreRegions>(InitStore{InitStoreRegions::tag_value}, static_cast<list_t<type_t>>(nullptr));
  return Omb_new<Fenv>(fe);
}

Tenv *Omb_Tcenv_copy_tenv_dicts(Tenv *te) {
  Genv *g = te->genv;
  Genv *ge = Omb_new<Genv>(Omb_Tcenv_table_copy(g->aggrdecls), Omb_Tcenv_table_copy(g->datatypedecls),
                           Omb_Tcenv_table_copy(g->enumdecls), Omb_Tcenv_table_copy(g->typedefs),
                           Omb_Tcenv_table_copy(g->ordinaries), Omb_Dict_copy(g->c_ordinaries),
                           Omb_Dict_copy(g->c_aggrdecls), g->enumerators);
  Tenv *out = copy_tenv(te);
  out->genv = ge;
  out->fenv = nullptr;
  out->flags = {};
  return out;
}

// ---------------------------------------------------------------------------
// Debugging printers

void Omb_Tcenv_print_aquals_bound(list_t<Omb_Absyn_qualbnd_t> l) {
  for (; l; l = l->tl)
    Omb_fprintf(Omb_stderr, Omb_lit(" (%s, %s) "), Omb_String_pa(Omb_Absynpp_typ2string(l->hd->f0)),
                Omb_String_pa(Omb_Absynpp_typ2string(l->hd->f1)));
}

void Omb_Tcenv_print_delayed_checks(list_t<Omb_Core_pair<list_t<effconstr_t>, list_t<effconstr_t>> *> l) {
  for (; l; l = l->tl)
    Omb_fprintf(Omb_stderr, Omb_lit(" (%s , %s)\n"), Omb_String_pa(Omb_Absynpp_effconstr2string(l->hd->f0)),
                Omb_String_pa(Omb_Absynpp_effconstr2string(l->hd->f1)));
}
