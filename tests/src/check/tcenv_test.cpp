// Type-checking environment: lookups, copy-on-write of flags and function environments, fallthru targets, regions and their constraints, effect accessibility, delayed checks and the makers of function environments.
#include <gtest/gtest.h>

#include "check_support.h"
#include "currgn.h"
#include "tcenv.h"
#include "tcutil.h"

using namespace check_test;

namespace {

// Goes through fndecl with an empty but non-null effect, which the makers of function environments
// require. A null params still ends up wrapped in a non-null option, so a function without
// parameters counts as having its parameters bound.
fndecl_t simple_fn(list_t<tvar_t> tvs = nullptr, list_t<vardecl_t> params = nullptr) {
  return fndecl("f", tvs, params, Omb_Absyn_empty_effect);
}

// The starting point for tests that need some function but no particular declaration: return type
// void and a single type variable named bogus. Its capability does not cover the heap region,
// which the accessibility tests rely on to get an error.
Tenv *in_bogus() { return in_function(Omb_Tcenv_bogus_fenv(Omb_Absyn_void_type, nullptr)); }

// Returns false when f finishes normally. An exception of another type is not caught here, so it
// leaves the helper and fails the test instead of being counted as a false answer.
template <class F>
bool throws_env_error(F f) {
  try {
    f();
  } catch (const Omb_Tcenv_Env_error &) {
    return true;
  }
  return false;
}

// The counterpart of throws_env_error for failed dictionary lookups. The two stay apart because a
// name that was not entered and an operation that needs a function environment are reported by
// different exceptions.
template <class F>
bool throws_absent(F f) {
  try {
    f();
  } catch (const Omb_Dict_Absent &) {
    return true;
  }
  return false;
}

// Lists names from the head on, so the result also shows the order of the list: a, b and bogus
// give "a b bogus", and a null list gives an empty string. The separator is added before a name
// once s holds something.
std::string tvar_names(list_t<tvar_t> l) {
  std::string s;
  for (; l; l = l->tl) s += (s.empty() ? "" : " ") + S(*l->hd->name);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and lookups

TEST(Tcenv, InitialEnvironmentHoldsOnlyTheExceptionDatatype) {
  Tenv *te = Omb_Tcenv_tc_init();
  EXPECT_EQ(te->ns, nullptr);
  EXPECT_EQ(te->fenv, nullptr);
  EXPECT_FALSE(te->allow_valueof || te->in_extern_c_include || te->in_sarquel || te->generalize_evars ||
               te->in_override_block);
  // What the lookup returns is the option stored in the table, not the declaration itself. Later
  // checks compare that option by pointer, which is stricter than comparing the declaration inside
  // it.
  opt_t<datatypedecl_t> exn = Omb_Tcenv_lookup_datatypedecl(te, 0, Omb_Absyn_exn_name);
  EXPECT_EQ(exn->v, Omb_Absyn_exn_tud());
  // The name is looked up by value, not by the shared record.
  EXPECT_EQ(Omb_Tcenv_lookup_datatypedecl(te, 0, global("exn")), exn);
  // This lookup wraps the table's entry in one more option, hence x->v must be the very exn found
  // above.
  opt_t<opt_t<datatypedecl_t>> x = Omb_Tcenv_lookup_xdatatypedecl(Omb_Core_heap_region, te, 0, Omb_Absyn_exn_name);
  EXPECT_EQ(x->v, exn);

  // The same global name is tried against the other kinds of declaration. It is absent from all
  // four, so entering a datatype does not make its name visible as an aggregate, enum, typedef or
  // ordinary.
  qvar_t q = global("exn");
  EXPECT_TRUE(throws_absent([&] { Omb_Tcenv_lookup_aggrdecl(te, 0, q); }));
  EXPECT_TRUE(throws_absent([&] { Omb_Tcenv_lookup_enumdecl(te, 0, q); }));
  EXPECT_TRUE(throws_absent([&] { Omb_Tcenv_lookup_typedefdecl(te, 0, q); }));
  EXPECT_TRUE(throws_absent([&] { Omb_Tcenv_lookup_ordinary_global(te, 0, q, true); }));
  EXPECT_TRUE(throws_absent([&] { Omb_Tcenv_lookup_datatypedecl(te, 0, global("other")); }));
  // The spelling matches but the qualification does not: a local name must not find the global
  // datatype.
  EXPECT_TRUE(throws_absent([&] { Omb_Tcenv_lookup_xdatatypedecl(Omb_Core_heap_region, te, 0, local("exn")); }));
}

// Covers equality of keys, replacement, removal and copying of the table. The counts at each stage
// follow from the operations: 500 + 2 = 502, then 501 after one real removal, then 500 in the
// changed copy.
TEST(Tcenv, DeclarationTableFindsANameAsQualifiedNamesCompare) {
  Omb_Tcenv_table_t<int> t = Omb_Tcenv_table_empty<int>();
  auto in = [](const char *ns, const char *name) {
    return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(Omb_List_list<var_t>(V(ns)), false), V(name));
  };
  // Many names, so that the table grows past its first buckets.
  for (int i = 0; i < 500; ++i) {
    std::string n = "g" + std::to_string(i);
    Omb_Tcenv_table_set(t, global(n.c_str()), i);
  }
  // Gives three entries the spelling g7 but different qualifications. The values 7, 1007 and 2007
  // tell which of them a lookup reached.
  Omb_Tcenv_table_set(t, in("A", "g7"), 1007);
  Omb_Tcenv_table_set(t, local("g7"), 2007);
  EXPECT_EQ(t->entries->count, 502u);
  // The name's bytes after a NUL are not part of it.
  static char padded[] = {'g', '4', '2', '\0', 'x'};
  // The string is built with all 5 bytes of padded, although the name ends at the NUL after 3. It
  // must still find the entry made from the plain "g42", so neither the extra byte nor the longer
  // size may take part in the comparison.
  qvar_t g42 =
      Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(nullptr, false), Omb_new<string_t>(string_t::of(padded, sizeof padded)));
  struct Case {
    qvar_t q;
    // A marker of -1 cannot be confused with a found entry, since the stored values are 0 to 499,
    // 1007 and 2007.
    int want;  // -1: not entered
  } cases[] = {{global("g7"), 7}, {in("A", "g7"), 1007}, {in("B", "g7"), -1}, {local("g7"), 2007},
               {g42, 42},         {global("g499"), 499}, {global("g500"), -1}};
  for (const Case &c : cases) {
    // The optional lookup reports an absent name by a null pointer, where Omb_Tcenv_table_lookup
    // throws Omb_Dict_Absent as checked at the end of this test.
    int *v = Omb_Tcenv_table_lookup_opt(t, c.q);
    EXPECT_EQ(v ? *v : -1, c.want) << S(*c.q->name);
  }
  // Setting the global g7 again replaces 7 by 8 and leaves the count at 502. Removing A's g7
  // brings it to 501, and removing B's, which was never entered, is a silent no-op.
  Omb_Tcenv_table_set(t, global("g7"), 8);
  Omb_Tcenv_table_remove(t, in("A", "g7"));
  Omb_Tcenv_table_remove(t, in("B", "g7"));
  EXPECT_EQ(t->entries->count, 501u) << "a replaced entry is not counted again, nor an absent one removed";
  EXPECT_EQ(Omb_Tcenv_table_lookup(t, global("g7")), 8);
  EXPECT_FALSE(Omb_Tcenv_table_member(t, in("A", "g7")));
  Omb_Tcenv_table_t<int> c = Omb_Tcenv_table_copy(t);
  // Changes the copy in both possible ways, by replacing g1 and by removing g2, so that sharing of
  // either entries or buckets with t would show up in the lookups on t below.
  Omb_Tcenv_table_set(c, global("g1"), 0);
  Omb_Tcenv_table_remove(c, global("g2"));
  EXPECT_EQ(Omb_Tcenv_table_lookup(t, global("g1")), 1) << "the copy is a table of its own";
  EXPECT_TRUE(Omb_Tcenv_table_member(t, global("g2")));
  // The copy began with 501 entries. Replacing g1 adds none and removing g2 takes one away, so the
  // iteration must visit 500.
  int seen = 0;
  Omb_Tcenv_table_iter([&](qvar_t, int) { ++seen; }, c);
  EXPECT_EQ(seen, 500);
  EXPECT_TRUE(throws_absent([&] { Omb_Tcenv_table_lookup(c, global("g2")); }));
}

