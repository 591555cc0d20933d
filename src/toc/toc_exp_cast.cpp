// Translation to C of casts: pointer coercions between thin, fat and zero-terminated representations.
#include "evexp.h"
#include "insert_checks.h"
#include "tcutil.h"
#include "toc_exp_forms.h"
#include "unify.h"

namespace {

using namespace omb_toc_exp;

// A string constant, or a variable declared with an array type: its bound is
// exactly the size of what it holds.
bool bound_is_exact(exp_t e1) {
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e1->r))
    return c->c.tag == Omb_Absyn_String_c_tag || c->c.tag == Omb_Absyn_Wstring_c_tag;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e1->r)) {
    vardecl_t vd = nullptr;
    if (auto *g = Omb_Absyn_dyn<Omb_Absyn_Global_b>(v->b))
      vd = g->vd;
    else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Local_b>(v->b))
      vd = l->vd;
    return vd != nullptr && Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(vd->type)) != nullptr;
  }
  return false;
}

void take_over(exp_t e, exp_t e1) { *e = *e1; }

void thin_to_fat(Omb_Toc_env_t env, exp_t e, exp_t e1, type_t t2, const PtrFacts &o, bool nzt, bool nconst,
                 type_t nelt) {
  exp_t ob = o.bound;
  uint_eval_t k = Omb_Evexp_eval_const_uint_exp(ob);
  if (Omb_Toc_is_toplevel(env)) {
    exp_t size = o.zt && !nconst && !nzt ? Omb_Absyn_prim2_exp(Omb_Absyn_Minus, ob, Omb_Absyn_uint_exp(1, 0), 0) : ob;
    e->r = Omb_Toc_make_toplevel_dyn_arr(t2, size, e1)->r;
    return;
  }
  exp_t esz = sizeof_exp(Omb_Toc_typ_to_c(nelt));
  if (!o.zt) {
    e->r = Omb_Toc_fncall_exp_r(Omb_Toc__tag_fat_e, Omb_bounded<exp_t>::of({e1, esz, ob}));
    return;
  }
  auto [x, xe] = Omb_Toc_temp_var_and_exp();
  exp_t sz = ob, xv = nullptr;
  if (!bound_is_exact(e1)) {
    xv = Omb_Toc_cast_it(Omb_Toc_void_star_type(), xe);
    if (!k.known || k.value == 1) {
      if (Omb_Toc_isCharStar(e1))
        sz = rt_call(Omb_Toc__get_zero_arr_size_char_e, {xv, ob});
      else
        sz = rt_call(Omb_Toc__get_zero_arr_size_other_e, {sizeof_exp(c_elt(Omb_Toc_typ_to_c(t2))), xv, ob});
    }
  }
  bool need_temp = sz != ob;
  if (!nzt && !nconst) sz = Omb_Absyn_prim2_exp(Omb_Absyn_Minus, sz, Omb_Absyn_uint_exp(1, 0), 0);
  if (need_temp) {
    exp_t tagged = rt_call(Omb_Toc__tag_fat_e, {xv, esz, sz});
    e->r = Omb_Toc_stmt_exp_r(
        Omb_Absyn_declare_stmt(x, Omb_Toc_typ_to_c(t2), e1, Omb_Absyn_exp_stmt(tagged, e->loc), e->loc));
  } else {
    e->r = Omb_Toc_fncall_exp_r(Omb_Toc__tag_fat_e, Omb_bounded<exp_t>::of({e1, esz, sz}));
  }
}

void fat_to_thin(exp_t e, exp_t e1, type_t ct, const PtrFacts &o, const PtrFacts &n, bool nzt) {
  exp_t b = o.zt && !nzt ? Omb_Absyn_prim2_exp(Omb_Absyn_Plus, n.bound, Omb_Absyn_uint_exp(1, 0), 0) : n.bound;
  exp_t a = e1;
  if (Omb_Tcutil_is_noalias_qual(o.p->aqual, 0) && !Omb_Tcutil_is_noalias_qual(o.p->aqual, 1))
    a = rt_call(Omb_Toc__check_fat_at_base_e, {e1});
  exp_t osz = sizeof_exp(Omb_Toc_typ_to_c(o.p->elt_type));
  bool bound_check = Omb_InsertChecks_annot_as<Omb_InsertChecks_FatBound>(e->annot) ||
                     Omb_InsertChecks_annot_as<Omb_InsertChecks_NullAndFatBound>(e->annot);
  a = rt_call(bound_check ? Omb_Toc__untag_fat_ptr_check_bound_e : Omb_Toc__untag_fat_ptr_e, {a, osz, b});
  if (Omb_Toc_do_null_check(e))
    a->r = Omb_Toc_fncall_exp_r(Omb_Toc__check_null_e, Omb_bounded<exp_t>::of({Omb_Absyn_copy_exp(a)}));
  e->r = Omb_Toc_cast_it_r(ct, a);
}

