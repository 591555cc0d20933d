// Type-checking environment: the global declarations, the namespace, the function environment with its regions, effects and delayed checks, and the context flags.
#pragma once

#include "absyn.h"
#include "dict.h"
#include "hashtable.h"

// ---------------------------------------------------------------------------
// Records
//
// Every operation below yields a new Tenv (and a new Fenv when it changes the
// function environment); the records it was given stay as they were. Only a
// SharedFenv and an InitStore are updated in place, and every copy made from
// one function environment sees those updates.

struct Fenv;

// A table of one kind of global declaration keyed by the whole qualified
// name, one entry per name. It is changed in place: every Tenv that shares a
// Genv sees the change, and Omb_Tcenv_copy_tenv_dicts copies the tables for a
// Genv of its own. A global program enters thousands of names, each looked up
// where it is declared and where it is used; hashing the name saves the
// string comparisons and the path copies of an ordered persistent map.
// The hash table counts its names, and grows with them.
template <class V>
struct Omb_Tcenv_Table {
  hashtable_t<qvar_t, V> entries;
};
template <class V>
using Omb_Tcenv_table_t = Omb_Tcenv_Table<V> *;

namespace Omb_Tcenv_detail {
template <class V>
Omb_Tcenv_table_t<V> new_table(int buckets) {
  return Omb_new<Omb_Tcenv_Table<V>>(
      Omb_Hashtable_create_large<qvar_t, V>(buckets, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar));
}
}  // namespace Omb_Tcenv_detail

template <class V>
Omb_Tcenv_table_t<V> Omb_Tcenv_table_empty() {
  return Omb_Tcenv_detail::new_table<V>(61);
}
// The value slot of q, or NULL; the slot stays valid while the table grows.
template <class V>
V *Omb_Tcenv_table_lookup_opt(Omb_Tcenv_table_t<V> t, qvar_t q) {
  return Omb_Hashtable_lookup_opt(t->entries, q);
}
// The value of q; Omb_Dict_Absent when q is not entered.
template <class V>
V Omb_Tcenv_table_lookup(Omb_Tcenv_table_t<V> t, qvar_t q) {
  V *v = Omb_Hashtable_lookup_opt(t->entries, q);
  if (v == nullptr) throw Omb_Dict_Absent();
  return *v;
}
template <class V>
bool Omb_Tcenv_table_member(Omb_Tcenv_table_t<V> t, qvar_t q) {
  return Omb_Hashtable_lookup_opt(t->entries, q) != nullptr;
}
// Enters q with v, in place of the value q had.
template <class V>
void Omb_Tcenv_table_set(Omb_Tcenv_table_t<V> t, qvar_t q, Omb_Hashtable_nd<V> v) {
  if (V *slot = Omb_Hashtable_lookup_opt(t->entries, q))
    *slot = v;
  else
    Omb_Hashtable_insert(t->entries, q, v);
}
// Enters q, which is not entered yet, with v.
template <class V>
void Omb_Tcenv_table_add(Omb_Tcenv_table_t<V> t, qvar_t q, Omb_Hashtable_nd<V> v) {
  Omb_Hashtable_insert(t->entries, q, v);
}
template <class V>
void Omb_Tcenv_table_remove(Omb_Tcenv_table_t<V> t, qvar_t q) {
  if (Omb_Hashtable_lookup_opt(t->entries, q) == nullptr) return;
  Omb_Hashtable_remove(t->entries, q);
}
template <class V>
bool Omb_Tcenv_table_is_empty(Omb_Tcenv_table_t<V> t) {
  return t->entries->count == 0;
}
// f(name, value) for every entry, in no particular order.
template <class V, class F>
void Omb_Tcenv_table_iter(F f, Omb_Tcenv_table_t<V> t) {
  if (t->entries->count != 0) Omb_Hashtable_iter(f, t->entries);
}
// A table of its own with the same entries (the values themselves shared).
template <class V>
Omb_Tcenv_table_t<V> Omb_Tcenv_table_copy(Omb_Tcenv_table_t<V> t) {
  Omb_Tcenv_table_t<V> c = Omb_Tcenv_detail::new_table<V>(Omb_Hashtable_num_buckets(t->entries));
  Omb_Hashtable_iter([&](qvar_t q, V v) { Omb_Hashtable_insert(c->entries, q, v); }, t->entries);
  return c;
}

