// Parser helpers: type specifiers folded into types, declarators applied to base types, declarations, function definitions, type variables and argument tags.
#pragma once

#include "parse_tab.h"

// The records of specifiers, declarators and pointer qualifiers
// (type_specifier_t, storage_class_t, decl_spec_t, declarator_t,
// declarator_list_t, pointer_qual_t) are the parser's value records of
// parse_tab.h; the type modifiers are the printer's (absynpp.h), so that a
// declarator and a printed type share one representation.

// The parameter part of a function modifier: Untyped_params or Typed_params.
using fnparams_t = fn_params_t;

// What applying a declarator to a base type yields, per declarator.
struct Omb_Parse_DeclResult {
  seg_t varloc;  // the name's location
  qvar_t id;     // the declared name
  tqual_t tq;    // the qualifiers left on the outermost type
  type_t type;
  list_t<tvar_t> tvs;  // type parameters, normally empty
  attributes_t atts;   // the attributes that stay with the declaration
};
using Omb_Parse_decl_result_t = Omb_Parse_DeclResult *;

// What applying one modifier list yields.
struct Omb_Parse_Applied {
  tqual_t tq;
  type_t type;
  list_t<tvar_t> tvs;
  attributes_t atts;
};

// A flat list of declarators, as the declarations split theirs.
using Omb_Parse_declarators_t = Omb_Parse_FlatList<declarator_t> *;

// (bit width or null, requires clause or null) of a struct declarator.
using Omb_Parse_field_extra_t = Omb_Core_pair<exp_opt_t, exp_opt_t> *;
// A declarator result paired with its field extras, as struct bodies zip them.
using Omb_Parse_field_decl_t = Omb_Core_pair<Omb_Parse_decl_result_t, Omb_Parse_field_extra_t> *;

// A tag list: (name of a tag_t parameter or field, its type argument), the
// last declared first.
using Omb_Parse_tags_t = list_t<Omb_Core_pair<var_t, type_t> *>;

// A new variant V of a tagged family (type modifiers, parameter lists, pointer
// qualifiers) in region r: the parser's temporary records live in its region.
template <class V, class... A>
V *Omb_Parse_rmk(region_t r, A &&...fields) {
  return new (Omb_Region_malloc(r, sizeof(V))) V{{V::tag_value}, std::forward<A>(fields)...};
}

// ---------------------------------------------------------------------------
// The parser's abort

// Raised by Omb_Parse_parse_abort; ombdoc catches it around the parse and
// leaves the file undocumented.
OMB_EXN_NOPAYLOAD(Omb_Parse_Exit, "Exit");

// Reports msg as an error at loc and raises Omb_Parse_Exit.
[[noreturn]] void Omb_Parse_parse_abort(seg_t loc, string_t msg);

// ---------------------------------------------------------------------------
// Type specifiers

type_specifier_t Omb_Parse_empty_spec(seg_t loc);
type_specifier_t Omb_Parse_type_spec(type_t t, seg_t loc);
type_specifier_t Omb_Parse_signed_spec(seg_t loc);
type_specifier_t Omb_Parse_unsigned_spec(seg_t loc);
type_specifier_t Omb_Parse_short_spec(seg_t loc);
type_specifier_t Omb_Parse_long_spec(seg_t loc);
type_specifier_t Omb_Parse_complex_spec(seg_t loc);

// One specifier holding both; the result keeps s1's location.
type_specifier_t Omb_Parse_combine_specifiers(seg_t loc, type_specifier_t s1, type_specifier_t s2);
// The type a folded specifier denotes; diagnostics at loc.
type_t Omb_Parse_collapse_type_specifiers(type_specifier_t ts, seg_t loc);
type_t Omb_Parse_speclist2typ(type_specifier_t ts, seg_t loc);
// The type of a type name, warning about qualifiers that cannot apply.
type_t Omb_Parse_type_name_to_type(Omb_Absyn_funarg_t tn, seg_t loc);
// A new (qualifiers, type) pair of a (name, qualifiers, type) triple.
Omb_Absyn_tqtype_t Omb_Parse_get_tqual_typ(seg_t loc, Omb_Absyn_funarg_t tn);

// ---------------------------------------------------------------------------
// Declarators and type modifiers

// Reverses a flat list in place and returns its new first cell.
template <class T>
Omb_Parse_FlatList<T> *Omb_Parse_flat_imp_rev(Omb_Parse_FlatList<T> *x) {
  Omb_Parse_FlatList<T> *prev = nullptr;
  while (x != nullptr) {
    Omb_Parse_FlatList<T> *next = x->tl;
    x->tl = prev;
    prev = x;
    x = next;
  }
  return prev;
}

// The modifier of one pointer star, in region r.
type_modifier_t Omb_Parse_make_pointer_mod(region_t r, void *ptrloc, booltype_t nullable, ptrbound_t bound, type_t rgn,
                                           pointer_quals_t pqs, tqual_t tq);
// Threads the base type t through the modifiers.
Omb_Parse_Applied Omb_Parse_apply_tms(tqual_t tq, type_t t, attributes_t atts, list_t<type_modifier_t> tms);
// The result of every declarator, in order, in region r; the declarators
// after the first get copies of the base type.
list_t<Omb_Parse_decl_result_t> Omb_Parse_apply_tmss(region_t r, tqual_t tq, type_t t, Omb_Parse_declarators_t ds,
                                                     attributes_t atts);
