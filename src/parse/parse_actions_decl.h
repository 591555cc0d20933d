// Declaration actions: the builders behind the grammar actions of translation units, declarations, declarators, pointers and parameters.
#pragma once

#include "atts.h"
#include "flags.h"
#include "kinds.h"
#include "lex.h"
#include "list.h"
#include "parse.h"
#include "parse_decl.h"
#include "position.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Locations and small values

// The segment where the text covered by a stack entry starts.
inline seg_t Omb_ParseActionsDecl_seg(const YYLTYPE &l) { return Omb_Position_loc_to_seg(l.first_line); }

// A new heap name holding s.
var_t Omb_ParseActionsDecl_var(string_t s);
// A new name in the relative namespace with no path.
qvar_t Omb_ParseActionsDecl_rel_qvar(var_t v);
// The declarator of an unnamed struct field: the empty name, no location, no modifiers.
declarator_t Omb_ParseActionsDecl_unnamed_declarator();
// A new variant V of the parser's records (modifiers, pointer qualifiers) in region r.
template <class V, class... A>
V *Omb_ParseActionsDecl_rmk(region_t r, A &&...fields) {
  return new (Omb_Region_malloc(r, sizeof(V))) V{{V::tag_value}, std::forward<A>(fields)...};
}
// A list cell in region r.
template <class T>
list_t<T> Omb_ParseActionsDecl_rcons(region_t r, T hd, list_t<T> tl) {
  return Omb_rnew<Omb_List_List<T>>(r, hd, tl);
}
// A heap list cell.
template <class T>
list_t<T> Omb_ParseActionsDecl_cons(T hd, list_t<T> tl) {
  return Omb_new<Omb_List_List<T>>(hd, tl);
}
// A declaration of raw declaration r at loc, put in front of rest.
list_t<decl_t> Omb_ParseActionsDecl_decl_before(raw_decl_t r, seg_t loc, list_t<decl_t> rest);

// ---------------------------------------------------------------------------
// Translation units

// An extern "C" (flag false) or extern "C include" (flag true) block in
// front of rest; loc is the block's location, hide_loc the start of its hide list.
list_t<decl_t> Omb_ParseActionsDecl_extern_c_block(bool include, list_t<decl_t> inner, list_t<decl_t> overrides,
                                                   Omb_Core_pair<list_t<Omb_Absyn_export_t>, seg_t> *exports,
                                                   list_t<qvar_t> hides, list_t<decl_t> rest, seg_t loc,
                                                   seg_t hide_loc);
// The flag of an extern "C" opener: true for "C include"; any other text than
// "C" or "C include" is reported at loc and counts as "C include".
bool Omb_ParseActionsDecl_extern_c_kind(string_t s, seg_t loc);
// The lexer leaves the extern "C" mode of a block at its closing brace.
void Omb_ParseActionsDecl_end_extern_c();
// The scope and value of a region declaration: the type variable named tvname
// (checked at tvloc), the handle variable of that region named name at varloc.
decl_t Omb_ParseActionsDecl_region_decl(string_t tvname, seg_t tvloc, string_t name, seg_t varloc,
                                        exp_opt_t open_exp, seg_t loc);
// The variables of let x, y, ...; each of a fresh wildcard type.
decl_t Omb_ParseActionsDecl_letv_decl(list_t<var_t> ids, seg_t loc);

// ---------------------------------------------------------------------------
// Declarations

// A type specifier of a declaration type (a struct, union, enum or datatype with its body).
type_specifier_t Omb_ParseActionsDecl_typedecl_spec(raw_type_decl_t r, seg_t loc);
// The fields of a struct or union body: the groups (the last declaration
// first) joined in source order, with tag uses rewritten.
list_t<aggrfield_t> Omb_ParseActionsDecl_struct_fields(list_t<list_t<aggrfield_t>> groups);
// The fields of one struct declaration.
list_t<aggrfield_t> Omb_ParseActionsDecl_struct_declaration(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> sql,
                                                            list_t<Omb_Parse_init_declarator_t *> sds_rev, seg_t loc);

// ---------------------------------------------------------------------------
// Declarators and pointers

// The modifiers of one pointer star.
list_t<type_modifier_t> Omb_ParseActionsDecl_one_pointer(region_t r, Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *nb,
                                                         pointer_quals_t pqs, seg_t pqs_loc, type_t eff, seg_t eff_loc,
                                                         attributes_t atts, seg_t atts_loc, tqual_t tq);
// The nullability and bound of a '*', '@' or '?' pointer token at loc.
Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *Omb_ParseActionsDecl_star(seg_t loc, ptrbound_t bound);
Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *Omb_ParseActionsDecl_at(seg_t loc, ptrbound_t bound);
Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *Omb_ParseActionsDecl_question(seg_t loc);
// The bound of a pointer written without one.
ptrbound_t Omb_ParseActionsDecl_default_bound();
// A declarator with the function modifier of a typed parameter list in front.
declarator_t Omb_ParseActionsDecl_typed_fn(region_t r, declarator_t d, Omb_Parse_ParamList *ps, Omb_Parse_Clauses cl);
// A declarator with the type parameters of a written list (the last first) in front.
declarator_t Omb_ParseActionsDecl_type_params(region_t r, declarator_t d, types_t ts_rev, seg_t lt_loc, seg_t loc);
// A declarator with modifier m in front.
declarator_t Omb_ParseActionsDecl_push(region_t r, declarator_t d, type_modifier_t m);

// ---------------------------------------------------------------------------
// Parameters, effects and type variables

// Reports at loc that name is no effect constraint unless it is "single".
void Omb_Parse_check_single_constraint(seg_t loc, string_t name);
// A parameter record; the list of parameters is the last first.
Omb_Parse_ParamList *Omb_ParseActionsDecl_params(list_t<Omb_Absyn_funarg_t> args_rev, bool c_varargs,
                                                 vararg_info_t vai, type_opt_t eff,
                                                 Omb_Core_pair<list_t<effconstr_t>, list_t<Omb_Absyn_qualbnd_t>> *ecqb);
// The variadic parameter of "..." with its inject flag.
vararg_info_t Omb_ParseActionsDecl_vararg(bool inject, Omb_Absyn_funarg_t p);
// The flag of optional_inject: always set; a word other than "inject" is reported.
bool Omb_ParseActionsDecl_inject(string_t s, seg_t loc);
// The three forms of a parameter declaration: with a declarator, bare, with an abstract declarator.
Omb_Absyn_funarg_t Omb_ParseActionsDecl_param(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> sql,
                                              seg_t sql_loc, declarator_t d, seg_t d_loc);
Omb_Absyn_funarg_t Omb_ParseActionsDecl_param_bare(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> sql,
                                                   seg_t sql_loc);
Omb_Absyn_funarg_t Omb_ParseActionsDecl_param_abstract(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> sql,
                                                       seg_t sql_loc, abstractdeclarator_t ad);