// An enum that has an enumerator of some name: the enum's name and its
// entry in the enum table.
struct EnumeratorHome {
  qvar_t enum_name;
  opt_t<enumdecl_t> cell;
};

// The declarations entered so far.
struct Genv {
  Omb_Tcenv_table_t<opt_t<aggrdecl_t>> aggrdecls;
  Omb_Tcenv_table_t<opt_t<datatypedecl_t>> datatypedecls;
  Omb_Tcenv_table_t<opt_t<enumdecl_t>> enumdecls;
  Omb_Tcenv_table_t<typedefdecl_t> typedefs;
  Omb_Tcenv_table_t<Omb_Core_pair<binding_t, bool> *> ordinaries;  // (binding, used flag)
  // The ordinaries of C code by their unqualified name, the one name they
  // have in the C whatever namespace declared them.
  dict_t<var_t, binding_t> c_ordinaries;
  dict_t<var_t, aggrdecl_t> c_aggrdecls;  // the same for the structs and unions of C code
  // Every enum entry that has held enumerators, by the enumerator names it
  // has held, so that a new global name finds the enums that may have it
  // without a walk of them all. Shared with the copies of the tables for an
  // override block, whose entries are shared too: an entry is a candidate
  // only, confirmed against the enum table and the entry's enumerators now.
  Omb_Tcenv_table_t<list_t<EnumeratorHome *>> enumerators;
};

// The context flags of the expression being checked inside a function body.
// They belong to the function environment but are kept beside it in the
// Tenv, so that setting one copies the small Tenv and shares the Fenv. Each
// new function environment starts with them all clear: whatever puts one in
// a Tenv by hand clears them there (or, for a nested function, saves them
// and puts them back).
struct ContextFlags {
  unsigned new_status : 2;  // 0 none, 1 inside a new expression, 2 aggregate inside a new expression
  bool in_notreadctxt : 1;
  bool in_lhs : 1;
  bool abstract_val_ok : 1;
  bool in_stmt_exp : 1;
};

struct Tenv {
  list_t<var_t> ns;        // the current namespace path
  Genv *genv;              // shared by every copy
  Fenv *fenv;              // NULL outside function bodies
  bool allow_valueof : 1;  // expressions inside types: valueof allowed, every effect accessible
  bool in_extern_c_include : 1;
  bool in_sarquel : 1;
  bool generalize_evars : 1;   // set and read by the declaration checker only
  bool in_override_block : 1;  // set and read by the declaration checker only
  ContextFlags flags;          // read only with a function environment
};

// Where a fallthru in the current switch clause continues.
struct FallthruTarget {
  switch_clause_t clause;
  list_t<tvar_t> pat_tvars;
  list_t<type_t> pat_var_types;  // in the order of the clause's pattern variables
};

// An effect that was not yet seen to be accessible where it was used.
struct DelayedEffectCheck {
  type_t capability;
  type_t effect;
  list_t<effconstr_t> effect_constraints;
  seg_t loc;
};

// Effect constraints that were not yet seen to hold where they were needed.
struct DelayedConstraintCheck {
  list_t<effconstr_t> constraints;
  list_t<effconstr_t> constraints_in_force;
  seg_t loc;
};

// The part of a function environment shared by all its copies.
struct SharedFenv {
  type_t return_typ;
  list_t<DelayedEffectCheck *> delayed_effect_checks;          // newest first
  list_t<DelayedConstraintCheck *> delayed_constraint_checks;  // newest first
};

