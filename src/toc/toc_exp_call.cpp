// Translation to C of calls (with the dialect's variadic calls), throws, member access and tag checks.
#include "list.h"
#include "tcutil.h"
#include "toc_exp_forms.h"

namespace {

using namespace omb_toc_exp;

// The null check wraps a copy of f, because f's own node is overwritten with the check call and
// would otherwise contain itself. Callers keep using the same f and get the checked version.
void callee_to_c(Omb_Toc_env_t env, exp_t call, exp_t f) {
  Omb_Toc_exp_to_c(env, f);
  if (Omb_Toc_do_null_check(call))
    f->r = Omb_Toc_fncall_exp_r(Omb_Toc__check_null_e, Omb_bounded<exp_t>::of({Omb_Absyn_copy_exp(f)}));
}

raw_exp_t call_r(exp_t f, list_t<exp_t> args) {
  return Omb_Absyn_mk<Omb_Absyn_FnCall_e>(true, f, args, (vararg_call_info_t) nullptr);
}

// An initializer entry without designators.
Omb_Absyn_dexp_t plain(exp_t e) { return Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(nullptr, e); }

// The variadic arguments are gathered in a local array and passed as one fat pointer. With one
// ordinary argument and two variadic ones, f(a, b, c) becomes a block that declares argv holding b
// and c, then calls f(a, tag_fat(argv, sizeof(T), 2)).
void vararg_call_to_c(Omb_Toc_env_t env, exp_t e, Omb_Absyn_FnCall_e *c) {
  Omb_Region_scope r;
  vararg_call_info_t vci = c->vai;
  int n = vci->vararg_count;
  auto [argv, argv_e] = Omb_Toc_temp_var_and_exp();
  type_t T = Omb_Toc_typ_to_c(vci->vararg_param->type);
  type_t arr = Omb_Absyn_array_type(T, Omb_Toc_mt_tq, Omb_Absyn_signed_int_exp(n, 0), Omb_Absyn_false_type, 0);
  // The variadic arguments are the last n of the list, so everything before them is ordinary.
  int ordinary = Omb_List_length(c->args) - n;
  list_t<exp_t> args = c->args, fixed = nullptr;
  for (int i = 0; i < ordinary; ++i, args = args->tl) {
    Omb_Toc_exp_to_c(env, args->hd);
    fixed = Omb_List_cons<exp_t>(args->hd, fixed);
  }
  list_t<exp_t> varargs = args;
  // Without variadic arguments the fat pointer has a zero base and zero elements, and argv is
  // never mentioned.
  exp_t packed = rt_call(Omb_Toc__tag_fat_e,
                         {n == 0 ? Omb_Absyn_uint_exp(0, 0) : argv_e, sizeof_exp(T), Omb_Absyn_signed_int_exp(n, 0)});
  // The ordinary arguments were collected in reverse, so putting the packed one in front and
  // reversing the list restores their order and leaves it last.
  list_t<exp_t> new_args = Omb_List_imp_rev(Omb_List_cons<exp_t>(packed, fixed));
  callee_to_c(env, e, c->f);
  // No array is needed here, so the call stays a plain expression instead of a block.
  if (n == 0) {
    e->r = call_r(c->f, new_args);
    return;
  }
  // The call gets a node of its own, since e will hold the block around it. s starts as this
  // innermost statement, and each declaration below wraps it.
  stmt_t s = Omb_Absyn_exp_stmt(Omb_Absyn_new_exp(call_r(c->f, new_args), e->loc), e->loc);
  // With injection, each argument is first stored in a datatype struct of its own, w[i], and argv
  // holds the addresses of those structs.
  if (vci->vararg_param->inject) {
    auto *dc = Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(Omb_Absyn_compress(c_elt(vci->vararg_param->type)));
    if (dc == nullptr || dc->info.tag != Omb_Absyn_KnownDatatype_tag)
      Omb_Toc_toc_impos("unknown datatype in vararg with inject");
    datatypedecl_t D = dc->info.KnownDatatype->v;
    // The working names live in the scoped region of this translation only.
    auto *w = static_cast<qvar_t *>(Omb_Region_malloc(r, sizeof(qvar_t) * n));
    for (int i = 0; i < n; ++i) w[i] = Omb_Toc_temp_var();
    list_t<Omb_Absyn_dexp_t> addrs = nullptr;
    for (int i = n - 1; i >= 0; --i)
      addrs = Omb_List_cons<Omb_Absyn_dexp_t>(plain(Omb_Absyn_address_exp(Omb_Absyn_var_exp(w[i], 0), 0)), addrs);
    // argv is wrapped around the call before the structs are, which puts their declarations
    // outside it: its initializer takes their addresses, so they must be in scope by then.
    s = Omb_Absyn_declare_stmt(argv, arr, Omb_Absyn_unresolvedmem_exp(nullptr, addrs, 0), s, e->loc);
    // Walk the arguments from the last to the first, each wrapping what is built.
    exp_t *vs = static_cast<exp_t *>(Omb_Region_malloc(r, sizeof(exp_t) * n));
    // The arguments and their fields are singly linked lists walked in step; copying them to
    // arrays allows the backward walk below.
    datatypefield_t *fs = static_cast<datatypefield_t *>(Omb_Region_malloc(r, sizeof(datatypefield_t) * n));
    int i = 0;
    auto *f = vci->injected_fields;
    for (auto *a = varargs; a && f; a = a->tl, f = f->tl, ++i) {
      vs[i] = a->hd;
      fs[i] = f->hd;
    }
    // Going from last to first makes w[0] the outermost declaration, so the generated C
    // initializes the structs, and evaluates the arguments, in source order.
    for (i = n - 1; i >= 0; --i) {
      exp_t arg = vs[i];
      datatypefield_t F = fs[i];
      type_t P = Omb_Toc_typ_to_c(F->typs->hd->f1);
      Omb_Toc_exp_to_c(env, arg);
      // The struct member has the generic C type here, so the argument is cast to match it.
      if (Omb_Toc_is_void_star_or_boxed_tvar(P)) arg = Omb_Toc_cast_it(P, arg);
      qvar_t N = Omb_Toc_collapse_qvars(F->name, D->name);
      // Each struct starts with the tag naming its datatype case, followed by the argument as
      // field 1.
      list_t<Omb_Absyn_dexp_t> entries =
          Omb_List_list(Omb_Toc_make_field(Omb_Toc_tag_sp, Omb_Toc_datatype_tag(D, F->name)),
                        Omb_Toc_make_field(Omb_Absyn_fieldname(1), arg));
      exp_t init = Omb_Absyn_new_exp(
          Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(N, (types_t) nullptr, entries, (aggrdecl_t) nullptr), 0);
      s = Omb_Absyn_declare_stmt(w[i], Omb_Absyn_strctq(N), init, s, e->loc);
    }
  } else {
    list_t<Omb_Absyn_dexp_t> entries = nullptr;
    for (auto *a = varargs; a; a = a->tl) {
      Omb_Toc_exp_to_c(env, a->hd);
      entries = Omb_List_cons<Omb_Absyn_dexp_t>(plain(a->hd), entries);
    }
    s = Omb_Absyn_declare_stmt(argv, arr, Omb_Absyn_unresolvedmem_exp(nullptr, Omb_List_imp_rev(entries), 0), s,
                               e->loc);
  }
  e->r = Omb_Toc_stmt_exp_r(s);
}

// A member whose C struct is not the instance's (a tuple of type variables)
// cannot be cast as a value: the member is reached through its address as
// the instance's struct, which keeps it an lvalue for writes.
void relayout_member(exp_t e) {
  // A value that is not an lvalue has no address to go through and is left as it is. Otherwise the
  // member moves to a fresh node, because e is overwritten with an expression that contains it.
  if (!Omb_Absyn_is_lvalue(e)) return;
  type_t ptr = Omb_Absyn_cstar_type(Omb_Toc_typ_to_c(e->topt), Omb_Toc_mt_tq);
  exp_t member = Omb_Absyn_new_exp(e->r, e->loc);
  e->r = Omb_Toc_deref_exp_r(Omb_Toc_cast_it(ptr, Omb_Absyn_address_exp(member, e->loc)));
}

}  // namespace

