// Constant-expression evaluation, the comparison part: orders of constants, expressions and unsigned size expressions.
#include "evexp.h"

#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

// Compares instead of subtracting, since the difference of two long long values can overflow and
// need not fit the int result.
int three_way(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The order of a kind of constant that sorts before every later kind.
bool one_side(bool first, bool second, int *r) {
  // When neither constant is of the kind, *r is left unset and the caller must go on to the next
  // kind. With null on the left and an int on the right, *r is -1 and the question is settled.
  if (!first && !second) return false;
  *r = first && second ? 0 : (first ? -1 : 1);
  return true;
}

// Each pair goes through Omb_Evexp_unify_and_cmp, so comparing two type lists may unify their
// elements and is not a pure query.
int types_cmp(types_t a, types_t b) { return Omb_List_list_cmp(Omb_Evexp_unify_and_cmp, a, b); }

int dles_cmp(Omb_Absyn_dexps_t a, Omb_Absyn_dexps_t b) { return Omb_List_list_cmp(Omb_Evexp_designator_exp_cmp, a, b); }

int offsetof_fields_cmp(list_t<offsetof_field_t> a, list_t<offsetof_field_t> b) {
  int la = Omb_List_length(a), lb = Omb_List_length(b);
  // Length decides before content: a path of one field sorts before a path of two, whatever the
  // names. After this test both lists end together in the loop.
  if (la != lb) return la < lb ? -1 : 1;
  for (; a && b; a = a->tl, b = b->tl) {
    auto *fa = Omb_Absyn_dyn<Omb_Absyn_FieldName>(a->hd), *fb = Omb_Absyn_dyn<Omb_Absyn_FieldName>(b->hd);
    // Two field names are compared directly. Any other pair goes to Omb_Evexp_designator_cmp,
    // which puts an array element before a field name.
    int r = fa && fb ? Omb_strptrcmp(fa->name, fb->name) : Omb_Evexp_designator_cmp(a->hd, b->hd);
    if (r != 0) return r;
  }
  return 0;
}

// Two expressions of the same variant, neither of them known.
int same_variant_cmp(exp_t e1, exp_t e2) {
  // The caller must have checked that both tags are equal: each case casts r2 by r1's tag without
  // looking at r2's own. Within a case the parts are compared in a fixed order, and the first one
  // that differs gives the result.
  raw_exp_t r1 = e1->r, r2 = e2->r;
  switch (r1->tag) {
    case Omb_Absyn_Const_e::tag_value:
      return Omb_Evexp_cmp_cnst(static_cast<Omb_Absyn_Const_e *>(r1)->c, static_cast<Omb_Absyn_Const_e *>(r2)->c);
    case Omb_Absyn_Var_e::tag_value:
      return Omb_Evexp_cmp_binding(static_cast<Omb_Absyn_Var_e *>(r1)->b, static_cast<Omb_Absyn_Var_e *>(r2)->b);
    case Omb_Absyn_Pragma_e::tag_value:
      return Omb_strcmp(static_cast<Omb_Absyn_Pragma_e *>(r1)->text, static_cast<Omb_Absyn_Pragma_e *>(r2)->text);
    case Omb_Absyn_Primop_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Primop_e *>(r1), *b = static_cast<Omb_Absyn_Primop_e *>(r2);
      // Operators are ordered by their enumeration values. Operands are looked at only when the
      // operators agree, and the first pair that differs decides.
      if (int r = static_cast<int>(a->op) - static_cast<int>(b->op)) return r;
      for (auto x = a->es, y = b->es; x && y; x = x->tl, y = y->tl)
        if (int r = Omb_Evexp_exp_cmp(x->hd, y->hd)) return r;
      return 0;
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Conditional_e *>(r1), *b = static_cast<Omb_Absyn_Conditional_e *>(r2);
      if (int r = Omb_Evexp_exp_cmp(a->e1, b->e1)) return r;
      if (int r = Omb_Evexp_exp_cmp(a->e2, b->e2)) return r;
      return Omb_Evexp_exp_cmp(a->e3, b->e3);
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r1), *b = static_cast<Omb_Absyn_And_e *>(r2);
      if (int r = Omb_Evexp_exp_cmp(a->e1, b->e1)) return r;
      return Omb_Evexp_exp_cmp(a->e2, b->e2);
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Or_e *>(r1), *b = static_cast<Omb_Absyn_Or_e *>(r2);
      if (int r = Omb_Evexp_exp_cmp(a->e1, b->e1)) return r;
      return Omb_Evexp_exp_cmp(a->e2, b->e2);
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_SeqExp_e *>(r1), *b = static_cast<Omb_Absyn_SeqExp_e *>(r2);
      if (int r = Omb_Evexp_exp_cmp(a->e1, b->e1)) return r;
      return Omb_Evexp_exp_cmp(a->e2, b->e2);
    }
    case Omb_Absyn_NoInstantiate_e::tag_value:
      // This wrapper adds nothing to the order; two of them compare as the expressions inside.
      return Omb_Evexp_exp_cmp(static_cast<Omb_Absyn_NoInstantiate_e *>(r1)->e,
                               static_cast<Omb_Absyn_NoInstantiate_e *>(r2)->e);
    case Omb_Absyn_Address_e::tag_value:
      return Omb_Evexp_exp_cmp(static_cast<Omb_Absyn_Address_e *>(r1)->e, static_cast<Omb_Absyn_Address_e *>(r2)->e);
    case Omb_Absyn_Extension_e::tag_value:
      return Omb_Evexp_exp_cmp(static_cast<Omb_Absyn_Extension_e *>(r1)->e,
                               static_cast<Omb_Absyn_Extension_e *>(r2)->e);
    case Omb_Absyn_Instantiate_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Instantiate_e *>(r1), *b = static_cast<Omb_Absyn_Instantiate_e *>(r2);
      // The expressions go first, so the type arguments are compared, and possibly unified, only
      // once the expressions have proved equal.
      if (int r = Omb_Evexp_exp_cmp(a->e, b->e)) return r;
      return types_cmp(a->ts, b->ts);
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Cast_e *>(r1), *b = static_cast<Omb_Absyn_Cast_e *>(r2);
      // Here the types go first. If they unify and the operands then differ, nothing in this
      // function takes the unification back.
      if (int r = Omb_Evexp_unify_and_cmp(a->t, b->t)) return r;
      return Omb_Evexp_exp_cmp(a->e, b->e);
    }
    case Omb_Absyn_Sizeoftype_e::tag_value:
      return Omb_Evexp_unify_and_cmp(static_cast<Omb_Absyn_Sizeoftype_e *>(r1)->t,
                                     static_cast<Omb_Absyn_Sizeoftype_e *>(r2)->t);
    case Omb_Absyn_Valueof_e::tag_value:
      return Omb_Evexp_unify_and_cmp(static_cast<Omb_Absyn_Valueof_e *>(r1)->t,
                                     static_cast<Omb_Absyn_Valueof_e *>(r2)->t);
    case Omb_Absyn_Sizeofexp_e::tag_value: {
      exp_t a = static_cast<Omb_Absyn_Sizeofexp_e *>(r1)->e, b = static_cast<Omb_Absyn_Sizeofexp_e *>(r2)->e;
      // The pair cannot be ordered before checking gives the operands types; it counts as equal.
      if (a->topt == nullptr) {
        Omb_Warn_err2(e1->loc, "cannot handle sizeof(exp) here -- use sizeof(type)");
        return 0;
      }
      if (b->topt == nullptr) {
        Omb_Warn_err2(e2->loc, "cannot handle sizeof(exp) here -- use sizeof(type)");
        return 0;
      }
      // Only the operands' types count, not how the operands are written: sizeof(x) and sizeof(y)
      // are equal when the types of x and y unify.
      return Omb_Evexp_unify_and_cmp(a->topt, b->topt);
    }
    case Omb_Absyn_Offsetof_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Offsetof_e *>(r1), *b = static_cast<Omb_Absyn_Offsetof_e *>(r2);
      // The field path is compared only when the two types are equal or have been made so by
      // unification.
      if (int r = Omb_Evexp_unify_and_cmp(a->t, b->t)) return r;
      return offsetof_fields_cmp(a->fields, b->fields);
    }
    case Omb_Absyn_Array_e::tag_value:
      return dles_cmp(static_cast<Omb_Absyn_Array_e *>(r1)->dles, static_cast<Omb_Absyn_Array_e *>(r2)->dles);
    case Omb_Absyn_Comprehension_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Comprehension_e *>(r1), *b = static_cast<Omb_Absyn_Comprehension_e *>(r2);
      // The index variable is compared by address, so two comprehensions that each declare their
      // own variable differ even if they are spelled alike.
      if (int r = Omb_Core_ptrcmp(a->vd, b->vd)) return r;
      if (int r = Omb_Evexp_exp_cmp(a->bound, b->bound)) return r;
      return Omb_Evexp_exp_cmp(a->body, b->body);
    }
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r1);
      auto *b = static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r2);
      // The flag is turned into 0 or 1, so a comprehension without zero_term sorts before one with
      // it.
      if (int r = static_cast<int>(a->zero_term) - static_cast<int>(b->zero_term)) return r;
      if (int r = Omb_Evexp_unify_and_cmp(a->t, b->t)) return r;
      return Omb_Evexp_exp_cmp(a->bound, b->bound);
    }
    case Omb_Absyn_Aggregate_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Aggregate_e *>(r1), *b = static_cast<Omb_Absyn_Aggregate_e *>(r2);
      // Declarations are compared by address: literals of two different declarations are unequal
      // whatever their contents. Type arguments and initializers matter only within the same
      // declaration.
      if (int r = Omb_Core_ptrcmp(a->ad, b->ad)) return r;
      if (int r = types_cmp(a->ts, b->ts)) return r;
      return dles_cmp(a->dles, b->dles);
    }
    case Omb_Absyn_AnonStruct_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AnonStruct_e *>(r1), *b = static_cast<Omb_Absyn_AnonStruct_e *>(r2);
      // The type may be absent. A literal without one sorts before a literal with one, and two
      // without go straight on to their initializers.
      if (a->t != nullptr && b->t != nullptr) {
        if (int r = Omb_Evexp_unify_and_cmp(a->t, b->t)) return r;
      } else if (a->t == nullptr && b->t != nullptr) {
        return -1;
      } else if (a->t != nullptr) {
        return 1;
      }
      return dles_cmp(a->dles, b->dles);
    }
    case Omb_Absyn_Datatype_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Datatype_e *>(r1), *b = static_cast<Omb_Absyn_Datatype_e *>(r2);
      // The datatype and then its field are compared by address, and the arguments last, by the
      // order of expressions.
      if (int r = Omb_Core_ptrcmp(a->tud, b->tud)) return r;
      if (int r = Omb_Core_ptrcmp(a->tuf, b->tuf)) return r;
      return Omb_List_list_cmp(Omb_Evexp_exp_cmp, a->es, b->es);
    }
    case Omb_Absyn_Enum_e::tag_value:
    // An enumerator with a known tag was already folded to a constant by Omb_Evexp_exp_cmp. Those
    // that reach this line have no value to compare, so the expression nodes' addresses order them
    // and a node equals only itself.
    case Omb_Absyn_AnonEnum_e::tag_value: return Omb_Core_ptrcmp(e1, e2);
    default: Omb_Warn_impos2("Evexp::exp_cmp, unexpected case $([", r1->tag, "]", e1, ",[", r2->tag, "]", e2, ")");
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Constants