TEST(Tcenv, UseOfAnOrdinarySetsItsSharedFlag) {
  Tenv *te = Omb_Tcenv_tc_init();
  qvar_t x = global("x");
  binding_t b = Omb_Absyn_mk<Omb_Absyn_Global_b>(vardecl("x", Omb_Absyn_sint_type));
  // The table holds a pointer to this pair of binding and used flag. Keeping the pointer lets the
  // test watch the flag change without another lookup.
  auto *entry = Omb_new<Omb_Core_pair<binding_t, bool>>(b, false);
  Omb_Tcenv_table_set(te->genv->ordinaries, x, entry);
  // A second environment derived from te, with the same global tables. The use is recorded through
  // this one and then observed through te.
  Tenv *other = Omb_Tcenv_enter_sarquel(te);

  // The order matters: the lookup that is not a use has to come first, because the flag stays set
  // once a use has been recorded. The later lookup with false shows that it is not cleared again.
  EXPECT_EQ(Omb_Tcenv_lookup_ordinary_global(te, 0, global("x"), false), b);
  EXPECT_FALSE(entry->f1) << "a lookup that is not a use keeps the flag";
  EXPECT_EQ(Omb_Tcenv_lookup_ordinary_global(other, 0, x, true), b);
  EXPECT_TRUE(entry->f1);
  EXPECT_EQ(Omb_Tcenv_lookup_ordinary_global(te, 0, x, false), b);
  EXPECT_TRUE(Omb_Tcenv_table_lookup(te->genv->ordinaries, x)->f1) << "the pair is shared by every environment";
}

TEST(Tcenv, DictionaryCopyIsIndependentAndLeavesTheFunction) {
  Tenv *te = Omb_Tcenv_enter_extern_c_include(in_bogus());
  // Start from a function environment with a flag set, so the copy can show what it drops (the
  // function) and what it keeps (the flag).
  Tenv *c = Omb_Tcenv_copy_tenv_dicts(te);
  EXPECT_EQ(c->fenv, nullptr);
  EXPECT_TRUE(c->in_extern_c_include);
  EXPECT_NE(c->genv, te->genv);
  // The copied tables still hold the same option pointers. The tables are independent, but the
  // declarations they refer to are shared, so a change made inside a declaration is visible from
  // both.
  EXPECT_EQ(Omb_Tcenv_lookup_datatypedecl(c, 0, Omb_Absyn_exn_name),
            Omb_Tcenv_lookup_datatypedecl(te, 0, Omb_Absyn_exn_name));
  // Entering the aggregate through the copy must leave te's table alone. An aggregate is stored
  // behind an option, which is why the declaration is wrapped before it is set.
  auto *ad = Omb_new<Omb_Absyn_Aggrdecl>();
  Omb_Tcenv_table_set(c->genv->aggrdecls, global("s"), Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad));
  EXPECT_EQ(Omb_Tcenv_lookup_aggrdecl(c, 0, global("s"))->v, ad);
  EXPECT_TRUE(throws_absent([&] { Omb_Tcenv_lookup_aggrdecl(te, 0, global("s")); }));
}

// ---------------------------------------------------------------------------
// Outside and inside functions

