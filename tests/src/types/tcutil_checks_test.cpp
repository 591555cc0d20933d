// Declaration checks, designators, aliasing, l-values, bound checks, constant and zeroable tests, constraint-variable passes and type dumps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "child.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

// Argument order differs from Omb_Absyn_pointer_type, which takes the qualifier, the region and
// nullability before the bounds. Callers here give the element, bounds and nullability, and get an
// aliasable heap pointer with no qualifiers unless they say otherwise. The zero-terminated flag is
// fixed to false, so a test that needs such a pointer has to build it directly.
type_t ptr(type_t elt, type_t bounds, type_t nullable, type_t aqual = Omb_Absyn_al_qual_type,
           type_t rgn = Omb_Absyn_heap_rgn_type, tqual_t tq = Omb_Absyn_empty_tqual(0)) {
  return Omb_Absyn_pointer_type(elt, tq, rgn, nullable, bounds, Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type,
                                aqual);
}
// Writes the type into the node itself and returns that same node. The tests build expressions
// without running the type checker, so queries that read topt depend on this.
exp_t typed(exp_t e, type_t t) {
  e->topt = t;
  return e;
}

// A null width makes an ordinary member and a non-null one makes a bit-field. Pass the empty
// string as the name for an unnamed member.
aggrfield_t field(const char *name, type_t t, exp_opt_t width = nullptr) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(name), noq(), t, width, static_cast<attributes_t>(nullptr),
                                      static_cast<exp_opt_t>(nullptr));
}
// Every aggregate built here is called S, so two of them differ by their declaration record and
// not by name. tagged matters only to the tagged union case in ZeroableTypes.
aggrdecl_t aggr(aggr_kind_t k, list_t<tvar_t> tvs, list_t<aggrfield_t> fields, bool tagged = false) {
  return Omb_new<Omb_Absyn_Aggrdecl>(k, Omb_Absyn_Public, local("S"), tvs,
                                     Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, fields, tagged),
                                     static_cast<attributes_t>(nullptr), false);
}
// Wraps the declaration itself in the type, which is why tests can pass a null table to queries
// that look inside the aggregate. args instantiate the declaration's type variables.
type_t aggr_type(aggrdecl_t ad, types_t args = nullptr) {
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), args);
}

// A new declaration starts with escapes false, and several tests below rely on that. The region is
// not set here; tests that read it assign rgn themselves.
vardecl_t vardecl(const char *name, type_t t) { return Omb_Absyn_new_vardecl(0, local(name), t, nullptr, nullptr); }
// B picks the binding kind, such as local or global. The expression keeps the caller's vd, not a
// copy, so a query that marks the variable through the expression is visible on vd afterwards.
template <class B>
exp_t var_of(vardecl_t vd) {
  return typed(Omb_Absyn_varb_exp(Omb_Absyn_mk<B>(vd), 0), vd->type);
}

const char *const W0 = "***Warnings***\n";
const char *const W1 = "**************\n";
// Builds the expected text for warnings, which come framed by a header and a footer: warns({"extra
// const"}) gives the header, "F:1: extra const" and the footer, each ending in a newline. Errors
// have no frame but start with one newline, so the two kinds cannot be mistaken for each other in
// an exact comparison.
std::string warns(std::initializer_list<const char *> lines) {
  std::string s = W0;
  for (const char *l : lines) s += std::string("F:1: ") + l + "\n";
  return s + W1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bit-fields and typedefs

TEST(TcutilChecks, BitfieldWidths) {
  auto width = [](int n) { return Omb_Absyn_signed_int_exp(n, 0); };
  struct Case {
    type_t t;
    int w;
    std::string want;
    const char *what;
  };
  // 8 and 9 bits sit on either side of the limit for char. A long refuses 33 bits as an int does,
  // so it is taken to be 32 bits wide, while long long accepts them. A width of -1 yields two
  // messages, because reporting the negative width does not stop the size check. Only the first
  // message of a capture is preceded by a newline.
  const Case cases[] = {
      {Omb_Absyn_char_type, 8, "", "8 bits of a char"},
      {Omb_Absyn_char_type, 9, "\nF:1: bitfield larger than type\n", "9 bits of a char"},
      {Omb_Absyn_sint_type, 33, "\nF:1: bitfield larger than type\n", "33 bits of an int"},
      {Omb_Absyn_slong_type, 33, "\nF:1: bitfield larger than type\n", "33 bits of a long"},
      {Omb_Absyn_slonglong_type, 33, "", "33 bits of a long long"},
      {Omb_Absyn_sint_type, -1, "\nF:1: bitfield has negative width\nF:1: bitfield larger than type\n",
       "a negative width"},
  };
  // Each case gets its own capture, so its expected text starts afresh with the leading newline.
  // The callback has to return a bool; where there is no answer to compare, it just returns true.
  for (const Case &c : cases)
    EXPECT_EQ(diagnostics([&] {
                Omb_Tcutil_check_bitfield(0, c.t, width(c.w), V("f"));
                return true;
              }),
              c.want)
        << c.what;

  // Width 0 is refused for a named member only; an unnamed one (the empty name) stays valid.
  EXPECT_EQ(diagnostics([&] {
              Omb_Tcutil_check_bitfield(0, Omb_Absyn_uint_type, width(0), V("verbose"));
              return true;
            }),
            "\nF:1: bitfield verbose has zero width\n");
  EXPECT_EQ(diagnostics([&] {
              Omb_Tcutil_check_bitfield(0, Omb_Absyn_uint_type, width(0), V(""));
              return true;
            }),
            "");

  // The width is a variable and the type is float, so both rules are broken at once. Both messages
  // are expected, the width's first: a width that cannot be evaluated must not hide the wrong
  // member type.
  vardecl_t n = vardecl("n", Omb_Absyn_sint_type);
  EXPECT_EQ(
      diagnostics([&] {
        Omb_Tcutil_check_bitfield(0, Omb_Absyn_float_type, var_of<Omb_Absyn_Global_b>(n), V("f"));
        return true;
      }),
      "\nF:1: bitfield f does not have constant width\nF:1: bitfield f must have integral type but has type float\n");
  // An enum is refused as a bit-field type even with a width that fits. Only the start of the
  // message is compared, by requiring find to return 0, so the printed form of the enum type is
  // left open.
  EXPECT_EQ(diagnostics([] {
              enumdecl_t ed = Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, local("E"),
                                                          static_cast<opt_t<list_t<enumfield_t>>>(nullptr));
              Omb_Tcutil_check_bitfield(0, Omb_Absyn_enum_type(local("E"), ed), Omb_Absyn_signed_int_exp(2, 0), V("g"));
              return true;
            }).find("\nF:1: bitfield g must have integral type but has type "),
            0u);
  // A null width means the member is not a bit-field, so nothing is checked and nothing is
  // reported.
  EXPECT_EQ(diagnostics([] {
              Omb_Tcutil_check_bitfield(0, Omb_Absyn_sint_type, nullptr, V("f"));
              return true;
            }),
            "");
}

