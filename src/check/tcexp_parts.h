// Expression checking, private: the checkers of the expression forms and their helpers, shared by the tcexp*.cpp files.
#pragma once

#include <utility>

#include "tcexp.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Entry points beside the public ones

// The type of e with function types expanded and polymorphic values instantiated.
type_t Omb_Tcexp_tcExpNoPromote(Tenv *te, type_t *topt, exp_t e);
// The type t of e with a function type expanded to a pointer to the function,
// in the region where the function's frame lives.
type_t Omb_Tcexp_expand_function(exp_t e, type_t t);

// ---------------------------------------------------------------------------
// Errors: the message is a sequence of typed pieces joined without blanks.

// Reports the message at loc; the type of the erroneous expression: the
// expected one, else a fresh wildcard over the type variables in scope.
type_t Omb_Tcexp_expr_err(Tenv *te, seg_t loc, type_t *topt, Omb_Warn_args msg);
// Reports the message at loc and explains the last unification failure.
void Omb_Tcexp_err_and_explain(seg_t loc, Omb_Warn_args msg);

template <class... A>
type_t Omb_Tcexp_expr_err(Tenv *te, seg_t loc, type_t *topt, A &&...pieces) {
  Omb_Warn_detail::wargs_holder<A...> h(std::forward<A>(pieces)...);
  return Omb_Tcexp_expr_err(te, loc, topt, h.view());
}
template <class... A>
void Omb_Tcexp_err_and_explain(seg_t loc, A &&...pieces) {
  Omb_Warn_detail::wargs_holder<A...> h(std::forward<A>(pieces)...);
  Omb_Tcexp_err_and_explain(loc, h.view());
}

// ---------------------------------------------------------------------------
// Constants, variables, tests and brace initialisers

// A pointer of fresh unification variables (qualifier empty, no location) with
// the given alias qualifier (Omb_Tcexp_fresh_pointer_type gives it a fresh one).
PtrInfo Omb_Tcexp_fresh_pointer_type_with_aqual(Tenv *te, aqualtype_t aqual);
// Warns about a plain assignment used as a condition (aggressive warnings only).
void Omb_Tcexp_check_contains_assign(exp_t e);
// The type of the constant *c stored in e; may replace it by a narrower one or by NULL.
type_t Omb_Tcexp_tcConst(Tenv *te, seg_t loc, type_t *topt, cnst_t *c, exp_t e);
// The type of the variable expression e whose binding is *b.
type_t Omb_Tcexp_tcVar(Tenv *te, seg_t loc, type_t *topt, exp_t e, binding_t *b);

// ---------------------------------------------------------------------------
// Primitive operators (operands are checked before the unary and binary checkers run)

type_t Omb_Tcexp_tcPrimop(Tenv *te, seg_t loc, type_t *topt, primop_t *p, list_t<exp_t> es);
type_t Omb_Tcexp_tcUnPrimop(Tenv *te, seg_t loc, type_t *topt, primop_t p, exp_t e);
// May turn *p into its unsigned form.
type_t Omb_Tcexp_tcBinPrimop(Tenv *te, seg_t loc, type_t *topt, primop_t *p, exp_t e1, exp_t e2);
type_t Omb_Tcexp_tcArithBinop(Tenv *te, exp_t e1, exp_t e2, int (*pred)(exp_t));
// The common arithmetic type of two operands; each operand of another type is cast to it.
type_t Omb_Tcexp_arith_convert(Tenv *te, exp_t e1, exp_t e2);
type_t Omb_Tcexp_tcPlus(Tenv *te, exp_t e1, exp_t e2);
type_t Omb_Tcexp_tcMinus(Tenv *te, type_t *topt, exp_t e1, exp_t e2);
type_t Omb_Tcexp_tcCmpBinop(Tenv *te, seg_t loc, exp_t e1, exp_t e2);
// The autoreleased flag of a pointer type; the false type for any other type.
booltype_t Omb_Tcexp_relqual(type_t t);

// ---------------------------------------------------------------------------
// Writability, increments, conditionals, logical operators, assignments and sequences

// Whether a value of type t may be overwritten whole; the reason is reported at loc.
bool Omb_Tcexp_check_writable_aggr(seg_t loc, type_t t);
type_t Omb_Tcexp_tcIncrement(Tenv *te, seg_t loc, type_t *topt, exp_t e, incrementor_t inc);
type_t Omb_Tcexp_tcConditional(Tenv *te, seg_t loc, type_t *topt, exp_t e1, exp_t e2, exp_t e3);
type_t Omb_Tcexp_tcAnd(Tenv *te, seg_t loc, exp_t e1, exp_t e2);
type_t Omb_Tcexp_tcOr(Tenv *te, seg_t loc, exp_t e1, exp_t e2);
// op is the operator cell of a compound assignment, NULL for a plain one.
type_t Omb_Tcexp_tcAssignOp(Tenv *te, seg_t loc, type_t *topt, exp_t e1, opt_t<primop_t> op, exp_t e2);
type_t Omb_Tcexp_tcSeqExp(Tenv *te, seg_t loc, type_t *topt, exp_t e1, exp_t e2);

