// Relations: comparisons between simple integer terms, read as conjunctions, with their translation from tests and their consistency.
#pragma once

#include "absyn.h"
#include "file.h"
#include "pratt.h"

// ---------------------------------------------------------------------------
// Types

// A relation operand, passed and stored by value: the tag and its payload.
enum : int {
  Omb_Relations_RConst_tag = 1,         // unsigned constant
  Omb_Relations_RVar_tag = 2,           // a variable
  Omb_Relations_RNumelts_tag = 3,       // the element count of a variable
  Omb_Relations_RType_tag = 4,          // a type
  Omb_Relations_RParam_tag = 5,         // a parameter, 0-based
  Omb_Relations_RParamNumelts_tag = 6,  // the element count of a parameter
  Omb_Relations_RReturn_tag = 7,        // the return value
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
enum Omb_Relations_Relation : int {
  Omb_Relations_Req = 0,
  Omb_Relations_Rneq = 1,
  Omb_Relations_Rlte = 2,
  Omb_Relations_Rlt = 3
};
using relation_t = Omb_Relations_Relation;

// One relation rop1 relation rop2; lists of them read as conjunctions.
struct Omb_Relations_Reln {
  reln_op_t rop1;
  relation_t relation;
  reln_op_t rop2;

  // Notes the variables the operands name: forgetting a variable and adding
  // a relation skip the lists that cannot mention a variable.
  Omb_Relations_Reln(reln_op_t a, relation_t rel, reln_op_t b);
  // A relation to search with, whose variables are not noted.
  struct Unnoted {};
  Omb_Relations_Reln(Unnoted, reln_op_t a, relation_t rel, reln_op_t b) : rop1(a), relation(rel), rop2(b) {}
};
using reln_t = Omb_Relations_Reln *;

// ---------------------------------------------------------------------------
// Operations

// Operands; RType compresses its type.
reln_op_t Omb_Relations_RConst(unsigned c);
reln_op_t Omb_Relations_RVar(vardecl_t vd);
reln_op_t Omb_Relations_RNumelts(vardecl_t vd);
reln_op_t Omb_Relations_RType(type_t t);
reln_op_t Omb_Relations_RParam(int i);
reln_op_t Omb_Relations_RParamNumelts(int i);
reln_op_t Omb_Relations_RReturn();

// Equality of operands (types by unification, which may bind variables) and of lists.
int Omb_Relations_same_relop(reln_op_t r1, reln_op_t r2);
int Omb_Relations_same_relns(list_t<reln_t> a, list_t<reln_t> b);

// Adding, comparing and joining lists; an unchanged list comes back as itself.
// The most relations a list that Omb_Relations_add_relation returns holds:
// a full list takes no more. Every test leaves a relation on each of its
// branches, so that down a chain of n if-else tests the lists grew to n
// relations, and every join and assignment walked them (30,000 tests did
// not end in two minutes). Fewer relations prove less: a check then stays, a
// branch counts as reachable, a clause as not implied.
extern int Omb_Relations_max_relations;
list_t<reln_t> Omb_Relations_add_relation(region_t r, reln_op_t rop1, relation_t rel, reln_op_t rop2,
                                          list_t<reln_t> relns);
list_t<reln_t> Omb_Relations_duplicate_relation(region_t r, exp_t e_old, exp_t e_new, list_t<reln_t> relns);
int Omb_Relations_relns_approx(list_t<reln_t> a, list_t<reln_t> b);
list_t<reln_t> Omb_Relations_join_relns(region_t r, list_t<reln_t> a, list_t<reln_t> b);

// Forgetting a variable and assigning to it.
int Omb_Relations_rop_contains_var(reln_op_t rop, vardecl_t x);
reln_op_t Omb_Relations_subst_rop_var(vardecl_t x, reln_op_t rop, reln_op_t value, reln_op_t count);
reln_t Omb_Relations_substitute_rop_var(region_t r, reln_t rel, vardecl_t x, reln_op_t value, reln_op_t count);
list_t<reln_t> Omb_Relations_reln_kill_var(region_t r, list_t<reln_t> relns, vardecl_t x);
// Drops what forgetting variables learnt of the lists met so far (which of
// them mention no relation of a variable), so that the lists are not kept
// alive by it; the answers stay the same. Called when a function's analysis ends.
void Omb_Relations_forget_clean_tails();
list_t<reln_t> Omb_Relations_reln_kill_exp(region_t r, list_t<reln_t> relns, exp_t e);
list_t<reln_t> Omb_Relations_reln_assign_var(region_t r, list_t<reln_t> relns, vardecl_t x, exp_t e);
list_t<reln_t> Omb_Relations_reln_assign_exp(region_t r, list_t<reln_t> relns, exp_t e1, exp_t e2);

// The operand an expression stands for: 1 and *p written, or 0.
int Omb_Relations_exp2relnop(exp_t e, reln_op_t *p);

// Copies.
reln_t Omb_Relations_copy_reln(region_t r, reln_t rel);
list_t<reln_t> Omb_Relations_copy_relns(region_t r, list_t<reln_t> relns);

// Consistency through the difference-constraint graph; the check writes the
// reduced operands back into the relations it is given.
pratt_node_t Omb_Relations_rop2node(reln_op_t rop);
reln_op_t Omb_Relations_reduce_relnop(reln_op_t rop);
int Omb_Relations_consist_relations(pratt_graph_t g, list_t<reln_t> relns);
int Omb_Relations_consistent_relations(list_t<reln_t> relns);
int Omb_Relations_check_logical_implication(list_t<reln_t> a, list_t<reln_t> b);

// From tests to relations.
Omb_Core_triple<exp_t, relation_t, exp_t> Omb_Relations_primop2relation(exp_t a, primop_t p, exp_t b);
relation_t Omb_Relations_flip_relation(relation_t r);
reln_t Omb_Relations_negate(region_t r, reln_t rel);
list_t<reln_t> Omb_Relations_exp2relns(region_t r, exp_t e);

// Text: new heap strings, and a list printed on f.
string_t Omb_Relations_relation2string(relation_t r);
string_t Omb_Relations_rop2string(reln_op_t rop);
string_t Omb_Relations_reln2string(reln_t rel);
string_t Omb_Relations_relns2string(list_t<reln_t> relns);
void Omb_Relations_print_relns(file_t f, list_t<reln_t> relns);
