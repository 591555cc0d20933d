// Tests of the abstract evaluation of expressions and tests in flow analysis, on typed trees built by hand: the
// forms that type checking cannot give yet (allocations, aggregates, comprehensions, tag checks, swaps, statement
// expressions, assertions), comparisons as tests, uses of values and the @requires checks.
#include <gtest/gtest.h>

#include <string>

#include "dict.h"
#include "flags.h"
#include "flow_support.h"
#include "newcontrolflow.h"
#include "relations.h"
#include "warn.h"

namespace {

// An environment as a function body's analysis makes it, in its first pass.
anal_env_t new_env() {
  anal_env_t env = Omb_new<Omb_NewControlFlow_AnalEnv>();
  // This has to be set before flow_of or a binding is used, because both read their empty
  // dictionary and shared values such as zero, notzeroall, unknown_all and unknown_none through
  // env->flow_env.
  env->flow_env = Omb_CfFlowInfo_new_flow_env();
  env->iteration_num = 1;
  env->flow_table = Omb_NewControlFlow_new_flow_table(nullptr);
  return env;
}

// Writes the type into the node itself and returns that same node, so calls can nest. A node
// shared by several trees, such as null in the pointer tests, therefore carries one type for them
// all.
exp_t typed(exp_t e, type_t t) {
  e->topt = t;
  return e;
}
exp_t num(int i) { return typed(Omb_Absyn_signed_int_exp(i, 0), Omb_Absyn_sint_type); }
// Each call builds a new expression node bound to the same declaration, so two uses of one
// variable in a tree are separate nodes that resolve to a single root.
exp_t var(vardecl_t vd) { return typed(use(vd), vd->type); }
exp_t mk_exp(raw_exp_t r, type_t t) { return typed(Omb_Absyn_new_exp(r, 0), t); }

// The defaults give a heap pointer to int with bounds of one that is not zero-terminated. The
// qualifier q decides between aliasable and alias-free, and zt sets the flag that the
// zero-terminated swap test depends on.
type_t ptr(type_t elt = Omb_Absyn_sint_type, aqualtype_t q = Omb_Absyn_al_qual_type, bool zt = false) {
  return Omb_Absyn_pointer_type(elt, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_true_type, Omb_Absyn_bounds_one(),
                                zt ? Omb_Absyn_true_type : Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, q);
}
type_t uptr(type_t elt = Omb_Absyn_sint_type) { return ptr(elt, Omb_Absyn_un_qual_type); }

// The optional req is the expression that check_union_requires must prove before the member may be
// accessed; null means the field carries no clause.
aggrfield_t field(const char *n, type_t t, exp_opt_t req = nullptr) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, nullptr, nullptr, req);
}
type_t aggr_type(aggr_kind_t k, list_t<aggrfield_t> fs, bool tagged = false, aggrdecl_t *out = nullptr) {
  // The order of fs matters: abstract aggregate values hold one slot per field in this order, so
  // an active-member number of 1 means the second field given here.
  auto *ad = Omb_new<Omb_Absyn_Aggrdecl>(k, Omb_Absyn_Public, local("s"), nullptr,
                                         Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, fs, tagged), nullptr,
                                         false);
  // An aggregate expression needs the declaration as well as the type, and both must refer to the
  // same one, so a caller that builds such an expression takes it from here.
  if (out) *out = ad;
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), nullptr);
}

// Makes a new root node per call. A lookup through at() still finds a binding that flow_of
// inserted under another node, because a root is identified by its variable and not by its own
// address.
root_t root(vardecl_t vd) { return Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(vd); }
// The null path means the variable itself, with no step into a field or a pointee.
place_t at(vardecl_t vd) { return Omb_new<Omb_CfFlowInfo_Place>(root(vd), static_cast<list_t<pathcon_t>>(nullptr)); }

// A reachable flow binding each variable to its value.
FlowInfo flow_of(anal_env_t env, std::initializer_list<std::pair<vardecl_t, absRval_t>> bindings,
                 list_t<reln_t> relns = nullptr) {
  // Insertion returns the extended dictionary, so the result has to be carried along in d. The
  // environment's empty dictionary stays empty, which lets several flows be built from one env.
  flowdict_t d = env->flow_env->mt_flowdict;
  for (auto &b : bindings) d = Omb_Dict_insert(d, root(b.first), b.second);
  return Omb_CfFlowInfo_ReachableFL(d, relns);
}

