// Binding of types, patterns, expressions and statements: the walker callbacks, switch clauses, and the recursive binders of types and patterns.
#include "binder_parts.h"

#include "binder_scope.h"
#include "flags.h"
#include "solverif.h"
#include "string.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Expressions and statements

void Omb_Binding_resolve_exp(bindingenv_t env, exp_t e) {
  // The pair of callbacks does the binding. A callback that returns true lets the walk go on into
  // the parts of the node; false means that the callback has bound those parts itself.
  Omb_Absyn_visit_exp(Omb_Binding_resolve_visit_f1, Omb_Binding_resolve_visit_f2, env, e);
}

// Uses the same two callbacks as Omb_Binding_resolve_exp, so an expression inside a statement is
// bound in the same way as one that stands alone.
void Omb_Binding_resolve_stmt(bindingenv_t env, stmt_t s) {
  Omb_Absyn_visit_stmt(Omb_Binding_resolve_visit_f1, Omb_Binding_resolve_visit_f2, env, s);
}

namespace {

// A variable use that names a variable, a constant constructor or an enum tag.
void bind_var_use(bindingenv_t env, exp_t e, Omb_Absyn_Var_e *v) {
  // A name that already has its binding is left as it is, so visiting the same node again does not
  // look it up in a different scope.
  if (v->b->tag != Omb_Absyn_Unresolved_b::tag_value) return;
  qvar_t q = static_cast<Omb_Absyn_Unresolved_b *>(v->b)->name;
  resolved_t *found;
  // The lookup can fail in two ways, by a null result or by an exception. Both end up as null, so
  // one test below handles them.
  try {
    found = Omb_Binding_lookup_ordinary_opt(e->loc, env, q);
  } catch (const Omb_Binding_BindingError &) {
    found = nullptr;
  }
  if (found == nullptr) {
    Omb_Warn_err2(e->loc, "undeclared identifier ", q);
    return;
  }
  resolved_t r = *found;
  switch (r->tag) {
    case Omb_Binding_Var_res::tag_value:
      // A variable stays a Var_e and just gets its binding. The cases below replace e->r instead,
      // so e turns into another kind of expression while whoever points to e keeps a valid
      // pointer.
      v->b = static_cast<Omb_Binding_Var_res *>(r)->b;
      Omb_Binding_interproc_binding_handler(e->loc, env, e);
      return;
    case Omb_Binding_Datatype_res::tag_value: {
      auto *x = static_cast<Omb_Binding_Datatype_res *>(r);
      // The null argument list stands for a constructor named without a call, as in a plain C;
      // C(1) goes through bind_call instead.
      e->r = Omb_Absyn_mk<Omb_Absyn_Datatype_e>(static_cast<list_t<exp_t>>(nullptr), x->tud, x->tuf);
      return;
    }
    case Omb_Binding_Enum_res::tag_value: {
      auto *x = static_cast<Omb_Binding_Enum_res *>(r);
      e->r = Omb_Absyn_mk<Omb_Absyn_Enum_e>(x->ed, x->ef);
      return;
    }
    case Omb_Binding_AnonEnum_res::tag_value: {
      auto *x = static_cast<Omb_Binding_AnonEnum_res *>(r);
      e->r = Omb_Absyn_mk<Omb_Absyn_AnonEnum_e>(x->t, x->ef);
      return;
    }
    // What is left is a struct name, which has no value by itself. It is reported and the
    // expression stays unresolved.
    default: Omb_Warn_err2(e->loc, "bad occurrence of type name ", q); return;
  }
}

// A call: a struct name called becomes a struct literal, a datatype
// constructor a datatype expression.
void bind_call(bindingenv_t env, exp_t e, Omb_Absyn_FnCall_e *c) {
  // Set before anything can fail, so the mark is there on every way out, including those that only
  // warn.
  c->resolved = true;
  // The arguments are bound once, here, because the visit does not go into a call afterwards. The
  // struct and datatype forms built below reuse these same bound expressions.
  for (auto a = c->args; a; a = a->tl) Omb_Binding_resolve_exp(env, a->hd);
  exp_t f = c->f;
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(f->r);
  // The called expression is not a plain name, for example a call through a member or a
  // dereferenced pointer, so it is bound like any other expression.
  if (v == nullptr) {
    Omb_Binding_resolve_exp(env, f);
    return;
  }
  if (v->b->tag != Omb_Absyn_Unresolved_b::tag_value) return;
  qvar_t q = static_cast<Omb_Absyn_Unresolved_b *>(v->b)->name;
  resolved_t *found;
  try {
    found = Omb_Binding_lookup_ordinary_opt(f->loc, env, q);
  } catch (const Omb_Binding_BindingError &) {
    found = nullptr;
  }
  // Unlike a plain use in bind_var_use, an unknown name that is called gives no warning here. The
  // handler receives f with its binding still unresolved.
  if (found == nullptr) {
    Omb_Binding_interproc_binding_handler(f->loc, env, f);
    return;
  }
  resolved_t r = *found;
  switch (r->tag) {
    case Omb_Binding_Var_res::tag_value:
      v->b = static_cast<Omb_Binding_Var_res *>(r)->b;
      Omb_Binding_interproc_binding_handler(f->loc, env, f);
      return;
    case Omb_Binding_Struct_res::tag_value: {
      aggrdecl_t ad = static_cast<Omb_Binding_Struct_res *>(r)->ad;
      Omb_Absyn_dexps_t dles = nullptr;
      // Consing puts the newest element first, so the list is reversed afterwards: for S(1, 2) it
      // grows to 2, 1 and is turned back to 1, 2. The null designator list makes each element
      // positional.
      for (auto a = c->args; a; a = a->tl)
        dles = Omb_List_cons<Omb_Absyn_dexp_t>(
            Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(static_cast<list_t<designator_t>>(nullptr), a->hd),
            dles);
      e->r = Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(ad->name, static_cast<types_t>(nullptr), Omb_List_imp_rev(dles), ad);
      return;
    }
    case Omb_Binding_Datatype_res::tag_value: {
      auto *x = static_cast<Omb_Binding_Datatype_res *>(r);
      // A constructor without argument types is reported when called, even as C() with no
      // arguments. The node is still rewritten, so later code sees a datatype expression and not
      // an unbound call.
      if (x->tuf->typs == nullptr) Omb_Warn_err2(e->loc, x->tuf->name, " is a constant, not a function");
      e->r = Omb_Absyn_mk<Omb_Absyn_Datatype_e>(c->args, x->tud, x->tuf);
      return;
    }
    // The cases left are the tags of named and anonymous enums. The call keeps its unresolved
    // callee after the warning.
    default: Omb_Warn_err2(e->loc, q, " is an enum constructor, not a function"); return;
  }
}

void bind_comprehension(bindingenv_t env, exp_t e, Omb_Absyn_Comprehension_e *c) {
  // The bound comes before the scope opens, so it cannot see the index variable. With an outer i
  // and an index also called i, an i in the bound means the outer one.
  Omb_Binding_resolve_exp(env, c->bound);
  // The index variable is a local of the body, also at top level.
  Omb_Binding_block_scope scope(env);
  // Must come before the body is bound, or uses of the index there would find an outer variable or
  // nothing.
  Omb_Binding_resolve_and_add_vardecl(e->loc, env, c->vd);
  Omb_Binding_resolve_exp(env, c->body);
}

// The visit of an initializer goes through its elements only; the index
// expressions of its designators are bound here.
bool bind_designators(bindingenv_t env, Omb_Absyn_dexps_t dles) {
  // Array index designators hold expressions; other kinds of designator are skipped. In { [N] = x
  // } this binds N, and the later visit binds x.
  for (; dles; dles = dles->tl)
    for (list_t<designator_t> ds = dles->hd->f0; ds; ds = ds->tl)
      if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayElement>(ds->hd)) Omb_Binding_resolve_exp(env, a->e);
  // The result is passed on by the callers as their own, so that the walk goes on to the element
  // expressions.
  return true;
}

}  // namespace