TEST(Tcenv, OutsideFunctions) {
  Tenv *te = Omb_Tcenv_tc_init();
  // Outside a function the flag has no effect: the call still returns a new environment over the
  // same global tables, but in_lhs goes on answering false.
  Tenv *lhs = Omb_Tcenv_enter_lhs(te);
  EXPECT_NE(lhs, te) << "a distinct environment";
  EXPECT_EQ(lhs->genv, te->genv);
  EXPECT_FALSE(Omb_Tcenv_in_lhs(lhs));
  // Likewise a status of 2 is not kept without a function, and reading it back gives 0.
  EXPECT_EQ(Omb_Tcenv_new_status(Omb_Tcenv_set_new_status(2, te)), 0);
  // Queries have neutral answers outside functions: null lists for variables, constraints and
  // bounds, and the heap for both the current and the LIFO region. Callers can ask without testing
  // for a function first.
  EXPECT_EQ(Omb_Tcenv_lookup_type_vars(te), nullptr);
  EXPECT_EQ(Omb_Tcenv_lookup_opt_type_vars(te)->v, nullptr);
  // Compared by pointer, so the answer has to be the shared heap region type and not merely an
  // equal one.
  EXPECT_EQ(Omb_Tcenv_curr_rgn(te), Omb_Absyn_heap_rgn_type);
  EXPECT_EQ(Omb_Tcenv_curr_lifo_rgn(te), Omb_Absyn_heap_rgn_type);
  EXPECT_EQ(Omb_Tcenv_curr_effect_constraints(te), nullptr);
  EXPECT_EQ(Omb_Tcenv_curr_aquals_bounds(te), nullptr);

  struct Case {
    const char *op;
    std::function<void()> f;
  };
  tvar_t r = tvar("r", Omb_Kinds_ek);
  // In contrast to the queries above, these operations would have to read or change a function
  // environment, so without one they throw Omb_Tcenv_Env_error. The lambdas capture te and r by
  // reference and are run further down while both still exist.
  const Case needs_fenv[] = {
      {"get_fenv", [&] { Omb_Tcenv_get_fenv(te, Omb_lit("x")); }},
      {"put_fenv", [&] { Omb_Tcenv_put_fenv(te, Omb_Tcenv_bogus_fenv(Omb_Absyn_void_type, nullptr)); }},
      {"return_typ", [&] { Omb_Tcenv_return_typ(te); }},
      {"add_type_vars", [&] { Omb_Tcenv_add_type_vars(0, te, L({r})); }},
      {"set_fallthru", [&] { Omb_Tcenv_set_fallthru(te, nullptr, nullptr, nullptr); }},
      {"clear_fallthru", [&] { Omb_Tcenv_clear_fallthru(te); }},
      {"process_fallthru",
       [&] {
         opt_t<switch_clause_t> c = nullptr;
         Omb_Tcenv_process_fallthru(te, nullptr, &c);
       }},
      {"add_region", [&] { Omb_Tcenv_add_region(te, vt(r), false, true); }},
      {"new_block", [&] { Omb_Tcenv_new_block(0, te); }},
      {"new_effect_constraints", [&] { Omb_Tcenv_new_effect_constraints(te, nullptr); }},
      {"add_aquals_bound", [&] { Omb_Tcenv_add_aquals_bound(te, evar(Omb_Kinds_aqko), Omb_Absyn_al_qual_type); }},
      {"check_effect_accessible", [&] { Omb_Tcenv_check_effect_accessible(te, 0, vt(r)); }},
      {"check_effect_accessible_nodelay", [&] { Omb_Tcenv_check_effect_accessible_nodelay(te, 0, vt(r)); }},
      {"check_delayed_effects", [&] { Omb_Tcenv_check_delayed_effects(te); }},
      {"check_delayed_constraints", [&] { Omb_Tcenv_check_delayed_constraints(te); }},
  };
  for (const Case &c : needs_fenv) EXPECT_TRUE(throws_env_error(c.f)) << c.op;
  // Dropping the function environment is allowed even when there is none, so a caller need not
  // check first.
  EXPECT_EQ(Omb_Tcenv_put_emptyfenv(te)->fenv, nullptr);
}

TEST(Tcenv, FunctionFlagsAreCopiedOnWrite) {
  struct Case {
    const char *flag;
    // Function pointers let one loop run the same checks over the four flags. A null clear marks
    // stmt_exp, for which this table has no clearing operation.
    Tenv *(*enter)(Tenv *);
    Tenv *(*clear)(Tenv *);
    bool (*test)(Tenv *);
  };
  const Case cases[] = {
      {"notreadctxt", Omb_Tcenv_enter_notreadctxt, Omb_Tcenv_clear_notreadctxt, Omb_Tcenv_in_notreadctxt},
      {"lhs", Omb_Tcenv_enter_lhs, Omb_Tcenv_clear_lhs, Omb_Tcenv_in_lhs},
      {"abstract_val_ok", Omb_Tcenv_enter_abstract_val_ok, Omb_Tcenv_clear_abstract_val_ok, Omb_Tcenv_abstract_val_ok},
      {"stmt_exp", Omb_Tcenv_enter_stmt_exp, nullptr, Omb_Tcenv_in_stmt_exp},
  };
  for (const Case &c : cases) {
    // Each flag gets its own environment, so one set in an earlier round cannot influence a later
    // one.
    Tenv *te1 = in_bogus();
    Tenv *te2 = c.enter(te1);
    EXPECT_FALSE(c.test(te1)) << c.flag << ": the old environment keeps its value";
    EXPECT_TRUE(c.test(te2)) << c.flag;
    EXPECT_NE(te2, te1) << c.flag;
    // Both environments point at the same function environment yet answer differently, so the flag
    // cannot be stored in that record.
    EXPECT_EQ(te2->fenv, te1->fenv) << c.flag << ": the function environment is shared";
    EXPECT_TRUE(c.test(Omb_Tcenv_new_block(0, te2))) << c.flag << ": a block keeps the flags";
    // The flag counts only together with a function: once the function environment is dropped, the
    // test answers false although te2 had the flag set.
    EXPECT_FALSE(c.test(Omb_Tcenv_put_emptyfenv(te2))) << c.flag;
    // Pointer equality is wanted here, not just equal contents. Entering a state that already
    // holds returns its argument and makes no copy.
    EXPECT_EQ(c.enter(te2), te2) << c.flag << ": already set, the very same environment";
    if (c.clear != nullptr) {
      Tenv *te3 = c.clear(te2);
      EXPECT_FALSE(c.test(te3)) << c.flag;
      EXPECT_TRUE(c.test(te2)) << c.flag;
      EXPECT_EQ(c.clear(te1), te1) << c.flag << ": already clear, the very same environment";
    }
  }
  Tenv *te = in_bogus();
  // The new status follows the same copy-on-write rule, but is a number instead of a flag: 1 goes
  // into a copy, te keeps 0, and setting 1 once more returns nw itself.
  Tenv *nw = Omb_Tcenv_set_new_status(1, te);
  EXPECT_EQ(Omb_Tcenv_new_status(nw), 1);
  EXPECT_EQ(Omb_Tcenv_new_status(te), 0);
  EXPECT_EQ(Omb_Tcenv_set_new_status(1, nw), nw) << "the status it has: the very same environment";
}