TEST(TcutilChecks, ConstThroughTypedefs) {
  // The const sits on the typedef declaration and not on the expansion, so it can only be found by
  // looking at td. A chain is made by passing one typedef as the expansion of another.
  auto typedef_of = [](const char *name, bool is_const, type_t expansion) {
    typedefdecl_t td = Omb_new<Omb_Absyn_Typedefdecl>(
        local(name), is_const ? Omb_Absyn_const_tqual(0) : noq(), static_cast<list_t<tvar_t>>(nullptr),
        static_cast<opt_t<kind_t>>(nullptr), expansion, static_cast<attributes_t>(nullptr), false);
    return Omb_Absyn_typedef_type(local(name), nullptr, td, expansion);
  };
  // The second argument says whether const was already written at the use. Const from both places
  // still gives 1, with a warning about the redundant one.
  EXPECT_EQ(diagnostics([&] {
              return Omb_Tcutil_extract_const_from_typedef(0, 1, typedef_of("T", true, Omb_Absyn_sint_type)) == 1;
            }),
            warns({"extra const"}));
  // O has no const of its own but expands to I, which does. The answer 1 shows that the search
  // follows the whole chain, and there is no warning because the use itself passed 0.
  EXPECT_EQ(diagnostics([&] {
              type_t inner = typedef_of("I", true, Omb_Absyn_sint_type);
              return Omb_Tcutil_extract_const_from_typedef(0, 0, typedef_of("O", false, inner)) == 1;
            }),
            "");
  EXPECT_EQ(Omb_Tcutil_extract_const_from_typedef(0, 0, typedef_of("P", false, Omb_Absyn_sint_type)), 0);
  // For a type that is not a typedef, the caller's own flag comes back unchanged.
  EXPECT_EQ(Omb_Tcutil_extract_const_from_typedef(0, 1, Omb_Absyn_sint_type), 1);
  // A typedef type without its declaration cannot be searched, and this throws instead of
  // answering 0.
  EXPECT_THROW(
      Omb_Tcutil_extract_const_from_typedef(0, 0, Omb_Absyn_typedef_type(local("X"), nullptr, nullptr, nullptr)),
      Omb_Null_Exception);
}

// ---------------------------------------------------------------------------
// Identities and duplicates

TEST(TcutilChecks, DuplicatesAndIdentities) {
  // Each call makes a new record, so two variables with the same arguments are equal in content
  // but not in address. The duplicates below are therefore found by content.
  auto tv = [](const char *n, int id) {
    return Omb_new<Omb_Absyn_Tvar>(V(n), id, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), static_cast<type_opt_t>(nullptr));
  };
  EXPECT_EQ(diagnostics([&] {
              Omb_Tcutil_check_unique_tvars(0, L<tvar_t>({tv("`a", 1), tv("`b", 2), tv("`a", 1)}));
              return true;
            }),
            "\nF:1: duplicate type variable: `a\n");
  // Reports are made per matching pair and not per repeated name: three equal variables form the
  // pairs 1-2, 1-3 and 2-3, hence three messages. The list above has one such pair and gives one
  // message.
  EXPECT_EQ(diagnostics([&] {
              Omb_Tcutil_check_unique_tvars(0, L<tvar_t>({tv("`a", 1), tv("`a", 1), tv("`a", 1)}));
              return true;
            }),
            "\nF:1: duplicate type variable: `a\nF:1: duplicate type variable: `a\nF:1: duplicate type variable: `a\n");
  // The words before the colon come from the caller, so one routine serves several kinds of name.
  EXPECT_EQ(diagnostics([&] {
              Omb_Tcutil_check_unique_vars(L<var_t>({V("x"), V("y"), V("x")}), 0, Omb_lit("repeated field"));
              return true;
            }),
            "\nF:1: repeated field: x\n");

  // Duplicates are unlinked in place and the first occurrence stays: in 1 2 1 3 2 the second 1 and
  // the last 2 go, leaving 1 2 3. The head node must survive, since callers go on using the
  // pointer they already hold.
  list_t<int> l = L<int>({1, 2, 1, 3, 2});
  list_t<int> head = l;
  Omb_Tcutil_imp_remove_dups<int>([](int a, int b) { return a - b; }, l);
  std::string got;
  for (list_t<int> x = l; x; x = x->tl) got += std::to_string(x->hd);
  EXPECT_EQ(got, "123");
  EXPECT_EQ(l, head);

  // An identity of -1 stands for one not yet assigned and is replaced by a non-negative number. An
  // identity already set, here 5, must not change, or earlier references to that variable would
  // stop matching.
  tvar_t fresh = tv("`c", -1);
  tvar_t fixed = tv("`d", 5);
  Omb_Tcutil_add_tvar_identities(L<tvar_t>({fresh, fixed}));
  EXPECT_GE(fresh->identity, 0);
  EXPECT_EQ(fixed->identity, 5);

  auto some = [](int v) { return Omb_new<Omb_Core_Opt<int>>(v); };
  // The result comes out in reverse: 1, null, 2 becomes 2, 1. Callers that care about order have
  // to allow for this.
  list_t<int> kept = Omb_Tcutil_filter_nulls(L<opt_t<int>>({some(1), nullptr, some(2)}));
  ASSERT_EQ(Omb_List_length(kept), 2);
  EXPECT_EQ(kept->hd, 2);
  EXPECT_EQ(kept->tl->hd, 1);
}

// ---------------------------------------------------------------------------
// Aggregate designators

