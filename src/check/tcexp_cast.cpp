// Expression checking, conversions and measures: casts with their coercion kinds, address-of, sizeof and offsetof.
#include "tcexp_parts.h"

#include "absynpp.h"
#include "evexp.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "solverif.h"
#include "subtype.h"
#include "tctyp.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// A type measured or cast to must be well formed and of memory kind (any kind where abstract values are allowed).
void check_measured_type(Tenv *te, seg_t loc, kind_t k, type_t t) {
  Omb_Tctyp_check_type(loc, te, Omb_Tcenv_lookup_type_vars(te), k, true, false, t);
  Omb_Tcutil_check_no_qual(loc, t);
}

// An allocation whose result is fat, cast to a nullable thin pointer, either
// loses its size or forces the pointer's open bound to fat.
void check_allocation_cast(seg_t loc, type_t t, exp_t e) {
  auto *m = Omb_Absyn_dyn<Omb_Absyn_Malloc_e>(e->r);
  // Only an allocation written directly under the cast is considered; one reached through a
  // variable has some other expression form.
  if (m == nullptr || !m->mi.fat_result) return;
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  if (p == nullptr) return;
  if (Omb_Tcutil_force_type2bool(0, p->zero_term) || !Omb_Tcutil_force_type2bool(0, p->nullable) ||
      Omb_Tcutil_force_type2bool(0, p->autoreleased))
    return;
  // A bound that is already settled can only be warned about; an open one can still be steered,
  // which happens further down.
  if (!Omb_Tcutil_is_cvar_type(p->bounds)) {
    exp_opt_t b = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p->bounds);
    if (b == nullptr) return;
    // The warning is for a constant bound of exactly 1. A larger one, or one whose value is not
    // known here, passes silently.
    uint_eval_t v = Omb_Evexp_eval_const_uint_exp(b);
    if (v.known && v.value == 1)
      Omb_Warn_warn(loc, Omb_lit("cast from ? pointer to * pointer will lose size information"));
    return;
  }
  // The bound is still open, so it is constrained to be fat and the size survives the cast. If the
  // solver refuses the constraint, that is an error.
  type_t cv = Omb_Tcutil_ptrbnd_cvar_equivalent(p->bounds);
  if (!Omb_SolverIf_add_constraint(loc, Omb_SolverIf_equality_constraint(cv, Omb_Absyn_fatconst())))
    Omb_Warn_err2(loc, "Unable to constrain pointer bound", t);
}

// The field that the member access e reaches (e.f or e->f, once checked), or null.
aggrfield_t accessed_field(exp_t e) {
  type_t t = nullptr;
  var_t name = nullptr;
  if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrMember_e>(e->r)) {
    t = m->e->topt;
    name = m->field;
  } else if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrArrow_e>(e->r)) {
    if (m->e->topt != nullptr)
      if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(m->e->topt))) t = p->elt_type;
    name = m->field;
  }
  // This covers other forms of expression, an object that has no type yet and an arrow applied to
  // something that is not a pointer.
  if (t == nullptr) return nullptr;
  type_t c = Omb_Absyn_compress(t);
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(c)) return Omb_Absyn_lookup_field(aa->fields, name);
  // A struct or union known only by name has no declaration to search, so the result is null.
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(c))
    if (ac->info.tag == Omb_Absyn_KnownAggr_tag) return Omb_Absyn_lookup_decl_field(ac->info.KnownAggr->v, name);
  return nullptr;
}

// The variable that e names, or null.
vardecl_t var_of(exp_t e) {
  // Globals and pattern variables give null too: only locals and parameters are recognised.
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return nullptr;
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Local_b>(v->b)) return l->vd;
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_Param_b>(v->b)) return p->vd;
  return nullptr;
}

// The type that the place e is declared with, before an array is promoted
// to a pointer, or null (a place reached through a pointer, say).
type_t declared_type(exp_t e) {
  if (vardecl_t vd = var_of(e)) return vd->type;
  if (Omb_Absyn_is<Omb_Absyn_AggrMember_e>(e->r)) {
    aggrfield_t f = accessed_field(e);
    return f != nullptr ? f->type : nullptr;
  }
  if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(e->r)) {
    // The recursion peels one dimension per subscript. For int a[3][4], the place a[1][2] asks for
    // a[1], which asks for a; the answers are int[3][4], then int[4], then int.
    type_t t = declared_type(s->e1);
    if (t == nullptr) return nullptr;
    // A subscripted pointer fails this test and falls through to null, since its element does not
    // lie in the variable.
    if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t))) return a->elt_type;
  }
  return nullptr;
}

}  // namespace

aggrfield_t Omb_Tcexp_bitfield_of(exp_t e) {
  aggrfield_t f = accessed_field(e);
  // A width is what sets a bit-field apart from an ordinary member.
  return f != nullptr && f->width != nullptr ? f : nullptr;
}

