// Translation to C: the environment, allocation calls, initialiser sizes, pointer uses under each check annotation, and lvalues.
#include "toc_support.h"

using namespace toc_test;

namespace {

// Environments are values derived from one another: the calls return a new environment and leave
// their argument as it was. The flag for being in an lvalue is the exception, as it sits in a cell
// the copies point to, so setting it in one place shows everywhere and has to be put back by
// whoever set it.
TEST_F(TocEnvTest, EnvironmentsAreCopiesSharingTheLhsCell) {
  Omb_Toc_env_t top = Omb_Toc_empty_env(region);
  EXPECT_TRUE(Omb_Toc_is_toplevel(top));
  EXPECT_FALSE(Omb_Toc_in_lhs(top));
  // Clearing the top-level mark works on a copy, which is why top still reports true two lines
  // below.
  Omb_Toc_env_t inside = Omb_Toc_clear_toplevel(region, top);
  EXPECT_FALSE(Omb_Toc_is_toplevel(inside));
  EXPECT_TRUE(Omb_Toc_is_toplevel(top));
  EXPECT_TRUE(Omb_Toc_is_toplevel(Omb_Toc_set_toplevel(region, inside)));

  Omb_Toc_env_t shared = Omb_Toc_share_env(region, inside);
  // The flag was false until this call, so the true that comes back is not the former value; code
  // that must restore the flag has to read it first.
  EXPECT_TRUE(Omb_Toc_set_lhs(shared, true));
  EXPECT_TRUE(Omb_Toc_in_lhs(top)) << "the cell is shared by every copy";
  // Reset through top this time, which clears it for inside and shared as well, so the clause
  // environments below start from false.
  Omb_Toc_set_lhs(top, false);

  var_t end = V("_LL0"), next = V("_LL1");
  // A clause with a successor carries two jump targets: the end of the switch for break and the
  // next clause's label for fallthru. Both are compared by address, so the environment has to hold
  // the very labels passed in.
  Omb_Toc_env_t clause = Omb_Toc_non_last_switchclause_env(region, inside, end, next, nullptr);
  ASSERT_NE(clause->break_label, nullptr);
  EXPECT_EQ(clause->break_label->v, end);
  ASSERT_NE(clause->fallthru_target, nullptr);
  EXPECT_EQ(clause->fallthru_target->label, next);
  // Entering a loop drops the break label but keeps the fallthru target. Had the label stayed, a
  // break in the loop body would jump to the end of the switch.
  Omb_Toc_env_t loop = Omb_Toc_loop_env(region, clause);
  EXPECT_EQ(loop->break_label, nullptr) << "a break in a loop inside a clause leaves the loop";
  EXPECT_EQ(loop->fallthru_target, clause->fallthru_target);
  // Built from inside and not from clause, so the missing fallthru target comes from this call:
  // the last clause has no next one to fall into.
  Omb_Toc_env_t last = Omb_Toc_last_switchclause_env(region, inside, end);
  EXPECT_EQ(last->break_label->v, end);
  EXPECT_EQ(last->fallthru_target, nullptr);
}

// The plain allocation calls take the element type and use the atomic variant if it holds no
// pointers: Flat has a single int and gets _omballoc_atomic, while a thin or fat pointer gets the
// ordinary call. The region and qualifier calls take no type, so they have no such choice.
TEST_F(TocEnvTest, AllocationCalls) {
  aggrdecl_t flat = aggr(Omb_Absyn_StructA, "Flat", L({field("a", Omb_Absyn_sint_type)}));
  exp_t s = var("s", Omb_Absyn_uint_type), n = var("n", Omb_Absyn_uint_type);
  // The qualifier prints as 0U in the rows below. It is one shared expression, as the last check
  // of this test shows by address, so it must not be rewritten in place.
  exp_t r = var("r", Omb_Toc_rgn_type()), q = Omb_Toc_aliasable_qual_exp();
  struct Case {
    exp_t call;
    const char *want;
  } cases[] = {
      {Omb_Toc_malloc_exp(aggr_type(flat), s), "_omballoc_atomic(s)"},
      {Omb_Toc_malloc_exp(thin(Omb_Absyn_sint_type), s), "_omballoc(s)"},
      {Omb_Toc_calloc_exp(Omb_Absyn_sint_type, s, n), "_ombcalloc_atomic(s,n)"},
      {Omb_Toc_calloc_exp(fat(Omb_Absyn_sint_type), s, n), "_ombcalloc(s,n)"},
      {Omb_Toc_rmalloc_exp(r, q, s), "_region_malloc(r,0U,s)"},
      {Omb_Toc_rmalloc_inline_exp(r, q, s), "_fast_region_malloc(r,0U,s)"},
      {Omb_Toc_rcalloc_exp(r, q, s, n), "_region_calloc(r,0U,s,n)"},
      {Omb_Toc_rvmalloc_exp(r, s), "_region_vmalloc(r,s)"},
      {Omb_Toc_aqmalloc_exp(q, s), "_aqual_malloc(0U,s)"},
      {Omb_Toc_aqcalloc_exp(q, s, n), "_aqual_calloc(0U,s,n)"},
  };
  for (auto &c : cases) EXPECT_EQ(C(c.call), c.want);
  EXPECT_EQ(Omb_Toc_aliasable_qual_exp(), q);
}

// The length comes from the shape of the initialiser: the number of elements in a list, the bound
// of a comprehension, one more than the bound if it is zero-terminated, and null for an expression
// that is no array initialiser.
TEST_F(TocEnvTest, ArrayLengthsAndTrailingArrayRoom) {
  exp_t three = Omb_Absyn_array_exp(L({sconst(1), sconst(2), sconst(3)}), 0);
  EXPECT_EQ(C(Omb_Toc_array_length_exp(three)), "3");
  vardecl_t i = Omb_Absyn_new_vardecl(0, local("i"), Omb_Absyn_uint_type, nullptr, nullptr);
  exp_t n = var("n", Omb_Absyn_uint_type);
  // With zt set, the n elements are followed by a terminator that needs room too, hence n + 1U
  // further down.
  auto comp = [&](bool zt) {
    return Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Comprehension_e>(i, n, sconst(0), zt), 0);
  };
  exp_t len = Omb_Toc_array_length_exp(comp(false));
  EXPECT_EQ(C(len), "n");
  // Translation rewrites expression nodes in place, so a shared node would let a change to the
  // length alter the comprehension's own bound.
  EXPECT_NE(len, n) << "a copy of the bound";
  EXPECT_EQ(C(Omb_Toc_array_length_exp(comp(true))), "n + 1U");
  EXPECT_EQ(Omb_Toc_array_length_exp(sconst(1)), nullptr);

