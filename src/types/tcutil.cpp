// Type utilities: type predicates, kinds of types, type variables, instantiation and substitution.
#include "tcutil_parts.h"

#include <charconv>
#include <initializer_list>

#include "assndef.h"
#include "atts.h"
#include "evexp.h"
#include "kinds.h"
#include "list.h"
#include "solverif.h"
#include "string.h"
#include "unify.h"
#include "vcgen.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Neighbouring operations: boolean types, pointer bounds, constant expressions

int Omb_Tcutil_force_type2bool(int def, type_t t) {
  // The result of the unification is ignored on purpose: a still undecided t is bound to the
  // default here, while a t that is already decided keeps its own value. With def 0 and t already
  // the true type, the unification fails and the next line still reads 1.
  Omb_Unify_unify(def ? Omb_Absyn_true_type : Omb_Absyn_false_type, t);
  return Omb_Absyn_type2bool(def != 0, t);
}

// Turns the argument list of a thin bound into the expression that gives its size. An argument
// that already wraps an expression yields that very expression, shared and not copied; other
// arguments, such as a type variable, get a new valueof expression around them. An empty list
// throws.
exp_t Omb_Tcutil_get_thin_bound(list_t<type_t> ts) {
  if (ts == nullptr) throw Omb_Null_Exception();
  type_t t = Omb_Absyn_compress(ts->hd);
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(t)) return v->e;
  exp_t e = Omb_Absyn_valueof_exp(t, 0);
  // The new expression has not been through type checking, so its type is filled in by hand; code
  // that reads topt, such as promote_array with convert_tag, treats a missing type as an internal
  // error.
  e->topt = Omb_Absyn_uint_type;
  return e;
}

// Gives the size expression of a pointer bound, or null when the bound is fat and so has no size
// known from the type. This is more than a query: an undecided bound is settled to def along the
// way, so asking can change the type for later readers.
exp_opt_t Omb_Tcutil_get_bounds_exp_constrain(type_t def, ptrbound_t b, int constrain) {
  // A constraint variable is first tied to the default in the solver, by way of the constants that
  // stand for bounds there. The default must have such a constant: fat, bounds_one or a constraint
  // variable. Any other thin bound maps to null in ptrbnd_cvar_equivalent and throws here.
  if (constrain && Omb_Tcutil_is_cvar_type(b)) {
    type_t cb = Omb_Tcutil_ptrbnd_cvar_equivalent(b), cd = Omb_Tcutil_ptrbnd_cvar_equivalent(def);
    if (cb == nullptr || cd == nullptr) throw Omb_Null_Exception();
    if (!Omb_SolverIf_add_constraint(0, Omb_SolverIf_equality_constraint(cb, cd)))
      Omb_Warn_impos2("get_bounds_exp -- unable to constrain cvar ", b);
  }
  // This has to come before the compress below, since it may bind b and the case analysis needs
  // the bound form. Failure is ignored: a bound that is already decided differently from def is
  // simply read as it stands.
  Omb_Unify_unify(def, b);
  type_t c = Omb_Absyn_compress(b);
  if (Omb_Absyn_app_con<Omb_Absyn_ThinCon>(c))
    return Omb_Tcutil_get_thin_bound(static_cast<Omb_Absyn_AppType *>(c)->args);
  // Null stands for "fat" and is a normal answer, so callers test for it before using the
  // expression.
  if (Omb_Absyn_app_con<Omb_Absyn_FatCon>(c)) return nullptr;
  // Once it has been unified with the default, a bound that is neither thin nor fat is an internal
  // error.
  Omb_Warn_impos2("get_bounds_exp: ", b);
}

exp_opt_t Omb_Tcutil_get_bounds_exp(type_t def, ptrbound_t b) { return Omb_Tcutil_get_bounds_exp_constrain(def, b, 0); }

// Null has several meanings here: a fat pointer, an array without a size, or a type that is
// neither pointer nor array. For a pointer whose bound is undecided, the call settles it to one
// element, because get_bounds_exp_constrain gets bounds_one as default with constrain on.
exp_opt_t Omb_Tcutil_get_type_bound(type_t t) {
  t = Omb_Absyn_compress(t);
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t))
    return Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), p->bounds, 1);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t)) return a->num_elts;
  return nullptr;
}

int Omb_Tcutil_is_const_exp(exp_t e) { return Omb_Tcutil_cnst_exp(0, 0, e); }

// Gives the pointer type an array decays to, with element type, element qualifiers and zero
// termination taken from the array. A type that is not an array comes back unchanged, as the same
// object. For an array of 10 elements the bound is thin with size 10; an array without a size
// gives a fat pointer.
type_t Omb_Tcutil_promote_array(type_t t, type_t rgn, type_t aqual, int convert_tag) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t));
  if (a == nullptr) return t;
  type_t bound;
  if (a->num_elts == nullptr) {
    bound = Omb_Absyn_fat_bound_type;
  } else if (convert_tag) {
    // The choice below depends on the static type of the size expression, so it must have been
    // type checked before.
    if (a->num_elts->topt == nullptr) Omb_Warn_impos2("cannot convert tag without type!");
    type_t st = Omb_Absyn_compress(a->num_elts->topt);
    // A size whose type is a tag over some type-level number can be named in the type itself, as
    // the valueof that number. Failing that, a constant size is used directly, and any other size,
    // known only at run time, falls back to a fat bound.
    auto *tag = Omb_Absyn_app_con<Omb_Absyn_TagCon>(st);
    if (tag && static_cast<Omb_Absyn_AppType *>(st)->args)
      bound = Omb_Absyn_thin_bounds_exp(Omb_Absyn_valueof_exp(static_cast<Omb_Absyn_AppType *>(st)->args->hd, 0));
    else if (Omb_Tcutil_is_const_exp(a->num_elts))
      bound = Omb_Absyn_thin_bounds_exp(a->num_elts);
    else
      bound = Omb_Absyn_fat_bound_type;
  } else {
    // Without convert_tag the size expression goes into the bound as it is, constant or not.
    bound = Omb_Absyn_thin_bounds_exp(a->num_elts);
  }
  return Omb_Absyn_atb_type(a->elt_type, rgn, aqual, a->tq, bound, a->zero_term, Omb_Absyn_false_type);
}

// ---------------------------------------------------------------------------
// Type predicates

int Omb_Tcutil_is_void_type(type_t t) { return Omb_Absyn_app_con<Omb_Absyn_VoidCon>(Omb_Absyn_compress(t)) != nullptr; }
int Omb_Tcutil_is_array_type(type_t t) { return Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t)); }
int Omb_Tcutil_is_heap_rgn_type(type_t t) {
  return Omb_Absyn_app_con<Omb_Absyn_HeapCon>(Omb_Absyn_compress(t)) != nullptr;
}
int Omb_Tcutil_is_pointer_type(type_t t) { return Omb_Absyn_is<Omb_Absyn_PointerType>(Omb_Absyn_compress(t)); }
// Only the size is tested, so char counts whatever its signedness.
int Omb_Tcutil_is_char_type(type_t t) {
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t));
  return ic && ic->size == Omb_Absyn_Char_sz;
}
// Narrower than is_integral_type: enumerations and tags are left out.
int Omb_Tcutil_is_any_int_type(type_t t) {
  return Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t)) != nullptr;
}
int Omb_Tcutil_is_any_float_type(type_t t) {
  return Omb_Absyn_app_con<Omb_Absyn_FloatCon>(Omb_Absyn_compress(t)) != nullptr;
}
// Tags and both forms of enumeration count as integral, besides the integer types proper.
int Omb_Tcutil_is_integral_type(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  return Omb_Absyn_app_con<Omb_Absyn_IntCon>(c) || Omb_Absyn_app_con<Omb_Absyn_TagCon>(c) ||
         Omb_Absyn_app_con<Omb_Absyn_EnumCon>(c) || Omb_Absyn_app_con<Omb_Absyn_AnonEnumCon>(c);
}
// Floating types count as signed. Enumerations and tags do not, although is_integral_type accepts
// them.
int Omb_Tcutil_is_signed_type(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(c)) return ic->sign == Omb_Absyn_Signed;
  return Omb_Absyn_app_con<Omb_Absyn_FloatCon>(c) != nullptr;
}
int Omb_Tcutil_is_arithmetic_type(type_t t) {
  return Omb_Tcutil_is_integral_type(t) || Omb_Tcutil_is_any_float_type(t);
}
// The strict form drops enumerations and tags, which is_arithmetic_type lets through.
int Omb_Tcutil_is_strict_arithmetic_type(type_t t) {
  return Omb_Tcutil_is_any_int_type(t) || Omb_Tcutil_is_any_float_type(t);
}
int Omb_Tcutil_is_tag_type(type_t t) { return Omb_Absyn_app_con<Omb_Absyn_TagCon>(Omb_Absyn_compress(t)) != nullptr; }
int Omb_Tcutil_is_function_type(type_t t) { return Omb_Absyn_is<Omb_Absyn_FnType>(Omb_Absyn_compress(t)); }
int Omb_Tcutil_is_typedef_type(type_t t) { return Omb_Absyn_is<Omb_Absyn_TypedefType>(Omb_Absyn_compress(t)); }
int Omb_Tcutil_is_cvar_type(type_t t) { return Omb_Absyn_is<Omb_Absyn_Cvar>(Omb_Absyn_compress(t)); }
// Tests for exactly the boxed kind. A type of memory or abstract kind gives 0, and so does a fat
// pointer, since type_kind puts it in the memory kind.
int Omb_Tcutil_is_boxed(type_t t) { return Omb_Tcutil_type_kind(t)->kind == Omb_Absyn_BoxKind; }

