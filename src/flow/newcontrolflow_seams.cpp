// Flow analysis of expressions: tests, uses of values, abstract evaluation and @requires checks, not built yet.
#include "newcontrolflow.h"
#include "warn.h"

// Each of these five entry points stops the analysis with an internal error that holds its own
// name. Omb_Warn_impos does not come back to its caller, which is why the four with a result have
// no return statement, and the parameters go unnamed because none is read.
void Omb_NewControlFlow_check_union_requires(seg_t, type_t, var_t, FlowInfo) {
  Omb_Warn_impos(Omb_lit("Omb_NewControlFlow_check_union_requires is not built yet"));
}
Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_anal_test(anal_env_t, FlowInfo, exp_t) {
  Omb_Warn_impos(Omb_lit("Omb_NewControlFlow_anal_test is not built yet"));
}
FlowInfo Omb_NewControlFlow_use_Rval(anal_env_t, seg_t, FlowInfo, absRval_t) {
  Omb_Warn_impos(Omb_lit("Omb_NewControlFlow_use_Rval is not built yet"));
}
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_Rexp(anal_env_t, int, FlowInfo, exp_t, int) {
  Omb_Warn_impos(Omb_lit("Omb_NewControlFlow_anal_Rexp is not built yet"));
}
Omb_NewControlFlow_flow_rvals_t Omb_NewControlFlow_anal_Rexps(anal_env_t, FlowInfo, list_t<exp_t>, int, int) {
  Omb_Warn_impos(Omb_lit("Omb_NewControlFlow_anal_Rexps is not built yet"));
}
