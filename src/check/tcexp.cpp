// Expression checking, the entry points: promotion, implicit instantiation, the dispatch over expression kinds, alias declarations around calls, and the error routines.
#include "tcexp_parts.h"

#include "list.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// Whether e names a place whose region can be asked for: a variable, or a
// member, element or target of a pointer that leads to one.
bool has_place(exp_t e) {
  switch (e->r->tag) {
    case Omb_Absyn_Var_e::tag_value:
    case Omb_Absyn_Deref_e::tag_value:
    case Omb_Absyn_AggrArrow_e::tag_value:
    case Omb_Absyn_Subscript_e::tag_value: return true;
    case Omb_Absyn_AggrMember_e::tag_value: return has_place(static_cast<Omb_Absyn_AggrMember_e *>(e->r)->e);
    default: return false;
  }
}

// An array type becomes a never-null aliasable pointer into the region where
// the expression lives; an array value that is no place (a string, an array
// literal) lives in the heap, and asking for its address would be an error
// about an '&' the program never wrote.
type_t promote(exp_t e, type_t t) {
  if (!Omb_Tcutil_is_array_type(t)) return t;
  type_t rgn = has_place(e) ? Omb_Tcutil_addressof_props(e).f1 : Omb_Absyn_heap_rgn_type;
  type_t p = Omb_Tcutil_promote_array(t, rgn, Omb_Absyn_al_qual_type, 0);
  e->topt = p;
  return p;
}

// String constants, array literals and comprehensions initialise arrays as arrays.
bool keeps_array_type(exp_t e) {
  switch (e->r->tag) {
    case Omb_Absyn_Const_e::tag_value: {
      int c = static_cast<Omb_Absyn_Const_e *>(e->r)->c.tag;
      return c == Omb_Absyn_String_c_tag || c == Omb_Absyn_Wstring_c_tag;
    }
    case Omb_Absyn_Array_e::tag_value:
    case Omb_Absyn_Comprehension_e::tag_value:
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: return true;
    default: return false;
  }
}

// A call, with alias declarations around it for the unique pointers it passes on.
type_t tc_call(Tenv *te, type_t *topt, exp_t e, Omb_Absyn_FnCall_e *call) {
  if (!call->resolved) Omb_Warn_impos2("unresolved function: tcExpNoInst");
  // The copy is made before checking, so that the aliased arguments can be
  // checked again from scratch; a statement expression cannot be copied.
  Omb_Tcexp_CallCopy copy{nullptr, nullptr, false};
  try {
    copy.f = Omb_Tcutil_deep_copy_exp(0, call->f);
  } catch (const Omb_Core_Failure &) {
    copy.failed = true;
  }
  list_t<int> alias_args = nullptr;
  type_t t = Omb_Tcexp_tcFnCall(te, e->loc, topt, e, call->f, call->args, &call->vai, &alias_args, &copy);
  if (alias_args != nullptr && !copy.failed) {
    if (copy.call == nullptr) Omb_Warn_impos2("an aliased argument of a call that was not copied");
    alias_args = Omb_List_imp_rev(alias_args);
    // A call rewritten for its @checks clause is aliased as the call it was:
    // checking the aliased copy rewrites that call again. When an alias is
    // refused the rewrite stays.
    raw_exp_t checked = e->r;
    e->r = call;
    if (Omb_Tcexp_insert_alias_stmts(te, e, copy.call, alias_args))
      Omb_Tcexp_tcExpNoInst(te, topt, e);
    else
      e->r = checked;
  }
  // The type of the first check stands, also after the rewrite.
  e->topt = t;
  return t;
}