long long Omb_Evexp_integral_const_to_long_long(cnst_t c) {
  // Reads each constant as signed and does not consult its sign field, so an unsigned int with all
  // bits set is ordered as -1. Tags that are not integral must be ruled out by the caller.
  switch (c.tag) {
    case Omb_Absyn_Char_c_tag: return static_cast<signed char>(c.c);
    case Omb_Absyn_Short_c_tag: return static_cast<short>(c.s);
    case Omb_Absyn_Int_c_tag: return static_cast<int>(c.i);
    case Omb_Absyn_LongLong_c_tag: return c.ll;
    default: Omb_Warn_impos2("Evexp::integral_const_to_long_long");
  }
}

// Null, then wide characters, strings, wide strings, floating constants, and last the integral ones.
int Omb_Evexp_cmp_cnst(cnst_t c1, cnst_t c2) {
  int r;
  // The kinds are peeled off one at a time. A test that does not settle the order proves that
  // neither constant is of that kind, which the later tests and the final integral comparison rely
  // on.
  if (one_side(c1.tag == Omb_Absyn_Null_c_tag, c2.tag == Omb_Absyn_Null_c_tag, &r)) return r;
  // The order of this list is the sort order of the three kinds, so changing it changes how
  // constants sort. Two constants of the same kind are compared by their text.
  for (int tag : {Omb_Absyn_Wchar_c_tag, Omb_Absyn_String_c_tag, Omb_Absyn_Wstring_c_tag}) {
    if (c1.tag == tag && c2.tag == tag) return Omb_strcmp(c1.str, c2.str);
    if (one_side(c1.tag == tag, c2.tag == tag, &r)) return r;
  }
  if (c1.tag == Omb_Absyn_Float_c_tag && c2.tag == Omb_Absyn_Float_c_tag) {
    // Floating constants compare by kind and then by spelling, not by value, so 1.0 and 1.00 count
    // as different.
    if (c1.fkind != c2.fkind) return c1.fkind - c2.fkind;
    return Omb_strcmp(c1.str, c2.str);
  }
  if (one_side(c1.tag == Omb_Absyn_Float_c_tag, c2.tag == Omb_Absyn_Float_c_tag, &r)) return r;
  // Integral constants of different widths compare by value: a char holding 65 equals an int 65.
  return three_way(Omb_Evexp_integral_const_to_long_long(c1), Omb_Evexp_integral_const_to_long_long(c2));
}