TEST(Tcenv, TenvFlagsWithAndWithoutAFunction) {
  // Unlike the flags of the previous test, these work with and without a function environment, so
  // the same checks run on both kinds.
  for (Tenv *te : {Omb_Tcenv_tc_init(), in_bogus()}) {
    Tenv *v = Omb_Tcenv_allow_valueof(te);
    EXPECT_TRUE(v->allow_valueof);
    EXPECT_FALSE(te->allow_valueof);
    EXPECT_EQ(v->fenv, te->fenv) << "the function environment is shared";
    EXPECT_EQ(v->genv, te->genv);
    // Built from v and not from te, so that one flag is already set and its survival in the new
    // copy can be seen.
    Tenv *s = Omb_Tcenv_enter_sarquel(v);
    EXPECT_TRUE(Omb_Tcenv_in_sarquel(s));
    EXPECT_TRUE(s->allow_valueof) << "other flags are carried along";
    EXPECT_FALSE(Omb_Tcenv_in_sarquel(Omb_Tcenv_clear_sarquel(s)));
    EXPECT_FALSE(Omb_Tcenv_in_sarquel(v));
    EXPECT_TRUE(Omb_Tcenv_enter_extern_c_include(te)->in_extern_c_include);
  }
  Tenv *te = in_bogus();
  EXPECT_EQ(Omb_Tcenv_put_emptyfenv(te)->fenv, nullptr);
  EXPECT_NE(te->fenv, nullptr);
  Fenv *other = Omb_Tcenv_bogus_fenv(Omb_Absyn_sint_type, nullptr);
  // Putting a function environment replaces just the function: the sarquel flag set beforehand
  // stays, while the return type now comes from other and is int instead of void.
  Tenv *put = Omb_Tcenv_put_fenv(Omb_Tcenv_enter_sarquel(te), other);
  EXPECT_EQ(put->fenv, other);
  EXPECT_TRUE(put->in_sarquel);
  EXPECT_EQ(Omb_Tcenv_return_typ(put), Omb_Absyn_sint_type);
}

TEST(Tcenv, TypeVariablesInScope) {
  Tenv *te = in_bogus();
  list_t<tvar_t> before = Omb_Tcenv_lookup_type_vars(te);
  // a keeps the default identity of -1, which means none yet, while b arrives with 77. One call
  // thus covers both a variable to be numbered and one to be left as it is.
  tvar_t a = tvar("a", Omb_Kinds_bk), b = tvar("b", Omb_Kinds_bk, 77);
  Tenv *te2 = Omb_Tcenv_add_type_vars(0, te, L({a, b}));
  EXPECT_EQ(tvar_names(Omb_Tcenv_lookup_type_vars(te2)), "a b bogus");
  // Two steps along the new list pass a and b and reach the old head node itself. The new
  // variables are put in front, so the old list needs no copying and stays valid for te.
  EXPECT_EQ(Omb_Tcenv_lookup_type_vars(te2)->tl->tl, before) << "the old list is shared";
  EXPECT_EQ(Omb_Tcenv_lookup_type_vars(te), before);
  // The identity is written into the caller's variable. Although te is unchanged, a itself is not,
  // and a later use of a sees the new number.
  EXPECT_NE(a->identity, -1) << "a variable without identity gets one";
  EXPECT_EQ(b->identity, 77);
  EXPECT_EQ(Omb_Tcenv_lookup_opt_type_vars(te2)->v, Omb_Tcenv_lookup_type_vars(te2));

  EXPECT_EQ(diagnostics([] {
              Tenv *te = in_bogus();
              // The fixed identity 5 makes both additions name the same variable. The duplicate is
              // reported but still entered, giving a, a and bogus; "lost" is printed if the length
              // is not 3 and would then spoil the expected text.
              tvar_t a = tvar("a", Omb_Kinds_bk, 5);
              Tenv *te2 = Omb_Tcenv_add_type_vars(0, Omb_Tcenv_add_type_vars(0, te, L({a})), L({a}));
              if (Omb_List_length(Omb_Tcenv_lookup_type_vars(te2)) != 3) Omb_fprintf(Omb_stderr, Omb_lit("lost\n"));
            }),
            errs({"duplicate type variable: a"}));
}

TEST(Tcenv, FallthruTargets) {
  Tenv *te = in_bogus();
  // Preset to null so the next check can tell that a call without a target returns null and writes
  // nothing here.
  opt_t<switch_clause_t> out = nullptr;
  EXPECT_EQ(Omb_Tcenv_process_fallthru(te, nullptr, &out), nullptr);
  EXPECT_EQ(out, nullptr) << "no target leaves the out-parameter untouched";

  auto *clause = Omb_new<Omb_Absyn_SwitchClause>();
  // A clause without pattern variables is still a target: fallthru is set and just its list of
  // types is null. A missing target and an empty one must therefore be told apart by fallthru
  // itself.
  Tenv *empty = Omb_Tcenv_set_fallthru(te, nullptr, nullptr, clause);
  EXPECT_EQ(empty->fenv->fallthru->pat_var_types, nullptr);
  EXPECT_EQ(te->fenv->fallthru, nullptr);

  tvar_t a = tvar("a", Omb_Kinds_bk);
  vardecl_t x = vardecl("x", Omb_Absyn_sint_type), y = vardecl("y", Omb_Absyn_char_type);
  Tenv *two = Omb_Tcenv_set_fallthru(te, L({a}), L({x, y}), clause);
  // Gives its result in two ways: the target is returned, with type variables and parameter types
  // in declaration order, and the clause is stored through out, wrapped in an option.
  FallthruTarget *ft = Omb_Tcenv_process_fallthru(two, nullptr, &out);
  ASSERT_NE(ft, nullptr);
  EXPECT_EQ(ft->clause, clause);
  EXPECT_EQ(ft->pat_tvars->hd, a);
  ASSERT_EQ(Omb_List_length(ft->pat_var_types), 2);
  EXPECT_EQ(ft->pat_var_types->hd, Omb_Absyn_sint_type);
  EXPECT_EQ(ft->pat_var_types->tl->hd, Omb_Absyn_char_type);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->v, clause);
  // Clearing works on a copy of the function environment, so two keeps its target and can still be
  // used for the clause it was made for.
  EXPECT_EQ(Omb_Tcenv_clear_fallthru(two)->fenv->fallthru, nullptr);
  EXPECT_EQ(two->fenv->fallthru, ft);
}

