// Expression checking, allocation and the rest: malloc and calloc with their regions and alias qualifiers, new, swap, statement expressions, tag checks and assertions.
#include "tcexp_parts.h"

#include "evexp.h"
#include "kinds.h"
#include "solverif.h"
#include "subtype.h"
#include "tcstmt.h"
#include "tctyp.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// Where an allocation puts its object and how the result may be aliased.
struct Placement {
  type_t rgn;
  aqualtype_t aqual;
};

// The region of the handle *rgn (the heap without one) and the alias
// qualifier of the handle *aqual; without a qualifier handle, an expected
// unique pointer makes the allocation unique and fills the handle slot.
Placement placement(Tenv *te, seg_t loc, type_t *topt, exp_opt_t *rgn, exp_opt_t *aqual) {
  Placement p{Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type};
  if (*rgn != nullptr) {
    type_t want = Omb_Absyn_rgn_handle_type(Omb_Absyn_new_evar(Omb_Kinds_eko, Omb_Tcenv_lookup_opt_type_vars(te)));
    type_t ht = Omb_Tcexp_tcExp(te, &want, *rgn);
    type_t c = Omb_Absyn_compress(ht);
    if (Omb_Absyn_app_con<Omb_Absyn_RgnHandleCon>(c) != nullptr &&
        static_cast<Omb_Absyn_AppType *>(c)->args != nullptr) {
      p.rgn = static_cast<Omb_Absyn_AppType *>(c)->args->hd;
      Omb_Tcenv_check_effect_accessible_nodelay(te, loc, p.rgn);
    } else {
      Omb_Warn_err2((*rgn)->loc, "expecting region_t type but found ", ht);
    }
  } else if (topt != nullptr) {
    if (auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(*topt)))
      p.rgn = Omb_Tcexp_mallocRgn(pt->rgn);
  }
  if (*aqual != nullptr) {
    type_t want = Omb_Absyn_aqual_handle_type(Omb_Absyn_new_evar(Omb_Kinds_aqko, nullptr));
    type_t qt = Omb_Tcexp_tcExp(te, &want, *aqual);
    type_t c = Omb_Absyn_compress(qt);
    if (Omb_Absyn_app_con<Omb_Absyn_AqualHandleCon>(c) != nullptr &&
        static_cast<Omb_Absyn_AppType *>(c)->args != nullptr)
      p.aqual = static_cast<Omb_Absyn_AppType *>(c)->args->hd;
    else
      Omb_Warn_err2((*aqual)->loc, "expecting aqual_t type but found ", qt);
  } else if (topt != nullptr) {
    type_opt_t q = Omb_Tcutil_eval_aquals_of(Omb_Tcenv_curr_aquals_bounds(te), *topt);
    auto *k = q != nullptr ? Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(Omb_Absyn_compress(q)) : nullptr;
    if (k != nullptr && k->q == 1) {
      p.aqual = Omb_Absyn_un_qual_type;
      *aqual = Omb_Absyn_uniqueaqual_exp();
    }
  }
  return p;
}

// What a malloc size expression says it allocates.
struct MallocShape {
  type_t elt;
  exp_t count;  // the element count, for the bound test
  bool one;     // a single element: the result is thin
};

type_t sizeof_type(exp_t e) {
  auto *s = Omb_Absyn_dyn<Omb_Absyn_Sizeoftype_e>(e->r);
  return s != nullptr ? s->t : nullptr;
}

