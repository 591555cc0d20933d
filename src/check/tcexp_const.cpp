// Expression checking, the leaves and shared services: constants, variables, consumption of unique values, fresh pointer types, brace initialisers and tests.
#include "tcexp_parts.h"

#include <cctype>

#include "absynpp.h"
#include "flags.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "subtype.h"
#include "tcutil.h"

namespace {

type_t pointer_of(const PtrInfo &p) {
  return Omb_Absyn_pointer_type(p.elt_type, p.elt_tq, p.rgn, p.nullable, p.bounds, p.zero_term, p.ptrloc,
                                p.autoreleased, p.aqual);
}

opt_t<list_t<tvar_t>> scope_of(Tenv *te) { return Omb_Tcenv_lookup_opt_type_vars(te); }

// The shared constant records are never written: a narrowed constant gets a node of its own.
cnst_t *replace_const(exp_t e, cnst_t c) {
  // The address returned is that of the constant inside the new node, so a further check works on
  // the node that the expression now holds.
  auto *r = Omb_Absyn_mk<Omb_Absyn_Const_e>(c);
  e->r = r;
  return &r->c;
}

// Any sign other than unsigned gives the signed type.
type_t int_const_type(const cnst_t &c) {
  return c.sign == Omb_Absyn_Unsigned ? Omb_Absyn_uint_type : Omb_Absyn_sint_type;
}

type_t tc_int(Tenv *te, seg_t loc, type_t *topt, cnst_t *c, exp_t e) {
  // Without an expected type the literal keeps its own form and only its sign decides.
  if (topt == nullptr) return int_const_type(*c);
  type_t want = Omb_Absyn_compress(*topt);
  if (auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(want)) {
    cnst_t narrowed;
    // The value is cut to the expected size: 300 expected as a char becomes 44. For long the
    // constant is remade as an int constant, with the expected sign.
    switch (ic->size) {
      case Omb_Absyn_Char_sz: narrowed = Omb_Absyn_Char_c(ic->sign, static_cast<char>(c->i)); break;
      case Omb_Absyn_Short_sz: narrowed = Omb_Absyn_Short_c(ic->sign, static_cast<short>(c->i)); break;
      case Omb_Absyn_Int_sz:
      case Omb_Absyn_Long_sz: narrowed = Omb_Absyn_Int_c(ic->sign, c->i); break;
      // Other sizes, long long among them, leave the literal an int, and its conversion is up to
      // the caller.
      default: return int_const_type(*c);
    }
    // The second pass gets no expected type, so it reads the type off the narrowed constant and
    // cannot come back here to narrow again.
    return Omb_Tcexp_tcConst(te, loc, nullptr, replace_const(e, narrowed), e);
  }
  // A tag type takes the literal's own value, whatever it was expected to be.
  if (Omb_Absyn_app_con<Omb_Absyn_TagCon>(want) != nullptr && static_cast<Omb_Absyn_AppType *>(want)->args != nullptr)
    return Omb_Absyn_tag_type(Omb_Absyn_valueof_type(Omb_Absyn_uint_exp(static_cast<unsigned>(c->i), loc)));
  // A literal 0 where a pointer is expected is the null pointer. The node then points at the
  // shared null constant, and the same expected type sends the second pass to tc_null. A nonzero
  // literal falls through as an integer.
  if (Omb_Absyn_is<Omb_Absyn_PointerType>(want) && c->i == 0) {
    e->r = &Omb_Absyn_null_const_val;
    return Omb_Tcexp_tcConst(te, loc, topt, &Omb_Absyn_null_const_val.c, e);
  }
  return int_const_type(*c);
}

type_t tc_null(Tenv *te, type_t *topt, exp_t e) {
  if (topt != nullptr) {
    if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(*topt))) {
      if (!Omb_Tcutil_force_type2bool(1, p->nullable))
        Omb_Warn_err2(e->loc, "Used NULL when expecting a value of type ", *topt);
      // The expected type is returned even after the error, so the surrounding check does not
      // complain a second time.
      return *topt;
    }
  }
  // With no pointer type to go by, everything but the nullability is left open for later
  // unification.
  PtrInfo p = Omb_Tcexp_fresh_pointer_type(te);
  p.nullable = Omb_Absyn_true_type;
  return pointer_of(p);
}

