// Merging of repeated declarations: whether a later declaration of a name agrees with the earlier one, and which record stands for the name from then on.
#pragma once

#include <utility>

#include "absyn.h"
#include "printf.h"
#include "tcutil.h"

// Every merge reports each disagreement as an error whose text starts with
// the caller's prefix *msg (never NULL; "" for none), and returns NULL when
// the two declarations disagree. Argument 0 is the declaration bound so far,
// argument 1 the one being added.

// ---------------------------------------------------------------------------
// Messages, scopes, type parameters, types and attributes

// Reports one merge error at loc: the prefix, a blank unless it is empty, then fmt with args.
void Omb_Tcdecl_vmerr(seg_t loc, string_t *msg, string_t fmt, Omb_pargs args);
template <class... A>
void Omb_Tcdecl_merr(seg_t loc, string_t *msg, string_t fmt, A... args) {
  parg_t a[sizeof...(A) + 1] = {static_cast<parg_t>(args)..., nullptr};
  Omb_Tcdecl_vmerr(loc, msg, fmt, Omb_pargs{a, a, a + sizeof...(A)});
}

// The scope of a name declared s0 and then s1 (t the kind word, v the name
// text); a clash is reported and gives false with s1.
Omb_Core_pair<scope_t, bool> Omb_Tcdecl_merge_scope(scope_t s0, scope_t s1, string_t t, string_t v, seg_t loc,
                                                    string_t *msg, bool externCmerge);
void Omb_Tcdecl_merge_scope_err(scope_t s0, scope_t s1, string_t t, string_t v, seg_t loc, string_t *msg);
// Whether t0 and t1 unify (constraint variables constrained on the way).
bool Omb_Tcdecl_check_type(seg_t loc, type_t t0, type_t t1);
// The value of an integer literal; Omb_Core_Invalid_argument for anything else.
unsigned Omb_Tcdecl_get_uint_const_value(exp_t e);
// The map that expresses types written in tvs1 in the variables of tvs0 at the same positions.
Omb_Tcutil_inst_t Omb_Tcdecl_build_tvs_map(list_t<tvar_t> tvs0, list_t<tvar_t> tvs1);
bool Omb_Tcdecl_check_tvs(list_t<tvar_t> tvs0, list_t<tvar_t> tvs1, string_t t, string_t v, seg_t loc, string_t *msg);
bool Omb_Tcdecl_check_atts(attributes_t atts0, attributes_t atts1, string_t t, string_t v, seg_t loc, string_t *msg);

// ---------------------------------------------------------------------------
// Variables, functions, typedefs and enums

Omb_Core_pair<scope_t, bool> Omb_Tcdecl_check_var_or_fn_decl(scope_t sc0, type_t t0, tqual_t tq0, attributes_t atts0,
                                                             scope_t sc1, type_t t1, tqual_t tq1, attributes_t atts1,
                                                             string_t t, string_t v, seg_t loc, string_t *msg);
vardecl_t Omb_Tcdecl_merge_vardecl(vardecl_t vd0, vardecl_t vd1, seg_t loc, string_t *msg);
// A function definition met with a prototype of its name, in either order,
// stands for the name and marks the prototype as defined.
binding_t Omb_Tcdecl_merge_binding(binding_t b0, binding_t b1, seg_t loc, string_t *msg);
typedefdecl_t Omb_Tcdecl_merge_typedefdecl(typedefdecl_t d0, typedefdecl_t d1, seg_t loc, string_t *msg);
enumdecl_t Omb_Tcdecl_merge_enumdecl(enumdecl_t d0, enumdecl_t d1, seg_t loc, string_t *msg);

// ---------------------------------------------------------------------------
// Aggregates and datatypes

aggrdecl_t Omb_Tcdecl_merge_aggrdecl(aggrdecl_t d0, aggrdecl_t d1, seg_t loc, string_t *msg);
datatypedecl_t Omb_Tcdecl_merge_datatypedecl(datatypedecl_t d0, datatypedecl_t d1, seg_t loc, string_t *msg);
// Messages at f1's location; t and v name the datatype in them.
datatypefield_t Omb_Tcdecl_merge_datatypefield(datatypefield_t f0, datatypefield_t f1, Omb_Tcutil_inst_t map,
                                               string_t t, string_t v, string_t *msg);
Omb_Absyn_tqtype_t Omb_Tcdecl_substitute_datatypefield_f2(Omb_Tcutil_inst_t map, Omb_Absyn_tqtype_t x);
datatypefield_t Omb_Tcdecl_substitute_datatypefield(Omb_Tcutil_inst_t map, datatypefield_t f);

// Extensible datatypes: field lists sorted by qualified name, one field per name.
// *res_ptr is cleared when a pair of fields fails to merge, *incl_ptr when the
// result is not exactly f0s.
list_t<datatypefield_t> Omb_Tcdecl_merge_xdatatype_fields(list_t<datatypefield_t> f0s, list_t<datatypefield_t> f1s,
                                                          Omb_Tcutil_inst_t map, bool *res_ptr, bool *incl_ptr,
                                                          string_t t, string_t v, string_t *msg);
// The elements at odd positions and those at even positions, order kept.
Omb_Core_pair<list_t<datatypefield_t>, list_t<datatypefield_t>> Omb_Tcdecl_split(list_t<datatypefield_t> l);
list_t<datatypefield_t> Omb_Tcdecl_sort_xdatatype_fields(list_t<datatypefield_t> fs, bool *res_ptr, var_t v_ptr,
                                                         seg_t loc, string_t *msg);

// A field of an extensible datatype declared on its own: {datatype, field}.
using Omb_Tcdecl_xdatatypefielddecl_t = Omb_Core_pair<datatypedecl_t, datatypefield_t> *;
Omb_Tcdecl_xdatatypefielddecl_t Omb_Tcdecl_merge_xdatatypefielddecl(Omb_Tcdecl_xdatatypefielddecl_t x0,
                                                                    Omb_Tcdecl_xdatatypefielddecl_t x1, seg_t loc,
                                                                    string_t *msg);
