// Syntax tree: names, constructors, shared records, compression, queries and walkers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "absyn.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "warn.h"

namespace {

// Walks the names from last to first because cons prepends, so path({"a", "b"}) yields a list that
// reads a, then b. An empty path is written as nullptr by the tests.
list_t<var_t> path(std::initializer_list<const char *> names) {
  list_t<var_t> l = nullptr;
  for (auto it = names.end(); it != names.begin();) l = Omb_List_cons<var_t>(V(*--it), l);
  return l;
}

// Allocates a new record on each call, so two calls with the same arguments give different
// pointers. Tests of name equality therefore go through Omb_Absyn_qvar_cmp, while pointer
// comparison is kept for the records that are meant to be shared.
qvar_t Q(nmspace_t ns, const char *name) { return Omb_new<Omb_Absyn_Qvar>(ns, V(name)); }
qvar_t rel(const char *name) { return Q(Omb_Absyn_Rel_n(nullptr), name); }

tvar_t TV(const char *name, int id) {
  return Omb_new<Omb_Absyn_Tvar>(V(name), id, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), static_cast<type_opt_t>(nullptr));
}

// Builds a variable expression by relative name at location 0, with no binding supplied. Tests
// that check which location a constructor copies call Omb_Absyn_var_exp themselves with a nonzero
// one, since 0 could not be told from the default.
exp_t var(const char *name) { return Omb_Absyn_var_exp(rel(name), 0); }

// Reduces a comparison result to -1, 0 or 1 so that a table can state the order without fixing the
// magnitude: for -2 it computes 0 - 1 = -1.
int sign(int x) { return (x > 0) - (x < 0); }

}  // namespace

// ---------------------------------------------------------------------------
// Names and qualifiers

TEST(AbsynNames, ListAndNameOrders) {
  // A list that is a proper prefix of another orders before it, in whichever position it is
  // passed. With equal lengths the first differing element decides, as b against c does below.
  EXPECT_LT(Omb_Absyn_strlist_cmp(path({"a"}), path({"a", "b"})), 0);
  EXPECT_GT(Omb_Absyn_strlist_cmp(path({"a", "b"}), path({"a"})), 0);
  EXPECT_EQ(Omb_Absyn_strlist_cmp(nullptr, nullptr), 0);
  EXPECT_EQ(Omb_Absyn_strlist_cmp(path({"a", "b"}), path({"a", "b"})), 0);
  EXPECT_LT(Omb_Absyn_strlist_cmp(path({"a", "b"}), path({"a", "c"})), 0);

  struct Case {
    qvar_t a, b;
    int want;  // the sign
    const char *what;
  };
  // The cases fix the order of the keys: the name first, then the kind of namespace, then the
  // path. Local comes before relative and relative before absolute, so by namespace alone the
  // third pair would order the other way; it gives -1 because "a" precedes "b".
  const Case cases[] = {
      {Q(Omb_Absyn_Loc_n, "x"), Q(Omb_Absyn_Rel_n(nullptr), "x"), -1, "local before relative"},
      {Q(Omb_Absyn_Abs_n(path({"A"}), false), "x"), Q(Omb_Absyn_Abs_n(path({"A"}), true), "x"), -1, "Abs_n before C_n"},
      {Q(Omb_Absyn_Abs_n(nullptr, true), "a"), Q(Omb_Absyn_Loc_n, "b"), -1, "names decide first"},
      {Q(Omb_Absyn_Loc_n, "x"), Q(Omb_Absyn_Loc_n, "x"), 0, "two locals"},
      {Q(Omb_Absyn_Rel_n(path({"A"})), "x"), Q(Omb_Absyn_Rel_n(path({"B"})), "x"), -1, "paths last"},
      {Q(Omb_Absyn_Abs_n(nullptr, false), "x"), Q(Omb_Absyn_Rel_n(nullptr), "x"), 1, "absolute after relative"},
  };
  for (const Case &c : cases) EXPECT_EQ(sign(Omb_Absyn_qvar_cmp(c.a, c.b)), c.want) << c.what;
}

TEST(AbsynNames, HashIgnoresNamespaceAndTvarOrderUsesIdentity) {
  // These two names are different to the comparison but share a hash, so equal hashes do not mean
  // equal names and a table using this hash still has to compare its keys.
  EXPECT_EQ(Omb_Absyn_hash_qvar(Q(Omb_Absyn_Rel_n(nullptr), "f")),
            Omb_Absyn_hash_qvar(Q(Omb_Absyn_Abs_n(path({"M"}), false), "f")));
  // Equal names hash alike whatever their buffers hold past the NUL; a name
  // that ends its buffer hashes as the string does.
  static char padded[] = {'f', '\0', 'x', 'y', '\0'};
  // The bound covers all five bytes of the array, so the name ends at its NUL and not at the
  // bound. A hash that read up to the bound would mix in x and y and disagree with the comparison,
  // which finds the two names equal.
  qvar_t in_buffer =
      Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_new<string_t>(padded, padded, padded + sizeof padded));
  EXPECT_EQ(Omb_Absyn_qvar_cmp(in_buffer, Q(Omb_Absyn_Loc_n, "f")), 0);
  EXPECT_EQ(Omb_Absyn_hash_qvar(in_buffer), Omb_Absyn_hash_qvar(Q(Omb_Absyn_Loc_n, "f")));
  // The expected number is 97 + 98 * 256 + 99 * 65536, the character codes of a, b and c with the
  // first letter lowest. Pinning the exact value makes a change of the hash function visible even
  // if equal names still hash alike.
  EXPECT_EQ(Omb_Absyn_hash_qvar(Q(Omb_Absyn_Loc_n, "abc")), 6513249);
  // The mixed hash keeps those equalities and spreads names that differ only
  // in their digits, of which the plain one gives a hundred thousand about
  // 26,000 values.
  EXPECT_EQ(Omb_Absyn_mixed_hash_qvar(Q(Omb_Absyn_Rel_n(nullptr), "f")),
            Omb_Absyn_mixed_hash_qvar(Q(Omb_Absyn_Abs_n(path({"M"}), false), "f")));
  EXPECT_EQ(Omb_Absyn_mixed_hash_qvar(in_buffer), Omb_Absyn_mixed_hash_qvar(Q(Omb_Absyn_Loc_n, "f")));
  // The sets keep distinct values, so their sizes measure the spread over the names g0 to g99999.
  std::set<int> plain, mixed;
  for (int i = 0; i < 100000; ++i) {
    qvar_t q = Q(Omb_Absyn_Loc_n, ("g" + std::to_string(i)).c_str());
    plain.insert(Omb_Absyn_hash_qvar(q));
    mixed.insert(Omb_Absyn_mixed_hash_qvar(q));
  }
  EXPECT_LT(plain.size(), 30000u);
  // At least 99001 distinct values are required, which leaves room for at most 999 of the 100000
  // names to repeat a value already seen.
  EXPECT_GT(mixed.size(), 99000u);
  // With equal names the result is the difference of the identities, 3 - 5 = -2, and the exact
  // value is checked here. The next line shows that the name still outranks the identity: a with 9
  // precedes b with 0.
  EXPECT_EQ(Omb_Absyn_tvar_cmp(TV("a", 3), TV("a", 5)), -2);
  EXPECT_LT(Omb_Absyn_tvar_cmp(TV("a", 9), TV("b", 0)), 0);
  EXPECT_EQ(Omb_Absyn_tvar_id(TV("a", 7)), 7);
}