// Called for an expression before its parts. It returns false where the parts needed a special
// order or scope and are already done, and true where the walk should continue. Types are bound
// here in both situations.
bool Omb_Binding_resolve_visit_f1(void *envp, exp_t e) {
  auto env = static_cast<bindingenv_t>(envp);
  raw_exp_t r = e->r;
  // Warnings about a type written inside an expression are placed at that expression.
  auto type = [&](type_t t) { Omb_Binding_resolve_type(e->loc, env, t); };
  switch (r->tag) {
    case Omb_Absyn_Var_e::tag_value: bind_var_use(env, e, static_cast<Omb_Absyn_Var_e *>(r)); return false;
    case Omb_Absyn_FnCall_e::tag_value: bind_call(env, e, static_cast<Omb_Absyn_FnCall_e *>(r)); return false;
    case Omb_Absyn_Aggregate_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Aggregate_e *>(r);
      // On success the name as written is replaced by the name in the declaration. On failure the
      // name and x->ad stay unchanged, and the elements are still bound so that their own errors
      // are reported.
      try {
        aggrdecl_t ad = Omb_Binding_resolve_lookup(e->loc, env->ns, x->name, Omb_Binding_lookup_aggrdecl);
        x->ad = ad;
        x->name = ad->name;
      } catch (const Omb_Binding_BindingError &) {
        Omb_Warn_err2(e->loc, "unbound struct/union name ", x->name);
      }
      return bind_designators(env, x->dles);
    }
    case Omb_Absyn_Array_e::tag_value: return bind_designators(env, static_cast<Omb_Absyn_Array_e *>(r)->dles);
    case Omb_Absyn_UnresolvedMem_e::tag_value:
      return bind_designators(env, static_cast<Omb_Absyn_UnresolvedMem_e *>(r)->dles);
    case Omb_Absyn_Comprehension_e::tag_value:
      bind_comprehension(env, e, static_cast<Omb_Absyn_Comprehension_e *>(r));
      // The walk must stop here: the index variable's scope has already closed, and a second pass
      // over the body would not find it.
      return false;
    case Omb_Absyn_Instantiate_e::tag_value:
      for (auto ts = static_cast<Omb_Absyn_Instantiate_e *>(r)->ts; ts; ts = ts->tl) type(ts->hd);
      return true;
    case Omb_Absyn_Cast_e::tag_value: type(static_cast<Omb_Absyn_Cast_e *>(r)->t); return true;
    case Omb_Absyn_Sizeoftype_e::tag_value: type(static_cast<Omb_Absyn_Sizeoftype_e *>(r)->t); return true;
    case Omb_Absyn_Offsetof_e::tag_value: type(static_cast<Omb_Absyn_Offsetof_e *>(r)->t); return true;
    case Omb_Absyn_Valueof_e::tag_value: type(static_cast<Omb_Absyn_Valueof_e *>(r)->t); return true;
    case Omb_Absyn_AnonEnum_e::tag_value: type(static_cast<Omb_Absyn_AnonEnum_e *>(r)->t); return true;
    case Omb_Absyn_CompoundLit_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_CompoundLit_e *>(r);
      type(x->info->f2);
      return bind_designators(env, x->dles);
    }
    case Omb_Absyn_ComprehensionNoinit_e::tag_value:
      type(static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r)->t);
      return true;
    case Omb_Absyn_AnonStruct_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_AnonStruct_e *>(r);
      // The type of an anonymous struct literal may be absent; then there are just the elements to
      // bind.
      if (x->t != nullptr) type(x->t);
      return bind_designators(env, x->dles);
    }
    case Omb_Absyn_Malloc_e::tag_value:
      // The element type sits in a cell that may be null, when the allocation names no type. The
      // remaining operands are left to the walk.
      if (auto *cell = static_cast<Omb_Absyn_Malloc_e *>(r)->mi.elt_type) type(cell->v);
      return true;
    default: return true;
  }
}

