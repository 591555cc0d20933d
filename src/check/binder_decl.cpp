// Binding of declarations: the pass's entry, the dispatch over declaration kinds, namespaces of declared names, hiding warnings, variables, functions and type declarations.
#include "binder_parts.h"

#include "binder_scope.h"
#include "flags.h"
#include "string.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Entry

namespace {

// Walks the declarations of a program in order, giving each declared name its namespace, binding
// the types and expressions inside it and entering the name in the tables for later uses.
// Omb_Binding_resolve_decl dispatches on the kind of declaration, and the helpers for each kind
// share one environment, whose local_vars is null at top level and otherwise holds the scope in
// force. The usual path is to make the name absolute or local, find the tables of its namespace,
// and then enter it before or after its parts are bound. That last order decides whether a
// declaration can see itself.
bindingenv_t new_env() {
  return Omb_new<BindingEnv>(0, 0, Omb_Binding_mt_nsctxt<renv_t, int>(1, Omb_Binding_mt_renv), nullptr, 0);
}

}  // namespace

void Omb_Binding_bind_program(list_t<decl_t> tds) {
  bindingenv_t env = new_env();
  // The built-in exception datatype comes first, so that exn and its
  // constructors are known in the root namespace before any user declaration.
  Omb_Binding_resolve_decl(env, Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Datatype_d>(Omb_Absyn_exn_tud()), 0));
  Omb_Binding_resolve_decls(env, tds);
}

void Omb_Binding_resolve_all(list_t<decl_t> tds) { Omb_Binding_bind_program(tds); }

// List order matters: each declaration is bound against the tables left by the ones before it.
void Omb_Binding_resolve_decls(bindingenv_t env, list_t<decl_t> tds) {
  for (; tds; tds = tds->tl) Omb_Binding_resolve_decl(env, tds->hd);
}

// ---------------------------------------------------------------------------
// Namespaces of declared names

void Omb_Binding_absolutize_decl(seg_t loc, bindingenv_t env, qvar_t qv, scope_t sc) {
  // An unqualified x becomes Foo::x at top level inside namespace Foo, and a local name inside a
  // function. The flag given to Omb_Absyn_Abs_n is set within an extern "C" block or when the
  // declaration itself has that scope.
  switch (qv->ns.tag) {
    case Omb_Absyn_Rel_n_tag:
      if (qv->ns.path == nullptr) {
        if (Omb_Binding_at_toplevel(env))
          qv->ns = Omb_Absyn_Abs_n(env->ns->curr_ns, env->in_cinclude || sc == Omb_Absyn_ExternC);
        else
          qv->ns = Omb_Absyn_Loc_n;
        return;
      }
      break;
    case Omb_Absyn_Abs_n_tag:
      if (Omb_Binding_at_toplevel(env)) return;
      break;
    case Omb_Absyn_Loc_n_tag: return;
    default: break;
  }
  // Reached by a relative name with a path, such as A::x, and by an absolute name inside a
  // function. The name keeps the namespace it had, so a relative one later gets no tables from
  // Omb_Binding_renv_of_decl.
  Omb_Warn_err2(loc, "qualified names in declarations unimplemented (", qv, ")");
}

void Omb_Binding_absolutize_topdecl(seg_t loc, bindingenv_t env, qvar_t qv, scope_t sc) {
  // Clearing the local scope for the duration of the call makes the name count as top level even
  // inside a function. The saved cell has to go back afterwards, or the enclosing function would
  // lose its locals.
  Omb_Binding_local_cell_t saved = env->local_vars;
  env->local_vars = nullptr;
  Omb_Binding_absolutize_decl(loc, env, qv, sc);
  env->local_vars = saved;
}

// A null result means that the name has no tables to go into. Callers must check for it and leave
// the name unbound, though they still bind the parts of the declaration.
renv_t Omb_Binding_renv_of_decl(seg_t loc, bindingenv_t env, qvar_t q) {
  // A name left relative was reported when it was given its namespace.
  if (q->ns.tag != Omb_Absyn_Abs_n_tag && q->ns.tag != Omb_Absyn_C_n_tag) return nullptr;
  if (renv_t *r = Omb_Dict_lookup_opt(env->ns->ns_data, q->ns.path)) return *r;
  // An absolute name written for a namespace that was never entered.
  Omb_Warn_err2(loc, "namespace ", Omb_str_sepstr(q->ns.path, Omb_lit("::")), " not found");
  return nullptr;
}