// Works on an expression that has been type checked; a missing type throws. An undecided type is
// not merely examined: it is unified with signed int, so the question itself makes the expression
// an int.
int Omb_Tcutil_is_integral(exp_t e) {
  if (e->topt == nullptr) throw Omb_Null_Exception();
  if (Omb_Absyn_is<Omb_Absyn_Evar>(Omb_Absyn_compress(e->topt))) return Omb_Unify_unify(e->topt, Omb_Absyn_sint_type);
  return Omb_Tcutil_is_integral_type(e->topt);
}

// The order matters for an undecided type: is_integral runs first and binds it to signed int, so
// it never reaches the floating test. The missing-type check is also done there.
int Omb_Tcutil_is_numeric(exp_t e) {
  if (Omb_Tcutil_is_integral(e)) return 1;
  return Omb_Absyn_app_con<Omb_Absyn_FloatCon>(Omb_Absyn_compress(e->topt)) != nullptr;
}

// Settles the matter as well as answering: an undecided zero_term becomes false through
// force_type2bool. is_zero_pointer_type_elt reads the same property without that unification.
int Omb_Tcutil_is_zeroterm_pointer_type(type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  return p ? Omb_Tcutil_force_type2bool(0, p->zero_term) : 0;
}

// The caller picks what an undecided nullability becomes; after the call the type keeps that
// choice.
int Omb_Tcutil_is_nullable_pointer_type(type_t t, int def) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  return p ? Omb_Tcutil_force_type2bool(def, p->nullable) : 0;
}

// Unification makes this a commitment: a pointer whose bound is still open becomes fat by being
// asked about, and the answer is 1. Only a bound already known to be something else gives 0.
int Omb_Tcutil_is_fat_ptr(type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  return p ? Omb_Unify_unify(Omb_Absyn_fat_bound_type, p->bounds) : 0;
}

// Like is_fat_ptr, it can turn an open bound into a fat one. *elt is written only when the answer
// is 1.
int Omb_Tcutil_is_fat_pointer_type_elt(type_t t, type_t *elt) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  if (p == nullptr || !Omb_Unify_unify(p->bounds, Omb_Absyn_fat_bound_type)) return 0;
  *elt = p->elt_type;
  return 1;
}

// The scratch variable only receives the element type that the shared test hands back.
int Omb_Tcutil_is_fat_pointer_type(type_t t) {
  type_t scratch = Omb_Absyn_void_type;
  return Omb_Tcutil_is_fat_pointer_type_elt(t, &scratch);
}

// *elt is written for every pointer, even when the result is 0 because the pointer is not zero
// terminated; for other types it is left alone. An undecided zero_term reads as false.
int Omb_Tcutil_is_zero_pointer_type_elt(type_t t, type_t *elt) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  if (p == nullptr) return 0;
  *elt = p->elt_type;
  return Omb_Absyn_type2bool(false, p->zero_term);
}

// Accepts zero-terminated pointers and arrays. The three outputs are written only when the result
// is 1, so callers must not read them after a 0. Fatness is judged by looking at the bound,
// without unification, so an open bound reports not fat and stays open.
int Omb_Tcutil_is_zero_ptr_type(type_t t, type_t *ptr_type, int *is_fat, type_t *elt_type) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c)) {
    if (!Omb_Absyn_type2bool(false, p->zero_term)) return 0;
    *ptr_type = t;
    *elt_type = p->elt_type;
    *is_fat = Omb_Absyn_app_con<Omb_Absyn_FatCon>(Omb_Absyn_compress(p->bounds)) != nullptr;
    return 1;
  }
  // An array is reported through the pointer type it decays to. It gets the heap region and the
  // alias qualifier given here, and its size is passed on without tag conversion; is_fat is set to
  // 0 whatever that size is.
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(c)) {
    if (!Omb_Absyn_type2bool(false, a->zero_term)) return 0;
    *elt_type = a->elt_type;
    *is_fat = 0;
    *ptr_type = Omb_Tcutil_promote_array(t, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, 0);
    return 1;
  }
  return 0;
}

// Maps a pointer bound to the constant the constraint solver uses for it; an unresolved constraint
// variable stands for itself. The test for one is a comparison of addresses against bounds_one, so
// other thin bounds, such as one of 10 elements, give null.
type_t Omb_Tcutil_ptrbnd_cvar_equivalent(type_t b) {
  type_t c = Omb_Absyn_compress(b);
  if (Omb_Absyn_app_con<Omb_Absyn_FatCon>(c)) return Omb_Absyn_fatconst();
  if (Omb_Absyn_is<Omb_Absyn_Cvar>(c)) return c;
  if (c == Omb_Absyn_bounds_one()) return Omb_Absyn_thinconst();
  return nullptr;
}

// Tells whether a bound is thin with size 1. Without constrain, an open constraint variable is
// answered with 0 and left open. An ordinary undecided bound is still unified with bounds_one
// inside the call below, and then counts as one.
int Omb_Tcutil_is_bound_one(type_t b, int constrain) {
  if (Omb_Tcutil_is_cvar_type(b) && !constrain) return 0;
  exp_opt_t e = Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), b, constrain);
  // A fat bound has no size expression.
  if (e == nullptr) return 0;
  // A size that cannot be evaluated at this point counts as not one, which is the cautious answer.
  uint_eval_t v = Omb_Evexp_eval_const_uint_exp(e);
  return v.known && v.value == 1;
}

// Tells whether values of the type hold plain data all the way down. Pointers, functions and type
// variables answer 0, as does anything whose contents are not known here; aggregates are searched
// field by field.
int Omb_Tcutil_is_bits_only_type(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  switch (c->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *app = static_cast<Omb_Absyn_AppType *>(c);
      switch (app->con->tag) {
        case Omb_Absyn_VoidCon::tag_value:
        case Omb_Absyn_IntCon::tag_value:
        case Omb_Absyn_FloatCon::tag_value:
        case Omb_Absyn_ComplexCon::tag_value:
        case Omb_Absyn_EnumCon::tag_value:
        case Omb_Absyn_AnonEnumCon::tag_value: return 1;
        case Omb_Absyn_AggrCon::tag_value: {
          aggr_info_t &info = static_cast<Omb_Absyn_AggrCon *>(app->con)->info;
          // An aggregate that is not yet resolved, or is declared without a body, has no fields to
          // look at, so the answer is 0.
          if (info.tag == Omb_Absyn_UnknownAggr_tag) return 0;
          aggrdecl_t ad = info.KnownAggr->v;
          if (ad->impl == nullptr) return 0;
          Omb_Region_scope scratch;
          // Fields are written in terms of the aggregate's own parameters, so each one is judged
          // after the actual arguments are put in. A field of parameter type passes when the
          // argument is int and fails when it is a pointer.
          auto inst = Omb_List_rzip(scratch, scratch, ad->tvs, app->args);
          for (list_t<aggrfield_t> f = ad->impl->fields; f; f = f->tl)
            if (!Omb_Tcutil_is_bits_only_type(Omb_Tcutil_rsubstitute(scratch, inst, f->hd->type))) return 0;
          return 1;
        }
        default: return 0;
      }
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(c);
      // A zero-terminated array is refused even if its elements are plain data. An undecided
      // zero_term reads as not terminated.
      return !Omb_Absyn_type2bool(false, a->zero_term) && Omb_Tcutil_is_bits_only_type(a->elt_type);
    }
    // Anonymous aggregates carry no parameters, so their field types are tested without
    // substitution. With no fields the answer is 1.
    case Omb_Absyn_AnonAggrType::tag_value:
      for (list_t<aggrfield_t> f = static_cast<Omb_Absyn_AnonAggrType *>(c)->fields; f; f = f->tl)
        if (!Omb_Tcutil_is_bits_only_type(f->hd->type)) return 0;
      return 1;
    default: return 0;
  }
}

