// Builders shared by the tests of the assertion language: int types, constants, printed terms and assertions, variables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "assndef.h"
#include "helpers.h"

namespace assndef_test {

inline type_t I() { return Omb_Absyn_sint_type; }
inline term_t u(unsigned v) { return Omb_AssnDef_uint(v); }
inline std::string P(assn_t a) { return S(Omb_AssnDef_assn2string(a)); }
inline std::string P(term_t t) { return S(Omb_AssnDef_term2string(t)); }
inline assn_t T() { return &Omb_AssnDef_true_assn; }
inline assn_t F() { return &Omb_AssnDef_false_assn; }

// A local variable of type t, int when none is given.
inline vardecl_t var(const char *n, type_t t = Omb_Absyn_sint_type) {
  return Omb_Absyn_new_vardecl(0, local(n), t, nullptr, nullptr);
}
inline opt_t<vardecl_t> some(vardecl_t vd) { return Omb_new<Omb_Core_Opt<vardecl_t>>(vd); }

// t as the variant V; a term of another variant fails the test.
template <class V>
V *as(term_t t) {
  EXPECT_EQ(t->tag, V::tag_value) << P(t);
  return static_cast<V *>(t);
}

}  // namespace assndef_test
