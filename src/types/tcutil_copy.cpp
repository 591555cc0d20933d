// Type utilities, copying: per-field copies of types and expressions that share constants and inference variables.
#include "tcutil_parts.h"

#include "kinds.h"
#include "list.h"

namespace {

// A new heap list of f applied to each element of l, in order.
template <class T, class F>
auto map_list(F f, list_t<T> l) -> list_t<decltype(f(l->hd))> {
  using R = decltype(f(l->hd));
  // The link always points at the slot where the next cell goes: first the head, then the tail of
  // the last cell. That keeps the order without a reversal, and an empty list gives nullptr.
  list_t<R> first = nullptr;
  list_t<R> *link = &first;
  for (; l; l = l->tl) {
    *link = Omb_List_list<R>(f(l->hd));
    link = &(*link)->tl;
  }
  return first;
}

type_t copy_type_opt(type_opt_t t) { return t == nullptr ? nullptr : Omb_Tcutil_copy_type(t); }

// The shallow copy carries over all the fields, and then the type alone is replaced by a deep
// copy.
vararg_info_t copy_vararg_info(vararg_info_t vi) {
  if (vi == nullptr) return nullptr;
  auto *n = Omb_new<Omb_Absyn_VarargInfo>(*vi);
  n->type = Omb_Tcutil_copy_type(vi->type);
  return n;
}

type_t copy_fn_type(Omb_Absyn_FnType *f) {
  const fn_info_t &o = f->i;
  // Starting from a copy of the whole record means that a field not assigned below is shared with
  // the original. A new field holding types or expressions needs its own line here if copies must
  // be independent.
  fn_info_t i = o;
  i.tvars = map_list(Omb_Tcutil_copy_tvar, o.tvars);
  i.effect = copy_type_opt(o.effect);
  i.ret_type = Omb_Tcutil_copy_type(o.ret_type);
  i.args = map_list(Omb_Tcutil_copy_arg, o.args);
  i.vararg_info = copy_vararg_info(o.vararg_info);
  i.qual_bnd = map_list(Omb_Tcutil_copy_type_pair, o.qual_bnd);
  // The clauses are copied with the flag 1, so their expressions keep the types already computed
  // for them.
  i.checks_clause = Omb_Tcutil_deep_copy_exp_opt(1, o.checks_clause);
  i.requires_clause = Omb_Tcutil_deep_copy_exp_opt(1, o.requires_clause);
  i.ensures_clause = Omb_Tcutil_deep_copy_exp_opt(1, o.ensures_clause);
  i.throws_clause = Omb_Tcutil_deep_copy_exp_opt(1, o.throws_clause);
  i.return_value = Omb_Tcutil_copy_vardecl_opt(o.return_value);
  i.arg_vardecls = map_list(Omb_Tcutil_copy_vardecl_opt, o.arg_vardecls);
  i.effconstr = map_list(Omb_Tcutil_copy_effconstr, o.effconstr);
  return Omb_Absyn_mk<Omb_Absyn_FnType>(i);
}

// The type a type declaration declares, built afresh from the declaration.
type_t type_of_type_decl(type_decl_t td) {
  switch (td->r->tag) {
    case Omb_Absyn_Aggr_td::tag_value: {
      aggrdecl_t ad = static_cast<Omb_Absyn_Aggr_td *>(td->r)->ad;
      // The result refers to the aggregate by name, with no declaration attached, and the declared
      // type variables become its arguments.
      return Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(ad->kind, ad->name, nullptr),
                                 map_list(Omb_Tcutil_tvar2type, ad->tvs));
    }
    case Omb_Absyn_Enum_td::tag_value:
      return Omb_Absyn_enum_type(static_cast<Omb_Absyn_Enum_td *>(td->r)->ed->name, nullptr);
    // Whatever is neither an aggregate nor an enum is cast to a datatype declaration, so a new
    // declaration form needs a case of its own above.
    default: {
      datatypedecl_t tud = static_cast<Omb_Absyn_Datatype_td *>(td->r)->tud;
      return Omb_Absyn_datatype_type(Omb_Absyn_UnknownDatatype(tud->name, false),
                                     map_list(Omb_Tcutil_tvar2type, tud->tvs));
    }
  }
}

