// Tree printer: syntax-tree values as layout documents and strings, under the printing parameters.
#pragma once

#include "absyn.h"
#include "file.h"
#include "pp.h"

// ---------------------------------------------------------------------------
// Printing parameters

// The seventeen parameters, in order; all but curr_namespace are booleans.
struct Omb_Absynpp_Params {
  int expand_typedefs;           // typedefs with a known expansion print as the expansion
  int qvar_to_Cids;              // names joined with "_"; typedef names print as qualified names
  int add_omb_prefix;            // absolute names get "Omb" in front of their path
  int to_VC;                     // stored only
  int decls_first;               // statement printing
  int rewrite_temp_tvars;        // compiler-made type variables print with a backquote
  int print_all_tvars;           // function types always show type parameters and effect
  int print_all_kinds;           // type variables print with their kinds
  int print_all_effects;         // function types show their effect after the parameters
  int print_using_stmts;         // using blocks print as such, else commented out
  int print_externC_stmts;       // extern "C" blocks print as such, else commented out
  int print_full_evars;          // stored only
  int print_zeroterm;            // pointer declarators show alias qualifiers and zero-termination
  int generate_line_directives;  // stored only
  int use_curr_namespace;        // names print relative to the current namespace
  list_t<var_t> curr_namespace;  // the namespace path printing starts in
  int gen_clean_ombrane;         // output meant to be read again as source
};
using absynpp_params_t = Omb_Absynpp_Params;

// The presets.
extern absynpp_params_t Omb_Absynpp_omb_params_r;
extern absynpp_params_t Omb_Absynpp_ombinf_params_r;
extern absynpp_params_t Omb_Absynpp_ombi_params_r;
extern absynpp_params_t Omb_Absynpp_c_params_r;
extern absynpp_params_t Omb_Absynpp_tc_params_r;

// The parameters in force, one global each.
extern int Omb_Absynpp_expand_typedefs;
extern int Omb_Absynpp_qvar_to_Cids;
extern int Omb_Absynpp_add_omb_prefix;
extern int Omb_Absynpp_to_VC;
extern int Omb_Absynpp_decls_first;
extern int Omb_Absynpp_rewrite_temp_tvars;
extern int Omb_Absynpp_print_all_tvars;
extern int Omb_Absynpp_print_all_kinds;
extern int Omb_Absynpp_print_all_effects;
extern int Omb_Absynpp_print_using_stmts;
extern int Omb_Absynpp_print_externC_stmts;
extern int Omb_Absynpp_print_full_evars;
extern int Omb_Absynpp_print_zeroterm;
extern int Omb_Absynpp_generate_line_directives;
extern int Omb_Absynpp_use_curr_namespace;
extern list_t<var_t> Omb_Absynpp_curr_namespace;
extern int Omb_Absynpp_gen_clean_ombrane;

// Set by the documentation tool: no storage classes, no inferred regions, "\%" for modulo.
extern int Omb_Absynpp_print_for_ombdoc;
// Set while a function type's declarator is printed under gen_clean_ombrane.
extern int Omb_Absynpp_inside_function_type;

// "Omb" and "__NoOmbPrefix", and pointers to them.
extern string_t Omb_Absynpp_omb_string;
extern string_t Omb_Absynpp_noomb_str;
extern var_t Omb_Absynpp_omb_stringptr;
extern var_t Omb_Absynpp_noomb_strptr;

// Copies all seventeen parameters into the globals (the namespace list is shared).
void Omb_Absynpp_set_params(absynpp_params_t *fs);

// The current namespace: add appends a name in place, drop removes the last one.
void Omb_Absynpp_curr_namespace_add(var_t v);
void Omb_Absynpp_curr_namespace_drop();
void Omb_Absynpp_suppr_last(list_t<var_t> *l);

// ---------------------------------------------------------------------------
// Escapes and punctuation

string_t Omb_Absynpp_char_escape(char c);
// The length of the well-formed UTF-8 sequence at s[i] (n bytes in all), or 0
// when the bytes there are not one; the C text of a wide string writes such a
// sequence as it stands and every other byte as an escape.
std::size_t Omb_Absynpp_utf8_length(const unsigned char *s, std::size_t i, std::size_t n);
bool Omb_Absynpp_special(string_t s);
string_t Omb_Absynpp_string_escape(string_t s);