TEST(AbsynNames, Qualification) {
  // Being absolute does not by itself make a name qualified. In these cases it takes a path that
  // is not empty, or a true second argument to Omb_Absyn_Abs_n, which counts even with an empty
  // path.
  EXPECT_FALSE(Omb_Absyn_is_qvar_qualified(Q(Omb_Absyn_Loc_n, "x")));
  EXPECT_FALSE(Omb_Absyn_is_qvar_qualified(Q(Omb_Absyn_Rel_n(nullptr), "x")));
  EXPECT_FALSE(Omb_Absyn_is_qvar_qualified(Q(Omb_Absyn_Abs_n(nullptr, false), "x")));
  EXPECT_TRUE(Omb_Absyn_is_qvar_qualified(Q(Omb_Absyn_Abs_n(nullptr, true), "x")));  // C_n, empty path
  EXPECT_TRUE(Omb_Absyn_is_qvar_qualified(Q(Omb_Absyn_Rel_n(path({"A"})), "x")));
}

TEST(AbsynNames, QualifierArithmetic) {
  // Flags set in either operand are set in the result. The location comes from the first operand
  // unless that is 0: 0 with 17 gives 17 here, while 5 with 17 gives 5 below.
  tqual_t c = Omb_Absyn_combine_tqual({true, false, false, false, 0}, {false, true, false, false, 17});
  EXPECT_TRUE(c.print_const && c.q_volatile && !c.q_restrict && !c.real_const);
  EXPECT_EQ(c.loc, 17);
  EXPECT_EQ(Omb_Absyn_combine_tqual(Omb_Absyn_empty_tqual(5), Omb_Absyn_empty_tqual(17)).loc, 5);
  // Equality looks past both the location and a const that is merely printed: the operands differ
  // in print_const and in 3 against 4, yet count as equal. A difference in real_const does make
  // them unequal, as the next line shows.
  EXPECT_TRUE(Omb_Absyn_equal_tqual({true, false, false, false, 3}, {false, false, false, false, 4}));
  EXPECT_FALSE(Omb_Absyn_equal_tqual({false, false, false, true, 0}, Omb_Absyn_empty_tqual(0)));
  // Sets the two const flags together, so the qualifier is both printed as const and treated as
  // const when qualifiers are compared.
  tqual_t k = Omb_Absyn_const_tqual(9);
  EXPECT_TRUE(k.print_const && k.real_const && !k.q_volatile && !k.q_restrict);
}

TEST(AbsynNames, SharedNamesAreBuiltOnce) {
  // Repeated calls must return the same address, because other code and tests may identify this
  // name by pointer instead of comparing its text. Omb_Absyn_uniqueaqual_exp relies on that too:
  // its declaration carries this very record.
  EXPECT_EQ(Omb_Absyn_uniqueaqual_qvar(), Omb_Absyn_uniqueaqual_qvar());
  qvar_t u = Omb_Absyn_uniqueaqual_qvar();
  EXPECT_EQ(S(u->name), "unique_qual");
  EXPECT_EQ(u->ns.tag, Omb_Absyn_Abs_n_tag);
  ASSERT_NE(u->ns.path, nullptr);
  EXPECT_EQ(S(u->ns.path->hd), "Core");
  EXPECT_EQ(S(Omb_Absyn_datatype_print_arg_qvar()->name), "PrintArg");
  EXPECT_EQ(S(Omb_Absyn_datatype_scanf_arg_qvar()->name), "ScanfArg");
  EXPECT_EQ(S(Omb_Absyn_exn_name->name), "exn");
  EXPECT_EQ(Omb_Absyn_exn_name->ns.tag, Omb_Absyn_Abs_n_tag);
}

// ---------------------------------------------------------------------------
// Types

TEST(AbsynTypes, SharedConstantsAreSingletons) {
  // The shared types are addresses of fixed records, so a comparison of pointers is enough to
  // recognise them. A constructor that allocated a new record for one of these combinations would
  // break such comparisons while still printing the same type.
  EXPECT_EQ(Omb_Absyn_void_type, static_cast<type_t>(&Omb_Absyn_void_tval));
  EXPECT_EQ(static_cast<Omb_Absyn_AppType *>(Omb_Absyn_void_type)->con, static_cast<tycon_t>(&Omb_Absyn_void_cval));
  EXPECT_EQ(Omb_Absyn_int_type(Omb_Absyn_Unsigned, Omb_Absyn_Int_sz), Omb_Absyn_uint_type);
  // A sign given as the bare number 7 must still yield a type, and for Int_sz that is the nint
  // one.
  EXPECT_EQ(Omb_Absyn_int_type(static_cast<sign_t>(7), Omb_Absyn_Int_sz), Omb_Absyn_nint_type);
  EXPECT_EQ(Omb_Absyn_int_type(Omb_Absyn_Signed, Omb_Absyn_LongLong_sz), Omb_Absyn_slonglong_type);
  EXPECT_EQ(Omb_Absyn_wchar_type(), Omb_Absyn_slong_type);
  EXPECT_EQ(Omb_Absyn_gen_float_type(1), Omb_Absyn_double_type);
  EXPECT_EQ(Omb_Absyn_aqual_constant(3), Omb_Absyn_rtd_qual_type);
  EXPECT_EQ(Omb_Absyn_bounds_one(), Omb_Absyn_bounds_one());
  EXPECT_EQ(Omb_Absyn_fatconst(), Omb_Absyn_fatconst());
  auto *fc = Omb_Absyn_as<Omb_Absyn_Cvar>(Omb_Absyn_fatconst());
  // The two shared bound variables hold identities 1 and 2 and are already solved through ref.
  // This is why the counter for new variables is expected to be at least 3 in the test of
  // counters.
  EXPECT_EQ(fc->id, 1);
  EXPECT_EQ(fc->ref, Omb_Absyn_fat_bound_type);
  EXPECT_TRUE(fc->origfat);
  auto *tc = Omb_Absyn_as<Omb_Absyn_Cvar>(Omb_Absyn_thinconst());
  EXPECT_EQ(tc->id, 2);
  EXPECT_EQ(tc->ref, Omb_Absyn_bounds_one());
  // The join constructor of new effects is the empty effect's own.
  auto *j = Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Absyn_join_eff(nullptr));
  EXPECT_EQ(j->con, static_cast<Omb_Absyn_AppType *>(Omb_Absyn_empty_effect)->con);
}

TEST(AbsynTypes, InternalErrorsOfConstructors) {
  // The index 3 is accepted in the test above and 4 is the first one past it, so this pair marks
  // the upper end of the valid range.
  EXPECT_THROW(Omb_Absyn_aqual_constant(4), Omb_Core_Impossible);
  try {
    // A try block is used here because the message is checked as well as the type of the
    // exception. FAIL returns from the test, so it is reached exactly when the call came back
    // without throwing.
    Omb_Absyn_gen_float_type(3);
    FAIL() << "gen_float_type(3) returned";
  } catch (const Omb_Core_Impossible &e) {
    EXPECT_EQ(S(e.msg), "gen_float_type(3)");
  }
  EXPECT_NO_THROW(Omb_Absyn_complex_type(Omb_Absyn_sint_type));
  type_t p = Omb_Absyn_cstar_type(Omb_Absyn_sint_type, Omb_Absyn_empty_tqual(0));
  EXPECT_THROW(Omb_Absyn_complex_type(p), Omb_Core_Impossible);
}