// ---------------------------------------------------------------------------
// Expressions

struct Copier {
  // Handed unchanged to each nested expression, it decides whether copies keep the type and
  // annotation slots of their originals. Types written inside an expression are copied whatever
  // its value.
  int preserve_types;

  exp_t exp(exp_t e) const { return Omb_Tcutil_deep_copy_exp(preserve_types, e); }
  exp_opt_t exp_opt(exp_opt_t e) const { return e == nullptr ? nullptr : exp(e); }
  list_t<exp_t> exps(list_t<exp_t> es) const {
    return map_list([this](exp_t x) { return exp(x); }, es);
  }
  Omb_Absyn_dexps_t dles(Omb_Absyn_dexps_t ds) const {
    int p = preserve_types;
    return map_list([p](Omb_Absyn_dexp_t d) { return Omb_Tcutil_copy_eds(p, d); }, ds);
  }
  types_t types(types_t ts) const { return map_list(Omb_Tcutil_copy_type, ts); }
};

template <class V, class... A>
exp_t rebuild(exp_t e, A &&...fields) {
  // Only the location comes from e here. The type and annotation slots are filled later by
  // Omb_Tcutil_deep_copy_exp, if at all.
  return Omb_Absyn_new_exp(Omb_Absyn_mk<V>(std::forward<A>(fields)...), e->loc);
}

// The copy of the call e with f as its function.
exp_t copy_call(const Copier &k, exp_t e, exp_t f) {
  // The function f arrives as a parameter so that the ordinary copy can pass a copied one and
  // Omb_Tcutil_deep_copy_call a replacement.
  auto *a = static_cast<Omb_Absyn_FnCall_e *>(e->r);
  list_t<exp_t> args = k.exps(a->args);
  vararg_call_info_t vci = nullptr;
  if (a->vai != nullptr) {
    // The record of a variadic call is copied shallowly, and then its parameter description is
    // replaced, so the two calls do not share that description.
    vci = Omb_new<Omb_Absyn_VarargCallInfo>(*a->vai);
    vci->vararg_param = copy_vararg_info(a->vai->vararg_param);
  }
  return rebuild<Omb_Absyn_FnCall_e>(e, a->resolved, f, args, vci);
}

