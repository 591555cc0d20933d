// Translation to C: builders of raw expressions and statements, shared C types and small tests.
#include "list.h"
#include "tcutil.h"
#include "toc_parts.h"

// ---------------------------------------------------------------------------
// Raw expressions and statements

raw_exp_t Omb_Toc_cast_it_r(type_t t, exp_t e) {
  // Coerce_none marks a cast that Omb_Toc_cast_it may later peel off, so a cast built here lasts
  // only until another is laid over it by that function.
  return Omb_Absyn_mk<Omb_Absyn_Cast_e>(t, e, false, Omb_Absyn_Coerce_none);
}
raw_exp_t Omb_Toc_deref_exp_r(exp_t e) { return Omb_Absyn_mk<Omb_Absyn_Deref_e>(e); }
raw_exp_t Omb_Toc_subscript_exp_r(exp_t e1, exp_t e2) { return Omb_Absyn_mk<Omb_Absyn_Subscript_e>(e1, e2); }
raw_exp_t Omb_Toc_stmt_exp_r(stmt_t s) { return Omb_Absyn_mk<Omb_Absyn_StmtExp_e>(s); }
raw_exp_t Omb_Toc_sizeoftype_exp_r(type_t t) { return Omb_Absyn_mk<Omb_Absyn_Sizeoftype_e>(t); }
raw_exp_t Omb_Toc_fncall_exp_r(exp_t f, Omb_bounded<exp_t> args) {
  // The vararg information is null, so arguments for a variadic parameter must already stand in
  // args in the form the C function takes.
  return Omb_Absyn_mk<Omb_Absyn_FnCall_e>(true, f, Omb_List_from_array(args), (vararg_call_info_t) nullptr);
}
raw_exp_t Omb_Toc_conditional_exp_r(exp_t e1, exp_t e2, exp_t e3) {
  return Omb_Absyn_mk<Omb_Absyn_Conditional_e>(e1, e2, e3);
}
raw_exp_t Omb_Toc_aggrmember_exp_r(exp_t e, var_t f) {
  return Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(e, f, false, false);
}
raw_exp_t Omb_Toc_unresolvedmem_exp_r(opt_t<qvar_t> tdname, Omb_Absyn_dexps_t dles) {
  return Omb_Absyn_mk<Omb_Absyn_UnresolvedMem_e>(tdname, dles);
}
raw_stmt_t Omb_Toc_seq_stmt_r(stmt_t s1, stmt_t s2) { return Omb_Absyn_mk<Omb_Absyn_Seq_s>(s1, s2); }
raw_stmt_t Omb_Toc_goto_stmt_r(var_t label) { return Omb_Absyn_mk<Omb_Absyn_Goto_s>(label); }

// ---------------------------------------------------------------------------
// Nodes

exp_t Omb_Toc_fncall_exp_dl(exp_t f, Omb_bounded<exp_t> args) {
  return Omb_Absyn_fncall_exp(f, Omb_List_from_array(args), 0);
}

exp_t Omb_Toc_cast_it(type_t t, exp_t e) {
  // Casts marked Coerce_none are replaced rather than stacked: laying (t) over (u)(v)x gives (t)x.
  // The loop stops at the first cast with another coercion, which stays. A caller therefore can't
  // count on an inner unmarked cast for its effect on the value, such as narrowing an integer.
  while (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) {
    if (c->coercion != Omb_Absyn_Coerce_none) break;
    e = c->e;
  }
  return Omb_Absyn_cast_exp(t, e, false, Omb_Absyn_Coerce_none, 0);
}

exp_t Omb_Toc_member_exp(exp_t e, var_t f, seg_t loc) {
  // Folds (*p).f into p->f, which means the same in C. Only a dereference at the very top of e is
  // folded; one beneath a cast is left alone.
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Deref_e>(e->r)) return Omb_Absyn_aggrarrow_exp(d->e, f, loc);
  return Omb_Absyn_aggrmember_exp(e, f, loc);
}

Omb_Absyn_dexp_t Omb_Toc_make_field(var_t f, exp_t e) {
  designator_t d = Omb_Absyn_mk<Omb_Absyn_FieldName>(f);
  return Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(Omb_new<Omb_List_List<designator_t>>(d, nullptr), e);
}

stmt_t Omb_Toc_skip_stmt_dl() { return Omb_Absyn_skip_stmt(0); }

stmt_t Omb_Toc_throw_match_stmt() {
  return Omb_Absyn_exp_stmt(Omb_Toc_fncall_exp_dl(Omb_Toc__throw_match_e, Omb_bounded<exp_t>()), 0);
}

exp_t Omb_Toc_array_to_ptr_cast(type_t t, exp_t e) {
  // C has no casts to array types, so int[4] becomes int* here, with the array's own qualifiers
  // moved to the pointed-to element. Other types go to the cast unchanged.
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t)))
    t = Omb_Absyn_star_type(a->elt_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, a->tq, Omb_Absyn_false_type,
                            Omb_Absyn_false_type);
  return Omb_Toc_cast_it(t, e);
}

