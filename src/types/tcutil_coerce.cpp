// Type utilities, the coercion part: arithmetic conversions, inserted casts, pointer components, zero and null, alias qualifiers and automatic aliases.
#include "tcutil_parts.h"

#include "flags.h"
#include "kinds.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "subtype.h"
#include "unify.h"
#include "warn.h"

namespace {

// Tries to make a and b equal and reports whether that worked. Success can bind inference
// variables, so a test written with it may change the types it looks at, and the order of such
// tests matters.
bool unify(type_t a, type_t b) { return Omb_Unify_unify(a, b) != 0; }

// The accessors below dereference the result without a test, so this relies on Omb_Warn_impos2 not
// returning when t is not a pointer.
Omb_Absyn_PointerType *pointer_or_impos(type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  if (p == nullptr) Omb_Warn_impos2("pointer_elt_type");
  return p;
}

// The list holds alternatives: one matching size is enough. A type that is not built from an
// integer constructor yields false, so callers need not check for that first.
bool int_of_size(type_t c, std::initializer_list<size_of_t> sizes) {
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(c);
  if (ic == nullptr) return false;
  for (size_of_t s : sizes)
    if (ic->size == s) return true;
  return false;
}

// An integer type of the size with a sign that counts as the given one
// (None counts as Signed).
bool int_is(type_t c, size_of_t size, bool is_unsigned) {
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(c);
  if (ic == nullptr || ic->size != size) return false;
  return (ic->sign == Omb_Absyn_Unsigned) == is_unsigned;
}

}  // namespace

// ---------------------------------------------------------------------------
// Arithmetic types

int Omb_Tcutil_will_lose_precision(type_t from, type_t to) {
  from = Omb_Absyn_compress(from);
  to = Omb_Absyn_compress(to);
  auto *fa = Omb_Absyn_dyn<Omb_Absyn_AppType>(from);
  auto *ta = Omb_Absyn_dyn<Omb_Absyn_AppType>(to);
  // Only constructor applications are compared. Pointers, unsolved variables and other forms are
  // reported as losing nothing, so a 0 does not prove that the conversion is legal.
  if (fa == nullptr || ta == nullptr) return 0;
  if (auto *fi = Omb_Absyn_dyn<Omb_Absyn_IntCon>(fa->con)) {
    switch (fi->size) {
      case Omb_Absyn_Char_sz: return 0;
      case Omb_Absyn_Short_sz: return int_of_size(to, {Omb_Absyn_Char_sz});
      // Int and long share one case, so a long going to an int is not reported, while either one
      // going to a char or short is.
      case Omb_Absyn_Int_sz:
      case Omb_Absyn_Long_sz: {
        if (int_of_size(to, {Omb_Absyn_Char_sz, Omb_Absyn_Short_sz})) return 1;
        auto *tf = Omb_Absyn_app_con<Omb_Absyn_FloatCon>(to);
        // A floating target counts as a loss only when its kind is 0; an int going to a higher
        // kind yields 0.
        return tf != nullptr && tf->kind == 0;
      }
      // Every target other than another long long counts as a loss here, floating types included.
      case Omb_Absyn_LongLong_sz: return !int_of_size(to, {Omb_Absyn_LongLong_sz});
    }
    return 0;
  }
  if (auto *ff = Omb_Absyn_dyn<Omb_Absyn_FloatCon>(fa->con)) {
    // Kinds are ordered by width: from kind 1 to kind 0 the test is 0 < 1, a loss, and the other
    // way round it is not.
    if (auto *tf = Omb_Absyn_dyn<Omb_Absyn_FloatCon>(ta->con)) return tf->kind < ff->kind;
    return Omb_Absyn_is<Omb_Absyn_IntCon>(ta->con) || Omb_Absyn_is<Omb_Absyn_TagCon>(ta->con);
  }
  // A tag is treated like an integer that does not fit in a char or short.
  if (Omb_Absyn_is<Omb_Absyn_TagCon>(fa->con)) return int_of_size(to, {Omb_Absyn_Char_sz, Omb_Absyn_Short_sz});
  return 0;
}

