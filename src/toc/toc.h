// Translation to C: rewrites the checked tree in place into C declarations that call the run time of the emitted C.
#pragma once

#include "absyn.h"
#include "dict.h"
#include "hashtable.h"
#include "tcpat.h"
#include "warn.h"
#include "xarray.h"

// ---------------------------------------------------------------------------
// Run-time names. Each entry point of the run time has six statics, so that a
// generated call needs no allocation for its callee: the name string (its
// bound counts the NUL), the local qualified name, the binding, the raw
// variable expression, the expression node and its address, the callee of
// every generated call. Nothing writes to them.

// clang-format off
#define OMB_TOC_RUNTIME_NAMES(X)                                                           \
  X(_throw) X(setjmp) X(_push_handler) X(_pop_handler) X(_exn_thrown) X(_npop_handler)     \
  X(_check_null) X(_check_known_subscript_null) X(_check_known_subscript_notnull)          \
  X(_check_fat_subscript) X(_tag_fat) X(_untag_fat_ptr) X(_check_fat_at_base)             \
  X(_get_fat_size) X(_get_zero_arr_size_char) X(_get_zero_arr_size_other) X(_fat_ptr_plus) \
  X(_zero_arr_plus_char) X(_zero_arr_plus_other) X(_fat_ptr_inplace_plus)                  \
  X(_zero_arr_inplace_plus_char) X(_zero_arr_inplace_plus_other)                           \
  X(_fat_ptr_inplace_plus_post) X(_zero_arr_inplace_plus_post_char)                        \
  X(_zero_arr_inplace_plus_post_other) X(_omballoc) X(_ombcalloc) X(_omballoc_atomic)      \
  X(_ombcalloc_atomic) X(_region_malloc) X(_region_calloc) X(_check_times) X(_new_region)  \
  X(_push_region) X(_pop_region) X(_throw_arraybounds) X(_fat_ptr_decrease_size)           \
  X(_throw_match) X(_fast_region_malloc) X(_region_vmalloc) X(_aqual_malloc)               \
  X(_aqual_calloc) X(_throw_assert)
// clang-format on
// Names with statics that the table of globals does not list.
#define OMB_TOC_UNLISTED_NAMES(X) X(_fat_ptr) X(_untag_fat_ptr_check_bound) X(_rethrow)

#define OMB_TOC_DECLARE_NAME(id)                    \
  extern string_t Omb_Toc_##id##_str;               \
  extern Omb_Absyn_Qvar Omb_Toc_##id##_pr;          \
  extern Omb_Absyn_Unresolved_b Omb_Toc_##id##_bnd; \
  extern Omb_Absyn_Var_e Omb_Toc_##id##_re;         \
  extern Omb_Absyn_Exp Omb_Toc_##id##_ev;           \
  extern exp_t Omb_Toc_##id##_e;
OMB_TOC_RUNTIME_NAMES(OMB_TOC_DECLARE_NAME)
OMB_TOC_UNLISTED_NAMES(OMB_TOC_DECLARE_NAME)
#undef OMB_TOC_DECLARE_NAME

// The run-time names in the order of the interface table: empty until
// Omb_Toc_init, then 43 entries.
extern Omb_bounded<string_t *> Omb_Toc_globals;

// ---------------------------------------------------------------------------
// Translation state

struct Omb_Toc_TupleEntry {
  type_t type;
  list_t<type_t> components;
};
struct Omb_Toc_AnonAggrEntry {
  type_t type;
  aggr_kind_t kind;
  list_t<aggrfield_t> fields;
  unsigned long rank = 0;  // greater for a newer entry
};
struct Omb_Toc_StructInstEntry {
  qvar_t name;
  list_t<type_t> args;
  type_t type;
};
struct Omb_Toc_KnownAggr {
  aggrdecl_t ad;
  type_t ctype;
};
// The key of a datatype field's struct name: {field's name, datatype's name}.
using Omb_Toc_qvar_pair_t = Omb_Core_pair<qvar_t, qvar_t> *;