// The printer writes to standard error, so the text is taken through a capture that puts the
// previous stream back. This lets text() be called in the middle of a diagnostics run without the
// printed value ending up in that run's stream.
std::string text(absRval_t v) {
  return stderr_of([&] { Omb_CfFlowInfo_print_absrval(v); });
}
std::string value_at(FlowInfo f, vardecl_t vd) {
  // The tag is tested before f.d is read, since an unreachable flow has no bindings to look up.
  // The marker lets an expected value say that a branch cannot be reached.
  if (f.tag != Omb_CfFlowInfo_ReachableFL_tag) return "<bottom>";
  return text(Omb_CfFlowInfo_lookup_place(f.d, at(vd)));
}
// An empty relation list prints as "true", so that is the expected text wherever a test has
// learned nothing.
std::string relns_of(FlowInfo f) {
  if (f.tag != Omb_CfFlowInfo_ReachableFL_tag) return "<bottom>";
  return S(Omb_Relations_relns2string(f.relns));
}

// The element type is wrapped in an option, and the flag after num(1) is fat. Setting it changes
// the expected contents of a malloc from uninitialized to NotZeroAll.
malloc_info_t malloc_info(malloc_kind_t k, type_t elt, bool fat) {
  return {k, nullptr, nullptr, Omb_new<Omb_Core_Opt<type_t>>(elt), num(1), fat, false};
}

// Two shapes of result are told apart. An ordinary allocation gives AddrOf a new place rooted at a
// MallocPt, with its contents held in the flow dictionary, while an alias-free one carries its
// contents inside the UniquePtr value.
TEST(NewControlFlowExp, AllocationsMakePlacesUnlessUnique) {
  struct Case {
    const char *what;
    malloc_kind_t kind;
    bool fat;
    const char *contents;
  };
  const Case cases[] = {
      {"malloc", Omb_Absyn_Malloc, false, "Unknown(uninitialized)"},
      {"calloc", Omb_Absyn_Calloc, false, "Zero"},
      {"fat result", Omb_Absyn_Malloc, true, "NotZeroAll"},
  };
  for (const Case &c : cases) {
    anal_env_t env = new_env();
    FlowInfo in = flow_of(env, {});
    exp_t e = mk_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(malloc_info(c.kind, ptr(), c.fat)), ptr(ptr()));
    auto out = Omb_NewControlFlow_anal_Rexp(env, 0, in, e, 0);
    auto *a = Omb_Absyn_dyn<Omb_CfFlowInfo_AddrOf>(out.f1);
    // This must stop the test on failure, because the next lines read the place through a.
    ASSERT_NE(a, nullptr) << c.what << ": the value is the allocation's address";
    EXPECT_TRUE(Omb_Absyn_is<Omb_CfFlowInfo_MallocPt>(a->place->root)) << c.what;
    // The contents are looked up in the outgoing flow out.f0, since it is the evaluation that adds
    // the new place; the incoming flow was built with no bindings.
    EXPECT_EQ(text(Omb_CfFlowInfo_lookup_place(out.f0.d, a->place)), c.contents) << c.what;
  }
  // A unique allocation is a value of its own, with no place.
  anal_env_t env = new_env();
  FlowInfo in = flow_of(env, {});
  exp_t n = mk_exp(Omb_Absyn_mk<Omb_Absyn_New_e>(nullptr, num(1), nullptr), uptr());
  auto out = Omb_NewControlFlow_anal_Rexp(env, 0, in, n, 0);
  EXPECT_EQ(text(out.f1), "UniquePtr(NotZeroAll)");
  // Compares tree pointers, which is stricter than comparing contents: the dictionary must be the
  // very same one and not an equal copy.
  EXPECT_EQ(out.f0.d.tree, in.d.tree) << "nothing added to the dictionary";
}