TEST(AbsynTypes, CountersOfVariables) {
  // Both variables are made next to each other, with nothing in between that could advance the
  // counter, so their identities must differ by exactly one.
  type_t e1 = Omb_Absyn_new_evar(nullptr, nullptr), e2 = Omb_Absyn_new_evar(nullptr, nullptr);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(e2)->id, Omb_Absyn_as<Omb_Absyn_Evar>(e1)->id + 1);
  // The counter is global and other tests may already have advanced it, so it is read first and
  // the expectations are relative to it. If it starts at 3, the three variables get -3, -4 and 5.
  int start = Omb_Absyn_cvar_index;
  EXPECT_GE(start, 3);
  auto *c1 = Omb_Absyn_as<Omb_Absyn_Cvar>(Omb_Absyn_cvar_type(Omb_Kinds_ptrbko));
  auto *c2 = Omb_Absyn_as<Omb_Absyn_Cvar>(Omb_Absyn_cvar_type(Omb_Kinds_ptrbko));
  auto *c3 = Omb_Absyn_as<Omb_Absyn_Cvar>(Omb_Absyn_cvar_type_name(Omb_Kinds_ptrbko, "n"));
  // Named and unnamed variables draw from one counter, but the unnamed ones store the number
  // negated. The sign therefore tells the two sorts apart while the absolute values stay unique.
  EXPECT_EQ(c1->id, -start);
  EXPECT_EQ(c2->id, -(start + 1));
  EXPECT_EQ(c3->id, start + 2);
  EXPECT_STREQ(c3->name, "n");
  EXPECT_EQ(c1->name, nullptr);
}

TEST(AbsynTypes, CompressFollowsAndShortensChains) {
  type_t e1 = Omb_Absyn_new_evar(nullptr, nullptr), e2 = Omb_Absyn_new_evar(nullptr, nullptr);
  // Builds the chain e1, e2, sint. Compressing e1 returns the end of the chain and also rewrites
  // the links, so afterwards e1 points straight at sint and skips e2. Callers must expect
  // Omb_Absyn_compress to modify the types it walks.
  Omb_Absyn_as<Omb_Absyn_Evar>(e1)->ref = e2;
  Omb_Absyn_as<Omb_Absyn_Evar>(e2)->ref = Omb_Absyn_sint_type;
  EXPECT_EQ(Omb_Absyn_compress(e1), Omb_Absyn_sint_type);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(e1)->ref, Omb_Absyn_sint_type);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(e2)->ref, Omb_Absyn_sint_type);

  // An unsolved variable has nothing to follow and is its own representative, as is a typedef
  // without an expansion just below.
  type_t un = Omb_Absyn_new_evar(nullptr, nullptr);
  EXPECT_EQ(Omb_Absyn_compress(un), un);

  type_t td = Omb_Absyn_typedef_type(rel("t"), nullptr, nullptr, nullptr);
  EXPECT_EQ(Omb_Absyn_compress(td), td);
  type_t ev = Omb_Absyn_new_evar(nullptr, nullptr);
  Omb_Absyn_as<Omb_Absyn_Evar>(ev)->ref = Omb_Absyn_slong_type;
  // The expansion is a solved variable. Compression goes through both steps and stores the final
  // type back in the typedef, so the expansion field no longer refers to ev.
  type_t td2 = Omb_Absyn_typedef_type(rel("t"), nullptr, nullptr, ev);
  EXPECT_EQ(Omb_Absyn_compress(td2), Omb_Absyn_slong_type);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_TypedefType>(td2)->expansion, Omb_Absyn_slong_type);

  // typeof_t of a checked expression is its type, not compressed further.
  exp_t x = var("x");
  type_t tt = Omb_Absyn_typeof_type(x);
  EXPECT_EQ(Omb_Absyn_compress(tt), tt);
  // The typeof type keeps the expression and reads its topt at the time of the call, so setting
  // topt later changes the answer. Since ev is already solved to slong, getting ev back proves
  // that the result is not followed any further.
  x->topt = ev;
  EXPECT_EQ(Omb_Absyn_compress(tt), ev);
}

TEST(AbsynTypes, CompressOfAliasQualifiers) {
  // A pointer whose alias qualifier is un_qual, chosen to differ from the al_qual that compression
  // gives for a solved variable that is no pointer. The two outcomes below can thus be told apart.
  type_t p = Omb_Absyn_at_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_un_qual_type,
                               Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type, Omb_Absyn_false_type);
  type_t ev = Omb_Absyn_new_evar(nullptr, nullptr);
  type_t q = Omb_Absyn_aqualsof_type(ev);
  EXPECT_EQ(Omb_Absyn_compress(q), q);
  // Solving the variable after q was built is enough to change what q compresses to, because q
  // refers to the variable itself. While it was unsolved, q had to stay as it was.
  Omb_Absyn_as<Omb_Absyn_Evar>(ev)->ref = p;
  EXPECT_EQ(Omb_Absyn_compress(q), Omb_Absyn_un_qual_type);
  type_t qi = Omb_Absyn_aqualsof_type(Omb_Absyn_sint_type);
  EXPECT_EQ(Omb_Absyn_compress(qi), qi) << "an argument that is its own representative";
  // A solved variable that is not a pointer reads as aliasable.
  type_t ev2 = Omb_Absyn_new_evar(nullptr, nullptr);
  Omb_Absyn_as<Omb_Absyn_Evar>(ev2)->ref = Omb_Absyn_sint_type;
  EXPECT_EQ(Omb_Absyn_compress(Omb_Absyn_aqualsof_type(ev2)), Omb_Absyn_al_qual_type);

  // aqual_var(v, b): an unsolved variable stays, a solved one to a constant gives the constant.
  type_t v = Omb_Absyn_new_evar(nullptr, nullptr);
  type_t av = Omb_Absyn_aqual_var_type(v, Omb_Absyn_al_qual_type);
  EXPECT_EQ(Omb_Absyn_compress(av), av);
  // The solution rc_qual is returned rather than the bound al_qual given as the second argument,
  // so the two must differ for this check to mean anything.
  Omb_Absyn_as<Omb_Absyn_Evar>(v)->ref = Omb_Absyn_rc_qual_type;
  EXPECT_EQ(Omb_Absyn_compress(av), Omb_Absyn_rc_qual_type);
  // The first argument has to be a qualifier or a variable standing for one. A plain int there is
  // an internal error that shows up when the type is compressed, not when it is built.
  type_t bad = Omb_Absyn_aqual_var_type(Omb_Absyn_sint_type, Omb_Absyn_al_qual_type);
  EXPECT_THROW(Omb_Absyn_compress(bad), Omb_Core_Impossible);
}