// A new node copying e, at e's location; nullptr for an enum constant, which is
// shared. A malloc copy starts from a shallow copy of e and so keeps e's slots.
exp_t copy_raw(const Copier &k, exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value: return Omb_Absyn_const_exp(static_cast<Omb_Absyn_Const_e *>(r)->c, e->loc);
    // The binding is shared, so the copied variable still refers to the same declaration as the
    // original.
    case Omb_Absyn_Var_e::tag_value: return Omb_Absyn_varb_exp(static_cast<Omb_Absyn_Var_e *>(r)->b, e->loc);
    case Omb_Absyn_Pragma_e::tag_value: return Omb_Absyn_pragma_exp(static_cast<Omb_Absyn_Pragma_e *>(r)->text, e->loc);
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(r);
      return rebuild<Omb_Absyn_Primop_e>(e, p->op, k.exps(p->es));
    }
    case Omb_Absyn_AssignOp_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AssignOp_e *>(r);
      // The optional operator gets a cell of its own; a plain assignment has none and stays
      // nullptr.
      opt_t<primop_t> op = a->op == nullptr ? nullptr : Omb_new<Omb_Core_Opt<primop_t>>(a->op->v);
      exp_t e1 = k.exp(a->e1);
      return rebuild<Omb_Absyn_AssignOp_e>(e, e1, op, k.exp(a->e2));
    }
    case Omb_Absyn_Increment_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Increment_e *>(r);
      return rebuild<Omb_Absyn_Increment_e>(e, a->inc, k.exp(a->e));
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Conditional_e *>(r);
      // The earlier operands go into locals because C++ does not fix the order in which arguments
      // are evaluated. This way they are copied from left to right, as in the other cases with
      // several operands.
      exp_t e1 = k.exp(a->e1);
      exp_t e2 = k.exp(a->e2);
      return rebuild<Omb_Absyn_Conditional_e>(e, e1, e2, k.exp(a->e3));
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      exp_t e1 = k.exp(a->e1);
      return rebuild<Omb_Absyn_And_e>(e, e1, k.exp(a->e2));
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Or_e *>(r);
      exp_t e1 = k.exp(a->e1);
      return rebuild<Omb_Absyn_Or_e>(e, e1, k.exp(a->e2));
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_SeqExp_e *>(r);
      exp_t e1 = k.exp(a->e1);
      return rebuild<Omb_Absyn_SeqExp_e>(e, e1, k.exp(a->e2));
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Subscript_e *>(r);
      exp_t e1 = k.exp(a->e1);
      return rebuild<Omb_Absyn_Subscript_e>(e, e1, k.exp(a->e2));
    }
    case Omb_Absyn_Swap_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Swap_e *>(r);
      exp_t e1 = k.exp(a->e1);
      return rebuild<Omb_Absyn_Swap_e>(e, e1, k.exp(a->e2));
    }
    case Omb_Absyn_FnCall_e::tag_value: return copy_call(k, e, k.exp(static_cast<Omb_Absyn_FnCall_e *>(r)->f));
    case Omb_Absyn_Throw_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Throw_e *>(r);
      return rebuild<Omb_Absyn_Throw_e>(e, k.exp(a->e), a->is_rethrow);
    }
    case Omb_Absyn_NoInstantiate_e::tag_value:
      return rebuild<Omb_Absyn_NoInstantiate_e>(e, k.exp(static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e));
    case Omb_Absyn_Instantiate_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Instantiate_e *>(r);
      exp_t x = k.exp(a->e);
      return rebuild<Omb_Absyn_Instantiate_e>(e, x, k.types(a->ts));
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Cast_e *>(r);
      type_t t = Omb_Tcutil_copy_type(a->t);
      // The flag for a user cast and the coercion kind are kept, so a cast inserted by the checker
      // does not turn into a user cast.
      return rebuild<Omb_Absyn_Cast_e>(e, t, k.exp(a->e), a->user_cast, a->coercion);
    }
    case Omb_Absyn_Address_e::tag_value:
      return rebuild<Omb_Absyn_Address_e>(e, k.exp(static_cast<Omb_Absyn_Address_e *>(r)->e));
    case Omb_Absyn_Sizeofexp_e::tag_value:
      return rebuild<Omb_Absyn_Sizeofexp_e>(e, k.exp(static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e));
    case Omb_Absyn_Deref_e::tag_value:
      return rebuild<Omb_Absyn_Deref_e>(e, k.exp(static_cast<Omb_Absyn_Deref_e *>(r)->e));
    case Omb_Absyn_Extension_e::tag_value:
      return rebuild<Omb_Absyn_Extension_e>(e, k.exp(static_cast<Omb_Absyn_Extension_e *>(r)->e));
    case Omb_Absyn_New_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_New_e *>(r);
      // Region and qualifier are optional, and exp_opt passes a nullptr through.
      exp_opt_t rgn = k.exp_opt(a->rgn);
      exp_t init = k.exp(a->init);
      return rebuild<Omb_Absyn_New_e>(e, rgn, init, k.exp_opt(a->aqual));
    }
    case Omb_Absyn_Sizeoftype_e::tag_value:
      return rebuild<Omb_Absyn_Sizeoftype_e>(e, Omb_Tcutil_copy_type(static_cast<Omb_Absyn_Sizeoftype_e *>(r)->t));
    case Omb_Absyn_Offsetof_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Offsetof_e *>(r);
      return rebuild<Omb_Absyn_Offsetof_e>(e, Omb_Tcutil_copy_type(a->t), a->fields);
    }
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AggrMember_e *>(r);
      // The operand is new, while the field name and both flags are carried over as they are.
      return rebuild<Omb_Absyn_AggrMember_e>(e, k.exp(a->e), a->field, a->is_tagged, a->is_read);
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AggrArrow_e *>(r);
      return rebuild<Omb_Absyn_AggrArrow_e>(e, k.exp(a->e), a->field, a->is_tagged, a->is_read);
    }
    case Omb_Absyn_CompoundLit_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_CompoundLit_e *>(r);
      // The triple is built anew: variable and qualifier are taken over, and only the type is
      // copied deeply.
      auto info = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(a->info->f0, a->info->f1,
                                                                       Omb_Tcutil_copy_type(a->info->f2));
      return rebuild<Omb_Absyn_CompoundLit_e>(e, info, k.dles(a->dles));
    }
    case Omb_Absyn_Array_e::tag_value:
      return rebuild<Omb_Absyn_Array_e>(e, k.dles(static_cast<Omb_Absyn_Array_e *>(r)->dles));
    case Omb_Absyn_Comprehension_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Comprehension_e *>(r);
      exp_t bound = k.exp(a->bound);
      // The declaration vd stays the same in the copy. That fits the variable case above, where
      // references in the copied body keep their binding to it.
      return rebuild<Omb_Absyn_Comprehension_e>(e, a->vd, bound, k.exp(a->body), a->zero_term);
    }
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r);
      exp_t bound = k.exp(a->bound);
      return rebuild<Omb_Absyn_ComprehensionNoinit_e>(e, bound, Omb_Tcutil_copy_type(a->t), a->zero_term);
    }
    case Omb_Absyn_Aggregate_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Aggregate_e *>(r);
      types_t ts = k.types(a->ts);
      // The type arguments and initializers are new, but the resolved declaration ad is shared.
      return rebuild<Omb_Absyn_Aggregate_e>(e, a->name, ts, k.dles(a->dles), a->ad);
    }
    case Omb_Absyn_AnonStruct_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AnonStruct_e *>(r);
      type_opt_t t = copy_type_opt(a->t);
      return rebuild<Omb_Absyn_AnonStruct_e>(e, t, a->is_tuple, k.dles(a->dles));
    }
    case Omb_Absyn_Datatype_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Datatype_e *>(r);
      // Both the datatype and its field declaration are shared; only the argument expressions are
      // copied.
      return rebuild<Omb_Absyn_Datatype_e>(e, k.exps(a->es), a->tud, a->tuf);
    }
    // The nullptr is a signal to Omb_Tcutil_deep_copy_exp, which then returns the original node,
    // and does not mean failure.
    case Omb_Absyn_Enum_e::tag_value: return nullptr;
    case Omb_Absyn_AnonEnum_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AnonEnum_e *>(r);
      // Unlike the named enum constant, this form holds a type, so it gets a node of its own.
      return rebuild<Omb_Absyn_AnonEnum_e>(e, Omb_Tcutil_copy_type(a->t), a->ef);
    }
    case Omb_Absyn_Malloc_e::tag_value: {
      const malloc_info_t &o = static_cast<Omb_Absyn_Malloc_e *>(r)->mi;
      // This is a copy of the record, so the assignments below leave the original expression
      // untouched, and a field not assigned keeps its old value.
      malloc_info_t mi = o;
      mi.rgn = k.exp_opt(o.rgn);
      mi.aqual = k.exp_opt(o.aqual);
      mi.elt_type = o.elt_type == nullptr ? nullptr
                                          : Omb_new<Omb_Core_Opt<type_t>>(Omb_Tcutil_copy_type(o.elt_type->v));
      // The other cases build a bare node. This one copies e first and then swaps in the new form,
      // so the type stays even if preserve_types is 0.
      exp_t n = Omb_Absyn_copy_exp(e);
      n->r = Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi);
      return n;
    }
    case Omb_Absyn_UnresolvedMem_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_UnresolvedMem_e *>(r);
      opt_t<qvar_t> name = a->tdname == nullptr ? nullptr : Omb_new<Omb_Core_Opt<qvar_t>>(a->tdname->v);
      return rebuild<Omb_Absyn_UnresolvedMem_e>(e, name, k.dles(a->dles));
    }
    case Omb_Absyn_StmtExp_e::tag_value:
      // Callers that may meet a statement expression have to be ready for this failure, which
      // abandons the whole copy and not just this node.
      throw Omb_Core_Failure(Omb_lit("deep_copy: statement expressions unsupported"));
    case Omb_Absyn_TagCheck_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_TagCheck_e *>(r);
      return rebuild<Omb_Absyn_TagCheck_e>(e, k.exp(a->e), a->field);
    }
    case Omb_Absyn_Valueof_e::tag_value:
      return rebuild<Omb_Absyn_Valueof_e>(e, Omb_Tcutil_copy_type(static_cast<Omb_Absyn_Valueof_e *>(r)->t));
    case Omb_Absyn_Asm_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Asm_e *>(r);
      return Omb_Absyn_asm_exp(a->is_volatile, a->tmpl, a->outputs, a->inputs, a->clobbers, e->loc);
    }
    case Omb_Absyn_Assert_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Assert_e *>(r);
      return Omb_Absyn_assert_exp(a->e, a->at_form, e->loc);
    }
    case Omb_Absyn_Assert_false_e::tag_value:
      return Omb_Absyn_assert_false_exp(static_cast<Omb_Absyn_Assert_false_e *>(r)->e, e->loc);
    default: throw Omb_Core_Impossible(Omb_lit("deep_copy: unknown expression form"));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Types