// Handles the statements that bring names into scope. Their parts are bound here in order, and
// false keeps the walk from binding them again outside that scope.
bool Omb_Binding_resolve_visit_f2(void *envp, stmt_t s) {
  auto env = static_cast<bindingenv_t>(envp);
  raw_stmt_t r = s->r;
  switch (r->tag) {
    case Omb_Absyn_Switch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Switch_s *>(r);
      // The switched expression is bound before the clauses, so it sees none of their pattern
      // variables.
      Omb_Binding_resolve_exp(env, x->e);
      Omb_Binding_resolve_scs(env, x->scs);
      return false;
    }
    case Omb_Absyn_TryCatch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_TryCatch_s *>(r);
      // The body is finished before the handlers are bound, and the handlers are ordinary switch
      // clauses with a pattern, an optional guard and a body.
      Omb_Binding_resolve_stmt(env, x->body);
      Omb_Binding_resolve_scs(env, x->scs);
      return false;
    }
    case Omb_Absyn_Decl_s::tag_value: {
      // The declared names are visible in the rest of the block only.
      auto *x = static_cast<Omb_Absyn_Decl_s *>(r);
      Omb_Binding_block_scope scope(env);
      // The declaration goes first because x->s, the statement that follows it, may use the new
      // names. The scope stays open until both are bound.
      Omb_Binding_resolve_decl(env, x->d);
      Omb_Binding_resolve_stmt(env, x->s);
      return false;
    }
    default: return true;
  }
}

void Omb_Binding_resolve_scs(bindingenv_t env, list_t<switch_clause_t> scs) {
  // Every clause starts from the same scope; its pattern variables are seen
  // by its guard and body only.
  Omb_Binding_block_scope scope(env);
  for (; scs; scs = scs->tl) {
    switch_clause_t c = scs->hd;
    // The pattern must come first, since it adds the variables that the guard and the body look
    // up.
    Omb_Binding_resolve_pat(env, c->pattern);
    if (c->where_clause != nullptr) Omb_Binding_resolve_exp(env, c->where_clause);
    Omb_Binding_resolve_stmt(env, c->body);
    // Drops the variables of this clause before the next one. After "case A(x)", an x in the
    // clause for B(y) means an outer x, if there is one.
    scope.restore();
  }
}

