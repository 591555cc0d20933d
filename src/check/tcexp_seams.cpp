// Expression checking, the forms whose checkers are built with their own stages: until then each refuses loudly, naming itself.
#include "tcexp.h"

namespace {
// Hands its caller's name to Omb_Warn_impos in place of %s and does not come back. The
// [[noreturn]] mark lets each checker below have a type_t result and no return statement, so it
// relies on Omb_Warn_impos never returning. The name is a literal written out at each call, so it
// must be changed together with the function it names.
[[noreturn]] void not_built(const char *name) {
  Omb_Warn_impos(Omb_lit("%s is not built yet"), Omb_String_pa(Omb_cstring(name)));
}
}  // namespace

// The parameters have no names because nothing reads them: no sub-expression is checked and no
// result pointer is written before the refusal, here and in the checkers that follow.
type_t Omb_Tcexp_tcCompoundLit(Tenv *, seg_t, exp_t, type_t *, Omb_Absyn_funarg_t, Omb_Absyn_dexps_t) {
  not_built("Omb_Tcexp_tcCompoundLit");
}
type_t Omb_Tcexp_tcArray(Tenv *, seg_t, type_t *, tqual_t *, bool, Omb_Absyn_dexps_t) { not_built("Omb_Tcexp_tcArray"); }
type_t Omb_Tcexp_tcComprehension(Tenv *, seg_t, type_t *, vardecl_t, exp_t, exp_t, bool *) {
  not_built("Omb_Tcexp_tcComprehension");
}
type_t Omb_Tcexp_tcComprehensionNoinit(Tenv *, seg_t, type_t *, exp_t, type_t, bool *) {
  not_built("Omb_Tcexp_tcComprehensionNoinit");
}
type_t Omb_Tcexp_tcAggregate(Tenv *, seg_t, type_t *, qvar_t *, types_t *, Omb_Absyn_dexps_t, aggrdecl_t *) {
  not_built("Omb_Tcexp_tcAggregate");
}
type_t Omb_Tcexp_tcAnonStruct(Tenv *, seg_t, type_t *, exp_t, type_opt_t *, bool, Omb_Absyn_dexps_t) {
  not_built("Omb_Tcexp_tcAnonStruct");
}
type_t Omb_Tcexp_tcDatatype(Tenv *, seg_t, type_t *, exp_t, list_t<exp_t>, datatypedecl_t, datatypefield_t) {
  not_built("Omb_Tcexp_tcDatatype");
}

type_t Omb_Tcexp_tcMalloc(Tenv *, seg_t, type_t *, exp_opt_t *, exp_opt_t *, opt_t<type_t> *, exp_t *, malloc_kind_t *,
                          bool *) {
  not_built("Omb_Tcexp_tcMalloc");
}
type_t Omb_Tcexp_tcSwap(Tenv *, seg_t, type_t *, exp_t, exp_t) { not_built("Omb_Tcexp_tcSwap"); }
type_t Omb_Tcexp_tcStmtExp(Tenv *, seg_t, type_t *, stmt_t) { not_built("Omb_Tcexp_tcStmtExp"); }
type_t Omb_Tcexp_tcTagcheck(Tenv *, seg_t, type_t *, exp_t, var_t) { not_built("Omb_Tcexp_tcTagcheck"); }
type_t Omb_Tcexp_tcAssert(Tenv *, seg_t, exp_t, bool) { not_built("Omb_Tcexp_tcAssert"); }
type_t Omb_Tcexp_tcNew(Tenv *, seg_t, type_t *, exp_opt_t *, exp_opt_t *, exp_t, exp_t) { not_built("Omb_Tcexp_tcNew"); }