// ---------------------------------------------------------------------------
// Hiding warning

void Omb_Binding_check_warn_override(seg_t loc, bindingenv_t env, qvar_t q) {
  resolved_t *found;
  try {
    found = Omb_Binding_lookup_ordinary_opt(loc, env, q);
  } catch (const Omb_Binding_BindingError &) {
    // A failed lookup means there is nothing to hide, and it must not stop the declaration from
    // being bound.
    return;
  }
  if (found == nullptr) return;
  resolved_t r = *found;
  const char *noun = nullptr;
  switch (r->tag) {
    case Omb_Binding_Var_res::tag_value:
      // At top level a variable or function may be declared repeatedly, so finding an earlier one
      // is no reason to warn. Constructors and enum tags are still reported there.
      if (Omb_Binding_at_toplevel(env)) return;
      switch (static_cast<Omb_Binding_Var_res *>(r)->b->tag) {
        case Omb_Absyn_Global_b::tag_value: noun = "global variable"; break;
        case Omb_Absyn_Funname_b::tag_value: noun = "function"; break;
        case Omb_Absyn_Param_b::tag_value: noun = "parameter"; break;
        case Omb_Absyn_Local_b::tag_value: noun = "local variable"; break;
        case Omb_Absyn_Pat_b::tag_value: noun = "pattern variable"; break;
        default: Omb_Warn_impos(Omb_lit("shadowing free variable!"));
      }
      break;
    case Omb_Binding_Struct_res::tag_value: noun = "struct constructor"; break;
    case Omb_Binding_Datatype_res::tag_value: noun = "datatype constructor"; break;
    default: noun = "enum tag"; break;
  }
  Omb_Warn_warn2(loc, "declaration hides ", noun);
}

// ---------------------------------------------------------------------------
// Variables, parameters and function information

void Omb_Binding_resolve_and_add_vardecl(seg_t loc, bindingenv_t env, vardecl_t vd) {
  Omb_Binding_absolutize_decl(loc, env, vd->name, vd->sc);
  Omb_Binding_resolve_type(loc, env, vd->type);
  // This has to run before the name is entered; afterwards the lookup would find the new
  // declaration itself.
  if (Omb_Flags_warn_override) Omb_Binding_check_warn_override(loc, env, vd->name);
  binding_t b;
  // A local goes into the scope in force and a global into the tables of its namespace. Within an
  // override block a top-level variable has its name and type bound but is not entered, so the
  // existing binding stays.
  if (!Omb_Binding_at_toplevel(env)) {
    b = Omb_Absyn_mk<Omb_Absyn_Local_b>(vd);
    Omb_Binding_enter_local(env, vd->name->name, Omb_Binding_var_res(b));
  } else if (!env->in_override) {
    b = Omb_Absyn_mk<Omb_Absyn_Global_b>(vd);
    if (renv_t r = Omb_Binding_renv_of_decl(loc, env, vd->name))
      Omb_Binding_enter_ordinary(env, r, vd->name->name, Omb_Binding_var_res(b));
  }
}

list_t<vardecl_t> Omb_Binding_get_fun_vardecls(bool need_vararg_name, seg_t loc, bindingenv_t,
                                               list_t<Omb_Absyn_funarg_t> args, vararg_info_t vai) {
  // The result keeps one entry per argument, null for an unnamed one, so positions still match
  // args; a named vararg adds one entry at the end. For (int x, int, ...rest) the list is x, null,
  // rest. It is built back to front and reversed on return.
  list_t<vardecl_t> out = nullptr;
  for (; args; args = args->tl) {
    vardecl_t vd = nullptr;
    if (args->hd->f0 != nullptr) {
      vd = Omb_Absyn_new_vardecl(0, Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, args->hd->f0), args->hd->f2, nullptr,
                                 nullptr);
      vd->tq = args->hd->f1;
    }
    out = Omb_List_cons<vardecl_t>(vd, out);
  }
  if (vai != nullptr) {
    if (vai->name != nullptr) {
      // The function sees its variable arguments as a single fat pointer to elements of the
      // declared type, so the parameter gets that pointer type and not vai->type itself.
      type_t t = Omb_Absyn_fatptr_type(vai->type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, vai->tq,
                                       Omb_Absyn_false_type, Omb_Absyn_false_type);
      out = Omb_List_cons<vardecl_t>(
          Omb_Absyn_new_vardecl(0, Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, vai->name), t, nullptr, nullptr), out);
    } else if (need_vararg_name) {
      Omb_Warn_err2(loc, "missing name for vararg");
    }
  }
  return Omb_List_imp_rev(out);
}

