// Type utilities, the order of types: a fixed structural order, function types first tried by unification.
#include "tcutil_parts.h"

#include "atts.h"
#include "evexp.h"
#include "list.h"
#include "string.h"
#include "unify.h"
#include "warn.h"

namespace {

// Packs the qualifiers into a number from 0 to 7, so different sets get different numbers.
// Omb_Tcutil_tqual_cmp orders by the negated number, which makes the weights matter: restrict
// alone (4) sorts before const with volatile (3).
int tqual_bits(tqual_t q) { return (q.real_const ? 1 : 0) + (q.q_volatile ? 2 : 0) + (q.q_restrict ? 4 : 0); }

int types_cmp(types_t a, types_t b) { return Omb_List_list_cmp(Omb_Tcutil_typecmp, a, b); }

int exp_star_cmp(exp_opt_t a, exp_opt_t b) { return Omb_Tcutil_star_cmp(Omb_Evexp_uint_exp_cmp, a, b); }

// Unnamed variables all get the same text here, so typecmp finds two distinct unnamed ones equal
// and needs no separate case for a missing name.
string_t cvar_name(Omb_Absyn_Cvar *c) { return c->name == nullptr ? Omb_lit("") : Omb_cstring(c->name); }

// Function types that do not unify, compared component by component, second against first.
int fn_type_cmp(Omb_Absyn_FnType *f1, Omb_Absyn_FnType *f2) {
  // Successful unification counts as equality and can bind inference variables inside either type,
  // so comparing function types may change them. The steps below give an order just to types that
  // could not be made equal.
  if (Omb_Unify_unify(f1, f2)) return 0;
  const fn_info_t &i1 = f1->i;
  const fn_info_t &i2 = f2->i;
  // The operands are swapped from here on, so the function type whose first differing part sorts
  // later by typecmp itself sorts earlier.
  if (int r = Omb_Tcutil_typecmp(i2.ret_type, i1.ret_type)) return r;
  if (int r = Omb_Tcutil_tqual_cmp(i2.ret_tqual, i1.ret_tqual)) return r;
  auto a1 = i1.args, a2 = i2.args;
  for (; a1 && a2; a1 = a1->tl, a2 = a2->tl) {
    // A parameter is compared by its qualifiers (f1) and then its type (f2).
    if (int r = Omb_Tcutil_tqual_cmp(a2->hd->f1, a1->hd->f1)) return r;
    if (int r = Omb_Tcutil_typecmp(a2->hd->f2, a1->hd->f2)) return r;
  }
  // One list ran out first. With two parameters in f1 and three in f2, a2 is left over and the
  // result is 1, so the longer parameter list sorts first, in keeping with the swapped operands.
  if (a2 != nullptr) return 1;
  if (a1 != nullptr) return -1;
  if (i2.c_varargs && !i1.c_varargs) return 1;
  if (i1.c_varargs && !i2.c_varargs) return -1;
  vararg_info_t v1 = i1.vararg_info, v2 = i2.vararg_info;
  if (v2 != nullptr && v1 == nullptr) return 1;
  if (v1 != nullptr && v2 == nullptr) return -1;
  // The two tests above leave both pointers null or both set, so looking at v1 alone is enough
  // before v2 is dereferenced.
  if (v1 != nullptr) {
    if (int r = Omb_Tcutil_tqual_cmp(v2->tq, v1->tq)) return r;
    if (int r = Omb_Tcutil_typecmp(v2->type, v1->type)) return r;
    if (v2->inject && !v1->inject) return 1;
    if (v1->inject && !v2->inject) return -1;
  }
  if (int r = Omb_Tcutil_star_cmp(Omb_Tcutil_typecmp, i2.effect, i1.effect)) return r;
  // This pairs the constraints by position and answers just 0 or 1. It unifies their effects, so
  // it too can bind variables.
  if (Omb_Tcutil_cmp_effect_constraints(i2.effconstr, i1.effconstr) != 0) return 1;
  if (int r = exp_star_cmp(i2.checks_clause, i1.checks_clause)) return r;
  if (int r = exp_star_cmp(i2.requires_clause, i1.requires_clause)) return r;
  if (int r = exp_star_cmp(i2.ensures_clause, i1.ensures_clause)) return r;
  // All parts compared so far agree although unification failed. Differing attributes account for
  // that; equal ones would leave no reason for the failure, which is treated as an internal error.
  if (Omb_Atts_same_atts(i2.attributes, i1.attributes))
    Omb_Warn_impos2(Omb_lit("typecmp: function type comparison should never get here!"));
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Constructors and qualifiers

int Omb_Tcutil_tycon2int(tycon_t c) {
  // Integer and float constructors are numbered by their contents, the others by tag alone. Equal
  // numbers must imply the same class, because Omb_Tcutil_tycon_cmp casts both constructors on the
  // strength of them; a new number must therefore not collide with a tag.
  if (auto *ic = Omb_Absyn_dyn<Omb_Absyn_IntCon>(c)) {
    // Rows by size (int and long share one), columns Unsigned, Signed, None.
    static const int numbers[5][3] = {
        {501, 502, 503}, {504, 505, 506}, {507, 508, 509}, {507, 508, 509}, {513, 514, 515}};
    int column = ic->sign == Omb_Absyn_Unsigned ? 0 : (ic->sign == Omb_Absyn_Signed ? 1 : 2);
    // The size is used directly as the row, so it must lie in 0 to 4. Sizes 2 and 3 with Signed
    // both give 508, which makes those two types equal to typecmp.
    return numbers[ic->size][column];
  }
  if (auto *fc = Omb_Absyn_dyn<Omb_Absyn_FloatCon>(c)) return fc->kind == 0 ? 516 : (fc->kind == 1 ? 517 : 518);
  return c->tag;
}

int Omb_Tcutil_type_case_number(type_t t) {
  // An application is told apart by its constructor, since all applications share one tag: the
  // signed integer of size 2 gives 1508. The argument should already be compressed, or a solved
  // variable would be numbered as a variable.
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t)) return 1000 + Omb_Tcutil_tycon2int(a->con);
  return t->tag;
}