// ---------------------------------------------------------------------------
// Designators, bindings and types inside expressions

int Omb_Evexp_designator_cmp(designator_t d1, designator_t d2) {
  auto *a1 = Omb_Absyn_dyn<Omb_Absyn_ArrayElement>(d1), *a2 = Omb_Absyn_dyn<Omb_Absyn_ArrayElement>(d2);
  // Two array elements are ordered by their index expressions, which evaluates and folds them: [1
  // + 1] equals [2].
  if (a1 && a2) return Omb_Evexp_exp_cmp(a1->e, a2->e);
  if (a1) return -1;
  if (a2) return 1;
  // Neither designator is an array element by now, and the casts to FieldName rest on that.
  return Omb_strptrcmp(static_cast<Omb_Absyn_FieldName *>(d1)->name, static_cast<Omb_Absyn_FieldName *>(d2)->name);
}

int Omb_Evexp_designator_exp_cmp(Omb_Absyn_dexp_t d1, Omb_Absyn_dexp_t d2) {
  // The initializer expression is compared before the designators in front of it, so the
  // designators only separate entries whose expressions are equal.
  if (int r = Omb_Evexp_exp_cmp(d1->f1, d2->f1)) return r;
  return Omb_List_list_cmp(Omb_Evexp_designator_cmp, d1->f0, d2->f0);
}

