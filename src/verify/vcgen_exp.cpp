// Verification-condition generation for expressions: the term of a value, the address of a location, and the state after either.
#include "vcgen_parts.h"

#include "cfflowinfo.h"
#include "evexp.h"
#include "file.h"
#include "position.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

using result_t = Omb_Vcgen_result_t;

// Turns an expression into a symbolic term and the assertion map that holds after its evaluation.
// Omb_Vcgen_vcgen_rexp gives the value and Omb_Vcgen_vcgen_lexp the address of a location; each
// step starts from the map the previous one returned, so the order of calls is the order of
// evaluation. Assignments pass address and value to Omb_Vcgen_do_assign, while conditionals split
// the map by a test and join the branches again. States that throw or fail a check go to the
// enclosing handler. The shared env steers this: in_assertion suppresses the failure paths raised
// here.
assnmap_t join(assnmap_t a, assnmap_t b) { return Omb_AssnDef_or_assnmap_assnmap(a, b); }
assnmap_t operator&&(assnmap_t m, assn_t a) { return Omb_AssnDef_and_assnmap_assn(m, a); }
term_t fresh(type_opt_t t = nullptr) { return Omb_AssnDef_fresh_var(nullptr, t); }

// A non-null thin pointer to t in the heap region, aliasable, not zero-terminated.
type_t heap_at(type_opt_t t) {
  return Omb_Absyn_at_type(Omb_check_null(t), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0),
                           Omb_Absyn_false_type, Omb_Absyn_false_type);
}

bool text_is(string_t s, const char *w) { return Omb_strcmp(s, Omb_cstring(w)) == 0; }

result_t pragma(vcgen_env_t env, exp_t e, string_t text, assnmap_t m) {
  if (text_is(text, "print_assn"))
    Omb_fprintf(Omb_stderr, Omb_lit("%s: %s\n"), Omb_String_pa(Omb_Position_string_of_segment(e->loc)),
                Omb_String_pa(Omb_AssnDef_assnmap2string(m)));
  if (text_is(text, "print_dag"))
    Omb_fprintf(Omb_stderr, Omb_lit("%s: %s\n"), Omb_String_pa(Omb_Position_string_of_segment(e->loc)),
                Omb_String_pa(Omb_AssnDef_assnmap2dag(m)));
  if (text_is(text, "all_paths")) env->widen_paths = 0;
  if (text_is(text, "one_path")) env->widen_paths = 1;
  return {Omb_AssnDef_zero(), m};
}

// Constant expressions whose value the generator takes apart itself.
bool evaluated_as_nonconst(exp_t e) {
  switch (e->r->tag) {
    case Omb_Absyn_Cast_e::tag_value:
    case Omb_Absyn_Address_e::tag_value:
    case Omb_Absyn_Array_e::tag_value:
    case Omb_Absyn_Comprehension_e::tag_value:
    case Omb_Absyn_Aggregate_e::tag_value:
    case Omb_Absyn_AnonStruct_e::tag_value:
    case Omb_Absyn_Datatype_e::tag_value: return true;
    default: return false;
  }
}

// A location through a zero-terminated pointer: storing there may fail at run
// time when it would overwrite the terminator.
bool zero_term_store(exp_t lhs) {
  // Only *p and p[i] are looked at. Any other location, or an operand without a type, answers
  // false.
  exp_t p = nullptr;
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Deref_e>(lhs->r)) p = d->e;
  if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(lhs->r)) p = s->e1;
  return p != nullptr && p->topt != nullptr && Omb_Tcutil_is_zeroterm_pointer_type(p->topt);
}