// ---------------------------------------------------------------------------
// Types

void Omb_Binding_resolve_effconstr(seg_t loc, bindingenv_t env, list_t<effconstr_t> ecs) {
  for (; ecs; ecs = ecs->tl) {
    effconstr_t c = ecs->hd;
    if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Single_ec>(c)) {
      Omb_Binding_resolve_type(loc, env, s->t);
    } else if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(c)) {
      Omb_Binding_resolve_type(loc, env, d->t1);
      Omb_Binding_resolve_type(loc, env, d->t2);
    } else {
      // A constraint that is neither Single_ec nor Disjoint_ec is taken to be Subset_ec, so a new
      // kind of constraint needs its own branch before this one.
      auto *u = Omb_Absyn_as<Omb_Absyn_Subset_ec>(c);
      Omb_Binding_resolve_type(loc, env, u->t1);
      Omb_Binding_resolve_type(loc, env, u->t2);
    }
  }
}

// Both halves of a pair are types, and both may contain names to bind.
void Omb_Binding_resolve_qualbnd(seg_t loc, bindingenv_t env, list_t<Omb_Absyn_qualbnd_t> qbs) {
  for (; qbs; qbs = qbs->tl) {
    Omb_Binding_resolve_type(loc, env, qbs->hd->f0);
    Omb_Binding_resolve_type(loc, env, qbs->hd->f1);
  }
}

// The region order has the same list-of-pairs form as the qualifier bounds, so the same loop
// serves.
void Omb_Binding_resolve_rgnpo(seg_t loc, bindingenv_t env, list_t<Omb_Absyn_qualbnd_t> po) {
  Omb_Binding_resolve_qualbnd(loc, env, po);
}