TEST(AbsynTypes, CompressOfValueof) {
  type_t t = Omb_Absyn_sint_type;
  auto vt = [](exp_t e) { return Omb_Absyn_valueof_type(e); };
  EXPECT_EQ(Omb_Absyn_compress(vt(Omb_Absyn_valueof_exp(t, 0))), t);
  // One cast to unsigned int between the two valueof forms is seen through, so the inner type
  // comes back. The cast to signed int and the doubled unsigned cast below are not, and those
  // types remain their own representatives.
  exp_t ucast =
      Omb_Absyn_cast_exp(Omb_Absyn_uint_type, Omb_Absyn_valueof_exp(t, 0), false, Omb_Absyn_Coerce_unknown, 0);
  EXPECT_EQ(Omb_Absyn_compress(vt(ucast)), t);
  type_t icast =
      vt(Omb_Absyn_cast_exp(Omb_Absyn_sint_type, Omb_Absyn_valueof_exp(t, 0), false, Omb_Absyn_Coerce_unknown, 0));
  EXPECT_EQ(Omb_Absyn_compress(icast), icast);
  type_t twice = vt(Omb_Absyn_cast_exp(Omb_Absyn_uint_type, ucast, false, Omb_Absyn_Coerce_unknown, 0));
  EXPECT_EQ(Omb_Absyn_compress(twice), twice);
}

TEST(AbsynTypes, BooleansPointersAndFunctions) {
  // The first argument is the answer for a type that is still undecided, here an unsolved
  // variable. The constant types override it in both directions, as the next two lines check with
  // the opposite default.
  EXPECT_TRUE(Omb_Absyn_type2bool(true, Omb_Absyn_new_evar(nullptr, nullptr)));
  EXPECT_FALSE(Omb_Absyn_type2bool(true, Omb_Absyn_false_type));
  EXPECT_TRUE(Omb_Absyn_type2bool(false, Omb_Absyn_true_type));

  // The string type is a nullable, zero-terminated pointer to char with fat bounds. Its const
  // variant is checked through real_const of the element, the flag that takes part in comparing
  // qualifiers.
  type_t s = Omb_Absyn_string_type(Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type);
  auto *p = Omb_Absyn_as<Omb_Absyn_PointerType>(s);
  EXPECT_EQ(p->elt_type, Omb_Absyn_char_type);
  EXPECT_EQ(p->nullable, Omb_Absyn_true_type);
  EXPECT_EQ(p->bounds, Omb_Absyn_fat_bound_type);
  EXPECT_EQ(p->zero_term, Omb_Absyn_true_type);
  EXPECT_EQ(p->autoreleased, Omb_Absyn_false_type);
  EXPECT_FALSE(p->elt_tq.real_const);
  EXPECT_TRUE(
      Omb_Absyn_as<Omb_Absyn_PointerType>(Omb_Absyn_const_string_type(Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type))
          ->elt_tq.real_const);

  // A function-typed parameter becomes a non-null pointer into a fresh effect
  // region; a function-typed result a pointer into the heap.
  type_t f = Omb_Absyn_function_type(nullptr, nullptr, Omb_Absyn_empty_tqual(0), Omb_Absyn_void_type, nullptr, false,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  auto arg = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(V("g"), Omb_Absyn_empty_tqual(0), f);
  // The call rewrites the parameter triple in place: arg->f2 held the function type f before and
  // holds a pointer to f after. A list of parameters passed here is therefore modified, and one
  // shared with another type would change there as well.
  type_t ft = Omb_Absyn_function_type(nullptr, nullptr, Omb_Absyn_empty_tqual(0), f, L({arg}), false, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  auto *pa = Omb_Absyn_as<Omb_Absyn_PointerType>(arg->f2);
  EXPECT_EQ(pa->elt_type, f);
  EXPECT_EQ(pa->nullable, Omb_Absyn_false_type);
  // The region of the expanded parameter is an unsolved variable whose kind is the effect kind,
  // whereas the expanded result below uses the shared heap region.
  auto *rg = Omb_Absyn_as<Omb_Absyn_Evar>(pa->rgn);
  ASSERT_NE(rg->kind, nullptr);
  EXPECT_EQ(rg->kind->v, Omb_Kinds_ek);
  auto *ret = Omb_Absyn_as<Omb_Absyn_PointerType>(Omb_Absyn_as<Omb_Absyn_FnType>(ft)->i.ret_type);
  EXPECT_EQ(ret->rgn, Omb_Absyn_heap_rgn_type);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_FnType>(ft)->i.checks_assn, nullptr);
  // Non-function types are left alone.
  EXPECT_EQ(Omb_Absyn_pointer_expand(Omb_Absyn_sint_type, true), Omb_Absyn_sint_type);
}

TEST(AbsynTypes, ExceptionTypeAndTuples) {
  EXPECT_EQ(Omb_Absyn_exn_type(), Omb_Absyn_exn_type());
  datatypedecl_t d = Omb_Absyn_exn_tud();
  ASSERT_NE(d->fields, nullptr);
  std::vector<std::string> names;
  // Collecting the names into a vector checks their order and their number as well as their
  // spelling.
  for (auto f = d->fields->v; f; f = f->tl) names.push_back(S(f->hd->name->name));
  EXPECT_EQ(names, (std::vector<std::string>{"Bad_alloc", "Match_Exception", "Array_bounds", "Null_Exception"}));
  EXPECT_TRUE(d->is_extensible);
  EXPECT_EQ(d->sc, Omb_Absyn_Extern);

  auto pair = [](type_t t) { return Omb_new<Omb_Core_pair<tqual_t, type_t>>(Omb_Absyn_empty_tqual(0), t); };
  // The fields of a tuple type are named after their position, f followed by the index from 0,
  // which lets tuples be handled like structs with those members.
  auto *tt = Omb_Absyn_as<Omb_Absyn_AnonAggrType>(
      Omb_Absyn_tuple_type(L({pair(Omb_Absyn_sint_type), pair(Omb_Absyn_char_type)})));
  EXPECT_TRUE(tt->is_tuple);
  ASSERT_NE(tt->fields, nullptr);
  EXPECT_EQ(S(tt->fields->hd->name), "f0");
  EXPECT_EQ(S(tt->fields->tl->hd->name), "f1");
  EXPECT_EQ(tt->fields->tl->hd->type, Omb_Absyn_char_type);
}

// ---------------------------------------------------------------------------
// Expressions

TEST(AbsynExps, SharedConstantRecords) {
  // Zero gets a new outer expression each time, which can carry its own location, around one
  // shared inner record. Writing through r of one zero would alter the others, so such a record
  // has to be treated as constant; a 2 gets a separate record per call.
  exp_t a = Omb_Absyn_uint_exp(0, 3), b = Omb_Absyn_uint_exp(0, 4);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->r, b->r);
  EXPECT_EQ(a->r, static_cast<raw_exp_t>(&Omb_Absyn_uzero_const_val));
  EXPECT_NE(Omb_Absyn_uint_exp(2, 0)->r, Omb_Absyn_uint_exp(2, 0)->r);
  // Any nonzero argument is meant to count as true: 5 maps to the same shared record as 1 would,
  // not to a constant holding 5.
  EXPECT_EQ(Omb_Absyn_bool_exp(5, 0)->r, static_cast<raw_exp_t>(&Omb_Absyn_sone_const_val));
  EXPECT_EQ(Omb_Absyn_false_exp(0)->r, static_cast<raw_exp_t>(&Omb_Absyn_szero_const_val));
  EXPECT_EQ(Omb_Absyn_null_exp(0)->r, static_cast<raw_exp_t>(&Omb_Absyn_null_const_val));
  EXPECT_EQ(Omb_Absyn_uint_exp(1, 0)->annot, &Omb_Absyn_EmptyAnnot_val);
  EXPECT_EQ(Omb_Absyn_uint_exp(1, 0)->topt, nullptr);
  auto &c = Omb_Absyn_as<Omb_Absyn_Const_e>(Omb_Absyn_char_exp('a', 0)->r)->c;
  EXPECT_EQ(c.tag, Omb_Absyn_Char_c_tag);
  EXPECT_EQ(c.sign, Omb_Absyn_None);
  EXPECT_EQ(c.c, 'a');
}