// What the function's initial store says about the regions opened in it.
struct InitStore {
  int tag;
};
// The regions of the initial store, not yet used by a region declaration.
struct InitStoreRegions : InitStore {
  static constexpr int tag_value = 0;
  list_t<type_t> regions;
};
// Disjoint_ec(r, join of the earlier regions) for the latest opened non-resettable region r.
struct InitStoreDisjoint : InitStore {
  static constexpr int tag_value = 1;
  effconstr_t c;
};

struct Fenv {
  SharedFenv *shared;
  list_t<tvar_t> type_vars;  // innermost first
  // Set when type_vars has been checked and holds no two equal variables;
  // then type_vars_max_id is the greatest identity among them, and a block's
  // fresh variable of a greater identity is known to equal none of them.
  bool type_vars_unique;
  int type_vars_max_id;
  list_t<Omb_Absyn_qualbnd_t> aquals_bounds;  // (alias-qualifier variable, bound)
  FallthruTarget *fallthru;                   // NULL when none
  type_t capability;
  type_t curr_rgn;
  type_t curr_lifo_rgn;
  InitStore *init_store_constraint;
  list_t<effconstr_t> effect_constraints;
};

// Raised by every operation that needs a function environment outside one.
OMB_EXN_NOPAYLOAD(Omb_Tcenv_Env_error, "Env_error");

// The kind bound of the region variables of functions and blocks: exactly E.
extern kindbound_t Omb_Tcenv_eff_kb;

// ---------------------------------------------------------------------------
// Creation and global lookups (loc is not used; an unbound name raises Omb_Dict_Absent)

Tenv *Omb_Tcenv_tc_init();
binding_t Omb_Tcenv_lookup_ordinary_global(Tenv *te, seg_t loc, qvar_t q, bool is_use);
opt_t<aggrdecl_t> Omb_Tcenv_lookup_aggrdecl(Tenv *te, seg_t loc, qvar_t q);
opt_t<datatypedecl_t> Omb_Tcenv_lookup_datatypedecl(Tenv *te, seg_t loc, qvar_t q);
opt_t<enumdecl_t> Omb_Tcenv_lookup_enumdecl(Tenv *te, seg_t loc, qvar_t q);
typedefdecl_t Omb_Tcenv_lookup_typedefdecl(Tenv *te, seg_t loc, qvar_t q);
// A new option in region r holding the datatype's cell.
opt_t<opt_t<datatypedecl_t>> Omb_Tcenv_lookup_xdatatypedecl(region_t r, Tenv *te, seg_t loc, qvar_t q);

// ---------------------------------------------------------------------------
// Function-environment access

[[noreturn]] void Omb_Tcenv_env_err();
Fenv *Omb_Tcenv_get_fenv(Tenv *te, string_t name);
// A copy of te with fe; the context flags stay te's.
Tenv *Omb_Tcenv_put_fenv(Tenv *te, Fenv *fe);
Tenv *Omb_Tcenv_put_emptyfenv(Tenv *te);
type_t Omb_Tcenv_return_typ(Tenv *te);
list_t<tvar_t> Omb_Tcenv_lookup_type_vars(Tenv *te);
opt_t<list_t<tvar_t>> Omb_Tcenv_lookup_opt_type_vars(Tenv *te);
Tenv *Omb_Tcenv_add_type_vars(seg_t loc, Tenv *te, list_t<tvar_t> tvs);

// ---------------------------------------------------------------------------
// Fallthru targets of switch clauses

Tenv *Omb_Tcenv_set_fallthru(Tenv *te, list_t<tvar_t> new_tvs, list_t<vardecl_t> vds, switch_clause_t clause);
Tenv *Omb_Tcenv_clear_fallthru(Tenv *te);
// The current target or NULL; with a target, *clauseopt becomes a new cell holding its clause.
FallthruTarget *Omb_Tcenv_process_fallthru(Tenv *te, stmt_t s, opt_t<switch_clause_t> *clauseopt);

// ---------------------------------------------------------------------------
// Context flags (outside a function the function-environment ones give an
// unchanged copy, and their tests false or 0)