type_t tc_string(Tenv *te, seg_t loc, type_t *topt, const cnst_t &c, exp_t e) {
  bool wide = c.tag == Omb_Absyn_Wstring_c_tag;
  // Both branches include the terminator: the text abc has 4 elements.
  unsigned n = wide ? static_cast<unsigned>(Omb_Tcexp_wchar_numelts(c.str))
                    : static_cast<unsigned>(Omb_strlen(c.str)) + 1;
  type_t elt = wide ? Omb_Absyn_wchar_type() : Omb_Absyn_char_type;
  exp_t count = Omb_Absyn_uint_exp(n, loc);
  count->topt = Omb_Absyn_uint_type;
  // By itself a string is a pointer to constant characters in the heap region, with a thin bound
  // of its element count and a zero terminator.
  type_t st = Omb_Absyn_atb_type(elt, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Absyn_const_tqual(0),
                                 Omb_Absyn_thin_bounds_exp(count), Omb_Absyn_true_type, Omb_Absyn_false_type);
  if (topt == nullptr) return st;
  type_t want = Omb_Absyn_compress(*topt);
  if (Omb_Absyn_is<Omb_Absyn_PointerType>(want)) {
    coercion_kind_t k = Omb_Subtype_coercible(e->loc, st, *topt);
    // Only these two kinds of coercion need a cast around the literal. With any other result the
    // string's own type is returned, and the caller judges the mismatch.
    if (k == Omb_Absyn_Coerce_null_check || k == Omb_Absyn_Coerce_convert) {
      // The node gets its own type first, so that the cast is put round an expression that is
      // already typed.
      e->topt = st;
      Omb_Tcutil_unchecked_cast(e, *topt, Omb_Absyn_Coerce_convert);
      return *topt;
    }
    return st;
  }
  // An array being initialised takes the element type and the count from the literal and the
  // qualifiers from the expected type: for char s[] = "abc" the result has 4 elements. The
  // expected length is not compared here.
  if (auto *at = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(want))
    return Omb_Absyn_array_type(elt, at->tq, count, Omb_Tcutil_any_bool(Omb_Tcenv_lookup_type_vars(te)), 0);
  return st;
}

// A parameter, local or pattern variable of tag type, used inside a type, stands for its value.
type_t tc_local(Tenv *te, exp_t e, vardecl_t vd) {
  // The declared type is returned in both cases; only the expression node changes when the
  // variable stands for its value.
  type_t t = vd->type;
  if (te->allow_valueof) {
    type_t c = Omb_Absyn_compress(t);
    if (Omb_Absyn_app_con<Omb_Absyn_TagCon>(c) != nullptr && static_cast<Omb_Absyn_AppType *>(c)->args != nullptr)
      e->r = Omb_Absyn_mk<Omb_Absyn_Valueof_e>(static_cast<Omb_Absyn_AppType *>(c)->args->hd);
  }
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Consumption and fresh pointers

void Omb_Tcexp_check_consume(seg_t loc, list_t<Omb_Absyn_qualbnd_t> bnds, type_t t, exp_t e) {
  // A type that is not alias-free may be copied freely, so only unique pointers, or aggregates
  // holding them, go on to the test of the path.
  if (!Omb_Tcutil_is_noalias_pointer_or_aggr(bnds, t)) return;
  if (Omb_Tcutil_is_noalias_path(bnds, e)) return;
  Omb_Warn_err2(loc, "Cannot consume non-unique paths; do swap instead");
}

// Each property except the qualifiers and the alias qualifier is a new variable limited to the
// type variables in scope, so later unification can settle them one by one.
PtrInfo Omb_Tcexp_fresh_pointer_type_with_aqual(Tenv *te, aqualtype_t aqual) {
  list_t<tvar_t> tvs = Omb_Tcenv_lookup_type_vars(te);
  // The variables are made in the order of the fields, which numbers them.
  type_t elt = Omb_Absyn_new_evar(Omb_Kinds_ako, Omb_Absyn_tvars_cell(tvs));
  type_t rgn = Omb_Absyn_new_evar(Omb_Kinds_eko, Omb_Absyn_tvars_cell(tvs));
  type_t nullable = Omb_Tcutil_any_bool(tvs);
  type_t bounds = Omb_Tcutil_any_bounds(tvs);
  type_t zero_term = Omb_Tcutil_any_bool(tvs);
  type_t autoreleased = Omb_Tcutil_any_bool(tvs);
  return PtrInfo{elt, Omb_Absyn_empty_tqual(0), rgn, nullable, bounds, zero_term, nullptr, autoreleased, aqual};
}

PtrInfo Omb_Tcexp_fresh_pointer_type(Tenv *te) {
  // The alias qualifier is a variable as well, but a bounded one, unlike a qualifier handed
  // straight to the function above.
  type_t q = Omb_Absyn_new_evar(Omb_Kinds_aqko, scope_of(te));
  return Omb_Tcexp_fresh_pointer_type_with_aqual(te, Omb_Absyn_aqual_var_type(q, Omb_Absyn_rtd_qual_type));
}

// ---------------------------------------------------------------------------
// Brace initialisers

void Omb_Tcexp_resolve_unresolved_mem(seg_t loc, type_t *topt, exp_t e, Omb_Absyn_dexps_t des) {
  if (topt == nullptr) {
    // Without a type, a first element designated by a field name makes a struct.
    if (des != nullptr && des->hd->f0 != nullptr && Omb_Absyn_is<Omb_Absyn_FieldName>(des->hd->f0->hd))
      e->r = Omb_Absyn_mk<Omb_Absyn_AnonStruct_e>(static_cast<type_opt_t>(nullptr), false, des);
    else
      e->r = Omb_Absyn_mk<Omb_Absyn_Array_e>(des);
    return;
  }
  type_t t = Omb_Absyn_compress(*topt);
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    // The tuple flag comes from the expected type, since the braces alone cannot tell a tuple from
    // an anonymous struct.
    e->r = Omb_Absyn_mk<Omb_Absyn_AnonStruct_e>(*topt, aa->is_tuple, des);
    return;
  }
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
    // This call does not return, so the declaration read on the next line is known to be there.
    if (ac->info.tag != Omb_Absyn_KnownAggr_tag) Omb_Warn_impos_loc2(loc, "struct type improperly set");
    aggrdecl_t ad = ac->info.KnownAggr->v;
    e->r = Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(ad->name, static_cast<types_t>(nullptr), des, ad);
    return;
  }
  // Any other expected type, scalars included, makes an array, and a mismatch shows when that
  // array is checked.
  e->r = Omb_Absyn_mk<Omb_Absyn_Array_e>(des);
}