struct Omb_Toc_TocState {
  list_t<Omb_Toc_TupleEntry *> *tuple_structs;
  list_t<Omb_Toc_AnonAggrEntry *> *anon_structs;
  // The entries of anon_structs by the hash of their fields, and those whose
  // field types are not settled enough to hash (see toc.cpp).
  hashtable_t<Omb_Toc_AnonAggrEntry *, Omb_Toc_AnonAggrEntry *> anon_index;
  list_t<Omb_Toc_AnonAggrEntry *> anon_unhashed;
  unsigned long anon_count;
  dict_t<qvar_t, Omb_Toc_KnownAggr *> *known_aggrs;
  list_t<Omb_Toc_StructInstEntry *> *struct_instances;
  hashtable_t<qvar_t, int> declared_datatypes;
  hashtable_t<qvar_t, int> declared_enums;  // enums whose enumerators have been emitted
  dict_t<qvar_t, int> *declared_xdatatypes;
  hashtable_t<Omb_Toc_qvar_pair_t, qvar_t> field_struct_names;
  xarray_t<var_t> label_names;
};

// The reference-counted key of the region the state lives in.
struct Omb_Toc_DynKey {
  int refs;
  region_t region;
};
struct Omb_Toc_TocStateCell {
  Omb_Toc_DynKey *key;
  Omb_Toc_TocState *state;
};

extern Omb_Toc_TocStateCell *Omb_Toc_toc_state;  // null outside init .. finish
extern list_t<decl_t> Omb_Toc_result_decls;      // generated declarations, newest first
extern int Omb_Toc_tuple_type_counter;
extern int Omb_Toc_fresh_label_counter;
// Function -> (statement -> frames left); set by the pass entry.
extern opt_t<hashtable_t<fndecl_t, hashtable_t<stmt_t, int>>> Omb_Toc_gpop_tables;
// Statement -> frames left, for the function being translated.
extern opt_t<hashtable_t<stmt_t, int>> Omb_Toc_fn_pop_table;

// Prepares a fresh state, empty registries and the table of globals; releases it.
void Omb_Toc_init();
void Omb_Toc_finish();
// The run's reset of translation: what a translation cut short left (its
// state, the generated declarations, the frame tables) is dropped and the
// counters of generated names start again.
void Omb_Toc_reset_run_state();

int Omb_Toc_get_npop(stmt_t s);

// Names of datatype-field structs.
string_t Omb_Toc_collapse_qvar(var_t s, qvar_t x);
qvar_t Omb_Toc_collapse_qvars(qvar_t fieldname, qvar_t dtname);

type_t Omb_Toc_add_tuple_type(list_t<Omb_Core_pair<tqual_t, type_t> *> components);

// Fresh names.
qvar_t Omb_Toc_temp_var();
Omb_Core_pair<qvar_t, exp_t> Omb_Toc_temp_var_and_exp();
var_t Omb_Toc_fresh_label();

// Internal errors: with the prefix "Toc: ", and without it.
[[noreturn]] void Omb_Toc_vtoc_impos(Omb_bounded<warn_arg_t> args);
template <class... A>
[[noreturn]] void Omb_Toc_toc_impos(A &&...args) {
  warn_arg_t a[] = {Omb_Warn_wa(std::forward<A>(args))...};
  Omb_Toc_vtoc_impos({a, a, a + sizeof...(A)});
}
[[noreturn]] void Omb_Toc_unimp(string_t message);

// ---------------------------------------------------------------------------
// Type translation

type_t Omb_Toc_typ_to_c(type_t t);
type_t Omb_Toc_typ_to_c_array(type_t t);
bool Omb_Toc_atomic_type(type_t t);
bool Omb_Toc_is_poly_field(type_t t, var_t f);
bool Omb_Toc_is_poly_project(exp_t e);

// ---------------------------------------------------------------------------
// Translation environment