// Orders variables by identity, not by name. Subtracting as unsigned keeps the difference from
// overflowing as a signed value; identities 3 and 5 give -2. Variables that still carry the
// identity -1 compare equal to each other, so they need real identities before they are told apart
// this way.
int Omb_Tcutil_fast_tvar_cmp(tvar_t a, tvar_t b) {
  return static_cast<int>(static_cast<unsigned>(a->identity) - static_cast<unsigned>(b->identity));
}

// ---------------------------------------------------------------------------
// Kinds of types

namespace {

// The last cell of a non-empty field list. A struct's kind is its last
// member's, asked at every dereference of a pointer to it, so the last list
// and its last cell are kept: a list gains fields only at its end, so the walk
// goes on from the cell found before. (The two pointers live in static
// storage, which the collector scans, so the list stays allocated.)
list_t<aggrfield_t> last_field(list_t<aggrfield_t> fs) {
  // One entry is kept, keyed by the address of the list's first cell; asking about another list
  // replaces it. If the cached cell is the second of two and a third field is then appended, the
  // next call starts at the second cell and takes one step.
  static list_t<aggrfield_t> last_list = nullptr, last_cell = nullptr;
  list_t<aggrfield_t> l = fs == last_list ? last_cell : fs;
  while (l->tl) l = l->tl;
  last_list = fs, last_cell = l;
  return l;
}

}  // namespace

// Finds the kind from the outermost form of the type, going into aggregate members only where they
// decide the result. The results are the shared kind objects of the kinds module, which callers
// such as field_kind compare by address.
kind_t Omb_Tcutil_type_kind(type_t t0) {
  type_t t = Omb_Absyn_compress(t0);
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *app = static_cast<Omb_Absyn_AppType *>(t);
      tycon_t c = app->con;
      switch (c->tag) {
        case Omb_Absyn_VoidCon::tag_value: return Omb_Kinds_mk;
        case Omb_Absyn_IntCon::tag_value: {
          size_of_t sz = static_cast<Omb_Absyn_IntCon *>(c)->size;
          // Only integers of int or long size are boxed; the other sizes, char among them, are of
          // memory kind.
          return (sz == Omb_Absyn_Int_sz || sz == Omb_Absyn_Long_sz) ? Omb_Kinds_bk : Omb_Kinds_mk;
        }
        case Omb_Absyn_FloatCon::tag_value:
        case Omb_Absyn_ComplexCon::tag_value: return Omb_Kinds_mk;
        case Omb_Absyn_RgnHandleCon::tag_value:
        case Omb_Absyn_TagCon::tag_value:
        case Omb_Absyn_AqualHandleCon::tag_value:
        case Omb_Absyn_EnumCon::tag_value:
        case Omb_Absyn_AnonEnumCon::tag_value: return Omb_Kinds_bk;
        case Omb_Absyn_HeapCon::tag_value:
        case Omb_Absyn_UniqueCon::tag_value:
        case Omb_Absyn_RefCntCon::tag_value:
        case Omb_Absyn_JoinCon::tag_value:
        case Omb_Absyn_RgnsCon::tag_value: return Omb_Kinds_ek;
        case Omb_Absyn_TrueCon::tag_value:
        case Omb_Absyn_FalseCon::tag_value: return Omb_Kinds_boolk;
        case Omb_Absyn_ThinCon::tag_value:
        case Omb_Absyn_FatCon::tag_value: return Omb_Kinds_ptrbk;
        case Omb_Absyn_AqualsCon::tag_value:
        case Omb_Absyn_AqualsConstCon::tag_value:
        case Omb_Absyn_AqualVarCon::tag_value: return Omb_Kinds_aqk;
        case Omb_Absyn_BuiltinCon::tag_value: return static_cast<Omb_Absyn_BuiltinCon *>(c)->kind;
        case Omb_Absyn_DatatypeCon::tag_value: return Omb_Kinds_ak;
        case Omb_Absyn_DatatypeFieldCon::tag_value:
          // A datatype field has to be resolved to its declaration before its kind is asked for.
          if (static_cast<Omb_Absyn_DatatypeFieldCon *>(c)->info.tag == Omb_Absyn_KnownDatatypefield_tag)
            return Omb_Kinds_mk;
          Omb_Warn_impos2("type_kind: Unresolved DatatypeFieldType");
        default: {  // AggrCon
          aggr_info_t &info = static_cast<Omb_Absyn_AggrCon *>(c)->info;
          // While the aggregate is unresolved nothing is known about its layout, so it gets the
          // abstract kind.
          if (info.tag == Omb_Absyn_UnknownAggr_tag) return Omb_Kinds_ak;
          aggrdecl_t ad = info.KnownAggr->v;
          // Without a body the declaration itself may promise the memory kind; lacking that
          // promise, the type is abstract.
          if (ad->impl == nullptr) return ad->expected_mem_kind ? Omb_Kinds_mk : Omb_Kinds_ak;
          list_t<aggrfield_t> fs = ad->impl->fields;
          if (fs == nullptr) return Omb_Kinds_mk;
          // For a struct the last member alone decides: if its kind is abstract, so is the
          // struct's, and otherwise the struct is of memory kind. Earlier members are not
          // examined.
          if (ad->kind == Omb_Absyn_StructA) {
            fs = last_field(fs);
            return Omb_Tcutil_field_kind(fs->hd->type, app->args, ad->tvs) == Omb_Kinds_ak ? Omb_Kinds_ak
                                                                                           : Omb_Kinds_mk;
          }
          // In a union every member may be the one present, so a single abstract member makes the
          // whole union abstract.
          for (; fs; fs = fs->tl)
            if (Omb_Tcutil_field_kind(fs->hd->type, app->args, ad->tvs) == Omb_Kinds_ak) return Omb_Kinds_ak;
          return Omb_Kinds_mk;
        }
      }
    }
    // An undecided type still has a kind of its own, fixed when it was made; a missing one throws.
    case Omb_Absyn_Evar::tag_value: {
      opt_t<kind_t> k = static_cast<Omb_Absyn_Evar *>(t)->kind;
      if (k == nullptr) throw Omb_Null_Exception();
      return k->v;
    }
    case Omb_Absyn_Cvar::tag_value: {
      opt_t<kind_t> k = static_cast<Omb_Absyn_Cvar *>(t)->kind;
      if (k == nullptr) throw Omb_Null_Exception();
      return k->v;
    }
    case Omb_Absyn_VarType::tag_value:
      // A variable whose kind has not been settled is taken as boxed by default.
      return Omb_Kinds_tvar_kind(static_cast<Omb_Absyn_VarType *>(t)->tv, Omb_Kinds_bk);
    case Omb_Absyn_PointerType::tag_value:
      // Only a bound already known to be thin makes the pointer boxed. A fat bound gives the
      // memory kind, and so does one that is still undecided, so the answer can change once the
      // bound is settled.
      return Omb_Absyn_app_con<Omb_Absyn_ThinCon>(Omb_Absyn_compress(static_cast<Omb_Absyn_PointerType *>(t)->bounds))
                 ? Omb_Kinds_bk
                 : Omb_Kinds_mk;
    case Omb_Absyn_ArrayType::tag_value: {
      exp_opt_t n = static_cast<Omb_Absyn_ArrayType *>(t)->num_elts;
      // An array is of memory kind when it has a constant size or none written at all. A size that
      // is not constant, for instance one naming a type-level variable, makes it abstract.
      return (n == nullptr || Omb_Tcutil_is_const_exp(n)) ? Omb_Kinds_mk : Omb_Kinds_ak;
    }
    case Omb_Absyn_FnType::tag_value: return Omb_Kinds_ak;
    case Omb_Absyn_AnonAggrType::tag_value: return Omb_Kinds_mk;
    case Omb_Absyn_TypedefType::tag_value: {
      // A typedef still present after compress is judged by the kind in its declaration, so the
      // declaration must be attached and carry one.
      typedefdecl_t td = static_cast<Omb_Absyn_TypedefType *>(t)->decl;
      if (td == nullptr || td->kind == nullptr) Omb_Warn_impos2("type_kind: typedef found: ", t);
      return td->kind->v;
    }
    case Omb_Absyn_ValueofType::tag_value: return Omb_Kinds_ik;
    case Omb_Absyn_TypeDeclType::tag_value:
      return Omb_Absyn_is<Omb_Absyn_Enum_td>(static_cast<Omb_Absyn_TypeDeclType *>(t)->decl->r) ? Omb_Kinds_bk
                                                                                                : Omb_Kinds_ak;
    default:  // TypeofType
      return Omb_Kinds_ak;
  }
}

