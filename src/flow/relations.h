// Relations: operands and relations between terms that flow analysis states and checks (the operations the type algebra uses).
#pragma once

#include "absyn.h"

// A relation operand, passed and stored by value: the tag and its payload.
enum : int {
  Omb_Relations_RConst_tag = 1,        // unsigned constant
  Omb_Relations_RVar_tag = 2,          // a variable
  Omb_Relations_RNumelts_tag = 3,      // the element count of a variable
  Omb_Relations_RType_tag = 4,         // a type
  Omb_Relations_RParam_tag = 5,        // a parameter, 0-based
  Omb_Relations_RParamNumelts_tag = 6, // the element count of a parameter
  Omb_Relations_RReturn_tag = 7,       // the return value
};
struct reln_op_t {
  int tag;
  union {
    unsigned c;    // RConst
    vardecl_t vd;  // RVar, RNumelts
    type_t t;      // RType
    int i;         // RParam, RParamNumelts
  };
};

// The comparison of a relation.
enum Omb_Relations_Relation : int { Omb_Relations_Req = 0, Omb_Relations_Rneq = 1, Omb_Relations_Rlte = 2, Omb_Relations_Rlt = 3 };
using relation_t = Omb_Relations_Relation;

// One relation rop1 relation rop2; lists of them read as conjunctions.
struct Omb_Relations_Reln {
  reln_op_t rop1;
  relation_t relation;
  reln_op_t rop2;
};
using reln_t = Omb_Relations_Reln *;

// Operands of function clauses.
reln_op_t Omb_Relations_RParam(int i);
reln_op_t Omb_Relations_RParamNumelts(int i);
reln_op_t Omb_Relations_RReturn();

// The relations, allocated in r, that e states when it is true.
list_t<reln_t> Omb_Relations_exp2relns(region_t r, exp_t e);