namespace {

void bind_types(seg_t loc, bindingenv_t env, types_t ts) {
  for (; ts; ts = ts->tl) Omb_Binding_resolve_type(loc, env, ts->hd);
}

// Makes two separate lookups, the field as an ordinary name and the datatype in the namespace, and
// then checks that they belong together. The type is rewritten only if both succeed and agree.
void bind_datatype_field_type(seg_t loc, bindingenv_t env, Omb_Absyn_DatatypeFieldCon *con) {
  Omb_Absyn_UnknownDatatypeFieldInfo u = con->info.UnknownDatatypefield;
  Omb_Binding_Datatype_res *found = nullptr;
  list_t<datatypedecl_t> named = nullptr;
  try {
    // A name that exists but is not a datatype constructor gives null from the cast, and so counts
    // as not found.
    if (resolved_t *r = Omb_Binding_lookup_ordinary_opt(loc, env, u.field_name))
      found = Omb_Absyn_dyn<Omb_Binding_Datatype_res>(*r);
    if (found != nullptr) {
      if (auto *n = Omb_Binding_resolve_lookup_opt(loc, env->ns, u.datatype_name, Omb_Binding_probe_datatypedecl))
        named = *n;
      else
        found = nullptr;
    }
  } catch (const Omb_Binding_BindingError &) {
    found = nullptr;
  }
  if (found == nullptr || named == nullptr) {
    Omb_Warn_err2(loc, u.field_name, " is not a datatype field");
    return;
  }
  datatypedecl_t n = named->hd;
  // The field name alone decides which constructor is found. If T and U both have a constructor A
  // and the lookup gives the one of U, then T.A fails here: U differs from T, a warning is given
  // and the type keeps its old information.
  if (Omb_Absyn_qvar_cmp(found->tud->name, n->name) != 0) {
    Omb_Warn_err2(loc, found->tuf->name, " is a variant of ", n->name, " not ", found->tud->name,
                  " (shadowing not yet implemented properly)");
    return;
  }
  // The information stays in its unknown form, but now with the names taken from the declarations
  // rather than those written in the source.
  con->info = Omb_Absyn_UnknownDatatypefield(found->tud->name, found->tuf->name, u.is_extensible);
}

void bind_aggr_type(seg_t loc, bindingenv_t env, Omb_Absyn_AggrCon *con) {
  Omb_Absyn_UnknownAggrInfo u = con->info.UnknownAggr;
  aggrdecl_t ad;
  try {
    ad = Omb_Binding_resolve_lookup(loc, env->ns, u.name, Omb_Binding_lookup_aggrdecl);
  } catch (const Omb_Binding_BindingError &) {
    // Used before, or without, its declaration: a name of the current namespace.
    Omb_Binding_absolutize_topdecl(loc, env, u.name, Omb_Absyn_Public);
    return;
  }
  // A mismatch is reported without stopping, so the name below is still replaced by the declared
  // one.
  if (ad->kind != u.kind) Omb_Warn_err2(loc, "struct vs. union mismatch with earlier declaration");
  // The tagged property can be compared only for a union whose use states it and whose declaration
  // already has a body. A null u.tagged means that the use says nothing about it.
  if (u.kind == Omb_Absyn_UnionA && u.tagged != nullptr && ad->impl != nullptr && ad->impl->tagged != u.tagged->v)
    Omb_Warn_err2(loc, "@tagged mismatch with earlier declaration");
  // Kind and tagged are kept as the use wrote them; just the name comes from the declaration.
  con->info = Omb_Absyn_UnknownAggr(u.kind, ad->name, u.tagged);
}

// Binds the type arguments and then the constructor's own name, if it has one that is still
// unknown. Changes are made inside the constructor object, so t itself keeps its identity.
void bind_app_type(seg_t loc, bindingenv_t env, type_t t, Omb_Absyn_AppType *a) {
  tycon_t con = a->con;
  switch (con->tag) {
    case Omb_Absyn_DatatypeCon::tag_value: {
      auto *c = static_cast<Omb_Absyn_DatatypeCon *>(con);
      bind_types(loc, env, a->args);
      if (c->info.tag != Omb_Absyn_UnknownDatatype_tag) return;
      // A reference, not a copy: assigning u.name changes the type in place.
      Omb_Absyn_UnknownDatatypeInfo &u = c->info.UnknownDatatype;
      try {
        u.name = Omb_Binding_resolve_lookup(loc, env->ns, u.name, Omb_Binding_lookup_datatypedecl)->hd->name;
      } catch (const Omb_Binding_BindingError &) {
        Omb_Binding_absolutize_topdecl(loc, env, u.name, Omb_Absyn_Public);
      }
      return;
    }
    case Omb_Absyn_DatatypeFieldCon::tag_value: {
      auto *c = static_cast<Omb_Absyn_DatatypeFieldCon *>(con);
      bind_types(loc, env, a->args);
      if (c->info.tag == Omb_Absyn_UnknownDatatypefield_tag) bind_datatype_field_type(loc, env, c);
      return;
    }
    case Omb_Absyn_AggrCon::tag_value: {
      auto *c = static_cast<Omb_Absyn_AggrCon *>(con);
      bind_types(loc, env, a->args);
      if (c->info.tag == Omb_Absyn_UnknownAggr_tag) bind_aggr_type(loc, env, c);
      return;
    }
    case Omb_Absyn_EnumCon::tag_value: {
      auto *c = static_cast<Omb_Absyn_EnumCon *>(con);
      // With a declaration attached, the name needs no lookup.
      if (c->decl != nullptr) return;
      try {
        c->name = Omb_Binding_resolve_lookup(loc, env->ns, c->name, Omb_Binding_lookup_enumdecl)->name;
      } catch (const Omb_Binding_BindingError &) {
        // As with structs, an enum may be used before it is declared, so failure here is no error
        // and the name is placed in the current namespace.
        Omb_Binding_absolutize_topdecl(loc, env, c->name, Omb_Absyn_Public);
      }
      return;
    }
    case Omb_Absyn_AnonEnumCon::tag_value: {
      // The tags go into the current namespace wherever the type occurs.
      renv_t r = Omb_Binding_get_ns_data(env->ns, Omb_Absyn_Abs_n(env->ns->curr_ns, false));
      for (auto fs = static_cast<Omb_Absyn_AnonEnumCon *>(con)->fields; fs; fs = fs->tl) {
        // A tag's value is bound before its own name is entered but after the earlier tags. In
        // enum { A = 1, B = A + 1 }, A is already entered when the value of B is bound.
        if (fs->hd->tag != nullptr) Omb_Binding_resolve_exp(env, fs->hd->tag);
        // The entry keeps the type t together with the field, because bind_var_use and
        // bind_unknown_id need both to build their enum nodes.
        Omb_Binding_enter_ordinary(env, r, fs->hd->name->name, Omb_Absyn_mk<Omb_Binding_AnonEnum_res>(t, fs->hd));
      }
      return;
    }
    default: bind_types(loc, env, a->args); return;
  }
}

void bind_fn_type(seg_t loc, bindingenv_t env, fn_info_t *i) {
  // New parameter declarations every time the type is bound.
  list_t<vardecl_t> vds = Omb_Binding_get_fun_vardecls(false, loc, env, i->args, i->vararg_info);
  i->arg_vardecls = vds;
  // The parameters are added in front of a saved position, and putting that position back at the
  // end makes them disappear from the surrounding code.
  Omb_Binding_local_cell_t outer = env->local_vars;
  Omb_Binding_open_function_scope(env);
  Omb_Binding_enter_params(env, vds);
  // Runs while the parameters are in scope, so that the other parts of the function type can
  // mention them.
  Omb_Binding_resolve_function_stuff(loc, env, i);
  env->local_vars = outer;
}

// Wraps the type declaration in an ordinary declaration so that Omb_Binding_resolve_decl can do
// the work, with the same rules as for a declaration written on its own.
void bind_type_decl(bindingenv_t env, type_decl_t td) {
  raw_decl_t d;
  switch (td->r->tag) {
    case Omb_Absyn_Aggr_td::tag_value:
      d = Omb_Absyn_mk<Omb_Absyn_Aggr_d>(static_cast<Omb_Absyn_Aggr_td *>(td->r)->ad);
      break;
    case Omb_Absyn_Enum_td::tag_value:
      d = Omb_Absyn_mk<Omb_Absyn_Enum_d>(static_cast<Omb_Absyn_Enum_td *>(td->r)->ed);
      break;
    default: d = Omb_Absyn_mk<Omb_Absyn_Datatype_d>(Omb_Absyn_as<Omb_Absyn_Datatype_td>(td->r)->tud); break;
  }
  // A type declared inside a type is a declaration of the namespace, even in a function.
  Omb_Binding_local_cell_t saved = env->local_vars;
  env->local_vars = nullptr;
  Omb_Binding_resolve_decl(env, Omb_Absyn_new_decl(d, td->loc));
  // The locals come back afterwards, or the rest of the function would no longer see its
  // variables.
  env->local_vars = saved;
}

}  // namespace