exp_t Omb_Toc_get_exn_thrown_expression() {
  static exp_t shared = nullptr;
  // The call node is built on first use, and later calls return the same node. Writing to its
  // fields would change every place that holds it.
  if (shared == nullptr) {
    static string_t core = Omb_lit("Core"), name = Omb_lit("get_exn_thrown");
    auto *path = Omb_new<Omb_List_List<var_t>>(&core, nullptr);
    auto *q = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(path, false), &name);
    shared = Omb_Absyn_fncall_exp(Omb_Absyn_var_exp(q, 0), nullptr, 0);
  }
  return shared;
}

// ---------------------------------------------------------------------------
// Shared C types

type_t Omb_Toc_void_star_type() {
  static type_t t = nullptr;
  // One node serves all callers, and typ_to_c_once even stores it as the binding of an unbound
  // evar. It must not be modified in place.
  if (t == nullptr)
    t = Omb_Absyn_star_type(Omb_Absyn_void_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type,
                            Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type, Omb_Absyn_false_type);
  return t;
}

type_t Omb_Toc_fat_ptr_type() {
  static type_t t = nullptr;
  // The struct is given by name alone, as an UnknownAggr, so aggr_to_c looks for no declaration
  // when it meets this type.
  if (t == nullptr) {
    auto *con =
        Omb_Absyn_mk<Omb_Absyn_AggrCon>(Omb_Absyn_UnknownAggr(Omb_Absyn_StructA, &Omb_Toc__fat_ptr_pr, nullptr));
    t = Omb_Absyn_app_type(con, Omb_bounded<type_t>());
  }
  return t;
}

type_t Omb_Toc_rgn_type() {
  static type_t t = nullptr;
  if (t == nullptr) t = Omb_Absyn_cstar_type(Omb_Absyn_strct(Omb_Toc__RegionHandle_sp), Omb_Toc_mt_tq);
  return t;
}

type_t Omb_Toc_aqualt_type() { return Omb_Absyn_uint_type; }

// ---------------------------------------------------------------------------
// Tests and small conversions

bool Omb_Toc_isCharStar(exp_t e) {
  if (e->topt == nullptr) throw Omb_Null_Exception();
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(e->topt));
  // Only pointer types pass: an expression whose type is still an array of char gives false.
  return p != nullptr && Omb_Tcutil_is_char_type(p->elt_type);
}

bool Omb_Toc_is_zero(exp_t e) {
  raw_exp_t r = e->r;
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(r); c && c->c.tag == Omb_Absyn_Null_c_tag) return true;
  // A cast doesn't change the answer: (T)0 is as zero as 0, through nested casts too.
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(r)) return Omb_Toc_is_zero(c->e);
  Omb_Absyn_dexps_t dles = nullptr;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Array_e>(r))
    dles = a->dles;
  else if (auto *cl = Omb_Absyn_dyn<Omb_Absyn_CompoundLit_e>(r))
    dles = cl->dles;
  else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_UnresolvedMem_e>(r))
    dles = u->dles;
  else if (auto *ag = Omb_Absyn_dyn<Omb_Absyn_Aggregate_e>(r))
    dles = ag->dles;
  else if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonStruct_e>(r))
    dles = an->dles;
  else
    return Omb_Tcutil_is_zero(e);
  // An initializer list is zero when each of its values is, nested lists included: {0, {0, 0}}
  // passes and {0, {0, 1}} doesn't. An empty list passes as well, which fits C, where members left
  // out of a list that initializes others are set to zero.
  for (auto *l = dles; l; l = l->tl)
    if (!Omb_Toc_is_zero(l->hd->f1)) return false;
  return true;
}

exp_t Omb_Toc_datatype_tag(datatypedecl_t td, qvar_t name) {
  if (td->fields == nullptr) throw Omb_Null_Exception();
  // The tag is the constructor's position in the declaration, counted from 0, so the third
  // constructor gets 2. Reordering the fields changes the tags.
  int i = 0;
  for (auto *l = td->fields->v; l; l = l->tl, ++i)
    if (Omb_Absyn_qvar_cmp(l->hd->name, name) == 0) return Omb_Absyn_signed_int_exp(i, 0);
  // Reached when no field has this name; there is no tag value for "not found".
  throw Omb_Null_Exception();
}

type_t Omb_Toc_get_omb_type(exp_t e) {
  if (e->topt == nullptr) Omb_Toc_toc_impos("Missing type in primop ");
  return e->topt;
}

Omb_Core_pair<tqual_t, type_t> *Omb_Toc_tup_to_c(exp_t e) {
  if (e->topt == nullptr) throw Omb_Null_Exception();
  // Only the returned pair holds the C type; e->topt is read, not replaced.
  return Omb_new<Omb_Core_pair<tqual_t, type_t>>(Omb_Toc_mt_tq, Omb_Toc_typ_to_c(e->topt));
}

void Omb_Toc_asm_iolist_types_toc(list_t<Omb_Absyn_asmarg_t> operands) {
  // Only the types inside each operand are translated here, not the operand expressions
  // themselves.
  for (auto *l = operands; l; l = l->tl) Omb_Toc_exptypes_to_c(l->hd->f1);
}