  // struct V { int len; int data[0]; } initialised with data = a comprehension of n.
  type_t data = Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(0, 0), Omb_Absyn_false_type, 0);
  aggrdecl_t vd = aggr(Omb_Absyn_StructA, "V", L({field("len", Omb_Absyn_sint_type), field("data", data)}));
  // The initialisers are named by field, and the size calculation looks for the one of the
  // struct's last field, here data. Its comprehension gives the element count n.
  Omb_Absyn_dexps_t dles = L({Omb_Toc_make_field(V("len"), sconst(1)), Omb_Toc_make_field(V("data"), comp(false))});
  exp_t init =
      typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(local("V"), nullptr, dles, vd), 0), aggr_type(vd));
  // The trailing elements take n times sizeof(int), multiplied through _check_times and not with a
  // bare *, and the constant part is added to that.
  EXPECT_EQ(C(Omb_Toc_get_varsizeexp(init)), "_check_times(n,sizeof(int)) + 8");
  // The same struct with data left uninitialised: there is no length to take for the trailing
  // array, which is an internal error and not a size of zero extra elements.
  Omb_Absyn_dexps_t no_last = L({Omb_Toc_make_field(V("len"), sconst(1))});
  exp_t bad =
      typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(local("V"), nullptr, no_last, vd), 0), aggr_type(vd));
  EXPECT_EQ(internal([&] { Omb_Toc_get_varsizeexp(bad); }), "Toc: get_varsizeexp: did not find last struct field");
}