// Walks a type and updates names in place. Types and expressions call each other: array sizes,
// valueof and typeof lead into Omb_Binding_resolve_exp, and casts and sizeof lead back here.
void Omb_Binding_resolve_type(seg_t loc, bindingenv_t env, type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: bind_app_type(loc, env, t, static_cast<Omb_Absyn_AppType *>(t)); return;
    case Omb_Absyn_Evar::tag_value:
      // An Evar with a null ref stands for no other type yet, so there is nothing to bind.
      if (type_t s = static_cast<Omb_Absyn_Evar *>(t)->ref) Omb_Binding_resolve_type(loc, env, s);
      return;
    case Omb_Absyn_VarType::tag_value: return;
    case Omb_Absyn_Cvar::tag_value:
      // With the flag set, the variable is registered with the solver and its ref is not followed.
      // Otherwise it is treated like an Evar.
      if (Omb_Flags_resolve) {
        Omb_SolverIf_register_toplevel_cvar(t);
      } else if (type_t s = static_cast<Omb_Absyn_Cvar *>(t)->ref) {
        Omb_Binding_resolve_type(loc, env, s);
      }
      return;
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      Omb_Binding_resolve_type(loc, env, p->elt_type);
      Omb_Binding_resolve_type(loc, env, p->rgn);
      Omb_Binding_resolve_type(loc, env, p->bounds);
      return;
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      Omb_Binding_resolve_type(loc, env, a->elt_type);
      // The size may be missing, as in int a[]. When present it is an expression and may use
      // constants or variables in scope.
      if (a->num_elts != nullptr) Omb_Binding_resolve_exp(env, a->num_elts);
      return;
    }
    // The address is passed because binding stores the new parameter declarations in the type
    // itself.
    case Omb_Absyn_FnType::tag_value: bind_fn_type(loc, env, &static_cast<Omb_Absyn_FnType *>(t)->i); return;
    case Omb_Absyn_AnonAggrType::tag_value:
      Omb_Binding_resolve_aggrfields(loc, env, static_cast<Omb_Absyn_AnonAggrType *>(t)->fields);
      return;
    case Omb_Absyn_TypedefType::tag_value: {
      auto *x = static_cast<Omb_Absyn_TypedefType *>(t);
      bind_types(loc, env, x->args);
      try {
        // A typedef must be known by the time it is used. Unlike a struct or enum name, a missing
        // one is reported and is not placed in the current namespace.
        x->name = Omb_Binding_resolve_lookup(loc, env->ns, x->name, Omb_Binding_lookup_typedefdecl)->name;
      } catch (const Omb_Binding_BindingError &) {
        Omb_Warn_err2(loc, "unbound typdef name ", x->name);
      }
      return;
    }
    case Omb_Absyn_ValueofType::tag_value:
      Omb_Binding_resolve_exp(env, static_cast<Omb_Absyn_ValueofType *>(t)->e);
      return;
    case Omb_Absyn_TypeofType::tag_value:
      Omb_Binding_resolve_exp(env, static_cast<Omb_Absyn_TypeofType *>(t)->e);
      return;
    case Omb_Absyn_TypeDeclType::tag_value: bind_type_decl(env, static_cast<Omb_Absyn_TypeDeclType *>(t)->decl); return;
    default: Omb_Absyn_bad_variant(t->tag, -1);
  }
}

