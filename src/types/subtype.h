// Subtyping and coercibility: when a value of one type may stand where another is expected, and what the conversion costs at run time.
#pragma once

#include "absyn.h"
#include "solverif.h"

// Pairs of types already assumed to be in the subtype relation.
using Omb_Subtype_assume_t = list_t<Omb_Core_pair<type_t, type_t> *>;

// An answer: the coercion kind (Coerce_unknown means "no") and the pointer-bound
// constraints it rests on.
struct Omb_Subtype_answer {
  coercion_kind_t kind;
  list_t<constraint_t> cs;
};

// An answer of the coercibility relation, with whether the conversion is silent.
struct Omb_Subtype_cresult {
  coercion_kind_t kind;
  list_t<constraint_t> cs;
  bool silent;
};

// A constraint generator: (constraint list, component code, t1, t2) -> whether
// the difference is acceptable. Codes: 5 zero termination, 6 bounds, 7 alias qualifier.
using Omb_Subtype_gen_t = bool (*)(list_t<constraint_t> *cs, int code, type_t t1, type_t t2);

// A type seen as the sequence of its leading components.
using Omb_Subtype_flat_t = list_t<Omb_Core_pair<tqual_t, type_t> *>;

// The walk over a struct's fields while flattening it: the region of the
// lists, the instantiation of the struct's parameters (when it has one) and
// whether the next field unfolds further (only the first one does).
struct Omb_Subtype_flatten_env {
  region_t r;
  list_t<Omb_Core_pair<Omb_Absyn_Tvar *, type_t> *> inst;
  bool has_inst;
  bool flatten;
};

// ---------------------------------------------------------------------------
// Subtyping

bool Omb_Subtype_subtype(seg_t loc, Omb_Subtype_assume_t assume, type_t t1, type_t t2);
bool Omb_Subtype_check_aqual_bounds(list_t<Omb_Absyn_qualbnd_t> bnds, aqualtype_t aq, aqualtype_t bound);

// The relation and its parts.
Omb_Subtype_answer Omb_Subtype_subtype_impl(Omb_Subtype_assume_t assume, type_t t1, type_t t2);
Omb_Subtype_answer Omb_Subtype_ptrsubtype(Omb_Subtype_assume_t assume, type_t t1, type_t t2);
Omb_Subtype_answer Omb_Subtype_force_equivalence(type_t t1, type_t t2);
int Omb_Subtype_unify_cvar(void *cs, type_t t1, type_t t2);
Omb_Subtype_flat_t Omb_Subtype_flatten_type(region_t r, bool flatten, type_t t);
Omb_Subtype_flat_t Omb_Subtype_flatten_type_f(Omb_Subtype_flatten_env *env, aggrfield_t f);
bool Omb_Subtype_alias_qual_subtype(aqualtype_t q1, aqualtype_t q2, int mode);
bool Omb_Subtype_isomorphic(type_t t1, type_t t2);
coercion_kind_t Omb_Subtype_join_coercion(coercion_kind_t a, coercion_kind_t b);

// ---------------------------------------------------------------------------
// Coercibility

coercion_kind_t Omb_Subtype_coercible(seg_t loc, type_t t1, type_t t2);
coercion_kind_t Omb_Subtype_coercible_warn(seg_t loc, type_t t1, type_t t2);
coercion_kind_t Omb_Subtype_coercible_exact(seg_t loc, type_t t1, type_t t2);
coercion_kind_t Omb_Subtype_internal_coercible_c(seg_t loc, bool warn, type_t t1, type_t t2, Omb_Subtype_gen_t gen,
                                                 bool allow_null_check);
Omb_Subtype_cresult Omb_Subtype_constraint_subtype(type_t t1, type_t t2, Omb_Subtype_gen_t gen, bool allow_null_check);
bool Omb_Subtype_gen_default_constraint(list_t<constraint_t> *cs, int code, type_t t1, type_t t2);
bool Omb_Subtype_gen_equality_constraint(list_t<constraint_t> *cs, int code, type_t t1, type_t t2);