// A static initialiser cannot call a run-time function, so the fat pointer is written out as a
// brace list of start, current position and end, the first two being equal.
TEST_F(TocEnvTest, TopLevelFatPointerInitialisers) {
  exp_t str = Omb_Absyn_string_exp(Omb_lit("hey"), 0);
  // The string needs an address that can be named three times, so it is moved to a static array of
  // its own. "hey" has three characters and a NUL, hence the length 4 and the end at _tmp0 + 4U.
  exp_t init = Omb_Toc_make_toplevel_dyn_arr(fat(Omb_Absyn_char_type), Omb_Absyn_uint_exp(4, 0), str);
  EXPECT_EQ(C(init), "{_tmp0,_tmp0,_tmp0 + 4U}");
  ASSERT_EQ(Omb_List_length(Omb_Toc_result_decls), 1);
  EXPECT_EQ(C(Omb_Toc_result_decls), "static char _tmp0[4U] = \"hey\";");
  // Anything but a string is used where it stands. The cast to void * goes around the whole sum,
  // so a + 2U still steps by two elements and not by two bytes.
  exp_t other = Omb_Toc_make_toplevel_dyn_arr(fat(Omb_Absyn_sint_type), Omb_Absyn_uint_exp(2, 0), var("a", nullptr));
  EXPECT_EQ(C(other), "{(void *)a,(void *)a,(void *)(a + 2U)}");
}

// ---------------------------------------------------------------------------
// Pointer uses

struct UseCase {
  const char *what;
  std::function<type_t()> ptr_type;
  std::function<const Omb_Exn *()> annot;
  bool subscript;    // p[i] rather than *p
  const char *want;  // the use after translation
  // How the caller must finish: 0 means that p now holds the address of the element, 1 that p is
  // itself the result, 2 that p was translated and the original dereference or subscript stays
  // around it.
  int code;
};

// *p or p[i] of the given pointer type, translated the way expression
// translation does it: the pointer use, then the finish by result code.
std::pair<std::string, int> use(Omb_Toc_env_t env, const UseCase &c) {
  type_t pt = c.ptr_type();
  type_t elt = Omb_Absyn_as<Omb_Absyn_PointerType>(pt)->elt_type;
  exp_t p = var("p", pt);
  exp_t e = c.subscript ? Omb_Absyn_subscript_exp(p, var("i", Omb_Absyn_uint_type), 0) : Omb_Absyn_deref_exp(p, 0);
  e->topt = elt;
  e->annot = c.annot();
  // The call rewrites p in place. A dereference already has p as its operand, so it is finished
  // here whatever the code; just a subscript needs the steps below. The index handed over is a
  // second node for i, separate from the one inside e.
  int code = Omb_Toc_ptr_use_to_c(env, p, e->annot, c.subscript ? var("i", Omb_Absyn_uint_type) : nullptr);
  if (c.subscript) {
    // The check has already added the index, so the subscript gives way to a plain dereference.
    // Keeping it would apply i twice.
    if (code == 0) e->r = Omb_Toc_deref_exp_r(p);
    // The element is an array, and its value in C is the address of its first element, which p now
    // holds. A dereference on top would read one level too deep.
    if (code == 1) e->r = p->r;
    if (code == 2) Omb_Absyn_as<Omb_Absyn_Subscript_e>(e->r)->e1 = p;
  }
  return {C(e), code};
}