// ---------------------------------------------------------------------------
// Calls, instantiation and throw

// The unchecked copy of a call from which the call is checked again when
// some of its arguments are passed through alias variables. The function is
// copied before it is checked; the whole call, from that copy and copies of
// the arguments, only once the callee's type shows that a parameter can take
// an alias, since a copy per call of a deep nest of calls costs the square of
// its depth. failed is set when the call cannot be copied (it holds a
// statement expression); it is then not aliased.
struct Omb_Tcexp_CallCopy {
  exp_t f;     // the copy of the function, or NULL
  exp_t call;  // the copy of the whole call, or NULL
  bool failed;
};

// *alias_args receives the positions of the arguments to pass through alias
// variables, the highest first; copy->call is made whenever it can be.
type_t Omb_Tcexp_tcFnCall(Tenv *te, seg_t loc, type_t *topt, exp_t call, exp_t f, list_t<exp_t> args,
                          vararg_call_info_t *vai, list_t<int> *alias_args, Omb_Tcexp_CallCopy *copy);
type_t Omb_Tcexp_tcThrow(Tenv *te, seg_t loc, type_t *topt, exp_t e);
type_t Omb_Tcexp_doInstantiate(Tenv *te, seg_t loc, type_t *topt, exp_t e, types_t ts);
type_t Omb_Tcexp_tcInstantiate(Tenv *te, seg_t loc, type_t *topt, exp_t e, types_t ts);
// Reports, at loc, each alias-qualifier bound of a callee or aggregate that does not hold.
void Omb_Tcexp_check_all_aqual_bounds(seg_t loc, Tenv *te, list_t<Omb_Absyn_qualbnd_t> bnds);
// The walk that puts argument variables in place of parameters in a copied
// clause: false where e was replaced (its parts are not walked).
bool Omb_Tcexp_substitute_vars_exp(list_t<Omb_Core_pair<vardecl_t, exp_t> *> *pairs, exp_t e);
bool Omb_Tcexp_substitute_vars_stmt(list_t<Omb_Core_pair<vardecl_t, exp_t> *> *pairs, stmt_t s);

// ---------------------------------------------------------------------------
// Variadic arguments injected into a datatype

// Raised to stop a type walk at its first unsolved unification variable.
OMB_EXN_NOPAYLOAD(Omb_Tcexp_Found_evar, "Found_evar");

// Chooses a constructor of the datatype vt points to for each argument and
// records the choices in vci; errors are reported at loc. The arguments are
// already checked when a format attribute checked them.
void Omb_Tcexp_check_injected_varargs(Tenv *te, seg_t loc, type_t vt, list_t<exp_t> args, bool format_checked,
                                      vararg_call_info_t vci);
// The constructor of one argument whose type, under inst, fits a (perhaps
// cast to it); NULL after an error that names the datatype d.
datatypefield_t Omb_Tcexp_tcInjection(Tenv *te, exp_t a, type_t d, Omb_Tcutil_inst_t inst,
                                      list_t<datatypefield_t> fields);
// Raises Omb_Tcexp_Found_evar at an unsolved unification variable; true otherwise.
bool Omb_Tcexp_contains_free_evar(void *env, type_t t);

// ---------------------------------------------------------------------------
// Format arguments

// The argument types a format string requires (the getters of formatstr.h).
using Omb_Tcexp_format_getter_t = list_t<type_t> (*)(Tenv *te, string_t s, bool is_C_call, seg_t loc);
// Checks the arguments from position pos on (args NULL when none are checked)
// against a literal format fmt; alias coercions add their positions.
void Omb_Tcexp_check_format_args(Tenv *te, exp_t fmt, opt_t<list_t<exp_t>> args, int pos, list_t<int> *alias_args,
                                 bool is_C_call, Omb_Tcexp_format_getter_t getter);

// ---------------------------------------------------------------------------
// Casts, address-of, sizeof and offsetof

type_t Omb_Tcexp_tcCast(Tenv *te, seg_t loc, type_t *topt, type_t t, exp_t e, coercion_kind_t *c);
type_t Omb_Tcexp_tcAddress(Tenv *te, seg_t loc, exp_t e0, type_t *topt, exp_t e);
type_t Omb_Tcexp_tcSizeof(Tenv *te, seg_t loc, type_t *topt, type_t t);
// The bit-field that a member access names, or NULL: it has no address, size or offset in C.
aggrfield_t Omb_Tcexp_bitfield_of(exp_t e);
// A bit-field narrower than int reads as an int in C's integer promotions,
// whatever its declared type: an operand e that is one is cast to int.
void Omb_Tcexp_promote_bitfield(exp_t e);
// The register variable in whose storage the place e lies, or NULL: it has no address in C.
vardecl_t Omb_Tcexp_register_root(exp_t e);
type_t Omb_Tcexp_tcOffsetof(Tenv *te, seg_t loc, type_t *topt, type_t t, list_t<offsetof_field_t> fs);
// The type of field f when it is named n, else NULL.
type_t Omb_Tcexp_structfield_type(var_t n, aggrfield_t f);