// Initializers are evaluated in source order, but the aggregate term is positional, so the terms
// are then sorted by field index. With x at index 0 and y at index 1, {.y = 1, .x = 2} gives the
// pairs (1, 1) and (0, 2), and so the terms [2, 1].
result_t aggregate(vcgen_env_t env, exp_t e, Omb_Absyn_dexps_t items, assnmap_t m) {
  type_t t = Omb_check_null(e->topt);
  Omb_Vcgen_AggrInfo info = Omb_Vcgen_get_aggr_info(t);
  list_t<Omb_Core_pair<unsigned, term_t> *> pairs = nullptr;
  unsigned last = 0;
  for (; items; items = items->tl) {
    auto [ti, m1] = Omb_Vcgen_vcgen_rexp(env, items->hd->f1, m);
    m = m1;
    list_t<designator_t> ds = items->hd->f0;
    // Each designator must already be a single field name; anything else is an internal error.
    auto *fname = ds != nullptr && ds->tl == nullptr ? Omb_Absyn_dyn<Omb_Absyn_FieldName>(ds->hd) : nullptr;
    if (fname == nullptr) Omb_Warn_impos(Omb_lit("no field name in designator!"));
    last = static_cast<unsigned>(Omb_CfFlowInfo_get_field_index(t, fname->name));
    pairs = Omb_List_cons(Omb_new<Omb_Core_pair<unsigned, term_t>>(last, ti), pairs);
  }
  // Consing left the pairs in reverse source order, so the list is turned round before the sort.
  pairs = Omb_List_rimp_merge_sort(Omb_Vcgen_cmp_index, Omb_List_imp_rev(pairs));
  list_t<term_t> terms = Omb_List_map([](Omb_Core_pair<unsigned, term_t> *p) { return p->f1; }, pairs);
  // For a union, last is the index of the member initialized last in source order, and it stays 0
  // for an empty list.
  if (info.kind == Omb_Absyn_UnionA) return {Omb_AssnDef_union_aggr(static_cast<int>(last), terms, t), m};
  return {Omb_AssnDef_struct_aggr(terms, t), m};
}

// The items are evaluated only for their effect on the state; the value is an unconstrained term,
// so nothing can be proved about its contents.
result_t items_fresh(vcgen_env_t env, Omb_Absyn_dexps_t items, assnmap_t m) {
  for (; items; items = items->tl) m = Omb_Vcgen_vcgen_rexp(env, items->hd->f1, m).f1;
  return {fresh(), m};
}

}  // namespace

// For failing run-time checks: the exception is an unknown term of the exception type, since only
// the fact that something is thrown matters here.
void Omb_Vcgen_raise_from(vcgen_env_t env, assnmap_t m) {
  Omb_Vcgen_update_try_assnmap(env, m, fresh(Omb_Absyn_exn_type()));
}