// ---------------------------------------------------------------------------
// Tests

void Omb_Tcexp_check_contains_assign(exp_t e) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AssignOp_e>(e->r);
  // Only the plain assignment has a null operator. A compound one such as += gives no warning, nor
  // does a plain one unless the aggressive flag is set.
  if (a != nullptr && a->op == nullptr && Omb_Flags_tc_aggressive_warn) Omb_Warn_warn2(e->loc, "assignment in test");
}

void Omb_Tcexp_tcTest(Tenv *te, exp_t e, string_t words) {
  // The look for an assignment comes before the check, while the node still has the form that was
  // written.
  Omb_Tcexp_check_contains_assign(e);
  // The int is only a hint for the check: a pointer passes as well, because the coercion below is
  // what decides.
  type_t want = Omb_Absyn_sint_type;
  Omb_Tcexp_tcExp(te, &want, e);
  if (!Omb_Tcutil_coerce_to_bool(e))
    Omb_Warn_err2(e->loc, "test of ", words, " has type ", Omb_check_null(e->topt),
                  " instead of integral or pointer type");
}

// ---------------------------------------------------------------------------
// Constants and variables

// The text holds the source's escapes as written and the joints of joined
// pieces as `" L"`; C reads each escape, each UTF-8 character and each other
// byte as one wide character, and adds the terminator.
int Omb_Tcexp_wchar_numelts(string_t s) {
  const std::size_t n = Omb_strlen(s);
  const auto *b = reinterpret_cast<const unsigned char *>(s.curr);
  const auto octal = [](unsigned char c) { return c >= '0' && c <= '7'; };
  // The count starts at 1 for the terminator, so an empty text gives 1.
  int count = 1;
  for (std::size_t i = 0; i < n;) {
    // A bare quote marks a joint, since a quote inside a piece is written with a backslash and is
    // consumed by the escape branch. The text a" L"b thus counts a, b and the terminator, which is
    // 3.
    if (b[i] == '"' && i + 3 < n && b[i + 1] == ' ' && b[i + 2] == 'L' && b[i + 3] == '"') {
      i += 4;
      continue;
    }
    ++count;
    if (b[i] == '\\' && i + 1 < n) {
      std::size_t j = i + 1;
      if (octal(b[j])) {
        // An octal escape takes at most three digits: \1234 is the character \123 followed by the
        // digit 4, two elements in all.
        for (int k = 0; k < 3 && j < n && octal(b[j]); ++k) ++j;
      } else if (b[j] == 'x') {
        // A hexadecimal escape has no such limit and runs to the first character that is not a
        // hexadecimal digit.
        for (++j; j < n && std::isxdigit(b[j]); ++j) {
        }
      } else {
        ++j;
      }
      i = j;
      continue;
    }
    std::size_t len = Omb_Absynpp_utf8_length(b, i, n);
    // A length of 0 means that no UTF-8 character starts here. The byte then counts as one
    // element, and stepping over it keeps the loop moving.
    i += len == 0 ? 1 : len;
  }
  return count;
}