// Picks the common type of a binary arithmetic operation by testing ranks from the top down, so
// the first match wins and the order of the tests is the rule. A short with a char matches nothing
// and falls through to signed int, which is also the answer when either side is not a constructor
// application.
type_t Omb_Tcutil_max_arithmetic_type(type_t t1, type_t t2) {
  type_t c1 = Omb_Absyn_compress(t1);
  type_t c2 = Omb_Absyn_compress(t2);
  if (!Omb_Absyn_is<Omb_Absyn_AppType>(c1) || !Omb_Absyn_is<Omb_Absyn_AppType>(c2)) return Omb_Absyn_sint_type;
  auto *f1 = Omb_Absyn_app_con<Omb_Absyn_FloatCon>(c1);
  auto *f2 = Omb_Absyn_app_con<Omb_Absyn_FloatCon>(c2);
  // On equal kinds t1 is returned. The original types are handed back here, not the compressed
  // ones.
  if (f1 && f2) return f2->kind > f1->kind ? t2 : t1;
  if (f1) return t1;
  if (f2) return t2;
  auto either = [&](auto pred) { return pred(c1) || pred(c2); };
  if (either([](type_t c) { return int_is(c, Omb_Absyn_LongLong_sz, true); })) return Omb_Absyn_ulonglong_type;
  if (either([](type_t c) { return int_is(c, Omb_Absyn_LongLong_sz, false); })) return Omb_Absyn_slonglong_type;
  if (either([](type_t c) { return int_is(c, Omb_Absyn_Long_sz, true); })) return Omb_Absyn_ulong_type;
  // Unsigned int is tested before signed long, so unsigned int with signed long gives unsigned
  // int. A tag ranks with unsigned int.
  if (either([](type_t c) {
        return int_is(c, Omb_Absyn_Int_sz, true) || Omb_Absyn_app_con<Omb_Absyn_TagCon>(c) != nullptr;
      }))
    return Omb_Absyn_uint_type;
  if (either([](type_t c) { return int_is(c, Omb_Absyn_Long_sz, false); })) return Omb_Absyn_slong_type;
  return Omb_Absyn_sint_type;
}

// ---------------------------------------------------------------------------
// Coercions

void Omb_Tcutil_unchecked_cast(exp_t e, type_t t, coercion_kind_t c) {
  // Types that already unify need no node, and this very test may solve an inference variable in
  // either type.
  if (unify(Omb_check_null(e->topt), t)) return;
  // The node keeps its identity: every holder of e now sees the cast.
  exp_t inner = Omb_Absyn_copy_exp(e);
  // The copy must be taken before this assignment: it keeps the old form and the old type, and the
  // cast would otherwise contain itself.
  e->r = Omb_Absyn_mk<Omb_Absyn_Cast_e>(t, inner, false, c);
  e->topt = t;
}

// Returns 1 when e has type t afterwards, either through unification or through an inserted cast.
// A source that is not integral yields 0 and no message, leaving the report to the caller. A
// narrowing conversion is still made, with a warning.
int Omb_Tcutil_coerce_Xint_type(type_t t, exp_t e) {
  type_t te = Omb_check_null(e->topt);
  if (unify(te, t)) return 1;
  if (!Omb_Tcutil_is_integral_type(te)) return 0;
  if (Omb_Tcutil_will_lose_precision(te, t)) Omb_Warn_warn2(e->loc, "integral size mismatch; conversion supplied");
  Omb_Tcutil_unchecked_cast(e, t, Omb_Absyn_Coerce_none);
  return 1;
}

int Omb_Tcutil_coerce_uint_type(exp_t e) { return Omb_Tcutil_coerce_Xint_type(Omb_Absyn_uint_type, e); }
int Omb_Tcutil_coerce_sint_type(exp_t e) { return Omb_Tcutil_coerce_Xint_type(Omb_Absyn_sint_type, e); }

int Omb_Tcutil_coerce_to_bool(exp_t e) {
  // A value wider than int is tested against zero as it is: cut to int, a
  // long long whose low 32 bits are zero would test false.
  if (int_of_size(Omb_Absyn_compress(Omb_check_null(e->topt)), {Omb_Absyn_LongLong_sz})) return 1;
  // Integral values become signed int first. Only when that fails is the pointer case tried, which
  // casts to unsigned int with an explicit convert kind. Anything else returns 0.
  if (Omb_Tcutil_coerce_sint_type(e)) return 1;
  if (Omb_Absyn_is<Omb_Absyn_PointerType>(Omb_Absyn_compress(Omb_check_null(e->topt)))) {
    Omb_Tcutil_unchecked_cast(e, Omb_Absyn_uint_type, Omb_Absyn_Coerce_convert);
    return 1;
  }
  return 0;
}