// An array type decays to a non-null pointer (in a fresh region with the flag, else the heap).
type_t Omb_Parse_array2ptr(type_t t, bool fresh_rgn);

// ---------------------------------------------------------------------------
// Declarations

// The number of the next anonymous enum of the run.
extern int Omb_Parse_enum_counter;

list_t<decl_t> Omb_Parse_make_declarations(decl_spec_t ds, declarator_list_t ids, seg_t tqual_loc, seg_t loc);
// Splits the init-declarators into declarators (flat list in r), initializers and asm names (lists in r).
void Omb_Parse_decl_split(region_t r, declarator_list_t ds, Omb_Parse_declarators_t *decls, list_t<exp_opt_t> *inits,
                          list_t<exp_opt_t> *asms);
// One typedef declaration of a declarator result; the lexer learns the name.
decl_t Omb_Parse_v_typ_to_typedef(seg_t loc, Omb_Parse_decl_result_t r);

// Local declarations scoped over a statement, the first outermost.
stmt_t Omb_Parse_flatten_decl(decl_t d, stmt_t s);
stmt_t Omb_Parse_flatten_declarations(list_t<decl_t> ds, stmt_t s);

// A new name __anonymous_enum_N__ for an enum written without one.
qvar_t Omb_Parse_gensym_enum();
// A struct or union field of a declarator result and its width and requires clause.
aggrfield_t Omb_Parse_make_aggr_field(seg_t loc, Omb_Parse_field_decl_t fd);
// A 32-bit value of an integer or character constant (attribute arguments).
unsigned Omb_Parse_cnst2uint(seg_t loc, cnst_t c);
// The operands of a comma expression, or (e, null).
Omb_Core_pair<exp_t, exp_opt_t> Omb_Parse_split_seq(exp_t e);
// Conjunction of two optional clauses, and of two clause quadruples.
exp_opt_t Omb_Parse_join_assn(exp_opt_t a, exp_opt_t b);
Omb_Parse_Clauses Omb_Parse_join_assns(Omb_Parse_Clauses x, Omb_Parse_Clauses y);

// ---------------------------------------------------------------------------
// Function definitions

fndecl_t Omb_Parse_make_function(region_t r, const decl_spec_t *dso, declarator_t d, list_t<decl_t> tds, stmt_t body,
                                 seg_t loc);
// The modifiers with the old-style identifier list typed from the parameter declarations.
list_t<type_modifier_t> Omb_Parse_oldstyle2newstyle(region_t r, list_t<type_modifier_t> tms, list_t<decl_t> tds,
                                                    seg_t loc);

// ---------------------------------------------------------------------------
// Type variables, regions and qualifiers

// The type of a type-variable name: a built-in region or a new variable.
type_t Omb_Parse_id2type(string_t s, kindbound_t k, type_opt_t aqb, seg_t loc);
// Reports a reserved region name where a new type variable is introduced.
void Omb_Parse_tvar_ok(string_t s, seg_t loc);
// The alias qualifier @aqual(v) of a type variable v; a region name there
// (`H, `U, `RC) is reported and the qualifier is aliasable.
aqualtype_t Omb_Parse_aqual_of_var(type_t v, seg_t loc);
// The type variable of a VarType; any other type aborts the parse.
tvar_t Omb_Parse_typ2tvar(seg_t loc, type_t t);
// The type variables of a list of VarTypes, in order; anything else aborts at loc.
list_t<tvar_t> Omb_Parse_typs2tvars(seg_t loc, types_t ts);
// Fixes the kind of a type variable whose kind is still unknown.
void Omb_Parse_set_vartyp_kind(type_t t, kind_t k, bool leq);
// The only effect of a one-element list, else their join.
type_t Omb_Parse_effect_from_atomic(list_t<type_t> effs);
bool Omb_Parse_is_typeparam(type_modifier_t tm);
// The alias qualifier of a short constant such as `U.
aqualtype_t Omb_Parse_id2aqual(seg_t loc, string_t s);
pointer_quals_t Omb_Parse_insert_aqual(region_t r, pointer_quals_t qs, aqualtype_t aq, seg_t loc);

// The constraint variable of a name; one name denotes one variable for the whole run.
type_t Omb_Parse_typevar2cvar(string_t s);
// Forgets the variables of the names and the anonymous enums' count.
void Omb_Parse_reset_names();
// The constraint form of a written bound constant.
type_t Omb_Parse_str2type(seg_t loc, string_t s);
// Records where a constraint variable comes from; returns t.
type_t Omb_Parse_assign_cvar_pos(string_t pos, bool ovfat, type_t t);

// ---------------------------------------------------------------------------
// Argument tags

Omb_Parse_tags_t Omb_Parse_get_arg_tags(list_t<Omb_Absyn_funarg_t> params);
Omb_Parse_tags_t Omb_Parse_get_aggrfield_tags(list_t<aggrfield_t> fields);
exp_t Omb_Parse_substitute_tags_exp(Omb_Parse_tags_t tags, exp_t e);
type_t Omb_Parse_substitute_tags(Omb_Parse_tags_t tags, type_t t);
void Omb_Parse_substitute_aggrfield_tags(Omb_Parse_tags_t tags, aggrfield_t f);