Omb_Vcgen_result_t Omb_Vcgen_vcgen_rexp(vcgen_env_t env, exp_t e, assnmap_t m) {
  // Constants are settled first and return m untouched. The excepted kinds go on to the switch,
  // which builds terms with visible structure, such as the fields of an aggregate.
  if (Omb_Vcgen_is_const_exp(env, e)) {
    if (auto *p = Omb_Absyn_dyn<Omb_Absyn_Pragma_e>(e->r)) return pragma(env, e, p->text, m);
    if (!evaluated_as_nonconst(e)) {
      uint_eval_t v = Omb_AssnDef_const_word(e);
      // A known word becomes a number that terms can compute with; otherwise the expression itself
      // serves as an opaque constant.
      if (v.known) return {Omb_AssnDef_uint(v.value), m};
      return {Omb_AssnDef_cnst(e), m};
    }
  }
  switch (e->r->tag) {
    case Omb_Absyn_Const_e::tag_value:
    case Omb_Absyn_Pragma_e::tag_value: Omb_Warn_impos(Omb_lit("Const_e Pragma_e are const_exps\n"));
    case Omb_Absyn_Var_e::tag_value: {
      vardecl_t vd = Omb_Vcgen_bind2vardecl(static_cast<Omb_Absyn_Var_e *>(e->r)->b);
      // A binding without a variable declaration has no entry in the map, so its value is left
      // unknown.
      if (vd == nullptr) return {fresh(), m};
      // A variable whose address is taken can change through a pointer, so its value is selected
      // from the current memory at its address. The others have a logic variable of their own in
      // the map.
      if (vd->escapes) {
        auto [mem, m1] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, m);
        return {Omb_AssnDef_select(mem, Omb_Vcgen_myaddr(env, vd), vd->type), m1};
      }
      // As a value, an array stands for its address, so no contents are read.
      if (Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(vd->type))) return {Omb_Vcgen_myaddr(env, vd), m};
      return Omb_AssnDef_lookup_var_map(vd, m);
    }
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(e->r);
      if (p->es == nullptr) Omb_Warn_impos(Omb_lit("vcgen: bad primop"));
      auto [t1, m1] = Omb_Vcgen_vcgen_rexp(env, p->es->hd, m);
      if (p->es->tl == nullptr) return {Omb_AssnDef_unop(p->op, t1, e->topt), m1};
      auto [t2, m2] = Omb_Vcgen_vcgen_rexp(env, p->es->tl->hd, m1);
      // The operands are evaluated left to right, and m2 holds the effects of both.
      return Omb_Vcgen_vcgen_binop(env, e->topt, p->op, t1, t2, m2);
    }
    case Omb_Absyn_AssignOp_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AssignOp_e *>(e->r);
      // The right side comes first, then the address on the left, so that address is computed in a
      // state that has the right side's effects.
      auto [t2, m1] = Omb_Vcgen_vcgen_rexp(env, a->e2, m);
      auto [l, m2] = Omb_Vcgen_vcgen_lexp(env, a->e1, m1);
      // Raised before the store, so the handler sees memory as it was without the assignment.
      if (!env->in_assertion && zero_term_store(a->e1)) Omb_Vcgen_raise_from(env, m2);
      if (a->op == nullptr) return {t2, Omb_Vcgen_do_assign(env, m2, l, t2)};
      // The old value is read through l, so the location is evaluated only once. For x += 3 with x
      // at 5, old is 5, and v is 8, which is both stored and returned.
      auto [old, m3] = Omb_Vcgen_deref_lterm(env, l, m2);
      auto [v, m4] = Omb_Vcgen_vcgen_binop(env, e->topt, a->op->v, old, t2, m3);
      return {v, Omb_Vcgen_do_assign(env, m4, l, v)};
    }
    case Omb_Absyn_Increment_e::tag_value: {
      auto *i = static_cast<Omb_Absyn_Increment_e *>(e->r);
      primop_t op;
      switch (i->inc) {
        case Omb_Absyn_PreInc:
        case Omb_Absyn_PostInc: op = Omb_Absyn_Plus; break;
        case Omb_Absyn_PreDec:
        case Omb_Absyn_PostDec: op = Omb_Absyn_Minus; break;
        default: Omb_Warn_impos(Omb_lit("vcgen rexp increment_e"));
      }
      auto [l, m1] = Omb_Vcgen_vcgen_lexp(env, i->e, m);
      auto [old, m2] = Omb_Vcgen_deref_lterm(env, l, m1);
      // The step goes through the common binary operator with the operand's type, so a pointer
      // moves by one element and a number by one.
      auto [nw, m3] = Omb_Vcgen_vcgen_binop(env, i->e->topt, op, old, Omb_AssnDef_one(), m2);
      assnmap_t m4 = Omb_Vcgen_do_assign(env, m3, l, nw);
      bool pre = i->inc == Omb_Absyn_PreInc || i->inc == Omb_Absyn_PreDec;
      // From x equal to 4, ++x yields 5 and x++ yields 4; both store 5.
      return {pre ? nw : old, m4};
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(e->r);
      auto [T, F] = Omb_Vcgen_vcgen_test(env, c->e1, m);
      auto [t1, m1] = Omb_Vcgen_vcgen_rexp(env, c->e2, T);
      auto [t2, m2] = Omb_Vcgen_vcgen_rexp(env, c->e3, F);
      term_t v = fresh(e->topt);
      // v is tied to each arm's value before the join. Added afterwards, the equations would no
      // longer belong to their own path.
      return {v, Omb_Vcgen_may_widen(env, join(m1 && Omb_AssnDef_eq(v, t1), m2 && Omb_AssnDef_eq(v, t2)))};
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(e->r);
      auto [T, F] = Omb_Vcgen_vcgen_test(env, a->e1, m);
      // e2 starts from T, so its checks may rely on e1 being true. On the short-circuit path e2
      // never runs, and the value is 0.
      auto [t2, m2] = Omb_Vcgen_vcgen_rexp(env, a->e2, T);
      term_t v = fresh(e->topt);
      return {v,
              Omb_Vcgen_may_widen(env, join(m2 && Omb_AssnDef_eq(v, t2), F && Omb_AssnDef_eq(v, Omb_AssnDef_zero())))};
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(e->r);
      auto [T, F] = Omb_Vcgen_vcgen_test(env, o->e1, m);
      // e2 starts from F, where e1 is known to be false. When e1 holds, the value is known only to
      // be nonzero.
      auto [t2, m2] = Omb_Vcgen_vcgen_rexp(env, o->e2, F);
      term_t v = fresh(e->topt);
      return {v,
              Omb_Vcgen_may_widen(env, join(T && Omb_AssnDef_neq(v, Omb_AssnDef_zero()), m2 && Omb_AssnDef_eq(v, t2)))};
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *q = static_cast<Omb_Absyn_SeqExp_e *>(e->r);
      // The first value is dropped, but its state carries over into the second expression.
      return Omb_Vcgen_vcgen_rexp(env, q->e2, Omb_Vcgen_vcgen_rexp(env, q->e1, m).f1);
    }
    case Omb_Absyn_FnCall_e::tag_value: return Omb_Vcgen_vcgen_call(env, e, m);
    case Omb_Absyn_Throw_e::tag_value: {
      auto [t, m1] = Omb_Vcgen_vcgen_rexp(env, static_cast<Omb_Absyn_Throw_e *>(e->r)->e, m);
      Omb_Vcgen_update_try_assnmap(env, m1, t);
      // Control never passes a throw, so the state after it is False, from which any later
      // condition follows.
      return {fresh(), Omb_AssnDef_false_assnmap()};
    }
    case Omb_Absyn_NoInstantiate_e::tag_value:
      return Omb_Vcgen_vcgen_rexp(env, static_cast<Omb_Absyn_NoInstantiate_e *>(e->r)->e, m);
    case Omb_Absyn_Instantiate_e::tag_value:
      return Omb_Vcgen_vcgen_rexp(env, static_cast<Omb_Absyn_Instantiate_e *>(e->r)->e, m);
    case Omb_Absyn_Extension_e::tag_value:
      return Omb_Vcgen_vcgen_rexp(env, static_cast<Omb_Absyn_Extension_e *>(e->r)->e, m);
    case Omb_Absyn_Address_e::tag_value:
      return Omb_Vcgen_vcgen_lexp(env, static_cast<Omb_Absyn_Address_e *>(e->r)->e, m);
    // Nothing is evaluated here: the expression itself becomes the constant and the state stays as
    // it was.
    case Omb_Absyn_Sizeoftype_e::tag_value:
    case Omb_Absyn_Sizeofexp_e::tag_value:
    case Omb_Absyn_Offsetof_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value:
    case Omb_Absyn_Valueof_e::tag_value: return {Omb_AssnDef_cnst(e), m};
    case Omb_Absyn_Cast_e::tag_value:
    case Omb_Absyn_New_e::tag_value:
    case Omb_Absyn_Malloc_e::tag_value:
    case Omb_Absyn_Comprehension_e::tag_value:
    case Omb_Absyn_Deref_e::tag_value:
    case Omb_Absyn_AggrArrow_e::tag_value:
    case Omb_Absyn_Subscript_e::tag_value: return Omb_Vcgen_vcgen_mem_rexp(env, e, m);
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AggrMember_e *>(e->r);
      auto [t, m1] = Omb_Vcgen_vcgen_rexp(env, a->e, m);
      unsigned i = static_cast<unsigned>(Omb_CfFlowInfo_get_field_index(Omb_check_null(a->e->topt), a->field));
      if (!env->in_assertion && a->is_tagged && a->is_read) {
        assn_t ok = Omb_AssnDef_eq(Omb_AssnDef_tagof_tm(t), Omb_AssnDef_uint(i));
        // The failing state must be taken from m1 before the next line narrows it. For the field
        // at index 2, the handler gets a tag other than 2, and the code after the read may assume
        // that the tag is 2.
        Omb_Vcgen_raise_from(env, m1 && Omb_AssnDef_not(ok));
        m1 = m1 && ok;
      }
      return {Omb_AssnDef_proj(t, i, e->topt), m1};
    }
    case Omb_Absyn_Array_e::tag_value: return items_fresh(env, static_cast<Omb_Absyn_Array_e *>(e->r)->dles, m);
    case Omb_Absyn_CompoundLit_e::tag_value:
      return items_fresh(env, static_cast<Omb_Absyn_CompoundLit_e *>(e->r)->dles, m);
    case Omb_Absyn_UnresolvedMem_e::tag_value:
      return items_fresh(env, static_cast<Omb_Absyn_UnresolvedMem_e *>(e->r)->dles, m);
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: {
      term_t v = fresh();
      // The bound is evaluated for its effects alone; the elements are uninitialized, so v carries
      // no facts.
      return {v, Omb_Vcgen_vcgen_rexp(env, static_cast<Omb_Absyn_ComprehensionNoinit_e *>(e->r)->bound, m).f1};
    }
    case Omb_Absyn_Aggregate_e::tag_value:
      return aggregate(env, e, static_cast<Omb_Absyn_Aggregate_e *>(e->r)->dles, m);
    case Omb_Absyn_AnonStruct_e::tag_value:
      return aggregate(env, e, static_cast<Omb_Absyn_AnonStruct_e *>(e->r)->dles, m);
    case Omb_Absyn_Datatype_e::tag_value: {
      auto *d = static_cast<Omb_Absyn_Datatype_e *>(e->r);
      auto [ts, m1] = Omb_Vcgen_vcgen_rexps(env, d->es, m);
      // The constructor's index is kept in the term next to its arguments, so that values of
      // different constructors can be told apart.
      int k = Omb_Vcgen_datatype_constructor_index(d->tud, d->tuf);
      return {Omb_AssnDef_datatype_aggr(k, ts, e->topt), m1};
    }
    case Omb_Absyn_Swap_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_Swap_e *>(e->r);
      auto [l1, m1] = Omb_Vcgen_vcgen_lexp(env, s->e1, m);
      auto [l2, m2] = Omb_Vcgen_vcgen_lexp(env, s->e2, m1);
      // Both old values are read before either store. Reading l2 after the first store would give
      // the wrong value if the two locations overlap.
      auto [y1, m3] = Omb_Vcgen_deref_lterm(env, l1, m2);
      auto [y2, m4] = Omb_Vcgen_deref_lterm(env, l2, m3);
      assnmap_t m5 = Omb_Vcgen_do_assign(env, m4, l1, y2);
      return {fresh(), Omb_Vcgen_do_assign(env, m5, l2, y1)};
    }
    case Omb_Absyn_StmtExp_e::tag_value: {
      // Statement expressions can nest, so the outer one's value cell is saved and restored. The
      // statement is generated with a fresh term in the cell, and v must be taken before the outer
      // cell returns.
      opt_t<term_t> saved = env->stmt_exp_value;
      env->stmt_exp_value = Omb_new<Omb_Core_Opt<term_t>>(fresh());
      assnmap_t m1 = Omb_Vcgen_vcgen_stmt(env, static_cast<Omb_Absyn_StmtExp_e *>(e->r)->s, m);
      term_t v = env->stmt_exp_value->v;
      env->stmt_exp_value = saved;
      return {v, m1};
    }
    case Omb_Absyn_TagCheck_e::tag_value: {
      auto *t = static_cast<Omb_Absyn_TagCheck_e *>(e->r);
      unsigned i = static_cast<unsigned>(Omb_CfFlowInfo_get_field_index(Omb_check_null(t->e->topt), t->field));
      auto [v, m1] = Omb_Vcgen_vcgen_rexp(env, t->e, m);
      // This only yields the comparison of the tag with the field's index. Unlike a read of a
      // tagged member, it sends no failing state to the handler.
      return Omb_Vcgen_vcgen_binop(env, Omb_Absyn_sint_type, Omb_Absyn_Eq, Omb_AssnDef_tagof_tm(v), Omb_AssnDef_uint(i),
                                   m1);
    }
    case Omb_Absyn_Asm_e::tag_value: return {fresh(), m};
    case Omb_Absyn_Assert_e::tag_value:
    case Omb_Absyn_Assert_false_e::tag_value: return Omb_Vcgen_vcgen_assert(env, e, m);
    default: Omb_Warn_impos(Omb_lit("vcgen: bad expression"));
  }
}