TEST(AbsynExps, Constructors) {
  // A tuple expression is stored as an anonymous struct whose initialisers are labelled f0, f1 and
  // f2. These names match the ones given to the fields of a tuple type, so both sides meet under
  // the same names.
  exp_t t = Omb_Absyn_tuple_exp(L({var("a"), var("b"), var("c")}), 0);
  auto *as = Omb_Absyn_as<Omb_Absyn_AnonStruct_e>(t->r);
  EXPECT_TRUE(as->is_tuple);
  std::vector<std::string> fields;
  for (auto l = as->dles; l; l = l->tl) fields.push_back(S(Omb_Absyn_designatorlist_to_fieldname(l->hd->f0)));
  EXPECT_EQ(fields, (std::vector<std::string>{"f0", "f1", "f2"}));
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_AnonStruct_e>(Omb_Absyn_tuple_exp(nullptr, 0)->r)->dles, nullptr);

  // The one flag passed in sets two fields to opposite values: true gives at_form without
  // second_flag, and false gives the reverse.
  auto *a1 = Omb_Absyn_as<Omb_Absyn_Assert_e>(Omb_Absyn_assert_exp(var("x"), true, 0)->r);
  EXPECT_TRUE(a1->at_form && !a1->second_flag);
  auto *a0 = Omb_Absyn_as<Omb_Absyn_Assert_e>(Omb_Absyn_assert_exp(var("x"), false, 0)->r);
  EXPECT_TRUE(!a0->at_form && a0->second_flag);

  EXPECT_TRUE(Omb_Absyn_as<Omb_Absyn_FnCall_e>(Omb_Absyn_fncall_exp(var("f"), nullptr, 0)->r)->resolved);
  EXPECT_FALSE(Omb_Absyn_as<Omb_Absyn_FnCall_e>(Omb_Absyn_unknowncall_exp(var("f"), nullptr, 0)->r)->resolved);

  exp_t x = var("x");
  x->topt = Omb_Absyn_sint_type;
  // The copy is shallow: a new outer node that shares the inner record and the type. Assigning
  // topt on the copy leaves the original alone, but a change made inside r is seen through both.
  exp_t y = Omb_Absyn_copy_exp(x);
  EXPECT_NE(x, y);
  EXPECT_EQ(y->topt, Omb_Absyn_sint_type);
  EXPECT_EQ(y->r, x->r);

  auto *arr = Omb_Absyn_as<Omb_Absyn_Array_e>(Omb_Absyn_array_exp(L({var("a"), var("b")}), 0)->r);
  ASSERT_NE(arr->dles, nullptr);
  // Array initialisers without explicit designators carry a null designator list, so code that
  // reads one must handle null.
  EXPECT_EQ(arr->dles->hd->f0, nullptr);
  EXPECT_EQ(Omb_List_length(arr->dles), 2);

  // The expression comes already resolved and typed: its binding is an extern global and topt is
  // that declaration's type. The expression node is new on each call, while the name inside
  // remains the shared one.
  exp_t u = Omb_Absyn_uniqueaqual_exp();
  auto *g = Omb_Absyn_as<Omb_Absyn_Global_b>(Omb_Absyn_as<Omb_Absyn_Var_e>(u->r)->b);
  EXPECT_EQ(g->vd->sc, Omb_Absyn_Extern);
  EXPECT_EQ(g->vd->name, Omb_Absyn_uniqueaqual_qvar());
  EXPECT_EQ(u->topt, g->vd->type);
  EXPECT_NE(Omb_Absyn_uniqueaqual_exp(), u);
}

// ---------------------------------------------------------------------------
// Statements, patterns and declarations

TEST(AbsynStmts, SequencesAndLoops) {
  stmt_t s = Omb_Absyn_exp_stmt(var("x"), 5);
  stmt_t skip = Omb_Absyn_skip_stmt(0);
  // Sequencing drops a skip on either side and returns the other statement itself, not a wrapper.
  // With two skips the second is returned, as the check on skip2 shows.
  EXPECT_EQ(Omb_Absyn_seq_stmt(skip, s, 0), s);
  EXPECT_EQ(Omb_Absyn_seq_stmt(s, Omb_Absyn_skip_stmt(0), 0), s);
  stmt_t skip2 = Omb_Absyn_skip_stmt(1);
  EXPECT_EQ(Omb_Absyn_seq_stmt(skip, skip2, 0), skip2);
  EXPECT_NE(Omb_Absyn_skip_stmt(0), Omb_Absyn_skip_stmt(0));
  EXPECT_EQ(Omb_Absyn_skip_stmt(0)->r, Omb_Absyn_skip_stmt(0)->r);

  stmt_t a = Omb_Absyn_exp_stmt(var("a"), 0), b = Omb_Absyn_exp_stmt(var("b"), 0), c = Omb_Absyn_exp_stmt(var("c"), 0);
  // A list of statements nests to the right, so a, b, c becomes a followed by the pair of b and c.
  // One statement is returned as it is, and an empty list becomes a skip.
  auto *abc = Omb_Absyn_as<Omb_Absyn_Seq_s>(Omb_Absyn_seq_stmts(L({a, b, c}), 0)->r);
  EXPECT_EQ(abc->s1, a);
  auto *bc = Omb_Absyn_as<Omb_Absyn_Seq_s>(abc->s2->r);
  EXPECT_EQ(bc->s1, b);
  EXPECT_EQ(bc->s2, c);
  EXPECT_EQ(Omb_Absyn_seq_stmts(L({a}), 0), a);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Skip_s>(Omb_Absyn_seq_stmts(nullptr, 0)->r));

  // The location 11 differs from the 0 passed to the loop constructors, so the checks on cond_stmt
  // show that its location is taken from the condition and not from the loop.
  exp_t cond = Omb_Absyn_var_exp(rel("c"), 11);
  auto *w = Omb_Absyn_as<Omb_Absyn_While_s>(Omb_Absyn_while_stmt(cond, s, 0)->r);
  EXPECT_EQ(w->cond_stmt->loc, 11);
  // The loop body is extended with a trailing expression statement holding the shared unsigned
  // constant one. When the given body is a skip, sequencing drops it and this expression is all
  // that remains, which is what w2 checks.
  auto *body = Omb_Absyn_as<Omb_Absyn_Seq_s>(w->body->r);
  EXPECT_EQ(body->s1, s);
  auto *one = Omb_Absyn_as<Omb_Absyn_Exp_s>(body->s2->r);
  EXPECT_EQ(one->e->r, static_cast<raw_exp_t>(&Omb_Absyn_uone_const_val));
  auto *w2 = Omb_Absyn_as<Omb_Absyn_While_s>(Omb_Absyn_while_stmt(cond, Omb_Absyn_skip_stmt(0), 0)->r);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Exp_s>(w2->body->r));

  // Both hidden statements of a for loop take their location from the increment, 21, and not from
  // the condition, 11. The body is kept as given, without the trailing expression that while and
  // do add.
  exp_t inc = Omb_Absyn_var_exp(rel("i"), 21);
  auto *f = Omb_Absyn_as<Omb_Absyn_For_s>(Omb_Absyn_for_stmt(var("i"), cond, inc, s, 0)->r);
  EXPECT_EQ(f->body, s);
  EXPECT_EQ(f->cond_stmt->loc, 21);
  EXPECT_EQ(f->incr_stmt->loc, 21);

  auto *d = Omb_Absyn_as<Omb_Absyn_Do_s>(Omb_Absyn_do_stmt(s, cond, 0)->r);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Seq_s>(d->body->r));
  EXPECT_EQ(d->cond_stmt->loc, 11);
}

