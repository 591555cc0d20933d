// Translation to C: stores through zero-terminated pointers and checked tagged-union members.
#include "insert_checks.h"
#include "printf.h"
#include "string.h"
#include "toc_parts.h"

namespace {

exp_t typed(exp_t e, type_t t) {
  // Sets the type on the node itself and returns that node, so a builder call can be wrapped in
  // place. Nodes handed to Omb_Toc_exp_to_c below get their types this way.
  e->topt = t;
  return e;
}

exp_t sint0() { return typed(Omb_Absyn_signed_int_exp(0, 0), Omb_Absyn_sint_type); }

}  // namespace

// Rewrites e in place into a statement expression of the form { cf x = pointer; c y = *x; c z =
// new value; if (x is at its last element && y == 0 && z != 0) throw; *(cp)x.curr = z; }. The
// temporaries make the pointer and the right side run once, and the terminator can't be
// overwritten by a nonzero value.
void Omb_Toc_zero_ptr_assign_to_c(Omb_Toc_env_t env, exp_t e, exp_t lhs, opt_t<primop_t> op, exp_t rhs, type_t,
                                  bool is_fat, type_t elt) {
  type_t fat = Omb_Absyn_fatptr_type(elt, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Toc_mt_tq,
                                     Omb_Absyn_true_type, Omb_Absyn_false_type);
  // Two sets of types are in play: elt and fat label nodes that Omb_Toc_exp_to_c has yet to
  // translate, while c, cf and cp go into nodes built directly as C.
  type_t c = Omb_Toc_typ_to_c(elt);
  type_t cf = Omb_Toc_typ_to_c(fat);
  type_t cp = Omb_Absyn_cstar_type(c, Omb_Toc_mt_tq);

  // A thin pointer is seen as a fat one, so that the store can find the terminator.
  auto as_fat = [&](exp_t p) {
    if (is_fat) return p;
    exp_t cast = Omb_Absyn_cast_exp(fat, p, false, Omb_Absyn_Coerce_convert, p->loc);
    cast->topt = fat;
    // The conversion itself asks for no check, because the read that initializes y asks for the
    // null and bounds check on the converted pointer.
    cast->annot = &Omb_InsertChecks_NoCheck_val;
    return cast;
  };
  exp_t x0;
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Deref_e>(lhs->r)) {
    // The conversion has to be wrapped around the pointer before translation, since it is still a
    // source-level cast that Omb_Toc_exp_to_c must turn into C.
    d->e = as_fat(d->e);
    Omb_Toc_exp_to_c(env, d->e);
    x0 = d->e;
  } else if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(lhs->r)) {
    s->e1 = as_fat(s->e1);
    Omb_Toc_exp_to_c(env, s->e1);
    Omb_Toc_exp_to_c(env, s->e2);
    // The element size is passed along with the index: p[3] makes x the result of the fat pointer
    // addition on p, sizeof(c) and 3, after which the store is handled like one through *x.
    x0 = Omb_Toc_fncall_exp_dl(Omb_Toc__fat_ptr_plus_e, {s->e1, Omb_Absyn_sizeoftype_exp(c, 0), s->e2});
  } else {
    Omb_Toc_toc_impos("found bad lhs for zero-terminated pointer assignment");
  }

  qvar_t x = Omb_Toc_temp_var(), y = Omb_Toc_temp_var(), z = Omb_Toc_temp_var();
  // Each use gets a fresh node because Omb_Toc_exp_to_c rewrites nodes in place; a shared one
  // could be translated twice.
  auto xe = [&] { return typed(Omb_Absyn_var_exp(x, 0), fat); };
  auto ye = [&] { return typed(Omb_Absyn_var_exp(y, 0), elt); };
  auto ze = [&] { return typed(Omb_Absyn_var_exp(z, 0), elt); };

  exp_t yinit = typed(Omb_Absyn_deref_exp(xe(), 0), elt);
  // This read carries the pointer check for the whole assignment. The final store goes straight
  // through the raw curr pointer, so y must be read first.
  yinit->annot = is_fat ? lhs->annot : &Omb_InsertChecks_NullAndFatBound_val;
  Omb_Toc_exp_to_c(env, yinit);

  exp_t zinit = rhs;
  if (op != nullptr) {
    // A compound assignment works on the saved old value: *p += 2 makes z equal to y + 2, without
    // evaluating p again.
    zinit = typed(Omb_Absyn_prim2_exp(op->v, ye(), Omb_Absyn_copy_exp(rhs), 0), elt);
    zinit->annot = &Omb_InsertChecks_NoCheck_val;
  }
  Omb_Toc_exp_to_c(env, zinit);

  exp_t y_zero = typed(Omb_Absyn_eq_exp(ye(), sint0(), 0), Omb_Absyn_sint_type);
  Omb_Toc_exp_to_c(env, y_zero);
  exp_t z_nonzero = typed(Omb_Absyn_neq_exp(ze(), sint0(), 0), Omb_Absyn_sint_type);
  Omb_Toc_exp_to_c(env, z_nonzero);
  // A remaining size of 1 means x points at the last element. For a three-byte buffer holding
  // "ab", the size is 3 at the start and 1 at the terminator.
  exp_t at_last = Omb_Absyn_eq_exp(
      Omb_Toc_fncall_exp_dl(Omb_Toc__get_fat_size_e, {Omb_Absyn_var_exp(x, 0), Omb_Absyn_sizeoftype_exp(c, 0)}),
      Omb_Absyn_uint_exp(1, 0), 0);
  // All three conditions are needed: in that buffer, storing 'c' over the final zero throws, while
  // storing 0 there, or 'c' at an earlier position, goes through.
  exp_t test = Omb_Absyn_and_exp(at_last, Omb_Absyn_and_exp(y_zero, z_nonzero, 0), 0);
  stmt_t guard = Omb_Absyn_ifthenelse_stmt(
      test, Omb_Absyn_exp_stmt(Omb_Toc_fncall_exp_dl(Omb_Toc__throw_arraybounds_e, Omb_bounded<exp_t>()), 0),
      Omb_Toc_skip_stmt_dl(), 0);
  exp_t target = Omb_Absyn_deref_exp(
      Omb_Toc_cast_it(cp, Omb_Absyn_aggrmember_exp(Omb_Absyn_var_exp(x, 0), Omb_Toc_curr_sp, 0)), 0);
  stmt_t store = Omb_Absyn_exp_stmt(Omb_Absyn_assign_exp(target, Omb_Absyn_var_exp(z, 0), 0), 0);
  stmt_t body = Omb_Absyn_seq_stmt(guard, store, 0);
  // The block is built from the inside out, so the declarations run in the order x, y, z. That
  // order matters: y reads x, and z may read y.
  body = Omb_Absyn_declare_stmt(z, c, zinit, body, 0);
  body = Omb_Absyn_declare_stmt(y, c, yinit, body, 0);
  body = Omb_Absyn_declare_stmt(x, cf, x0, body, 0);
  e->r = Omb_Toc_stmt_exp_r(body);
}

