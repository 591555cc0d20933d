// Attributes: parsing from source names, comparison, list operations and placement checks.
#include <gtest/gtest.h>

#include <string>

#include "atts.h"
#include "child.h"
#include "file.h"
#include "helpers.h"
#include "list.h"
#include "string.h"
#include "warn.h"

namespace {

// Gives the address of an existing attribute object, so comparing a parse result with it checks
// that the parser returned that very object and not an equal copy.
attribute_t A(Omb_Atts_Attribute &a) { return &a; }
attribute_t consume(int i) { return Omb_Absyn_mk<Omb_Atts_Consume_att>(i); }
attribute_t initializes(int i) { return Omb_Absyn_mk<Omb_Atts_Initializes_att>(i); }
attribute_t regparm(int i) { return Omb_Absyn_mk<Omb_Atts_Regparm_att>(i); }
attribute_t section(const char *s) { return Omb_Absyn_mk<Omb_Atts_Section_att>(Omb_cstring(s)); }

}  // namespace

// Names match with or without the surrounding double underscores, and nothrow and no_throw are two
// spellings that must yield the same object.
TEST(Atts, NullaryNames) {
  EXPECT_EQ(Omb_Atts_parse_nullary_att(0, Omb_lit("__noreturn__")), A(Omb_Atts_Noreturn_att_val));
  EXPECT_EQ(Omb_Atts_parse_nullary_att(0, Omb_lit("nothrow")), A(Omb_Atts_No_throw_att_val));
  EXPECT_EQ(Omb_Atts_parse_nullary_att(0, Omb_lit("no_throw")), A(Omb_Atts_No_throw_att_val));
  EXPECT_EQ(Omb_Atts_parse_nullary_att(0, Omb_lit("aligned")), A(Omb_Atts_Aligned_att_val));
}

// The expected text is compared whole, so a message printed twice fails just as a missing one
// does. An unrecognized name still yields an attribute, Cdecl, so callers get a usable value after
// the report.
TEST(Atts, UnknownNamesAreReportedOnce) {
  EXPECT_EQ(diagnostics([] { return Omb_Atts_parse_nullary_att(0, Omb_lit("nocommon")) == A(Omb_Atts_Cdecl_att_val); }),
            "\nF:1: unrecognized attribute\n");
  // Four underscores are just the prefix and suffix with no name between them, and this must end
  // in the same report and fallback.
  EXPECT_EQ(diagnostics([] { return Omb_Atts_parse_nullary_att(0, Omb_lit("____")) == A(Omb_Atts_Cdecl_att_val); }),
            "\nF:1: unrecognized attribute\n");
  // An out-of-range value is reported but neither clamped nor replaced: the result is still a
  // regparm attribute holding 5.
  EXPECT_EQ(diagnostics([] {
              attribute_t a = Omb_Atts_parse_unary_att(0, Omb_lit("regparm"), 0, Omb_Absyn_signed_int_exp(5, 0));
              auto *r = Omb_Absyn_dyn<Omb_Atts_Regparm_att>(a);
              return r != nullptr && r->n == 5;
            }),
            "\nF:1: regparm requires value between 0 and 3\n");
  // The string argument draws the integer complaint first, then the name is rejected, so one call
  // gives two messages in this order.
  EXPECT_EQ(diagnostics([] {
              attribute_t a = Omb_Atts_parse_unary_att(0, Omb_lit("bogus"), 0, Omb_Absyn_string_exp(Omb_lit("s"), 0));
              return a == A(Omb_Atts_Cdecl_att_val);
            }),
            "\nF:1: expecting integer constant\nF:1: unrecognized attribute\n");
  // An integer argument makes these names count as unrecognized instead of drawing a message about
  // the argument's type. The && runs the second call only if the first returned Cdecl, so two
  // messages also prove that the first fallback worked.
  EXPECT_EQ(diagnostics([] {
              return Omb_Atts_parse_unary_att(0, Omb_lit("mode"), 0, Omb_Absyn_signed_int_exp(1, 0)) ==
                         A(Omb_Atts_Cdecl_att_val) &&
                     Omb_Atts_parse_unary_att(0, Omb_lit("__alias__"), 0, Omb_Absyn_signed_int_exp(1, 0)) ==
                         A(Omb_Atts_Cdecl_att_val);
            }),
            "\nF:1: unrecognized attribute\nF:1: unrecognized attribute\n");
  // Only strftime may produce a message; the __scanf__ call must be silent and store 2 and 3
  // unchanged.
  EXPECT_EQ(diagnostics([] {
              attribute_t f = Omb_Atts_parse_format_att(0, 0, Omb_lit("format"), Omb_lit("__scanf__"), 2, 3);
              auto *ff = Omb_Absyn_dyn<Omb_Atts_Format_att>(f);
              attribute_t g = Omb_Atts_parse_format_att(0, 0, Omb_lit("format"), Omb_lit("strftime"), 2, 3);
              return ff && ff->ft == Omb_Atts_Scanf_ft && ff->format_index == 2 && ff->first_arg_index == 3 &&
                     g == A(Omb_Atts_Cdecl_att_val);
            }),
            "\nF:1: unrecognized format type\n");
}

