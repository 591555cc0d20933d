// Binder internals shared by its files: local scopes, entering names, and the tables of a declared name's namespace.
#pragma once

#include "binder.h"
#include "string.h"

// A new Var_res of the binding.
inline resolved_t Omb_Binding_var_res(binding_t b) { return Omb_Absyn_mk<Omb_Binding_Var_res>(b); }

// Binds name to r in the local scope in force, replacing an earlier entry.
inline void Omb_Binding_enter_local(bindingenv_t env, var_t name, resolved_t r) {
  env->local_vars->v = Omb_Dict_insert(env->local_vars->v, name, r);
}

// An open-addressing table of names (by the hash of their text, compared as
// the ordered tables compare them) and their meanings, at most half full,
// and the bindings not yet entered in the ordered table, in the order they
// were made. Its arrays are collected memory, scanned for the names and
// meanings.
struct Omb_Binding_NameIndex {
  struct Slot {
    var_t name;  // null: empty
    resolved_t r;
    unsigned hash;
  };
  struct Binding {
    var_t name;
    resolved_t r;
  };
  unsigned mask;
  unsigned count;
  Slot *slots;
  Binding *pending;
  unsigned pending_count;
  unsigned pending_size;
};
Omb_Binding_NameIndex *Omb_Binding_new_index();
// The slot of a name (not null), or null when the index does not hold it.
resolved_t *Omb_Binding_index_find(Omb_Binding_NameIndex *x, var_t name);
// Gives a name (not null) the meaning r in the index, the binding pending.
void Omb_Binding_index_bind(Omb_Binding_NameIndex *x, var_t name, resolved_t r);
// Enters the pending bindings of t's index in t's ordered table, in their
// order, as each would have been when it was made.
void Omb_Binding_enter_pending(renv_t t);
// The index after t's ordered table was replaced behind its back: the
// pending bindings go into the new table, and the index is dropped.
void Omb_Binding_index_lost(renv_t t);
// The index of t's ordinary names while it follows the ordered table, else
// null.
inline Omb_Binding_NameIndex *Omb_Binding_current_index(renv_t t) {
  if (t->ordinary_index != nullptr && t->indexed_root != t->ordinaries.tree) Omb_Binding_index_lost(t);
  return t->ordinary_index;
}
// The ordered table of t's ordinary names, up to date.
inline Omb_Binding_local_dict_t Omb_Binding_ordinaries(renv_t t) {
  Omb_Binding_NameIndex *x = Omb_Binding_current_index(t);
  if (x != nullptr && x->pending_count != 0) Omb_Binding_enter_pending(t);
  return t->ordinaries;
}

// Binds name to r among the ordinary names of the namespace tables t, in
// place but where the older versions are kept. A binding in place waits in
// the index until the ordered table is read (it is then entered in place,
// in turn): the index answers the probes meanwhile.
inline void Omb_Binding_enter_ordinary(bindingenv_t env, renv_t t, var_t name, resolved_t r) {
  if (env->in_include_block) {
    t->ordinaries = Omb_Dict_insert(Omb_Binding_ordinaries(t), name, r);
    return;
  }
  if (name != nullptr)
    if (Omb_Binding_NameIndex *index = Omb_Binding_current_index(t)) {
      Omb_Binding_index_bind(index, name, r);
      return;
    }
  t->ordinaries = Omb_Dict_imp_insert(Omb_Binding_ordinaries(t), name, r);
  t->ordinary_index = nullptr;
}

// A new local dictionary, empty.
inline Omb_Binding_local_dict_t Omb_Binding_empty_locals() { return Omb_Dict_empty<var_t, resolved_t>(Omb_strptrcmp); }

// A block scope for the life of the object: what is entered meanwhile
// disappears at its end. Where no local scope exists (a statement expression
// in a top-level initializer) it makes one and ends at the top level again.
class Omb_Binding_block_scope {
 public:
  explicit Omb_Binding_block_scope(bindingenv_t env) : env_(env), made_(env->local_vars == nullptr) {
    if (made_) env->local_vars = Omb_new<Omb_Core_Opt<Omb_Binding_local_dict_t>>(Omb_Binding_empty_locals());
    saved_ = env->local_vars->v;
  }
  // Back to the scope as it was when the object was made.
  void restore() { env_->local_vars->v = saved_; }
  ~Omb_Binding_block_scope() {
    if (made_)
      env_->local_vars = nullptr;
    else
      restore();
  }
  Omb_Binding_block_scope(const Omb_Binding_block_scope &) = delete;
  Omb_Binding_block_scope &operator=(const Omb_Binding_block_scope &) = delete;

 private:
  bindingenv_t env_;
  bool made_;
  Omb_Binding_local_dict_t saved_;
};

// A function scope: a new cell holding what is visible here (nothing at top
// level). The caller puts the previous cell back.
inline void Omb_Binding_open_function_scope(bindingenv_t env) {
  Omb_Binding_local_dict_t d = env->local_vars ? env->local_vars->v : Omb_Binding_empty_locals();
  env->local_vars = Omb_new<Omb_Core_Opt<Omb_Binding_local_dict_t>>(d);
}

// Enters each named parameter as a Param_b.
void Omb_Binding_enter_params(bindingenv_t env, list_t<vardecl_t> vds);

// The tables of the namespace of a declared name, or null when the name is not
// absolute (already reported) or names a namespace never entered (reported here).
renv_t Omb_Binding_renv_of_decl(seg_t loc, bindingenv_t env, qvar_t q);

// A whole program in a new environment, the built-in exceptions first.
void Omb_Binding_bind_program(list_t<decl_t> tds);

// The four block declarations: namespace, using, extern "C", extern "C include".
void Omb_Binding_resolve_block_decl(bindingenv_t env, decl_t d);
