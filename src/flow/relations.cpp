// Relations: operands and relations between terms that flow analysis states and checks (the operations the type algebra uses).
#include "relations.h"

reln_op_t Omb_Relations_RParam(int i) {
  reln_op_t r{};
  r.tag = Omb_Relations_RParam_tag;
  r.i = i;
  return r;
}

reln_op_t Omb_Relations_RParamNumelts(int i) {
  reln_op_t r{};
  r.tag = Omb_Relations_RParamNumelts_tag;
  r.i = i;
  return r;
}

reln_op_t Omb_Relations_RReturn() {
  reln_op_t r{};
  r.tag = Omb_Relations_RReturn_tag;
  return r;
}

// Flow analysis proper is built with its own subsystem; until then its
// translation of tests into relations is refused loudly.
list_t<reln_t> Omb_Relations_exp2relns(region_t, exp_t) {
  throw Omb_Core_Impossible(Omb_lit("Omb_Relations_exp2relns is not built yet"));
}
