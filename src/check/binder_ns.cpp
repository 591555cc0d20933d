// Binding of namespaces and C-interface blocks: namespace and using blocks move the namespace context; extern "C include" blocks keep visible only what they export.
#include "binder_parts.h"

#include "binder_scope.h"
#include "list.h"
#include "printf.h"
#include "warn.h"

// Resolves the declarations nested in block declarations, changing the environment around them and
// putting it back afterwards. An extern "C include" block first binds its contents into the tables
// of the current namespace, then replaces the ordinary names with those from before the block plus
// the exported ones. Explicit exports are looked up one by one; for a wildcard, this callback gets
// each entry of the dictionary difference and extends both the result and the block's export list.
void Omb_Binding_export_all_symbols(Omb_Binding_ExportAllClosure *c, var_t name, resolved_t r) {
  seg_t wloc = c->hides->f0;
  switch (r->tag) {
    case Omb_Binding_Var_res::tag_value: {
      qvar_t q = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(nullptr), name);
      // The hide list is matched before q goes to absolutize_decl, so it is compared with the name
      // in relative form.
      if (Omb_List_mem(Omb_Absyn_qvar_cmp, c->hides->f1, q)) return;
      Omb_Binding_absolutize_decl(wloc, c->env, q, Omb_Absyn_ExternC);
      *c->exports =
          Omb_List_cons<Omb_Absyn_export_t>(Omb_new<Omb_Core_triple<seg_t, qvar_t, bool>>(wloc, q, false), *c->exports);
      *c->result = Omb_Dict_insert(*c->result, name, r);
      return;
    }
    case Omb_Binding_Struct_res::tag_value:
    // These enter the result without a look at the hide list and without an entry in the export
    // list.
    case Omb_Binding_Enum_res::tag_value: *c->result = Omb_Dict_insert(*c->result, name, r); return;
    case Omb_Binding_AnonEnum_res::tag_value: return;
    default: Omb_Warn_err(wloc, Omb_lit("Unexpected binding from extern C Include")); return;
  }
}

namespace {

void bind_extern_c_include(bindingenv_t env, decl_t d, Omb_Absyn_ExternCinclude_d *x) {
  for (auto ex = x->exports; ex; ex = ex->tl)
    Omb_Binding_absolutize_decl(ex->hd->f0, env, ex->hd->f1, Omb_Absyn_ExternC);
  if (!Omb_Binding_at_toplevel(env)) {
    Omb_Warn_err2(d->loc, "extern \"C include\" not at toplevel");
    return;
  }
  renv_t renv = Omb_Binding_get_ns_data(env->ns, Omb_Absyn_Abs_n(env->ns->curr_ns, false));
  // The accessor first enters bindings still pending in the index, so the snapshot holds
  // everything bound before the block.
  Omb_Binding_local_dict_t old_ordinaries = Omb_Binding_ordinaries(renv);
  int saved_cinclude = env->in_cinclude;
  env->in_cinclude = 1;
  // While this is nonzero, ordinary names are added by a non-destructive insert. An insert in
  // place would also change old_ordinaries, and the names of the block could no longer be told
  // apart or dropped.
  ++env->in_include_block;
  Omb_Binding_resolve_decls(env, x->decls);
  env->in_override = 1;
  Omb_Binding_resolve_decls(env, x->overrides);
  env->in_override = 0;
  Omb_Binding_local_dict_t new_ordinaries = Omb_Binding_ordinaries(renv);
  Omb_Binding_local_dict_t result = old_ordinaries;
  // A hides record whose location is 0 counts as no wildcard, and the explicit list applies.
  if (x->hides != nullptr && x->hides->f0 != 0) {
    seg_t wloc = x->hides->f0;
    if (x->exports != nullptr) Omb_Warn_err(wloc, Omb_lit("export wildcard expects empty export list"));
    // Put back early so that the callback absolutizes names under the surrounding setting, as the
    // loop at the top did for the explicit exports.
    env->in_cinclude = saved_cinclude;
    Omb_Binding_ExportAllClosure c{&x->exports, &result, env, x->hides};
    Omb_Dict_iter_c(Omb_Binding_export_all_symbols, &c, Omb_Dict_difference(new_ordinaries, old_ordinaries));
  } else {
    // If f was bound before and the block binds g and h but exports g, result starts with f and
    // ends with f and g; h is dropped.
    for (auto ex = x->exports; ex; ex = ex->tl) {
      var_t v = ex->hd->f1->name;
      resolved_t *now = Omb_Dict_lookup_opt(new_ordinaries, v);
      if (now == nullptr) {
        Omb_Warn_err(ex->hd->f0, Omb_lit("%s is exported but not defined"), Omb_String_pa(*v));
        continue;
      }
      // A name the block did not declare anew keeps its binding but is still reported.
      resolved_t *before = Omb_Dict_lookup_opt(old_ordinaries, v);
      if (before != nullptr && *before == *now)
        Omb_Warn_err(ex->hd->f0, Omb_lit("%s is exported but not defined"), Omb_String_pa(*v));
      result = Omb_Dict_insert(result, v, *now);
    }
  }
  // Only the ordinary names are replaced here; this step leaves the namespace's other tables as
  // the block left them.
  renv->ordinaries = result;
  env->in_cinclude = saved_cinclude;
  --env->in_include_block;
}

}  // namespace

void Omb_Binding_resolve_block_decl(bindingenv_t env, decl_t d) {
  raw_decl_t r = d->r;
  switch (r->tag) {
    case Omb_Absyn_Namespace_d::tag_value: {
      auto *x = static_cast<Omb_Absyn_Namespace_d *>(r);
      Omb_Binding_enter_ns<renv_t, int>(env->ns, x->name, 1, Omb_Binding_mt_renv);
      Omb_Binding_resolve_decls(env, x->decls);
      Omb_Binding_leave_ns(env->ns);
      return;
    }
    case Omb_Absyn_Using_d::tag_value: {
      // A namespace that cannot be resolved ends the pass: the error leaves here.
      auto *x = static_cast<Omb_Absyn_Using_d *>(r);
      Omb_Binding_enter_using(d->loc, env->ns, x->name);
      Omb_Binding_resolve_decls(env, x->decls);
      Omb_Binding_leave_using(env->ns);
      return;
    }
    case Omb_Absyn_ExternC_d::tag_value: {
      int saved = env->in_cinclude;
      env->in_cinclude = 1;
      Omb_Binding_resolve_decls(env, static_cast<Omb_Absyn_ExternC_d *>(r)->decls);
      // Restoring the saved value, not 0, keeps the flag set for the rest of an enclosing C block.
      env->in_cinclude = saved;
      return;
    }
    case Omb_Absyn_ExternCinclude_d::tag_value:
      bind_extern_c_include(env, d, static_cast<Omb_Absyn_ExternCinclude_d *>(r));
      return;
    default: Omb_Warn_impos(Omb_lit("Binding: not a block declaration"));
  }
}
