// Verification-condition generation: the assertions under which expressions hold.
#include "vcgen.h"

exp_checks_t Omb_Vcgen_exp2ctxt_checks(exp_checks_table_t *checks, exp_t e) {
  static exp_checks_t dflt = nullptr;  // a static, so the collector sees it
  if (exp_checks_t *c = Omb_Hashtable_lookup_opt(*Omb_check_null(checks), e)) return *c;
  if (dflt == nullptr) {
    dflt = Omb_new<Omb_Vcgen_ExpChecks>(Omb_AssnDef_true_assnmap(), &Omb_AssnDef_false_assn, &Omb_AssnDef_false_assn);
  }
  return dflt;
}

void Omb_Vcgen_insert_exp_checks(exp_checks_table_t *checks, exp_t e, exp_checks_t c) {
  Omb_Hashtable_insert(*Omb_check_null(checks), e, c);
}

// The generator is built with verification; until then it refuses loudly.
void Omb_Vcgen_vcgen_fundecl(seg_t, jump_tables_t, fndecl_t, exp_checks_table_t *, precond_table_t) {
  throw Omb_Core_Impossible(Omb_lit("Omb_Vcgen_vcgen_fundecl is not built yet"));
}
assnmap_t Omb_Vcgen_clause2assn(exp_t) { throw Omb_Core_Impossible(Omb_lit("Omb_Vcgen_clause2assn is not built yet")); }