// The checker of e's kind; the dispatcher stores its result.
type_t dispatch(Tenv *te, type_t *topt, exp_t e) {
  seg_t loc = e->loc;
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value:
      return Omb_Tcexp_tcConst(te, loc, topt, &static_cast<Omb_Absyn_Const_e *>(r)->c, e);
    case Omb_Absyn_Var_e::tag_value: return Omb_Tcexp_tcVar(te, loc, topt, e, &static_cast<Omb_Absyn_Var_e *>(r)->b);
    case Omb_Absyn_Pragma_e::tag_value: return Omb_Absyn_sint_type;
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(r);
      return Omb_Tcexp_tcPrimop(te, loc, topt, &p->op, p->es);
    }
    case Omb_Absyn_AssignOp_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AssignOp_e *>(r);
      return Omb_Tcexp_tcAssignOp(te, loc, topt, a->e1, a->op, a->e2);
    }
    case Omb_Absyn_Increment_e::tag_value: {
      auto *i = static_cast<Omb_Absyn_Increment_e *>(r);
      return Omb_Tcexp_tcIncrement(te, loc, topt, i->e, i->inc);
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      return Omb_Tcexp_tcConditional(te, loc, topt, c->e1, c->e2, c->e3);
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      return Omb_Tcexp_tcAnd(te, loc, a->e1, a->e2);
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(r);
      return Omb_Tcexp_tcOr(te, loc, o->e1, o->e2);
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_SeqExp_e *>(r);
      return Omb_Tcexp_tcSeqExp(te, loc, topt, s->e1, s->e2);
    }
    case Omb_Absyn_FnCall_e::tag_value: return tc_call(te, topt, e, static_cast<Omb_Absyn_FnCall_e *>(r));
    case Omb_Absyn_Throw_e::tag_value: return Omb_Tcexp_tcThrow(te, loc, topt, static_cast<Omb_Absyn_Throw_e *>(r)->e);
    case Omb_Absyn_NoInstantiate_e::tag_value: {
      // The expected type is not passed on, and the value stays polymorphic.
      exp_t e1 = static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e;
      Omb_Tcexp_tcExpNoInst(te, nullptr, e1);
      return e1->topt;
    }
    case Omb_Absyn_Instantiate_e::tag_value: {
      auto *i = static_cast<Omb_Absyn_Instantiate_e *>(r);
      return Omb_Tcexp_tcInstantiate(te, loc, topt, i->e, i->ts);
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Cast_e *>(r);
      return Omb_Tcexp_tcCast(te, loc, topt, c->t, c->e, &c->coercion);
    }
    case Omb_Absyn_Address_e::tag_value:
      return Omb_Tcexp_tcAddress(te, loc, e, topt, static_cast<Omb_Absyn_Address_e *>(r)->e);
    case Omb_Absyn_New_e::tag_value: {
      auto *n = static_cast<Omb_Absyn_New_e *>(r);
      return Omb_Tcexp_tcNew(te, loc, topt, &n->rgn, &n->aqual, e, n->init);
    }
    case Omb_Absyn_Sizeoftype_e::tag_value:
      return Omb_Tcexp_tcSizeof(te, loc, topt, static_cast<Omb_Absyn_Sizeoftype_e *>(r)->t);
    case Omb_Absyn_Sizeofexp_e::tag_value: {
      // sizeof measures the operand as it is: an array is not promoted.
      exp_t e1 = static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e;
      type_t t = Omb_Tcexp_tcExpNoPromote(te, nullptr, e1);
      if (aggrfield_t f = Omb_Tcexp_bitfield_of(e1)) Omb_Warn_err2(loc, "sizeof applied to bitfield ", *f->name);
      return Omb_Tcexp_tcSizeof(te, loc, topt, t);
    }
    case Omb_Absyn_Offsetof_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Offsetof_e *>(r);
      return Omb_Tcexp_tcOffsetof(te, loc, topt, o->t, o->fields);
    }
    case Omb_Absyn_Deref_e::tag_value:
      return Omb_Tcexp_tcDeref(te, loc, topt, e, static_cast<Omb_Absyn_Deref_e *>(r)->e);
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrMember_e *>(r);
      return Omb_Tcexp_tcAggrMember(te, loc, topt, m->e, m->field, &m->is_tagged, &m->is_read);
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrArrow_e *>(r);
      return Omb_Tcexp_tcAggrArrow(te, loc, topt, m->e, m->field, &m->is_tagged, &m->is_read);
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_Subscript_e *>(r);
      return Omb_Tcexp_tcSubscript(te, loc, topt, e, s->e1, s->e2);
    }
    case Omb_Absyn_CompoundLit_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_CompoundLit_e *>(r);
      return Omb_Tcexp_tcCompoundLit(te, loc, e, topt, c->info, c->dles);
    }
    case Omb_Absyn_Array_e::tag_value: {
      Omb_Absyn_dexps_t des = static_cast<Omb_Absyn_Array_e *>(r)->dles;
      auto *at = topt != nullptr ? Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(*topt)) : nullptr;
      if (at == nullptr) return Omb_Tcexp_tcArray(te, loc, nullptr, nullptr, false, des);
      // Reading the zero-termination fixes an open one to false.
      bool zt = Omb_Tcutil_force_type2bool(0, at->zero_term) != 0;
      return Omb_Tcexp_tcArray(te, loc, &at->elt_type, &at->tq, zt, des);
    }
    case Omb_Absyn_Comprehension_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Comprehension_e *>(r);
      return Omb_Tcexp_tcComprehension(te, loc, topt, c->vd, c->bound, c->body, &c->zero_term);
    }
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r);
      return Omb_Tcexp_tcComprehensionNoinit(te, loc, topt, c->bound, c->t, &c->zero_term);
    }
    case Omb_Absyn_Aggregate_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Aggregate_e *>(r);
      return Omb_Tcexp_tcAggregate(te, loc, topt, &a->name, &a->ts, a->dles, &a->ad);
    }
    case Omb_Absyn_AnonStruct_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AnonStruct_e *>(r);
      return Omb_Tcexp_tcAnonStruct(te, loc, topt, e, &a->t, a->is_tuple, a->dles);
    }
    case Omb_Absyn_Datatype_e::tag_value: {
      auto *d = static_cast<Omb_Absyn_Datatype_e *>(r);
      return Omb_Tcexp_tcDatatype(te, loc, topt, e, d->es, d->tud, d->tuf);
    }
    case Omb_Absyn_Enum_e::tag_value: {
      enumdecl_t ed = static_cast<Omb_Absyn_Enum_e *>(r)->ed;
      return Omb_Absyn_enum_type(ed->name, ed);
    }
    case Omb_Absyn_AnonEnum_e::tag_value: return static_cast<Omb_Absyn_AnonEnum_e *>(r)->t;
    case Omb_Absyn_Malloc_e::tag_value: {
      malloc_info_t &mi = static_cast<Omb_Absyn_Malloc_e *>(r)->mi;
      return Omb_Tcexp_tcMalloc(te, loc, topt, &mi.rgn, &mi.aqual, &mi.elt_type, &mi.num_elts, &mi.mknd,
                                &mi.fat_result);
    }
    case Omb_Absyn_Swap_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_Swap_e *>(r);
      return Omb_Tcexp_tcSwap(te, loc, topt, s->e1, s->e2);
    }
    case Omb_Absyn_UnresolvedMem_e::tag_value:
      // The rewritten node is checked again, and that check stores its type.
      Omb_Tcexp_resolve_unresolved_mem(loc, topt, e, static_cast<Omb_Absyn_UnresolvedMem_e *>(r)->dles);
      Omb_Tcexp_tcExpNoInst(te, topt, e);
      return e->topt;
    case Omb_Absyn_StmtExp_e::tag_value:
      return Omb_Tcexp_tcStmtExp(te, loc, topt, static_cast<Omb_Absyn_StmtExp_e *>(r)->s);
    case Omb_Absyn_TagCheck_e::tag_value: {
      auto *t = static_cast<Omb_Absyn_TagCheck_e *>(r);
      return Omb_Tcexp_tcTagcheck(te, loc, topt, t->e, t->field);
    }
    case Omb_Absyn_Valueof_e::tag_value:
      if (!te->allow_valueof) Omb_Warn_err2(loc, "valueof(-) can only occur within types");
      return Omb_Absyn_sint_type;
    case Omb_Absyn_Asm_e::tag_value: return Omb_Absyn_void_type;
    case Omb_Absyn_Extension_e::tag_value: return Omb_Tcexp_tcExp(te, topt, static_cast<Omb_Absyn_Extension_e *>(r)->e);
    case Omb_Absyn_Assert_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Assert_e *>(r);
      return Omb_Tcexp_tcAssert(te, loc, a->e, a->at_form);
    }
    case Omb_Absyn_Assert_false_e::tag_value:
      return Omb_Tcexp_tcAssert(te, loc, static_cast<Omb_Absyn_Assert_false_e *>(r)->e, true);
    default: return Omb_Absyn_void_type;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