// ---------------------------------------------------------------------------
// Patterns

namespace {

// The node is new but its content is one shared constant, so a wildcard must be changed by
// replacing p->r, not by writing through it.
pat_t wild_pat() { return Omb_Absyn_new_pat(&Omb_Absyn_Wild_p_val, 0); }

// A name in a pattern that is no constructor is a new variable, hiding any
// variable of that name.
void bind_unknown_id(bindingenv_t env, pat_t p, qvar_t q) {
  resolved_t r = nullptr;
  try {
    if (resolved_t *found = Omb_Binding_lookup_ordinary_opt(p->loc, env, q)) r = *found;
  } catch (const Omb_Binding_BindingError &) {
  }
  // A variable found here falls out of the switch through the default case and is treated like an
  // unknown name, since a pattern declares names and does not compare with existing variables.
  if (r != nullptr) {
    switch (r->tag) {
      case Omb_Binding_Struct_res::tag_value:
        Omb_Warn_err2(p->loc, "struct tag used without arguments in pattern");
        return;
      case Omb_Binding_Datatype_res::tag_value: {
        auto *x = static_cast<Omb_Binding_Datatype_res *>(r);
        p->r = Omb_Absyn_mk<Omb_Absyn_Datatype_p>(x->tud, x->tuf, static_cast<list_t<pat_t>>(nullptr), false);
        return;
      }
      case Omb_Binding_Enum_res::tag_value: {
        auto *x = static_cast<Omb_Binding_Enum_res *>(r);
        p->r = Omb_Absyn_mk<Omb_Absyn_Enum_p>(x->ed, x->ef);
        return;
      }
      case Omb_Binding_AnonEnum_res::tag_value: {
        auto *x = static_cast<Omb_Binding_AnonEnum_res *>(r);
        p->r = Omb_Absyn_mk<Omb_Absyn_AnonEnum_p>(x->t, x->ef);
        return;
      }
      default: break;
    }
  }
  // The pattern gives a name but no type, so the declaration is created with void as its type.
  vardecl_t vd = Omb_Absyn_new_vardecl(0, q, Omb_Absyn_void_type, nullptr, nullptr);
  Omb_Binding_resolve_and_add_vardecl(p->loc, env, vd);
  // A plain name x becomes "x matching anything": the variable with a wildcard below it.
  p->r = Omb_Absyn_mk<Omb_Absyn_Var_p>(vd, wild_pat());
}

void bind_unknown_call(bindingenv_t env, pat_t p, Omb_Absyn_UnknownCall_p *u) {
  // The arguments are bound first, whatever u->name turns out to be. Their variables are then in
  // scope even if the constructor is wrong, and the clause body does not add a warning for each of
  // them.
  for (auto ps = u->ps; ps; ps = ps->tl) Omb_Binding_resolve_pat(env, ps->hd);
  resolved_t r = nullptr;
  try {
    if (resolved_t *found = Omb_Binding_lookup_ordinary_opt(p->loc, env, u->name)) r = *found;
  } catch (const Omb_Binding_BindingError &) {
  }
  // A name that was not found is treated as a variable, so both reach the default case and get the
  // same warning.
  switch (r ? r->tag : Omb_Binding_Var_res::tag_value) {
    case Omb_Binding_Struct_res::tag_value: {
      aggrdecl_t ad = static_cast<Omb_Binding_Struct_res *>(r)->ad;
      list_t<Omb_Absyn_dpat_t> dps = nullptr;
      for (auto ps = u->ps; ps; ps = ps->tl)
        dps = Omb_List_cons<Omb_Absyn_dpat_t>(
            Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(static_cast<list_t<designator_t>>(nullptr), ps->hd),
            dps);
      // The declaration is at hand, so the aggregate type is built as known straight away and
      // needs no later lookup by name.
      type_t t = Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), nullptr);
      p->r = Omb_Absyn_mk<Omb_Absyn_Aggr_p>(t, false, static_cast<list_t<tvar_t>>(nullptr), Omb_List_imp_rev(dps),
                                            u->dots);
      return;
    }
    case Omb_Binding_Datatype_res::tag_value: {
      auto *x = static_cast<Omb_Binding_Datatype_res *>(r);
      p->r = Omb_Absyn_mk<Omb_Absyn_Datatype_p>(x->tud, x->tuf, u->ps, u->dots);
      return;
    }
    case Omb_Binding_Enum_res::tag_value:
    case Omb_Binding_AnonEnum_res::tag_value: Omb_Warn_err2(p->loc, "enum tag used with arguments in pattern"); return;
    default: Omb_Warn_err2(p->loc, u->name, " is not a constructor in pattern"); return;
  }
}