// The kind of a member as seen from one use of its aggregate, where params are the declared
// parameters and args the actual ones. Take a member array of valueof(n) elements: alone it is
// abstract, but with n bound to 8 the size becomes the constant 8 and the member is of memory
// kind.
kind_t Omb_Tcutil_field_kind(type_t field_type, list_t<type_t> args, list_t<tvar_t> params) {
  kind_t k = Omb_Tcutil_type_kind(field_type);
  // Substitution can only help when the plain answer is abstract, so the common case returns
  // without building anything.
  if (args == nullptr || k != Omb_Kinds_ak) return k;
  Omb_Region_scope scratch;
  Omb_Tcutil_inst_t inst = nullptr;
  // Only parameters of any or integer kind are put in, as those can change an abstract answer: the
  // first may stand for a type of known layout, the second may make an array size constant. If
  // either list is shorter, the rest is ignored.
  for (; params && args; params = params->tl, args = args->tl) {
    Omb_Absyn_KindQual kq = Omb_Kinds_tvar_kind(params->hd, Omb_Kinds_bk)->kind;
    if (kq == Omb_Absyn_AnyKind || kq == Omb_Absyn_IntKind)
      inst = Omb_List_rcons(scratch, Omb_rnew<Omb_Core_pair<tvar_t, type_t>>(scratch, params->hd, args->hd), inst);
  }
  // No parameter of a kind that matters was found, so the first answer stands.
  if (inst == nullptr) return k;
  inst = Omb_List_imp_rev(inst);
  return Omb_Tcutil_type_kind(Omb_Tcutil_rsubstitute(scratch, inst, field_type));
}

// ---------------------------------------------------------------------------
// Type variables and instantiation

int Omb_Tcutil_tvar_counter = 0;
// Identities are counted apart from the numbers used in names; new_tvar draws a name number only,
// and new_tvar_id an identity only.
int Omb_Tcutil_tvar_id_counter = 0;
// While this is nonzero, rsubstitute returns function types untouched and lets through the forms
// it would otherwise reject. substitute_nofun sets it for one call.
int Omb_Tcutil_skip_fntypes = 0;

// Gives out each identity once, starting from the counter's present value.
int Omb_Tcutil_new_tvar_id() { return Omb_Tcutil_tvar_id_counter++; }

namespace {

tvar_t numbered_tvar(int n, kindbound_t kb) {
  // "#n", formatted without the C library's printf: flow analysis makes two
  // fresh variables whenever a flow forgets a relation, and formatting was
  // most of their cost.
  char buf[16];
  // A 32-bit int needs at most 11 characters with its sign, so the text with '#' fits in the 16
  // bytes. For n = 42 the text is "#42" and len is 3.
  buf[0] = '#';
  int len = static_cast<int>(std::to_chars(buf + 1, buf + sizeof buf, n).ptr - buf);
  // The string is one longer than the text, leaving a last place after the copied characters.
  string_t s = Omb_Core_new_string(static_cast<unsigned>(len + 1));
  for (int i = 0; i < len; ++i) s[i] = buf[i];
  // The identity -1 marks a variable that has not been given one; reserved_tvar replaces it at
  // once.
  return Omb_new<Omb_Absyn_Tvar>(Omb_new<string_t>(s), -1, kb, nullptr);
}

}  // namespace

tvar_t Omb_Tcutil_new_tvar(kindbound_t kb) { return numbered_tvar(Omb_Tcutil_tvar_counter++, kb); }

// Sets aside n names and n identities in one step, so that the variables can be built later, or
// not at all, without changing the numbers others get. With the counters at 7 and 20 and n = 2,
// the block covers names #7 and #8 and identities 20 and 21, and the next new_tvar is #9.
Omb_Tcutil_tvar_reservation Omb_Tcutil_reserve_tvars(int n) {
  Omb_Tcutil_tvar_reservation r{Omb_Tcutil_tvar_counter, Omb_Tcutil_tvar_id_counter};
  Omb_Tcutil_tvar_counter += n;
  Omb_Tcutil_tvar_id_counter += n;
  return r;
}

// Builds the i-th variable of a block. i must lie from 0 up to, but not including, the n given to
// reserve_tvars; beyond that it would use numbers later variables also get. Calling twice with the
// same i gives two objects with the same name and identity.
tvar_t Omb_Tcutil_reserved_tvar(Omb_Tcutil_tvar_reservation r, int i, kindbound_t kb) {
  tvar_t tv = numbered_tvar(r.name + i, kb);
  tv->identity = r.identity + i;
  return tv;
}

// Recognises the names made by numbered_tvar from their first character. An empty name is not
// temporary.
int Omb_Tcutil_is_temp_tvar(tvar_t tv) {
  string_t n = *tv->name;
  return n.size() > 0 && n.curr[0] == '#';
}

// Pairs a bound variable with a fresh undecided type of the same kind, ready to be used as one
// entry of an instantiation. tvs goes to the new type as the variables tied to it.
Omb_Core_pair<tvar_t, type_t> *Omb_Tcutil_make_inst_var(list_t<tvar_t> tvs, tvar_t tv) {
  opt_t<kind_t> k = Omb_Kinds_kind_to_opt(Omb_Kinds_tvar_kind(tv, Omb_Kinds_bk));
  return Omb_new<Omb_Core_pair<tvar_t, type_t>>(tv, Omb_Absyn_new_evar(k, Omb_Absyn_tvars_cell(tvs)));
}

// Same as make_inst_var, except that the pair itself is placed in env->r, so the entry must not be
// used once that region is gone.
Omb_Core_pair<tvar_t, type_t> *Omb_Tcutil_r_make_inst_var(Omb_Tcutil_InstEnv *env, tvar_t tv) {
  opt_t<kind_t> k = Omb_Kinds_kind_to_opt(Omb_Kinds_tvar_kind(tv, Omb_Kinds_bk));
  type_t ev = Omb_Absyn_new_evar(k, Omb_Absyn_tvars_cell(env->tvs));
  return Omb_rnew<Omb_Core_pair<tvar_t, type_t>>(env->r, tv, ev);
}

// Gives the type of a declared function. A cached type is returned as it is; otherwise a new type
// is built from a copy of the function's information, so fd->i itself keeps its full attribute
// list. The result is not stored here, and two calls without a cached type give distinct objects.
type_t Omb_Tcutil_fndecl2type(fndecl_t fd) {
  if (fd->cached_type) return fd->cached_type;
  fn_info_t info = fd->i;
  attributes_t atts = nullptr;
  for (attributes_t a = fd->i.attributes; a; a = a->tl)
    if (Omb_Atts_fntype_att(a->hd)) atts = Omb_List_cons(a->hd, atts);
  // Only attributes that belong to the type are kept, and prepending leaves them in reverse order.
  info.attributes = atts;
  return Omb_Absyn_mk<Omb_Absyn_FnType>(info);
}

// ---------------------------------------------------------------------------
// Relations of clauses

namespace {
// The 0-based position of the first parameter named like vd, unnamed ones counted; -1 when none.
int param_index(list_t<Omb_Absyn_funarg_t> params, vardecl_t vd) {
  int i = 0;
  for (; params; params = params->tl, ++i)
    if (params->hd->f0 && Omb_strcmp(*params->hd->f0, *vd->name->name) == 0) return i;
  return -1;
}
}  // namespace

// Rewrites a relation operand that names a parameter into one that gives its position, so that the
// relation can be applied to any call's arguments. For parameters (p, n), the operand n becomes
// parameter 1, and numelts(p) becomes the element count of parameter 0. An operand that matches no
// parameter stays as it was.
void Omb_Tcutil_replace_rop(list_t<Omb_Absyn_funarg_t> params, reln_op_t *rop) {
  if (rop->tag != Omb_Relations_RVar_tag && rop->tag != Omb_Relations_RNumelts_tag) return;
  vardecl_t vd = rop->vd;
  // Only local names can refer to parameters; a global of the same name must not be captured.
  if (vd->name->ns.tag != Omb_Absyn_Loc_n_tag) return;
  if (rop->tag == Omb_Relations_RVar_tag) {
    // The special name is tested before the parameters are searched, so it means the function's
    // result even if a parameter has that name. The numelts form below has no such case.
    if (Omb_strcmp(*vd->name->name, Omb_lit("return_value")) == 0) {
      *rop = Omb_Relations_RReturn();
      return;
    }
    int i = param_index(params, vd);
    if (i >= 0) *rop = Omb_Relations_RParam(i);
    return;
  }
  int i = param_index(params, vd);
  if (i >= 0) *rop = Omb_Relations_RParamNumelts(i);
}