// A char or a short. An operator on such an operand is typed as the narrow
// type when that is the type wanted of it, while C computes it in int: a
// cast to the narrow type is what cuts C's value, so it stays in the C even
// when both sides have one type ((char)(c << 4) is not c << 4).
bool below_int(type_t t) {
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t));
  return ic != nullptr && (ic->size == Omb_Absyn_Char_sz || ic->size == Omb_Absyn_Short_sz);
}

// A cast the program writes to an integer type stays in the C, even between
// equal types: C may read the operand otherwise than its type says (a
// bit-field of fewer bits than an int is an int to C, so (unsigned)s.f << 26
// is not s.f << 26).
bool is_int(type_t t) { return Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t)) != nullptr; }

}  // namespace

namespace omb_toc_exp {

bool cast_to_c(Omb_Toc_env_t env, exp_t e) {
  auto *c = static_cast<Omb_Absyn_Cast_e *>(e->r);
  exp_t e1 = c->e;
  type_t t = c->t, t2 = e1->topt;
  if (t2 == nullptr) Omb_Warn_impos_loc2(e1->loc, "exp_to_c: no type for ", e1);
  type_t ct2 = Omb_Toc_typ_to_c(t2), ct = Omb_Toc_typ_to_c(t);
  // A cast the checker inserted converts to a type written elsewhere, a
  // variable's or a parameter's: an enum declared there is named here, since
  // C refuses a second body.
  if (!c->user_cast) ct = Omb_Toc_enum_without_body(ct);
  c->t = ct;
  Omb_Toc_exp_to_c(env, e1);
  PtrFacts o = ptr_facts(t2), n = ptr_facts(t);
  if (o.p != nullptr && n.p != nullptr) {
    bool nconst = n.p->elt_tq.real_const;
    if (o.bound != nullptr && n.bound != nullptr) {
      if (Omb_Toc_do_null_check(e))
        e->r = Omb_Toc_fncall_exp_r(Omb_Toc__check_null_e, Omb_bounded<exp_t>::of({e1}));
      else if (Omb_Unify_unify(ct2, ct))
        take_over(e, e1);
      return true;
    }
    if (o.bound != nullptr) {
      thin_to_fat(env, e, e1, t2, o, n.zt, nconst, n.p->elt_type);
      return false;
    }
    if (n.bound != nullptr) {
      fat_to_thin(e, e1, ct, o, n, n.zt);
      return true;
    }
    if (o.zt && !n.zt && !nconst) {
      if (Omb_Toc_is_toplevel(env))
        Omb_Toc_unimp(Omb_lit("can't coerce a ZEROTERM to a non-const NOZEROTERM pointer at toplevel"));
      e->r = Omb_Toc_fncall_exp_r(
          Omb_Toc__fat_ptr_decrease_size_e,
          Omb_bounded<exp_t>::of({e1, sizeof_exp(Omb_Toc_typ_to_c(o.p->elt_type)), Omb_Absyn_uint_exp(1, 0)}));
    }
    return false;
  }
  if (o.p != nullptr && Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t)) != nullptr) {
    if (o.bound == nullptr) {
      exp_t old = Omb_Absyn_new_exp(e1->r, e1->loc);
      old->topt = e1->topt;
      old->annot = e1->annot;
      e1->r = Omb_Toc_aggrmember_exp_r(old, Omb_Toc_curr_sp);
      e1->topt = ct;
    }
    return false;
  }
  if (Omb_Unify_unify(ct2, ct) && !below_int(ct) && !(c->user_cast && is_int(ct))) take_over(e, e1);
  return false;
}

}  // namespace omb_toc_exp
