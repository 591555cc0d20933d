// Tests of flow analysis: function ends and returns, jumps to the end, switch and catch fall-through, stored flows and the fixed point, parameters given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atts.h"
#include "flags.h"
#include "flow_support.h"
#include "jumpanalysis.h"
#include "newcontrolflow.h"
#include "string.h"
#include "warn.h"

namespace {

// Tests the statement side of the flow analysis, both as a whole and in pieces. Whole-function
// tests build a body from the small statement makers, wrap it with fn and compare the diagnostics
// that analyse produces by running jump analysis and then flow analysis. The other tests call
// single operations on an environment from bare_env: storing and joining flows at statements,
// declarations, assignments and the checks of parameters at exits. Stored flows and pass numbers
// belong to individual statement nodes, so a test that asks about a statement keeps the node it
// built.
exp_t one() { return Omb_Absyn_signed_int_exp(1, 0); }
stmt_t skip() { return Omb_Absyn_skip_stmt(0); }
stmt_t brk() { return Omb_Absyn_break_stmt(0); }
// Returns no value even when used in an int function. The analysis tested here accepts that, since
// it asks only whether the end of the body can be reached.
stmt_t ret() { return Omb_Absyn_return_stmt(nullptr, 0); }
stmt_t seq(stmt_t a, stmt_t b) { return Omb_Absyn_seq_stmt(a, b, 0); }
stmt_t go(const char *l) { return Omb_Absyn_goto_stmt(V(l), 0); }
stmt_t label(const char *l, stmt_t s) { return Omb_Absyn_label_stmt(V(l), s, 0); }
// The variable list is present but empty, so the clause binds nothing. That matters for
// fall-through, where the warning concerns a following clause that binds nothing.
switch_clause_t clause(stmt_t body) {
  return Omb_new<Omb_Absyn_SwitchClause>(nullptr, Omb_new<Omb_Core_Opt<list_t<Omb_Absyn_patvar_t>>>(nullptr), nullptr,
                                         body, 0);
}
stmt_t sw(std::initializer_list<switch_clause_t> cs) { return Omb_Absyn_switch_stmt(one(), L(cs), 0); }
// Handlers are ordinary switch clauses, so clause serves both statements. The underscore is there
// because try is a C++ keyword.
stmt_t try_(stmt_t body, std::initializer_list<switch_clause_t> cs) { return Omb_Absyn_trycatch_stmt(body, L(cs), 0); }

// The defaults give an aliasable pointer to a signed int. Tests pass another qualifier for
// alias-free pointers, and a pointer as element type where the pointee itself must be able to
// count as uninitialised.
type_t ptr(aqualtype_t q = Omb_Absyn_al_qual_type, type_t elt = Omb_Absyn_sint_type) {
  return Omb_Absyn_pointer_type(elt, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_true_type, Omb_Absyn_bounds_one(),
                                Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, q);
}

// A checked function of the return type, parameters and type attributes, with the body.
fndecl_t fn(type_t ret_type, stmt_t body, list_t<vardecl_t> params = nullptr, attributes_t atts = nullptr) {
  auto *fd = Omb_new<Omb_Absyn_Fndecl>();
  fd->name = local("f");
  fd->body = body;
  fd->i.ret_type = ret_type;
  fd->i.attributes = atts;
  fd->param_vardecls = Omb_new<Omb_Core_Opt<list_t<vardecl_t>>>(params);
  // Built last because it takes fd->i, whose return type and attributes have to be filled in by
  // then.
  fd->cached_type = Omb_Absyn_mk<Omb_Absyn_FnType>(fd->i);
  return fd;
}

// Jump then flow analysis of one function, as ombfront runs them.
void analyse(fndecl_t fd) {
  list_t<decl_t> ds = L({Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Fn_d>(fd), 0)});
  // Both analyses get the same declaration list, so the jump results passed as the first argument
  // speak of the very statements that cf_check walks.
  Omb_NewControlFlow_cf_check(Omb_JumpAnalysis_jump_analysis(ds), ds);
}
std::string diags(fndecl_t fd) {
  return diagnostics([&] {
    analyse(fd);
    return true;
  });
}

