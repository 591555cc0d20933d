// Translation to C, private: the run time's member names, the state's helpers and the passes' parts, shared by the toc*.cpp files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toc.h"

// ---------------------------------------------------------------------------
// Run-time names

// Member and struct-tag names of the run time: the string and a var_t to it.
extern string_t Omb_Toc_curr_string;
extern var_t Omb_Toc_curr_sp;
extern string_t Omb_Toc_tag_string;
extern var_t Omb_Toc_tag_sp;
extern string_t Omb_Toc_val_string;
extern var_t Omb_Toc_val_sp;
extern string_t Omb_Toc_handler_string;
extern var_t Omb_Toc_handler_sp;
extern string_t Omb_Toc__handler_cons_string;
extern var_t Omb_Toc__handler_cons_sp;
extern string_t Omb_Toc__RegionHandle_string;
extern var_t Omb_Toc__RegionHandle_sp;

// The signed constant 0, shared wherever translation puts a literal zero.
extern Omb_Absyn_Const_e Omb_Toc_zero_exp;

// ---------------------------------------------------------------------------
// Memos of one translation

// A map from nodes (keyed by address) to values, open addressed in collected
// memory (or in a scoped region) so that the collector sees both; off until
// started, and empty (no memory) until the first entry.
template <class K, class V>
struct Omb_Toc_NodeMap {
  struct Slot {
    K key;  // null: free
    V value;
  };
  bool active = false;
  region_t region = nullptr;  // where the slots live: null for the heap
  Slot *slots = nullptr;
  std::size_t mask = 0, count = 0;

  bool on() const { return active; }
  void start(region_t r = nullptr) {
    active = true;
    region = r;
  }
  void stop() {
    active = false;
    slots = nullptr;
    mask = count = 0;
  }
  V *find(K k) const {
    if (slots == nullptr) return nullptr;
    for (std::size_t j = slot_of(k, mask);; j = (j + 1) & mask) {
      if (slots[j].key == k) return &slots[j].value;
      if (slots[j].key == nullptr) return nullptr;
    }
  }
  void put(K k, V v) {  // k absent
    if (slots == nullptr) {
      slots = fresh(64);
      mask = 63;
    } else if (2 * (count + 1) > mask + 1) {
      grow();
    }
    std::size_t j = slot_of(k, mask);
    while (slots[j].key != nullptr) j = (j + 1) & mask;
    slots[j] = {k, v};
    count++;
  }

 private:
  Slot *fresh(std::size_t n) const { return static_cast<Slot *>(Omb_Region_malloc(region, n * sizeof(Slot))); }
  static std::size_t slot_of(K k, std::size_t m) {
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & m;
  }
  void grow() {
    std::size_t n = 2 * (mask + 1);
    Slot *t = fresh(n);
    for (std::size_t i = 0; i <= mask; ++i) {
      if (slots[i].key == nullptr) continue;
      std::size_t j = slot_of(slots[i].key, n - 1);
      while (t[j].key != nullptr) j = (j + 1) & (n - 1);
      t[j] = slots[i];
    }
    slots = t;
    mask = n - 1;
  }
};

// ---------------------------------------------------------------------------
// Translation state

// What a state body receives.
template <class A>
struct Omb_Toc_TocStateWrap {
  Omb_Toc_TocState *state;
  A arg;
};

extern int Omb_Toc_temp_var_counter;
extern tqual_t Omb_Toc_mt_tq;

// Temporaries made while deferred take their numbers only when they are
// named, after every temporary made before then, in the order they were
// made: lowering runs on each function as soon as it is translated, and its
// temporaries are numbered as if it ran over the whole program afterwards.
void Omb_Toc_defer_temp_names(bool on);
// The number a temporary would take, passed over.
void Omb_Toc_skip_temp_name();
// Names the deferred temporaries, and defers no more.
void Omb_Toc_name_deferred_temps();

Omb_Toc_TocState *Omb_Toc_empty_toc_state(region_t r);

// Runs body(region, {state, arg}) with the state; bodies may nest. Outside
// init .. finish the state is missing: Omb_Null_Exception.
namespace Omb_Toc_detail {
Omb_Toc_TocStateCell *take_state();
void release_key(Omb_Toc_DynKey *key);
struct KeyRef {
  Omb_Toc_DynKey *key;
  ~KeyRef() { release_key(key); }
};
}  // namespace Omb_Toc_detail
template <class A, class R>
R Omb_Toc_use_toc_state(A arg, R (*body)(region_t, Omb_Toc_TocStateWrap<A> *)) {
  Omb_Toc_TocStateCell *cell = Omb_Toc_detail::take_state();
  Omb_Toc_detail::KeyRef ref{cell->key};
  Omb_Toc_TocStateWrap<A> w{cell->state, arg};
  return body(cell->key->region, &w);
}