qvar_t Omb_Tcutil_get_datatype_qvar(datatype_info_t info) {
  // Known and unknown forms are both reduced to the name, so a resolved reference compares equal
  // to an unresolved one of the same name.
  if (info.tag == Omb_Absyn_KnownDatatype_tag) return info.KnownDatatype->v->name;
  return info.UnknownDatatype.name;
}

Omb_Core_pair<qvar_t, qvar_t> Omb_Tcutil_get_datatype_field_qvars(datatype_field_info_t info) {
  if (info.tag == Omb_Absyn_KnownDatatypefield_tag)
    return {info.KnownDatatypefield.tud->name, info.KnownDatatypefield.tuf->name};
  return {info.UnknownDatatypefield.datatype_name, info.UnknownDatatypefield.field_name};
}

Omb_Core_pair<aggr_kind_t, qvar_t> Omb_Tcutil_get_aggr_kind_and_qvar(aggr_info_t info) {
  if (info.tag == Omb_Absyn_KnownAggr_tag) return {info.KnownAggr->v->kind, info.KnownAggr->v->name};
  return {info.UnknownAggr.kind, info.UnknownAggr.name};
}

int Omb_Tcutil_tycon_cmp(tycon_t c1, tycon_t c2) {
  if (c1 == c2) return 0;
  int n1 = Omb_Tcutil_tycon2int(c1), n2 = Omb_Tcutil_tycon2int(c2);
  // Past this test both constructors have the same tag, which the casts in the switch depend on.
  if (n1 != n2) return n1 - n2;
  switch (c1->tag) {
    case Omb_Absyn_EnumCon::tag_value:
      return Omb_Absyn_qvar_cmp(static_cast<Omb_Absyn_EnumCon *>(c1)->name, static_cast<Omb_Absyn_EnumCon *>(c2)->name);
    case Omb_Absyn_AnonEnumCon::tag_value:
      // Anonymous enums have no name to go by, so two separate declarations with matching fields
      // are equal.
      return Omb_List_list_cmp(Omb_Tcutil_enumfield_cmp, static_cast<Omb_Absyn_AnonEnumCon *>(c1)->fields,
                               static_cast<Omb_Absyn_AnonEnumCon *>(c2)->fields);
    case Omb_Absyn_BuiltinCon::tag_value:
      return Omb_strcmp(static_cast<Omb_Absyn_BuiltinCon *>(c1)->name, static_cast<Omb_Absyn_BuiltinCon *>(c2)->name);
    case Omb_Absyn_DatatypeCon::tag_value:
      return Omb_Absyn_qvar_cmp(Omb_Tcutil_get_datatype_qvar(static_cast<Omb_Absyn_DatatypeCon *>(c1)->info),
                                Omb_Tcutil_get_datatype_qvar(static_cast<Omb_Absyn_DatatypeCon *>(c2)->info));
    case Omb_Absyn_DatatypeFieldCon::tag_value: {
      auto q1 = Omb_Tcutil_get_datatype_field_qvars(static_cast<Omb_Absyn_DatatypeFieldCon *>(c1)->info);
      auto q2 = Omb_Tcutil_get_datatype_field_qvars(static_cast<Omb_Absyn_DatatypeFieldCon *>(c2)->info);
      if (int r = Omb_Absyn_qvar_cmp(q1.f0, q2.f0)) return r;
      return Omb_Absyn_qvar_cmp(q1.f1, q2.f1);
    }
    case Omb_Absyn_AggrCon::tag_value: {
      auto k1 = Omb_Tcutil_get_aggr_kind_and_qvar(static_cast<Omb_Absyn_AggrCon *>(c1)->info);
      auto k2 = Omb_Tcutil_get_aggr_kind_and_qvar(static_cast<Omb_Absyn_AggrCon *>(c2)->info);
      // The name decides first; the kind separates, say, a struct and a union that share a name.
      if (int r = Omb_Absyn_qvar_cmp(k1.f1, k2.f1)) return r;
      return static_cast<int>(k1.f0) - static_cast<int>(k2.f0);
    }
    // Nothing is left to compare in the constructor itself: integers and floats are settled by
    // their number, and the members of a join are arguments of the application, which typecmp
    // compares afterwards.
    default: return 0;
  }
}