TEST(AbsynDecls, Records) {
  vardecl_t sv = Omb_Absyn_static_vardecl(rel("x"), Omb_Absyn_sint_type, nullptr);
  vardecl_t pv = Omb_Absyn_new_vardecl(3, rel("y"), Omb_Absyn_sint_type, nullptr, nullptr);
  EXPECT_EQ(sv->sc, Omb_Absyn_Static);
  EXPECT_EQ(pv->sc, Omb_Absyn_Public);
  EXPECT_EQ(pv->varloc, 3);
  EXPECT_FALSE(pv->escapes || pv->is_proto);

  auto ex = L({TV("e", 0)});
  auto ec = L<effconstr_t>({Omb_Absyn_mk<Omb_Absyn_Single_ec>(Omb_Absyn_heap_rgn_type)});
  auto qb = L({Omb_new<Omb_Core_pair<type_t, type_t>>(Omb_Absyn_al_qual_type, Omb_Absyn_al_qual_type)});
  auto fs = L(
      {Omb_new<Omb_Absyn_Aggrfield>(V("a"), Omb_Absyn_empty_tqual(0), Omb_Absyn_sint_type, nullptr, nullptr, nullptr)});
  // The lists are compared by address, so the record must hold the very lists passed in. A later
  // change to one of them is then visible through the record.
  aggrdecl_impl_t impl = Omb_Absyn_aggrdecl_impl(ex, ec, qb, fs, true);
  EXPECT_EQ(impl->exist_vars, ex);
  EXPECT_EQ(impl->qual_bnd, qb);
  EXPECT_EQ(impl->fields, fs);
  EXPECT_TRUE(impl->tagged);
  EXPECT_EQ(impl->effconstr, ec);

  decl_t sd = Omb_Absyn_struct_decl(Omb_Absyn_Public, rel("S"), nullptr, impl, nullptr, 0);
  auto *ad = Omb_Absyn_as<Omb_Absyn_Aggr_d>(sd->r)->ad;
  EXPECT_EQ(ad->kind, Omb_Absyn_StructA);
  EXPECT_FALSE(ad->expected_mem_kind);
  type_decl_t td = Omb_Absyn_datatype_tdecl(Omb_Absyn_Public, rel("D"), nullptr, nullptr, false, 7);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Datatype_td>(td->r));
  EXPECT_EQ(td->loc, 7);

  // An alias declaration is represented as a let declaration whose pattern is an AliasVar, so code
  // that handles let declarations meets it too.
  decl_t ld = Omb_Absyn_alias_decl(TV("a", 0), pv, var("z"), 0);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_AliasVar_p>(Omb_Absyn_as<Omb_Absyn_Let_d>(ld->r)->p->r));
}

// ---------------------------------------------------------------------------
// Queries

TEST(AbsynQueries, TupleNameTables) {
  designator_t d3 = Omb_Absyn_tuple_field_designator(3);
  EXPECT_EQ(S(Omb_Absyn_as<Omb_Absyn_FieldName>(d3)->name), "f3");
  EXPECT_EQ(Omb_Absyn_tuple_field_designator(1), Omb_Absyn_tuple_field_designator(1));
  // Asking for 0 through 39 is meant to make the table grow after d3 was handed out. The names
  // must stay right during the growth, and the check after the loop requires the old pointer for 3
  // to be returned again.
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(S(Omb_Absyn_as<Omb_Absyn_FieldName>(Omb_Absyn_tuple_field_designator(i))->name), "f" + std::to_string(i));
  EXPECT_EQ(d3, Omb_Absyn_tuple_field_designator(3)) << "entries survive growth";

  var_t f0 = Omb_Absyn_fieldname(0);
  EXPECT_EQ(S(f0), "f0");
  // Jumping from 0 to 5 leaves 1 to 4 unasked. The later request for 3 must still give f3, and the
  // earlier entries must keep their addresses.
  var_t f5 = Omb_Absyn_fieldname(5);
  EXPECT_EQ(S(f5), "f5");
  EXPECT_EQ(Omb_Absyn_fieldname(5), f5);
  EXPECT_EQ(Omb_Absyn_fieldname(0), f0);
  EXPECT_EQ(S(Omb_Absyn_fieldname(3)), "f3");
}

TEST(AbsynQueries, Lvalues) {
  type_t arr = Omb_Absyn_array_type(Omb_Absyn_sint_type, Omb_Absyn_empty_tqual(0), nullptr, Omb_Absyn_false_type, 0);
  vardecl_t ga = Omb_Absyn_new_vardecl(0, rel("a"), arr, nullptr, nullptr);
  vardecl_t gi = Omb_Absyn_new_vardecl(0, rel("i"), Omb_Absyn_sint_type, nullptr, nullptr);
  exp_t global_arr = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Global_b>(ga), 0);
  // Uses the same declaration as the global case, so the kind of binding is the sole difference. A
  // parameter of array type counts as an lvalue where a global of array type does not.
  exp_t param_arr = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Param_b>(ga), 0);
  exp_t local_int = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(gi), 0);
  struct Case {
    exp_t e;
    bool want;
    const char *what;
  };
  // Member access takes its answer from the aggregate it is applied to, so it is false on the
  // global array and true on the local. Subscript and dereference give true regardless, even for
  // an element of the global array.
  const Case cases[] = {
      {global_arr, false, "global array"},
      {param_arr, true, "parameter of array type"},
      {local_int, true, "local int"},
      {Omb_Absyn_deref_exp(var("p"), 0), true, "dereference"},
      {Omb_Absyn_aggrmember_exp(global_arr, V("f"), 0), false, "member of a global array"},
      {Omb_Absyn_aggrmember_exp(local_int, V("f"), 0), true, "member of a local"},
      {Omb_Absyn_subscript_exp(global_arr, Omb_Absyn_uint_exp(0, 0), 0), true, "subscript"},
      {Omb_Absyn_uint_exp(3, 0), false, "constant"},
      {var("u"), true, "unresolved"},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_Absyn_is_lvalue(c.e), c.want) << c.what;
}