int Omb_Toc_qvar_tag_cmp(Omb_Toc_qvar_pair_t a, Omb_Toc_qvar_pair_t b);
int Omb_Toc_qvar_pair_hash(Omb_Toc_qvar_pair_t p);  // agrees with qvar_tag_cmp

// Generated structs, each declared once.
aggrdecl_t Omb_Toc_make_c_struct_defn(var_t name, list_t<aggrfield_t> fields);
type_t Omb_Toc_add_anon_aggr_type(aggr_kind_t kind, list_t<aggrfield_t> fields);
type_t Omb_Toc_add_struct_type(qvar_t name, list_t<tvar_t> tvs, list_t<type_t> args, list_t<aggrfield_t> fields);
type_t Omb_Toc_aggrdecl_type(qvar_t name, type_t (*make)(qvar_t));

// ---------------------------------------------------------------------------
// Type translation

// typ_to_c keeps its result for each type node from begin to end (the
// translation of one program); outside, each call translates afresh.
void Omb_Toc_typ_memo_begin();
void Omb_Toc_typ_memo_end();

// The enum that a type declaring one declares, named without its body; any
// other type as it is.
type_t Omb_Toc_enum_without_body(type_t t);
Omb_Absyn_funarg_t Omb_Toc_arg_to_c(Omb_Absyn_funarg_t a);
aggrfield_t Omb_Toc_aggrfield_to_c(aggrfield_t f, type_t ctype);
void Omb_Toc_enumfields_to_c(list_t<enumfield_t> fields);
// Whether e reads a member whose declared type is another C struct or union
// than the member of the instance at hand (a tuple of type variables).
bool Omb_Toc_is_poly_aggr_project(exp_t e);

// Type tests.
bool Omb_Toc_is_boxed_tvar(type_t t);
bool Omb_Toc_is_abstract_type(type_t t);
bool Omb_Toc_is_void_star(type_t t);
bool Omb_Toc_is_void_star_or_boxed_tvar(type_t t);
bool Omb_Toc_is_pointer_or_boxed_tvar(type_t t);

// ---------------------------------------------------------------------------
// Pointer uses, checks and lvalues

void Omb_Toc_lvalue_assign_stmt(stmt_t s, list_t<var_t> fields, Omb_Toc_lvalue_fn_t f, void *f_env);
// f_env of assignop_lvalue: {operator or null, e2}.
using Omb_Toc_assignop_arg_t = Omb_Core_pair<opt_t<primop_t>, exp_t> *;
void Omb_Toc_push_address_stmt(stmt_t s);

// ---------------------------------------------------------------------------
// Zero-terminated stores and tagged unions

bool Omb_Toc_is_tagged_union_project_impl(type_t t, var_t f, int *tag, type_t *mem_type, bool clear_read,
                                          bool *is_read);

// ---------------------------------------------------------------------------
// Syntax builders and small utilities

raw_exp_t Omb_Toc_cast_it_r(type_t t, exp_t e);
raw_exp_t Omb_Toc_subscript_exp_r(exp_t e1, exp_t e2);
raw_exp_t Omb_Toc_stmt_exp_r(stmt_t s);
raw_exp_t Omb_Toc_sizeoftype_exp_r(type_t t);
raw_exp_t Omb_Toc_fncall_exp_r(exp_t f, Omb_bounded<exp_t> args);
raw_exp_t Omb_Toc_conditional_exp_r(exp_t e1, exp_t e2, exp_t e3);
raw_exp_t Omb_Toc_aggrmember_exp_r(exp_t e, var_t f);
raw_exp_t Omb_Toc_unresolvedmem_exp_r(opt_t<qvar_t> tdname, Omb_Absyn_dexps_t dles);
raw_stmt_t Omb_Toc_seq_stmt_r(stmt_t s1, stmt_t s2);
raw_stmt_t Omb_Toc_goto_stmt_r(var_t label);

stmt_t Omb_Toc_skip_stmt_dl();

type_t Omb_Toc_aqualt_type();

Omb_Core_pair<tqual_t, type_t> *Omb_Toc_tup_to_c(exp_t e);
void Omb_Toc_asm_iolist_types_toc(list_t<Omb_Absyn_asmarg_t> operands);

// ---------------------------------------------------------------------------
// Decision trees and switches