namespace {
using Entries = list_t<Omb_Tcutil_init_entry_t>;
// An entry pairs a designator list (f0) with its expression (f1). A null name leaves the list
// empty, which makes the entry positional.
Omb_Tcutil_init_entry_t entry(const char *name, exp_t e) {
  list_t<designator_t> ds = nullptr;
  if (name != nullptr) ds = L<designator_t>({Omb_Absyn_mk<Omb_Absyn_FieldName>(V(name))});
  return Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(ds, e);
}
exp_t num(int i) { return Omb_Absyn_signed_int_exp(i, 0); }
// The resolution as "field=value ...", and a check of the result into ok.
std::string resolved(aggr_kind_t k, list_t<aggrfield_t> fs, Entries es) {
  // Resolution can write designators into es, so a list should not be reused where its original
  // form matters. The string follows the order of the entries, not of the fields, and shows
  // whatever was resolved even when errors were reported.
  list_t<Omb_Tcutil_field_exp_t> r = Omb_Tcutil_resolve_aggregate_designators(nullptr, 0, es, k, fs);
  std::string s;
  for (; r; r = r->tl) {
    // The stored integer is read only after the cast has shown that the expression is a constant;
    // anything else prints as "?".
    auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(r->hd->f1->r);
    s += S(*r->hd->f0->name) + "=" + (c ? std::to_string(c->c.i) : "?") + " ";
  }
  return s;
}
list_t<aggrfield_t> xy() { return L<aggrfield_t>({field("x", Omb_Absyn_sint_type), field("y", Omb_Absyn_sint_type)}); }
}  // namespace

TEST(TcutilChecks, DesignatorsOfStructs) {
  // The list is kept in a variable so that its entries can be inspected after resolution. The
  // second one starts with no designator and must end up holding y.
  Entries plain = L<Omb_Tcutil_init_entry_t>({entry(nullptr, num(1)), entry(nullptr, num(2))});
  EXPECT_EQ(resolved(Omb_Absyn_StructA, xy(), plain), "x=1 y=2 ");
  auto *d = Omb_Absyn_dyn<Omb_Absyn_FieldName>(plain->tl->hd->f0->hd);
  ASSERT_NE(d, nullptr) << "the designator is written into the entry";
  EXPECT_EQ(S(*d->name), "y");

  // A positional entry takes the first field not yet used, not the one after the last designator:
  // once y is named, the next entry falls back to x.
  EXPECT_EQ(resolved(Omb_Absyn_StructA, xy(), L<Omb_Tcutil_init_entry_t>({entry("y", num(1)), entry(nullptr, num(2))})),
            "y=1 x=2 ");

  struct Case {
    Entries es;
    const char *want;
  };
  // Each mistake is expected to give a single message. Naming x twice leaves y without a value,
  // yet only the reuse is reported. In the last case z matches nothing, but x and y are still
  // filled, so no complaint about too few arguments follows.
  const Case cases[] = {
      {L<Omb_Tcutil_init_entry_t>({entry("x", num(1)), entry("x", num(2))}),
       "\nF:1: member x has already been used as an argument\n"},
      {L<Omb_Tcutil_init_entry_t>({entry(nullptr, num(1))}), "\nF:1: too few arguments to struct\n"},
      {L<Omb_Tcutil_init_entry_t>({entry(nullptr, num(1)), entry(nullptr, num(2)), entry(nullptr, num(3))}),
       "\nF:1: too many arguments to struct\n"},
      {L<Omb_Tcutil_init_entry_t>({entry("z", num(1)), entry("x", num(1)), entry("y", num(1))}),
       "\nF:1: bad field designator z\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(diagnostics([&] {
                resolved(Omb_Absyn_StructA, xy(), c.es);
                return true;
              }),
              c.want);

  // Both entries are rejected for the form of their designators and neither fills a field. x and y
  // therefore stay empty, which adds the third message, and the resolved list is empty.
  EXPECT_EQ(
      diagnostics([] {
        Omb_Tcutil_init_entry_t two = Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(
            L<designator_t>({Omb_Absyn_mk<Omb_Absyn_FieldName>(V("x")), Omb_Absyn_mk<Omb_Absyn_FieldName>(V("y"))}),
            num(1));
        Omb_Tcutil_init_entry_t arr = Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(
            L<designator_t>({Omb_Absyn_mk<Omb_Absyn_ArrayElement>(num(0))}), num(2));
        return resolved(Omb_Absyn_StructA, xy(), L<Omb_Tcutil_init_entry_t>({two, arr})) == "";
      }),
      "\nF:1: multiple designators are not yet supported\nF:1: array designator used in argument to struct\n"
      "F:1: too few arguments to struct\n");

  // An unnamed bit-field takes no initializer and is not counted.
  list_t<aggrfield_t> with_pad =
      L<aggrfield_t>({field("x", Omb_Absyn_sint_type), field("", Omb_Absyn_sint_type, num(3))});
  EXPECT_EQ(diagnostics([&] {
              return resolved(Omb_Absyn_StructA, with_pad, L<Omb_Tcutil_init_entry_t>({entry(nullptr, num(1))})) ==
                     "x=1 ";
            }),
            "");
}