void bind_aggr_pat(bindingenv_t env, pat_t p, Omb_Absyn_Aggr_p *a) {
  // A pattern may come without a type; then just its field patterns are bound.
  if (a->aggr_type != nullptr) {
    type_t t = Omb_Absyn_compress(a->aggr_type);
    // The cast gives null for a type that is not a struct or union by name, and such a type goes
    // through the general type binder.
    if (auto *c = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
      if (c->info.tag == Omb_Absyn_UnknownAggr_tag) {
        qvar_t name = c->info.UnknownAggr.name;
        try {
          aggrdecl_t ad = Omb_Binding_resolve_lookup(p->loc, env->ns, name, Omb_Binding_lookup_aggrdecl);
          // Here the type becomes known, with its declaration attached, whereas bind_aggr_type
          // leaves it unknown and changes the name. That is why an undefined aggregate is an error
          // in a pattern.
          c->info = Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad));
        } catch (const Omb_Binding_BindingError &) {
          Omb_Warn_err2(p->loc, name, " is an undefined aggregate");
        }
      }
    } else {
      Omb_Binding_resolve_type(p->loc, env, t);
    }
  }
  // The field patterns are bound even after an undefined aggregate, so their variables still reach
  // the guard and body.
  for (auto ds = a->dlps; ds; ds = ds->tl) Omb_Binding_resolve_pat(env, ds->hd->f1);
}

}  // namespace

// Binds a pattern and adds its variables to the current scope. It opens no scope itself: the
// caller must do so and close it again, as Omb_Binding_resolve_scs does for each clause.
void Omb_Binding_resolve_pat(bindingenv_t env, pat_t p) {
  raw_pat_t r = p->r;
  switch (r->tag) {
    case Omb_Absyn_UnknownId_p::tag_value:
      bind_unknown_id(env, p, static_cast<Omb_Absyn_UnknownId_p *>(r)->name);
      return;
    case Omb_Absyn_UnknownCall_p::tag_value:
      bind_unknown_call(env, p, static_cast<Omb_Absyn_UnknownCall_p *>(r));
      return;
    case Omb_Absyn_Aggr_p::tag_value: bind_aggr_pat(env, p, static_cast<Omb_Absyn_Aggr_p *>(r)); return;
    case Omb_Absyn_Datatype_p::tag_value:
      for (auto ps = static_cast<Omb_Absyn_Datatype_p *>(r)->ps; ps; ps = ps->tl) Omb_Binding_resolve_pat(env, ps->hd);
      return;
    case Omb_Absyn_Var_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_Var_p *>(r);
      // The inner pattern is bound before the variable is added, so names inside it are looked up
      // without seeing x->vd.
      Omb_Binding_resolve_pat(env, x->p);
      Omb_Binding_resolve_and_add_vardecl(p->loc, env, x->vd);
      return;
    }
    case Omb_Absyn_Reference_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_Reference_p *>(r);
      Omb_Binding_resolve_pat(env, x->p);
      Omb_Binding_resolve_and_add_vardecl(p->loc, env, x->vd);
      return;
    }
    case Omb_Absyn_AliasVar_p::tag_value:
      Omb_Binding_resolve_and_add_vardecl(p->loc, env, static_cast<Omb_Absyn_AliasVar_p *>(r)->vd);
      return;
    case Omb_Absyn_TagInt_p::tag_value:
      Omb_Binding_resolve_and_add_vardecl(p->loc, env, static_cast<Omb_Absyn_TagInt_p *>(r)->vd);
      return;
    case Omb_Absyn_Pointer_p::tag_value: Omb_Binding_resolve_pat(env, static_cast<Omb_Absyn_Pointer_p *>(r)->p); return;
    // An expression inside a pattern is a use, not a declaration: its names must already exist and
    // are looked up in the scope as it stands.
    case Omb_Absyn_Exp_p::tag_value: Omb_Binding_resolve_exp(env, static_cast<Omb_Absyn_Exp_p *>(r)->e); return;
    // The other patterns, such as the wildcard, hold no names to bind.
    default: return;
  }
}