void Omb_Tcutil_replace_rops(list_t<Omb_Absyn_funarg_t> params, reln_t r) {
  Omb_Tcutil_replace_rop(params, &r->rop1);
  Omb_Tcutil_replace_rop(params, &r->rop2);
}

// The relations are new ones made from the clause, so they can be rewritten in place. No clause
// gives an empty list.
list_t<reln_t> Omb_Tcutil_extract_relns(list_t<Omb_Absyn_funarg_t> params, exp_opt_t e) {
  if (e == nullptr) return nullptr;
  list_t<reln_t> rs = Omb_Relations_exp2relns(Omb_Core_heap_region, e);
  for (list_t<reln_t> p = rs; p; p = p->tl) Omb_Tcutil_replace_rops(params, p->hd);
  return rs;
}

// ---------------------------------------------------------------------------
// Substitution

list_t<type_t> Omb_Tcutil_substs(region_t r, Omb_Tcutil_inst_t inst, region_t r2, list_t<type_t> ts) {
  // Region r serves the substitution, r2 receives the new list cells. Cells are reused from the
  // first point after which nothing changes: in a list of three where only the second type
  // changes, the first two cells are new and the third is shared. An unchanged list comes back as
  // the same pointer, which callers test for.
  if (ts == nullptr) return nullptr;
  list_t<type_t> tl = Omb_Tcutil_substs(r, inst, r2, ts->tl);
  type_t hd = Omb_Tcutil_rsubstitute(r, inst, ts->hd);
  if (hd == ts->hd && tl == ts->tl) return ts;
  return Omb_List_rcons(r2, hd, tl);
}

// Puts a new raw form in place of the old one, keeping the source position and annotation. The
// recorded type is carried over without substitution.
exp_t Omb_Tcutil_copye(exp_t e, raw_exp_t raw) { return Omb_new<Omb_Absyn_Exp>(e->topt, raw, e->loc, e->annot); }

exp_opt_t Omb_Tcutil_rsubs_exp_opt(region_t r, Omb_Tcutil_inst_t inst, exp_opt_t e) {
  return e ? Omb_Tcutil_rsubsexp(r, inst, e) : nullptr;
}

// Shares unchanged tails just as substs does, but its new cells come from the heap.
list_t<exp_t> Omb_Tcutil_substs_exps(region_t r, Omb_Tcutil_inst_t inst, list_t<exp_t> es) {
  if (es == nullptr) return nullptr;
  list_t<exp_t> tl = Omb_Tcutil_substs_exps(r, inst, es->tl);
  exp_t hd = Omb_Tcutil_rsubsexp(r, inst, es->hd);
  if (hd == es->hd && tl == es->tl) return es;
  return Omb_List_cons(hd, tl);
}

// Applies the instantiation to the types inside an expression. When nothing changed, the result is
// e itself, and every caller up the tree relies on that pointer equality to avoid copying. A
// changed part causes copies along the path from it to the root, and the original is never
// modified.
exp_t Omb_Tcutil_rsubsexp(region_t r, Omb_Tcutil_inst_t inst, exp_t e) {
  auto sub = [&](exp_t x) { return Omb_Tcutil_rsubsexp(r, inst, x); };
  raw_exp_t raw = e->r;
  switch (raw->tag) {
    case Omb_Absyn_Const_e::tag_value:
    case Omb_Absyn_Var_e::tag_value:
    case Omb_Absyn_Pragma_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value: return e;
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(raw);
      // Only unary and binary operators are handled; any other number of operands is an internal
      // error.
      if (p->es == nullptr || (p->es->tl && p->es->tl->tl)) Omb_Warn_impos2("primop does not have 1 or 2 args!");
      exp_t a = sub(p->es->hd);
      if (p->es->tl == nullptr) {
        if (a == p->es->hd) return e;
        return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Primop_e>(p->op, Omb_List_list<exp_t>(a)));
      }
      exp_t b = sub(p->es->tl->hd);
      if (a == p->es->hd && b == p->es->tl->hd) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Primop_e>(p->op, Omb_List_list<exp_t>(a, b)));
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(raw);
      exp_t a = sub(c->e1), b = sub(c->e2), d = sub(c->e3);
      if (a == c->e1 && b == c->e2 && d == c->e3) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Conditional_e>(a, b, d));
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_And_e *>(raw);
      exp_t a = sub(c->e1), b = sub(c->e2);
      if (a == c->e1 && b == c->e2) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_And_e>(a, b));
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Or_e *>(raw);
      exp_t a = sub(c->e1), b = sub(c->e2);
      if (a == c->e1 && b == c->e2) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Or_e>(a, b));
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_SeqExp_e *>(raw);
      exp_t a = sub(c->e1), b = sub(c->e2);
      if (a == c->e1 && b == c->e2) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_SeqExp_e>(a, b));
    }
    case Omb_Absyn_FnCall_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_FnCall_e *>(raw);
      exp_t f = sub(c->f);
      // The call's vararg information and resolved flag are passed on unchanged; only the function
      // and the arguments are rewritten.
      list_t<exp_t> args = Omb_Tcutil_substs_exps(r, inst, c->args);
      if (f == c->f && args == c->args) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_FnCall_e>(c->resolved, f, args, c->vai));
    }
// The forms listed below differ only in their tag and have a single subexpression named e, so one
// pattern covers them.
#define OMB_TCUTIL_ONE(V)                           \
  case V::tag_value: {                              \
    auto *c = static_cast<V *>(raw);                \
    exp_t a = sub(c->e);                            \
    if (a == c->e) return e;                        \
    return Omb_Tcutil_copye(e, Omb_Absyn_mk<V>(a)); \
  }
      OMB_TCUTIL_ONE(Omb_Absyn_NoInstantiate_e)
      OMB_TCUTIL_ONE(Omb_Absyn_Address_e)
      OMB_TCUTIL_ONE(Omb_Absyn_Sizeofexp_e)
      OMB_TCUTIL_ONE(Omb_Absyn_Deref_e)
      OMB_TCUTIL_ONE(Omb_Absyn_Extension_e)
      OMB_TCUTIL_ONE(Omb_Absyn_Assert_false_e)
#undef OMB_TCUTIL_ONE
    case Omb_Absyn_Instantiate_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Instantiate_e *>(raw);
      exp_t a = sub(c->e);
      // The new list becomes part of the resulting expression, so its cells go on the heap and not
      // in r, which may be a scratch region.
      list_t<type_t> ts = Omb_Tcutil_substs(r, inst, Omb_Core_heap_region, c->ts);
      if (a == c->e && ts == c->ts) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Instantiate_e>(a, ts));
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Cast_e *>(raw);
      type_t t = Omb_Tcutil_rsubstitute(r, inst, c->t);
      exp_t a = sub(c->e);
      if (t == c->t && a == c->e) return e;
      // The coercion kind found earlier is kept, not worked out again for the new type.
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Cast_e>(t, a, c->user_cast, c->coercion));
    }
    case Omb_Absyn_Sizeoftype_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Sizeoftype_e *>(raw);
      type_t t = Omb_Tcutil_rsubstitute(r, inst, c->t);
      if (t == c->t) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Sizeoftype_e>(t));
    }
    case Omb_Absyn_Offsetof_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Offsetof_e *>(raw);
      type_t t = Omb_Tcutil_rsubstitute(r, inst, c->t);
      if (t == c->t) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Offsetof_e>(t, c->fields));
    }
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_AggrMember_e *>(raw);
      exp_t a = sub(c->e);
      if (a == c->e) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(a, c->field, c->is_tagged, c->is_read));
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_AggrArrow_e *>(raw);
      exp_t a = sub(c->e);
      if (a == c->e) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_AggrArrow_e>(a, c->field, c->is_tagged, c->is_read));
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Subscript_e *>(raw);
      exp_t a = sub(c->e1), b = sub(c->e2);
      if (a == c->e1 && b == c->e2) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Subscript_e>(a, b));
    }
    case Omb_Absyn_TagCheck_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_TagCheck_e *>(raw);
      exp_t a = sub(c->e);
      if (a == c->e) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_TagCheck_e>(a, c->field));
    }
    case Omb_Absyn_Valueof_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Valueof_e *>(raw);
      type_t t = Omb_Tcutil_rsubstitute(r, inst, c->t);
      if (t == c->t) return e;
      // Once the variable has been replaced by a known value, the valueof wrapper disappears and
      // the value's own expression takes its place: valueof(n) with n bound to the value 8 becomes
      // plain 8. is_const_exp can then recognise an array size written this way.
      if (auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(Omb_Absyn_compress(t))) return v->e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Valueof_e>(t));
    }
    case Omb_Absyn_Assert_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Assert_e *>(raw);
      exp_t a = sub(c->e);
      if (a == c->e) return e;
      return Omb_Tcutil_copye(e, Omb_Absyn_mk<Omb_Absyn_Assert_e>(a, c->at_form, c->second_flag));
    }
    // Other forms cannot occur inside a type. non_type_level_exp finds such an expression
    // beforehand, so a caller can report it instead of ending up here.
    default: Omb_Warn_impos2("non-type-level-expression in Tcutil::rsubsexp");
  }
}