TEST(NewControlFlowExp, ComprehensionsRunTheirBodyAccordingToTheBound) {
  // The body reads an unset pointer: reported exactly when the body is analysed.
  auto run = [](int bound, const char *want) {
    // The value is compared inside the run and leaves it as the bool result, whereas the string
    // that comes back is the text of the diagnostics.
    return diagnostics([&] {
      anal_env_t env = new_env();
      vardecl_t p = local_var("p", ptr());
      vardecl_t i = local_var("i");
      // unknown_none marks p as uninitialized, so every analysis of the body reports one error and
      // the error lines count the passes: none for a bound of 0, two for a bound of 3.
      FlowInfo in = flow_of(env, {{p, env->flow_env->unknown_none}});
      exp_t body = mk_exp(Omb_Absyn_mk<Omb_Absyn_Deref_e>(var(p)), Omb_Absyn_sint_type);
      exp_t e = mk_exp(Omb_Absyn_mk<Omb_Absyn_Comprehension_e>(i, num(bound), body, false), ptr());
      return text(Omb_NewControlFlow_anal_Rexp(env, 0, in, e, 0).f1) == want;
    });
  };
  EXPECT_EQ(run(0, "Unknown(all-initialized)"), "") << "a zero bound: the body is never analysed";
  // A positive bound: the body runs once before the loop and again in it.
  EXPECT_EQ(run(3, "NotZeroAll"),
            errs({"dereference of possibly uninitialized pointer", "dereference of possibly uninitialized pointer"}));
}

TEST(NewControlFlowExp, UnionMembersAndTagChecks) {
  // A tagged union of an int and a pointer, whose active member is known or not.
  type_t u = aggr_type(Omb_Absyn_UnionA, L({field("a", Omb_Absyn_sint_type), field("b", ptr())}), true);
  anal_env_t env = new_env();
  flow_env_t fe = env->flow_env;
  // Builds a union value whose slot 0 (a) is NotZeroAll and slot 1 (b) is Zero. The argument names
  // the active member by position, and -1 stands for an unknown one.
  auto union_value = [&](int fieldnum) {
    // The slots are allocated on the collected heap so that they outlive this lambda's frame.
    auto *m = static_cast<absRval_t *>(Omb_Runtime_gc_malloc(2 * sizeof(absRval_t)));
    m[0] = fe->notzeroall;
    m[1] = fe->zero;
    return static_cast<absRval_t>(
        Omb_Absyn_mk<Omb_CfFlowInfo_Aggregate>(true, fieldnum, Omb_bounded<absRval_t>::of(m, 2)));
  };
  vardecl_t x = local_var("x", u);
  struct Case {
    int fieldnum;
    const char *member;
    const char *value;
    const char *tag_check;
  };
  // With member 0 active, reading a gives slot 0 and its tag check is nonzero, while b reads as
  // uninitialized and its check is Zero. With -1, reading b still gives its slot, Zero, but the
  // check can only answer an unknown initialized value.
  const Case cases[] = {
      {0, "a", "NotZeroAll", "NotZeroAll"},
      {0, "b", "Unknown(uninitialized)", "Zero"},  // another member is active
      {1, "b", "Zero", "NotZeroAll"},
      {-1, "b", "Zero", "Unknown(all-initialized)"},
  };
  for (const Case &c : cases) {
    FlowInfo in = flow_of(env, {{x, union_value(c.fieldnum)}});
    // The trees are typed by hand, so the node's type has to follow the member chosen by the case:
    // int for a, pointer for b.
    type_t mt = c.member[0] == 'a' ? Omb_Absyn_sint_type : ptr();
    exp_t m = mk_exp(Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(var(x), V(c.member), true, true), mt);
    exp_t t = mk_exp(Omb_Absyn_mk<Omb_Absyn_TagCheck_e>(var(x), V(c.member)), Omb_Absyn_sint_type);
    EXPECT_EQ(text(Omb_NewControlFlow_anal_Rexp(env, 0, in, m, 0).f1), c.value) << c.fieldnum << " " << c.member;
    EXPECT_EQ(text(Omb_NewControlFlow_anal_Rexp(env, 0, in, t, 0).f1), c.tag_check) << c.fieldnum << " " << c.member;
  }
  // A plain union answers a fresh initialised value whatever was written.
  type_t plain = aggr_type(Omb_Absyn_UnionA, L({field("a", Omb_Absyn_sint_type), field("b", ptr())}));
  vardecl_t y = local_var("y", plain);
  exp_t m = mk_exp(Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(var(y), V("b"), false, true), ptr());
  // Slot 1 holds Zero and member 0 is marked active, yet neither shows in the answer: without a
  // tag, a read of b is taken as initialized with unknown contents.
  EXPECT_EQ(text(Omb_NewControlFlow_anal_Rexp(env, 0, flow_of(env, {{y, union_value(0)}}), m, 0).f1),
            "Unknown(all-initialized)");
  // An operand whose evaluation ends the flow (a dereference of NULL) is not looked into.
  vardecl_t z = local_var("z", ptr());
  // The sequence dereferences z before it yields x. As z is bound to zero below, the flow is
  // already bottom when x is reached, although x itself holds a valid union value.
  exp_t unreachable = mk_exp(
      Omb_Absyn_mk<Omb_Absyn_SeqExp_e>(mk_exp(Omb_Absyn_mk<Omb_Absyn_Deref_e>(var(z)), Omb_Absyn_sint_type), var(x)),
      u);
  FlowInfo in = flow_of(env, {{x, union_value(0)}, {z, fe->zero}});
  // Both forms that look inside a union operand are tried, because each has to stop on a bottom
  // flow before it takes the operand's value apart.
  for (exp_t e : {mk_exp(Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(unreachable, V("a"), true, true), Omb_Absyn_sint_type),
                  mk_exp(Omb_Absyn_mk<Omb_Absyn_TagCheck_e>(unreachable, V("a")), Omb_Absyn_sint_type)})
    EXPECT_EQ(Omb_NewControlFlow_anal_Rexp(env, 0, in, e, 0).f0.tag, Omb_CfFlowInfo_BottomFL_tag);
}

