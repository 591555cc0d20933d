// Namespace context: the current namespace, the open namespace and using directives, per-namespace client data, and name resolution through them.
#include "binding.h"

#include "string.h"
#include "warn.h"

const Omb_Binding_BindingError Omb_Binding_BindingError_val;

void Omb_Binding_unknown_namespace(seg_t loc, list_t<var_t> rel) {
  Omb_Warn_err2(loc, Omb_lit("namespace "), Omb_str_sepstr(rel, Omb_lit("::")), Omb_lit(" not found"));
  throw Omb_Binding_BindingError();
}

void Omb_Binding_misuse(const char *what) { Omb_Warn_impos(Omb_lit("%s"), Omb_String_pa(what)); }