// The constant may be replaced while its type is found: an integer literal can become a char,
// short or null constant, so callers must read the expression again and not rely on c.
type_t Omb_Tcexp_tcConst(Tenv *te, seg_t loc, type_t *topt, cnst_t *c, exp_t e) {
  switch (c->tag) {
    case Omb_Absyn_Char_c_tag:
      switch (c->sign) {
        case Omb_Absyn_Signed: return Omb_Absyn_schar_type;
        case Omb_Absyn_Unsigned: return Omb_Absyn_uchar_type;
        default: return Omb_Absyn_char_type;
      }
    case Omb_Absyn_Wchar_c_tag: return Omb_Absyn_wchar_type();
    case Omb_Absyn_Short_c_tag: return c->sign == Omb_Absyn_Unsigned ? Omb_Absyn_ushort_type : Omb_Absyn_sshort_type;
    case Omb_Absyn_LongLong_c_tag:
      return c->sign == Omb_Absyn_Unsigned ? Omb_Absyn_ulonglong_type : Omb_Absyn_slonglong_type;
    case Omb_Absyn_Float_c_tag: {
      // A floating literal takes the kind of the expected floating type, while the constant itself
      // keeps the kind it was written with.
      if (topt != nullptr)
        if (auto *fc = Omb_Absyn_app_con<Omb_Absyn_FloatCon>(Omb_Absyn_compress(*topt)))
          return Omb_Absyn_gen_float_type(fc->kind);
      return Omb_Absyn_gen_float_type(c->fkind);
    }
    case Omb_Absyn_Int_c_tag: return tc_int(te, loc, topt, c, e);
    case Omb_Absyn_Null_c_tag: return tc_null(te, topt, e);
    case Omb_Absyn_String_c_tag:
    case Omb_Absyn_Wstring_c_tag: return tc_string(te, loc, topt, *c, e);
    default: Omb_Warn_impos_loc2(loc, "bad constant in tcConst");
  }
}

type_t Omb_Tcexp_tcVar(Tenv *te, seg_t loc, type_t *, exp_t e, binding_t *b) {
  switch ((*b)->tag) {
    case Omb_Absyn_Global_b::tag_value: {
      vardecl_t vd = static_cast<Omb_Absyn_Global_b *>(*b)->vd;
      // A global's own initializer may name it (its address is constant);
      // the name is entered only once its declaration has been checked.
      try {
        // The result is not used, as the type comes from the binding itself; a name that is not
        // yet entered is therefore no obstacle.
        Omb_Tcenv_lookup_ordinary_global(te, loc, vd->name, true);
      } catch (const Omb_Dict_Absent &) {
      }
      return vd->type;
    }
    case Omb_Absyn_Funname_b::tag_value: {
      fndecl_t fd = static_cast<Omb_Absyn_Funname_b *>(*b)->fd;
      if (fd->fn_vardecl == nullptr) Omb_Tcenv_lookup_ordinary_global(te, loc, fd->name, true);
      // The type is built from the function's declaration and not taken from a variable.
      return Omb_Tcutil_fndecl2type(fd);
    }
    // Parameters, locals and pattern variables share one path because each of them may have a tag
    // type.
    case Omb_Absyn_Param_b::tag_value: return tc_local(te, e, static_cast<Omb_Absyn_Param_b *>(*b)->vd);
    case Omb_Absyn_Local_b::tag_value: return tc_local(te, e, static_cast<Omb_Absyn_Local_b *>(*b)->vd);
    case Omb_Absyn_Pat_b::tag_value: return tc_local(te, e, static_cast<Omb_Absyn_Pat_b *>(*b)->vd);
    // Names must have been resolved before this point; any binding other than the five above is an
    // internal error.
    default: Omb_Warn_impos_loc2(loc, "unresolved binding in tcVar");
  }
}