TEST(NewControlFlowExp, AggregatesAndDatatypeValues) {
  anal_env_t env = new_env();
  flow_env_t fe = env->flow_env;
  aggrdecl_t ad = nullptr;
  type_t s = aggr_type(Omb_Absyn_StructA, L({field("a", Omb_Absyn_sint_type), field("b", ptr())}), false, &ad);
  vardecl_t q = local_var("q", ptr());
  FlowInfo in = flow_of(env, {{q, fe->zero}});
  // Builds one initialiser of an aggregate: a designator list with a single field name, paired
  // with its expression.
  auto dexp = [](const char *f, exp_t e) {
    return Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(
        L<designator_t>({Omb_Absyn_mk<Omb_Absyn_FieldName>(V(f))}), e);
  };
  exp_t agg = mk_exp(
      Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(local("s"), nullptr, L({dexp("b", var(q)), dexp("a", num(7))}), ad), s);
  // The initialisers are written b first and then a, but the slots follow the declaration. The 7
  // for a gives NotZeroAll in slot 0, and q, bound to zero, gives Zero in slot 1.
  EXPECT_EQ(text(Omb_NewControlFlow_anal_Rexp(env, 0, in, agg, 0).f1), "AggrStruct{NotZeroAll,Zero}");
  // A datatype value keeps its tag slot in front of its arguments.
  auto *tuf = Omb_new<Omb_Absyn_Datatypefield>(
      local("A"),
      L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), ptr()), Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), ptr())}),
      0, Omb_Absyn_Public);
  // Two arguments give three slots: the tag comes first as an unknown initialized value, then 1
  // gives NotZeroAll and q gives Zero.
  exp_t dt = mk_exp(Omb_Absyn_mk<Omb_Absyn_Datatype_e>(L({num(1), var(q)}), nullptr, tuf), Omb_Absyn_sint_type);
  EXPECT_EQ(text(Omb_NewControlFlow_anal_Rexp(env, 0, in, dt, 0).f1),
            "AggrStruct{Unknown(all-initialized),NotZeroAll,Zero}");
}