type_t Omb_Tcexp_tcExp(Tenv *te, type_t *topt, exp_t e) { return promote(e, Omb_Tcexp_tcExpNoPromote(te, topt, e)); }

type_t Omb_Tcexp_tcExpInitializer(Tenv *te, type_t *topt, exp_t e) {
  type_t t = Omb_Tcexp_tcExpNoPromote(te, topt, e);
  Omb_Tcexp_check_consume(e->loc, Omb_Tcenv_curr_aquals_bounds(te), t, e);
  if (keeps_array_type(e)) return t;
  return promote(e, t);
}

// A function type becomes a never-null pointer to the function: into the
// heap for a top-level function, into the region of the enclosing block for a
// nested one, whose code refers to the frame it was declared in, so that its
// value cannot outlive that frame any more than the address of a local can.
type_t Omb_Tcexp_expand_function(exp_t e, type_t t) {
  exp_t named = e;
  for (;;) {
    if (auto *n = Omb_Absyn_dyn<Omb_Absyn_NoInstantiate_e>(named->r))
      named = n->e;
    else if (auto *i = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(named->r))
      named = i->e;
    else
      break;
  }
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(named->r))
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(v->b))
      if (f->fd->fn_vardecl != nullptr && Omb_Tcutil_is_function_type(t))
        return Omb_Absyn_at_type(t, f->fd->fn_vardecl->rgn, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0),
                                 Omb_Absyn_false_type, Omb_Absyn_false_type);
  return Omb_Absyn_pointer_expand(t, false);
}