// More qualifiers sort first.
int Omb_Tcutil_tqual_cmp(tqual_t q1, tqual_t q2) { return Omb_Core_intcmp(-tqual_bits(q1), -tqual_bits(q2)); }

int Omb_Tcutil_tqual_type_cmp(Omb_Absyn_tqtype_t a, Omb_Absyn_tqtype_t b) {
  if (int r = Omb_Tcutil_tqual_cmp(a->f0, b->f0)) return r;
  return Omb_Tcutil_typecmp(a->f1, b->f1);
}

int Omb_Tcutil_aggrfield_cmp(aggrfield_t f1, aggrfield_t f2) {
  if (int r = Omb_strptrcmp(f1->name, f2->name)) return r;
  if (int r = Omb_Tcutil_tqual_cmp(f1->tq, f2->tq)) return r;
  if (int r = Omb_Tcutil_typecmp(f1->type, f2->type)) return r;
  if (int r = Omb_List_list_cmp(Omb_Atts_attribute_cmp, f1->attributes, f2->attributes)) return r;
  if (int r = exp_star_cmp(f1->width, f2->width)) return r;
  return exp_star_cmp(f1->requires_clause, f2->requires_clause);
}

int Omb_Tcutil_enumfield_cmp(enumfield_t e1, enumfield_t e2) {
  if (int r = Omb_Absyn_qvar_cmp(e1->name, e2->name)) return r;
  return exp_star_cmp(e1->tag, e2->tag);
}

// ---------------------------------------------------------------------------
// Types