TEST(TcutilChecks, DesignatorsOfUnions) {
  // A union initializer must settle on exactly one member. Two members and none at all give the
  // same message, and one named member passes even when it is not the first.
  list_t<aggrfield_t> ab = L<aggrfield_t>({field("a", Omb_Absyn_sint_type), field("b", Omb_Absyn_sint_type)});
  EXPECT_EQ(diagnostics([&] {
              resolved(Omb_Absyn_UnionA, ab, L<Omb_Tcutil_init_entry_t>({entry("a", num(1)), entry("b", num(2))}));
              return true;
            }),
            "\nF:1: union expression should have one member\n");
  EXPECT_EQ(diagnostics([&] {
              resolved(Omb_Absyn_UnionA, ab, nullptr);
              return true;
            }),
            "\nF:1: union expression should have one member\n");
  EXPECT_EQ(diagnostics([&] {
              return resolved(Omb_Absyn_UnionA, ab, L<Omb_Tcutil_init_entry_t>({entry("b", num(2))})) == "b=2 ";
            }),
            "");

  // Entries that all name their member, and entries that do not, each with
  // its answer and its diagnostics; an unnamed member before the named ones.
  list_t<aggrfield_t> pab = L<aggrfield_t>(
      {field("", Omb_Absyn_sint_type, num(3)), field("a", Omb_Absyn_sint_type), field("b", Omb_Absyn_sint_type)});
  struct Case {
    Entries es;
    const char *answer, *diags;
  };
  // A positional entry takes the first unused named member, so a lone 1 goes to a, past the
  // unnamed one. With b=1, then 2, then 3, the 2 goes to a and the 3 finds nothing left: too many
  // arguments, and two members set. A bad name contributes no member, so z alone is also reported
  // for the missing member, while z followed by b is not.
  const Case cases[] = {
      {L<Omb_Tcutil_init_entry_t>({entry("a", num(1)), entry("a", num(2))}), "a=1 a=2 ",
       "\nF:1: member a has already been used as an argument\nF:1: union expression should have one member\n"},
      {L<Omb_Tcutil_init_entry_t>({entry("z", num(1))}), "",
       "\nF:1: bad field designator z\nF:1: union expression should have one member\n"},
      {L<Omb_Tcutil_init_entry_t>({entry("z", num(1)), entry("b", num(2))}), "b=2 ", "\nF:1: bad field designator z\n"},
      {L<Omb_Tcutil_init_entry_t>({entry(nullptr, num(1))}), "a=1 ", ""},
      {L<Omb_Tcutil_init_entry_t>({entry("a", num(1)), entry(nullptr, num(2))}), "a=1 b=2 ",
       "\nF:1: union expression should have one member\n"},
      {L<Omb_Tcutil_init_entry_t>({entry("b", num(1)), entry(nullptr, num(2)), entry(nullptr, num(3))}), "b=1 a=2 ",
       "\nF:1: too many arguments to union\nF:1: union expression should have one member\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(diagnostics([&] { return resolved(Omb_Absyn_UnionA, pab, c.es) == c.answer; }), c.diags) << c.answer;
}

// ---------------------------------------------------------------------------
// Aliasing

TEST(TcutilChecks, NoAliasQualifiersAndPointers) {
  // An inference variable for a qualifier with no solution yet, used below to show that an
  // undecided qualifier is not taken as non-aliasing.
  type_t ev = Omb_Absyn_new_evar(Omb_Kinds_aqko, nullptr);
  // The second argument makes the question stricter: the restricted qualifier passes with 0 and
  // fails with 1, whereas the unique one passes even with 1.
  EXPECT_TRUE(Omb_Tcutil_is_noalias_qual(Omb_Absyn_rtd_qual_type, 0));
  EXPECT_FALSE(Omb_Tcutil_is_noalias_qual(Omb_Absyn_rtd_qual_type, 1));
  EXPECT_TRUE(Omb_Tcutil_is_noalias_qual(Omb_Absyn_un_qual_type, 1));
  EXPECT_FALSE(Omb_Tcutil_is_noalias_qual(Omb_Absyn_al_qual_type, 0));
  tvar_t q = Omb_new<Omb_Absyn_Tvar>(V("`q"), 3, Omb_Kinds_kind_to_bound(Omb_Kinds_aqk), nullptr);
  // For a qualifier variable the attached bound decides, here unique. The next check keeps the
  // same bound but puts an inference variable in the variable's place, and the answer turns false.
  EXPECT_TRUE(Omb_Tcutil_is_noalias_qual(Omb_Absyn_aqual_var_type(Omb_Absyn_var_type(q), Omb_Absyn_un_qual_type), 1));
  EXPECT_FALSE(Omb_Tcutil_is_noalias_qual(Omb_Absyn_aqual_var_type(ev, Omb_Absyn_un_qual_type), 1))
      << "an inference variable as the qualifier's variable";
  // The alias qualifier of a type variable is not known without an assumption about it, so even
  // the looser form answers false.
  EXPECT_FALSE(Omb_Tcutil_is_noalias_qual(Omb_Absyn_aqualsof_type(Omb_Absyn_var_type(q)), 0));

  // A struct whose field is a type variable instantiated with a unique pointer.
  tvar_t a = Omb_new<Omb_Absyn_Tvar>(V("`a"), 4, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), nullptr);
  // The field's type is only the variable, so the answer depends on substituting the type
  // argument: a unique pointer makes the whole struct non-aliasing and an int does not.
  aggrdecl_t ad = aggr(Omb_Absyn_StructA, L<tvar_t>({a}), L<aggrfield_t>({field("f", Omb_Absyn_var_type(a))}));
  type_t unique = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_un_qual_type);
  EXPECT_TRUE(Omb_Tcutil_is_noalias_pointer_or_aggr(nullptr, aggr_type(ad, L<type_t>({unique}))));
  EXPECT_FALSE(Omb_Tcutil_is_noalias_pointer_or_aggr(nullptr, aggr_type(ad, L<type_t>({Omb_Absyn_sint_type}))));
  datatypedecl_t dd = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, local("D"),
                                                      static_cast<list_t<tvar_t>>(nullptr),
                                                      static_cast<opt_t<list_t<datatypefield_t>>>(nullptr), false);
  EXPECT_FALSE(Omb_Tcutil_is_noalias_pointer_or_aggr(
      nullptr, Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(dd)), nullptr)));
}