type_t Omb_Tcexp_tcExpNoPromote(Tenv *te, type_t *topt, exp_t e) {
  Omb_Tcexp_tcExpNoInst(te, topt, e);
  type_t t = Omb_Absyn_compress(Omb_Tcexp_expand_function(e, Omb_check_null(e->topt)));
  e->topt = t;
  if (Omb_Absyn_is<Omb_Absyn_NoInstantiate_e>(e->r)) return t;
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t);
  if (p == nullptr) return t;
  auto *fn = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(p->elt_type));
  if (fn == nullptr) return t;
  // Every function value is instantiated, with an empty list when the
  // function has no type variables; later passes rely on the node.
  Omb_Tcutil_InstEnv ienv{Omb_Tcenv_lookup_type_vars(te), Omb_Core_heap_region};
  list_t<type_t> inst = nullptr;  // newest first
  for (list_t<tvar_t> tvs = fn->i.tvars; tvs; tvs = tvs->tl)
    inst = Omb_List_cons(Omb_Tcutil_r_make_inst_var(&ienv, tvs->hd)->f1, inst);
  inst = Omb_List_imp_rev(inst);
  exp_t e1 = Omb_Absyn_copy_exp(e);
  e->r = Omb_Absyn_mk<Omb_Absyn_Instantiate_e>(e1, inst);
  e->topt = Omb_Tcexp_doInstantiate(te, e->loc, topt, e1, inst);
  return e->topt;
}

type_t Omb_Tcexp_tcExpNoInst(Tenv *te, type_t *topt, exp_t e) {
  bool stores_itself = Omb_Absyn_is<Omb_Absyn_UnresolvedMem_e>(e->r);
  type_t t = dispatch(te, topt, e);
  if (!stores_itself) e->topt = t;
  return e->topt;
}

bool Omb_Tcexp_insert_alias_stmts(Tenv *, exp_t e, exp_t copy, list_t<int> positions) {
  auto *cc = Omb_Absyn_dyn<Omb_Absyn_FnCall_e>(copy->r);
  auto *ce = Omb_Absyn_dyn<Omb_Absyn_FnCall_e>(e->r);
  if (cc == nullptr || ce == nullptr) Omb_Warn_impos2("not a function call!");
  list_t<decl_t> decls = nullptr;  // the most recently made first
  list_t<exp_t> cargs = cc->args, eargs = ce->args;
  for (int i = 0; positions != nullptr;) {
    int want = positions->hd;
    // A position past the last argument is as wrong as one that is skipped.
    if (cargs == nullptr || eargs == nullptr) Omb_Warn_impos2("bad count ", i, "/", want, " for alias coercion!");
    if (want != i) {
      cargs = cargs->tl;
      eargs = eargs->tl;
      ++i;
      continue;
    }
    Omb_Core_triple<decl_t, exp_t, int> a =
        Omb_Tcutil_insert_alias(cargs->hd, Omb_Tcutil_copy_type(Omb_check_null(eargs->hd->topt)));
    if (!a.f2) return false;
    cargs->hd = a.f1;
    decls = Omb_List_cons(a.f0, decls);
    positions = positions->tl;
  }
  // The declaration of the lowest position ends outermost.
  for (; decls; decls = decls->tl)
    copy = Omb_Absyn_stmt_exp(Omb_Absyn_decl_stmt(decls->hd, Omb_Absyn_exp_stmt(copy, e->loc), e->loc), e->loc);
  e->topt = nullptr;
  e->r = copy->r;
  return true;
}

// ---------------------------------------------------------------------------
// Errors

type_t Omb_Tcexp_expr_err(Tenv *te, seg_t loc, type_t *topt, Omb_Warn_args msg) {
  Omb_Warn_verr2(loc, msg);
  if (topt != nullptr) return *topt;
  return Omb_Absyn_wildtyp(Omb_Tcenv_lookup_opt_type_vars(te));
}

void Omb_Tcexp_err_and_explain(seg_t loc, Omb_Warn_args msg) {
  Omb_Warn_verr2(loc, msg);
  Omb_Unify_explain_failure();
}