// Gives all elements of es the one type t. The first pass settles on an arithmetic type and
// unifies t with it, so a still unsolved t is fixed before the second pass coerces each element.
// With an empty list neither loop runs and the result is 1.
int Omb_Tcutil_coerce_list(Omb_Tcutil_aqual_bnds_t bnds, type_t t, list_t<exp_t> es) {
  type_t widest = nullptr;
  for (list_t<exp_t> l = es; l; l = l->tl) {
    type_t te = Omb_Absyn_compress(Omb_check_null(l->hd->topt));
    if (!Omb_Tcutil_is_arithmetic_type(te)) continue;
    // An element replaces the choice when converting it to the current one would lose precision.
    // For char, int, double the choice moves from char to int to double.
    if (widest == nullptr || Omb_Tcutil_will_lose_precision(te, widest)) widest = te;
  }
  // Nothing is printed on this path, unlike a mismatch in the second pass, which names the
  // element.
  if (widest != nullptr && !unify(t, widest)) return 0;
  for (list_t<exp_t> l = es; l; l = l->tl) {
    // Elements before the failing one keep the casts they were given; nothing is rolled back.
    if (!Omb_Tcutil_coerce_assign(bnds, l->hd, t)) {
      Omb_Warn_err2(l->hd->loc, "type mismatch: expecting ", t, " but found ", Omb_check_null(l->hd->topt));
      return 0;
    }
  }
  return 1;
}

// Coerces e to t in place, trying arithmetic conversion, then zero to null, then subtyping. The
// caller should set *alias_coercion to 0 beforehand, as Omb_Tcutil_coerce_assign does: it is
// written only when a subtyping cast is inserted, yet read at the end. A null pointer means that
// alias coercions are of no interest.
int Omb_Tcutil_coerce_arg(Omb_Tcutil_aqual_bnds_t bnds, exp_t e, type_t t, int *alias_coercion) {
  type_t te = Omb_Absyn_compress(Omb_check_null(e->topt));
  // A tag type as target is kept out of this shortcut and has to pass the later steps.
  if (Omb_Tcutil_is_arithmetic_type(t) && Omb_Tcutil_is_arithmetic_type(te) && !Omb_Tcutil_is_tag_type(t)) {
    if (Omb_Tcutil_will_lose_precision(te, t))
      Omb_Warn_warn2(e->loc, "integral size mismatch; ", te, " -> ", t, " conversion supplied");
    Omb_Tcutil_unchecked_cast(e, t, Omb_Absyn_Coerce_none);
    return 1;
  }
  // This must precede the subtyping test, because a literal zero has an integer type and is turned
  // into a null here.
  if (Omb_Tcutil_zero_to_null(t, e)) return 1;
  // The answer is computed while e is still the bare expression; after the cast below, the path
  // being examined would be a different node.
  int ac = alias_coercion != nullptr ? Omb_Tcutil_can_insert_alias(bnds, e, te, t) : 0;
  coercion_kind_t c = Omb_Subtype_coercible_warn(e->loc, te, t);
  if (c == Omb_Absyn_Coerce_unknown) return 0;
  if (c != Omb_Absyn_Coerce_none) {
    if (alias_coercion != nullptr) *alias_coercion = ac;
    Omb_Tcutil_unchecked_cast(e, t, c);
  }
  if (Omb_Flags_warn_alias_coerce && alias_coercion != nullptr && *alias_coercion)
    Omb_Warn_warn2(e->loc, "implicit alias coercion for ", e, ":", te, " to ", t);
  return 1;
}

int Omb_Tcutil_coerce_assign(Omb_Tcutil_aqual_bnds_t bnds, exp_t e, type_t t) {
  int scratch = 0;
  return Omb_Tcutil_coerce_arg(bnds, e, t, &scratch);
}

// ---------------------------------------------------------------------------
// Pointer bounds and components

exp_opt_t Omb_Tcutil_get_ptr_bounds_exp(type_t def, type_t t) {
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t)))
    return Omb_Tcutil_get_bounds_exp(def, p->bounds);
  Omb_Warn_impos2("get_ptr_bounds_exp not pointer: ", t);
}

ptrbound_t Omb_Tcutil_get_pointer_bounds(type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t);
  return p ? p->bounds : nullptr;
}

// A result of unify is ignored on purpose: an unsolved b becomes the bound one, and a b already
// solved to something else is returned as it stands.
type_t Omb_Tcutil_force_bounds_one(ptrbound_t b) {
  (void)unify(b, Omb_Absyn_bounds_one());
  return Omb_Absyn_compress(b);
}

// The new variable carries tvs, the type variables its solution may mention.
type_t Omb_Tcutil_any_bool(list_t<tvar_t> tvs) {
  return Omb_Absyn_new_evar(Omb_Kinds_boolko, Omb_Absyn_tvars_cell(tvs));
}