TEST(NewControlFlowExp, SwapsExchangeValuesAndGuardZeroTerminatedArrays) {
  anal_env_t env = new_env();
  flow_env_t fe = env->flow_env;
  vardecl_t x = local_var("x", ptr()), y = local_var("y", ptr());
  // The two variables start with different values, so an exchange can be told from an assignment
  // in either direction.
  FlowInfo in = flow_of(env, {{x, fe->zero}, {y, fe->notzeroall}});
  exp_t sw = mk_exp(Omb_Absyn_mk<Omb_Absyn_Swap_e>(var(x), var(y)), Omb_Absyn_void_type);
  FlowInfo out = Omb_NewControlFlow_anal_Rexp(env, 0, in, sw, 0).f0;
  EXPECT_EQ(value_at(out, x) + " " + value_at(out, y), "NotZeroAll Zero");

  std::string got = diagnostics([] {
    anal_env_t env = new_env();
    flow_env_t fe = env->flow_env;
    vardecl_t zp = local_var("zp", ptr(Omb_Absyn_char_type, Omb_Absyn_al_qual_type, true));
    vardecl_t c = local_var("c", Omb_Absyn_char_type);
    // c is known to be nonzero and nothing says that the element zp points to is not the
    // terminator. Swapping c in could remove the end mark of the array, so the analysis must
    // object.
    FlowInfo in = flow_of(env, {{zp, fe->notzeroall}, {c, fe->notzeroall}});
    exp_t elt = mk_exp(Omb_Absyn_mk<Omb_Absyn_Deref_e>(var(zp)), Omb_Absyn_char_type);
    Omb_NewControlFlow_anal_Rexp(env, 0, in, mk_exp(Omb_Absyn_mk<Omb_Absyn_Swap_e>(elt, var(c)), Omb_Absyn_void_type),
                                 0);
    return true;
  });
  EXPECT_EQ(got, errs({"cannot swap value into zeroterm array not known to be 0"}));
}

TEST(NewControlFlowExp, StatementExpressionsAssertionsAndPragmas) {
  anal_env_t env = new_env();
  flow_env_t fe = env->flow_env;
  vardecl_t p = local_var("p", ptr());
  FlowInfo in = flow_of(env, {{p, fe->unknown_all}});
  // The value of a statement expression is that of its last expression.
  exp_t se = mk_exp(Omb_Absyn_mk<Omb_Absyn_StmtExp_e>(Omb_Absyn_exp_stmt(num(0), 0)), Omb_Absyn_sint_type);
  EXPECT_EQ(text(Omb_NewControlFlow_anal_Rexp(env, 0, in, se, 0).f1), "Zero");
  // A run-time assert continues where its test holds; @assert evaluates nothing.
  exp_t a = mk_exp(Omb_Absyn_mk<Omb_Absyn_Assert_e>(var(p), false, true), Omb_Absyn_sint_type);
  // p starts as possibly NULL. The flow after the assertion is the true branch of its test, so p
  // is narrowed to NotZeroAll there.
  auto ra = Omb_NewControlFlow_anal_Rexp(env, 0, in, a, 0);
  EXPECT_EQ(value_at(ra.f0, p) + " " + text(ra.f1), "NotZeroAll NotZeroAll");
  exp_t sa = mk_exp(Omb_Absyn_mk<Omb_Absyn_Assert_e>(var(p), true, false), Omb_Absyn_sint_type);
  auto rs = Omb_NewControlFlow_anal_Rexp(env, 0, in, sa, 0);
  // Since this form does not evaluate its test, p keeps the value it had before and the result is
  // merely an unknown initialized value.
  EXPECT_EQ(value_at(rs.f0, p) + " " + text(rs.f1), "Unknown(all-initialized) Unknown(all-initialized)");
  // print_flow writes the flow where it stands; any other pragma writes nothing.
  auto pragma = [p](const char *word) {
    return diagnostics([p, word] {
      anal_env_t env = new_env();
      exp_t pr = typed(Omb_Absyn_pragma_exp(Omb_cstring(word), 0), Omb_Absyn_sint_type);
      FlowInfo in = flow_of(env, {{p, env->flow_env->unknown_all}});
      return text(Omb_NewControlFlow_anal_Rexp(env, 0, in, pr, 0).f1) == "Zero";
    });
  };
  EXPECT_EQ(pragma("print_flow"),
            "F:1: current flow is\n  ReachableFL:\n    Root(p) --> Unknown(all-initialized)\n\n  Relations: \n\n");
  EXPECT_EQ(pragma("other"), "");
}