// Built on first call; the output mode at that call decides the form.
doc_t Omb_Absynpp_question();
doc_t Omb_Absynpp_lb();
doc_t Omb_Absynpp_rb();
doc_t Omb_Absynpp_dollar();
// The run's reset of the printer: forgets the four above, so that each is
// built again at its next call, and leaves the current namespace, which
// printing enters and leaves (the other parameters are settings and stay).
void Omb_Absynpp_reset_run_state();
doc_t Omb_Absynpp_group_braces(string_t sep, list_t<doc_t> ss);

// ---------------------------------------------------------------------------
// Names, qualifiers, kinds, storage classes

string_t Omb_Absynpp_qvar2string(qvar_t q);
doc_t Omb_Absynpp_qvar2doc(qvar_t q);
string_t Omb_Absynpp_fullqvar2string(qvar_t q);
string_t Omb_Absynpp_typedef_name2string(qvar_t q);
doc_t Omb_Absynpp_typedef_name2doc(qvar_t q);
doc_t Omb_Absynpp_qvar2bolddoc(qvar_t q);
doc_t Omb_Absynpp_typedef_name2bolddoc(qvar_t q);

doc_t Omb_Absynpp_tqual2doc(tqual_t tq);
string_t Omb_Absynpp_kind2string(kind_t k);
doc_t Omb_Absynpp_kind2doc(kind_t k);
string_t Omb_Absynpp_kindbound2string(kindbound_t kb);
doc_t Omb_Absynpp_kindbound2doc(kindbound_t kb);
doc_t Omb_Absynpp_scope2doc(scope_t sc);
doc_t Omb_Absynpp_aqual_val2doc(int q);

// Type variables and type arguments.
doc_t Omb_Absynpp_tvar2doc(tvar_t tv);
doc_t Omb_Absynpp_ktvar2doc(tvar_t tv);
doc_t Omb_Absynpp_tvars2doc(list_t<tvar_t> tvs);
doc_t Omb_Absynpp_ktvars2doc(list_t<tvar_t> tvs);
doc_t Omb_Absynpp_tps2doc(list_t<type_t> ts);
bool Omb_Absynpp_emptydoc(doc_t d);

// Attributes and calling conventions.
string_t Omb_Absynpp_attribute2string(attribute_t a);
doc_t Omb_Absynpp_att2doc(attribute_t a);
doc_t Omb_Absynpp_atts2doc(attributes_t atts);
doc_t Omb_Absynpp_callconv2doc(attributes_t atts);
doc_t Omb_Absynpp_noncallatt2doc(attribute_t a);
doc_t Omb_Absynpp_noncallconv2doc(attributes_t atts);

// ---------------------------------------------------------------------------
// Types

// Declarator modifiers, outermost type constructor first.
struct Omb_Absynpp_TypeModifier {
  int tag;
};
using type_modifier_t = Omb_Absynpp_TypeModifier *;
struct Omb_Absynpp_FnParams {
  int tag;
};
using fn_params_t = Omb_Absynpp_FnParams *;

struct Omb_Absynpp_Carray_mod : Omb_Absynpp_TypeModifier {
  static constexpr int tag_value = 0;
  booltype_t zero_term;
  seg_t zt_loc;
};
struct Omb_Absynpp_ConstArray_mod : Omb_Absynpp_TypeModifier {
  static constexpr int tag_value = 1;
  exp_t size;
  booltype_t zero_term;
  seg_t zt_loc;
};
struct Omb_Absynpp_Pointer_mod : Omb_Absynpp_TypeModifier {
  static constexpr int tag_value = 2;
  type_t rgn;
  booltype_t nullable;
  ptrbound_t bounds;
  booltype_t zero_term;
  void *ptrloc;
  booltype_t autoreleased;
  aqualtype_t aqual;
  tqual_t tq;  // the pointer's own qualifiers
};
struct Omb_Absynpp_Function_mod : Omb_Absynpp_TypeModifier {
  static constexpr int tag_value = 3;
  fn_params_t params;
};
struct Omb_Absynpp_TypeParams_mod : Omb_Absynpp_TypeModifier {
  static constexpr int tag_value = 4;
  list_t<tvar_t> tvs;
  seg_t loc;
  bool print_kinds;
};
struct Omb_Absynpp_Attributes_mod : Omb_Absynpp_TypeModifier {
  static constexpr int tag_value = 5;
  seg_t loc;
  attributes_t atts;
};

