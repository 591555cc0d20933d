// Expression translation: the handlers of the expression forms, shared by the toc_exp*.cpp files.
#pragma once

#include "toc_parts.h"

// What the heap allocation of a new expression records for whoever prints or
// lowers the New_e left in the tree: the allocation call and the C pointer type
// of the result.
struct Omb_Toc_NewInfo : Omb_Exn {
  exp_t alloc;
  type_t ptr_type;
  explicit Omb_Toc_NewInfo(exp_t alloc, type_t ptr_type, std::source_location w = std::source_location::current())
      : Omb_Exn("NewInfo", w), alloc(alloc), ptr_type(ptr_type) {}
};

namespace omb_toc_exp {

// Pointer facts of a dialect type, compressed: null when t is not a pointer.
struct PtrFacts {
  Omb_Absyn_PointerType *p;
  exp_opt_t bound;  // null for a fat pointer
  bool zt;
  bool nullable;
};
PtrFacts ptr_facts(type_t t);
exp_t sizeof_exp(type_t t);
exp_t rt_call(exp_t f, std::initializer_list<exp_t> args);
// The element type of a C pointer type (t itself when it is not one).
type_t c_elt(type_t t);

// Each returns whether it consumed e's check annotation; "skip" handlers set
// *skip_exit_check when they return without the frame's exit check.
bool assignop_to_c(Omb_Toc_env_t env, exp_t e, bool *skip_exit_check);
bool increment_to_c(Omb_Toc_env_t env, exp_t e, bool *skip_exit_check);
void address_to_c(Omb_Toc_env_t env, exp_t e);
void swap_to_c(Omb_Toc_env_t env, exp_t e);
bool cast_to_c(Omb_Toc_env_t env, exp_t e);
void new_to_c(Omb_Toc_env_t env, exp_t e);
void malloc_to_c(Omb_Toc_env_t env, exp_t e);
void initializer_to_c(Omb_Toc_env_t env, exp_t e);  // Array_e, comprehensions, aggregates, datatype values
void fncall_to_c(Omb_Toc_env_t env, exp_t e);
void throw_to_c(Omb_Toc_env_t env, exp_t e, type_t old_type);
void member_to_c(Omb_Toc_env_t env, exp_t e);
void arrow_to_c(Omb_Toc_env_t env, exp_t e);
void tagcheck_to_c(Omb_Toc_env_t env, exp_t e);

}  // namespace omb_toc_exp
