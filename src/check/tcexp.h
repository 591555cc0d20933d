// Expression checking: the type of every expression kind in an environment, stored in the expression, with the coercions and rewrites left in the tree.
#pragma once

#include "absyn.h"
#include "hashtable.h"
#include "tcenv.h"
#include "tcutil.h"

// ---------------------------------------------------------------------------
// Shared records

// The nine fields of a pointer type, in the order of the pointer variant.
struct PtrInfo {
  type_t elt_type;
  tqual_t elt_tq;
  type_t rgn;
  booltype_t nullable;
  ptrbound_t bounds;
  booltype_t zero_term;
  void *ptrloc;
  booltype_t autoreleased;
  aqualtype_t aqual;
};

// ---------------------------------------------------------------------------
// Entry points: every checker takes the environment, the expected type (a
// hint, NULL for none) and the expression, and stores the type in e->topt.

// The type of e with arrays promoted to pointers.
type_t Omb_Tcexp_tcExp(Tenv *te, type_t *topt, exp_t e);
// The type of an initializer: consumption checked, and arrays promoted except
// for string constants, array literals and comprehensions.
type_t Omb_Tcexp_tcExpInitializer(Tenv *te, type_t *topt, exp_t e);
// The type of e as its kind's checker gives it.
type_t Omb_Tcexp_tcExpNoInst(Tenv *te, type_t *topt, exp_t e);
// Rewrites the checked call e into alias declarations around copy, its
// unchecked copy, for the argument positions given in increasing order;
// false (e unchanged) when an alias was refused.
bool Omb_Tcexp_insert_alias_stmts(Tenv *te, exp_t e, exp_t copy, list_t<int> positions);

// ---------------------------------------------------------------------------
// What statements, patterns and declarations ask of expressions

// Reports a no-alias value of type t taken from e when e is not a unique path.
void Omb_Tcexp_check_consume(seg_t loc, list_t<Omb_Absyn_qualbnd_t> bnds, type_t t, exp_t e);
// A pointer of fresh unification variables (qualifier empty, no location) with
// a fresh alias-qualifier variable bounded by the restricted qualifier.
PtrInfo Omb_Tcexp_fresh_pointer_type(Tenv *te);
// Rewrites the brace initialiser e into an array, anonymous struct or aggregate expression.
void Omb_Tcexp_resolve_unresolved_mem(seg_t loc, type_t *topt, exp_t e, Omb_Absyn_dexps_t des);
// Checks the condition e of the construct that words names and coerces it to a truth value.
void Omb_Tcexp_tcTest(Tenv *te, exp_t e, string_t words);
// The element count of a wide-string constant.
int Omb_Tcexp_wchar_numelts(string_t s);
// Reports a write to the checked l-value e that is not allowed.
void Omb_Tcexp_check_writable(Tenv *te, exp_t e);

// ---------------------------------------------------------------------------
// Effect parameters of an instantiated callee

// Gives the effect parameters of orig fresh effects from those of inst; the pairs of orig it changed, latest first.
list_t<Omb_Core_pair<tvar_t, type_t> *> Omb_Tcexp_fresh_effect_evars(Tenv *te, Omb_Tcutil_inst_t orig,
                                                                     Omb_Tcutil_inst_t inst);
// Unifies each effect parameter that has collected effects with their join;
// true when some had and all unified.
bool Omb_Tcexp_inst_with_joineff(Omb_Tcutil_inst_t inst, hashtable_t<tvar_t, list_t<type_t>> table);

// ---------------------------------------------------------------------------
// Functions that throw nothing

// Whether a value of type t, or of the checked e, can only be a function that throws nothing.
int Omb_Tcexp_ensure_typqual_nothrow(type_t t);
int Omb_Tcexp_ensure_nothrow_initializer(exp_t e);