// A size of sizeof(T) allocates one T; a size of n * sizeof(T) (either
// order) allocates n of them, zeroed when T needs it and allows it.
bool classify_size(Tenv *te, seg_t loc, type_t *topt, exp_t s, malloc_kind_t *mknd, MallocShape *out) {
  if (type_t t = sizeof_type(s)) {
    exp_t one = Omb_Absyn_uint_exp(1, 0);
    type_t want = Omb_Absyn_uint_type;
    Omb_Tcexp_tcExp(te, &want, one);
    *out = {t, one, true};
    return true;
  }
  auto *p = Omb_Absyn_dyn<Omb_Absyn_Primop_e>(s->r);
  if (p == nullptr || p->op != Omb_Absyn_Times || Omb_List_length(p->es) != 2) return false;
  exp_t a = p->es->hd, b = p->es->tl->hd;
  type_t t = sizeof_type(a);
  exp_t n = b;
  if (t == nullptr) {
    t = sizeof_type(b);
    n = a;
  }
  if (t == nullptr) return false;
  if (!Omb_Tcexp_check_malloc_type(0, loc, topt, t)) {
    if (Omb_Tcexp_check_malloc_type(1, loc, topt, t))
      *mknd = Omb_Absyn_Calloc;
    else
      Omb_Warn_err2(loc, "malloc cannot be used with type ", t, "\n\t(type needs initialization)");
  }
  *out = {t, n, false};
  return true;
}

// The argument of a tag_t type, or NULL.
type_t tag_arg(type_opt_t t) {
  if (t == nullptr) return nullptr;
  type_t c = Omb_Absyn_compress(t);
  if (Omb_Absyn_app_con<Omb_Absyn_TagCon>(c) == nullptr) return nullptr;
  types_t args = static_cast<Omb_Absyn_AppType *>(c)->args;
  return args != nullptr ? args->hd : nullptr;
}

MallocShape malloc_shape(Tenv *te, seg_t loc, type_t *topt, opt_t<type_t> *elt_type, exp_t num_elts,
                         malloc_kind_t *mknd) {
  if (*mknd == Omb_Absyn_Calloc) {
    if (*elt_type == nullptr) Omb_Warn_impos2("calloc with empty type");
    type_t t = (*elt_type)->v;
    Omb_Tctyp_check_type(loc, te, Omb_Tcenv_lookup_type_vars(te), Omb_Kinds_mk, true, false, t);
    Omb_Tcutil_check_no_qual(loc, t);
    if (!Omb_Tcexp_check_malloc_type(1, loc, topt, t))
      Omb_Warn_err2(loc, "calloc cannot be used with type ", t, "\n\t(type needs initialization)");
    return {t, num_elts, false};
  }
  MallocShape shape;
  if (!classify_size(te, loc, topt, num_elts, mknd, &shape)) {
    // A count of type tag_t<valueof_t(e)> is read as e, once.
    exp_t x = num_elts;
    if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(x->r)) x = c->e;
    type_t arg = tag_arg(x->topt);
    auto *vt = arg != nullptr ? Omb_Absyn_dyn<Omb_Absyn_ValueofType>(Omb_Absyn_compress(arg)) : nullptr;
    if (vt == nullptr || !classify_size(te, loc, topt, vt->e, mknd, &shape))
      shape = {Omb_Absyn_char_type, num_elts, false};
  }
  *elt_type = Omb_new<Omb_Core_Opt<type_t>>(shape.elt);
  return shape;
}

bool is_string_const(exp_t e, bool *wide) {
  auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r);
  if (c == nullptr) return false;
  *wide = c->c.tag == Omb_Absyn_Wstring_c_tag;
  return c->c.tag == Omb_Absyn_String_c_tag || *wide;
}

}  // namespace

// ---------------------------------------------------------------------------
// Allocation

int Omb_Tcexp_check_malloc_type(int allow, seg_t loc, type_t *topt, type_t t) {
  if (Omb_Tcutil_is_bits_only_type(t) || (allow && Omb_Tcutil_zeroable_type(t))) return 1;
  if (topt != nullptr) {
    if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(*topt))) {
      Omb_Unify_unify(p->elt_type, t);
      return Omb_Tcexp_check_malloc_type(allow, loc, nullptr, t);
    }
  }
  return 0;
}

type_t Omb_Tcexp_mallocRgn(type_t) { return Omb_Absyn_heap_rgn_type; }

