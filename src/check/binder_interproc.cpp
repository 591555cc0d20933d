// Interprocedural binding: the second entry of the pass, which also collects the uses of functions known only from prototypes.
#include "binder_parts.h"

#include "binder_scope.h"
#include "tcutil.h"
#include "warn.h"

// Binds a whole program with a mode flag set and returns the uses of globals of function type that
// the handler put on a shared list. The entry point empties that list before the run and again
// after taking it, while the flag stays set until the reset.
int Omb_Binding_enable_interproc = 0;
list_t<exp_t> Omb_Binding_extern_functions = nullptr;

void Omb_Binding_reset_run_state() {
  Omb_Binding_enable_interproc = 0;
  Omb_Binding_extern_functions = nullptr;
}

list_t<exp_t> Omb_Binding_resolve_all_interproc(list_t<decl_t> tds) {
  Omb_Binding_enable_interproc = 1;
  Omb_Binding_extern_functions = nullptr;
  Omb_Binding_bind_program(tds);
  // The latest use comes first, and a function used twice appears twice, because the handler
  // conses without looking for an earlier entry.
  list_t<exp_t> uses = Omb_Binding_extern_functions;
  Omb_Binding_extern_functions = nullptr;
  return uses;
}

void Omb_Binding_interproc_binding_handler(seg_t, bindingenv_t, exp_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) {
    // Outside interprocedural mode, an expression that is not a variable is passed over silently.
    if (Omb_Binding_enable_interproc) Omb_Warn_impos2("Interproc binding got unsupported expression: ", e);
    return;
  }
  switch (v->b->tag) {
    case Omb_Absyn_Unresolved_b::tag_value:
      Omb_Warn_err2(e->loc, "undeclared identifier ", static_cast<Omb_Absyn_Unresolved_b *>(v->b)->name);
      return;
    case Omb_Absyn_Global_b::tag_value:
      if (Omb_Binding_enable_interproc &&
          Omb_Tcutil_is_function_type(static_cast<Omb_Absyn_Global_b *>(v->b)->vd->type))
        Omb_Binding_extern_functions = Omb_List_cons<exp_t>(e, Omb_Binding_extern_functions);
      return;
    default: return;
  }
}