type_t Omb_Tcutil_any_bounds(list_t<tvar_t> tvs) {
  return Omb_Absyn_new_evar(Omb_Kinds_ptrbko, Omb_Absyn_tvars_cell(tvs));
}

type_t Omb_Tcutil_pointer_elt_type(type_t t) { return pointer_or_impos(t)->elt_type; }
type_t Omb_Tcutil_pointer_region(type_t t) { return pointer_or_impos(t)->rgn; }
aqualtype_t Omb_Tcutil_pointer_aqual(type_t t) { return pointer_or_impos(t)->aqual; }

// Unlike the accessors above, this treats a non-pointer as an ordinary answer: it returns 0 and
// leaves *rgn untouched.
int Omb_Tcutil_rgn_of_pointer(type_t t, type_t *rgn) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  if (p == nullptr) return 0;
  *rgn = p->rgn;
  return 1;
}

// ---------------------------------------------------------------------------
// Zero and null

int Omb_Tcutil_admits_zero(type_t t) {
  t = Omb_Absyn_compress(t);
  if (Omb_Absyn_app_con<Omb_Absyn_IntCon>(t) || Omb_Absyn_app_con<Omb_Absyn_FloatCon>(t)) return 1;
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) {
    // Trying the fat bound first leaves an unsolved bound fat.
    if (unify(p->bounds, Omb_Absyn_fat_bound_type)) return 0;
    // The flag is false here, while Omb_Tcutil_zero_to_null passes true.
    return Omb_Tcutil_force_type2bool(false, p->nullable);
  }
  return 0;
}

namespace {
// A wide-character text that is a backslash escape of zeros: \0, \000, \x0, \x00 ...
bool zero_wchar_text(string_t s) {
  std::size_t n = Omb_strlen(s);
  if (n < 2 || s[0] != '\\') return false;
  std::size_t from;
  if (s[1] == '0') {
    from = 2;
  } else if (s[1] == 'x' && n >= 3 && s[2] == '0') {
    from = 3;
  } else {
    return false;
  }
  // For \x00 the length is 4 and the scan starts at index 3; for \0 it starts at 2, the length, so
  // the loop body never runs.
  for (std::size_t i = from; i < n; ++i)
    if (s[i] != '0') return false;
  return true;
}
}  // namespace

int Omb_Tcutil_is_zero(exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value: {
      const cnst_t &c = static_cast<Omb_Absyn_Const_e *>(r)->c;
      switch (c.tag) {
        case Omb_Absyn_Char_c_tag: return c.c == 0;
        case Omb_Absyn_Short_c_tag: return c.s == 0;
        case Omb_Absyn_Int_c_tag: return c.i == 0;
        case Omb_Absyn_LongLong_c_tag: return c.ll == 0;
        case Omb_Absyn_Wchar_c_tag: return zero_wchar_text(c.str);
        default: return 0;
      }
    }
    case Omb_Absyn_Pragma_e::tag_value: return 1;
    case Omb_Absyn_Cast_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Cast_e *>(r);
      // A cast zero counts only if the target type can itself hold zero, so nested casts are
      // checked at each level.
      return Omb_Tcutil_is_zero(c->e) && Omb_Tcutil_admits_zero(c->t);
    }
    default: return 0;
  }
}

// Rewrites e into a null of type t when e is a zero and t is a pointer that may be null. The node
// is changed in place, so its holders see the null. On a 0 result e is unchanged, though the test
// may have settled the nullability of t.
int Omb_Tcutil_zero_to_null(type_t t, exp_t e) {
  if (!Omb_Tcutil_is_zero(e)) return 0;
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  if (p == nullptr || !Omb_Tcutil_force_type2bool(true, p->nullable)) return 0;
  e->r = Omb_Absyn_null_exp(0)->r;
  e->topt = t;
  return 1;
}

// ---------------------------------------------------------------------------
// Alias qualifiers

int Omb_Tcutil_is_aliasable_qual(aqualtype_t q) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(Omb_Absyn_compress(q));
  if (a == nullptr) return 0;
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_AqualsConstCon>(a->con)) return c->q == 0;
  // A qualifier variable is judged by its second argument, so the answer recurses until it meets a
  // constant. Fewer than two arguments raises the null exception.
  if (Omb_Absyn_is<Omb_Absyn_AqualVarCon>(a->con)) {
    if (a->args == nullptr || a->args->tl == nullptr) throw Omb_Null_Exception();
    return Omb_Tcutil_is_aliasable_qual(a->args->tl->hd);
  }
  return 0;
}

