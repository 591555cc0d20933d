// Name binding: gives every declared name its namespace, every variable use its binding, and turns constructor and enum-tag uses into their expressions and patterns.
#pragma once

#include "absyn.h"
#include "binding.h"
#include "dict.h"

// ---------------------------------------------------------------------------
// What an ordinary name denotes

struct Resolved {
  int tag;
};
using resolved_t = Resolved *;
struct Omb_Binding_Var_res : Resolved {  // variables, functions, parameters, locals
  static constexpr int tag_value = 0;
  binding_t b;
};

// ---------------------------------------------------------------------------
// The tables of one namespace and the environment of a run

// Five dictionaries keyed by unqualified name; each binding step replaces a
// field by the dictionary with one more entry. No one else holds them, so
// they grow in place, except the ordinary names inside an extern "C include"
// block, which compares them before and after it.
struct Omb_Binding_NameIndex;
struct Renv {
  dict_t<var_t, aggrdecl_t> aggrdecls;                  // structs and unions
  dict_t<var_t, list_t<datatypedecl_t>> datatypedecls;  // most recent declaration first
  dict_t<var_t, enumdecl_t> enumdecls;
  dict_t<var_t, typedefdecl_t> typedefs;
  // The ordinary names (variables, functions, constructors, enum tags):
  // read them through Omb_Binding_ordinaries, which first enters in the
  // ordered table the names the index still keeps for it.
  dict_t<var_t, resolved_t> ordinaries;
  // The ordinary names again, by the hash of their text, so that a probe
  // takes a step or two instead of a walk down the ordered table. It holds
  // what ordinaries holds once its pending names are entered there, for as
  // long as ordinaries' tree is indexed_root: a binding in place goes to the
  // index and waits there, in order, until something reads the ordered
  // table. Any other change of the table (the persistent inserts of an
  // extern "C include" block, a table put back) leaves another tree, after
  // which the index is dropped (null) and the probes walk the tree again.
  Omb_Binding_NameIndex *ordinary_index;
  const void *indexed_root;
};
using renv_t = Renv *;

// The local scope: a mutable cell holding the persistent dictionary in force.
using Omb_Binding_local_dict_t = dict_t<var_t, resolved_t>;
using Omb_Binding_local_cell_t = Omb_Core_Opt<Omb_Binding_local_dict_t> *;

struct BindingEnv {
  int in_cinclude;  // inside extern "C" or extern "C include"
  int in_override;  // binding the override declarations of extern "C include"
  NSCtxt<renv_t> *ns;
  Omb_Binding_local_cell_t local_vars;  // NULL at top level
  int in_include_block;                 // inside extern "C include": ordinary names keep their older versions
};
using bindingenv_t = BindingEnv *;

// ---------------------------------------------------------------------------
// Environment

renv_t Omb_Binding_mt_renv(int ignored);
// The meaning of an ordinary name: the local scope first for a plain name;
// Omb_Binding_BindingError when it is not found.
resolved_t Omb_Binding_lookup_ordinary(seg_t loc, bindingenv_t env, qvar_t q);
bool Omb_Binding_at_toplevel(bindingenv_t env);
// Debugging aids: print the names of the local scope on standard output.
void Omb_Binding_dump_local_dict(bindingenv_t env);

// ---------------------------------------------------------------------------
// Declarations

void Omb_Binding_resolve_all(list_t<decl_t> tds);

// ---------------------------------------------------------------------------
// Interprocedural mode

extern list_t<exp_t> Omb_Binding_extern_functions;  // uses of prototyped functions, most recent first
// The run's reset of the interprocedural mode: off, with no uses listed.
void Omb_Binding_reset_run_state();
list_t<exp_t> Omb_Binding_resolve_all_interproc(list_t<decl_t> tds);