// A large aggregate's fields are found through the tree's index of them: its
// translation asks for every one of them in turn.
int Omb_Toc_get_member_offset(aggrdecl_t ad, var_t f) {
  if (ad->impl == nullptr) throw Omb_Null_Exception();
  int i = Omb_Absyn_field_position(ad->impl->fields, f);
  if (i < 0) Omb_Toc_toc_impos("get_member_offset ", *f, " failed");
  // Tags start at 1: the first member gets 1, and a tag of 0 matches no member.
  return i + 1;
}

namespace {
type_t member_struct_type(aggrdecl_t ad, var_t f) {
  // For union U and member f this names the struct _union_U_f. Only the last part of the union's
  // qualified name goes into it.
  return Omb_Absyn_strct(
      Omb_new<string_t>(Omb_aprintf(Omb_lit("_union_%s_%s"), Omb_String_pa(*ad->name->name), Omb_String_pa(*f))));
}
stmt_t tag_test(exp_t tag, int n) {
  exp_t test = Omb_Absyn_neq_exp(tag, Omb_Absyn_signed_int_exp(n, 0), 0);
  return Omb_Absyn_ifthenelse_stmt(test, Omb_Toc_throw_match_stmt(), Omb_Toc_skip_stmt_dl(), 0);
}
}  // namespace