struct Omb_Absynpp_Untyped_params : Omb_Absynpp_FnParams {
  static constexpr int tag_value = 0;
  list_t<var_t> names;
  seg_t loc;
};
struct Omb_Absynpp_Typed_params : Omb_Absynpp_FnParams {
  static constexpr int tag_value = 1;
  list_t<Omb_Absyn_funarg_t> args;
  bool c_varargs;
  vararg_info_t vai;
  type_opt_t effect;
  list_t<effconstr_t> effconstr;
  list_t<Omb_Absyn_qualbnd_t> qual_bnd;
  exp_opt_t checks_clause;
  exp_opt_t requires_clause;
  exp_opt_t ensures_clause;
  exp_opt_t throws_clause;
};

// The printer of regions (Omb_Absynpp_ntyp2doc).
extern doc_t (*Omb_Absynpp_rgn2doc)(type_t);

Omb_Core_triple<tqual_t, type_t, list_t<type_modifier_t>> Omb_Absynpp_to_tms(region_t r, tqual_t tq, type_t t);
list_t<type_modifier_t> Omb_Absynpp_bubble_attributes(region_t r, type_modifier_t atts, list_t<type_modifier_t> tms);
void Omb_Absynpp_rewrite_temp_tvar(tvar_t tv);
bool Omb_Absynpp_exists_temp_tvar_in_effect(type_t t);
bool Omb_Absynpp_is_function_tms(list_t<type_modifier_t> tms);
bool Omb_Absynpp_next_is_pointer(list_t<type_modifier_t> tms);
doc_t Omb_Absynpp_dtms2doc(bool is_char_ptr, doc_t d, list_t<type_modifier_t> tms);
bool Omb_Absynpp_is_char_ptr(type_t t);
doc_t Omb_Absynpp_tqtd2doc(tqual_t tq, type_t t, opt_t<doc_t> dopt);
doc_t Omb_Absynpp_ntyp2doc(type_t t);
doc_t Omb_Absynpp_typ2doc(type_t t);
doc_t Omb_Absynpp_aggr_kind2doc(aggr_kind_t k);
doc_t Omb_Absynpp_eff2doc(type_t t);
list_t<doc_t> Omb_Absynpp_effects2docs(list_t<doc_t> rgions, type_t t);
doc_t Omb_Absynpp_rgn_cmp2doc(Omb_Core_pair<type_t, type_t> *cmp);
doc_t Omb_Absynpp_rgnpo2doc(list_t<Omb_Core_pair<type_t, type_t> *> po);
doc_t Omb_Absynpp_one_ec2doc(effconstr_t ec);
doc_t Omb_Absynpp_effconstr2doc(list_t<effconstr_t> ecs);
doc_t Omb_Absynpp_qb_cmp2doc(Omb_Absyn_qualbnd_t cmp);
doc_t Omb_Absynpp_qualbnd2doc(list_t<Omb_Absyn_qualbnd_t> qbs);
doc_t Omb_Absynpp_funarg2doc(Omb_Absyn_funarg_t a);
doc_t Omb_Absynpp_funargs2doc(list_t<Omb_Absyn_funarg_t> args, bool c_varargs, vararg_info_t vai, type_opt_t effopt,
                              list_t<effconstr_t> effc, list_t<Omb_Absyn_qualbnd_t> qb, exp_opt_t chk, exp_opt_t req,
                              exp_opt_t ens, exp_opt_t thrws);
doc_t Omb_Absynpp_arg2doc(Omb_Absyn_tqtype_t a);
doc_t Omb_Absynpp_args2doc(list_t<Omb_Absyn_tqtype_t> ts);
Omb_Absyn_tqtype_t Omb_Absynpp_aggrfield2arg(aggrfield_t f);
doc_t Omb_Absynpp_aggrfield2doc(aggrfield_t f);
doc_t Omb_Absynpp_aggrfields2doc(list_t<aggrfield_t> fields);
doc_t Omb_Absynpp_datatypefield2doc(datatypefield_t f);
doc_t Omb_Absynpp_datatypefields2doc(list_t<datatypefield_t> fields);
doc_t Omb_Absynpp_offsetof_field_to_doc(offsetof_field_t f);
bool Omb_Absynpp_is_anon_aggrtype(type_t t);