// The forms rsubsexp rewrites are the type-level ones; these walks go where
// the substitution that leaves function types alone goes.
exp_t Omb_Tcutil_non_type_level_in_type(type_t t) {
  // Null is accepted as "nothing to look at", which covers optional parts and undecided types
  // without a binding. The result is the first offending expression met, or null when there is
  // none.
  if (t == nullptr) return nullptr;
  t = Omb_Absyn_compress(t);
  auto in_types = [](types_t ts) -> exp_t {
    for (; ts; ts = ts->tl)
      if (exp_t bad = Omb_Tcutil_non_type_level_in_type(ts->hd)) return bad;
    return nullptr;
  };
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: return in_types(static_cast<Omb_Absyn_AppType *>(t)->args);
    case Omb_Absyn_TypedefType::tag_value: return in_types(static_cast<Omb_Absyn_TypedefType *>(t)->args);
    case Omb_Absyn_Evar::tag_value: return Omb_Tcutil_non_type_level_in_type(static_cast<Omb_Absyn_Evar *>(t)->ref);
    case Omb_Absyn_Cvar::tag_value: return Omb_Tcutil_non_type_level_in_type(static_cast<Omb_Absyn_Cvar *>(t)->ref);
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      // These are the parts rsubstitute rewrites in a pointer. Nullability is absent from both.
      for (type_t part : {p->elt_type, p->rgn, p->bounds, p->zero_term, p->autoreleased, p->aqual})
        if (exp_t bad = Omb_Tcutil_non_type_level_in_type(part)) return bad;
      return nullptr;
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      if (exp_t bad = Omb_Tcutil_non_type_level_in_type(a->elt_type)) return bad;
      if (a->num_elts != nullptr)
        if (exp_t bad = Omb_Tcutil_non_type_level_exp(a->num_elts)) return bad;
      return Omb_Tcutil_non_type_level_in_type(a->zero_term);
    }
    case Omb_Absyn_AnonAggrType::tag_value:
      for (auto fs = static_cast<Omb_Absyn_AnonAggrType *>(t)->fields; fs; fs = fs->tl) {
        if (exp_t bad = Omb_Tcutil_non_type_level_in_type(fs->hd->type)) return bad;
        // The requires clause of a field is substituted along with its type, so it has to pass the
        // same test.
        if (fs->hd->requires_clause != nullptr)
          if (exp_t bad = Omb_Tcutil_non_type_level_exp(fs->hd->requires_clause)) return bad;
      }
      return nullptr;
    case Omb_Absyn_ValueofType::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_ValueofType *>(t)->e);
    case Omb_Absyn_TypeofType::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_TypeofType *>(t)->e);
    default:  // variables, function types and the rest are left alone
      return nullptr;
  }
}

// Mirrors rsubsexp form by form and returns the first subexpression it would reject. The two
// switches must be kept in step: a form added to one and not the other is either reported
// needlessly or runs into the internal error.
exp_t Omb_Tcutil_non_type_level_exp(exp_t e) {
  auto in_exps = [](list_t<exp_t> es) -> exp_t {
    for (; es; es = es->tl)
      if (exp_t bad = Omb_Tcutil_non_type_level_exp(es->hd)) return bad;
    return nullptr;
  };
  auto in_parts = [](std::initializer_list<exp_t> es) -> exp_t {
    for (exp_t x : es)
      if (exp_t bad = Omb_Tcutil_non_type_level_exp(x)) return bad;
    return nullptr;
  };
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value:
    case Omb_Absyn_Var_e::tag_value:
    case Omb_Absyn_Pragma_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value: return nullptr;
    case Omb_Absyn_Primop_e::tag_value: {
      list_t<exp_t> es = static_cast<Omb_Absyn_Primop_e *>(r)->es;
      // The same limit on operands as in rsubsexp, but here the whole operator expression is
      // handed back as the offender.
      if (es == nullptr || (es->tl && es->tl->tl)) return e;
      return in_exps(es);
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Conditional_e *>(r);
      return in_parts({x->e1, x->e2, x->e3});
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_And_e *>(r);
      return in_parts({x->e1, x->e2});
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Or_e *>(r);
      return in_parts({x->e1, x->e2});
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_SeqExp_e *>(r);
      return in_parts({x->e1, x->e2});
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Subscript_e *>(r);
      return in_parts({x->e1, x->e2});
    }
    case Omb_Absyn_FnCall_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_FnCall_e *>(r);
      if (exp_t bad = Omb_Tcutil_non_type_level_exp(x->f)) return bad;
      return in_exps(x->args);
    }
    case Omb_Absyn_NoInstantiate_e::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
    case Omb_Absyn_Address_e::tag_value: return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_Address_e *>(r)->e);
    case Omb_Absyn_Sizeofexp_e::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e);
    case Omb_Absyn_Deref_e::tag_value: return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_Deref_e *>(r)->e);
    case Omb_Absyn_Extension_e::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_Extension_e *>(r)->e);
    case Omb_Absyn_Assert_false_e::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_Assert_false_e *>(r)->e);
    case Omb_Absyn_AggrMember_e::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_AggrMember_e *>(r)->e);
    case Omb_Absyn_AggrArrow_e::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_AggrArrow_e *>(r)->e);
    case Omb_Absyn_TagCheck_e::tag_value:
      return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_TagCheck_e *>(r)->e);
    case Omb_Absyn_Assert_e::tag_value: return Omb_Tcutil_non_type_level_exp(static_cast<Omb_Absyn_Assert_e *>(r)->e);
    case Omb_Absyn_Instantiate_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Instantiate_e *>(r);
      if (exp_t bad = Omb_Tcutil_non_type_level_exp(x->e)) return bad;
      for (types_t ts = x->ts; ts; ts = ts->tl)
        if (exp_t bad = Omb_Tcutil_non_type_level_in_type(ts->hd)) return bad;
      return nullptr;
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Cast_e *>(r);
      if (exp_t bad = Omb_Tcutil_non_type_level_in_type(x->t)) return bad;
      return Omb_Tcutil_non_type_level_exp(x->e);
    }
    case Omb_Absyn_Sizeoftype_e::tag_value:
      return Omb_Tcutil_non_type_level_in_type(static_cast<Omb_Absyn_Sizeoftype_e *>(r)->t);
    case Omb_Absyn_Offsetof_e::tag_value:
      return Omb_Tcutil_non_type_level_in_type(static_cast<Omb_Absyn_Offsetof_e *>(r)->t);
    case Omb_Absyn_Valueof_e::tag_value:
      return Omb_Tcutil_non_type_level_in_type(static_cast<Omb_Absyn_Valueof_e *>(r)->t);
    // Forms not listed above are not type-level, so the expression itself is the answer.
    default: return e;
  }
}

// The field is shared when neither its type nor its requires clause changes. Its width is copied
// as it is, with no substitution.
aggrfield_t Omb_Tcutil_subst_aggrfield(region_t r, Omb_Tcutil_inst_t inst, aggrfield_t f) {
  type_t t = Omb_Tcutil_rsubstitute(r, inst, f->type);
  exp_opt_t req = Omb_Tcutil_rsubs_exp_opt(r, inst, f->requires_clause);
  if (t == f->type && req == f->requires_clause) return f;
  return Omb_new<Omb_Absyn_Aggrfield>(f->name, f->tq, t, f->width, f->attributes, req);
}

