// Declaration checking: the top-level driver that checks a translation unit declaration by declaration, the checkers of each kind, and tree shaking.
#pragma once

#include "absyn.h"
#include "dict.h"
#include "tcenv.h"

// The message prefix the declaration checkers hand to the merges of repeated
// declarations: empty, so that their messages stand alone.
extern string_t Omb_Tc_tc_msg_c;
extern string_t *Omb_Tc_tc_msg;

// ---------------------------------------------------------------------------
// The driver

// Checks ds in order against te with the checker's printing parameters; with
// check_var_init, global variables without initializer must be zeroable.
void Omb_Tc_tc(Tenv *te, bool check_var_init, list_t<decl_t> ds);
// exports: NULL outside extern "C include" blocks, else the export entries in force.
void Omb_Tc_tc_decls(Tenv *te, list_t<decl_t> ds, bool in_externC, bool check_var_init,
                     list_t<Omb_Absyn_export_t> *exports);
// Whether a declaration of scope sc inside an extern "C" block becomes ExternC;
// warns about scopes out of place there.
bool Omb_Tc_okay_externC(seg_t loc, scope_t sc, bool in_include, bool with_overrides);
// Sets the scope of the variables, functions, aggregates, datatypes and enums standing directly in ds.
void Omb_Tc_set_scopes(list_t<decl_t> ds, scope_t sc);
// Marks the first export entry named name as defined; false when there is none.
bool Omb_Tc_export_member(qvar_t name, list_t<Omb_Absyn_export_t> exports);

// ---------------------------------------------------------------------------
// Checkers of one declaration, each entering it into te's global environment

// Reports a variable that would hold an object of type void.
void Omb_Tc_check_not_void_object(seg_t loc, vardecl_t vd, type_t t);
// Reports each aligned attribute of atts whose alignment the C compiler
// refuses: not a constant, not a power of 2, past the largest it allows, or
// measuring a type not completed there.
void Omb_Tc_check_alignments(Tenv *te, seg_t loc, attributes_t atts);
void Omb_Tc_tcVardecl(Tenv *te, seg_t loc, vardecl_t vd, bool check_var_init, bool in_cinclude,
                      list_t<Omb_Absyn_export_t> *exports);
void Omb_Tc_tcFndecl(Tenv *te, seg_t loc, fndecl_t fd, list_t<Omb_Absyn_export_t> *exports);
void Omb_Tc_tcTypedefdecl(Tenv *te, seg_t loc, typedefdecl_t td);
void Omb_Tc_tcAggrdecl(Tenv *te, seg_t loc, aggrdecl_t ad);
void Omb_Tc_tcDatatypedecl(Tenv *te, seg_t loc, datatypedecl_t tud);
void Omb_Tc_tcEnumdecl(Tenv *te, seg_t loc, enumdecl_t ed);

// The parts of the type-declaration checkers: one typedef checked without
// entering it; an aggregate's implementation (tvar_pairs: the type variables
// in scope, each with its existential flag); the field list of a datatype to
// keep (obj names the datatype's kind in messages).
void Omb_Tc_tcOneTypedef(Tenv *te, seg_t loc, typedefdecl_t td);
void Omb_Tc_tcAggrImpl(Tenv *te, seg_t loc, aggr_kind_t kind, list_t<Omb_Core_pair<tvar_t, bool> *> tvar_pairs,
                       list_t<effconstr_t> effconstrs, list_t<Omb_Absyn_qualbnd_t> *qual_bnd_ptr,
                       list_t<aggrfield_t> fields);
list_t<datatypefield_t> Omb_Tc_tcDatatypeFields(Tenv *te, seg_t loc, string_t obj, bool is_extensible, qvar_t name,
                                                list_t<datatypefield_t> fields, list_t<tvar_t> tvs);
// Whether q names an enumerator of an enum other than the one named except
// (NULL: of any enum). Enumerators and global names share one C scope.
bool Omb_Tc_is_other_enumerator(Genv *ge, qvar_t q, qvar_t except);
// Fix the kinds of a declaration's type variables and report those an
// abstract aggregate (memory kind) or datatype (memory or qualifier kind) may not hide.
void Omb_Tc_rule_out_memkind(seg_t loc, qvar_t q, list_t<tvar_t> tvs);
void Omb_Tc_rule_out_mem_and_qual(seg_t loc, qvar_t q, list_t<tvar_t> tvs);

// ---------------------------------------------------------------------------
// Tree shaking: the extern variable declarations nothing used are dropped

struct Omb_Tc_TreeshakeEnv {
  bool in_cinclude;  // inside an extern "C include" block, where nothing is dropped
  Omb_Tcenv_table_t<Omb_Core_pair<binding_t, bool> *> ordinaries;
};

list_t<decl_t> Omb_Tc_treeshake(Tenv *te, list_t<decl_t> ds);
list_t<decl_t> Omb_Tc_treeshake_f(Omb_Tc_TreeshakeEnv *env, list_t<decl_t> ds);
bool Omb_Tc_vardecl_needed(Omb_Tc_TreeshakeEnv *env, decl_t d);
bool Omb_Tc_is_extern(vardecl_t vd);
