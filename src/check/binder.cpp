// Binding environment: the per-namespace tables, the lookups of ordinary names and the local scope.
#include "binder_parts.h"

#include "printf.h"
#include "string.h"

renv_t Omb_Binding_mt_renv(int) {
  return Omb_new<Renv>(
      Omb_Dict_empty<var_t, aggrdecl_t>(Omb_strptrcmp), Omb_Dict_empty<var_t, list_t<datatypedecl_t>>(Omb_strptrcmp),
      Omb_Dict_empty<var_t, enumdecl_t>(Omb_strptrcmp), Omb_Dict_empty<var_t, typedefdecl_t>(Omb_strptrcmp),
      Omb_Dict_empty<var_t, resolved_t>(Omb_strptrcmp));
}

aggrdecl_t Omb_Binding_lookup_aggrdecl(renv_t r, var_t v) { return Omb_Dict_lookup(r->aggrdecls, v); }
list_t<datatypedecl_t> Omb_Binding_lookup_datatypedecl(renv_t r, var_t v) {
  return Omb_Dict_lookup(r->datatypedecls, v);
}
enumdecl_t Omb_Binding_lookup_enumdecl(renv_t r, var_t v) { return Omb_Dict_lookup(r->enumdecls, v); }
typedefdecl_t Omb_Binding_lookup_typedefdecl(renv_t r, var_t v) { return Omb_Dict_lookup(r->typedefs, v); }
resolved_t Omb_Binding_lookup_ordinary_global(renv_t r, var_t v) { return Omb_Dict_lookup(r->ordinaries, v); }
list_t<datatypedecl_t> *Omb_Binding_probe_datatypedecl(renv_t r, var_t v) {
  return Omb_Dict_lookup_opt(r->datatypedecls, v);
}
resolved_t *Omb_Binding_probe_ordinary_global(renv_t r, var_t v) { return Omb_Dict_lookup_opt(r->ordinaries, v); }

bool Omb_Binding_at_toplevel(bindingenv_t env) { return env->local_vars == nullptr; }
bool Omb_Binding_in_cinclude(bindingenv_t env) { return env->in_cinclude != 0; }

resolved_t *Omb_Binding_lookup_ordinary_opt(seg_t loc, bindingenv_t env, qvar_t q) {
  switch (q->ns.tag) {
    case Omb_Absyn_Loc_n_tag:
      // A local name is never looked up among the globals.
      if (Omb_Binding_at_toplevel(env)) return nullptr;
      return Omb_Dict_lookup_opt(env->local_vars->v, q->name);
    case Omb_Absyn_Rel_n_tag:
      if (q->ns.path == nullptr && !Omb_Binding_at_toplevel(env)) {
        if (resolved_t *r = Omb_Dict_lookup_opt(env->local_vars->v, q->name)) return r;
      }
      break;
    default: break;
  }
  return Omb_Binding_resolve_lookup_opt(loc, env->ns, q, Omb_Binding_probe_ordinary_global);
}

resolved_t Omb_Binding_lookup_ordinary(seg_t loc, bindingenv_t env, qvar_t q) {
  if (resolved_t *r = Omb_Binding_lookup_ordinary_opt(loc, env, q)) return *r;
  throw Omb_Binding_BindingError();
}

void Omb_Binding_dump_local_entry(var_t v) { Omb_printf(Omb_lit("%s resolved\n"), Omb_String_pa(*v)); }

void Omb_Binding_dump_local_dict(bindingenv_t env) {
  if (env->local_vars == nullptr) throw Omb_Null_Exception();
  Omb_Dict_iter([](var_t v, resolved_t) { Omb_Binding_dump_local_entry(v); }, env->local_vars->v);
}