type_t Omb_Tcexp_tcMalloc(Tenv *te, seg_t loc, type_t *topt, exp_opt_t *rgn, exp_opt_t *aqual, opt_t<type_t> *elt_type,
                          exp_t *num_elts, malloc_kind_t *mknd, bool *fat_result) {
  Placement where = placement(te, loc, topt, rgn, aqual);
  type_t uint = Omb_Absyn_uint_type;
  Omb_Tcexp_tcExp(Omb_Tcenv_clear_abstract_val_ok(te), &uint, *num_elts);
  MallocShape shape = malloc_shape(te, loc, topt, elt_type, *num_elts, mknd);
  type_t elt = shape.elt;
  *fat_result = !shape.one;
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(Omb_Absyn_compress(elt));
      ac != nullptr && ac->info.tag == Omb_Absyn_KnownAggr_tag) {
    aggrdecl_impl_t impl = ac->info.KnownAggr->v->impl;
    if (impl != nullptr && impl->exist_vars != nullptr)
      Omb_Warn_err2(loc, "malloc with existential types not yet implemented");
  }
  bool nullable = false;
  type_t zt = Omb_Absyn_false_type;
  if (topt != nullptr) {
    if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(*topt))) {
      if (Omb_Tcutil_force_type2bool(0, p->autoreleased)) Omb_Warn_err2(loc, "cannot malloc() an autoreleased pointer");
      if (Omb_Tcutil_force_type2bool(0, p->nullable)) nullable = true;
      zt = p->zero_term;
      if (Omb_Tcutil_force_type2bool(0, zt) && *mknd != Omb_Absyn_Calloc) {
        Omb_Warn_warn2(loc, "converting malloc to calloc to ensure zero-termination");
        *mknd = Omb_Absyn_Calloc;
      }
      if (!Omb_Tcutil_is_cvar_type(p->bounds)) {
        // Reading the bound fixes an open one to a single element.
        exp_opt_t b = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p->bounds);
        if (b != nullptr && !shape.one) {
          exp_t count = shape.count;
          bool same = Omb_Evexp_c_can_eval(count) && Omb_Evexp_same_uint_const_exp(b, count);
          if (type_t y = tag_arg(count->topt); !same && y != nullptr) {
            exp_t v =
                Omb_Absyn_cast_exp(Omb_Absyn_uint_type, Omb_Absyn_valueof_exp(y, 0), false, Omb_Absyn_Coerce_none, 0);
            same = Omb_Evexp_same_uint_const_exp(v, b);
          }
          if (same) {
            *fat_result = false;
            return Omb_Absyn_atb_type(elt, where.rgn, where.aqual, Omb_Absyn_empty_tqual(0), p->bounds, zt,
                                      Omb_Absyn_false_type);
          }
        }
      } else if (*mknd == Omb_Absyn_Malloc && !Omb_Tcutil_is_bits_only_type(elt)) {
        constraint_t c =
            Omb_SolverIf_equality_constraint(Omb_Tcutil_ptrbnd_cvar_equivalent(p->bounds), Omb_Absyn_thinconst());
        if (!Omb_SolverIf_add_constraint(loc, c)) Omb_Warn_err2(loc, "Unable to constrain pointer bound", *topt);
      }
    }
  }
  tqual_t none = Omb_Absyn_empty_tqual(0);
  if (!shape.one) return Omb_Absyn_fatptr_type(elt, where.rgn, where.aqual, none, zt, Omb_Absyn_false_type);
  if (nullable) return Omb_Absyn_star_type(elt, where.rgn, where.aqual, none, zt, Omb_Absyn_false_type);
  return Omb_Absyn_at_type(elt, where.rgn, where.aqual, none, zt, Omb_Absyn_false_type);
}