// ---------------------------------------------------------------------------
// Regions, blocks and bounds

TEST(Tcenv, OpenedRegionsAreDisjointFromEarlierOnes) {
  tvar_t ta = tvar("a", Omb_Kinds_ek), tb = tvar("b", Omb_Kinds_ek);
  type_t a = vt(ta), b = vt(tb);
  Fenv *fe = Omb_Tcenv_bogus_fenv(Omb_Absyn_void_type, nullptr);
  // The bogus environment begins with an empty initial store. Seeding it with a and b gives the
  // first opened region something to be disjoint from.
  fe->init_store_constraint = Omb_new<InitStoreRegions>(InitStore{InitStoreRegions::tag_value}, L({a, b}));
  Tenv *te0 = in_function(fe);
  type_t r1 = vt(tvar("r1", Omb_Kinds_ek)), r2 = vt(tvar("r2", Omb_Kinds_ek));

  // The last two arguments say whether the region is resettable and whether it is opened. This
  // combination, not resettable but opened, is the one that adds constraints.
  Tenv *te1 = Omb_Tcenv_add_region(te0, r1, false, true);
  list_t<effconstr_t> c1 = Omb_Tcenv_curr_effect_constraints(te1);
  // Opening r1 adds two constraints in front: r1 is a single region, and r1 is disjoint from the
  // initial store, here a and b.
  ASSERT_EQ(Omb_List_length(c1), 2);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Single_ec>(c1->hd)->t, r1);
  auto *d1 = Omb_Absyn_as<Omb_Absyn_Disjoint_ec>(c1->tl->hd);
  EXPECT_EQ(d1->t1, r1);
  // The joined effect is built anew on each side, so it is compared by structure through typecmp;
  // a pointer comparison would fail for equal effects.
  EXPECT_EQ(Omb_Tcutil_typecmp(d1->t2, Omb_Absyn_join_eff(L({a, b}))), 0);
  EXPECT_EQ(Omb_Tcenv_curr_lifo_rgn(te1), r1);
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, r1, te1->fenv->capability));
  EXPECT_FALSE(Omb_Tcutil_type_in_effect(false, r1, te0->fenv->capability));
  EXPECT_TRUE(Omb_Absyn_is<InitStoreRegions>(te0->fenv->init_store_constraint))
      << "the first record is replaced in the copy";

  // The store that r2 must be disjoint from has grown by r1, so the second side is now r1, a and
  // b. With two constraints for each region the list has 2 + 2 = 4 entries.
  Tenv *te2 = Omb_Tcenv_add_region(te1, r2, false, true);
  list_t<effconstr_t> c2 = Omb_Tcenv_curr_effect_constraints(te2);
  ASSERT_EQ(Omb_List_length(c2), 4);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Single_ec>(c2->hd)->t, r2);
  auto *d2 = Omb_Absyn_as<Omb_Absyn_Disjoint_ec>(c2->tl->hd);
  EXPECT_EQ(d2->t1, r2);
  EXPECT_EQ(Omb_Tcutil_typecmp(d2->t2, Omb_Absyn_join_eff(L({r1, a, b}))), 0);
  EXPECT_EQ(c2->tl->tl, c1) << "the earlier constraints stay behind the new ones";
  // The record is shared: the environment from before r2 sees r2's constraint.
  auto *shared = Omb_Absyn_as<InitStoreDisjoint>(te1->fenv->init_store_constraint);
  EXPECT_EQ(shared, te2->fenv->init_store_constraint);
  // The shared record holds the latest disjointness constraint itself, the same object as in the
  // list, which is how the next opening knows the regions opened so far.
  EXPECT_EQ(shared->c, c2->tl->hd);
}

TEST(Tcenv, ResettableAndUnopenedRegions) {
  Tenv *te = in_bogus();
  type_t r = vt(tvar("r", Omb_Kinds_ek));
  // A resettable region becomes the LIFO region and joins the capability, but gets neither
  // constraint, and the initial store keeps its first form of a plain region list.
  Tenv *reset = Omb_Tcenv_add_region(te, r, true, true);
  EXPECT_EQ(Omb_Tcenv_curr_lifo_rgn(reset), r);
  EXPECT_EQ(Omb_Tcenv_curr_effect_constraints(reset), nullptr);
  EXPECT_TRUE(Omb_Absyn_is<InitStoreRegions>(reset->fenv->init_store_constraint));
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, r, reset->fenv->capability));

  // A region that is not opened changes the capability alone. The LIFO region stays that of te,
  // although code may now access r.
  Tenv *closed = Omb_Tcenv_add_region(te, r, false, false);
  EXPECT_EQ(Omb_Tcenv_curr_lifo_rgn(closed), Omb_Tcenv_curr_lifo_rgn(te));
  EXPECT_EQ(Omb_Tcenv_curr_effect_constraints(closed), nullptr);
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, r, closed->fenv->capability));
}

TEST(Tcenv, BlocksAndEffectConstraints) {
  Tenv *te = in_bogus();
  // A block puts a fresh effect-kinded variable at the head of the type variables and makes its
  // type the current region. The generated name starts with "#".
  Tenv *blk = Omb_Tcenv_new_block(0, te);
  tvar_t tv = Omb_Tcenv_lookup_type_vars(blk)->hd;
  EXPECT_EQ(S(*tv->name).substr(0, 1), "#");
  EXPECT_NE(tv->identity, -1);
  // The kind bound is the shared Omb_Tcenv_eff_kb, so pointer equality holds here.
  EXPECT_EQ(tv->kind, Omb_Tcenv_eff_kb);
  type_t r = Omb_Tcenv_curr_rgn(blk);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(r)->tv, tv);
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, r, blk->fenv->capability));
  EXPECT_EQ(Omb_Tcenv_curr_lifo_rgn(blk), Omb_Tcenv_curr_lifo_rgn(te)) << "a block is not a LIFO region";
  EXPECT_NE(Omb_Tcenv_curr_rgn(te), r);

  effconstr_t s1 = Omb_Absyn_mk<Omb_Absyn_Single_ec>(r),
              s2 = Omb_Absyn_mk<Omb_Absyn_Single_ec>(Omb_Absyn_heap_rgn_type);
  // These constraints are appended, whereas add_region puts its own in front, so the position of a
  // constraint depends on the operation that added it. Appending builds a new list: c1 still has
  // one constraint after c2 is made.
  Tenv *c1 = Omb_Tcenv_new_effect_constraints(te, L({s1}));
  Tenv *c2 = Omb_Tcenv_new_effect_constraints(c1, L({s2}));
  list_t<effconstr_t> cs = Omb_Tcenv_curr_effect_constraints(c2);
  ASSERT_EQ(Omb_List_length(cs), 2);
  EXPECT_EQ(cs->hd, s1) << "new constraints go after the old";
  EXPECT_EQ(cs->tl->hd, s2);
  EXPECT_EQ(Omb_List_length(Omb_Tcenv_curr_effect_constraints(c1)), 1);
}