// Reaching the end without a return is a warning for an int function, an error for a pointer
// function and nothing for a void one. With noreturn, falling off the end and an explicit return
// are both errors but have different messages. In the last case the label follows a return and is
// reached only through the goto, which makes the end reachable again.
TEST(NewControlFlow, FunctionEndsAndReturns) {
  const attributes_t noreturn = L<Omb_Atts_Attribute *>({&Omb_Atts_Noreturn_att_val});
  struct Case {
    const char *what;
    fndecl_t fd;
    std::string want;
  };
  const Case cases[] = {
      {"int end", fn(Omb_Absyn_sint_type, skip()), warns({"function may not return a value"})},
      {"pointer end", fn(ptr(), skip()), errs({"function may not return a value"})},
      {"void end", fn(Omb_Absyn_void_type, skip()), ""},
      {"return", fn(Omb_Absyn_sint_type, ret()), ""},
      {"noreturn end", fn(Omb_Absyn_void_type, skip(), nullptr, noreturn),
       errs({"`noreturn' function might (implicitly) return"})},
      {"noreturn return", fn(Omb_Absyn_void_type, ret(), nullptr, noreturn),
       errs({"`noreturn' function might return"})},
      {"code after a return", fn(Omb_Absyn_sint_type, seq(ret(), seq(skip(), label("L", skip())))), ""},
      {"goto past the end", fn(Omb_Absyn_sint_type, seq(go("L"), seq(ret(), label("L", skip())))),
       warns({"function may not return a value"})},
  };
  for (const Case &c : cases) EXPECT_EQ(diags(c.fd), c.want) << c.what;
}

TEST(NewControlFlow, NestedFunctionsAreAnalysedWhereTheirDeclarationIsReached) {
  auto nested = [](fndecl_t inner, stmt_t after) {
    // A nested function is also a variable of the function around it, so it needs a declaration of
    // its own in addition to what fn fills in.
    inner->fn_vardecl = local_var("g", inner->cached_type);
    return Omb_Absyn_decl_stmt(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Fn_d>(inner), 0), after, 0);
  };
  // The outer function is void and returns, so the error can only come from the inner one, whose
  // pointer result is never returned.
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, nested(fn(ptr(), skip()), ret()))),
            errs({"function may not return a value"}));
  // Declared where no flow reaches, it cannot be called and is not analysed.
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, seq(ret(), nested(fn(ptr(), skip()), skip())))), "");
}

// Leaving a switch that is the last statement goes straight to the end of the function. The
// message then names the break instead of the end, and its severity follows the return type as it
// does for falling off the end: warning for int, error for a pointer, nothing for void.
TEST(NewControlFlow, BreaksToTheEndOfTheFunction) {
  EXPECT_EQ(diags(fn(Omb_Absyn_sint_type, sw({clause(brk())}))),
            warns({"break may cause function not to return a value"}));
  EXPECT_EQ(diags(fn(ptr(), sw({clause(brk())}))), errs({"break may cause function not to return a value"}));
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, sw({clause(brk())}))), "");
}

TEST(NewControlFlow, SwitchAndCatchFallThrough) {
  // A clause whose end is reachable before one that binds nothing warns; the last
  // clause may fall out of the switch.
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, sw({clause(skip()), clause(skip())}))),
            warns({"switch clause may implicitly fallthru"}));
  // The first clause ends in a return, so no flow reaches the second one from it. The second is
  // the last and may run out of the switch.
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, sw({clause(ret()), clause(skip())}))), "");
  // A last handler that can complete normally is an error; the flow after the
  // try statement is the body's.
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, try_(skip(), {clause(skip())}))),
            errs({"last catch clause may implicitly fallthru"}));
  // Body and handler both return, so nothing reaches the end of the int function.
  EXPECT_EQ(diags(fn(Omb_Absyn_sint_type, try_(ret(), {clause(ret())}))), "");
  // The handler returns but the body completes normally, and its flow alone is enough to reach the
  // end.
  EXPECT_EQ(diags(fn(Omb_Absyn_sint_type, try_(skip(), {clause(ret())}))), warns({"function may not return a value"}));
}