type_t Omb_Tcexp_tcNew(Tenv *te, seg_t loc, type_t *topt, exp_opt_t *rgn, exp_opt_t *aqual, exp_t e0, exp_t e1) {
  Tenv *te2 = Omb_Tcenv_clear_abstract_val_ok(Omb_Tcenv_set_new_status(1, te));
  Placement where = placement(te2, loc, topt, rgn, aqual);
  bool wide = false;
  if (is_string_const(e1, &wide)) {
    type_t want = Omb_Absyn_atb_type(wide ? Omb_Absyn_wchar_type() : Omb_Absyn_char_type, where.rgn, where.aqual,
                                     Omb_Absyn_const_tqual(0), Omb_Absyn_fat_bound_type, Omb_Absyn_true_type,
                                     Omb_Absyn_false_type);
    type_t t = Omb_Tcexp_tcExp(te2, &want, e1);
    exp_t one = Omb_Absyn_uint_exp(1, 0);
    one->topt = Omb_Absyn_uint_type;
    return Omb_Absyn_atb_type(t, where.rgn, where.aqual, Omb_Absyn_empty_tqual(0), Omb_Absyn_thin_bounds_exp(one),
                              Omb_Absyn_false_type, Omb_Absyn_false_type);
  }
  type_t t2;
  bool by_subtyping = false;  // arrays are converted; other values take the coercion found
  if (auto *u = Omb_Absyn_dyn<Omb_Absyn_UnresolvedMem_e>(e1->r)) e1->r = Omb_Absyn_mk<Omb_Absyn_Array_e>(u->dles);
  switch (e1->r->tag) {
    case Omb_Absyn_Array_e::tag_value: {
      type_t *elt = nullptr;
      bool zt = false;
      if (topt != nullptr) {
        if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(*topt))) {
          elt = &p->elt_type;
          zt = Omb_Tcutil_force_type2bool(0, p->zero_term) != 0;
        }
      }
      type_t t = Omb_Tcexp_tcArray(te2, e1->loc, elt, nullptr, zt, static_cast<Omb_Absyn_Array_e *>(e1->r)->dles);
      e1->topt = t;
      if (!Omb_Tcutil_is_array_type(t)) Omb_Warn_impos2("tcExpNoPromote on Array_e returned non-array type");
      t2 = Omb_Tcutil_promote_array(t, where.rgn, where.aqual, 0);
      break;
    }
    case Omb_Absyn_Comprehension_e::tag_value:
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: {
      type_t t = Omb_Tcexp_tcExpNoPromote(te2, topt, e1);
      if (!Omb_Tcutil_is_array_type(t)) Omb_Warn_impos2("tcNew: comprehension returned non-array type");
      t2 = Omb_Tcutil_promote_array(t, where.rgn, where.aqual, 1);
      break;
    }
    default: {
      type_t *want = nullptr;
      if (topt != nullptr) {
        type_t c = Omb_Absyn_compress(*topt);
        if (Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(c) != nullptr)
          want = topt;
        else if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c))
          want = &p->elt_type;
      }
      type_t t = Omb_Tcexp_tcExp(te2, want, e1);
      Omb_Tcexp_check_consume(e1->loc, Omb_Tcenv_curr_aquals_bounds(te2), t, e1);
      PtrInfo pi = Omb_Tcexp_fresh_pointer_type_with_aqual(te2, where.aqual);
      t2 = Omb_Absyn_pointer_type(t, pi.elt_tq, where.rgn, pi.nullable, Omb_Absyn_bounds_one(), Omb_Absyn_false_type,
                                  pi.ptrloc, Omb_Absyn_false_type, pi.aqual);
      by_subtyping = true;
      break;
    }
  }
  // A result that fits the expected type only through a conversion is cast
  // to it here; one that cannot fit is left for the context to report.
  if (topt != nullptr) {
    coercion_kind_t k = Omb_Subtype_coercible(loc, t2, *topt);
    if (k != Omb_Absyn_Coerce_unknown && k != Omb_Absyn_Coerce_none) {
      e0->topt = t2;
      Omb_Tcutil_unchecked_cast(e0, *topt, by_subtyping ? k : Omb_Absyn_Coerce_convert);
      return *topt;
    }
  }
  return t2;
}

// ---------------------------------------------------------------------------
// Swap, statement expressions, tag checks and assertions