list_t<aggrfield_t> Omb_Tcutil_subst_aggrfields(region_t r, Omb_Tcutil_inst_t inst, list_t<aggrfield_t> fs) {
  if (fs == nullptr) return nullptr;
  list_t<aggrfield_t> tl = Omb_Tcutil_subst_aggrfields(r, inst, fs->tl);
  aggrfield_t hd = Omb_Tcutil_subst_aggrfield(r, inst, fs->hd);
  if (hd == fs->hd && tl == fs->tl) return fs;
  return Omb_List_cons(hd, tl);
}

// Substitutes in both halves of each pair by splitting them into two lists, so that substs can do
// the work and its pointer test tells whether anything changed. If not, the original list is
// returned.
list_t<Omb_Core_pair<type_t, type_t> *> Omb_Tcutil_rsubst_type_assoc(region_t r, Omb_Tcutil_inst_t inst,
                                                                     list_t<Omb_Core_pair<type_t, type_t> *> ps) {
  list_t<type_t> as = nullptr, bs = nullptr;
  list_t<type_t> *ta = &as, *tb = &bs;
  for (auto p = ps; p; p = p->tl) {
    *ta = Omb_List_rlist<type_t>(r, p->hd->f0);
    ta = &(*ta)->tl;
    *tb = Omb_List_rlist<type_t>(r, p->hd->f1);
    tb = &(*tb)->tl;
  }
  // The intermediate lists live in r; the pairs of the result are made afresh by the zip.
  list_t<type_t> as2 = Omb_Tcutil_substs(r, inst, r, as), bs2 = Omb_Tcutil_substs(r, inst, r, bs);
  if (as2 == as && bs2 == bs) return ps;
  return Omb_List_zip(as2, bs2);
}

// Unlike the other list walks, this one makes a new list even when nothing changed, and in reverse
// order. The constraints themselves are still shared when their types are unchanged.
list_t<effconstr_t> Omb_Tcutil_rsubst_effconstr(region_t r, Omb_Tcutil_inst_t inst, list_t<effconstr_t> ecs) {
  list_t<effconstr_t> out = nullptr;
  for (; ecs; ecs = ecs->tl) {
    effconstr_t ec = ecs->hd;
    if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Single_ec>(ec)) {
      type_t t = Omb_Tcutil_rsubstitute(r, inst, s->t);
      if (t != s->t) ec = Omb_Absyn_mk<Omb_Absyn_Single_ec>(t);
    } else if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(ec)) {
      type_t a = Omb_Tcutil_rsubstitute(r, inst, d->t1), b = Omb_Tcutil_rsubstitute(r, inst, d->t2);
      if (a != d->t1 || b != d->t2) ec = Omb_Absyn_mk<Omb_Absyn_Disjoint_ec>(a, b);
    } else {
      // What is neither single nor disjoint must be a subset constraint.
      auto *u = Omb_Absyn_as<Omb_Absyn_Subset_ec>(ec);
      type_t a = Omb_Tcutil_rsubstitute(r, inst, u->t1), b = Omb_Tcutil_rsubstitute(r, inst, u->t2);
      if (a != u->t1 || b != u->t2) ec = Omb_Absyn_mk<Omb_Absyn_Subset_ec>(a, b);
    }
    out = Omb_List_cons(ec, out);
  }
  return out;
}

Omb_Core_pair<Omb_Core_pair<var_opt_t, tqual_t> *, type_t> *Omb_Tcutil_substitute_f1(region_t r, Omb_Absyn_funarg_t a) {
  auto *nt = Omb_rnew<Omb_Core_pair<var_opt_t, tqual_t>>(r, a->f0, a->f1);
  return Omb_rnew<Omb_Core_pair<Omb_Core_pair<var_opt_t, tqual_t> *, type_t>>(r, nt, a->f2);
}

// Used with map2 over the parameters and their new types; a parameter whose type did not change is
// shared.
Omb_Absyn_funarg_t Omb_Tcutil_substitute_f2(Omb_Absyn_funarg_t a, type_t t) {
  if (a->f2 == t) return a;
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(a->f0, a->f1, t);
}

Omb_Absyn_tqtype_t Omb_Tcutil_map2_tq(Omb_Absyn_tqtype_t p, type_t t) {
  if (p->f1 == t) return p;
  return Omb_new<Omb_Core_pair<tqual_t, type_t>>(p->f0, t);
}

namespace {
// Copies the declaration even when its type stays the same, so that the new function type has
// declarations of its own. The assertions in subst_fntype are then moved from the old ones to
// these. Null gives null, for a function without a declared result variable.
vardecl_t copy_vardecl_with_type(region_t r, Omb_Tcutil_inst_t inst, vardecl_t vd) {
  if (vd == nullptr) return nullptr;
  auto *c = Omb_new<Omb_Absyn_Vardecl>(*vd);
  c->type = Omb_Tcutil_rsubstitute(r, inst, vd->type);
  return c;
}

// Rebuilds a function type under the instantiation. The result is a new object even when nothing
// changed, so a type that contains a function type is copied too unless Omb_Tcutil_skip_fntypes is
// set.
type_t subst_fntype(region_t r, Omb_Tcutil_inst_t inst, Omb_Absyn_FnType *ft) {
  fn_info_t &i = ft->i;
  // Variables bound by the function type stand for themselves inside it.
  for (list_t<tvar_t> tv = i.tvars; tv; tv = tv->tl)
    inst = Omb_List_rcons(r, Omb_rnew<Omb_Core_pair<tvar_t, type_t>>(r, tv->hd, Omb_Absyn_var_type(tv->hd)), inst);

  // The parameter types are gathered into a list of their own, in r, since substs works on types
  // and not on parameter triples.
  list_t<type_t> ts = nullptr;
  list_t<type_t> *tail = &ts;
  for (auto a = i.args; a; a = a->tl) {
    *tail = Omb_List_rlist<type_t>(r, a->hd->f2);
    tail = &(*tail)->tl;
  }
  list_t<type_t> ts2 = Omb_Tcutil_substs(r, inst, r, ts);
  list_t<Omb_Absyn_funarg_t> args = i.args;
  // If no parameter type changed, the old parameter list is shared.
  if (ts2 != ts) args = Omb_List_map2(&Omb_Tcutil_substitute_f2, i.args, ts2);

  type_opt_t eff = i.effect ? Omb_Tcutil_rsubstitute(r, inst, i.effect) : nullptr;
  vararg_info_t vai = i.vararg_info;
  if (vai) {
    type_t vt = Omb_Tcutil_rsubstitute(r, inst, vai->type);
    if (vt != vai->type) vai = Omb_new<Omb_Absyn_VarargInfo>(vai->name, vai->tq, vt, vai->inject);
  }
  list_t<effconstr_t> ec = Omb_Tcutil_rsubst_effconstr(r, inst, i.effconstr);
  list_t<Omb_Absyn_qualbnd_t> qb = Omb_Tcutil_rsubst_type_assoc(r, inst, i.qual_bnd);
  exp_opt_t chk = Omb_Tcutil_rsubs_exp_opt(r, inst, i.checks_clause);
  exp_opt_t req = Omb_Tcutil_rsubs_exp_opt(r, inst, i.requires_clause);
  exp_opt_t ens = Omb_Tcutil_rsubs_exp_opt(r, inst, i.ensures_clause);
  exp_opt_t thr = Omb_Tcutil_rsubs_exp_opt(r, inst, i.throws_clause);

  list_t<vardecl_t> vds = nullptr;
  list_t<vardecl_t> *vtail = &vds;
  for (auto v = i.arg_vardecls; v; v = v->tl) {
    *vtail = Omb_List_list<vardecl_t>(copy_vardecl_with_type(r, inst, v->hd));
    vtail = &(*vtail)->tl;
  }
  vardecl_t rv = copy_vardecl_with_type(r, inst, i.return_value);

  // Starts from a copy, so whatever is not assigned below, such as the type variables and
  // attributes, is shared with the old type.
  fn_info_t n = i;
  n.effect = eff;
  n.ret_type = Omb_Tcutil_rsubstitute(r, inst, i.ret_type);
  n.args = args;
  n.vararg_info = vai;
  n.qual_bnd = qb;
  n.checks_clause = chk;
  n.requires_clause = req;
  n.ensures_clause = ens;
  n.throws_clause = thr;
  n.return_value = rv;
  n.arg_vardecls = vds;
  n.effconstr = ec;
  // The copied assertions speak of the old declarations, so they are dropped before anything can
  // use them with the new ones.
  n.checks_assn = n.requires_assn = n.ensures_assn = n.throws_assn = nullptr;
  if (chk == nullptr && req == nullptr && ens == nullptr && thr == nullptr) return Omb_Absyn_mk<Omb_Absyn_FnType>(n);

  // The compiled assertions of the clauses are rebuilt for the new parameter
  // declarations; the old ones are never reused.
  auto opt = [](vardecl_t v) { return v ? Omb_new<Omb_Core_Opt<vardecl_t>>(v) : nullptr; };
  auto opts = [&](list_t<vardecl_t> l) {
    list_t<opt_t<vardecl_t>> out = nullptr;
    list_t<opt_t<vardecl_t>> *t = &out;
    for (; l; l = l->tl) {
      *t = Omb_List_list<opt_t<vardecl_t>>(opt(l->hd));
      t = &(*t)->tl;
    }
    return out;
  };
  // Old and new declarations are listed in the same order, result first and then the parameters,
  // because they are matched by position. A missing result leaves a null entry in both lists,
  // which keeps the rest aligned.
  list_t<opt_t<vardecl_t>> old_vds = Omb_List_cons(opt(i.return_value), opts(i.arg_vardecls));
  list_t<opt_t<vardecl_t>> new_params = opts(vds);
  list_t<opt_t<vardecl_t>> new_vds = Omb_List_cons(opt(rv), new_params);
  auto mem = opt(Omb_AssnDef_memory), pre = opt(Omb_AssnDef_pre_memory);
  auto rebuild = [&](exp_opt_t clause, list_t<opt_t<vardecl_t>> bound) -> existassnfn_t {
    if (clause == nullptr) return nullptr;
    assnmap_t a = Omb_Vcgen_clause2assn(clause);
    // Expression substitution leaves variable references alone, so the assertion made from the new
    // clause still mentions the old declarations; here they are exchanged for the new ones.
    assnmap_t *m = Omb_AssnDef_subst_vardecls(old_vds, new_vds, &a);
    if (m == nullptr) throw Omb_Null_Exception();
    // The variables in bound become the parameters of the assertion function, and their order is
    // part of its form.
    return Omb_AssnDef_assnmap2existassnfn(*m, bound);
  };

  // Checks and requires clauses describe the state at entry, so they range over one memory and the
  // parameters.
  n.checks_assn = rebuild(chk, Omb_List_cons(mem, new_params));
  n.requires_assn = rebuild(req, Omb_List_cons(mem, new_params));
  // An ensures clause can also speak of the result and of the memory as it was before the call, so
  // both are bound. A throws clause gets the earlier memory but no result.
  n.ensures_assn = rebuild(ens, Omb_List_cons(opt(rv), Omb_List_cons(mem, Omb_List_cons(pre, new_params))));
  n.throws_assn = rebuild(thr, Omb_List_cons(mem, Omb_List_cons(pre, new_params)));
  return Omb_Absyn_mk<Omb_Absyn_FnType>(n);
}
}  // namespace