TEST(Tcenv, FirstAliasQualifierBoundStays) {
  Tenv *te = in_bogus();
  // The qualifier variable needs a bound of its own to be built, but that one is not entered in
  // the environment. The lookup below finds the bound given to add_aquals_bound instead.
  type_t q = Omb_Absyn_aqual_var_type(vt(tvar("q", Omb_Kinds_aqk, 3)), Omb_Absyn_al_qual_type);
  Tenv *te1 = Omb_Tcenv_add_aquals_bound(te, q, Omb_Absyn_un_qual_type);
  ASSERT_NE(te1, te);
  EXPECT_EQ(Omb_Tcenv_curr_aquals_bounds(te), nullptr);
  EXPECT_EQ(Omb_Tcutil_lookup_aquals_opt(Omb_Tcenv_curr_aquals_bounds(te1), q), Omb_Absyn_un_qual_type);
  // A second bound for the same qualifier is dropped without any report, whether it differs from
  // the first or equals it. Getting te1 itself back is the only sign that nothing was added.
  EXPECT_EQ(Omb_Tcenv_add_aquals_bound(te1, q, Omb_Absyn_rc_qual_type), te1) << "the very same environment";
  EXPECT_EQ(Omb_Tcenv_add_aquals_bound(te1, q, Omb_Absyn_un_qual_type), te1);
}

// ---------------------------------------------------------------------------
// Accessibility and constraint checks

TEST(Tcenv, EffectAccessibility) {
  type_t r = vt(tvar("`r", Omb_Kinds_ek, 11));
  // Under allow_valueof every effect is accessible, also outside functions.
  EXPECT_EQ(diagnostics([&] {
              // Neither environment covers r, the first having no function at all, so the empty
              // output comes from allow_valueof alone.
              for (Tenv *te : {Omb_Tcenv_tc_init(), in_bogus()}) {
                Tenv *v = Omb_Tcenv_allow_valueof(te);
                Omb_Tcenv_check_effect_accessible_nodelay(v, 0, r);
                Omb_Tcenv_check_effect_accessible(v, 0, r);
              }
            }),
            "");
  EXPECT_EQ(diagnostics([&] {
              // The region is added but not opened, which suffices to put r in the capability. The
              // heap is still outside it, so of the two immediate checks one gives an error.
              Tenv *te = Omb_Tcenv_add_region(in_bogus(), r, false, false);
              Omb_Tcenv_check_effect_accessible_nodelay(te, 0, r);
              Omb_Tcenv_check_effect_accessible_nodelay(te, 0, Omb_Absyn_heap_rgn_type);
            }),
            errs({"Expression accesses unavailable region `H"}));
  // A delayed check neither reports nor changes the environment; the queue
  // is shared and reports newest first.
  Tenv *te = in_bogus();
  // r is not in the bogus capability, yet nothing is reported: the check is queued in the shared
  // part of the function environment, where lhs finds the same queue.
  Omb_Tcenv_check_effect_accessible(te, 0, r);
  Tenv *lhs = Omb_Tcenv_enter_lhs(te);
  Omb_Tcenv_check_effect_accessible(lhs, 0, Omb_Absyn_heap_rgn_type);
  ASSERT_EQ(Omb_List_length(te->fenv->shared->delayed_effect_checks), 2);
  EXPECT_EQ(te->fenv->shared->delayed_effect_checks->hd->effect, Omb_Absyn_heap_rgn_type);
  Omb_Tcenv_check_effect_accessible(te, 0, Omb_Tcenv_curr_rgn(te));
  EXPECT_EQ(Omb_List_length(te->fenv->shared->delayed_effect_checks), 2) << "an accessible effect is not queued";
}

TEST(Tcenv, DelayedEffectChecks) {
  // An effect covered once an effect variable of the capability is bound.
  EXPECT_EQ(diagnostics([] {
              tvar_t rv = tvar("`r", Omb_Kinds_ek, 11);
              // This unbound effect variable is made with `r in its list and is the only route by
              // which the capability can come to cover `r. While it is unbound the check cannot be
              // decided, so it must be queued.
              type_t ev = Omb_Absyn_new_evar(Omb_Kinds_eko, Omb_new<Omb_Core_Opt<list_t<tvar_t>>>(L({rv})));
              Tenv *te = Omb_Tcenv_add_region(in_bogus(), ev, false, false);
              type_t r = vt(rv);
              Omb_Tcenv_check_effect_accessible(te, 0, r);
              // Empty output alone could also mean that the check was accepted at once. This
              // message rules that out, leaving the delayed check as what accepted the effect.
              if (te->fenv->shared->delayed_effect_checks == nullptr) Omb_fprintf(Omb_stderr, Omb_lit("not queued\n"));
              Omb_Tcenv_check_delayed_effects(te);
            }),
            "");
  std::string got = diagnostics([] {
    Tenv *te = in_bogus();
    Omb_Tcenv_check_effect_accessible(te, 0, vt(tvar("`r", Omb_Kinds_ek, 11)));
    Omb_Tcenv_check_effect_accessible(te, 0, vt(tvar("`s", Omb_Kinds_ek, 12)));
    Omb_Tcenv_check_delayed_effects(te);
  });
  // The check of `s was queued last and is reported first. Both stay uncovered, as nothing in the
  // bogus capability can be bound to them.
  EXPECT_EQ(got, errs({"Capability \nbogus\ndoes not cover function's effect\n`s",
                       "Capability \nbogus\ndoes not cover function's effect\n`r"}));
}