namespace omb_toc_exp {

void fncall_to_c(Omb_Toc_env_t env, exp_t e) {
  auto *c = static_cast<Omb_Absyn_FnCall_e *>(e->r);
  if (c->vai != nullptr) return vararg_call_to_c(env, e, c);
  callee_to_c(env, e, c->f);
  for (auto *a = c->args; a; a = a->tl) Omb_Toc_exp_to_c(env, a->hd);
}

void throw_to_c(Omb_Toc_env_t env, exp_t e, type_t old_type) {
  auto *t = static_cast<Omb_Absyn_Throw_e *>(e->r);
  Omb_Toc_exp_to_c(env, t->e);
  // The call is cast to the C type expected where the throw stands, so that it fits in a value
  // position such as one arm of a conditional.
  exp_t call = rt_call(t->is_rethrow ? Omb_Toc__rethrow_e : Omb_Toc__throw_e, {t->e});
  e->r = Omb_Toc_array_to_ptr_cast(Omb_Toc_typ_to_c(old_type), call)->r;
}

void member_to_c(Omb_Toc_env_t env, exp_t e) {
  auto *m = static_cast<Omb_Absyn_AggrMember_e *>(e->r);
  // Both questions are about the dialect form and are settled before the operand is translated and
  // e rewritten.
  bool poly = Omb_Toc_is_poly_project(e);
  bool relayout = Omb_Toc_is_poly_aggr_project(e);
  type_t t1 = m->e->topt;
  Omb_Toc_exp_to_c(env, m->e);
  // Only a tagged member that is read gets a tag check here. The lhs flag set by translate_target
  // tells the helper whether the result has to serve as a target.
  if (m->is_tagged && m->is_read)
    e->r =
        Omb_Toc_check_tagged_union(m->e, Omb_Toc_typ_to_c(t1), t1, m->field, Omb_Toc_in_lhs(env), Omb_Toc_member_exp);
  if (poly) e->r = Omb_Toc_array_to_ptr_cast(Omb_Toc_typ_to_c(e->topt), Omb_Absyn_new_exp(e->r, e->loc))->r;
  if (relayout) relayout_member(e);
}

void arrow_to_c(Omb_Toc_env_t env, exp_t e) {
  auto *a = static_cast<Omb_Absyn_AggrArrow_e *>(e->r);
  bool poly = Omb_Toc_is_poly_project(e);
  bool relayout = Omb_Toc_is_poly_aggr_project(e);
  type_t t1 = a->e->topt;
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t1));
  if (p == nullptr) Omb_Toc_toc_impos("get_ptr_typ: not a pointer!");
  type_t A = p->elt_type;
  // The pointer is translated together with the annotation of the whole arrow expression, so the
  // checks that e calls for are applied to the pointer.
  Omb_Toc_ptr_use_to_c(env, a->e, e->annot, nullptr);
  if (a->is_tagged && a->is_read)
    e->r = Omb_Toc_check_tagged_union(a->e, Omb_Toc_typ_to_c(t1), A, a->field, Omb_Toc_in_lhs(env),
                                      Omb_Absyn_aggrarrow_exp);
  // Unlike member_to_c, this casts only a member that is read. A written one stays an lvalue, and
  // poly_target adds the cast where an in-place update needs it.
  if (poly && a->is_read)
    e->r = Omb_Toc_array_to_ptr_cast(Omb_Toc_typ_to_c(e->topt), Omb_Absyn_new_exp(e->r, e->loc))->r;
  if (relayout) relayout_member(e);
}

void tagcheck_to_c(Omb_Toc_env_t env, exp_t e) {
  auto *t = static_cast<Omb_Absyn_TagCheck_e *>(e->r);
  type_t t1 = Omb_Absyn_compress(t->e->topt);
  Omb_Toc_exp_to_c(env, t->e);
  auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t1);
  // The tag number is worked out from the declaration of the aggregate, so its type must be
  // resolved to a known one.
  if (ac == nullptr || ac->info.tag != Omb_Absyn_KnownAggr_tag) Omb_Toc_toc_impos("non-aggregate type in tagcheck");
  aggrdecl_t ad = ac->info.KnownAggr->v;
  // The test compares the tag stored inside the member with the number of that member: x.f.tag ==
  // offset of f.
  exp_t tag = Omb_Toc_member_exp(Omb_Toc_member_exp(t->e, t->field, 0), Omb_Toc_tag_sp, 0);
  e->r = Omb_Absyn_eq_exp(tag, Omb_Absyn_signed_int_exp(Omb_Toc_get_member_offset(ad, t->field), 0), 0)->r;
}

}  // namespace omb_toc_exp