type_opt_t Omb_Tcutil_lookup_aquals_opt(Omb_Tcutil_aqual_bnds_t bnds, type_t t) {
  type_t key = t;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(t)) {
    // A variable of another kind is looked up through the qualifier of that type, since the table
    // is keyed by qualifiers. If the kind is not known yet, the variable itself is the key.
    kind_t k = Omb_Kinds_tvar_kind_opt(v->tv);
    if (k != nullptr && k->kind != Omb_Absyn_AqualKind) key = Omb_Absyn_aqualsof_type(t);
  }
  // The first matching entry wins, and nullptr means no entry, which Omb_Tcutil_lookup_aquals
  // replaces with a default.
  for (auto l = bnds; l; l = l->tl)
    if (Omb_Tcutil_typecmp(l->hd->f0, key) == 0) return l->hd->f1;
  return nullptr;
}

type_t Omb_Tcutil_lookup_aquals(Omb_Tcutil_aqual_bnds_t bnds, type_t t) {
  type_opt_t q = Omb_Tcutil_lookup_aquals_opt(bnds, t);
  return q != nullptr ? q : Omb_Absyn_al_qual_type;
}

// Every test must hold: e is a path to a noalias pointer, and the wanted type is a pointer with an
// aliasable qualifier into a region of effect kind that is not the heap.
int Omb_Tcutil_can_insert_alias(Omb_Tcutil_aqual_bnds_t bnds, exp_t e, type_t e_type, type_t wanted) {
  if (!Omb_Tcutil_is_noalias_path(bnds, e)) return 0;
  if (!Omb_Tcutil_is_noalias_pointer(bnds, e_type, 0)) return 0;
  if (!Omb_Tcutil_is_pointer_type(e_type)) return 0;
  auto *w = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(wanted));
  if (w == nullptr || Omb_Tcutil_is_heap_rgn_type(w->rgn)) return 0;
  if (Omb_Tcutil_type_kind(w->rgn)->kind != Omb_Absyn_EffKind) return 0;
  return Omb_Tcutil_is_aliasable_qual(w->aqual);
}

namespace {
int alias_var_counter = 0;  // numbers the automatic aliases of the whole run
}

// The automatic names and type variable numbers start over together; calling this while older
// types are still in use would let new numbers repeat theirs.
void Omb_Tcutil_reset_counters() {
  Omb_Tcutil_tvar_counter = 0;
  Omb_Tcutil_tvar_id_counter = 0;
  alias_var_counter = 0;
  Omb_Tcutil_forget_stable_effects();
}

// Binds e to a fresh variable in a fresh region and returns the declaration, an expression reading
// the variable, and a success flag. The declaration and expression are returned even when the flag
// is 0, so the caller must test it.
Omb_Core_triple<decl_t, exp_t, int> Omb_Tcutil_insert_alias(exp_t e, type_t e_type) {
  int ok = 1;
  string_t name = Omb_aprintf(Omb_lit("__aliasvar%d"), Omb_Int_pa(alias_var_counter));
  ++alias_var_counter;
  qvar_t qv = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_new<string_t>(name));
  vardecl_t vd = Omb_Absyn_new_vardecl(0, qv, e_type, e, nullptr);
  exp_t ve = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(vd), e->loc);
  tvar_t tv = Omb_Tcutil_new_tvar(Omb_Kinds_kind_to_bound(Omb_Kinds_ek));
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(e_type))) {
    // The pointer now points into the alias's region, and so does vd's type.
    type_t r = Omb_Absyn_compress(p->rgn);
    // An unsolved region is solved to the new variable, which reaches every type sharing it.
    // Otherwise the region field of this pointer type is overwritten in place, so e_type must not
    // be shared with types that should keep their region.
    auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(r);
    if (ev != nullptr && ev->ref == nullptr)
      ev->ref = Omb_Absyn_var_type(tv);
    else
      p->rgn = Omb_Absyn_var_type(tv);
    if (!Omb_Tcutil_is_aliasable_qual(p->aqual)) {
      Omb_Warn_err2(e->loc, "Automatic alias coercion of restricted pointers not supported");
      ok = 0;
    }
  }
  // The type was changed above, so the cached one is dropped. The alias declaration carries e
  // itself, and vd gives up its initializer so that e is not held twice.
  e->topt = nullptr;
  vd->initializer = nullptr;
  return {Omb_Absyn_alias_decl(tv, vd, e, e->loc), ve, ok};
}