Tenv *Omb_Tcenv_set_new_status(int status, Tenv *te);
int Omb_Tcenv_new_status(Tenv *te);
Tenv *Omb_Tcenv_enter_abstract_val_ok(Tenv *te);
Tenv *Omb_Tcenv_clear_abstract_val_ok(Tenv *te);
bool Omb_Tcenv_abstract_val_ok(Tenv *te);
Tenv *Omb_Tcenv_enter_notreadctxt(Tenv *te);
Tenv *Omb_Tcenv_clear_notreadctxt(Tenv *te);
bool Omb_Tcenv_in_notreadctxt(Tenv *te);
Tenv *Omb_Tcenv_enter_lhs(Tenv *te);
Tenv *Omb_Tcenv_clear_lhs(Tenv *te);
bool Omb_Tcenv_in_lhs(Tenv *te);
Tenv *Omb_Tcenv_enter_stmt_exp(Tenv *te);
bool Omb_Tcenv_in_stmt_exp(Tenv *te);
Tenv *Omb_Tcenv_allow_valueof(Tenv *te);
Tenv *Omb_Tcenv_enter_extern_c_include(Tenv *te);
Tenv *Omb_Tcenv_enter_sarquel(Tenv *te);
Tenv *Omb_Tcenv_clear_sarquel(Tenv *te);
bool Omb_Tcenv_in_sarquel(Tenv *te);

// ---------------------------------------------------------------------------
// Regions, blocks, effect constraints and alias-qualifier bounds

Tenv *Omb_Tcenv_add_region(Tenv *te, type_t rgn, bool resettable, bool opened);
Tenv *Omb_Tcenv_new_named_block(seg_t loc, Tenv *te, tvar_t tv);
Tenv *Omb_Tcenv_new_block(seg_t loc, Tenv *te);
Tenv *Omb_Tcenv_new_effect_constraints(Tenv *te, list_t<effconstr_t> cs);
Tenv *Omb_Tcenv_add_aquals_bound(Tenv *te, type_t aqv, type_t bnd);
// Outside functions: the heap region, the heap region, and empty lists.
type_t Omb_Tcenv_curr_rgn(Tenv *te);
type_t Omb_Tcenv_curr_lifo_rgn(Tenv *te);
list_t<effconstr_t> Omb_Tcenv_curr_effect_constraints(Tenv *te);
list_t<Omb_Absyn_qualbnd_t> Omb_Tcenv_curr_aquals_bounds(Tenv *te);

// ---------------------------------------------------------------------------
// Accessibility and constraint checks: at once, or queued for the function's end

void Omb_Tcenv_check_effect_accessible_nodelay(Tenv *te, seg_t loc, type_t eff);
void Omb_Tcenv_check_effect_accessible(Tenv *te, seg_t loc, type_t eff);
void Omb_Tcenv_check_delayed_effects(Tenv *te);
void Omb_Tcenv_check_effect_constraints(Tenv *te, seg_t loc, list_t<effconstr_t> cs);
void Omb_Tcenv_check_delayed_constraints(Tenv *te);

// ---------------------------------------------------------------------------
// Makers of function environments, and the dictionary copy

SharedFenv *Omb_Tcenv_new_shared_fenv(type_t ret);
InitStore *Omb_Tcenv_make_init_store_constraint(list_t<tvar_t> tvs, InitStore *outer);
Fenv *Omb_Tcenv_new_fenv(seg_t loc, fndecl_t fd);
Fenv *Omb_Tcenv_nested_fenv(seg_t loc, Fenv *old, fndecl_t fd);
Fenv *Omb_Tcenv_bogus_fenv(type_t ret, list_t<Omb_Absyn_funarg_t> params);
Tenv *Omb_Tcenv_copy_tenv_dicts(Tenv *te);

// ---------------------------------------------------------------------------
// Debugging printers (standard error)

void Omb_Tcenv_print_aquals_bound(list_t<Omb_Absyn_qualbnd_t> l);
void Omb_Tcenv_print_delayed_checks(list_t<Omb_Core_pair<list_t<effconstr_t>, list_t<effconstr_t>> *> l);