int Omb_Tcutil_typecmp(type_t t1, type_t t2) {
  // Solved variables and expanded typedefs are looked through first, so that types are compared by
  // what they stand for and not by how they were written.
  type_t c1 = Omb_Absyn_compress(t1), c2 = Omb_Absyn_compress(t2);
  if (c1 == c2) return 0;
  // Equal case numbers mean both types have the same class. The switch looks at c1 alone and casts
  // c2 to match, so this test must stay ahead of it.
  if (int r = Omb_Core_intcmp(Omb_Tcutil_type_case_number(c1), Omb_Tcutil_type_case_number(c2))) return r;
  switch (c1->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a1 = static_cast<Omb_Absyn_AppType *>(c1), *a2 = static_cast<Omb_Absyn_AppType *>(c2);
      if (int r = Omb_Tcutil_tycon_cmp(a2->con, a1->con)) return r;
      return types_cmp(a2->args, a1->args);
    }
    // An unsolved variable equals just itself, which the pointer test above has caught. Ordering
    // by address is enough to separate two of them, but may differ between runs.
    case Omb_Absyn_Evar::tag_value: return Omb_Core_ptrcmp(c1, c2);
    case Omb_Absyn_VarType::tag_value:
      // Identity alone decides, whatever the variables are called. The duplicate removal and
      // stable lists for effects use identities as a shortcut for this comparison and must change
      // along with it.
      return Omb_Core_intcmp(static_cast<Omb_Absyn_VarType *>(c1)->tv->identity,
                             static_cast<Omb_Absyn_VarType *>(c2)->tv->identity);
    case Omb_Absyn_Cvar::tag_value:
      return Omb_strcmp(cvar_name(static_cast<Omb_Absyn_Cvar *>(c2)), cvar_name(static_cast<Omb_Absyn_Cvar *>(c1)));
    case Omb_Absyn_PointerType::tag_value: {
      auto *p1 = static_cast<Omb_Absyn_PointerType *>(c1), *p2 = static_cast<Omb_Absyn_PointerType *>(c2);
      if (int r = Omb_Tcutil_typecmp(p1->elt_type, p2->elt_type)) return r;
      if (int r = Omb_Tcutil_typecmp(p1->rgn, p2->rgn)) return r;
      if (int r = Omb_Tcutil_tqual_cmp(p1->elt_tq, p2->elt_tq)) return r;
      if (int r = Omb_Tcutil_typecmp(p1->bounds, p2->bounds)) return r;
      if (int r = Omb_Tcutil_typecmp(p1->zero_term, p2->zero_term)) return r;
      if (int r = Omb_Tcutil_typecmp(p1->autoreleased, p2->autoreleased)) return r;
      if (p1->aqual != p2->aqual) return 1;
      return Omb_Tcutil_typecmp(p1->nullable, p2->nullable);
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a1 = static_cast<Omb_Absyn_ArrayType *>(c1), *a2 = static_cast<Omb_Absyn_ArrayType *>(c2);
      if (int r = Omb_Tcutil_tqual_cmp(a1->tq, a2->tq)) return r;
      if (int r = Omb_Tcutil_typecmp(a1->elt_type, a2->elt_type)) return r;
      if (int r = Omb_Tcutil_typecmp(a2->zero_term, a1->zero_term)) return r;
      // Sharing one size expression, or both having none, settles equality without comparing
      // expressions. After this, a single missing size is an internal error, not a case to be
      // ordered.
      if (a1->num_elts == a2->num_elts) return 0;
      if (a1->num_elts == nullptr || a2->num_elts == nullptr)
        Omb_Warn_impos2(Omb_lit("missing expression in array index"));
      return exp_star_cmp(a2->num_elts, a1->num_elts);
    }
    case Omb_Absyn_FnType::tag_value:
      return fn_type_cmp(static_cast<Omb_Absyn_FnType *>(c1), static_cast<Omb_Absyn_FnType *>(c2));
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *a1 = static_cast<Omb_Absyn_AnonAggrType *>(c1), *a2 = static_cast<Omb_Absyn_AnonAggrType *>(c2);
      // Fields are compared in sequence, names included, so the same members in another order make
      // a different type. When the kinds differ, the struct sorts first.
      if (a1->kind == a2->kind) return Omb_List_list_cmp(Omb_Tcutil_aggrfield_cmp, a1->fields, a2->fields);
      return a1->kind == Omb_Absyn_StructA ? -1 : 1;
    }
    case Omb_Absyn_TypedefType::tag_value: {
      auto *d1 = static_cast<Omb_Absyn_TypedefType *>(c1), *d2 = static_cast<Omb_Absyn_TypedefType *>(c2);
      // A typedef that can be expanded should be gone after compress, so those remaining are
      // compared by name and arguments; two that both still have an expansion are an internal
      // error.
      if (d1->expansion != nullptr && d2->expansion != nullptr)
        Omb_Warn_impos2(Omb_lit("typecmp: compress did not remove typedefs"));
      if (int r = Omb_Absyn_qvar_cmp(d2->name, d1->name)) return r;
      return types_cmp(d2->args, d1->args);
    }
    case Omb_Absyn_ValueofType::tag_value:
      return Omb_Evexp_uint_exp_cmp(static_cast<Omb_Absyn_ValueofType *>(c2)->e,
                                    static_cast<Omb_Absyn_ValueofType *>(c1)->e);
    case Omb_Absyn_TypeofType::tag_value:
      return Omb_Evexp_uint_exp_cmp(static_cast<Omb_Absyn_TypeofType *>(c2)->e,
                                    static_cast<Omb_Absyn_TypeofType *>(c1)->e);
    default: Omb_Warn_impos2(Omb_lit("Unmatched case in typecmp"));
  }
}

// Equality carries over the effects of typecmp: asking it of two function types may bind their
// inference variables.
int Omb_Tcutil_type_equals(type_t t1, type_t t2) { return Omb_Tcutil_typecmp(t1, t2) == 0; }