type_t Omb_Tcutil_copy_type(type_t t) {
  // The form is chosen after following solved inference variables, so a solved variable is copied
  // as its solution.
  type_t c = Omb_Absyn_compress(t);
  switch (c->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(c);
      // A constructor without arguments has nothing that a copy could change, so the same node is
      // reused.
      if (a->args == nullptr) return t;
      return Omb_Absyn_mk<Omb_Absyn_AppType>(a->con, map_list(Omb_Tcutil_copy_type, a->args));
    }
    case Omb_Absyn_Evar::tag_value:
    // An unsolved variable must stay the same object: solving it through the copy then also solves
    // it in the original, and a fresh one would cut that link.
    case Omb_Absyn_Cvar::tag_value: return t;
    case Omb_Absyn_VarType::tag_value:
      return Omb_Absyn_var_type(Omb_Tcutil_copy_tvar(static_cast<Omb_Absyn_VarType *>(c)->tv));
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(c);
      type_t elt = Omb_Tcutil_copy_type(p->elt_type);
      type_t rgn = Omb_Tcutil_copy_type(p->rgn);
      type_t nullable = Omb_Tcutil_copy_type(p->nullable);
      type_t bounds = Omb_Tcutil_copy_type(p->bounds);
      type_t zt = Omb_Tcutil_copy_type(p->zero_term);
      type_t rel = Omb_Tcutil_copy_type(p->autoreleased);
      // The six component types are new nodes where copying makes them. The element qualifiers,
      // the location and the alias qualifier are passed on as they are.
      return Omb_Absyn_mk<Omb_Absyn_PointerType>(elt, p->elt_tq, rgn, nullable, bounds, zt, p->ptrloc, rel, p->aqual);
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(c);
      type_t elt = Omb_Tcutil_copy_type(a->elt_type);
      // The element count may be absent, in which case the copy has none either. A present one
      // keeps its computed types.
      exp_opt_t n = Omb_Tcutil_deep_copy_exp_opt(1, a->num_elts);
      return Omb_Absyn_mk<Omb_Absyn_ArrayType>(elt, a->tq, n, Omb_Tcutil_copy_type(a->zero_term), a->zt_loc);
    }
    case Omb_Absyn_FnType::tag_value: return copy_fn_type(static_cast<Omb_Absyn_FnType *>(c));
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AnonAggrType *>(c);
      return Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(a->kind, a->is_tuple, map_list(Omb_Tcutil_copy_field, a->fields));
    }
    case Omb_Absyn_TypedefType::tag_value: {
      auto *a = static_cast<Omb_Absyn_TypedefType *>(c);
      // The last argument is nullptr, so the copy keeps the name, arguments and declaration but
      // not an expansion already attached to the original.
      return Omb_Absyn_mk<Omb_Absyn_TypedefType>(a->name, map_list(Omb_Tcutil_copy_type, a->args), a->decl,
                                                 static_cast<type_opt_t>(nullptr));
    }
    case Omb_Absyn_ValueofType::tag_value:
      // The expression inside is shared here, and likewise in the typeof case.
      return Omb_Absyn_mk<Omb_Absyn_ValueofType>(static_cast<Omb_Absyn_ValueofType *>(c)->e);
    case Omb_Absyn_TypeofType::tag_value:
      return Omb_Absyn_mk<Omb_Absyn_TypeofType>(static_cast<Omb_Absyn_TypeofType *>(c)->e);
    // A declaration used as a type is not copied as such: the result only names the declared type,
    // so the declaration is not repeated.
    case Omb_Absyn_TypeDeclType::tag_value: return type_of_type_decl(static_cast<Omb_Absyn_TypeDeclType *>(c)->decl);
    default: throw Omb_Core_Impossible(Omb_lit("copy_type: unknown type form"));
  }
}