TEST(Tcenv, EffectConstraintsThatMustHold) {
  type_t r = vt(tvar("`r", Omb_Kinds_ek, 11));
  // The cast gives the list the common constraint type as its element type, as the checking
  // functions expect, instead of the type of the particular constraint.
  list_t<effconstr_t> single = L({static_cast<effconstr_t>(Omb_Absyn_mk<Omb_Absyn_Single_ec>(r))});
  EXPECT_EQ(diagnostics([&] {
              // No constraints are trivially satisfied, with or without a function.
              Omb_Tcenv_check_effect_constraints(Omb_Tcenv_tc_init(), 0, nullptr);
              Tenv *te = in_bogus();
              Omb_Tcenv_check_effect_constraints(te, 0, nullptr);
              Omb_Tcenv_check_delayed_constraints(te);
              // Constraints in force satisfy the same constraint.
              Tenv *with = Omb_Tcenv_new_effect_constraints(te, single);
              // The constraint in force is the one asked for, so the check succeeds either at once
              // or when the delayed checks run; both would have to stay silent.
              Omb_Tcenv_check_effect_constraints(with, 0, single);
              Omb_Tcenv_check_delayed_constraints(with);
            }),
            "");
  // Outside functions there is no queue to wait in, so an unsatisfied constraint is reported by
  // the call itself.
  EXPECT_EQ(diagnostics([&] { Omb_Tcenv_check_effect_constraints(Omb_Tcenv_tc_init(), 0, single); }),
            errs({"the effect constraints are not satisfied here"}));
  EXPECT_EQ(diagnostics([&] {
              Tenv *te = in_bogus();
              Omb_Tcenv_check_effect_constraints(te, 0, single);
              Omb_Tcenv_check_effect_constraints(Omb_Tcenv_enter_lhs(te), 0, single);
              // Printed between queueing and checking, so its place at the head of the output
              // proves that neither earlier call reported anything. Both errors then come from
              // te's queue, including the one added through the lhs copy.
              Omb_fprintf(Omb_stderr, Omb_lit("queued\n"));
              Omb_Tcenv_check_delayed_constraints(te);
            }),
            "queued\n" + errs({"the effect constraints are not satisfied here",
                               "the effect constraints are not satisfied here"}));
}

// ---------------------------------------------------------------------------
// Makers

TEST(Tcenv, InitialStoreRegions) {
  // Four kinds of candidate: x and z are effect-kinded, y has another kind, and u has an unknown
  // one. Neither y nor u may enter the store.
  tvar_t x = tvar("x", Omb_Kinds_ek), y = tvar("y", Omb_Kinds_bk), z = tvar("z", Omb_Kinds_ek), u = tvar("u", nullptr);
  // Spells out the names from the head on, so one string shows both which regions were taken and
  // in what order.
  auto regions = [](InitStore *is) {
    std::string s;
    for (list_t<type_t> l = Omb_Absyn_as<InitStoreRegions>(is)->regions; l; l = l->tl)
      s += S(*Omb_Absyn_as<Omb_Absyn_VarType>(l->hd)->tv->name);
    return s;
  };
  InitStore *base = Omb_Tcenv_make_init_store_constraint(L({x, y, z, u}), nullptr);
  EXPECT_EQ(regions(base), "zx") << "effect-kinded variables in reverse order";
  tvar_t w = tvar("w", Omb_Kinds_ek);
  EXPECT_EQ(regions(Omb_Tcenv_make_init_store_constraint(L({w}), base)), "wzx");
  // A store in the disjointness form is flattened back to a list: r, its first side, and x and z,
  // the members of its second. With the new w the result reads r, w, x, z.
  auto *dis = Omb_new<InitStoreDisjoint>(
      InitStore{InitStoreDisjoint::tag_value},
      Omb_Absyn_mk<Omb_Absyn_Disjoint_ec>(vt(tvar("r", Omb_Kinds_ek)), Omb_Absyn_join_eff(L({vt(x), vt(z)}))));
  EXPECT_EQ(regions(Omb_Tcenv_make_init_store_constraint(L({w}), dis)), "rwxz");
}

TEST(Tcenv, TopLevelFunctionEnvironment) {
  tvar_t a = tvar("a", Omb_Kinds_bk);
  vardecl_t x = vardecl("x", Omb_Absyn_sint_type);
  // a is not effect-kinded, so it appears among the type variables but not in the initial store
  // counted at the end.
  fndecl_t fd = simple_fn(L({a}), L({x}));
  effconstr_t ec = Omb_Absyn_mk<Omb_Absyn_Single_ec>(Omb_Absyn_heap_rgn_type);
  fd->i.effconstr = L({ec});
  fd->i.ret_type = Omb_Absyn_char_type;
  // Making the environment also changes the declaration: the parameter's region is set to the
  // function's own region variable, as the check of x->rgn shows.
  Fenv *fe = Omb_Tcenv_new_fenv(0, fd);
  // The order is the function's own region `f, then the current-region variable `C, then the
  // declared variables. Later checks reach the parts by position and depend on it.
  EXPECT_EQ(tvar_names(fe->type_vars), "`f `C a");
  EXPECT_EQ(fe->type_vars->tl->hd, Omb_CurRgn_curr_rgn_tvar());
  tvar_t rgn0 = fe->type_vars->hd;
  EXPECT_NE(rgn0->identity, -1);
  EXPECT_EQ(rgn0->kind, Omb_Tcenv_eff_kb);
  EXPECT_EQ(fe->type_vars->tl->tl, fd->i.tvars) << "the function's variables are shared";
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(fe->curr_rgn)->tv, rgn0);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(x->rgn)->tv, rgn0);
  EXPECT_EQ(x->type, Omb_Absyn_sint_type) << "no vararg leaves the parameter types";
  EXPECT_EQ(Omb_Tcutil_typecmp(fe->curr_lifo_rgn, Omb_CurRgn_curr_rgn_type()), 0);
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, fe->curr_rgn, fe->capability));
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, Omb_CurRgn_curr_rgn_type(), fe->capability));
  // The very list of the declaration is taken over, not a copy.
  EXPECT_EQ(fe->effect_constraints, fd->i.effconstr);
  EXPECT_EQ(fe->shared->return_typ, Omb_Absyn_char_type);
  EXPECT_EQ(fe->shared->delayed_effect_checks, nullptr);
  // The initial store holds the effect-kinded variables `f and `C.
  EXPECT_EQ(Omb_List_length(Omb_Absyn_as<InitStoreRegions>(fe->init_store_constraint)->regions), 2);
}