// This follows C's integer promotions: a bit-field whose values all fit in int is used as int.
// Other expressions, fields of other sizes and fields of unknown width are left alone.
void Omb_Tcexp_promote_bitfield(exp_t e) {
  aggrfield_t f = Omb_Tcexp_bitfield_of(e);
  if (f == nullptr || e->topt == nullptr) return;
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(e->topt));
  if (ic == nullptr || (ic->size != Omb_Absyn_Int_sz && ic->size != Omb_Absyn_Long_sz)) return;
  uint_eval_t w = Omb_Evexp_eval_const_uint_exp(f->width);
  if (!w.known) return;
  // An unsigned field of 31 bits reaches at most 2147483647 and fits; with 32 bits it does not and
  // keeps its type. A signed field of 32 bits still fits.
  if (ic->sign == Omb_Absyn_Unsigned ? w.value < 32 : w.value <= 32)
    Omb_Tcutil_unchecked_cast(e, Omb_Absyn_sint_type, Omb_Absyn_Coerce_none);
}

// The path from e to its variable goes through members and array elements
// only: a member of a pointer's target lies elsewhere.
vardecl_t Omb_Tcexp_register_root(exp_t e) {
  // For s.a[2].b the walk goes to s.a[2], then s.a, then s, and tests the storage class of s. For
  // p->x it stops at once with null, as an arrow is neither a member step nor a variable.
  for (;;) {
    if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrMember_e>(e->r)) {
      e = m->e;
    } else if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(e->r)) {
      // The declared type is needed here because the checked type of an array may already have
      // been promoted to a pointer, which would look like a step out of the variable.
      type_t t = declared_type(s->e1);
      if (t == nullptr || !Omb_Tcutil_is_array_type(t)) return nullptr;
      e = s->e1;
    } else {
      vardecl_t vd = var_of(e);
      return vd != nullptr && vd->sc == Omb_Absyn_Register ? vd : nullptr;
    }
  }
}

type_t Omb_Tcexp_tcCast(Tenv *te, seg_t loc, type_t *, type_t t, exp_t e, coercion_kind_t *c) {
  check_measured_type(te, loc, Omb_Tcenv_abstract_val_ok(te) ? Omb_Kinds_ak : Omb_Kinds_mk, t);
  // The target is passed as the expected type, so a literal can take it directly: the 65 in
  // (char)65 becomes a character constant.
  Omb_Tcexp_tcExp(te, &t, e);
  type_t t2 = Omb_check_null(e->topt);
  coercion_kind_t k = Omb_Subtype_coercible(loc, t2, t);
  if (k == Omb_Absyn_Coerce_unknown) {
    // The target type is returned after the error as well, so the surrounding expression is
    // checked as if the cast had worked. The coercion kind is written only on success.
    Omb_Tcexp_expr_err(te, loc, &t, "cannot cast ", t2, " to ", t);
    return t;
  }
  *c = k;
  check_allocation_cast(loc, t, e);
  return t;
}

type_t Omb_Tcexp_tcAddress(Tenv *te, seg_t, exp_t e0, type_t *topt, exp_t e) {
  type_t *etopt = nullptr;
  bool nullable = false;
  if (topt != nullptr) {
    if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(*topt))) {
      // The expected pointer's target guides the check of the operand, and its nullability picks
      // the form of the result at the end.
      etopt = &p->elt_type;
      nullable = Omb_Tcutil_force_type2bool(0, p->nullable) != 0;
    }
  }
  Tenv *te1 = Omb_Tcenv_enter_abstract_val_ok(Omb_Tcenv_enter_lhs(Omb_Tcenv_clear_notreadctxt(te)));
  // The operand is checked without instantiation, so a polymorphic function keeps its type
  // variables when its address is taken.
  Omb_Tcexp_tcExpNoInst(te1, etopt, e);
  type_t t = Omb_check_null(e->topt);
  if (Omb_Tcutil_is_noalias_pointer_or_aggr(Omb_Tcenv_curr_aquals_bounds(te), t))
    Omb_Warn_err2(e->loc, "cannot take the address of an alias-free path");
  if (aggrfield_t f = Omb_Tcexp_bitfield_of(e)) Omb_Warn_err2(e->loc, "cannot take the address of bitfield ", *f->name);
  if (vardecl_t vd = Omb_Tcexp_register_root(e))
    Omb_Warn_err2(e->loc, "cannot take the address of register variable ", vd);
  // &e1[e2] is the pointer e1 + e2.
  if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(e->r)) {
    exp_t e1 = s->e1, e2 = s->e2;
    // Both operands are already checked, so the outer node simply takes the form of the addition:
    // &a[3] becomes a + 3, and its type comes from the rule for adding to a pointer.
    e0->r = Omb_Absyn_add_exp(e1, e2, 0)->r;
    return Omb_Tcexp_tcPlus(te, e1, e2);
  }
  bool tagged_member = false;
  if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrMember_e>(e->r)) tagged_member = m->is_tagged;
  if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrArrow_e>(e->r)) tagged_member = m->is_tagged;
  if (tagged_member) Omb_Warn_err2(e->loc, "cannot take the address of a @tagged union member");
  // The first part says whether the place is constant, which qualifies the target; the second is
  // the region of the resulting pointer.
  Omb_Core_pair<int, type_t> props = Omb_Tcutil_addressof_props(e);
  tqual_t tq = props.f0 ? Omb_Absyn_const_tqual(0) : Omb_Absyn_empty_tqual(0);
  if (nullable)
    return Omb_Absyn_star_type(t, props.f1, Omb_Absyn_al_qual_type, tq, Omb_Absyn_false_type, Omb_Absyn_false_type);
  return Omb_Absyn_at_type(t, props.f1, Omb_Absyn_al_qual_type, tq, Omb_Absyn_false_type, Omb_Absyn_false_type);
}