tvar_t Omb_Tcutil_copy_tvar(tvar_t tv) {
  // The number of tv is not taken over; the copy gets -1 instead. Its name is the same, so in a
  // copied function type the binders and their uses still agree by name although each use is a
  // separate object.
  return Omb_new<Omb_Absyn_Tvar>(tv->name, -1, Omb_Kinds_copy_kindbound(tv->kind), tv->aqual_bound);
}

// The variable is copied first, so the type does not hold tv itself and a later change to tv's
// number does not reach it.
type_t Omb_Tcutil_tvar2type(tvar_t tv) { return Omb_Absyn_var_type(Omb_Tcutil_copy_tvar(tv)); }

Omb_Absyn_funarg_t Omb_Tcutil_copy_arg(Omb_Absyn_funarg_t a) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(a->f0, a->f1, Omb_Tcutil_copy_type(a->f2));
}

Omb_Absyn_tqtype_t Omb_Tcutil_copy_tqt(Omb_Absyn_tqtype_t p) {
  return Omb_new<Omb_Core_pair<tqual_t, type_t>>(p->f0, Omb_Tcutil_copy_type(p->f1));
}

aggrfield_t Omb_Tcutil_copy_field(aggrfield_t f) {
  type_t t = Omb_Tcutil_copy_type(f->type);
  // Width and attributes are shared with the original field, while its type and requires clause
  // are copied.
  return Omb_new<Omb_Absyn_Aggrfield>(f->name, f->tq, t, f->width, f->attributes,
                                      Omb_Tcutil_deep_copy_exp_opt(1, f->requires_clause));
}