TEST(NewControlFlow, StatementsCarryThePassThatLastAnalysedThem) {
  // A backward jump from where a variable is less initialised than at the
  // label grows the label's flow after it was analysed: a second pass. The
  // region declaration binds v initialised, the letv one uninitialised.
  vardecl_t v = local_var("v", ptr());  // of a type that needs initialising
  // Traced through: in pass 1 the label is entered with v initialised, the letv then unsets v, and
  // the goto joins that flow into the label already analysed, which asks for pass 2. In pass 2 the
  // label starts from the joined flow, the goto brings nothing new, and the analysis stops.
  stmt_t l = label("L", Omb_Absyn_decl_stmt(Omb_Absyn_letv_decl(L({v}), 0), go("L"), 0));
  // The same v is declared here and by the letv inside the label, so both act on one variable in
  // the flow.
  fndecl_t looping = fn(Omb_Absyn_void_type, Omb_Absyn_decl_stmt(Omb_Absyn_region_decl(nullptr, v, nullptr, 0), l, 0));
  analyse(looping);
  EXPECT_EQ(Omb_NewControlFlow_stmt_visited(l), 2) << "the grown flow at the label needs a second pass";

  // The goto is analysed before its label, so its flow is already stored when the label is reached
  // and nothing grows afterwards.
  stmt_t straight = seq(go("M"), label("M", ret()));
  analyse(fn(Omb_Absyn_void_type, straight));
  EXPECT_EQ(Omb_NewControlFlow_stmt_visited(straight), 1) << "forward jumps need one pass";
}

TEST(NewControlFlow, AStatementKeepsItsLastPassNumberInEveryRange) {
  // The first passes share their annotations, later ones get their own: a
  // statement reads back the number last set whichever kind it holds.
  stmt_t a = skip(), b = skip();
  EXPECT_EQ(Omb_NewControlFlow_stmt_visited(a), 0) << "no pass has analysed a new statement";
  // The numbers rise and then fall, so a smaller number must also replace a larger one, and the
  // last step brings a back to the value of a new statement.
  for (int pass : {1, 15, 16, 40, 2, 0}) {
    Omb_NewControlFlow_set_stmt_visited(a, pass);
    // Both statements are set before either is read. A shared counter would make a report pass +
    // 1.
    Omb_NewControlFlow_set_stmt_visited(b, pass + 1);
    EXPECT_EQ(Omb_NewControlFlow_stmt_visited(a), pass);
    EXPECT_EQ(Omb_NewControlFlow_stmt_visited(b), pass + 1) << "statements do not share a counter";
  }
}

// An environment of its own for the stored-flow operations.
anal_env_t bare_env() {
  anal_env_t env = Omb_new<Omb_NewControlFlow_AnalEnv>();
  env->flow_env = Omb_CfFlowInfo_new_flow_env();
  // A new statement carries pass 0, so under pass 1 it counts as not yet analysed.
  env->iteration_num = 1;
  // Stored flows are looked up by statement in this table, so it must exist before a test stores
  // or asks for one.
  env->flow_table = Omb_NewControlFlow_new_flow_table(nullptr);
  return env;
}

TEST(NewControlFlow, UpdateFlowAsksForAnotherPassOnlyWhenAnAnalysedTargetGrew) {
  anal_env_t env = bare_env();
  flow_env_t fe = env->flow_env;
  vardecl_t x = local_var("x", ptr());  // integers count as initialised
  FlowInfo none = Omb_CfFlowInfo_ReachableFL(fe->mt_flowdict, nullptr);
  // with_x and x_unset track the same variable and differ only in its value: fully initialised in
  // one, uninitialised in the other.
  FlowInfo with_x = Omb_NewControlFlow_add_vars(fe, none, L({x}), fe->unknown_all, 0, 0);
  FlowInfo x_unset = Omb_NewControlFlow_add_vars(fe, none, L({x}), fe->unknown_none, 0, 0);

  stmt_t later = skip();  // not reached yet in this pass
  // The statement has not been analysed in this pass, so the flow is simply stored for when it is
  // reached and no further pass is asked for.
  Omb_NewControlFlow_update_flow(env, later, with_x);
  EXPECT_EQ(env->iterate_again, 0);
  EXPECT_EQ(Omb_NewControlFlow_get_stmt_flow(env, later)->tag, Omb_CfFlowInfo_ReachableFL_tag);

  stmt_t seen = skip();
  // Marks the statement as analysed in this pass, with with_x as its stored flow. Without this
  // call the updates below would find an unvisited statement and never ask for another pass.
  Omb_NewControlFlow_pre_stmt_check(env, with_x, seen);
  Omb_NewControlFlow_update_flow(env, seen, Omb_CfFlowInfo_BottomFL());
  EXPECT_EQ(env->iterate_again, 0) << "an unreachable arrival grows nothing";
  Omb_NewControlFlow_update_flow(env, seen, with_x);
  EXPECT_EQ(env->iterate_again, 0) << "the same flow grows nothing";
  // Joining an initialised x with an uninitialised one gives a weaker value than the stored one,
  // so what was concluded at the target no longer holds. This case has to come last, since nothing
  // in the test sets iterate_again back to 0.
  Omb_NewControlFlow_update_flow(env, seen, x_unset);
  EXPECT_EQ(env->iterate_again, 1) << "x may be uninitialised at the target now";
}