TEST(Atts, UnaryForms) {
  exp_t e8 = Omb_Absyn_signed_int_exp(8, 0);
  auto *al = Omb_Absyn_dyn<Omb_Atts_Aligned_att>(Omb_Atts_parse_unary_att(0, Omb_lit("__aligned__"), 0, e8));
  ASSERT_NE(al, nullptr);
  // The attribute keeps the expression node it was given, not a copy or a computed number.
  EXPECT_EQ(al->e, e8);
  auto *sec = Omb_Absyn_dyn<Omb_Atts_Section_att>(
      Omb_Atts_parse_unary_att(0, Omb_lit("section"), 0, Omb_Absyn_string_exp(Omb_lit(".text"), 0)));
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(S(sec->name), ".text");
  EXPECT_TRUE(Omb_Absyn_is<Omb_Atts_Consume_att>(Omb_Atts_parse_unary_att(0, Omb_lit("__consume__"), 0, e8)));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Atts_Mode_att>(
      Omb_Atts_parse_unary_att(0, Omb_lit("__mode__"), 0, Omb_Absyn_string_exp(Omb_lit("SI"), 0))));
}

TEST(Atts, ComparisonAndLists) {
  EXPECT_EQ(Omb_Atts_attribute_cmp(consume(1), consume(2)), 0) << "payload ignored";
  // Unlike consume, initializes does compare its number, so 1 sorts before 2.
  EXPECT_LT(Omb_Atts_attribute_cmp(initializes(1), initializes(2)), 0);
  attribute_t al8 = Omb_Absyn_mk<Omb_Atts_Aligned_att>(Omb_Absyn_signed_int_exp(8, 0));
  // Aligned without an expression sorts before aligned with one; the next check swaps the operands
  // to confirm that the sign flips.
  EXPECT_LT(Omb_Atts_attribute_cmp(A(Omb_Atts_Aligned_att_val), al8), 0);
  EXPECT_GT(Omb_Atts_attribute_cmp(al8, A(Omb_Atts_Aligned_att_val)), 0);
  // The two section objects are allocated separately, so a result of 0 means the names are
  // compared by content.
  EXPECT_EQ(Omb_Atts_attribute_cmp(section("a"), section("a")), 0);
  EXPECT_NE(Omb_Atts_attribute_cmp(section("a"), section("b")), 0);
  EXPECT_EQ(Omb_Atts_attribute_case_number(A(Omb_Atts_No_throw_att_val)), 27);

  // regparm(0) counts as no attribute for function equivalence, while the stricter same_atts still
  // sees a difference from the empty list.
  EXPECT_TRUE(Omb_Atts_equiv_fn_atts(L({regparm(0)}), nullptr));
  EXPECT_FALSE(Omb_Atts_same_atts(L({regparm(0)}), nullptr));
  // Order does not matter to same_atts.
  EXPECT_TRUE(
      Omb_Atts_same_atts(L({A(Omb_Atts_Const_att_val), regparm(1)}), L({regparm(1), A(Omb_Atts_Const_att_val)})));
  // Noreturn may be missing from the second list, but const may not.
  EXPECT_TRUE(Omb_Atts_sub_attributes(L({A(Omb_Atts_Noreturn_att_val)}), L({consume(1)})));
  EXPECT_FALSE(Omb_Atts_sub_attributes(L({A(Omb_Atts_Const_att_val)}), nullptr));

  attribute_t a = A(Omb_Atts_Const_att_val), b = A(Omb_Atts_Packed_att_val), c = A(Omb_Atts_Weak_att_val);
  // The second list is the tail, and entries found only in the first are pushed on its front: {b}
  // becomes {a, b}, b is skipped as a duplicate, then c gives {c, a, b}.
  attributes_t m = Omb_Atts_merge_attributes(L({a, b, c}), L({b}));
  ASSERT_EQ(Omb_List_length(m), 3);
  EXPECT_EQ(m->hd, c);
  EXPECT_EQ(m->tl->hd, a);
  EXPECT_EQ(m->tl->tl->hd, b);

  // Noreturn and consume are filtered out, while packed and weak stay in their original order.
  attributes_t cl = Omb_Atts_atts2c(L({A(Omb_Atts_Noreturn_att_val), b, consume(1), c}));
  ASSERT_EQ(Omb_List_length(cl), 2);
  EXPECT_EQ(cl->hd, b);
  EXPECT_EQ(cl->tl->hd, c);
}