TEST(AbsynQueries, LookupsAndNames) {
  decl_t dt = Omb_Absyn_datatype_decl(Omb_Absyn_Public, rel("x"), nullptr, nullptr, false, 0);
  vardecl_t vd = Omb_Absyn_new_vardecl(0, rel("x"), Omb_Absyn_sint_type, nullptr, nullptr);
  decl_t vdd = Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), 0);
  EXPECT_EQ(Omb_Absyn_decl_name(dt), nullptr);
  // The datatype has the same name x and stands first, but it has no declaration name, so the
  // lookup must step over the null and go on to the variable.
  EXPECT_EQ(Omb_Absyn_lookup_decl(L({dt, vdd}), V("x")), vdd);
  EXPECT_EQ(Omb_Absyn_lookup_decl(L({dt}), V("x")), nullptr);

  // Indices count from 0, so 2 selects the third element, 3. An index past the end or below zero
  // gives null instead of failing, as the two lines below check.
  EXPECT_EQ(Omb_Absyn_lookup_tuple_field(L({1, 2, 3}), 2), 3);
  EXPECT_EQ(Omb_Absyn_lookup_tuple_field(L<var_t>({V("a")}), 1), nullptr);
  EXPECT_EQ(Omb_Absyn_lookup_tuple_field(L<var_t>({V("a")}), -1), nullptr);

  EXPECT_THROW(Omb_Absyn_designatorlist_to_fieldname(nullptr), Omb_Core_Impossible);
  list_t<designator_t> arr = L<designator_t>({Omb_Absyn_mk<Omb_Absyn_ArrayElement>(Omb_Absyn_uint_exp(0, 0))});
  EXPECT_THROW(Omb_Absyn_designatorlist_to_fieldname(arr), Omb_Core_Impossible);

  // An aggregate known by name alone still answers for its kind and name, but asking for its
  // declaration is an internal error. The queries on unions accept it and treat a missing tag
  // setting as untagged.
  aggr_info_t unk = Omb_Absyn_UnknownAggr(Omb_Absyn_UnionA, rel("u"), nullptr);
  EXPECT_THROW(Omb_Absyn_get_known_aggrdecl(unk), Omb_Core_Impossible);
  EXPECT_EQ(Omb_Absyn_aggr_kinded_name(unk).f0, Omb_Absyn_UnionA);
  EXPECT_TRUE(Omb_Absyn_is_nontagged_nonrequire_union_type(Omb_Absyn_aggr_type(unk, nullptr)));
  EXPECT_FALSE(Omb_Absyn_is_require_union_type(Omb_Absyn_aggr_type(unk, nullptr)));
  auto tagged = Omb_new<Omb_Core_Opt<bool>>(true);
  EXPECT_FALSE(Omb_Absyn_is_nontagged_nonrequire_union_type(
      Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(Omb_Absyn_UnionA, rel("u"), tagged), nullptr)));
  auto req =
      Omb_new<Omb_Absyn_Aggrfield>(V("a"), Omb_Absyn_empty_tqual(0), Omb_Absyn_sint_type, nullptr, nullptr, var("c"));
  // One field with a clause in its last argument is enough to make this a union with requirements,
  // and the two union queries then give opposite answers.
  type_t anon = Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_UnionA, false, L({req}));
  EXPECT_TRUE(Omb_Absyn_is_require_union_type(anon));
  EXPECT_FALSE(Omb_Absyn_is_nontagged_nonrequire_union_type(anon));
  // A union declared without its members is asked about too (the flow
  // lattice asks of every type): it has no tag and no clause.
  auto *abstract =
      Omb_new<Omb_Absyn_Aggrdecl>(Omb_Absyn_UnionA, Omb_Absyn_Public, rel("a"), nullptr, nullptr, nullptr, false);
  type_t at = Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(abstract)), nullptr);
  EXPECT_TRUE(Omb_Absyn_is_nontagged_nonrequire_union_type(at));
  EXPECT_FALSE(Omb_Absyn_is_require_union_type(at));
}

// A long field list is looked up through an index after its first lookups:
// every answer is the walk's, the first field of a name, before the index
// and after, for names at the front and beyond the sixteenth field, repeated
// names, unnamed fields, names the list lacks, fields added at the end, and
// two lists asked in turn.
TEST(AbsynQueries, FieldLookupsOfLongLists) {
  auto field = [](std::string name) {
    return Omb_new<Omb_Absyn_Aggrfield>(V(name.c_str()), Omb_Absyn_empty_tqual(0), Omb_Absyn_sint_type,
                                        static_cast<exp_opt_t>(nullptr), nullptr, static_cast<exp_opt_t>(nullptr));
  };
  auto make = [&](int n) {
    list_t<aggrfield_t> l = nullptr;
    // Positions 3, 10, 17, 24, 31 and 38 are unnamed and the rest are f followed by the position
    // modulo 30. In the list of 40, f0 therefore stands at 0 and again at 30, while f17 and f31
    // never occur. The loop runs downwards because cons prepends.
    for (int i = n - 1; i >= 0; --i) l = Omb_List_cons(field(i % 7 == 3 ? "" : "f" + std::to_string(i % 30)), l);
    return l;
  };
  // The plain walk that serves as the reference: it returns the first field of the name and its
  // position, or null and -1 when there is none.
  auto walk = [](list_t<aggrfield_t> l, var_t name, int *pos) -> aggrfield_t {
    for (*pos = 0; l; l = l->tl, ++*pos)
      if (Omb_strcmp(*l->hd->name, *name) == 0) return l->hd;
    *pos = -1;
    return nullptr;
  };
  list_t<aggrfield_t> a = make(40), b = make(20);
  std::vector<var_t> names = {V(""), V("f0"), V("f1"), V("f15"), V("f17"), V("f29"), V("f31"), V("g")};
  auto check_all = [&](list_t<aggrfield_t> l, const char *what) {
    for (var_t n : names) {
      int want_pos;
      aggrfield_t want = walk(l, n, &want_pos);
      EXPECT_EQ(Omb_Absyn_lookup_field(l, n), want) << what << ": " << S(*n);
      EXPECT_EQ(Omb_Absyn_field_position(l, n), want_pos) << what << ": " << S(*n);
    }
  };
  // Clears what earlier lookups may have left, so that the first round starts without an index.
  // The repeated rounds, switching between a and b, then cover answers given before and after one
  // is built.
  Omb_Absyn_reset_field_positions();
  for (int round = 0; round < 3; ++round) {
    check_all(a, "a");
    check_all(b, "b");
  }
  // A name the index lacks, added at the end, is found there.
  Omb_List_imp_append(a, L<aggrfield_t>({field("g"), field("f1")}));
  // The appended g is now found at position 40. The appended f1 at 41 must not be returned,
  // because the f1 at position 1 comes first.
  check_all(a, "a grown");
  Omb_Absyn_reset_field_positions();
  check_all(a, "a after the reset");
}

// ---------------------------------------------------------------------------
// Walkers