TEST(Tcenv, VarargParameterBecomesAFatPointer) {
  // Two parameters share the name rest, to show that the search by name stops at the first match.
  vardecl_t x = vardecl("x", Omb_Absyn_sint_type), rest = vardecl("rest", Omb_Absyn_sint_type),
            again = vardecl("rest", Omb_Absyn_sint_type);
  fndecl_t fd = simple_fn(nullptr, L({x, rest, again}));
  fd->i.vararg_info = Omb_new<Omb_Absyn_VarargInfo>(V("rest"), Omb_Absyn_const_tqual(0), Omb_Absyn_char_type, false);
  // The declared type int of rest is overwritten with a fat pointer to const char. The element
  // type and qualifier come from the vararg record, and the region is the one just given to the
  // parameter.
  Fenv *fe = Omb_Tcenv_new_fenv(0, fd);
  EXPECT_EQ(x->type, Omb_Absyn_sint_type);
  EXPECT_EQ(again->type, Omb_Absyn_sint_type) << "only the first declaration of the name changes";
  auto *p = Omb_Absyn_as<Omb_Absyn_PointerType>(rest->type);
  EXPECT_EQ(p->elt_type, Omb_Absyn_char_type);
  EXPECT_EQ(p->rgn, rest->rgn);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(p->rgn)->tv, fe->type_vars->hd);
  EXPECT_EQ(p->bounds, Omb_Absyn_fat_bound_type);
  EXPECT_EQ(p->zero_term, Omb_Absyn_false_type);
  EXPECT_EQ(p->aqual, Omb_Absyn_al_qual_type);
  EXPECT_TRUE(p->elt_tq.print_const);
}

TEST(Tcenv, NestedAndPlaceholderEnvironments) {
  tvar_t a = tvar("a", Omb_Kinds_ek), b = tvar("b", Omb_Kinds_bk);
  fndecl_t outer = simple_fn(L({a}));
  Fenv *old = Omb_Tcenv_new_fenv(0, outer);
  effconstr_t oc = Omb_Absyn_mk<Omb_Absyn_Single_ec>(vt(a));
  // Set by hand so that the nested environment has something to inherit; a plain function made
  // above has neither constraints nor qualifier bounds.
  old->effect_constraints = L({oc});
  old->aquals_bounds = L({Omb_new<Omb_Core_pair<type_t, type_t>>(vt(a), Omb_Absyn_al_qual_type)});
  fndecl_t inner = fndecl("g", L({b}), nullptr, Omb_Absyn_empty_effect);
  effconstr_t ic = Omb_Absyn_mk<Omb_Absyn_Single_ec>(Omb_Absyn_heap_rgn_type);
  inner->i.effconstr = L({ic});
  Fenv *fe = Omb_Tcenv_nested_fenv(0, old, inner);
  // The nested function's own region and variables come first, followed by the whole list of the
  // enclosing function, so inner names are met before outer ones.
  EXPECT_EQ(tvar_names(fe->type_vars), "`g b `f `C a");
  EXPECT_EQ(fe->aquals_bounds, old->aquals_bounds);
  ASSERT_EQ(Omb_List_length(fe->effect_constraints), 2);
  EXPECT_EQ(fe->effect_constraints->hd, ic);
  EXPECT_EQ(fe->effect_constraints->tl->hd, oc);
  // It runs only while the enclosing frame lives (its value is kept in that
  // frame's region), so it reaches whatever the enclosing function reaches.
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, old->curr_rgn, fe->capability))
      << "a nested function's capability holds the enclosing function's region";
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, Omb_CurRgn_curr_rgn_type(), fe->capability))
      << "a nested function's capability holds the enclosing function's capability";
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, fe->curr_rgn, fe->capability));
  // Return type and delayed checks live in the shared part, so a nested function needs its own;
  // otherwise its checks would mix with those of the enclosing function.
  EXPECT_NE(fe->shared, old->shared);
  // Its initial store: its own effect variables, then the outer store.
  EXPECT_EQ(Omb_List_length(Omb_Absyn_as<InitStoreRegions>(fe->init_store_constraint)->regions), 4 + 3);

  list_t<Omb_Absyn_funarg_t> params = nullptr;
  Fenv *bogus = Omb_Tcenv_bogus_fenv(Omb_Absyn_sint_type, params);
  EXPECT_EQ(tvar_names(bogus->type_vars), "bogus");
  EXPECT_EQ(bogus->type_vars->hd->kind, Omb_Tcenv_eff_kb);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(bogus->curr_rgn)->tv, bogus->type_vars->hd);
  // Although bogus is effect-kinded, it is not entered in the initial store, unlike the variables
  // of a real function environment.
  EXPECT_EQ(Omb_Absyn_as<InitStoreRegions>(bogus->init_store_constraint)->regions, nullptr);
  EXPECT_EQ(bogus->shared->return_typ, Omb_Absyn_sint_type);
}

// A function environment needs the function's effect and its bound parameters;
// without them it stops with an internal error instead of building a broken capability.
TEST(Tcenv, FunctionEnvironmentPreconditionsFailLoudly) {
  fndecl_t no_effect = fndecl("f", nullptr, nullptr, nullptr);
  EXPECT_THROW(Omb_Tcenv_new_fenv(0, no_effect), Omb_Core_Impossible);
  // A null param_vardecls means the parameters were not bound yet. That differs from an option
  // holding a null list, which simple_fn gives for no parameters and which is accepted.
  fndecl_t unbound = simple_fn();
  unbound->param_vardecls = nullptr;
  EXPECT_THROW(Omb_Tcenv_new_fenv(0, unbound), Omb_Core_Impossible);
  // The nested maker has the same precondition, even though the enclosing environment passed to it
  // is a valid one.
  EXPECT_THROW(Omb_Tcenv_nested_fenv(0, Omb_Tcenv_bogus_fenv(Omb_Absyn_void_type, nullptr), no_effect),
               Omb_Core_Impossible);
}