type_t Omb_Tcexp_tcSizeof(Tenv *te, seg_t loc, type_t *topt, type_t t) {
  // Inside a type the size stands only as a value, and the type it measures is not checked on this
  // path.
  if (te->allow_valueof) return Omb_Absyn_uint_type;
  check_measured_type(te, loc, Omb_Kinds_mk, t);
  if (!Omb_Evexp_okay_szofarg(t)) Omb_Warn_err2(loc, "sizeof applied to type ", t, " which has unknown size here");
  if (topt == nullptr) return Omb_Absyn_uint_type;
  // Where a tag type is expected, the size can settle the tag's value: its argument is unified
  // with the value of sizeof(t). If that fails, there is no error here and the result is a plain
  // unsigned int.
  type_t want = Omb_Absyn_compress(*topt);
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(want);
  if (a == nullptr || !Omb_Absyn_is<Omb_Absyn_TagCon>(a->con) || a->args == nullptr) return Omb_Absyn_uint_type;
  if (Omb_Unify_unify(a->args->hd, Omb_Absyn_valueof_type(Omb_Absyn_sizeoftype_exp(t, 0)))) return want;
  return Omb_Absyn_uint_type;
}

type_t Omb_Tcexp_structfield_type(var_t n, aggrfield_t f) { return Omb_strcmp(*n, *f->name) == 0 ? f->type : nullptr; }

type_t Omb_Tcexp_tcOffsetof(Tenv *te, seg_t loc, type_t *, type_t t, list_t<offsetof_field_t> fs) {
  check_measured_type(te, loc, Omb_Kinds_mk, t);
  // This is the type reached so far. For the path a.b in struct S it moves from S to the type of a
  // and then to that of b. After an unknown name it stays put, so the next name is looked up in
  // the same struct.
  type_t c = t;
  for (list_t<offsetof_field_t> l = fs; l; l = l->tl) {
    var_t n = Omb_Absyn_as<Omb_Absyn_FieldName>(l->hd)->name;
    type_t cc = Omb_Absyn_compress(c);
    list_t<aggrfield_t> fields = nullptr;
    // A separate flag is needed because a struct with an empty field list is still a struct, while
    // a null list alone could mean either.
    bool has_fields = false;
    // The declaration must have a body; a struct that is only declared counts as having no known
    // fields.
    if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(cc);
        ac != nullptr && ac->info.tag == Omb_Absyn_KnownAggr_tag && ac->info.KnownAggr->v->impl != nullptr) {
      fields = ac->info.KnownAggr->v->impl->fields;
      has_fields = true;
    } else if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(cc)) {
      fields = aa->fields;
      has_fields = true;
    }
    if (has_fields) {
      type_t found = nullptr;
      for (list_t<aggrfield_t> f = fields; f && found == nullptr; f = f->tl) {
        found = Omb_Tcexp_structfield_type(n, f->hd);
        // The bit-field is reported, but its type is still taken, so that the rest of the path can
        // be followed.
        if (found != nullptr && f->hd->width != nullptr) Omb_Warn_err2(loc, "offsetof applied to bitfield ", *n);
      }
      if (found != nullptr)
        c = found;
      else
        Omb_Warn_err2(loc, "no field of struct/union has name ", *n);
    } else if (l == fs) {
      Omb_Warn_err2(loc, c, " is not a known struct/union type");
    } else {
      // The message spells out the steps taken before the failing one. If a is an int in struct S,
      // the path a.b gives "(struct S).a == int is not a struct/union type".
      string_t path = Omb_aprintf(Omb_lit("(%s)"), Omb_String_pa(Omb_Absynpp_typ2string(t)));
      for (list_t<offsetof_field_t> x = fs; x != l; x = x->tl)
        path = Omb_aprintf(Omb_lit("%s.%s"), Omb_String_pa(path),
                           Omb_String_pa(*Omb_Absyn_as<Omb_Absyn_FieldName>(x->hd)->name));
      Omb_Warn_err2(loc, path, " == ", c, " is not a struct/union type");
    }
  }
  return Omb_Absyn_uint_type;
}