TEST(TcutilChecks, NoAliasPaths) {
  type_t unique = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_un_qual_type);
  type_t refcnt = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_rc_qual_type);
  // The operands differ in one respect at a time: g and x in binding kind, p and q in the alias
  // qualifier of the pointer. Each pair thus isolates one rule.
  exp_t g = var_of<Omb_Absyn_Global_b>(vardecl("g", Omb_Absyn_sint_type));
  exp_t x = var_of<Omb_Absyn_Local_b>(vardecl("x", Omb_Absyn_sint_type));
  exp_t pu = var_of<Omb_Absyn_Local_b>(vardecl("p", unique));
  exp_t pr = var_of<Omb_Absyn_Local_b>(vardecl("q", refcnt));
  // A statement expression takes its value from its last statement, so the path continues from the
  // skip through to x and is accepted because x is.
  stmt_t body = Omb_Absyn_seq_stmt(Omb_Absyn_skip_stmt(0), Omb_Absyn_exp_stmt(x, 0), 0);
  EXPECT_FALSE(Omb_Tcutil_is_noalias_path(nullptr, g));
  EXPECT_TRUE(Omb_Tcutil_is_noalias_path(nullptr, x));
  EXPECT_TRUE(Omb_Tcutil_is_noalias_path(nullptr, Omb_Absyn_deref_exp(pu, 0)));
  // A reference-counted pointer can be shared, so going through it breaks the path, unlike the
  // unique pointer in the check above.
  EXPECT_FALSE(Omb_Tcutil_is_noalias_path(nullptr, Omb_Absyn_deref_exp(pr, 0)));
  EXPECT_FALSE(Omb_Tcutil_is_noalias_path(nullptr, Omb_Absyn_subscript_exp(x, Omb_Absyn_signed_int_exp(0, 0), 0)));
  EXPECT_TRUE(Omb_Tcutil_is_noalias_path(nullptr, Omb_Absyn_stmt_exp(body, 0)));
  // A body that ends in a skip has no value to follow. This is treated as an internal error and
  // throws, rather than answering false.
  EXPECT_THROW(Omb_Tcutil_is_noalias_path(nullptr, Omb_Absyn_stmt_exp(Omb_Absyn_skip_stmt(0), 0)), Omb_Core_Impossible);
}

// ---------------------------------------------------------------------------
// L-values

TEST(TcutilChecks, AddressOfProperties) {
  // The region is an inference variable made for this test. Finding the same pointer in f1 shows
  // that the region was taken from the operand and not filled in by default.
  type_t r = Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr);
  vardecl_t x = vardecl("x", Omb_Absyn_sint_type);
  x->rgn = r;
  // f0 tells whether the addressed object is const and f1 gives its region. Taking the address
  // also has a side effect: it sets escapes on the variable.
  auto props = Omb_Tcutil_addressof_props(var_of<Omb_Absyn_Local_b>(x));
  EXPECT_EQ(props.f0, 0);
  EXPECT_EQ(props.f1, r);
  EXPECT_TRUE(x->escapes);

  // An array variable counts as const, because the array as a whole cannot be assigned. Its
  // address does not mark it as escaping, unlike that of the int above.
  vardecl_t arr = vardecl("a", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), num(4), Omb_Absyn_false_type, 0));
  arr->rgn = r;
  props = Omb_Tcutil_addressof_props(var_of<Omb_Absyn_Local_b>(arr));
  EXPECT_EQ(props.f0, 1);
  EXPECT_FALSE(arr->escapes);

  // For a dereference, both answers come from the pointer's type: const from the qualifier on its
  // element, and r from its region. The variable p has no region set, so r cannot have come from
  // there.
  type_t cp = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_al_qual_type, r,
                  Omb_Absyn_const_tqual(0));
  props = Omb_Tcutil_addressof_props(Omb_Absyn_deref_exp(var_of<Omb_Absyn_Local_b>(vardecl("p", cp)), 0));
  EXPECT_EQ(props.f0, 1);
  EXPECT_EQ(props.f1, r);

  aggrdecl_t ad = aggr(Omb_Absyn_StructA, nullptr, L<aggrfield_t>({field("b", Omb_Absyn_sint_type, num(3))}));
  vardecl_t s = vardecl("s", aggr_type(ad));
  // The struct is given region r, so getting the heap region back below shows the fallback at work
  // and not the struct's own region.
  s->rgn = r;
  props = Omb_Tcutil_addressof_props(Omb_Absyn_aggrmember_exp(var_of<Omb_Absyn_Local_b>(s), V("b"), 0));
  EXPECT_EQ(props.f0, 0);
  EXPECT_EQ(props.f1, Omb_Absyn_heap_rgn_type) << "a bit-field has no address of its own";

  // After reporting the error the call still returns a usable pair with the heap region, so
  // checking can go on.
  EXPECT_EQ(diagnostics([] {
              auto p = Omb_Tcutil_addressof_props(Omb_Absyn_fncall_exp(Omb_Absyn_signed_int_exp(0, 0), nullptr, 0));
              return p.f1 == Omb_Absyn_heap_rgn_type;
            }),
            "\nF:1: unary & applied to non-lvalue\n");
}

TEST(TcutilChecks, ZeroPointerAssignmentTargets) {
  // Built directly because ptr fixes the zero-terminated flag to false. The fat bound is what the
  // is_fat output must pick up.
  type_t zt = Omb_Absyn_pointer_type(Omb_Absyn_char_type, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_false_type,
                                     Omb_Absyn_fat_bound_type, Omb_Absyn_true_type, nullptr, Omb_Absyn_false_type,
                                     Omb_Absyn_al_qual_type);
  exp_t p = var_of<Omb_Absyn_Local_b>(vardecl("p", zt));
  type_t pt = nullptr, et = nullptr;
  int is_fat = 0;
  // On a match the pointer type, the fatness and the element type are delivered through the three
  // out parameters. The bare variable p is a valid target but not a dereference, so it gives
  // false.
  EXPECT_TRUE(Omb_Tcutil_is_zero_ptr_deref(Omb_Absyn_subscript_exp(p, num(1), 0), &pt, &is_fat, &et));
  EXPECT_EQ(et, Omb_Absyn_char_type);
  EXPECT_TRUE(is_fat);
  EXPECT_FALSE(Omb_Tcutil_is_zero_ptr_deref(p, &pt, &is_fat, &et));
  // Neither an arrow through a pointer to char nor a literal can be an assignment target in a
  // checked program. Both throw instead of returning false.
  EXPECT_THROW(Omb_Tcutil_is_zero_ptr_deref(Omb_Absyn_aggrarrow_exp(p, V("f"), 0), &pt, &is_fat, &et),
               Omb_Core_Impossible);
  EXPECT_THROW(Omb_Tcutil_is_zero_ptr_deref(num(1), &pt, &is_fat, &et), Omb_Core_Impossible);
}

// ---------------------------------------------------------------------------
// Bound checks