// These annotations carry no data, so the shared constants will do. The thin bounds hold an
// expression for the bound and are built by the lambdas in the table's test.
const Omb_Exn *no_check() { return &Omb_InsertChecks_NoCheck_val; }
const Omb_Exn *null_only() { return &Omb_InsertChecks_NullOnly_val; }
const Omb_Exn *fat_bound() { return &Omb_InsertChecks_FatBound_val; }
const Omb_Exn *null_fat_bound() { return &Omb_InsertChecks_NullAndFatBound_val; }

// Type and annotation together pick the run-time call. A fat pointer carries its own bounds, so
// its check gets just the element size and index, whereas a thin one is given the bound from the
// annotation.
TEST_F(TocEnvTest, PointerUsesKeepExactlyTheAnnotatedChecks) {
  auto fat_int = [] { return fat(Omb_Absyn_sint_type); };
  auto thin_int = [] { return thin(Omb_Absyn_sint_type); };
  auto zt_char = [] { return thin(Omb_Absyn_char_type, true, true); };
  auto zt_short = [] { return thin(Omb_Absyn_sshort_type, true, true); };
  // A pointer to five arrays of ten ints. One step of the index covers a whole sub-array, so the
  // element size in the expected calls is 10U * sizeof(int).
  auto ten_ints = [] {
    return ptr(Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(10, 0), Omb_Absyn_false_type, 0),
               Omb_Absyn_thin_bounds_int(5));
  };
  auto bound = [](unsigned n) { return [n] { return Omb_InsertChecks_thin_bound(Omb_Absyn_uint_exp(n, 0)); }; };
  auto null_bound = [](unsigned n) {
    return [n] { return Omb_InsertChecks_null_and_thin_bound(Omb_Absyn_uint_exp(n, 0)); };
  };
  // For the row with bound 4, the annotation supplies 4U and the type sizeof(int); the call yields
  // the address of element i, the code is 0, and use wraps it in a dereference. With a null check
  // asked for as well, the _null variant replaces _notnull. Zero-terminated pointers go through
  // _zero_arr_plus_char or _zero_arr_plus_other when indexed, but at position zero they need no
  // bounds call, so *p remains.
  const UseCase cases[] = {
      {"fat, no check", fat_int, no_check, false, "*((int *)p.curr)", 2},
      {"thin, no check", thin_int, no_check, false, "*p", 2},
      {"thin, null only", thin_int, null_only, false, "*_check_null(p)", 2},
      {"fat, null only: the null check is of the current position", fat_int, null_only, false,
       "*_check_null((int *)p.curr)", 2},
      {"fat, bounds", fat_int, fat_bound, false, "*((int *)_check_fat_subscript(p,sizeof(int),0U))", 0},
      {"fat subscript, null and bounds", fat_int, null_fat_bound, true,
       "*((int *)_check_fat_subscript(p,sizeof(int),i))", 0},
      {"thin subscript, bound 4", thin_int, bound(4), true,
       "*((int *)_check_known_subscript_notnull(p,4U,sizeof(int),i))", 0},
      {"thin subscript, null and bound 4", thin_int, null_bound(4), true,
       "*((int *)_check_known_subscript_null(p,4U,sizeof(int),i))", 0},
      {"zero-terminated char, index i", zt_char, bound(1), true, "*_zero_arr_plus_char(p,1U,i)", 0},
      {"zero-terminated char, deref with null check", zt_char, null_bound(1), false, "*_check_null(p)", 2},
      {"zero-terminated char, deref without", zt_char, bound(1), false, "*p", 2},
      {"zero-terminated short, index i", zt_short, bound(1), true,
       "*((short *)_zero_arr_plus_other(sizeof(short),p,1U,i))", 0},
      {"array elements: the sub-array is the result", ten_ints, null_bound(5), true,
       "(int *)_check_known_subscript_null(p,5U,10U * sizeof(int),i)", 1},
      {"array elements without null check", ten_ints, bound(5), true,
       "(int *)_check_known_subscript_notnull(p,5U,10U * sizeof(int),i)", 1},
  };
  // The code is compared along with the text because it is the contract with the caller: a right
  // address finished by the wrong rule would still be a wrong read.
  for (auto &c : cases) {
    auto [got, code] = use(env, c);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
}

