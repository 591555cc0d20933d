// Run-wide state: resets, module by module, the memo tables, caches and counters a run builds up.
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
#include "parse_decl.h"
#include "pp.h"
#include "tcstmt.h"
#include "toc.h"
#include "tcutil.h"
#include "unify.h"
#include "vcgen.h"
#include "warn.h"

void Omb_Run_reset() {
  // The printer: texts are memoised by content and line breaks by
  // indentation in the output form of their first use.
  Omb_PP_str_hashtbl = nullptr;
  Omb_PP_str_hashtbl2 = nullptr;
  Omb_PP_bhashtbl = nullptr;
  Omb_PP_nil_doc_opt = nullptr;
  Omb_PP_blank_doc_opt = nullptr;
  Omb_PP_line_doc_opt = nullptr;
  Omb_Absynpp_reset_punctuation();
  Omb_Absynpp_curr_namespace = nullptr;

  // Fresh names and identities. The current-region variable goes with the
  // identities: it holds one, which a fresh variable would take again.
  Omb_Absyn_reset_counters();
  Omb_Tcutil_reset_counters();
  Omb_Tcstmt_reset_counters();
  Omb_Cifc_glob_tvar_id = 0;
  Omb_CurRgn_curr_tvar = nullptr;
  Omb_CurRgn_curr_rgn_typ = nullptr;
  Omb_Parse_reset_names();

  // The parser's state between files.
  Omb_Parse_parse_result = nullptr;
  Omb_Parse_constraint_graph = nullptr;
  Omb_Parse_parsing_sarquel = 0;
  Omb_Parse_inside_noinference_block = 0;

  // The lexer: line records span all the files of a run.
  Omb_Lex_pos_init();
  Omb_Lex_reset_string_buffer();

  // Diagnostics.
  Omb_Warn_num_errors = 0;
  Omb_Warn_error_b = 0;
  Omb_Warn_first_error = 1;
  Omb_Warn_warning_msgs = nullptr;
  Omb_Warn_warning_segs = nullptr;
  Omb_Unify_failure_reason = nullptr;
  Omb_Unify_ts_failure = {nullptr, nullptr};

  // The later stages: the uses of prototyped functions the binder listed,
  // flow analysis's abandon flag, the callee summaries of the generator and
  // its hash-consing tables (left behind when a function's generation was
  // cut short), the check counters, and what translation was building.
  Omb_Binding_extern_functions = nullptr;
  Omb_CfFlowInfo_anal_error = 0;
  Omb_Vcgen_fn_ens_info_table = nullptr;
  Omb_AssnDef_reset_hash_cons_table();
  Omb_InsertChecks_reset_counters();
  Omb_Toc_toc_state = nullptr;
  Omb_Toc_result_decls = nullptr;
  Omb_Toc_gpop_tables = nullptr;
  Omb_Toc_fn_pop_table = nullptr;
}