// ---------------------------------------------------------------------------
// Dereference, member access and subscript

type_t Omb_Tcexp_tcDeref(Tenv *te, seg_t loc, type_t *topt, exp_t e0, exp_t e);
type_t Omb_Tcexp_tcAggrMember(Tenv *te, seg_t loc, type_t *topt, exp_t e, var_t f, bool *is_tagged, bool *is_read);
type_t Omb_Tcexp_tcAggrArrow(Tenv *te, seg_t loc, type_t *topt, exp_t e, var_t f, bool *is_tagged, bool *is_read);
// Shared by the two member accesses: t is the aggregate's type.
type_t Omb_Tcexp_tcAggrMember2(Tenv *te, seg_t loc, type_t *topt, type_t t, var_t f, bool *is_tagged, bool *is_read);
// A tuple subscript rewrites e0 into a member access.
type_t Omb_Tcexp_tcSubscript(Tenv *te, seg_t loc, type_t *topt, exp_t e0, exp_t e1, exp_t e2);

// ---------------------------------------------------------------------------
// Aggregates, arrays and comprehensions

type_t Omb_Tcexp_tcCompoundLit(Tenv *te, seg_t loc, exp_t e, type_t *topt, Omb_Absyn_funarg_t info,
                               Omb_Absyn_dexps_t des);
// elt_topt and elt_tqopt point into the expected array type, or are NULL.
type_t Omb_Tcexp_tcArray(Tenv *te, seg_t loc, type_t *elt_topt, tqual_t *elt_tqopt, bool zero_term,
                         Omb_Absyn_dexps_t des);
// The element type, element qualifier and zero-termination of an expected
// pointer or array type, each in a fresh cell; NULL cells for anything else.
struct Omb_Tcexp_EltAtts {
  opt_t<type_t> elt_type;
  opt_t<tqual_t> elt_tq;
  opt_t<type_t> zero_term;
};
Omb_Tcexp_EltAtts Omb_Tcexp_ptrEltAtts(type_t *topt);
// *zero_term is set when the expected type makes the array zero-terminated.
type_t Omb_Tcexp_tcComprehension(Tenv *te, seg_t loc, type_t *topt, vardecl_t vd, exp_t bound, exp_t body,
                                 bool *zero_term);
type_t Omb_Tcexp_tcComprehensionNoinit(Tenv *te, seg_t loc, type_t *topt, exp_t bound, type_t t, bool *zero_term);
type_t Omb_Tcexp_tcAggregate(Tenv *te, seg_t loc, type_t *topt, qvar_t *tn, types_t *ts, Omb_Absyn_dexps_t des,
                             aggrdecl_t *ad);
type_t Omb_Tcexp_tcAnonStruct(Tenv *te, seg_t loc, type_t *topt, exp_t e, type_opt_t *t, bool is_tuple,
                              Omb_Absyn_dexps_t des);
type_t Omb_Tcexp_tcDatatype(Tenv *te, seg_t loc, type_t *topt, exp_t e, list_t<exp_t> es, datatypedecl_t tud,
                            datatypefield_t tuf);

// ---------------------------------------------------------------------------
// Allocation, swap, statement expressions, tag checks and assertions

// Whether t may be allocated uninitialised (or zeroed, when allow is set);
// an expected pointer's element type is unified with t before the second try.
int Omb_Tcexp_check_malloc_type(int allow, seg_t loc, type_t *topt, type_t t);
// The region of an allocation without a region handle: the heap.
type_t Omb_Tcexp_mallocRgn(type_t rgn);
type_t Omb_Tcexp_tcMalloc(Tenv *te, seg_t loc, type_t *topt, exp_opt_t *rgn, exp_opt_t *aqual, opt_t<type_t> *elt_type,
                          exp_t *num_elts, malloc_kind_t *mknd, bool *fat_result);
type_t Omb_Tcexp_tcSwap(Tenv *te, seg_t loc, type_t *topt, exp_t e1, exp_t e2);
type_t Omb_Tcexp_tcStmtExp(Tenv *te, seg_t loc, type_t *topt, stmt_t s);
type_t Omb_Tcexp_tcTagcheck(Tenv *te, seg_t loc, type_t *topt, exp_t e, var_t f);
type_t Omb_Tcexp_tcAssert(Tenv *te, seg_t loc, exp_t e, bool static_flag);
type_t Omb_Tcexp_tcNew(Tenv *te, seg_t loc, type_t *topt, exp_opt_t *rgn, exp_opt_t *aqual, exp_t e0, exp_t e1);