struct Omb_Toc_FallthruTarget {
  var_t label;                    // the next clause's body
  list_t<vardecl_t> clause_vars;  // assigned by a fallthru before the jump
};
struct Omb_Toc_TocEnv {
  opt_t<var_t> break_label;
  opt_t<var_t> continue_label;
  Omb_Toc_FallthruTarget *fallthru_target;
  bool at_toplevel;
  int *lhs_flag;  // shared by every environment copied from one empty_env
  region_t region;
};
using Omb_Toc_env_t = Omb_Toc_TocEnv *;

Omb_Toc_env_t Omb_Toc_empty_env(region_t r);
bool Omb_Toc_is_toplevel(Omb_Toc_env_t env);
Omb_Toc_env_t Omb_Toc_clear_toplevel(region_t r, Omb_Toc_env_t env);
Omb_Toc_env_t Omb_Toc_set_toplevel(region_t r, Omb_Toc_env_t env);
Omb_Toc_env_t Omb_Toc_share_env(region_t r, Omb_Toc_env_t env);
Omb_Toc_env_t Omb_Toc_loop_env(region_t r, Omb_Toc_env_t env);
Omb_Toc_env_t Omb_Toc_non_last_switchclause_env(region_t r, Omb_Toc_env_t env, var_t end_label, var_t next_label,
                                                list_t<vardecl_t> next_binders);
Omb_Toc_env_t Omb_Toc_last_switchclause_env(region_t r, Omb_Toc_env_t env, var_t end_label);
bool Omb_Toc_in_lhs(Omb_Toc_env_t env);
bool Omb_Toc_set_lhs(Omb_Toc_env_t env, bool b);

// Allocation calls.
exp_t Omb_Toc_malloc_exp(type_t t, exp_t s);
exp_t Omb_Toc_calloc_exp(type_t t, exp_t s, exp_t n);
exp_t Omb_Toc_rmalloc_exp(exp_t r, exp_t q, exp_t s);
exp_t Omb_Toc_rmalloc_inline_exp(exp_t r, exp_t q, exp_t s);
exp_t Omb_Toc_rcalloc_exp(exp_t r, exp_t q, exp_t s, exp_t n);
exp_t Omb_Toc_rvmalloc_exp(exp_t r, exp_t s);
exp_t Omb_Toc_aqmalloc_exp(exp_t q, exp_t s);
exp_t Omb_Toc_aqcalloc_exp(exp_t q, exp_t s, exp_t n);
exp_t Omb_Toc_aliasable_qual_exp();

// Sizes of initialisers and the top-level fat pointer over an array.
exp_opt_t Omb_Toc_array_length_exp(exp_t e);
exp_opt_t Omb_Toc_get_varsizeexp(exp_t e);
exp_t Omb_Toc_make_toplevel_dyn_arr(type_t t, exp_t n, exp_t e);

// ---------------------------------------------------------------------------
// Pointer uses, checks and lvalues

int Omb_Toc_ptr_use_to_c(Omb_Toc_env_t env, exp_t ptr, const Omb_Exn *annot, exp_opt_t index);
bool Omb_Toc_do_null_check(exp_t e);

// The operations lvalue_assign applies to the lvalue it finds.
using Omb_Toc_lvalue_fn_t = exp_t (*)(exp_t e, void *env);
void Omb_Toc_lvalue_assign(exp_t e, list_t<var_t> fields, Omb_Toc_lvalue_fn_t f, void *f_env);
exp_t Omb_Toc_assignop_lvalue(exp_t e, void *op_and_e2);
exp_t Omb_Toc_address_lvalue(exp_t e, void *ignored);
exp_t Omb_Toc_incr_lvalue(exp_t e, void *incrementor);  // points to an incrementor_t
exp_t Omb_Toc_push_address_exp(exp_t e);

// ---------------------------------------------------------------------------
// Zero-terminated stores and tagged unions

void Omb_Toc_zero_ptr_assign_to_c(Omb_Toc_env_t env, exp_t e, exp_t lhs, opt_t<primop_t> op, exp_t rhs, type_t ptr_type,
                                  bool is_fat, type_t elt_type);