// Relations are read as unsigned facts. With i = -1 and n = 5 the signed test i < n holds, but in
// 32 unsigned bits i is 4294967295 and the relation would be wrong. Equality means the same under
// both readings, so it is kept for signed operands too.
TEST(NewControlFlowExp, ComparisonsAddRelationsOnlyWhereTheyHoldUnsigned) {
  anal_env_t env = new_env();
  vardecl_t i = local_var("i"), n = local_var("n"), u = local_var("u", Omb_Absyn_uint_type);
  FlowInfo in =
      flow_of(env, {{i, env->flow_env->unknown_all}, {n, env->flow_env->unknown_all}, {u, env->flow_env->unknown_all}});
  struct Case {
    const char *what;
    exp_t test;
    const char *true_relns, *false_relns;
  };
  // For u < n one unsigned operand is enough, although n is a signed int. The false branch records
  // the negation with the sides exchanged, n <= u.
  const Case cases[] = {
      {"signed <", typed(Omb_Absyn_lt_exp(var(i), var(n), 0), Omb_Absyn_sint_type), "true", "true"},
      {"unsigned <", typed(Omb_Absyn_lt_exp(var(u), var(n), 0), Omb_Absyn_sint_type), "u < n", "n <= u"},
      {"signed ==", typed(Omb_Absyn_eq_exp(var(i), var(n), 0), Omb_Absyn_sint_type), "i == n", "n != i"},
      {"signed >", typed(Omb_Absyn_gt_exp(var(i), num(3), 0), Omb_Absyn_sint_type), "true", "true"},
  };
  for (const Case &c : cases) {
    // The result is a pair of flows: f0 where the test is true and f1 where it is false.
    auto tf = Omb_NewControlFlow_anal_test(env, in, c.test);
    EXPECT_EQ(relns_of(tf.f0), c.true_relns) << c.what;
    EXPECT_EQ(relns_of(tf.f1), c.false_relns) << c.what;
  }
}

TEST(NewControlFlowExp, NullTestsSplitThePointer) {
  anal_env_t env = new_env();
  flow_env_t fe = env->flow_env;
  vardecl_t p = local_var("p", ptr());
  exp_t null = typed(Omb_Absyn_null_exp(0), ptr());
  struct Case {
    const char *what;
    absRval_t value;
    exp_t test;
    const char *true_p, *false_p;
  };
  // The rows cover both operand orders and the cases where p's value settles the test. If p is
  // already Zero, the true branch of testing p is bottom. NULL == NULL says nothing about p, so p
  // stays unknown in the true branch and the false branch cannot be reached.
  const Case cases[] = {
      {"p", fe->unknown_all, var(p), "NotZeroAll", "Zero"},
      {"!p", fe->unknown_all, typed(Omb_Absyn_prim1_exp(Omb_Absyn_Not, var(p), 0), Omb_Absyn_sint_type), "Zero",
       "NotZeroAll"},
      {"p == NULL", fe->unknown_all, typed(Omb_Absyn_eq_exp(var(p), null, 0), Omb_Absyn_sint_type), "Zero",
       "NotZeroAll"},
      {"NULL != p", fe->unknown_all, typed(Omb_Absyn_neq_exp(null, var(p), 0), Omb_Absyn_sint_type), "NotZeroAll",
       "Zero"},
      {"p known NULL", fe->zero, var(p), "<bottom>", "Zero"},
      {"p == NULL, p not NULL", fe->notzeroall, typed(Omb_Absyn_eq_exp(var(p), null, 0), Omb_Absyn_sint_type),
       "<bottom>", "NotZeroAll"},
      {"NULL == NULL", fe->unknown_all, typed(Omb_Absyn_eq_exp(null, null, 0), Omb_Absyn_sint_type),
       "Unknown(all-initialized)", "<bottom>"},
  };
  for (const Case &c : cases) {
    auto tf = Omb_NewControlFlow_anal_test(env, flow_of(env, {{p, c.value}}), c.test);
    EXPECT_EQ(value_at(tf.f0, p), c.true_p) << c.what;
    EXPECT_EQ(value_at(tf.f1, p), c.false_p) << c.what;
  }
  // An unset test value makes both branches unreachable.
  std::string got = diagnostics([&] {
    anal_env_t env = new_env();
    auto tf = Omb_NewControlFlow_anal_test(env, flow_of(env, {{p, env->flow_env->unknown_none}}), var(p));
    // Both tags are checked because an uninitialized value allows neither outcome; after the
    // error, analysis goes on along no branch.
    return tf.f0.tag == Omb_CfFlowInfo_BottomFL_tag && tf.f1.tag == Omb_CfFlowInfo_BottomFL_tag;
  });
  EXPECT_EQ(got, errs({"expression may not be initialized"}));
}

