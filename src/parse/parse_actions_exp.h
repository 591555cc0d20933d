// Parser actions of expressions, statements, patterns, type names and constraint files: the builders their grammar rules share.
#pragma once

#include "lexing.h"
#include "list.h"
#include "parse.h"
#include "parse_decl.h"
#include "position.h"
#include "solverif.h"

// ---------------------------------------------------------------------------
// Patterns

// The expression a pattern stands for when an operator joins it with an
// expression; a pattern that has no such form is reported and gives NULL.
exp_t Omb_Parse_pat2exp(pat_t p);

// The pattern of a constant in a case label, at the constant's own location;
// a constant that cannot be a pattern is reported at loc and kept as an
// expression pattern, so parsing goes on.
pat_t Omb_ParseActionsExp_constant_pat(exp_t e, seg_t loc);

// A variable bound by a pattern: a local name of type t declared at loc.
vardecl_t Omb_ParseActionsExp_pat_vardecl(seg_t loc, string_t name, type_t t);

// Reports msg at loc unless word is want (the "as" of x as p, the "alias" of alias <`r> t x).
void Omb_ParseActionsExp_expect_word(string_t word, const char *want, seg_t loc, const char *msg);

// The alias pattern alias <`r> t x: the variable's name, the written type
// and the location of the pattern's first symbol.
pat_t Omb_ParseActionsExp_alias_pat(string_t tvname, type_t t, string_t x, seg_t loc);

// The tag pattern x<`i> (tvname non-null) or x<_> (tvname null).
pat_t Omb_ParseActionsExp_tagint_pat(string_t x, string_t tvname, seg_t loc, seg_t tvloc);

// ---------------------------------------------------------------------------
// Expressions

// A new Malloc_e at loc; elt is the element type of the calloc forms or NULL.
exp_t Omb_ParseActionsExp_malloc_exp(malloc_kind_t kind, exp_opt_t rgn, exp_opt_t aqual, type_opt_t elt, exp_t num,
                           bool inline_call, seg_t loc);

// The float kind of a floating constant's text: its last character 'f' or
// 'F' gives 0 (float), 'l' or 'L' gives 2 (long double), anything else 1.
int Omb_ParseActionsExp_float_kind(string_t text);

// ---------------------------------------------------------------------------
// Statements

// A switch or catch clause with no pattern variables, in front of rest.
list_t<switch_clause_t> Omb_ParseActionsExp_clause(pat_t p, exp_opt_t where, stmt_t body, seg_t loc,
                                         list_t<switch_clause_t> rest);

// ---------------------------------------------------------------------------
// Constraint files

// The composite constraint of operator 'A' (and), 'V' (or) or '!' (not, c2 ignored).
constraint_t Omb_Parse_composite_constraint(Omb_Parse_ConstraintOps op, constraint_t c1, constraint_t c2);
// The comparison constraint of operator '=' or '<'.
constraint_t Omb_Parse_comparison_constraint(Omb_Parse_ConstraintOps op, type_t t1, type_t t2);

// ---------------------------------------------------------------------------
// Small builders the actions share

// The segment of a location's start offset.
inline seg_t Omb_ParseActionsExp_seg(const YYLTYPE &l) { return Omb_Position_loc_to_seg(l.first_line); }

// A new heap box holding the name.
inline var_t Omb_ParseActionsExp_box(string_t s) { return Omb_new<string_t>(s); }

// A name relative to the current namespace (empty path).
inline qvar_t Omb_ParseActionsExp_rel_qvar(string_t s) {
  return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(nullptr), Omb_ParseActionsExp_box(s));
}

// A new heap cell holding hd in front of tl.
template <class T>
list_t<T> Omb_ParseActionsExp_cons(T hd, list_t<T> tl) {
  return Omb_new<Omb_List_List<T>>(hd, tl);
}
// A new cell in the parser region r.
template <class T>
list_t<T> Omb_ParseActionsExp_rcons(region_t r, T hd, list_t<T> tl) {
  return Omb_rnew<Omb_List_List<T>>(r, hd, tl);
}

// A new variant V of a tree family in the parser region r.
template <class V, class... A>
V *Omb_ParseActionsExp_rmk(region_t r, A &&...fields) {
  return new (Omb_Region_malloc(r, sizeof(V))) V{{V::tag_value}, std::forward<A>(fields)...};
}

// A FieldName designator holding a new box of the name.
inline designator_t Omb_ParseActionsExp_field_designator(string_t s) {
  return Omb_Absyn_mk<Omb_Absyn_FieldName>(Omb_ParseActionsExp_box(s));
}

// A new FieldName designator naming tuple field i ("f" and the decimal i).
// Small indexes share the name of the tuple-field table; a large one gets a
// name of its own, so that a huge index written in an offsetof cannot make
// the shared table grow to it.
designator_t Omb_ParseActionsExp_tuple_field(unsigned i);

// The Function_mod (parser region) of a parameter list and its clauses.
type_modifier_t Omb_ParseActionsExp_function_mod(region_t r, Omb_Parse_ParamList *ps, Omb_Parse_Clauses cl);

// The type variables of a list of VarTypes, in order; anything else aborts at loc.
list_t<tvar_t> Omb_ParseActionsExp_typs2tvars(seg_t loc, types_t ts);