TEST(NewControlFlow, EveryStatementKeepsItsOwnStoredFlowAsTheTableGrows) {
  // Enough statements to make the table grow several times; each is given a
  // flow of its own, which must come back for it alone, before and after.
  anal_env_t env = bare_env();
  flow_env_t fe = env->flow_env;
  FlowInfo none = Omb_CfFlowInfo_ReachableFL(fe->mt_flowdict, nullptr);
  constexpr int n = 1000;
  std::vector<stmt_t> ss;
  std::vector<FlowInfo> flows;
  for (int i = 0; i < n; ++i) {
    ss.push_back(skip());
    // The variables are all named x, but each is a new declaration, so the flows differ from one
    // another.
    flows.push_back(Omb_NewControlFlow_add_vars(fe, none, L({local_var("x", ptr())}), fe->unknown_all, 0, 0));
    // Asking for the flow of a statement not seen before gives an unreachable one. The pointer
    // returned is to the stored flow itself, so the assignment that follows updates the table.
    EXPECT_EQ(Omb_NewControlFlow_get_stmt_flow(env, ss.back())->tag, Omb_CfFlowInfo_BottomFL_tag) << i;
    *Omb_NewControlFlow_get_stmt_flow(env, ss.back()) = flows.back();
  }
  // Runs only after all the statements are in, so flows stored early are read back from the table
  // at its full size.
  for (int i = 0; i < n; ++i) {
    FlowInfo *f = Omb_NewControlFlow_get_stmt_flow(env, ss[static_cast<std::size_t>(i)]);
    ASSERT_EQ(f->tag, Omb_CfFlowInfo_ReachableFL_tag) << i;
    // Compares the dictionary trees by pointer: the entry must hold the very flow stored for this
    // statement, not one that merely looks like it.
    EXPECT_EQ(f->d.tree, flows[static_cast<std::size_t>(i)].d.tree) << i;
  }
}

TEST(NewControlFlow, AJumpThatDropsALiveAliasFreeVariableWarns) {
  // The target knows only y; the jumping flow has x, alive or not.
  struct Case {
    const char *what;
    // Indexes xs below. Cases 0 and 3 use the same live value and differ only in whether the
    // target knows x.
    int x;  // 0 a live alias-free pointer, 1 NULL, 2 uninitialised, 3 live but x also at the target
    bool warns;
  };
  const Case cases[] = {{"live", 0, true}, {"null", 1, false}, {"uninitialised", 2, false}, {"kept", 3, false}};
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      anal_env_t env = bare_env();
      flow_env_t fe = env->flow_env;
      vardecl_t x = local_var("x", ptr(Omb_Absyn_un_qual_type)), y = local_var("y", ptr());
      FlowInfo none = Omb_CfFlowInfo_ReachableFL(fe->mt_flowdict, nullptr);
      // A live value here is an alias-free pointer with an initialised pointee, named after x. The
      // null and uninitialised values hold no such pointer, so dropping them loses nothing.
      absRval_t live =
          Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(x, Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(fe->unknown_all));
      absRval_t xs[] = {live, fe->zero, fe->unknown_none, live};
      root_t rx = Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(x);
      // Joining keeps only what the target also knows, so x is dropped in the first three cases
      // and kept in the last.
      FlowInfo at_target = Omb_NewControlFlow_add_vars(fe, none, c.x == 3 ? L({x, y}) : L({y}), fe->unknown_all, 0, 0);
      FlowInfo jumping = Omb_NewControlFlow_add_vars(fe, none, L({y}), fe->unknown_all, 0, 0);
      // y comes from add_vars, and x is then inserted with the value of the case, so the jumping
      // flow knows both variables.
      jumping = Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(jumping.d, rx, xs[c.x]), nullptr);
      stmt_t target = skip();
      // Gives the target its stored flow first, so that the jump is joined with it and there is
      // something x can be dropped from.
      Omb_NewControlFlow_pre_stmt_check(env, at_target, target);
      // The flag is global, so it is on only around the call being tested and off again before
      // other cases or tests run.
      Omb_Flags_warn_lose_unique = 1;
      Omb_NewControlFlow_update_flow(env, target, jumping);
      Omb_Flags_warn_lose_unique = 0;
      return true;
    });
    EXPECT_EQ(got, c.warns ? warns({"alias-free pointer(s) reachable from x may become unreachable."}) : "") << c.what;
  }
}