// Unnamed arguments, which Omb_Binding_get_fun_vardecls leaves as null, have nothing to enter and
// are skipped.
void Omb_Binding_enter_params(bindingenv_t env, list_t<vardecl_t> vds) {
  for (; vds; vds = vds->tl)
    if (vds->hd != nullptr)
      Omb_Binding_enter_local(env, vds->hd->name->name, Omb_Binding_var_res(Omb_Absyn_mk<Omb_Absyn_Param_b>(vds->hd)));
}

void Omb_Binding_resolve_function_stuff(seg_t loc, bindingenv_t env, fn_info_t *i) {
  // The clauses are bound in whatever scope the caller has set up; bind_fndecl enters the
  // parameters first so that they can be named here. Absent parts are null and are passed over.
  if (i->effect != nullptr) Omb_Binding_resolve_type(loc, env, i->effect);
  Omb_Binding_resolve_type(loc, env, i->ret_type);
  for (auto a = i->args; a; a = a->tl) Omb_Binding_resolve_type(loc, env, a->hd->f2);
  if (i->vararg_info != nullptr) Omb_Binding_resolve_type(loc, env, i->vararg_info->type);
  Omb_Binding_resolve_effconstr(loc, env, i->effconstr);
  Omb_Binding_resolve_qualbnd(loc, env, i->qual_bnd);
  if (i->checks_clause != nullptr) Omb_Binding_resolve_exp(env, i->checks_clause);
  if (i->requires_clause != nullptr) Omb_Binding_resolve_exp(env, i->requires_clause);
  if (i->ensures_clause != nullptr || i->throws_clause != nullptr) {
    // The return value is a local of the post-conditions only.
    Omb_Binding_block_scope scope(env);
    vardecl_t rv = Omb_Absyn_new_vardecl(
        0, Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_new<string_t>(Omb_strdup(Omb_lit("return_value")))),
        i->ret_type, nullptr, nullptr);
    // The declaration reuses ret_type, which was already bound above, so its type needs no second
    // pass. Both clauses refer to this same declaration, and return_value is left untouched when
    // the function has neither clause.
    i->return_value = rv;
    Omb_Binding_enter_local(env, rv->name->name, Omb_Binding_var_res(Omb_Absyn_mk<Omb_Absyn_Local_b>(rv)));
    if (i->ensures_clause != nullptr) Omb_Binding_resolve_exp(env, i->ensures_clause);
    if (i->throws_clause != nullptr) Omb_Binding_resolve_exp(env, i->throws_clause);
  }
}

void Omb_Binding_resolve_aggrfields(seg_t loc, bindingenv_t env, list_t<aggrfield_t> fs) {
  for (; fs; fs = fs->tl) {
    aggrfield_t f = fs->hd;
    // Field names are not entered in any table here; only the types and the optional width and
    // requires expressions are bound.
    Omb_Binding_resolve_type(loc, env, f->type);
    if (f->width != nullptr) Omb_Binding_resolve_exp(env, f->width);
    if (f->requires_clause != nullptr) Omb_Binding_resolve_exp(env, f->requires_clause);
  }
}

// ---------------------------------------------------------------------------
// Declarations by kind