// Gives the declaration behind a name, or null for an unresolved one. The default treats any
// remaining variant as Pat_b, so a new kind of binding needs its own case here.
vardecl_t Omb_Evexp_binding2vardecl(binding_t b) {
  switch (b->tag) {
    case Omb_Absyn_Unresolved_b::tag_value: return nullptr;
    case Omb_Absyn_Global_b::tag_value: return static_cast<Omb_Absyn_Global_b *>(b)->vd;
    case Omb_Absyn_Funname_b::tag_value: return static_cast<Omb_Absyn_Funname_b *>(b)->fd->fn_vardecl;
    case Omb_Absyn_Param_b::tag_value: return static_cast<Omb_Absyn_Param_b *>(b)->vd;
    case Omb_Absyn_Local_b::tag_value: return static_cast<Omb_Absyn_Local_b *>(b)->vd;
    default: return static_cast<Omb_Absyn_Pat_b *>(b)->vd;
  }
}

int Omb_Evexp_cmp_binding(binding_t b1, binding_t b2) {
  vardecl_t v1 = Omb_Evexp_binding2vardecl(b1), v2 = Omb_Evexp_binding2vardecl(b2);
  // Two names are the same variable when they lead to the same declaration, whatever they are
  // called. A binding without a declaration sorts before one that has it, and only when both lack
  // one do the qualified names decide.
  if (v1 != nullptr || v2 != nullptr) {
    if (v1 == nullptr) return -1;
    if (v2 == nullptr) return 1;
    return Omb_Core_ptrcmp(v1, v2);
  }
  return Omb_Absyn_qvar_cmp(Omb_Absyn_binding2qvar(b1), Omb_Absyn_binding2qvar(b2));
}