Omb_Core_pair<list_t<term_t>, assnmap_t> Omb_Vcgen_vcgen_rexps(vcgen_env_t env, list_t<exp_t> es, assnmap_t m) {
  list_t<term_t> ts = nullptr;
  // tail points at the link to fill next, so the terms come out in the order of es, as the
  // positional parameters of calls and constructors require.
  list_t<term_t> *tail = &ts;
  for (; es; es = es->tl) {
    auto [t, m1] = Omb_Vcgen_vcgen_rexp(env, es->hd, m);
    m = m1;
    *tail = Omb_List_list(t);
    tail = &(*tail)->tl;
  }
  return {ts, m};
}

// Gives the address without reading the value stored there. Computing it may still change the
// state, through effects in a pointer or index expression.
Omb_Vcgen_result_t Omb_Vcgen_vcgen_lexp(vcgen_env_t env, exp_t e, assnmap_t m) {
  switch (e->r->tag) {
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(e->r)->b;
      if (auto *p = Omb_Absyn_dyn<Omb_Absyn_Param_b>(b)) return {Omb_Vcgen_myaddr(env, p->vd), m};
      if (auto *p = Omb_Absyn_dyn<Omb_Absyn_Pat_b>(b)) return {Omb_Vcgen_myaddr(env, p->vd), m};
      vardecl_t vd = nullptr;
      if (auto *g = Omb_Absyn_dyn<Omb_Absyn_Global_b>(b)) vd = g->vd;
      if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Local_b>(b)) vd = l->vd;
      if (vd == nullptr) break;
      // An array variable is given as element 0 of its promoted pointer type, the same form that a
      // subscript produces.
      if (Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(vd->type)))
        return {Omb_AssnDef_offseti(
                    Omb_Vcgen_myaddr(env, vd), Omb_AssnDef_zero(),
                    Omb_Tcutil_promote_array(vd->type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, false)),
                m};
      return {Omb_Vcgen_myaddr(env, vd), m};
    }
    case Omb_Absyn_NoInstantiate_e::tag_value:
      return Omb_Vcgen_vcgen_lexp(env, static_cast<Omb_Absyn_NoInstantiate_e *>(e->r)->e, m);
    case Omb_Absyn_Instantiate_e::tag_value:
      return Omb_Vcgen_vcgen_lexp(env, static_cast<Omb_Absyn_Instantiate_e *>(e->r)->e, m);
    case Omb_Absyn_Deref_e::tag_value: {
      // *p is treated as p[0], so both forms share one path for their checks.
      auto d = Omb_Vcgen_vcgen_deref(env, static_cast<Omb_Absyn_Deref_e *>(e->r)->e, Omb_Vcgen_zero_exp(), m);
      return {d.f0, d.f2};
    }
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AggrMember_e *>(e->r);
      auto [l, m1] = Omb_Vcgen_vcgen_lexp(env, a->e, m);
      unsigned i = static_cast<unsigned>(Omb_CfFlowInfo_get_field_index(Omb_check_null(a->e->topt), a->field));
      // A field's address is its aggregate's address offset by the field index, an ordinal and not
      // a byte count.
      return {Omb_AssnDef_offsetf(l, i, heap_at(e->topt)), m1};
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AggrArrow_e *>(e->r);
      auto d = Omb_Vcgen_vcgen_deref(env, a->e, Omb_Vcgen_zero_exp(), m);
      // The index is sought in the type pointed to, because the operand itself is a pointer.
      unsigned i = static_cast<unsigned>(
          Omb_CfFlowInfo_get_field_index(Omb_Tcutil_pointer_elt_type(Omb_check_null(a->e->topt)), a->field));
      return {Omb_AssnDef_offsetf(d.f0, i, heap_at(e->topt)), d.f2};
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_Subscript_e *>(e->r);
      auto d = Omb_Vcgen_vcgen_deref(env, s->e1, s->e2, m);
      // d.f0 is the pointer, d.f1 the index and d.f2 the state after both.
      return {Omb_AssnDef_offseti(d.f0, d.f1, s->e1->topt), d.f2};
    }
    default: break;
  }
  // For the remaining forms the address is an unknown pointer of the right type, and m is
  // unchanged.
  return {fresh(heap_at(e->topt)), m};
}