TEST(NewControlFlow, LocalDeclarations) {
  anal_env_t env = bare_env();
  flow_env_t fe = env->flow_env;
  FlowInfo none = Omb_CfFlowInfo_ReachableFL(fe->mt_flowdict, nullptr);
  vardecl_t s = local_var("s", ptr()), v = local_var("v", ptr());
  s->sc = Omb_Absyn_Static;
  v->sc = Omb_Absyn_Public;
  auto decl = [](vardecl_t vd) { return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), 0); };
  FlowInfo f = Omb_NewControlFlow_anal_decl(env, none, decl(s));
  EXPECT_TRUE(Omb_Dict_is_empty(f.d)) << "a static local is not tracked";
  // Starts again from the empty flow and not from the result for s, so the two declarations are
  // checked apart.
  f = Omb_NewControlFlow_anal_decl(env, none, decl(v));
  absRval_t got = Omb_Dict_lookup(f.d, static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(v)));
  // The entry is judged by its initialisation level, not by pointer, so the test does not depend
  // on which value the declaration stores.
  EXPECT_EQ(Omb_CfFlowInfo_initlevel(fe, f.d, got), Omb_CfFlowInfo_NoneIL)
      << "a local without initializer starts uninitialised";
}

TEST(NewControlFlow, ParametersAtExits) {
  // An initializes parameter whose pointee is never written fails at every exit;
  // the attribute counts its parameter from 1.
  // (of a pointee that needs initialising: integers count as initialised)
  vardecl_t q = local_var("q", ptr()), p = local_var("p", ptr(Omb_Absyn_al_qual_type, ptr()));
  auto *init2 = Omb_Absyn_mk<Omb_Atts_Initializes_att>(2);
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, ret(), L({q, p}), L<Omb_Atts_Attribute *>({init2}))),
            errs({"function may not initialize all the parameters with attribute 'initializes'"}));
  vardecl_t u = local_var("u", ptr(Omb_Absyn_un_qual_type));
  auto *nolive = Omb_Absyn_mk<Omb_Atts_Noliveunique_att>(1);
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, ret(), L({u}), L<Omb_Atts_Attribute *>({nolive}))), "")
      << "a noliveunique parameter starts consumed and is not checked";
  EXPECT_EQ(diags(fn(Omb_Absyn_void_type, ret(), L({local_var("w", ptr(Omb_Absyn_un_qual_type))}))), "")
      << "an untouched alias-free parameter is given back whole";
}