// String entries at width 72.
string_t Omb_Absynpp_typ2string(type_t t);
string_t Omb_Absynpp_tvar2string(tvar_t tv);
string_t Omb_Absynpp_rgnpo2string(list_t<Omb_Core_pair<type_t, type_t> *> po);
string_t Omb_Absynpp_effconstr2string(list_t<effconstr_t> ecs);
string_t Omb_Absynpp_typ2cstring(type_t t);

// Debugging: the modifiers on standard error.
void Omb_Absynpp_print_tms(list_t<type_modifier_t> tms);

// ---------------------------------------------------------------------------
// Expressions

// Raised only inside Omb_Absynpp_is_clean_cast.
OMB_EXN_NOPAYLOAD(Omb_Absynpp_Implicit_region, "Implicit_region");

int Omb_Absynpp_exp_prec(exp_t e);
doc_t Omb_Absynpp_exp2doc_prec(int inprec, exp_t e);
doc_t Omb_Absynpp_exp2doc(exp_t e);
doc_t Omb_Absynpp_exps2doc_prec(int inprec, list_t<exp_t> es);
doc_t Omb_Absynpp_primapp2doc(int inprec, primop_t p, list_t<exp_t> es);
string_t Omb_Absynpp_prim2str(primop_t p);
doc_t Omb_Absynpp_prim2doc(primop_t p);
doc_t Omb_Absynpp_cnst2doc(cnst_t c);
string_t Omb_Absynpp_longlong2string(unsigned long long v);
doc_t Omb_Absynpp_designator2doc(designator_t d);
doc_t Omb_Absynpp_de2doc(Omb_Absyn_dexp_t de);
doc_t Omb_Absynpp_asm_iolist_doc_in(list_t<Omb_Absyn_asmarg_t> l);
doc_t Omb_Absynpp_asm_iolist_doc(list_t<Omb_Absyn_asmarg_t> o, list_t<Omb_Absyn_asmarg_t> i, list_t<string_t *> cl);
bool Omb_Absynpp_is_clean_cast(type_t t, exp_t e);
bool Omb_Absynpp_may_contain_implicit_regions(int *env, type_t t);

string_t Omb_Absynpp_exp2string(exp_t e);
string_t Omb_Absynpp_prim2string(primop_t p);
string_t Omb_Absynpp_cnst2string(cnst_t c);

// ---------------------------------------------------------------------------
// Statements, patterns and declarations

doc_t Omb_Absynpp_decl2doc(decl_t d);
doc_t Omb_Absynpp_vardecl2doc(vardecl_t vd, int semicolon);
doc_t Omb_Absynpp_aggrdecl2doc(aggrdecl_t ad);
doc_t Omb_Absynpp_datatypedecl2doc(datatypedecl_t dd);
doc_t Omb_Absynpp_enumdecl2doc(enumdecl_t ed);
doc_t Omb_Absynpp_enumfield2doc(enumfield_t f);
doc_t Omb_Absynpp_enumfields2doc(list_t<enumfield_t> fs);
doc_t Omb_Absynpp_id2doc(vardecl_t vd);
doc_t Omb_Absynpp_ids2doc(list_t<vardecl_t> vds);
doc_t Omb_Absynpp_export2doc(Omb_Absyn_export_t x);
doc_t Omb_Absynpp_stmt2doc(stmt_t s, int stmtexp, list_t<qvar_t> varsinblock);
doc_t Omb_Absynpp_block(int stmtexp, doc_t d);
bool Omb_Absynpp_is_declaration(stmt_t s);
bool Omb_Absynpp_is_region_decl(decl_t d);
Omb_Core_pair<int, list_t<qvar_t>> Omb_Absynpp_shadows(decl_t d, list_t<qvar_t> varsinblock);
doc_t Omb_Absynpp_switchclause2doc(switch_clause_t c);
doc_t Omb_Absynpp_switchclauses2doc(list_t<switch_clause_t> cs);
doc_t Omb_Absynpp_pat2doc(pat_t p);
doc_t Omb_Absynpp_dp2doc(Omb_Absyn_dpat_t dp);

string_t Omb_Absynpp_decllist2string(list_t<decl_t> tdl);
void Omb_Absynpp_decllist2file(list_t<decl_t> tdl, file_t f);
string_t Omb_Absynpp_stmt2string(stmt_t s);
string_t Omb_Absynpp_pat2string(pat_t p);
string_t Omb_Absynpp_scope2string(scope_t sc);