Omb_Vcgen_result_t Omb_Vcgen_vcgen_binop(vcgen_env_t env, type_opt_t t, primop_t p, term_t t1, term_t t2, assnmap_t m) {
  type_t ty = Omb_check_null(t);
  // ty is the type of the result, so p + i and p - i are taken here, while p - q, whose result is
  // an integer, goes on to the plain operator below.
  if (Omb_Tcutil_is_pointer_type(ty)) {
    switch (p) {
      case Omb_Absyn_Plus:
        // A thin zero-terminated pointer does not carry its bounds, so advancing it may fail at
        // run time. The state before the addition goes to the handler, except inside an assertion,
        // which is never executed.
        if (!env->in_assertion && Omb_Tcutil_is_zeroterm_pointer_type(ty) && !Omb_Tcutil_is_fat_pointer_type(ty))
          Omb_Vcgen_raise_from(env, m);
        return {Omb_AssnDef_offseti(t1, t2, ty), m};
      case Omb_Absyn_Minus:
        // Subtraction becomes an offset by the negated amount: p - 3 is p offset by -3.
        return {Omb_AssnDef_offseti(t1, Omb_AssnDef_unop(Omb_Absyn_Minus, t2, Omb_Absyn_sint_type), ty), m};
      default: Omb_Warn_impos(Omb_lit("vcgen: result has pointer type but uses bad primop"));
    }
  }
  term_t b = Omb_AssnDef_binop(p, t1, t2, ty);
  // An unsigned remainder is less than its divisor: the term for x % 8 comes with the fact that it
  // is below 8, which can help to prove an index within bounds. Inside an assertion no such fact
  // is added.
  if (!env->in_assertion && p == Omb_Absyn_UMod && Omb_Unify_unify(Omb_Absyn_uint_type, ty))
    m = m && Omb_AssnDef_ult(b, t2);
  return {b, m};
}