int Omb_Evexp_unify_and_cmp(type_t t1, type_t t2) {
  // Types count as equal as soon as they can be unified, and that may settle parts of them that
  // were still open. The order by Omb_Tcutil_typecmp is asked for only after unification has
  // failed.
  if (Omb_Unify_unify(t1, t2)) return 0;
  return Omb_Tcutil_typecmp(t1, t2);
}

exp_t Omb_Evexp_strip_cast(exp_t e) {
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) {
    // Only a cast to unsigned int directly around a valueof is removed, so that valueof(t)
    // compares the same with and without the cast. Any other cast is kept, as it may change the
    // value.
    if (Omb_Unify_unify(c->t, Omb_Absyn_uint_type) && Omb_Absyn_is<Omb_Absyn_Valueof_e>(c->e->r)) return c->e;
  }
  return e;
}

// ---------------------------------------------------------------------------
// Expressions

int Omb_Evexp_exp_cmp(exp_t e1, exp_t e2) {
  // Both sides are evaluated before their tags are read, because evaluation may replace the raw
  // forms: 2 + 3 and 5 are both constants afterwards and compare equal.
  const_eval_t v1 = Omb_Evexp_eval_const_exp(e1);
  const_eval_t v2 = Omb_Evexp_eval_const_exp(e2);
  if (v1.known && v2.known) return Omb_Evexp_cmp_cnst(v1.cnst, v2.cnst);
  // Expressions of different variants are ordered by tag alone. This test also gives
  // same_variant_cmp the equal tags its casts need.
  if (e1->r->tag != e2->r->tag) return e1->r->tag - e2->r->tag;
  return same_variant_cmp(e1, e2);
}

int Omb_Evexp_uint_exp_cmp(exp_t e1, exp_t e2) {
  // Two constants (bounds, array sizes): no cast to strip, both known, each
  // evaluating to its own constant with no effect; compared as below.
  if (e1->r->tag == Omb_Absyn_Const_e::tag_value && e2->r->tag == Omb_Absyn_Const_e::tag_value) {
    // Values are compared as unsigned, unlike in Omb_Evexp_exp_cmp: -1 is read as 4294967295 and
    // sorts after 1 here, but before it there.
    uint_eval_t u1 = Omb_Evexp_uint_of_const(static_cast<Omb_Absyn_Const_e *>(e1->r)->c);
    uint_eval_t u2 = Omb_Evexp_uint_of_const(static_cast<Omb_Absyn_Const_e *>(e2->r)->c);
    unsigned a = u1.known ? u1.value : 0, b = u2.known ? u2.value : 0;
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  e1 = Omb_Evexp_strip_cast(e1);
  e2 = Omb_Evexp_strip_cast(e2);
  const_eval_t v1 = Omb_Evexp_eval_const_exp(e1);
  const_eval_t v2 = Omb_Evexp_eval_const_exp(e2);
  if (v1.known && v2.known) {
    // The expressions are evaluated a second time for their unsigned reading; v1 and v2 only show
    // that both sides are known.
    uint_eval_t u1 = Omb_Evexp_eval_const_uint_exp(e1);
    uint_eval_t u2 = Omb_Evexp_eval_const_uint_exp(e2);
    unsigned a = u1.known ? u1.value : 0, b = u2.known ? u2.value : 0;
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // With at least one side unknown, the order falls back to the structure of the expressions,
  // after the casts around valueof have been removed.
  return Omb_Evexp_exp_cmp(e1, e2);
}

// For sizes that are not known, equal means equal in structure, so two valueof expressions count
// as the same when their types unify.
int Omb_Evexp_same_uint_const_exp(exp_t e1, exp_t e2) { return Omb_Evexp_uint_exp_cmp(e1, e2) == 0; }

int Omb_Evexp_lte_const_exp(exp_t e1, exp_t e2) {
  uint_eval_t u1 = Omb_Evexp_eval_const_uint_exp(e1);
  uint_eval_t u2 = Omb_Evexp_eval_const_uint_exp(e2);
  // Both values are compared as unsigned numbers: 3 and 4 give 1, 4 and 3 give 0.
  if (u1.known && u2.known) return u1.value <= u2.value;
  // Without two known values, only sameness can show that e1 is at most e2. A result of 0 then
  // means that the relation could not be shown, not that e1 is greater.
  return Omb_Evexp_same_uint_const_exp(e1, e2);
}