TEST(NewControlFlowExp, UsesEscapeAndRestore) {
  anal_env_t env = new_env();
  flow_env_t fe = env->flow_env;
  vardecl_t x = local_var("x", ptr()), p = local_var("p", ptr(ptr()));
  // p is bound to the address of x's place, so x can be reached through p's value and a use of
  // that value has to touch x's binding as well.
  FlowInfo in = flow_of(env, {{x, fe->unknown_all}, {p, Omb_Absyn_mk<Omb_CfFlowInfo_AddrOf>(at(x))}});
  // A use of &x escapes x; a use of a value that reaches nothing keeps the very flow.
  FlowInfo used = Omb_NewControlFlow_use_Rval(env, 0, in, Omb_CfFlowInfo_lookup_place(in.d, at(p)));
  EXPECT_EQ(value_at(used, x), "Esc(all-initialized)");
  FlowInfo same = Omb_NewControlFlow_use_Rval(env, 0, in, fe->notzeroall);
  // The same tree pointer shows that no new dictionary was built when the value leads to no place.
  EXPECT_EQ(same.d.tree, in.d.tree);
  // Operand lists: the try flow is told once, and not at all for an empty list.
  env->in_try = 1;
  // Starting from bottom makes an update visible: a reachable flow recorded for the enclosing try
  // turns the tag into ReachableFL, and a tag left at BottomFL means nothing was recorded.
  env->tryflow = Omb_CfFlowInfo_BottomFL();
  Omb_NewControlFlow_anal_Rexps(env, in, nullptr, 1, 1);
  EXPECT_EQ(env->tryflow.tag, Omb_CfFlowInfo_BottomFL_tag) << "an empty list leaves the try flow";
  Omb_NewControlFlow_anal_Rexps(env, in, L({var(x)}), 0, 0);
  EXPECT_EQ(env->tryflow.tag, Omb_CfFlowInfo_ReachableFL_tag);
  // Recording is switched off again because the same environment serves the argument check below.
  env->in_try = 0;
  // A borrowed alias-free argument holds a fresh, set value again, under its names.
  vardecl_t u = local_var("u", uptr());
  // The name wraps Zero on purpose. After the restore the inner value must have become unknown but
  // initialized, while the NamedLocation for u around it is kept.
  absRval_t v = Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(u, fe->zero);
  FlowInfo back = Omb_NewControlFlow_restore_noconsume_arg(env, flow_of(env, {{u, v}}), var(u), 0, v);
  EXPECT_EQ(value_at(back, u), "[NamedLocation(u,Unknown(all-initialized))]");
}

TEST(NewControlFlowExp, NoLiveUniqueArguments) {
  auto run = [](int form) {
    return diagnostics([form] {
      anal_env_t env = new_env();
      flow_env_t fe = env->flow_env;
      // The pointee must be alias-free too, since the check asks whether the argument still holds
      // a live pointer one level down.
      type_t t = uptr(uptr());  // an alias-free pointer to an alias-free pointer
      absRval_t live = Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(fe->notzeroall);
      // The three forms are UniquePtr(UniquePtr(NotZeroAll)), UniquePtr(Zero) and a value of which
      // only initialization is known. The first and the last give different warnings, the middle
      // one none.
      absRval_t vals[] = {Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(live),
                          Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(fe->zero), fe->unknown_all};
      Omb_NewControlFlow_use_nounique_Rval(env, 0, t, flow_of(env, {}), vals[form]);
      return true;
    });
  };
  EXPECT_EQ(run(0), warns({"argument may still contain alias-free pointers"})) << "a live pointee";
  EXPECT_EQ(run(1), "") << "a NULL pointee";
  EXPECT_EQ(run(2), warns({"argument may contain live alias-free pointers"})) << "nothing known";
  std::string got = diagnostics([] {
    anal_env_t env = new_env();
    try {
      // ptr() is aliasable by default, which breaks the precondition of the check. The failure is
      // both printed as a compiler error and thrown, so the text is compared in the handler and
      // again on the output.
      Omb_NewControlFlow_use_nounique_Rval(env, 0, ptr(), flow_of(env, {}), env->flow_env->unknown_all);
    } catch (const Omb_Core_Impossible &e) {
      return S(e.msg) == "noliveunique attribute requires alias-free pointer";
    }
    // Reached when nothing was thrown, which makes the run's result false.
    return false;
  });
  EXPECT_EQ(got, "Compiler Error: noliveunique attribute requires alias-free pointer\n");
}