TEST(Atts, FunctionTypeAttributes) {
  type_t f = Omb_Absyn_function_type(nullptr, nullptr, Omb_Absyn_empty_tqual(0), Omb_Absyn_void_type, nullptr, false,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  attribute_t sec = section("s"), unused = A(Omb_Atts_Unused_att_val);
  // Noreturn moves onto the function type and the other two come back for the declaration, in
  // reverse of their input order.
  attributes_t rest = Omb_Atts_transfer_fn_type_atts(f, L({A(Omb_Atts_Noreturn_att_val), sec, unused}));
  ASSERT_EQ(Omb_List_length(rest), 2);
  EXPECT_EQ(rest->hd, unused);
  EXPECT_EQ(rest->tl->hd, sec);
  auto *fn = Omb_Absyn_as<Omb_Absyn_FnType>(f);
  ASSERT_EQ(Omb_List_length(fn->i.attributes), 1);
  EXPECT_TRUE(Omb_Atts_is_noreturn_fn_type(f));
  // The noreturn query looks through a pointer to the function type, and it answers false for a
  // non-function type, whereas the transfer below throws.
  EXPECT_TRUE(Omb_Atts_is_noreturn_fn_type(Omb_Absyn_cstar_type(f, Omb_Absyn_empty_tqual(0))));
  EXPECT_FALSE(Omb_Atts_is_noreturn_fn_type(Omb_Absyn_sint_type));
  // This relies on the first transfer having changed f in place; fn still points at the same type,
  // so its list must stay at length 1.
  Omb_Atts_transfer_fn_type_atts(f, L({A(Omb_Atts_Noreturn_att_val)}));
  EXPECT_EQ(Omb_List_length(fn->i.attributes), 1) << "an attribute already present is dropped";
  EXPECT_THROW(Omb_Atts_transfer_fn_type_atts(Omb_Absyn_sint_type, nullptr), Omb_Core_Impossible);
}

TEST(Atts, PlacementChecks) {
  EXPECT_EQ(diagnostics([] {
              Omb_Atts_check_fndecl_atts(0, L({A(Omb_Atts_Aligned_att_val), A(Omb_Atts_Packed_att_val)}), true);
              return true;
            }),
            "\nF:1: bad attribute aligned in function declaration\n");
  // The exception is caught inside the lambda so that the message printed before the throw can
  // still be compared. Falling through to false means nothing was thrown.
  EXPECT_EQ(diagnostics([] {
              try {
                Omb_Atts_check_fndecl_atts(0, L({A(Omb_Atts_Noreturn_att_val)}), false);
              } catch (const Omb_Core_Impossible &) {
                return true;
              }
              return false;
            }),
            "Compiler Error: function-type att in function variable declaration\n");
  // Packed passes silently on a field; only weak is reported, along with the field's name.
  EXPECT_EQ(diagnostics([] {
              Omb_Atts_check_field_atts(0, Omb_new<string_t>(Omb_lit("fld")),
                                        L({A(Omb_Atts_Packed_att_val), A(Omb_Atts_Weak_att_val)}));
              return true;
            }),
            "\nF:1: bad attribute weak on fld\n");
  EXPECT_EQ(diagnostics([] {
              // Two parameters: initializes(3) is out of range and nothing else is said of it.
              auto arg = [](const char *n) {
                return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(
                    Omb_new<string_t>(Omb_cstring(n)), Omb_Absyn_empty_tqual(0), Omb_Absyn_sint_type);
              };
              auto args = Omb_List_list<Omb_Absyn_funarg_t>(arg("a"), arg("b"));
              type_t f = Omb_Absyn_function_type(nullptr, nullptr, Omb_Absyn_empty_tqual(0), Omb_Absyn_void_type, args,
                                                 false, nullptr, nullptr, nullptr, L({initializes(3)}), nullptr,
                                                 nullptr, nullptr, nullptr);
              Omb_Atts_fnTypeAttsOK(0, f);
              // An index equal to the count of 2 is still accepted without a message, which makes
              // 3 the first value out of range.
              return Omb_Atts_fnTypeAttsRangeOK(0, 2, 2, initializes(2));
            }),
            "\nF:1: initializes(3) has an out-of-range index\n");
}
