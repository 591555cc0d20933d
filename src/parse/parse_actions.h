// Parser actions: the builders behind the grammar's rule actions, shared by translation units, declarations, declarators, parameters, patterns, expressions, statements and constraint files.
#pragma once

#include "atts.h"
#include "flags.h"
#include "kinds.h"
#include "lex.h"
#include "lexing.h"
#include "list.h"
#include "parse.h"
#include "parse_decl.h"
#include "position.h"
#include "solverif.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Locations and small values

// The segment where the text covered by a stack entry starts.
inline seg_t Omb_Parse_seg(const YYLTYPE &l) { return Omb_Position_loc_to_seg(l.first_line); }

// A new name in the relative namespace with no path.
qvar_t Omb_Parse_rel_qvar(var_t v);
// The box of an identifier's text as the lexer gives it. No one changes a
// name through its box, so the uses of one name met close together share a
// box: a small table by the address of the text, of which the lexer keeps one
// copy per name, remembers the last box made for it.
var_t Omb_Parse_name(string_t s);
// Forgets the boxes remembered, before each file.
void Omb_Parse_names_reset();
// The declarator of an unnamed struct field: the empty name, no location, no modifiers.
declarator_t Omb_Parse_unnamed_declarator();
// A declaration of raw declaration r at loc, put in front of rest.
list_t<decl_t> Omb_Parse_decl_before(raw_decl_t r, seg_t loc, list_t<decl_t> rest);

// ---------------------------------------------------------------------------
// Translation units

// An extern "C" (flag false) or extern "C include" (flag true) block in
// front of rest; loc is the block's location, hide_loc the start of its hide list.
list_t<decl_t> Omb_Parse_extern_c_block(bool include, list_t<decl_t> inner, list_t<decl_t> overrides,
                                        Omb_Core_pair<list_t<Omb_Absyn_export_t>, seg_t> *exports, list_t<qvar_t> hides,
                                        list_t<decl_t> rest, seg_t loc, seg_t hide_loc);
// The flag of an extern "C" opener: true for "C include"; any other text than
// "C" or "C include" is reported at loc and counts as "C include".
bool Omb_Parse_extern_c_kind(string_t s, seg_t loc);
// The lexer leaves the extern "C" mode of a block at its closing brace.
void Omb_Parse_end_extern_c();
// The scope and value of a region declaration: the type variable named tvname
// (checked at tvloc), the handle variable of that region named name at varloc.
decl_t Omb_Parse_region_decl(string_t tvname, seg_t tvloc, string_t name, seg_t varloc, exp_opt_t open_exp, seg_t loc);
// The variables of let x, y, ...; each of a fresh wildcard type.
decl_t Omb_Parse_letv_decl(list_t<var_t> ids, seg_t loc);

// ---------------------------------------------------------------------------
// Declarations

// A type specifier of a declaration type (a struct, union, enum or datatype with its body).
type_specifier_t Omb_Parse_typedecl_spec(raw_type_decl_t r, seg_t loc);
// The fields of a struct or union body: the groups (the last declaration
// first) joined in source order, with tag uses rewritten.
list_t<aggrfield_t> Omb_Parse_struct_fields(list_t<list_t<aggrfield_t>> groups);
// The fields of one struct declaration.
list_t<aggrfield_t> Omb_Parse_struct_declaration(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> sql,
                                                 list_t<Omb_Parse_init_declarator_t *> sds_rev, seg_t loc);

// ---------------------------------------------------------------------------
// Declarators and pointers

// The modifiers of one pointer star.
list_t<type_modifier_t> Omb_Parse_one_pointer(region_t r, Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *nb,
                                              pointer_quals_t pqs, seg_t pqs_loc, type_t eff, seg_t eff_loc,
                                              attributes_t atts, seg_t atts_loc, tqual_t tq);
// The nullability and bound of a '*', '@' or '?' pointer token at loc.
Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *Omb_Parse_star(seg_t loc, ptrbound_t bound);
Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *Omb_Parse_at(seg_t loc, ptrbound_t bound);
Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *Omb_Parse_question(seg_t loc);
// The bound of a pointer written without one.
ptrbound_t Omb_Parse_default_bound();
// A declarator with the function modifier of a typed parameter list in front.
declarator_t Omb_Parse_typed_fn(region_t r, declarator_t d, Omb_Parse_ParamList *ps, Omb_Parse_Clauses cl);
// A declarator with the type parameters of a written list (the last first) in front.
declarator_t Omb_Parse_type_params(region_t r, declarator_t d, types_t ts_rev, seg_t lt_loc, seg_t loc);
// A declarator with modifier m in front.
declarator_t Omb_Parse_push(region_t r, declarator_t d, type_modifier_t m);

// ---------------------------------------------------------------------------
// Parameters, effects and type variables

// Reports at loc that name is no effect constraint unless it is "single".
void Omb_Parse_check_single_constraint(seg_t loc, string_t name);
// A parameter record; the list of parameters is the last first.
Omb_Parse_ParamList *Omb_Parse_params(list_t<Omb_Absyn_funarg_t> args_rev, bool c_varargs, vararg_info_t vai,
                                      type_opt_t eff,
                                      Omb_Core_pair<list_t<effconstr_t>, list_t<Omb_Absyn_qualbnd_t>> *ecqb);