int Omb_Toc_get_member_offset(aggrdecl_t ad, var_t f);
using Omb_Toc_select_fn_t = exp_t (*)(exp_t e, var_t f, seg_t loc);
raw_exp_t Omb_Toc_check_tagged_union(exp_t e1, type_t ctype, type_t aggrtype, var_t f, bool in_lhs,
                                     Omb_Toc_select_fn_t select);
bool Omb_Toc_is_tagged_union_project(exp_t e, int *tag, type_t *mem_type, bool clear_read);
raw_exp_t Omb_Toc_tagged_union_assignop(exp_t lhs, type_t e1_cyc_type, opt_t<primop_t> op, exp_t rhs,
                                        type_t e2_cyc_type, int tag, type_t mem_type);

// ---------------------------------------------------------------------------
// Syntax builders and small utilities

raw_exp_t Omb_Toc_deref_exp_r(exp_t e);

exp_t Omb_Toc_fncall_exp_dl(exp_t f, Omb_bounded<exp_t> args);
// The same with the arguments written in the call.
inline exp_t Omb_Toc_fncall_exp_dl(exp_t f, std::initializer_list<exp_t> args) {
  return Omb_Toc_fncall_exp_dl(f, Omb_bounded<exp_t>::of(args));
}
exp_t Omb_Toc_cast_it(type_t t, exp_t e);
exp_t Omb_Toc_member_exp(exp_t e, var_t f, seg_t loc);
Omb_Absyn_dexp_t Omb_Toc_make_field(var_t f, exp_t e);
stmt_t Omb_Toc_throw_match_stmt();
exp_t Omb_Toc_array_to_ptr_cast(type_t t, exp_t e);
exp_t Omb_Toc_get_exn_thrown_expression();

// Shared C types.
type_t Omb_Toc_void_star_type();
type_t Omb_Toc_fat_ptr_type();
type_t Omb_Toc_rgn_type();

// Tests and small conversions.
bool Omb_Toc_isCharStar(exp_t e);
bool Omb_Toc_is_zero(exp_t e);
exp_t Omb_Toc_datatype_tag(datatypedecl_t td, qvar_t name);
type_t Omb_Toc_get_omb_type(exp_t e);

// ---------------------------------------------------------------------------
// Expressions

void Omb_Toc_exp_to_c(Omb_Toc_env_t env, exp_t e);

// ---------------------------------------------------------------------------
// Decision trees and switches

// What the tests of one tree node allow as a C switch.
struct Omb_Toc_TestKind {
  int tag;
};
struct Omb_Toc_OtherTest : Omb_Toc_TestKind {  // integer or enum constants
  static constexpr int tag_value = 0;
};
struct Omb_Toc_DatatypeTagTest : Omb_Toc_TestKind {
  static constexpr int tag_value = 1;
};
struct Omb_Toc_WhereTest : Omb_Toc_TestKind {
  static constexpr int tag_value = 2;
  exp_t e;
};
struct Omb_Toc_TaggedUnionTest : Omb_Toc_TestKind {
  static constexpr int tag_value = 3;
  var_t name;
};
extern Omb_Toc_OtherTest Omb_Toc_OtherTest_val;
extern Omb_Toc_DatatypeTagTest Omb_Toc_DatatypeTagTest_val;

Omb_Core_pair<int, Omb_Toc_TestKind *> Omb_Toc_admits_switch(list_t<dec_case_t> cases);
pat_t Omb_Toc_compile_pat_test_as_case(pat_test_t test);

// ---------------------------------------------------------------------------
// Statements

void Omb_Toc_stmt_to_c(Omb_Toc_env_t env, stmt_t s);

// ---------------------------------------------------------------------------
// Functions and type declarations

void Omb_Toc_aggrdecl_to_c(aggrdecl_t ad);

// ---------------------------------------------------------------------------
// The pass: the declaration list, and the types-only walk of C-include code

list_t<decl_t> Omb_Toc_toc(hashtable_t<fndecl_t, hashtable_t<stmt_t, int>> pop_tables, list_t<decl_t> ds);
void Omb_Toc_decls_to_c(Omb_Toc_env_t env, list_t<decl_t> ds, bool c_include);