TEST_F(TocEnvTest, PointerUseErrorsAndTheLhsFlag) {
  // The flag starts out true, so that a translation which clears it for its own work and forgets
  // to put it back would be noticed.
  Omb_Toc_set_lhs(env, true);
  UseCase bad{"empty annotation",
              [] { return thin(Omb_Absyn_sint_type); },
              [] { return static_cast<const Omb_Exn *>(&Omb_Absyn_EmptyAnnot_val); },
              false,
              "",
              0};
  // The error leaves by an exception, so the check after it covers the abrupt way out; the thin
  // case further down covers the normal return.
  EXPECT_EQ(internal([&] { use(env, bad); }), "Toc: FIX: ptr_use_to_c, bad annotation");
  EXPECT_TRUE(Omb_Toc_in_lhs(env)) << "the saved flag is restored on the way out";
  UseCase ok{"thin", [] { return thin(Omb_Absyn_sint_type); }, no_check, false, "*p", 2};
  use(env, ok);
  EXPECT_TRUE(Omb_Toc_in_lhs(env));
  // Dereferencing this pointer type under the same annotation is accepted in the table above. With
  // an index it is refused, since there is no call that checks for null and then moves a fat
  // pointer without checking its bounds.
  UseCase fat_sub{
      "fat subscript with a null check only", [] { return fat(Omb_Absyn_sint_type); }, null_only, true, "", 0};
  EXPECT_EQ(internal([&] { use(env, fat_sub); }), "Toc: subscript of ? with no bounds check but need null check");
  // The type is examined even if the annotation asks for no check at all.
  exp_t n = var("n", Omb_Absyn_sint_type);
  EXPECT_EQ(internal([&] { Omb_Toc_ptr_use_to_c(env, n, no_check(), nullptr); }),
            "Toc: ptr_use_to_c: non-pointer-type");
}

// The annotation alone decides: x is a plain int in all rows, and a bound matters just by whether
// its annotation also names the null check.
TEST_F(TocEnvTest, NullCheckDecisionByAnnotation) {
  struct Case {
    const Omb_Exn *a;
    bool want;
  } cases[] = {
      {no_check(), false}, {fat_bound(), false},     {Omb_InsertChecks_thin_bound(uconst(3)), false},
      {null_only(), true}, {null_fat_bound(), true}, {Omb_InsertChecks_null_and_thin_bound(uconst(3)), true},
  };
  for (auto &c : cases) {
    exp_t e = var("x", Omb_Absyn_sint_type);
    e->annot = c.a;
    EXPECT_EQ(Omb_Toc_do_null_check(e), c.want) << c.a->name;
  }
  // The annotation is left as the constructor set it, which the decision does not accept. The
  // exception is caught inside the lambda so that the message can be examined afterwards.
  std::string err = diagnostics([] {
    exp_t e = var("x", Omb_Absyn_sint_type);
    e->loc = 1;
    try {
      Omb_Toc_do_null_check(e);
    } catch (const Omb_Core_Impossible &) {
      return true;
    }
    return false;
  });
  EXPECT_NE(err.find("Toc: do_null_check"), std::string::npos) << err;
}

// ---------------------------------------------------------------------------
// Lvalues