Omb_Core_pair<type_t, type_t> *Omb_Tcutil_copy_type_pair(Omb_Core_pair<type_t, type_t> *p) {
  type_t a = Omb_Tcutil_copy_type(p->f0);
  return Omb_new<Omb_Core_pair<type_t, type_t>>(a, Omb_Tcutil_copy_type(p->f1));
}

effconstr_t Omb_Tcutil_copy_effconstr(effconstr_t ec) {
  switch (ec->tag) {
    case Omb_Absyn_Single_ec::tag_value:
      return Omb_Absyn_mk<Omb_Absyn_Single_ec>(Omb_Tcutil_copy_type(static_cast<Omb_Absyn_Single_ec *>(ec)->t));
    case Omb_Absyn_Disjoint_ec::tag_value: {
      auto *d = static_cast<Omb_Absyn_Disjoint_ec *>(ec);
      type_t a = Omb_Tcutil_copy_type(d->t1);
      return Omb_Absyn_mk<Omb_Absyn_Disjoint_ec>(a, Omb_Tcutil_copy_type(d->t2));
    }
    // The remaining form is taken to be a subset constraint and cast without a test, so a further
    // constraint form must get its own case before this one.
    default: {
      auto *s = static_cast<Omb_Absyn_Subset_ec *>(ec);
      type_t a = Omb_Tcutil_copy_type(s->t1);
      return Omb_Absyn_mk<Omb_Absyn_Subset_ec>(a, Omb_Tcutil_copy_type(s->t2));
    }
  }
}