// A clause of the switch being translated, with its two labels.
struct Omb_Toc_ClauseLabels {
  int used;           // set once the body has been placed in the tree
  var_t entry_label;  // every later leaf of the clause jumps here
  var_t body_label;   // a fallthru from the clause before jumps here
  switch_clause_t clause;
};
// A placed clause body and the environment it is translated under.
struct Omb_Toc_CaseBody {
  Omb_Toc_env_t env;
  var_t body_label;
  stmt_t body;
};
// The clauses of the switch being translated, and the bodies placed so far,
// each found by its body statement (a switch of n clauses looked each up in
// lists, in time quadratic in n).
struct Omb_Toc_SwitchClauses {
  list_t<Omb_Toc_ClauseLabels *> labels;                    // in clause order
  Omb_Toc_NodeMap<stmt_t, Omb_Toc_ClauseLabels *> by_body;  // the first clause of each body
  Omb_Toc_NodeMap<stmt_t, Omb_Toc_CaseBody *> placed;       // the last placed of each body
};
// Pattern variable -> the temporary that carries its value, newest first.
using Omb_Toc_varmap_t = list_t<Omb_Core_pair<vardecl_t, vardecl_t> *>;

void Omb_Toc_xlate_switch(Omb_Toc_env_t env, stmt_t s, exp_t e, list_t<switch_clause_t> scs, decision_t dopt);
stmt_t Omb_Toc_letdecl_to_c(Omb_Toc_env_t env, pat_t p, decision_t dopt, type_t t, exp_t e, stmt_t body);
stmt_t Omb_Toc_compile_decision_tree(region_t rgn, Omb_Toc_env_t env, Omb_Toc_varmap_t *map,
                                     Omb_Toc_SwitchClauses *clauses, decision_t dopt, qvar_t v);
exp_t Omb_Toc_compile_path(path_t path, exp_t e);  // path outermost step first
exp_t Omb_Toc_compile_pat_test(exp_t e, pat_test_t test);
Omb_Toc_ClauseLabels *Omb_Toc_gen_labels(region_t rgn, switch_clause_t sc);
// Labels the clauses scs, their index in region rgn.
void Omb_Toc_label_clauses(region_t rgn, list_t<switch_clause_t> scs, Omb_Toc_SwitchClauses *clauses);
Omb_Toc_env_t *Omb_Toc_find_case_env(Omb_Toc_SwitchClauses *clauses, stmt_t s);
decision_t Omb_Toc_rewrite_decision(decision_t d, stmt_t s);

// ---------------------------------------------------------------------------
// Pattern variables

// One pattern variable of a clause: its temporary, its C type, and whether
// the temporary is cast to that type when it initialises the variable.
struct Omb_Toc_PatVarBinding {
  vardecl_t var;
  vardecl_t temp;
  type_t ctype;
  bool cast;
};
using Omb_Toc_bindings_t = list_t<Omb_Toc_PatVarBinding *>;

stmt_t Omb_Toc_extract_pattern_vars(region_t rgn, Omb_Toc_env_t env, Omb_Toc_bindings_t *bindings, Omb_Toc_varmap_t map,
                                    exp_t path, pat_t p);
void Omb_Toc_subst_pattern_vars(Omb_Toc_varmap_t map, exp_t e);
stmt_t Omb_Toc_seq_stmt_opt(stmt_t a, stmt_t b);
bool Omb_Toc_vd_in_use(vardecl_t t, Omb_Toc_bindings_t bindings);
bool Omb_Toc_is_usuable_type(type_t t1, type_t t2);
bool Omb_Toc_can_use_voidstar(type_t t);

// ---------------------------------------------------------------------------
// Statements

stmt_t Omb_Toc_make_npop_handler(int n);
void Omb_Toc_do_npop_before(int n, stmt_t s);

// ---------------------------------------------------------------------------
// Functions and type declarations

void Omb_Toc_fndecl_to_c(Omb_Toc_env_t env, fndecl_t fd, bool c_include);
void Omb_Toc_local_decl_to_c(Omb_Toc_env_t env, vardecl_t vd, stmt_t s);
void Omb_Toc_aggrdecl_to_c_body(region_t r, Omb_Toc_TocStateWrap<aggrdecl_t> *w);
void Omb_Toc_datatypedecl_to_c_body(region_t r, Omb_Toc_TocStateWrap<datatypedecl_t> *w);
void Omb_Toc_xdatatypedecl_to_c_body(region_t r, Omb_Toc_TocStateWrap<datatypedecl_t> *w);
void Omb_Toc_datatypedecl_to_c(datatypedecl_t tud);
void Omb_Toc_xdatatypedecl_to_c(datatypedecl_t xd);
void Omb_Toc_enumdecl_to_c(enumdecl_t ed);

// ---------------------------------------------------------------------------
// The pass: the declaration list, and the types-only walk of C-include code

void Omb_Toc_exptypes_to_c(exp_t e);
void Omb_Toc_stmttypes_to_c(stmt_t s);
bool Omb_Toc_types_to_c_f1(void *env, exp_t e);
bool Omb_Toc_types_to_c_f2(void *env, stmt_t s);
scope_t Omb_Toc_scope_to_c(scope_t sc);