type_t Omb_Tcexp_tcSwap(Tenv *te, seg_t loc, type_t *topt, exp_t e1, exp_t e2) {
  Tenv *te2 = Omb_Tcenv_enter_lhs(te);
  type_t t1 = Omb_Tcexp_tcExpNoPromote(te2, nullptr, e1);
  type_t t2 = Omb_Tcexp_tcExpNoPromote(te2, &t1, e2);
  if (Omb_Tcutil_is_array_type(t1)) Omb_Warn_err2(loc, "cannot assign to an array");
  if (!Omb_Tcutil_is_boxed(t1) && !Omb_Tcutil_is_pointer_type(t1))
    Omb_Warn_err2(loc, "swap not allowed for non-pointer or non-word-sized types");
  if (!Omb_Absyn_is_lvalue(e1)) return Omb_Tcexp_expr_err(te, e1->loc, topt, "swap non-lvalue");
  if (!Omb_Absyn_is_lvalue(e2)) return Omb_Tcexp_expr_err(te, e2->loc, topt, "swap non-lvalue");
  // The C exchanges the two words through their addresses.
  for (exp_t e : {e1, e2}) {
    if (aggrfield_t f = Omb_Tcexp_bitfield_of(e)) Omb_Warn_err2(e->loc, "cannot swap bitfield ", *f->name);
    if (vardecl_t vd = Omb_Tcexp_register_root(e)) Omb_Warn_err2(e->loc, "cannot swap register variable ", vd);
  }
  Omb_Tcexp_check_writable(te, e1);
  Omb_Tcexp_check_writable(te, e2);
  // No consumption check: swapping is how a unique pointer leaves a path that may not be consumed.
  // Each value is written into the other's place as it is: a pair that needs a
  // conversion (a thin pointer and a fat one, two different bounds) cannot be
  // exchanged, since the conversion would have to go both ways.
  if (Omb_Subtype_coercible_exact(loc, t1, t2) != Omb_Absyn_Coerce_none)
    return Omb_Tcexp_expr_err(te, loc, topt, "type mismatch: ", t1, " != ", t2);
  return Omb_Absyn_void_type;
}

type_t Omb_Tcexp_tcStmtExp(Tenv *te, seg_t loc, type_t *topt, stmt_t s) {
  Omb_Tcstmt_tcStmt(Omb_Tcenv_enter_stmt_exp(Omb_Tcenv_clear_abstract_val_ok(te)), s, 1);
  for (;;) {
    if (auto *q = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(s->r))
      s = q->s2;
    else if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r))
      s = d->s;
    else
      break;
  }
  auto *es = Omb_Absyn_dyn<Omb_Absyn_Exp_s>(s->r);
  if (es == nullptr) return Omb_Tcexp_expr_err(te, loc, topt, "statement expression must end with expression");
  // The value may not mention type variables bound inside the statement.
  type_t t = Omb_check_null(es->e->topt);
  if (!Omb_Unify_unify(t, Omb_Absyn_wildtyp(Omb_Tcenv_lookup_opt_type_vars(te))))
    Omb_Tcexp_err_and_explain(loc, "statement expression returns type ", t);
  return t;
}

type_t Omb_Tcexp_tcTagcheck(Tenv *te, seg_t loc, type_t *, exp_t e, var_t f) {
  type_t t = Omb_Tcexp_tcExp(Omb_Tcenv_enter_abstract_val_ok(te), nullptr, e);
  auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(Omb_Absyn_compress(t));
  aggrdecl_t ad = nullptr;
  if (ac != nullptr && ac->info.tag == Omb_Absyn_KnownAggr_tag) ad = ac->info.KnownAggr->v;
  if (ad == nullptr || ad->kind != Omb_Absyn_UnionA || ad->impl == nullptr || !ad->impl->tagged)
    Omb_Warn_err2(loc, "expecting @tagged union but found ", t);
  // The member is numbered by its position when the tag is tested, so a
  // name the union does not have is refused here, as a member access is.
  else if (Omb_Absyn_lookup_decl_field(ad, f) == nullptr)
    Omb_Warn_err2(loc, ad, " has no ", *f, " member");
  return Omb_Absyn_uint_type;
}

type_t Omb_Tcexp_tcAssert(Tenv *te, seg_t, exp_t e, bool static_flag) {
  if (static_flag)
    Omb_Tcexp_tcTest(Omb_Tcenv_allow_valueof(te), e, Omb_lit("@assert"));
  else
    Omb_Tcexp_tcTest(te, e, Omb_lit("assert"));
  return Omb_Absyn_sint_type;
}