// Replaces type variables by the types given in inst. As with expressions, an unchanged type comes
// back as the very pointer passed in, and callers compare pointers to decide whether to copy. New
// nodes are built beside the old ones, which stay as they were.
type_t Omb_Tcutil_rsubstitute(region_t r, Omb_Tcutil_inst_t inst, type_t t0) {
  type_t t = Omb_Absyn_compress(t0);
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(t);
      list_t<type_t> ts = Omb_Tcutil_substs(r, inst, Omb_Core_heap_region, a->args);
      if (ts == a->args) return t0;
      return Omb_Absyn_mk<Omb_Absyn_AppType>(a->con, ts);
    }
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      // A bound undecided type is replaced by the substituted form of what it stands for. One
      // without a binding is kept, so that it can still be unified later.
      return ev->ref ? Omb_Tcutil_rsubstitute(r, inst, ev->ref) : t0;
    }
    case Omb_Absyn_Cvar::tag_value: {
      auto *cv = static_cast<Omb_Absyn_Cvar *>(t);
      return cv->ref ? Omb_Tcutil_rsubstitute(r, inst, cv->ref) : t0;
    }
    case Omb_Absyn_VarType::tag_value: {
      tvar_t tv = static_cast<Omb_Absyn_VarType *>(t)->tv;
      // The first match wins, which is how subst_fntype hides an outer entry: it puts the
      // function's own variables in front, each standing for itself. The replacement is returned
      // as it is and not substituted again, so an entry that mentions another variable of inst is
      // not expanded further.
      for (auto p = inst; p; p = p->tl)
        if (Omb_Absyn_tvar_cmp(p->hd->f0, tv) == 0) return p->hd->f1;
      return t0;
    }
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      type_t elt = Omb_Tcutil_rsubstitute(r, inst, p->elt_type);
      type_t rgn = Omb_Tcutil_rsubstitute(r, inst, p->rgn);
      type_t bnd = Omb_Tcutil_rsubstitute(r, inst, p->bounds);
      type_t zt = Omb_Tcutil_rsubstitute(r, inst, p->zero_term);
      type_t rel = Omb_Tcutil_rsubstitute(r, inst, p->autoreleased);
      type_t aq = Omb_Tcutil_rsubstitute(r, inst, p->aqual);
      if (elt == p->elt_type && rgn == p->rgn && bnd == p->bounds && zt == p->zero_term && rel == p->autoreleased &&
          aq == p->aqual)
        return t0;
      // Nullability is handed on without substitution, as are the qualifiers of the element type.
      return Omb_Absyn_pointer_type(elt, p->elt_tq, rgn, p->nullable, bnd, zt, nullptr, rel, aq);
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      type_t elt = Omb_Tcutil_rsubstitute(r, inst, a->elt_type);
      exp_opt_t n = Omb_Tcutil_rsubs_exp_opt(r, inst, a->num_elts);
      type_t zt = Omb_Tcutil_rsubstitute(r, inst, a->zero_term);
      if (elt == a->elt_type && n == a->num_elts && zt == a->zero_term) return t0;
      return Omb_Absyn_array_type(elt, a->tq, n, zt, a->zt_loc);
    }
    case Omb_Absyn_FnType::tag_value:
      if (Omb_Tcutil_skip_fntypes) return t0;
      return subst_fntype(r, inst, static_cast<Omb_Absyn_FnType *>(t));
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AnonAggrType *>(t);
      list_t<aggrfield_t> fs = Omb_Tcutil_subst_aggrfields(r, inst, a->fields);
      if (fs == a->fields) return t0;
      return Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(a->kind, a->is_tuple, fs);
    }
    case Omb_Absyn_TypedefType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      list_t<type_t> ts = Omb_Tcutil_substs(r, inst, Omb_Core_heap_region, td->args);
      if (ts == td->args) return t0;
      return Omb_Absyn_typedef_type(td->name, ts, td->decl, td->expansion);
    }
    case Omb_Absyn_ValueofType::tag_value: {
      exp_t e = static_cast<Omb_Absyn_ValueofType *>(t)->e;
      exp_t e2 = Omb_Tcutil_rsubsexp(r, inst, e);
      return e2 == e ? t0 : Omb_Absyn_valueof_type(e2);
    }
    case Omb_Absyn_TypeofType::tag_value: {
      exp_t e = static_cast<Omb_Absyn_TypeofType *>(t)->e;
      exp_t e2 = Omb_Tcutil_rsubsexp(r, inst, e);
      return e2 == e ? t0 : Omb_Absyn_typeof_type(e2);
    }
    default:
      // Forms without a case of their own are tolerated only while function types are being
      // skipped; otherwise meeting one is an internal error.
      if (Omb_Tcutil_skip_fntypes) return t0;
      Omb_Warn_impos2("found typedecltype in rsubs");
  }
}

// An empty instantiation returns t itself without walking it, which also avoids the copy that a
// function type inside it would cause.
type_t Omb_Tcutil_substitute(Omb_Tcutil_inst_t inst, type_t t) {
  if (inst == nullptr) return t;
  return Omb_Tcutil_rsubstitute(Omb_Core_heap_region, inst, t);
}

// Substitutes everywhere except inside function types, which come back as the same objects. The
// switch is global and is set back to 0 at the end, so it covers exactly the walk made by this
// call.
type_t Omb_Tcutil_substitute_nofun(Omb_Tcutil_inst_t inst, type_t t) {
  Omb_Tcutil_skip_fntypes = 1;
  type_t r = Omb_Tcutil_substitute(inst, t);
  Omb_Tcutil_skip_fntypes = 0;
  return r;
}