TEST_F(TocEnvTest, AddressesOfBuriedLvalues) {
  type_t T = thin(Omb_Absyn_char_type);
  exp_t p = var("p", thin(Omb_Absyn_sint_type));
  // The address moves inwards past the cast: & of *p is p, and the cast to char * becomes one to a
  // pointer to that type, giving (char * *)p.
  exp_t cast = Omb_Absyn_cast_exp(T, Omb_Absyn_deref_exp(p, 0), false, Omb_Absyn_Coerce_none, 0);
  EXPECT_EQ(C(Omb_Toc_push_address_exp(cast)), "(char * *)p");
  // The & and the * cancel, and the result is the node p itself and not a copy.
  EXPECT_EQ(Omb_Toc_push_address_exp(Omb_Absyn_deref_exp(p, 0)), p);
  exp_t x = var("x", Omb_Absyn_sint_type);
  EXPECT_EQ(C(Omb_Toc_push_address_exp(x)), "&x");
  // The value of a statement expression is its last expression, so the & goes to x, while y stays
  // in front for its effect.
  stmt_t body = Omb_Absyn_seq_stmt(Omb_Absyn_exp_stmt(var("y", Omb_Absyn_sint_type), 0),
                                   Omb_Absyn_exp_stmt(var("x", Omb_Absyn_sint_type), 0), 0);
  exp_t se = Omb_Absyn_stmt_exp(body, 0);
  EXPECT_EQ(C(Omb_Toc_push_address_exp(se)), "({y;\n  &x;})");
  EXPECT_EQ(internal([&] { Omb_Toc_push_address_exp(sconst(1)); }), "Toc: can't take & of exp 1");
}

TEST_F(TocEnvTest, AssignmentsReachTheLvalueInsideStatementExpressions) {
  // ({ y; x; }).f += 2  becomes  ({ y; x.f += 2; })
  stmt_t body = Omb_Absyn_seq_stmt(Omb_Absyn_exp_stmt(var("y", Omb_Absyn_sint_type), 0),
                                   Omb_Absyn_exp_stmt(var("x", Omb_Absyn_sint_type), 0), 0);
  // C does not accept the statement expression as an lvalue, so the member access and the
  // assignment both move in to its last expression. The outer node is rewritten in place, which is
  // why lhs is printed afterwards.
  exp_t lhs = Omb_Absyn_aggrmember_exp(Omb_Absyn_stmt_exp(body, 0), V("f"), 0);
  primop_t plus = Omb_Absyn_Plus;
  // An operator and the right-hand side. The operator is present here, so the result is += and not
  // a plain assignment.
  Omb_Core_pair<opt_t<primop_t>, exp_t> arg{Omb_new<Omb_Core_Opt<primop_t>>(plus), sconst(2)};
  Omb_Toc_lvalue_assign(lhs, nullptr, Omb_Toc_assignop_lvalue, &arg);
  EXPECT_EQ(C(lhs), "({y;\n  x.f += 2;})");

  // (int)(*q).g++ through a cast: the cast stays, the member is rebuilt.
  exp_t q = var("q", thin(Omb_Absyn_sint_type));
  exp_t mem = Omb_Absyn_aggrmember_exp(Omb_Absyn_deref_exp(q, 0), V("g"), 0);
  exp_t c = Omb_Absyn_cast_exp(Omb_Absyn_sint_type, mem, false, Omb_Absyn_Coerce_none, 0);
  incrementor_t inc = Omb_Absyn_PostInc;
  Omb_Toc_lvalue_assign(c, nullptr, Omb_Toc_incr_lvalue, &inc);
  EXPECT_EQ(C(c), "(int)q->g++");
  exp_t z = var("z", Omb_Absyn_sint_type);
  // Taking an address needs no extra data, so the last argument is null.
  Omb_Toc_lvalue_assign(z, nullptr, Omb_Toc_address_lvalue, nullptr);
  EXPECT_EQ(C(z), "&z");
}

// ---------------------------------------------------------------------------
// Builders and small tests