TEST(TcutilChecks, StaticBoundChecks) {
  auto check = [](unsigned i, type_t b, int do_warn) {
    return diagnostics([=] {
      Omb_Tcutil_check_bound(0, i, b, do_warn);
      return true;
    });
  };
  // The message prints the bound and then the index. Index 3 needs at least four elements, so a
  // bound of 3 fails, while index 2 is the last valid one. With do_warn set, the same text arrives
  // as a warning.
  EXPECT_EQ(check(3, Omb_Absyn_thin_bounds_int(3), 0), "\nF:1: a dereference is out of bounds: 3 <= 3\n");
  EXPECT_EQ(check(3, Omb_Absyn_thin_bounds_int(3), 1), warns({"a dereference is out of bounds: 3 <= 3"}));
  EXPECT_EQ(check(2, Omb_Absyn_thin_bounds_int(3), 0), "");
  // A fat pointer carries its bounds at run time, so no index can be refused here.
  EXPECT_EQ(check(100, Omb_Absyn_fat_bound_type, 0), "");
  // The check settles the bound as a side effect: an open bound becomes one element, and index 1
  // is then already outside.
  EXPECT_EQ(check(1, Omb_Tcutil_any_bounds(nullptr), 0), "\nF:1: a dereference is out of bounds: 1 <= 1\n")
      << "an unsolved bound becomes the one-element bound";
  // A constraint variable behaves differently from the open bound above: index 1 passes without a
  // message, and index 2 is refused because no bound can be inferred for it.
  EXPECT_EQ(check(1, Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), 0), "");
  EXPECT_EQ(check(2, Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), 0), "\nF:1: cannot infer an appropriate bound\n");
  // Corresponds to checking index 0, which fails only when there are no elements at all.
  EXPECT_EQ(diagnostics([] {
              Omb_Tcutil_check_nonzero_bound(0, Omb_Absyn_thin_bounds_int(0));
              return true;
            }),
            "\nF:1: a dereference is out of bounds: 0 <= 0\n");
}

// ---------------------------------------------------------------------------
// Constant and zeroable

namespace {
// Keys are compared by node address, so two separately built literals with the same value are
// different entries.
int exp_identity_cmp(exp_t a, exp_t b) { return Omb_Core_ptrcmp(a, b); }
// Drops the low four address bits, which alignment tends to make alike, so that nodes spread
// better over the buckets.
int exp_identity_hash(exp_t e) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(e) >> 4); }
hashtable_t<exp_t, int> answer_table() {
  return Omb_Hashtable_create<exp_t, int>(7, exp_identity_cmp, exp_identity_hash);
}
}  // namespace

TEST(TcutilChecks, ConstantExpressions) {
  vardecl_t x = vardecl("x", Omb_Absyn_sint_type);
  exp_t lx = var_of<Omb_Absyn_Local_b>(x);
  vardecl_t ga = vardecl("a", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), num(2), Omb_Absyn_false_type, 0));
  // Wraps the literal 3 and still counts as not constant, though it is pure. The sum below shows
  // that one such operand is enough to make an operator non-constant while leaving it pure.
  exp_t valueof = Omb_Absyn_valueof_exp(Omb_Absyn_valueof_type(num(3)), 0);
  struct Case {
    exp_t e;
    int cnst, pure;
    const char *what;
  };
  // The order matters for the shared table below. &x comes first and is constant, then x alone,
  // which is not. If x's acceptance under & were recorded as the answer for x, the second case
  // would wrongly read 1.
  const Case cases[] = {
      {Omb_Absyn_address_exp(lx, 0), 1, 1, "&x"},
      {lx, 0, 0, "x"},
      {var_of<Omb_Absyn_Global_b>(ga), 1, 1, "a global array"},
      {Omb_Absyn_sizeofexp_exp(Omb_Absyn_fncall_exp(lx, nullptr, 0), 0), 1, 1, "sizeof of anything"},
      {Omb_Absyn_fncall_exp(lx, nullptr, 0), 0, 0, "a call"},
      {valueof, 0, 1, "valueof"},
      {Omb_Absyn_add_exp(num(1), valueof, 0), 0, 1, "an operator over valueof"},
      {Omb_Absyn_add_exp(num(1), num(2), 0), 1, 1, "1 + 2"},
      {Omb_Absyn_cast_exp(Omb_Absyn_slong_type, num(1), true, Omb_Absyn_Coerce_none, 0), 1, 1, "a cast"},
  };
  // One table serves all the cases, so nodes such as lx and valueof are met again with answers
  // already recorded. Results must agree with those from a fresh table.
  hashtable_t<exp_t, int> shared = answer_table();
  for (const Case &c : cases) {
    EXPECT_EQ(Omb_Tcutil_is_const_exp(c.e), c.cnst) << c.what;
    EXPECT_EQ(Omb_Tcutil_is_pure_exp(c.e), c.pure) << c.what;
    EXPECT_EQ(Omb_Tcutil_is_const_exp_in(answer_table(), c.e), c.cnst) << c.what;
    EXPECT_EQ(Omb_Tcutil_is_const_exp_in(shared, c.e), c.cnst) << c.what << ", answers shared";
  }
  // With the first argument set, the expression is judged as the operand of an address-of, where a
  // variable is acceptable because its value is not read.
  EXPECT_TRUE(Omb_Tcutil_cnst_exp(1, 0, lx)) << "a variable under &";
}

// The remembering form records the operands' answers on the way, and answers
// what it has recorded without looking again.
TEST(TcutilChecks, ConstantExpressionsRemembered) {
  exp_t lx = var_of<Omb_Absyn_Local_b>(vardecl("x", Omb_Absyn_sint_type));
  // ~(~x) has two levels below the node that is queried. Asking about outer alone must leave
  // answers for inner and x in the table.
  exp_t inner = Omb_Absyn_prim1_exp(Omb_Absyn_Bitnot, lx, 0), outer = Omb_Absyn_prim1_exp(Omb_Absyn_Bitnot, inner, 0);
  exp_t one = num(1), two = num(2), sum = Omb_Absyn_add_exp(one, two, 0);
  hashtable_t<exp_t, int> answers = answer_table();
  EXPECT_EQ(Omb_Tcutil_is_const_exp_in(answers, outer), 0);
  EXPECT_EQ(Omb_Tcutil_is_const_exp_in(answers, sum), 1);
  struct Recorded {
    exp_t e;
    int want;
    const char *what;
  };
  for (const Recorded &r : {Recorded{inner, 0, "~x"}, {lx, 0, "x"}, {one, 1, "1"}, {two, 1, "2"}}) {
    // The lookup returns a pointer to the stored answer, or null if there is none. The assertion
    // stops the test before a null is dereferenced.
    int *known = Omb_Hashtable_lookup_opt(answers, r.e);
    ASSERT_NE(known, nullptr) << r.what;
    EXPECT_EQ(*known, r.want) << r.what;
  }
  // Plants an answer that is deliberately wrong for x. Getting 1 back proves that the table is
  // consulted before the expression, while the form without a table still answers 0.
  Omb_Hashtable_insert(answers, lx, 1);
  EXPECT_EQ(Omb_Tcutil_is_const_exp_in(answers, lx), 1) << "a recorded answer stands";
  EXPECT_EQ(Omb_Tcutil_is_const_exp(lx), 0);
}

