// Assertions: hash-consed terms and assertions of verification, the stored form of function clauses, and the pseudo-variables of memory.
#pragma once

#include "absyn.h"
#include "dict.h"

// Terms and assertions; both families carry their variant number first.
struct Omb_AssnDef_Term {
  int tag;
};
using term_t = Omb_AssnDef_Term *;
struct Omb_AssnDef_Assn {
  int tag;
};
using assn_t = Omb_AssnDef_Assn *;

// A clause in stored form: an assertion over parameter logic variables, its
// other logic variables existentially closed. Its layout belongs to this module.
struct Omb_AssnDef_ExistAssnFn;

// An assertion with the current term of each variable, passed by value.
struct assnmap_t {
  assn_t assn;
  dict_t<vardecl_t, term_t> map;
};

// The assertion true, compared by address.
extern Omb_AssnDef_Assn Omb_AssnDef_true_assn;

// The pseudo-variables "#Mem" (the memory) and "#Pre_Mem" (the memory on entry).
extern vardecl_t Omb_AssnDef_memory;
extern vardecl_t Omb_AssnDef_pre_memory;

// {true, the empty variable map}.
assnmap_t Omb_AssnDef_true_assnmap();
// A new logic variable, distinct from every earlier one.
term_t Omb_AssnDef_fresh_var(vardecl_t vd, type_opt_t t);
// f's assertion with its formals replaced by the actuals, in order.
assn_t Omb_AssnDef_existassnfn2assn(existassnfn_t f, list_t<term_t> actuals);
// Nonzero when a cheap sound test shows that goal follows from hyp.
int Omb_AssnDef_simple_prove(assn_t hyp, assn_t goal);
// m with each variable of old that it binds replaced by the one at the same position of new.
assnmap_t *Omb_AssnDef_subst_vardecls(list_t<opt_t<vardecl_t>> old_vds, list_t<opt_t<vardecl_t>> new_vds, assnmap_t *m);
// m's assertion closed over the logic variables bound to vds, in order.
existassnfn_t Omb_AssnDef_assnmap2existassnfn(assnmap_t m, list_t<opt_t<vardecl_t>> vds);