TEST(NewControlFlowExp, RequiresClausesOfCalls) {
  // f(i, n) requires param(0) < param(1) and param(0) < 5; the flow knows i < n.
  auto run = [](bool know_bound) {
    return diagnostics([know_bound] {
      anal_env_t env = new_env();
      vardecl_t i = local_var("i", Omb_Absyn_uint_type), n = local_var("n", Omb_Absyn_uint_type);
      // add_relation extends the list passed as its last argument and returns the new one, so
      // facts are built up by nesting or by reassigning. This first fact, i < n, is known in both
      // runs.
      list_t<reln_t> known = Omb_Relations_add_relation(Omb_Core_heap_region, Omb_Relations_RVar(i), Omb_Relations_Rlt,
                                                        Omb_Relations_RVar(n), nullptr);
      if (know_bound)
        known = Omb_Relations_add_relation(Omb_Core_heap_region, Omb_Relations_RVar(i), Omb_Relations_Rlt,
                                           Omb_Relations_RConst(5), known);
      list_t<reln_t> reqs = Omb_Relations_add_relation(
          Omb_Core_heap_region, Omb_Relations_RParam(0), Omb_Relations_Rlt, Omb_Relations_RConst(5),
          Omb_Relations_add_relation(Omb_Core_heap_region, Omb_Relations_RParam(0), Omb_Relations_Rlt,
                                     Omb_Relations_RParam(1), nullptr));
      // Unprovable twice over: only the first is reported.
      reqs = Omb_Relations_add_relation(Omb_Core_heap_region, Omb_Relations_RParam(1), Omb_Relations_Rlt,
                                        Omb_Relations_RConst(2), reqs);
      // Drops the requirement added last, param(1) < 2. What remains is param(0) < 5 and param(0)
      // < param(1), and the known facts i < 5 and i < n prove both.
      if (know_bound) reqs = reqs->tl;
      Omb_NewControlFlow_check_fn_requires(env, flow_of(env, {}, known), L({var(i), var(n)}), reqs, 0);
      return true;
    });
  };
  EXPECT_EQ(run(true), "");
  // Parameter 1 appears as n because requirements are rewritten with the actual arguments before
  // they are checked. Neither n < 2 nor i < 5 follows from i < n, but the message names just the
  // first.
  EXPECT_EQ(run(false), "\nF:1: cannot prove that @requires clause n < 2 is satisfied\n (all I know is i < n)\n");
}

TEST(NewControlFlowExp, RequiresClausesOfUnionMembers) {
  // Member b of the union may be read when k < 3 is known.
  auto run = [](bool known) {
    return diagnostics([known] {
      anal_env_t env = new_env();
      vardecl_t k = local_var("k", Omb_Absyn_uint_type);
      // Both operands are unsigned, so the comparison can be matched with the relation k < 3 held
      // in the flow; a signed < would give no relation.
      exp_t clause =
          typed(Omb_Absyn_lt_exp(var(k), typed(Omb_Absyn_uint_exp(3, 0), Omb_Absyn_uint_type), 0), Omb_Absyn_sint_type);
      type_t u = aggr_type(Omb_Absyn_UnionA, L({field("a", Omb_Absyn_sint_type, clause), field("b", ptr(), clause)}));
      list_t<reln_t> relns = known ? Omb_Relations_add_relation(Omb_Core_heap_region, Omb_Relations_RVar(k),
                                                                Omb_Relations_Rlt, Omb_Relations_RConst(3), nullptr)
                                   : nullptr;
      // No access expression is needed here: the check takes the union type, the member name and
      // the flow. Both fields carry the same clause, and the message must name b, the one asked
      // for.
      Omb_NewControlFlow_check_union_requires(0, u, V("b"), flow_of(env, {}, relns));
      return true;
    });
  };
  EXPECT_EQ(run(true), "");
  // The clause is printed as source, hence the 3U. The list of recorded facts comes after the
  // error line and is empty because the flow was built with no relations.
  EXPECT_EQ(run(false), errs({"unable to prove k < 3U, required to access b"}) + "  [recorded facts on path: ]\n");
}

}  // namespace