TEST(TcutilChecks, ZeroableTypes) {
  // A null tag means that the constant has no explicit value.
  auto ef = [](const char *n, exp_opt_t tag) { return Omb_new<Omb_Absyn_Enumfield>(local(n), tag, 0); };
  auto enum_of = [](list_t<enumfield_t> fs) {
    enumdecl_t ed =
        Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, local("E"), Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(fs));
    return Omb_Absyn_enum_type(local("E"), ed);
  };
  type_t nullable = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type);
  type_t nonnull = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
  struct Case {
    type_t t;
    int want;
    const char *what;
  };
  // An enum accepts zero if one of its constants is 0: the first constant without a value is 0,
  // whereas B after A=1 would be 2. A struct needs all its members to accept zero, and an array
  // depends on its element type. The tagged union fails although its only member is an int.
  const Case cases[] = {
      {enum_of(L<enumfield_t>({ef("A", nullptr), ef("B", nullptr)})), 1, "first constant without a value"},
      {enum_of(L<enumfield_t>({ef("A", num(1)), ef("B", num(2))})), 0, "constants 1 and 2"},
      {enum_of(L<enumfield_t>({ef("A", num(1)), ef("B", num(0))})), 1, "a constant tagged 0"},
      {enum_of(L<enumfield_t>({ef("A", num(1)), ef("B", nullptr)})), 0, "an untagged constant after the first"},
      {nonnull, 0, "a non-null pointer"},
      {nullable, 1, "a nullable pointer"},
      {aggr_type(
           aggr(Omb_Absyn_StructA, nullptr, L<aggrfield_t>({field("i", Omb_Absyn_sint_type), field("p", nullable)}))),
       1, "a struct of an int and a nullable pointer"},
      {aggr_type(aggr(Omb_Absyn_UnionA, nullptr, L<aggrfield_t>({field("i", Omb_Absyn_sint_type)}), true)), 0,
       "a tagged union"},
      {Omb_Absyn_array_type(nonnull, noq(), num(2), Omb_Absyn_false_type, 0), 0, "an array of non-null pointers"},
      {Omb_Absyn_double_type, 1, "double"},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_Tcutil_zeroable_type(c.t), c.want) << c.what;

  // The pointer's nullability is still open here. Asking whether the type is zeroable decides it,
  // so the query changes the type: compress follows the variable to its solution, which is now
  // true.
  type_t flag = Omb_Tcutil_any_bool(nullptr);
  EXPECT_TRUE(Omb_Tcutil_zeroable_type(ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), flag)));
  EXPECT_EQ(Omb_Absyn_compress(flag), Omb_Absyn_true_type);
}

TEST(TcutilChecks, QualifiersInTypedefsAndSmallQueries) {
  typedefdecl_t td = Omb_new<Omb_Absyn_Typedefdecl>(
      local("T"), Omb_Absyn_const_tqual(0), static_cast<list_t<tvar_t>>(nullptr), static_cast<opt_t<kind_t>>(nullptr),
      Omb_Absyn_sint_type, static_cast<attributes_t>(nullptr), false);
  type_t t = Omb_Absyn_typedef_type(local("T"), nullptr, td, Omb_Absyn_sint_type);
  // Both calls share one capture. The typedef carries a const and warns. Only the start and the
  // end of the message are compared, which leaves the printed type between them open.
  std::string out = diagnostics([&] {
    Omb_Tcutil_check_no_qual(0, t);
    Omb_Tcutil_check_no_qual(0, Omb_Absyn_sint_type);
    return true;
  });
  EXPECT_EQ(out.rfind(std::string(W0) + "F:1: qualifier within typedef type ", 0), 0u) << out;
  EXPECT_NE(out.find(" is ignored\n"), std::string::npos) << out;

  vardecl_t vd = vardecl("v", Omb_Absyn_sint_type);
  // The declaration is returned only while the variable does not escape. Setting escapes turns the
  // answer to null, as does an unresolved name, which has no declaration.
  EXPECT_EQ(Omb_Tcutil_nonesc_vardecl(Omb_Absyn_mk<Omb_Absyn_Param_b>(vd)), vd);
  vd->escapes = true;
  EXPECT_EQ(Omb_Tcutil_nonesc_vardecl(Omb_Absyn_mk<Omb_Absyn_Param_b>(vd)), nullptr);
  EXPECT_EQ(Omb_Tcutil_nonesc_vardecl(Omb_Absyn_mk<Omb_Absyn_Unresolved_b>(local("u"))), nullptr);

  tvar_t a = Omb_new<Omb_Absyn_Tvar>(V("`a"), 9, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), nullptr);
  // An assumption pairs a key with a bound. The predicate accepts it only when the key is the
  // alias qualifier of a type, so plain, keyed by the variable itself, is refused.
  Omb_Absyn_qualbnd_t keyed =
      Omb_new<Omb_Core_pair<type_t, type_t>>(Omb_Absyn_aqualsof_type(Omb_Absyn_var_type(a)), Omb_Absyn_un_qual_type);
  EXPECT_TRUE(Omb_Tcutil_aquals_bnds_pred(keyed));
  Omb_Absyn_qualbnd_t plain = Omb_new<Omb_Core_pair<type_t, type_t>>(Omb_Absyn_var_type(a), Omb_Absyn_un_qual_type);
  EXPECT_FALSE(Omb_Tcutil_aquals_bnds_pred(plain));
  // Evaluation finds the assumption for the given type and returns its bound. With no assumption
  // to use, the result is null, which callers must handle.
  EXPECT_EQ(Omb_Tcutil_eval_aquals_of(L<Omb_Absyn_qualbnd_t>({keyed}), Omb_Absyn_var_type(a)), Omb_Absyn_un_qual_type);
  EXPECT_EQ(Omb_Tcutil_eval_aquals_of(nullptr, Omb_Absyn_sint_type), nullptr);
  // The arguments come in the opposite order to the pair: the flag is passed first but stored
  // second.
  auto *pair = Omb_Tcutil_tvar_bool_pair(1, a);
  EXPECT_EQ(pair->f0, a);
  EXPECT_EQ(pair->f1, 1);
}

