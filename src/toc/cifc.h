// C-interface merge: user override declarations merged into the declarations of an
// extern "C include" block, the type parameters they add carried to every use, and
// the comparison of a user type with a system type once both are C types.
#pragma once

#include "absyn.h"
#include "core.h"
#include "printf.h"
#include "tcenv.h"

// Merges overrides into *ds, the block's declarations as checked once in te, and stores the merged list in *ds.
void Omb_Cifc_user_overrides(seg_t loc, Tenv *te, list_t<decl_t> *ds, list_t<decl_t> overrides);
decl_t Omb_Cifc_lookup_concrete_decl(list_t<decl_t> decls, var_t name);
bool Omb_Cifc_is_concrete(decl_t d);
void Omb_Cifc_merge_sys_user_decl(seg_t loc, Tenv *te, int is_buildlib, decl_t user_decl, decl_t c_decl);
void Omb_Cifc_fail_merge(bool warn, seg_t loc, int is_buildlib, qvar_t n, string_t s);
bool Omb_Cifc_contains_type_vars(decl_t d);
void Omb_Cifc_clear_vartype_ids(decl_t d);
void Omb_Cifc_i_clear_vartype_ids(type_t t);
bool Omb_Cifc_eq(void *a, void *b);
bool Omb_Cifc_decl_not_present(list_t<decl_t> l, decl_t d);

// Propagation of added type parameters.
struct Omb_Cifc_tvar_update {
  list_t<tvar_t> added_tvars;
  list_t<tvar_t> removed_tvars;
};
using tvar_update_t = Omb_Cifc_tvar_update *;
OMB_EXN_NOPAYLOAD(Omb_Cifc_Contains_nontvar, "Contains_nontvar");
extern int Omb_Cifc_glob_tvar_id;
extern int Omb_Cifc_opt_inst_tvar;
// The run's reset of the merge: the override variables are numbered from 1 again.
void Omb_Cifc_reset_run_state();
void Omb_Cifc_set_inst_tvar();
list_t<decl_t> Omb_Cifc_update_usages(seg_t loc, Tenv *te, list_t<decl_t> changed, list_t<decl_t> decls);
tvar_update_t Omb_Cifc_update_tvars(Tenv *te, list_t<decl_t> changed, type_t t, decl_t cur, int instantiate);
bool Omb_Cifc_update_fninfo_usage(seg_t loc, Tenv *te, list_t<decl_t> changed, fn_info_t *fi, decl_t cur);
bool Omb_Cifc_update_typedef_decl(Tenv *te, decl_t d, list_t<decl_t> changed);
tvar_update_t Omb_Cifc_add_tvars_to_type(Tenv *te, decl_t d, type_t t, list_t<decl_t> changed);
list_t<tvar_t> Omb_Cifc_extract_tvars(list_t<type_t> ts);
type_t Omb_Cifc_instantiate_tvar(seg_t loc, tvar_t tv);
decl_t Omb_Cifc_make_abstract_decl(decl_t d);
int Omb_Cifc_decl_name_cmp(decl_t a, decl_t b);

// Differences between a list of type variables and a list of type-variable types, matched by kind bound.
bool Omb_Cifc_kindbound_subsumed(kindbound_t a, kindbound_t b);
bool Omb_Cifc_find_and_remove(list_t<type_t> *ts, kindbound_t kb);
list_t<tvar_t> Omb_Cifc_get_tvar_difference(list_t<tvar_t> tvs, list_t<type_t> types);
// l without its cell cur, whose predecessor is prev (NULL when cur is the first cell).
template <class T>
list_t<T> Omb_Cifc_remove_cur(list_t<T> l, list_t<T> cur, list_t<T> prev) {
  if (prev == nullptr) return cur->tl;
  prev->tl = cur->tl;
  return l;
}

// C-level compatibility.
bool Omb_Cifc_c_types_ok(seg_t loc, Tenv *te, type_t c_typ, type_t user_typ);
type_t Omb_Cifc_expand_c_type(seg_t loc, Tenv *te, type_t t);
bool Omb_Cifc_is_boxed_kind(type_t t);
bool Omb_Cifc_check_fntype_kinds(seg_t loc, Tenv *te, type_t c_typ, type_t user_typ);
string_t Omb_Cifc_get_type_kind(type_t t);
// The structure of a type, on standard error.
void Omb_Cifc_deconstruct_type(type_t t);

// "( a, b,)": each element's text after a blank and before a comma, in parentheses.
template <class T>
string_t Omb_Cifc_list2string(list_t<T> l, string_t (*f)(T)) {
  string_t s = Omb_lit("(");
  for (; l; l = l->tl) s = Omb_aprintf(Omb_lit("%s %s,"), Omb_String_pa(s), Omb_String_pa(f(l->hd)));
  return Omb_aprintf(Omb_lit("%s)"), Omb_String_pa(s));
}