TEST_F(TocEnvTest, BuildersAndSmallTests) {
  exp_t x = var("x", Omb_Absyn_sint_type);
  // Two casts that convert nothing are stacked on x, and cast_it peels off both before adding its
  // own, leaving (char)x.
  exp_t inner = Omb_Absyn_cast_exp(Omb_Absyn_slong_type, x, false, Omb_Absyn_Coerce_none, 0);
  exp_t outer = Omb_Absyn_cast_exp(Omb_Absyn_uint_type, inner, false, Omb_Absyn_Coerce_none, 0);
  EXPECT_EQ(C(Omb_Toc_cast_it(Omb_Absyn_char_type, outer)), "(char)x");
  // A cast marked as a conversion is kept under the new one, since dropping it could change the
  // value.
  exp_t conv = Omb_Absyn_cast_exp(Omb_Absyn_uint_type, x, false, Omb_Absyn_Coerce_convert, 0);
  EXPECT_EQ(C(Omb_Toc_cast_it(Omb_Absyn_char_type, conv)), "(char)((unsigned int)x)");

  exp_t p = var("p", thin(Omb_Absyn_sint_type));
  // The choice between -> and . follows the shape of the expression and not its type: a
  // dereference turns into ->, while p alone gets a dot although it is a pointer.
  EXPECT_EQ(C(Omb_Toc_member_exp(Omb_Absyn_deref_exp(p, 0), V("f"), 0)), "p->f");
  EXPECT_EQ(C(Omb_Toc_member_exp(p, V("f"), 0)), "p.f");

  auto arr = [](std::initializer_list<exp_t> es) { return Omb_Absyn_array_exp(L<exp_t>(es), 0); };
  EXPECT_TRUE(Omb_Toc_is_zero(arr({sconst(0), sconst(0)})));
  EXPECT_FALSE(Omb_Toc_is_zero(arr({sconst(0), sconst(1)})));
  // With no elements there is none that differs from zero.
  EXPECT_TRUE(Omb_Toc_is_zero(arr({})));
  EXPECT_TRUE(Omb_Toc_is_zero(
      Omb_Absyn_cast_exp(thin(Omb_Absyn_sint_type), Omb_Absyn_null_exp(0), false, Omb_Absyn_Coerce_none, 0)));
  EXPECT_FALSE(Omb_Toc_is_zero(Omb_Absyn_char_exp('a', 0)));

  // Builds a constructor with or without an argument. A and B carry one and C does not, yet all
  // three are numbered in one sequence, so C is 2; counted apart from the others it would be 0.
  auto f = [](const char *n, bool args) {
    auto *typs = args ? L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), Omb_Absyn_sint_type)}) : nullptr;
    return Omb_new<Omb_Absyn_Datatypefield>(local(n), typs, 0, Omb_Absyn_Public);
  };
  auto *dd = Omb_new<Omb_Absyn_Datatypedecl>(
      Omb_Absyn_Public, local("D"), nullptr,
      Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(L({f("A", true), f("B", true), f("C", false)})), false);
  EXPECT_EQ(C(Omb_Toc_datatype_tag(dd, local("C"))), "2");
  // An unknown name runs the search off the end of the list, which shows as a null exception and
  // not as an internal error.
  EXPECT_THROW(Omb_Toc_datatype_tag(dd, local("E")), Omb_Null_Exception);

  EXPECT_EQ(Omb_Toc_void_star_type(), Omb_Toc_void_star_type());
  EXPECT_EQ(C(Omb_Toc_void_star_type()), "void *");
  EXPECT_EQ(C(Omb_Toc_fat_ptr_type()), "struct _fat_ptr");
  EXPECT_EQ(C(Omb_Toc_rgn_type()), "struct _RegionHandle *");
  // The cast goes to a pointer to the element type, and the length 3 disappears.
  type_t a3 = Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(3, 0), Omb_Absyn_false_type, 0);
  EXPECT_EQ(C(Omb_Toc_array_to_ptr_cast(a3, x)), "(int *)x");
  EXPECT_EQ(S(Omb_Absynpp_stmt2string(Omb_Toc_throw_match_stmt())), "_throw_match();");
  EXPECT_TRUE(Omb_Toc_isCharStar(var("s", fat(Omb_Absyn_char_type))));
  EXPECT_FALSE(Omb_Toc_isCharStar(p));
  // The constant is built without the typed helper, so it has no type to look up.
  EXPECT_EQ(internal([] { Omb_Toc_get_omb_type(Omb_Absyn_signed_int_exp(1, 0)); }), "Toc: Missing type in primop ");
}

}  // namespace