TEST(NewControlFlow, AliasFreeParametersMustHoldTheirValue) {
  vardecl_t p = local_var("p", ptr(Omb_Absyn_un_qual_type));
  place_t at_p = Omb_new<Omb_CfFlowInfo_Place>(static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(p)),
                                               static_cast<list_t<pathcon_t>>(nullptr));
  struct Case {
    const char *what;
    // Selects the value p holds at the exit, built below from one intact alias-free pointer called
    // whole.
    int state;  // 0 named and consumed, 1 named and not initialised, 2 overwritten, 3 named and whole
    std::string want;
  };
  const Case cases[] = {
      {"consumed", 0, errs({"function consumes parameter p which is does not have the 'consume' attribute"})},
      {"pointee uninitialised", 1,
       errs({"function consumes value pointed to by parameter p, which does not have the 'consume' attribute"})},
      {"overwritten", 2,
       errs({"function parameter p without 'consume' attribute no longer set to its original value"})},
      {"whole", 3, ""},
  };
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      anal_env_t env = bare_env();
      flow_env_t fe = env->flow_env;
      absRval_t whole = Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(fe->unknown_all);
      absRval_t v = c.state == 0   ? Omb_Absyn_mk<Omb_CfFlowInfo_Consumed>(one(), 1, whole, false)
                    : c.state == 1 ? static_cast<absRval_t>(Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(fe->unknown_none))
                                   : whole;
      // The name marks the value as the one the parameter came in with. State 2 leaves it off, so
      // p holds an intact pointer and is still reported as no longer set to its original value.
      if (c.state != 2) v = Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(p, v);
      FlowInfo f = Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(fe->mt_flowdict, at_p->root, v), nullptr);
      // The first member of the result says whether the parameter passed, and must be true for the
      // whole value alone. The reason for a failure is only in the diagnostics, which are compared
      // below.
      bool ok = Omb_NewControlFlow_noconsume_place_ok(env, at_p, 0, p, f, 0)->f0;
      return ok == (c.state == 3);
    });
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(NewControlFlow, AssignmentStoresTheValueAndWarnsOfLostAliasFreePointers) {
  struct Case {
    const char *what;
    int old;  // 0 Zero, 1 uninitialised, 2 consumed, 3 a live alias-free pointer
    bool warns;
  };
  const Case cases[] = {{"null", 0, false}, {"uninitialised", 1, false}, {"moved out", 2, false}, {"live", 3, true}};
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      anal_env_t env = bare_env();
      flow_env_t fe = env->flow_env;
      vardecl_t x = local_var("x", ptr(Omb_Absyn_un_qual_type));
      // r is only the expression on the right. Its abstract value is passed on its own as
      // fe->zero, which is why zero is expected in x although the expression is the constant 1.
      exp_t l = use(x), r = one();
      l->topt = x->type;
      absRval_t live = Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(fe->unknown_all);
      // The consumed value wraps the same live pointer. It has been moved out of x, so overwriting
      // x loses nothing and gives no warning.
      absRval_t olds[] = {fe->zero, fe->unknown_none, Omb_Absyn_mk<Omb_CfFlowInfo_Consumed>(one(), 1, live, false),
                          live};
      place_t at_x = Omb_new<Omb_CfFlowInfo_Place>(static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(x)),
                                                   static_cast<list_t<pathcon_t>>(nullptr));
      FlowInfo f = Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(fe->mt_flowdict, at_x->root, olds[c.old]), nullptr);
      Omb_Flags_warn_lose_unique = 1;
      auto out = Omb_NewControlFlow_do_assign(fe, env, f, l, Omb_CfFlowInfo_PlaceL(at_x), r, fe->zero, 0);
      Omb_Flags_warn_lose_unique = 0;
      // Checked in each case, also the one that warns: the warning does not keep the new value
      // from being stored.
      return out.f1 == fe->zero && Omb_CfFlowInfo_lookup_place(out.f0.d, at_x) == fe->zero;
    });
    EXPECT_EQ(got, c.warns ? warns({"assignment may overwrite alias-free pointer(s)"}) : "") << c.what;
  }
  anal_env_t env = bare_env();
  FlowInfo none = Omb_CfFlowInfo_ReachableFL(env->flow_env->mt_flowdict, nullptr);
  FlowInfo same = Omb_NewControlFlow_initialize_pat_vars(env->flow_env, env, none, nullptr, 1, 0, 0, 0);
  EXPECT_TRUE(Omb_Dict_is_empty(same.d)) << "a pattern without variables leaves the flow";
}

TEST(NewControlFlow, Helpers) {
  struct Case {
    const char *a, *b;
    int want;
  };
  // Results are exactly -1, 0 or 1, not just a sign. A string that is a prefix of the other comes
  // first, so "ab" against "abc" gives -1 and the reverse gives 1.
  const Case cases[] = {{"abc", "abc", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"abd", "abc", 1}, {"a", "b", -1}};
  for (const Case &c : cases)
    EXPECT_EQ(Omb_NewControlFlow_strcmp(Omb_cstring(c.a), Omb_cstring(c.b)), c.want) << c.a << " " << c.b;
  EXPECT_TRUE(Omb_NewControlFlow_relns_ok(nullptr, nullptr));

  // The alias-free pointer parameters without consume or noliveunique, last first.
  vardecl_t p1 = local_var("p1", ptr(Omb_Absyn_un_qual_type)), p2 = local_var("p2", ptr()),
            p3 = local_var("p3", ptr(Omb_Absyn_un_qual_type)), p4 = local_var("p4", ptr(Omb_Absyn_un_qual_type));
  // Attributes count parameters from 1, so this one takes out p3. p2 drops out because it is
  // aliasable, which leaves p1 and p4, listed with p4 first.
  auto *consume = Omb_Absyn_mk<Omb_Atts_Consume_att>(3);
  list_t<place_t> ps =
      Omb_NewControlFlow_get_noconsume_params(nullptr, L({p1, p2, p3, p4}), L<Omb_Atts_Attribute *>({consume}));
  // Stops the test on any other length, since the checks below read the first two elements.
  ASSERT_EQ(Omb_List_length(ps), 2);
  EXPECT_EQ(Omb_NewControlFlow_get_vd_from_place(ps->hd), p4);
  EXPECT_EQ(Omb_NewControlFlow_get_vd_from_place(ps->tl->hd), p1);
}

}  // namespace