vardecl_t Omb_Tcutil_copy_vardecl_opt(vardecl_t vd) {
  // Lists of parameter declarations may contain null entries, and map_list calls this on each, so
  // null has to map to null.
  if (vd == nullptr) return nullptr;
  // The shallow copy keeps name, location and all other fields. Type, initializer and region are
  // then replaced, since these are the parts that a change to the copy would otherwise carry back.
  auto *n = Omb_new<Omb_Absyn_Vardecl>(*vd);
  n->type = Omb_Tcutil_copy_type(vd->type);
  n->initializer = Omb_Tcutil_deep_copy_exp_opt(1, vd->initializer);
  n->rgn = copy_type_opt(vd->rgn);
  return n;
}

// ---------------------------------------------------------------------------
// Expressions

exp_t Omb_Tcutil_deep_copy_exp(int preserve_types, exp_t e) {
  Copier k{preserve_types};
  exp_t n = copy_raw(k, e);
  if (n == nullptr) return e;  // enum constants are shared
  if (preserve_types) {
    n->topt = e->topt;
    n->annot = e->annot;
  }
  return n;
}

exp_t Omb_Tcutil_deep_copy_call(exp_t call, exp_t f) {
  if (!Omb_Absyn_is<Omb_Absyn_FnCall_e>(call->r)) throw Omb_Core_Impossible(Omb_lit("deep_copy_call: not a call"));
  // The arguments are copied with the flag 0 and so have to be checked again, while f is used
  // exactly as given. Neither slot of the call is carried over to the result.
  return copy_call(Copier{0}, call, f);
}

exp_opt_t Omb_Tcutil_deep_copy_exp_opt(int preserve_types, exp_opt_t e) {
  return e == nullptr ? nullptr : Omb_Tcutil_deep_copy_exp(preserve_types, e);
}

designator_t Omb_Tcutil_copy_designator(int preserve_types, designator_t d) {
  // An array index holds an expression and needs a copy. Any other designator is returned as the
  // same object.
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayElement>(d))
    return Omb_Absyn_mk<Omb_Absyn_ArrayElement>(Omb_Tcutil_deep_copy_exp(preserve_types, a->e));
  return d;
}

Omb_Absyn_dexp_t Omb_Tcutil_copy_eds(int preserve_types, Omb_Absyn_dexp_t de) {
  // Both halves of the pair, the designators and the value, are copied with the same flag, so the
  // types are either kept or dropped in both.
  list_t<designator_t> ds =
      map_list([preserve_types](designator_t d) { return Omb_Tcutil_copy_designator(preserve_types, d); }, de->f0);
  return Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(ds, Omb_Tcutil_deep_copy_exp(preserve_types, de->f1));
}