namespace {

void bind_fndecl(seg_t loc, bindingenv_t env, fndecl_t fd) {
  // The error does not end the work: the function is still bound, so that problems inside it are
  // reported too.
  if (env->in_override) Omb_Warn_err2(loc, "Function declaration not permitted within ombrane_override block");
  Omb_Binding_absolutize_decl(loc, env, fd->name, fd->sc);
  list_t<vardecl_t> vds = Omb_Binding_get_fun_vardecls(true, loc, env, fd->i.args, fd->i.vararg_info);
  fd->i.arg_vardecls = vds;
  // Two lists are kept: arg_vardecls with nulls in the places of unnamed arguments, and
  // param_vardecls with the named ones only. For f(int x, int) they are x, null and just x.
  list_t<vardecl_t> named = Omb_List_filter([](vardecl_t vd) { return vd != nullptr; }, vds);
  fd->param_vardecls = Omb_new<Omb_Core_Opt<list_t<vardecl_t>>>(named);
  if (Omb_Flags_warn_override) Omb_Binding_check_warn_override(loc, env, fd->name);
  // Saved before the function scope opens, because local_vars is not null from then on. A null
  // outer later tells a top-level function from a nested one.
  Omb_Binding_local_cell_t outer = env->local_vars;
  Omb_Binding_open_function_scope(env);
  Omb_Binding_enter_params(env, named);
  Omb_Binding_resolve_function_stuff(loc, env, &fd->i);
  // The name is known from here on: in the body (recursion) but not in the clauses.
  resolved_t self = Omb_Binding_var_res(Omb_Absyn_mk<Omb_Absyn_Funname_b>(fd));
  if (outer != nullptr) {
    // The name of a nested function goes to two places: the enclosing scope, for the statements
    // that follow it, and the function's own scope, for calls within the body. The dictionaries
    // are persistent, so an entry in one does not show up in the other.
    outer->v = Omb_Dict_insert(outer->v, fd->name->name, self);
    Omb_Binding_enter_local(env, fd->name->name, self);
  } else if (renv_t r = Omb_Binding_renv_of_decl(loc, env, fd->name)) {
    Omb_Binding_enter_ordinary(env, r, fd->name->name, self);
  }
  // Inside an extern "C" block the body is left unbound; only the signature and the clauses have
  // been processed.
  if (!env->in_cinclude) Omb_Binding_resolve_stmt(env, fd->body);
  // Putting the outer cell back drops the parameters and all other locals of the function.
  env->local_vars = outer;
}

// A true result means the error has been reported, and the caller must return without touching the
// declaration.
bool refuse_nested(seg_t loc, bindingenv_t env) {
  if (Omb_Binding_at_toplevel(env)) return false;
  Omb_Warn_err2(loc, "nested type definitions are not yet supported");
  return true;
}

void bind_aggrdecl(seg_t loc, bindingenv_t env, aggrdecl_t ad) {
  if (refuse_nested(loc, env)) return;
  Omb_Binding_absolutize_decl(loc, env, ad->name, ad->sc);
  renv_t r = Omb_Binding_renv_of_decl(loc, env, ad->name);
  // Without tables the name stays unbound, but the fields below are still bound. A declaration
  // with a body gets past the membership test and replaces an earlier forward one, so struct S;
  // followed by struct S { ... } leaves the second in the table.
  if (r != nullptr) {
    // A forward or abstract redeclaration changes nothing.
    if (Omb_Dict_member(r->aggrdecls, ad->name->name) && ad->impl == nullptr) return;
    // Entered before the fields are bound, so that they can name the type itself.
    if (!env->in_override) {
      r->aggrdecls = Omb_Dict_imp_insert(r->aggrdecls, ad->name->name, ad);
      // The name is also entered among the ordinary names, where an expression finds it as a
      // constructor.
      Omb_Binding_enter_ordinary(env, r, ad->name->name, Omb_Absyn_mk<Omb_Binding_Struct_res>(ad));
    }
  }
  if (ad->impl != nullptr) {
    Omb_Binding_resolve_effconstr(loc, env, ad->impl->effconstr);
    Omb_Binding_resolve_qualbnd(loc, env, ad->impl->qual_bnd);
    Omb_Binding_resolve_aggrfields(loc, env, ad->impl->fields);
  }
}

void bind_enumdecl(seg_t loc, bindingenv_t env, enumdecl_t ed) {
  if (refuse_nested(loc, env)) return;
  Omb_Binding_absolutize_decl(loc, env, ed->name, ed->sc);
  renv_t r = Omb_Binding_renv_of_decl(loc, env, ed->name);
  if (r != nullptr) {
    // A redeclaration without fields leaves the known enum in place, so its tags are not lost.
    if (Omb_Dict_member(r->enumdecls, ed->name->name) && ed->fields == nullptr) return;
    if (!env->in_override) r->enumdecls = Omb_Dict_imp_insert(r->enumdecls, ed->name->name, ed);
  }
  if (ed->fields == nullptr) return;
  for (auto fs = ed->fields->v; fs; fs = fs->tl) {
    enumfield_t f = fs->hd;
    Omb_Binding_absolutize_decl(f->loc, env, f->name, ed->sc);
    // The value is bound before its own tag is entered, but after the earlier ones. In enum E { A
    // = 1, B = A + 1 } the value of B can therefore name A, but not B.
    if (f->tag != nullptr) Omb_Binding_resolve_exp(env, f->tag);
    if (r != nullptr && !env->in_override)
      Omb_Binding_enter_ordinary(env, r, f->name->name, Omb_Absyn_mk<Omb_Binding_Enum_res>(ed, f));
  }
}

void bind_typedefdecl(seg_t loc, bindingenv_t env, typedefdecl_t td) {
  if (refuse_nested(loc, env)) return;
  // A typedef carries only an extern_c flag, so the flag is turned into the scope that
  // Omb_Binding_absolutize_decl expects.
  Omb_Binding_absolutize_decl(loc, env, td->name, td->extern_c ? Omb_Absyn_ExternC : Omb_Absyn_Public);
  renv_t r = Omb_Binding_renv_of_decl(loc, env, td->name);
  // The definition is bound first: a typedef cannot name itself.
  if (td->defn != nullptr) Omb_Binding_resolve_type(loc, env, td->defn);
  if (r != nullptr && !env->in_override) r->typedefs = Omb_Dict_imp_insert(r->typedefs, td->name->name, td);
}

void bind_datatypedecl(seg_t loc, bindingenv_t env, datatypedecl_t tud) {
  list_t<datatypedecl_t> earlier = nullptr;
  try {
    // The lookup follows the usual namespace rules, so an extension may name a datatype declared
    // elsewhere. A failed lookup leaves earlier null, and the declaration is then treated as a new
    // datatype.
    if (auto *e = Omb_Binding_resolve_lookup_opt(loc, env->ns, tud->name, Omb_Binding_probe_datatypedecl)) earlier = *e;
  } catch (const Omb_Binding_BindingError &) {
  }
  if (earlier != nullptr && earlier->hd->is_extensible) {
    // An extension joins the namespace of the datatype it extends.
    tud->name = earlier->hd->name;
    // Only the head of the list is tested for extensibility. Marking the extension, which becomes
    // the new head, lets the next extension be recognized as well.
    tud->is_extensible = true;
    renv_t r = Omb_Binding_get_ns_data(env->ns, tud->name->ns);
    // The new part goes in front of the earlier ones: after a datatype and two extensions the list
    // is second extension, first extension, original.
    r->datatypedecls =
        Omb_Dict_imp_insert(r->datatypedecls, tud->name->name, Omb_List_cons<datatypedecl_t>(tud, earlier));
  } else {
    Omb_Binding_absolutize_topdecl(loc, env, tud->name, tud->sc);
    renv_t r = Omb_Binding_renv_of_decl(loc, env, tud->name);
    if (r == nullptr) {
      // The name stays unbound; the constructors' types are still bound.
      if (tud->fields != nullptr)
        for (auto fs = tud->fields->v; fs; fs = fs->tl)
          for (auto ts = fs->hd->typs; ts; ts = ts->tl) Omb_Binding_resolve_type(loc, env, ts->hd->f1);
      return;
    }
    // A bare redeclaration of a known name changes nothing. Otherwise the entry becomes a list of
    // one, so a definition takes the place of an earlier forward declaration instead of joining
    // it.
    if (!(Omb_Dict_member(r->datatypedecls, tud->name->name) && tud->fields == nullptr))
      r->datatypedecls =
          Omb_Dict_imp_insert(r->datatypedecls, tud->name->name, Omb_List_cons<datatypedecl_t>(tud, nullptr));
  }
  if (tud->fields == nullptr) return;
  for (auto fs = tud->fields->v; fs; fs = fs->tl) {
    datatypefield_t f = fs->hd;
    for (auto ts = f->typs; ts; ts = ts->tl) Omb_Binding_resolve_type(loc, env, ts->hd->f1);
    switch (f->name->ns.tag) {
      case Omb_Absyn_Rel_n_tag:
        if (f->name->ns.path != nullptr) {
          Omb_Warn_err2(f->loc, "qualified datatype field declarations not allowed");
          return;
        }
        // A constructor of an extensible datatype belongs to the namespace where it is written,
        // while one of a closed datatype shares the namespace of its type. If namespace Foo
        // extends a datatype of the root namespace with constructor Bad, the constructor is
        // Foo::Bad although the type keeps its own name.
        f->name->ns = tud->is_extensible ? Omb_Absyn_Abs_n(env->ns->curr_ns, false) : tud->name->ns;
        break;
      case Omb_Absyn_Abs_n_tag: break;
      default: Omb_Warn_impos(Omb_lit("datatype field Loc_n or C_n"));
    }
    if (renv_t r = Omb_Binding_renv_of_decl(f->loc, env, f->name))
      Omb_Binding_enter_ordinary(env, r, f->name->name, Omb_Absyn_mk<Omb_Binding_Datatype_res>(tud, f));
  }
}

}  // namespace