raw_exp_t Omb_Toc_check_tagged_union(exp_t e1, type_t ctype, type_t aggrtype, var_t f, bool in_lhs,
                                     Omb_Toc_select_fn_t select) {
  auto *con = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(Omb_Absyn_compress(aggrtype));
  if (con == nullptr) Omb_Toc_toc_impos("expecting union but found ", aggrtype, " in check_tagged_union");
  aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(con->info);
  int n = Omb_Toc_get_member_offset(ad, f);
  // Evaluating e1 into a temporary lets the tag test and the access share one evaluation. As an
  // lvalue, the result is the address of val, which the caller must dereference; otherwise it is
  // the value of val.
  auto tv = Omb_Toc_temp_var_and_exp();
  stmt_t s;
  if (in_lhs) {
    // The temporary points at the member's own struct, whose "tag" and "val"
    // it reads: a pointer to the union (or to the pointer) has neither.
    type_t pt = Omb_Absyn_cstar_type(member_struct_type(ad, f), Omb_Toc_mt_tq);
    exp_t init = Omb_Absyn_address_exp(select(e1, f, 0), 0);
    stmt_t body = Omb_Absyn_seq_stmt(
        tag_test(Omb_Absyn_aggrarrow_exp(tv.f1, Omb_Toc_tag_sp, 0), n),
        Omb_Absyn_exp_stmt(Omb_Absyn_address_exp(Omb_Absyn_aggrarrow_exp(tv.f1, Omb_Toc_val_sp, 0), 0), 0), 0);
    s = Omb_Absyn_declare_stmt(tv.f0, pt, init, body, 0);
  } else {
    stmt_t body =
        Omb_Absyn_seq_stmt(tag_test(Omb_Absyn_aggrmember_exp(select(tv.f1, f, 0), Omb_Toc_tag_sp, 0), n),
                           Omb_Absyn_exp_stmt(Omb_Absyn_aggrmember_exp(select(tv.f1, f, 0), Omb_Toc_val_sp, 0), 0), 0);
    // Here the temporary holds e1 itself in type ctype, and select is applied to it twice, once
    // for the tag and once for the value.
    s = Omb_Absyn_declare_stmt(tv.f0, ctype, e1, body, 0);
  }
  return Omb_Toc_stmt_exp_r(s);
}

bool Omb_Toc_is_tagged_union_project_impl(type_t t, var_t f, int *tag, type_t *mem_type, bool clear_read,
                                          bool *is_read) {
  auto *con = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(Omb_Absyn_compress(t));
  // On this path tag and mem_type are left unset, so a caller may read them only after a true
  // result.
  if (con == nullptr) return false;
  aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(con->info);
  *tag = Omb_Toc_get_member_offset(ad, f);
  *mem_type = member_struct_type(ad, f);
  // With clear_read, the flag inside the member expression itself is reset, so this query then
  // changes the tree. It happens even if the aggregate turns out not to be tagged.
  if (clear_read) {
    if (is_read == nullptr) throw Omb_Null_Exception();
    *is_read = false;
  }
  if (ad->impl == nullptr) throw Omb_Null_Exception();
  return ad->impl->tagged;
}

bool Omb_Toc_is_tagged_union_project(exp_t e, int *tag, type_t *mem_type, bool clear_read) {
  if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrMember_e>(e->r)) {
    if (m->e->topt == nullptr) throw Omb_Null_Exception();
    return Omb_Toc_is_tagged_union_project_impl(m->e->topt, m->field, tag, mem_type, clear_read, &m->is_read);
  }
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AggrArrow_e>(e->r)) {
    if (a->e->topt == nullptr) throw Omb_Null_Exception();
    auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(a->e->topt));
    if (p == nullptr) return false;
    return Omb_Toc_is_tagged_union_project_impl(p->elt_type, a->field, tag, mem_type, clear_read, &a->is_read);
  }
  // A cast as the target is an internal error, whereas other forms that are not member accesses
  // merely answer false.
  if (Omb_Absyn_is<Omb_Absyn_Cast_e>(e->r)) Omb_Toc_toc_impos("cast on lhs!");
  return false;
}

raw_exp_t Omb_Toc_tagged_union_assignop(exp_t lhs, type_t, opt_t<primop_t> op, exp_t rhs, type_t, int tag,
                                        type_t mem_type) {
  auto tv = Omb_Toc_temp_var_and_exp();
  exp_t tagp = Omb_Absyn_aggrarrow_exp(tv.f1, Omb_Toc_tag_sp, 0);
  // A plain assignment selects the member by writing its tag; a compound one reads the old value,
  // so it tests the tag instead. With tag 2, u.f = 5 sets the tag to 2 and then val to 5, while
  // u.f += 5 throws a match failure unless the tag is already 2.
  stmt_t s1 = op == nullptr ? Omb_Absyn_exp_stmt(Omb_Absyn_assign_exp(tagp, Omb_Absyn_signed_int_exp(tag, 0), 0), 0)
                            : tag_test(tagp, tag);
  stmt_t store =
      Omb_Absyn_exp_stmt(Omb_Absyn_assignop_exp(Omb_Absyn_aggrarrow_exp(tv.f1, Omb_Toc_val_sp, 0), op, rhs, 0), 0);
  // Taking the member's address once means side effects in lhs happen once, though both tag and
  // val are reached through it.
  stmt_t s = Omb_Absyn_declare_stmt(tv.f0, Omb_Absyn_cstar_type(mem_type, Omb_Toc_mt_tq), Omb_Toc_push_address_exp(lhs),
                                    Omb_Absyn_seq_stmt(s1, store, 0), 0);
  return Omb_Toc_stmt_exp_r(s);
}