TEST(AbsynWalkers, SideEffectsAndVariables) {
  exp_t call = Omb_Absyn_fncall_exp(var("f"), L({var("x")}), 0);
  // The call counts as a side effect on its own, but not under sizeof, whose operand is not
  // evaluated. The same call is checked bare two lines below.
  EXPECT_TRUE(Omb_Absyn_no_side_effects_exp(Omb_Absyn_sizeofexp_exp(call, 0)));
  EXPECT_FALSE(Omb_Absyn_no_side_effects_exp(Omb_Absyn_assign_exp(var("x"), Omb_Absyn_uint_exp(1, 0), 0)));
  EXPECT_FALSE(Omb_Absyn_no_side_effects_exp(call));
  EXPECT_TRUE(Omb_Absyn_no_side_effects_exp(Omb_Absyn_add_exp(var("x"), var("y"), 0)));

  qvar_t x = rel("x");
  vardecl_t xi = Omb_Absyn_new_vardecl(0, rel("x"), Omb_Absyn_uint_type, nullptr, nullptr);
  vardecl_t yi = Omb_Absyn_new_vardecl(0, rel("y"), Omb_Absyn_uint_type, nullptr, nullptr);
  // The bound variable is itself named x, so the x in the body refers to it and the outer x cannot
  // appear. In over_y the bound variable is y and the same body leaves x free.
  exp_t over_x =
      Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Comprehension_e>(xi, Omb_Absyn_uint_exp(3, 0), var("x"), false), 0);
  exp_t over_y =
      Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Comprehension_e>(yi, Omb_Absyn_uint_exp(3, 0), var("x"), false), 0);
  EXPECT_FALSE(Omb_Absyn_var_may_appear_exp(x, over_x));
  EXPECT_TRUE(Omb_Absyn_var_may_appear_exp(x, over_y));
  // The answer is a cautious one: any statement expression tested here counts as possibly using x,
  // even one holding just a skip. Sizeof operands are searched too, unlike in the check for side
  // effects.
  EXPECT_TRUE(Omb_Absyn_var_may_appear_exp(x, Omb_Absyn_stmt_exp(Omb_Absyn_skip_stmt(0), 0)));
  EXPECT_TRUE(Omb_Absyn_var_may_appear_exp(x, Omb_Absyn_sizeofexp_exp(var("x"), 0)));
  EXPECT_FALSE(Omb_Absyn_var_may_appear_exp(x, var("y")));
}

TEST(AbsynWalkers, VisitOrderAndNestedStatements) {
  // f(a, b): arguments first, then the function.
  std::vector<std::string> seen;
  // The lambda captures nothing and reaches its vector through the env pointer, which must
  // therefore point to a vector of strings. Returning true lets the walk go on into the parts of
  // the expression.
  auto f1 = [](void *env, exp_t e) {
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r))
      static_cast<std::vector<std::string> *>(env)->push_back(S(Omb_Absyn_binding2qvar(v->b)->name));
    return true;
  };
  auto f2 = [](void *, stmt_t) { return true; };
  Omb_Absyn_visit_exp(f1, f2, &seen, Omb_Absyn_fncall_exp(var("f"), L({var("a"), var("b")}), 0));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "f"}));

  seen.clear();
  stmt_t body = Omb_Absyn_for_stmt(var("i"), var("c"), var("n"), Omb_Absyn_exp_stmt(var("b"), 0), 0);
  Omb_Absyn_visit_stmt(f1, f2, &seen, body);
  // The parts of a for loop are visited as they are written, with the increment n before the body
  // b, although the body would run first.
  EXPECT_EQ(seen, (std::vector<std::string>{"i", "c", "n", "b"}));

  int count = 0;
  // This statement contains a further statement of its own, and e holds it twice, once plainly and
  // once under sizeof. The counts of 1 and 2 show that the callback is not given the inner skips;
  // descending into them would give 2 and 4.
  stmt_t inner = Omb_Absyn_exp_stmt(Omb_Absyn_stmt_exp(Omb_Absyn_skip_stmt(0), 0), 0);
  exp_t e =
      Omb_Absyn_add_exp(Omb_Absyn_stmt_exp(inner, 0), Omb_Absyn_sizeofexp_exp(Omb_Absyn_stmt_exp(inner, 0), 0), 0);
  auto counter = [](void *env, stmt_t) { ++*static_cast<int *>(env); };
  Omb_Absyn_do_nested_statement(e, &count, counter, false);
  EXPECT_EQ(count, 1) << "directly nested statements only, sizeof not entered";
  count = 0;
  Omb_Absyn_do_nested_statement(e, &count, counter, true);
  EXPECT_EQ(count, 2);
}

TEST(AbsynWalkers, TypeWalkVisitsEachNodeOnceThroughRecursiveDatatypes) {
  // datatype L { Cons(int, L) }: the field refers back to the datatype's type.
  qvar_t name = rel("L");
  auto fieldargs = L<Omb_Absyn_tqtype_t>({});
  datatypefield_t cons = Omb_new<Omb_Absyn_Datatypefield>(rel("Cons"), fieldargs, 0, Omb_Absyn_Public);
  datatypedecl_t d = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, name, static_cast<list_t<tvar_t>>(nullptr),
                                                     Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(L({cons})), false);
  type_t dt = Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(d)), nullptr);
  // The cycle has to be closed afterwards: the constructor was made with an empty argument list
  // because dt, which it refers to, did not exist yet.
  cons->typs = L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(Omb_Absyn_empty_tqual(0), Omb_Absyn_sint_type),
                  Omb_new<Omb_Core_pair<tqual_t, type_t>>(Omb_Absyn_empty_tqual(0), dt)});
  std::vector<type_t> seen;
  Omb_Absyn_visit_type(
      [](void *env, type_t t) {
        static_cast<std::vector<type_t> *>(env)->push_back(t);
        return true;
      },
      &seen, dt);
  // The walk reports dt and then int, but not dt again when it comes back through the second
  // argument. Without remembering the datatype it would follow this cycle without end.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], dt);
  EXPECT_EQ(seen[1], Omb_Absyn_sint_type);

  // A callback answering false stops the descent below that node.
  seen.clear();
  // The pointer has dt below it, so a walk that ignored the false would report more than one type.
  // The single entry is the pointer itself.
  type_t p = Omb_Absyn_cstar_type(dt, Omb_Absyn_empty_tqual(0));
  Omb_Absyn_visit_type(
      [](void *env, type_t t) {
        static_cast<std::vector<type_t> *>(env)->push_back(t);
        return false;
      },
      &seen, p);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(AbsynTags, CheckedViews) {
  type_t t = Omb_Absyn_sint_type;
  // The three views differ in how they answer a mismatch: is gives a truth value, dyn gives null,
  // and as throws. Code that is not sure of the variant has to use one of the first two.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_AppType>(t));
  EXPECT_EQ(Omb_Absyn_dyn<Omb_Absyn_PointerType>(t), nullptr);
  EXPECT_THROW(Omb_Absyn_as<Omb_Absyn_PointerType>(t), Omb_Core_Impossible);
  // The variant numbers that printers and orderings read.
  EXPECT_EQ(Omb_Absyn_TypeofType::tag_value, 11);
  EXPECT_EQ(Omb_Absyn_AggrCon::tag_value, 24);
  EXPECT_EQ(Omb_Absyn_Assert_false_e::tag_value, 42);
  EXPECT_EQ(Omb_Absyn_TryCatch_s::tag_value, 15);
  EXPECT_EQ(Omb_Absyn_Exp_p::tag_value, 16);
  // Exp_p and Sarqueloff_d share the number 16, so a tag identifies a variant only once it is
  // known which family of nodes it belongs to.
  EXPECT_EQ(Omb_Absyn_Sarqueloff_d::tag_value, 16);
}