// The variadic parameter of "..." with its inject flag.
vararg_info_t Omb_Parse_vararg(bool inject, Omb_Absyn_funarg_t p);
// The flag of optional_inject: always set; a word other than "inject" is reported.
bool Omb_Parse_inject(string_t s, seg_t loc);
// The three forms of a parameter declaration: with a declarator, bare, with an abstract declarator.
Omb_Absyn_funarg_t Omb_Parse_param(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> sql, seg_t sql_loc,
                                   declarator_t d, seg_t d_loc);
Omb_Absyn_funarg_t Omb_Parse_param_bare(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> sql, seg_t sql_loc);
Omb_Absyn_funarg_t Omb_Parse_param_abstract(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> sql, seg_t sql_loc,
                                            abstractdeclarator_t ad);

// ---------------------------------------------------------------------------
// Expressions

// The deepest an expression's binary operators (arithmetic, comparison,
// logical, comma and subscript) may nest: a chain such as 1+1+...+1 nests
// one level per operator. Far beyond any written program, and checked as
// the parse goes, before a tree too deep to lay out or walk costs gigabytes.
constexpr int Omb_Parse_max_operator_depth = 50000;
// e, a binary operator's expression just built, after its nesting depth is
// noted; past the limit the parse is aborted with "expression too long".
exp_t Omb_Parse_chain(exp_t e);
// Forgets the depths noted, before each file.
void Omb_Parse_chain_reset();

// ---------------------------------------------------------------------------
// Patterns

// The expression a pattern stands for when an operator joins it with an
// expression; a pattern that has no such form is reported and gives NULL.
exp_t Omb_Parse_pat2exp(pat_t p);

// The pattern of a constant in a case label, at the constant's own location;
// a constant that cannot be a pattern is reported at loc and kept as an
// expression pattern, so parsing goes on.
pat_t Omb_Parse_constant_pat(exp_t e, seg_t loc);

// A local variable (bound by a pattern, or a region handle) of type t declared at loc.
vardecl_t Omb_Parse_local_vardecl(seg_t loc, string_t name, type_t t);

// Reports msg at loc unless word is want (the "as" of x as p, the "alias" of alias <`r> t x).
void Omb_Parse_expect_word(string_t word, const char *want, seg_t loc, const char *msg);

// The alias pattern alias <`r> t x: the variable's name, the written type
// and the location of the pattern's first symbol.
pat_t Omb_Parse_alias_pat(string_t tvname, type_t t, string_t x, seg_t loc);

// The tag pattern x<`i> (tvname non-null) or x<_> (tvname null).
pat_t Omb_Parse_tagint_pat(string_t x, string_t tvname, seg_t loc, seg_t tvloc);

// ---------------------------------------------------------------------------
// Expressions

// A new Malloc_e at loc; elt is the element type of the calloc forms or NULL.
exp_t Omb_Parse_malloc_exp(malloc_kind_t kind, exp_opt_t rgn, exp_opt_t aqual, type_opt_t elt, exp_t num,
                           bool inline_call, seg_t loc);

// The float kind of a floating constant's text: its last character 'f' or
// 'F' gives 0 (float), 'l' or 'L' gives 2 (long double), anything else 1.
int Omb_Parse_float_kind(string_t text);

// ---------------------------------------------------------------------------
// Statements

// A switch or catch clause with no pattern variables, in front of rest.
list_t<switch_clause_t> Omb_Parse_clause(pat_t p, exp_opt_t where, stmt_t body, seg_t loc,
                                         list_t<switch_clause_t> rest);

// ---------------------------------------------------------------------------
// Constraint files

// The composite constraint of operator 'A' (and), 'V' (or) or '!' (not, c2 ignored).
constraint_t Omb_Parse_composite_constraint(Omb_Parse_ConstraintOps op, constraint_t c1, constraint_t c2);
// The comparison constraint of operator '=' or '<'.
constraint_t Omb_Parse_comparison_constraint(Omb_Parse_ConstraintOps op, type_t t1, type_t t2);

// ---------------------------------------------------------------------------
// Designators and function modifiers

// A FieldName designator holding the box of the name.
inline designator_t Omb_Parse_field_designator(string_t s) {
  return Omb_Absyn_mk<Omb_Absyn_FieldName>(Omb_Parse_name(s));
}

// A new FieldName designator naming tuple field i ("f" and the decimal i).
// Small indexes share the name of the tuple-field table; a large one gets a
// name of its own, so that a huge index written in an offsetof cannot make
// the shared table grow to it.
designator_t Omb_Parse_tuple_field(unsigned i);

// The Function_mod (parser region) of a parameter list and its clauses.
type_modifier_t Omb_Parse_function_mod(region_t r, Omb_Parse_ParamList *ps, Omb_Parse_Clauses cl);
