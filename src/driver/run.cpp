// Run-wide state: the run's reset is every module's own reset, in stage order.
#include "run.h"

#include "absyn.h"
#include "absynpp.h"
#include "assndef.h"
#include "binder.h"
#include "cfflowinfo.h"
#include "cifc.h"
#include "currgn.h"
#include "insert_checks.h"
#include "lex.h"
#include "parse.h"
#include "parse_actions.h"
#include "parse_decl.h"
#include "pp.h"
#include "tcstmt.h"
#include "tctyp.h"
#include "tcutil.h"
#include "toc.h"
#include "unify.h"
#include "vcgen.h"
#include "warn.h"

void Omb_Run_reset() {
  // The syntax tree and the diagnostics.
  Omb_Absyn_reset_counters();
  Omb_Absyn_reset_field_positions();
  Omb_Warn_reset_run_state();
  // The printers: texts are memoised by content and line breaks by
  // indentation in the output form of their first use.
  Omb_PP_reset_memo_tables();
  Omb_Absynpp_reset_run_state();
  // The type algebra.
  Omb_Tcutil_reset_counters();
  Omb_CurRgn_reset_run_state();
  Omb_Unify_reset_run_state();
  // The lexer and the parser.
  Omb_Lex_reset_run_state();
  Omb_Parse_reset_names();
  Omb_Parse_chain_reset();
  Omb_Parse_reset_run_state();
  // Binding and checking.
  Omb_Binding_reset_run_state();
  Omb_Tctyp_reset_run_state();
  Omb_Tcstmt_reset_counters();
  // Flow analysis.
  Omb_CfFlowInfo_reset_run_state();
  // Verification and check insertion.
  Omb_AssnDef_reset_run_state();
  Omb_Vcgen_reset_run_state();
  Omb_InsertChecks_reset_counters();
  // Translation to C and the C-interface merge.
  Omb_Cifc_reset_run_state();
  Omb_Toc_reset_run_state();
}