void Omb_Binding_resolve_decl(bindingenv_t env, decl_t d) {
  seg_t loc = d->loc;
  raw_decl_t r = d->r;
  switch (r->tag) {
    case Omb_Absyn_Var_d::tag_value: {
      vardecl_t vd = static_cast<Omb_Absyn_Var_d *>(r)->vd;
      // Entered before its initializer is bound: the initializer sees the variable.
      Omb_Binding_resolve_and_add_vardecl(loc, env, vd);
      // Initializers inside an extern "C" block are left unbound, just as function bodies are.
      if (vd->initializer != nullptr && !env->in_cinclude) Omb_Binding_resolve_exp(env, vd->initializer);
      return;
    }
    case Omb_Absyn_Fn_d::tag_value: bind_fndecl(loc, env, static_cast<Omb_Absyn_Fn_d *>(r)->fd); return;
    case Omb_Absyn_Let_d::tag_value: {
      auto *x = static_cast<Omb_Absyn_Let_d *>(r);
      if (Omb_Binding_at_toplevel(env)) {
        Omb_Warn_err2(loc, "let not allowed at top-level");
        return;
      }
      // The expression comes before the pattern, so that the new variables are not visible in it:
      // in let x = x + 1 the x on the right is an earlier one.
      Omb_Binding_resolve_exp(env, x->e);
      Omb_Binding_resolve_pat(env, x->p);
      return;
    }
    case Omb_Absyn_Letv_d::tag_value:
      for (auto vds = static_cast<Omb_Absyn_Letv_d *>(r)->vds; vds; vds = vds->tl)
        Omb_Binding_resolve_and_add_vardecl(loc, env, vds->hd);
      return;
    case Omb_Absyn_Region_d::tag_value: {
      auto *x = static_cast<Omb_Absyn_Region_d *>(r);
      // The opening expression is bound before the region's variable is entered, and so cannot
      // refer to it.
      if (x->open_exp != nullptr) Omb_Binding_resolve_exp(env, x->open_exp);
      Omb_Binding_resolve_and_add_vardecl(loc, env, x->vd);
      return;
    }
    case Omb_Absyn_Aggr_d::tag_value: bind_aggrdecl(loc, env, static_cast<Omb_Absyn_Aggr_d *>(r)->ad); return;
    case Omb_Absyn_Datatype_d::tag_value:
      bind_datatypedecl(loc, env, static_cast<Omb_Absyn_Datatype_d *>(r)->tud);
      return;
    case Omb_Absyn_Enum_d::tag_value: bind_enumdecl(loc, env, static_cast<Omb_Absyn_Enum_d *>(r)->ed); return;
    case Omb_Absyn_Typedef_d::tag_value: bind_typedefdecl(loc, env, static_cast<Omb_Absyn_Typedef_d *>(r)->td); return;
    case Omb_Absyn_Namespace_d::tag_value:
    case Omb_Absyn_Using_d::tag_value:
    case Omb_Absyn_ExternC_d::tag_value:
    case Omb_Absyn_ExternCinclude_d::tag_value: Omb_Binding_resolve_block_decl(env, d); return;
    default: return;  // the porting and sarquel switches
  }
}