// ---------------------------------------------------------------------------
// Constraint variables, the entry function and dumps

TEST(TcutilChecks, ConstraintVariablePasses) {
  // Both pointers hold the shared one-element record. other_one has a separately built bound of
  // the same size, which lets the test tell identity from equal value.
  type_t inner = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type);
  type_t outer = ptr(inner, Omb_Absyn_bounds_one(), Omb_Absyn_true_type);
  type_t other_one = ptr(Omb_Absyn_sint_type, Omb_Absyn_thin_bounds_int(1), Omb_Absyn_true_type);
  Omb_Tcutil_introduce_cvars(outer);
  Omb_Tcutil_introduce_cvars(other_one);
  // The cast is unchecked, so pass only types made by ptr.
  auto bounds = [](type_t p) { return static_cast<Omb_Absyn_PointerType *>(p)->bounds; };
  ASSERT_TRUE(Omb_Absyn_is<Omb_Absyn_Cvar>(bounds(outer)));
  ASSERT_TRUE(Omb_Absyn_is<Omb_Absyn_Cvar>(bounds(inner)));
  // Each pointer gets its own variable, so that the bounds can be solved independently.
  EXPECT_NE(bounds(outer), bounds(inner));
  EXPECT_FALSE(Omb_Absyn_is<Omb_Absyn_Cvar>(bounds(other_one))) << "only the shared one-element record is replaced";

  // A variable left unsolved goes back to the one-element bound, at each pointer level.
  Omb_Tcutil_revert_cvars(outer);
  EXPECT_EQ(bounds(outer), Omb_Absyn_bounds_one());
  EXPECT_EQ(bounds(inner), Omb_Absyn_bounds_one());

  // Replacement reaches function parameters and tuples, not named structs.
  type_t p1 = ptr(Omb_Absyn_sint_type, Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), Omb_Absyn_true_type);
  type_t p2 = ptr(Omb_Absyn_sint_type, Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), Omb_Absyn_true_type);
  type_t p3 = ptr(Omb_Absyn_sint_type, Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), Omb_Absyn_true_type);
  fn_info_t fi{};
  fi.ret_tqual = noq();
  fi.ret_type = Omb_Absyn_tuple_type(L<Omb_Absyn_tqtype_t>({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), p2)}));
  fi.args = L<Omb_Absyn_funarg_t>({Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(nullptr, noq(), p1)});
  type_t f = Omb_Absyn_mk<Omb_Absyn_FnType>(fi);
  aggrdecl_t ad = aggr(Omb_Absyn_StructA, nullptr, L<aggrfield_t>({field("q", p3)}));
  Omb_Tcutil_replace_cvars(f, Omb_Absyn_fat_bound_type);
  Omb_Tcutil_replace_cvars(aggr_type(ad), Omb_Absyn_fat_bound_type);
  EXPECT_EQ(bounds(p1), Omb_Absyn_fat_bound_type);
  EXPECT_EQ(bounds(p2), Omb_Absyn_fat_bound_type);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Cvar>(bounds(p3)));

  // origfat records that the bound was fat before it became a variable. Reverting must honour it
  // and restore the fat bound, not the one-element bound used for p4's counterparts above.
  type_t fatc = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  static_cast<Omb_Absyn_Cvar *>(fatc)->origfat = true;
  type_t p4 = ptr(Omb_Absyn_sint_type, fatc, Omb_Absyn_true_type);
  Omb_Tcutil_revert_cvars(p4);
  EXPECT_EQ(bounds(p4), Omb_Absyn_fat_bound_type);
}

TEST(TcutilChecks, EntryFunctionName) {
  // The entry function needs an absolute name with no enclosing namespace and exactly the text
  // "main". The other three each break one of these conditions; "mainly" rules out a prefix
  // comparison.
  auto q = [](nmspace_t ns, const char *n) { return Omb_new<Omb_Absyn_Qvar>(ns, V(n)); };
  EXPECT_TRUE(Omb_Tcutil_is_main(q(Omb_Absyn_Abs_n(nullptr, false), "main")));
  EXPECT_FALSE(Omb_Tcutil_is_main(q(Omb_Absyn_Rel_n(nullptr), "main")));
  EXPECT_FALSE(Omb_Tcutil_is_main(q(Omb_Absyn_Abs_n(L<var_t>({V("N")}), false), "main")));
  EXPECT_FALSE(Omb_Tcutil_is_main(q(Omb_Absyn_Abs_n(nullptr, false), "mainly")));
}

TEST(TcutilChecks, TypeDumps) {
  // The dump is written to the error stream, so it runs in a child process whose output is
  // captured.
  ChildResult r = run_in_child([] {
    Omb_Tcutil_deconstruct_type(Omb_Absyn_sint_type);
    return 0;
  });
  // The dump begins with an address that changes between runs. Only the fixed start and the text
  // from " is ..." onwards are compared.
  std::size_t at = r.err.find(" is ...");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.rfind("Type 0x", 0), 0u) << r.err;
  EXPECT_EQ(r.err.substr(at), " is ... AppType with constructor IntConand args <>\n");

  // Fields not set stay zero, so this function type has no effect, which the dump must print as
  // NULL.
  fn_info_t fi{};
  fi.ret_tqual = noq();
  fi.ret_type = Omb_Absyn_void_type;
  type_t f = Omb_Absyn_mk<Omb_Absyn_FnType>(fi);
  r = run_in_child([f] {
    Omb_Tcutil_deconstruct_type(f);
    return 0;
  });
  EXPECT_NE(r.err.find("Got FnType\nReturnType:Type 0x"), std::string::npos) << r.err;
  // "Effect: NULL" has 12 characters, so the tail is compared exactly, and no newline may follow
  // it.
  EXPECT_EQ(r.err.substr(r.err.size() - 12), "Effect: NULL") << r.err;
}
