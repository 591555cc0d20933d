// Expression checking: types, inserted casts and rewrites, and the exact diagnostics of constants, variables, tests, brace initialisers, operators, writes, conditionals, logical operators, assignments and sequences.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "flags.h"
#include "tcexp_support.h"
#include "unify.h"

using namespace check_test;
using namespace tcexp_test;

namespace {

// ---------------------------------------------------------------------------
// The program every expression is checked in

type_t ptr(type_t elt, type_t bounds, type_t nullable, type_t zt = Omb_Absyn_false_type,
           type_t aqual = Omb_Absyn_al_qual_type, tqual_t tq = noq()) {
  // The helper takes the bounds before the nullability, while Omb_Absyn_pointer_type takes the
  // nullability first, so the two are swapped here. The region is fixed to the heap, which the
  // expected strings print with no suffix; a pointer into another region shows one, as the
  // promoted array arr does.
  return Omb_Absyn_pointer_type(elt, tq, Omb_Absyn_heap_rgn_type, nullable, bounds, zt, nullptr, Omb_Absyn_false_type,
                                aqual);
}
// A nullable pointer to one element, printed with a star as in "int *". The same pointer with
// Omb_Absyn_false_type for nullability prints with an at sign, as in "int @".
type_t thin(type_t elt) { return ptr(elt, Omb_Absyn_bounds_one(), Omb_Absyn_true_type); }
// A nullable pointer with the fat bound, printed with a question mark as in "int ?". It differs
// from thin in the bound alone, which is what the thin-to-fat casts in the expected trees come
// down to.
type_t fat(type_t elt) { return ptr(elt, Omb_Absyn_fat_bound_type, Omb_Absyn_true_type); }
// Builds one struct member. Constness goes into the member's own qualifier, not into its type, and
// that is where the "const member" diagnostics have to find it.
aggrfield_t field(const char *n, type_t t, bool is_const = false) {
  tqual_t tq = is_const ? Omb_Absyn_const_tqual(0) : noq();
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), tq, t, static_cast<exp_opt_t>(nullptr), static_cast<attributes_t>(nullptr),
                                      static_cast<exp_opt_t>(nullptr));
}
// The false marks a struct as opposed to a tuple; the brace initialiser test builds the same node
// with true to get a tuple. The type has no declaration behind it, so the members are part of the
// type itself.
type_t anon(list_t<aggrfield_t> fs) { return Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_StructA, false, fs); }

// The declarations of the program: the declared types are given here, the
// program only names them. The expression under test is the last statement
// of f, on line 6.
const char *const program =
    "struct S { const int k; int m; };\n"
    "struct A;\n"
    "int g; const int cg; int h(int x) { return x; }\n"
    "void f(int i, int u, int c, int uc, int s, int l, int ul, int ll, int fl, int d, int ld,\n"
    "       int ci, int p, int np, int fp, int zp, int cp, int up, int vp, int cvp, int st, int as, int abs, int tg) "
    "{\n"
    "  int loc; int arr; let pv = 7;\n";

// The type of each declared name, and whether it is const.
Types declared(const Decls &ds) {
  // Both aggregates are taken from the loaded program, so the types made here point at its own
  // declarations. That is how st brings along the const member k, and how abs stays abstract,
  // since A is declared without a body.
  aggrdecl_t S = ds.aggrs.at("S"), A = ds.aggrs.at("A");
  // Wraps a declaration as an already resolved aggregate reference. The checker can then reach the
  // members from the type without looking up the name.
  auto known = [](aggrdecl_t ad) {
    return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), nullptr);
  };
  // T stands for an unknown element type and makes vp a pointer to something abstract. It is a
  // declared type variable, not an open one, so unification cannot settle it as it can an evar.
  tvar_t T = tvar("T", Omb_Kinds_ak);
  // A constrained variable used as the bound of cvp. Nothing has decided whether it is thin or
  // fat, which is the state the cvp rows test. It is made anew on each call of this function, so a
  // bound settled in one program is not carried into the next.
  type_t cvar = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  // Maps a name to its real type and constness; the program text declares the parameters as plain
  // int. For example "int st" becomes struct S and "int ci" becomes a const int. The function h
  // has no entry and keeps the type written in the program. A name added to the program with
  // another type than its text says needs an entry here.
  return {
      {"g", {Omb_Absyn_sint_type, false}},
      {"cg", {Omb_Absyn_sint_type, true}},
      {"i", {Omb_Absyn_sint_type, false}},
      {"u", {Omb_Absyn_uint_type, false}},
      {"c", {Omb_Absyn_char_type, false}},
      {"uc", {Omb_Absyn_uchar_type, false}},
      {"s", {Omb_Absyn_sshort_type, false}},
      {"l", {Omb_Absyn_slong_type, false}},
      {"ul", {Omb_Absyn_ulong_type, false}},
      {"ll", {Omb_Absyn_slonglong_type, false}},
      {"fl", {Omb_Absyn_float_type, false}},
      {"d", {Omb_Absyn_double_type, false}},
      {"ld", {Omb_Absyn_long_double_type, false}},
      {"ci", {Omb_Absyn_sint_type, true}},
      {"p", {thin(Omb_Absyn_sint_type), false}},
      {"np", {ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type), false}},
      {"fp", {fat(Omb_Absyn_sint_type), false}},
      {"zp", {ptr(Omb_Absyn_char_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type, Omb_Absyn_true_type), false}},
      {"cp",
       {ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type, Omb_Absyn_false_type,
            Omb_Absyn_al_qual_type, Omb_Absyn_const_tqual(0)),
        false}},
      {"up",
       {ptr(Omb_Absyn_sint_type, Omb_Absyn_fat_bound_type, Omb_Absyn_true_type, Omb_Absyn_false_type,
            Omb_Absyn_un_qual_type),
        false}},
      {"vp", {fat(vt(T)), false}},
      {"cvp", {ptr(Omb_Absyn_sint_type, cvar, Omb_Absyn_true_type), false}},
      {"st", {known(S), false}},
      {"as", {anon(L({field("x", Omb_Absyn_sint_type, true), field("y", Omb_Absyn_sint_type)})), false}},
      {"abs", {known(A), false}},
      {"tg", {Omb_Absyn_tag_type(vt(tvar("N", Omb_Kinds_ik))), false}},
      {"loc", {Omb_Absyn_sint_type, false}},
      {"arr",
       {Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(3, 0), Omb_Absyn_false_type, 0), false}},
      {"pv", {Omb_Absyn_sint_type, false}},
  };
}

// What checking the expression text leaves, by the check given.
Outcome run(const std::string &text, const std::function<type_t(Loaded &)> &check) {
  // The callback gets the loaded environment and expression, and the type it returns ends up
  // printed in Outcome.type. Many tests use that as a one-bit answer: they return void when a
  // property of the tree holds and int when it does not, then compare the type with "void". If the
  // check raises an internal error, type is "impossible" and tree holds the message.
  return tcexp_test::run(program, declared, text, check);
}

// Checks with Omb_Tcexp_tcExp against the expected type that want names ("" for none).
type_t expected(const std::string &want) {
  // The table holds functions, not types, so a type is built on each request. This matters for
  // "tag" and "chararr", which contain open variables: a stored type would keep whatever the first
  // check unified into it, and later cases would start with the variable already bound.
  static const std::map<std::string, std::function<type_t()>> ts = {
      {"uchar", [] { return Omb_Absyn_uchar_type; }},
      {"char", [] { return Omb_Absyn_char_type; }},
      {"ushort", [] { return Omb_Absyn_ushort_type; }},
      {"int", [] { return Omb_Absyn_sint_type; }},
      {"long", [] { return Omb_Absyn_slong_type; }},
      {"ulong", [] { return Omb_Absyn_ulong_type; }},
      {"longlong", [] { return Omb_Absyn_slonglong_type; }},
      {"float", [] { return Omb_Absyn_float_type; }},
      {"double", [] { return Omb_Absyn_double_type; }},
      {"ptr", [] { return thin(Omb_Absyn_sint_type); }},
      {"notnull", [] { return ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type); }},
      {"fatchar", [] { return fat(Omb_Absyn_char_type); }},
      {"tag", [] { return Omb_Absyn_tag_type(evar(Omb_Kinds_iko)); }},
      {"chararr", [] { return Omb_Absyn_array_type(Omb_Absyn_char_type, noq(), nullptr, evar(Omb_Kinds_boolko), 0); }},
  };
  auto it = ts.find(want);
  // A name that is not in the table gives null just as the empty string does, so the expression is
  // then checked with no expectation at all.
  return it == ts.end() ? nullptr : it->second();
}
// The standard path for a case: load the text, build the expected type inside the callback, check,
// and collect the printed results. Tests that need another entry point, an altered environment or
// a look at the tree call run directly.
Outcome tc(const std::string &text, const std::string &want = "") {
  return run(text, [want](Loaded &l) {
    type_t t = expected(want);
    // The expected type is passed by address, and a null address means that nothing is expected.
    // Passing the address of a null type would be a different thing, hence the test on t first.
    return Omb_Tcexp_tcExp(l.te, t == nullptr ? nullptr : &t, l.e);
  });
}

// Compares three things per case: the resulting type, the expression printed after checking, and
// the diagnostics. The tree is where inserted casts and rewritten constants show. The comparisons
// do not stop at a mismatch, so one run lists all the cases that differ.
void check_cases(const char *what, std::initializer_list<Case> cases) {
  for (const Case &c : cases) {
    Outcome o = tc(c.text, c.want);
    EXPECT_EQ(o.type, c.type) << what << ": " << c.text;
    EXPECT_EQ(o.tree, c.tree) << what << ": " << c.text;
    EXPECT_EQ(o.err, c.err) << what << ": " << c.text;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Constants

TEST(Tcexp, ConstantsTakeTheExpectedType) {
  // Literals are rewritten in place to suit the expectation, and the tree column shows the
  // outcome. Checking "-3" as uchar hands uchar down to the 3, which becomes a character constant,
  // while the minus stays an operator. A mismatch such as 1 against a pointer is not reported
  // here: the literal keeps its own type and no error is printed. NULL against a non-null pointer
  // is the one row that reports.
  check_cases(
      "constants",
      {
          {"300", "uchar", "unsigned char", "','", ""},       // 300 truncated to 8 bits is 44
          {"-3", "uchar", "unsigned char", "- '\\003'", ""},  // unary minus passes the expectation on
          {"5", "long", "int", "5", ""},
          {"5", "ulong", "unsigned int", "5U", ""},
          {"5", "longlong", "int", "5", ""},  // a literal never widens to long long
          {"5", "ushort", "unsigned short", "5", ""},
          {"5U", "", "unsigned int", "5U", ""},
          {"5ULL", "", "unsigned long long", "5ULL", ""},
          {"0", "ptr", "int *", "NULL", ""},
          {"1", "ptr", "int", "1", ""},  // only zero becomes NULL
          {"7", "tag", "tag_t<valueof_t(7U)>", "7", ""},
          {"1.5", "float", "float", "1.5", ""},
          {"1.5f", "double", "double", "1.5f", ""},
          {"1.5", "", "double", "1.5", ""},
          {"1.5L", "", "long double", "1.5L", ""},
          {"1.5", "int", "double", "1.5", ""},  // a floating constant keeps its kind where no floating type is expected
          {"'a'", "", "char", "'a'", ""},
          {"'a'", "int", "char", "'a'", ""},
          {"L'a'", "", "long", "L'a'", ""},
          {"NULL", "ptr", "int *", "NULL", ""},
          {"NULL", "notnull", "int @", "NULL", "@ Used NULL when expecting a value of type int @\n"},
          {"NULL", "", "`EA# *{`EPTRBND#}`EE#", "NULL", ""},
      });
}

// The printed bound is the character count plus one for the terminator. The wide string with a
// newline, an octal escape, a hex escape and a backslash has 4 characters, giving 5. The pieces
// with \x12 and 3 count 2, giving 3, because the hex escape must not run on into the next piece.
// An accented letter of two bytes and one stray byte also count 2. An empty string has bound 1,
// which is not printed.
TEST(Tcexp, StringConstants) {
  check_cases("strings",
              {
                  // Three characters and the terminator; into the heap, const, zero-terminated.
                  {"\"abc\"", "", "const char @{4U}", "\"abc\"", ""},
                  {"\"abc\"", "fatchar", "const char @{4U}", "\"abc\"", ""},  // the caller reports the mismatch
                  // A wide string counts its wide characters and the terminator: an
                  // escape, a UTF-8 character and each byte outside UTF-8 count one, the
                  // joint of two pieces none.
                  {"L\"abcdef\"", "", "const long @{7U}", "L\"abcdef\"", ""},
                  {"L\"\\n\\101\\x4142\\\\\"", "", "const long @{5U}", "L\"\\n\\101\\x4142\\\\\"", ""},
                  {"L\"\\x12\" L\"3\"", "", "const long @{3U}", "L\"\\x12\" L\"3\"", ""},
                  {"L\"\xc3\xa9\xff\"", "", "const long @{3U}", "L\"\xc3\xa9\xff\"", ""},
                  {"L\"\"", "", "const long @", "L\"\"", ""},
                  // Against an array type the string is an array, which tcExp promotes.
                  {"\"abc\"", "chararr", "char @{4U}", "\"abc\"", ""},
              });
  // Not coercible to a pointer to int: the string keeps its type, for the caller to report.
  Outcome o = tc("\"abc\"", "ptr");
  EXPECT_EQ(o.type, "const char @{4U}");
  EXPECT_EQ(o.err, "");
  // Coercible with a conversion (thin to fat): the constant is cast to the expected type.
  Outcome conv = run("\"abc\"", [](Loaded &l) {
    // This type is const and zero-terminated, like the literal, so the bound is the obstacle left
    // and a cast can bridge it. The "fatchar" row above wants a fat pointer that is neither, and
    // there the literal keeps its own type without a cast.
    type_t want = ptr(Omb_Absyn_char_type, Omb_Absyn_fat_bound_type, Omb_Absyn_true_type, Omb_Absyn_true_type,
                      Omb_Absyn_al_qual_type, Omb_Absyn_const_tqual(0));
    return Omb_Tcexp_tcExp(l.te, &want, l.e);
  });
  EXPECT_EQ(conv.type, "const char ?");
  EXPECT_EQ(conv.tree, "(const char ?)\"abc\"");
  EXPECT_EQ(conv.err, "");
  // As an initializer the string keeps its array type.
  Outcome init = run("\"abc\"", [](Loaded &l) {
    type_t want = expected("chararr");
    // The initializer entry point does not promote the result. The same text and expectation give
    // "char @{4U}" through Omb_Tcexp_tcExp, but an array type here.
    type_t t = Omb_Tcexp_tcExpInitializer(l.te, &want, l.e);
    auto *at = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t));
    // Compressing follows a bound variable to what it stands for. If the zero-termination has
    // become a type constructor by then, it was decided too early, and void is returned so that
    // the comparison with "char [4U]" fails. A result that is no array at all takes the same way
    // out.
    if (at == nullptr || Omb_Absyn_is<Omb_Absyn_AppType>(Omb_Absyn_compress(at->zero_term))) return Omb_Absyn_void_type;
    return t;
  });
  EXPECT_EQ(init.type, "char [4U]") << "an array of 4 with zero-termination still open";
  EXPECT_EQ(init.err, "");
}

// Zero literals may share one constant node. Narrowing one of them therefore has to give the
// expression a node of its own; writing the character into the shared node would change the other
// zeros of the program as well.
TEST(Tcexp, NarrowedConstantsLeaveTheSharedZeroAlone) {
  // The check runs in a child process, so a damaged shared zero could not spread into the tests
  // that follow. Only the exit status and the output come back, which is why the verdict is
  // returned as 0 or 1.
  ChildResult r = run_in_child([] {
    exp_t zero = Omb_Absyn_signed_int_exp(0, 0);
    type_t want = Omb_Absyn_uchar_type;
    Tenv *te = Omb_Tcenv_tc_init();
    type_t t = Omb_Tcexp_tcExp(te, &want, zero);
    // Read after the first check on purpose: this is the moment at which an in-place change of the
    // shared constant would show.
    cnst_t shared = Omb_Absyn_szero_const_val.c;
    // A second zero, built after the first was narrowed and checked without an expectation. It
    // must still be an int, which covers the case where the damage shows in new expressions and
    // not in the constant itself.
    exp_t other = Omb_Absyn_signed_int_exp(0, 0);
    type_t t2 = Omb_Tcexp_tcExp(te, nullptr, other);
    bool ok = t == Omb_Absyn_uchar_type && shared.tag == Omb_Absyn_Int_c_tag && t2 == Omb_Absyn_sint_type &&
              Omb_Absyn_as<Omb_Absyn_Const_e>(zero->r)->c.tag == Omb_Absyn_Char_c_tag;
    return ok ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0) << "a zero narrowed to a char must not turn every other zero into a char\n" << r.err;
}

// ---------------------------------------------------------------------------
// Variables

TEST(Tcexp, VariablesOfEveryBinding) {
  check_cases("variables", {
                               {"g", "", "int", "g", ""},              // global
                               {"cg", "uchar", "int", "cg", ""},       // the expected type is not used
                               {"i", "", "int", "i", ""},              // parameter
                               {"loc", "", "int", "loc", ""},          // local
                               {"pv", "", "int", "pv", ""},            // pattern variable
                               {"tg", "", "tag_t<N>", "tg", ""},       // stays a variable outside types
                               {"arr", "", "int @{3U}`f", "arr", ""},  // promoted into the frame's region
                           });
  // A function name is a polymorphic value, instantiated at once.
  Outcome f = tc("h");
  // The function's type is promoted to a non-null pointer to it, in the same way as an array
  // becomes a pointer to its elements.
  EXPECT_EQ(f.type, "int (@)(int x)");
  EXPECT_EQ(f.tree, "h");  // an instantiation with no types prints as its operand
  // Globals are marked used; a parameter of tag type inside a type stands for its value.
  Outcome marked = run("g, tg", [](Loaded &l) {
    // This environment behaves as if the expression stood inside a type. The difference is visible
    // in tg, which becomes valueof(N) here but stays a plain variable in the table above.
    Tenv *in_type = Omb_Tcenv_allow_valueof(l.te);
    Omb_Tcexp_tcExp(in_type, nullptr, l.e);
    exp_t g = Omb_Absyn_as<Omb_Absyn_SeqExp_e>(l.e->r)->e1;
    auto *gb = Omb_Absyn_as<Omb_Absyn_Global_b>(Omb_Absyn_as<Omb_Absyn_Var_e>(g->r)->b);
    // The table pairs each binding with a flag that says whether it was used, and f1 is that flag.
    // It is read after the check, since checking the variable is what sets it.
    bool used = Omb_Tcenv_table_lookup(l.te->genv->ordinaries, gb->vd->name)->f1;
    return used ? Omb_Absyn_void_type : Omb_Absyn_sint_type;
  });
  EXPECT_EQ(marked.type, "void") << "the global is marked used";
  EXPECT_EQ(marked.tree, "(g, valueof(N))");
  EXPECT_EQ(marked.err, "");
}

TEST(Tcexp, UnresolvedVariableIsAnInternalError) {
  Outcome o = tc("x");
  // The undeclared name is reported while the program is being bound, before the checker runs. The
  // checker then meets a variable without a binding and raises an internal error, so the type and
  // tree fields hold the error's kind and message.
  EXPECT_EQ(o.type, "impossible");
  EXPECT_EQ(o.tree, "unresolved binding in tcVar");
  EXPECT_EQ(o.err, "\n@ undeclared identifier x\n") << "binding reported it; no second report";
}

// ---------------------------------------------------------------------------
// Tests and brace initialisers

TEST(Tcexp, Tests) {
  auto test = [](const std::string &text, bool aggressive = false) {
    return run(text, [aggressive](Loaded &l) {
      // The flag is a global setting, so it is written for both values and a case never depends on
      // what was set before it.
      Omb_Flags_tc_aggressive_warn = aggressive;
      Omb_Tcexp_tcTest(l.te, l.e, Omb_lit("if statement"));
      // Omb_Tcexp_tcTest hands back no type, so the type is read from the expression itself. If
      // the test was coerced, the expression has become the cast: p yields unsigned int, and c
      // yields int.
      return Omb_check_null(l.e->topt);
    });
  };
  // The cases separate three outcomes. An int passes unchanged, a char or a pointer is cast, and a
  // float is reported and left alone. The warning about an assignment needs both the aggressive
  // flag and a plain assignment; "i += 1" stays silent even with the flag on.
  struct T {
    const char *text;
    bool aggressive;
    const char *type, *tree, *err;
  } cases[] = {
      {"i", false, "int", "i", ""},
      {"c", false, "int", "(int)c", ""},
      {"p", false, "unsigned int", "(unsigned int)p", ""},
      {"fl", false, "float", "fl", "@ test of if statement has type float instead of integral or pointer type\n"},
      {"i = 1", false, "int", "i = 1", ""},
      {"i = 1", true, "int", "i = 1", "***Warnings***\n@ assignment in test\n**************\n"},
      {"i += 1", true, "int", "i += 1", ""},
  };
  for (const T &c : cases) {
    Outcome o = test(c.text, c.aggressive);
    EXPECT_EQ(o.type, c.type) << c.text;
    EXPECT_EQ(o.tree, c.tree) << c.text;
    EXPECT_EQ(o.err, c.err) << c.text;
  }
}

namespace {
// One element of a brace initialiser: the designators in front of it, or null when there are none,
// and the value.
Omb_Absyn_dexp_t elem(list_t<designator_t> ds, exp_t e) {
  return Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(ds, e);
}
designator_t name_des(const char *n) { return Omb_Absyn_mk<Omb_Absyn_FieldName>(V(n)); }
designator_t index_des(int i) { return Omb_Absyn_mk<Omb_Absyn_ArrayElement>(Omb_Absyn_signed_int_exp(i, 0)); }
}  // namespace

TEST(Tcexp, BraceInitialisersTakeTheirKind) {
  // A declaration of S made by hand, separate from the one in the program, so the test can check
  // by pointer that the rewritten node refers to exactly this one.
  auto *S = Omb_new<Omb_Absyn_Aggrdecl>();
  S->name = global("S");
  S->impl = Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, L({field("x", Omb_Absyn_sint_type)}), false);
  type_t known = Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(S)), nullptr);
  type_t tuple = Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_StructA, true, L({field("f0", Omb_Absyn_sint_type)}));
  type_t arr = expected("chararr");
  exp_t one = Omb_Absyn_signed_int_exp(1, 0);
  // The expected type decides first, and the designators count where it does not. An expected
  // array wins over a leading field name, and an expected struct does not need one. With no
  // expectation a field name first means an anonymous struct and anything else an array. An
  // expected type that is no aggregate, such as int, gives an array even after a field name.
  struct B {
    const char *what;
    Omb_Absyn_dexps_t des;
    type_t want;
    int tag;
  } cases[] = {
      {"a field name first", L({elem(L({name_des("x")}), one)}), nullptr, Omb_Absyn_AnonStruct_e::tag_value},
      {"no designator", L({elem(nullptr, one)}), nullptr, Omb_Absyn_Array_e::tag_value},
      {"an index first", L({elem(L({index_des(0)}), one)}), nullptr, Omb_Absyn_Array_e::tag_value},
      {"empty", nullptr, nullptr, Omb_Absyn_Array_e::tag_value},
      {"expected array", L({elem(L({name_des("x")}), one)}), arr, Omb_Absyn_Array_e::tag_value},
      {"expected struct", L({elem(nullptr, one)}), known, Omb_Absyn_Aggregate_e::tag_value},
      {"expected tuple", L({elem(nullptr, one)}), tuple, Omb_Absyn_AnonStruct_e::tag_value},
      {"expected int", L({elem(L({name_des("x")}), one)}), Omb_Absyn_sint_type, Omb_Absyn_Array_e::tag_value},
  };
  for (B &c : cases) {
    // The node starts out unresolved and is rewritten in place, so the checks below look at the
    // same expression again. The elements are passed separately as well, and the rewritten node
    // has to carry that same list.
    exp_t e = Omb_Absyn_unresolvedmem_exp(nullptr, c.des, 0);
    Omb_Tcexp_resolve_unresolved_mem(0, c.want ? &c.want : nullptr, e, c.des);
    ASSERT_EQ(e->r->tag, c.tag) << c.what;
    // For a known struct the node must name its declaration, because the expected type is not at
    // hand whenever the node is read later.
    if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggregate_e>(e->r)) {
      EXPECT_EQ(a->ad, S) << c.what;
      EXPECT_EQ(a->name, S->name) << c.what;
    }
    if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AnonStruct_e>(e->r)) {
      // In these cases an anonymous struct arises either from an expected tuple or from nothing
      // expected. The stored type is thus the tuple or null, and is_tuple has to agree with it.
      EXPECT_EQ(a->t, c.want) << c.what;
      EXPECT_EQ(a->is_tuple, c.want != nullptr) << c.what;
      EXPECT_EQ(a->dles, c.des) << c.what;
    }
  }
  // Dispatched, the rewritten node goes to its own checker.
  Outcome o = run("i", [](Loaded &l) {
    // The text "i" merely supplies a loaded expression to overwrite. Its node is replaced by an
    // unresolved initialiser before the check, so the dispatcher has to resolve it first and then
    // check the array it became.
    Omb_Absyn_dexps_t des = L({elem(nullptr, Omb_Absyn_signed_int_exp(1, 0))});
    l.e->r = Omb_Absyn_mk<Omb_Absyn_UnresolvedMem_e>(static_cast<opt_t<qvar_t>>(nullptr), des);
    return Omb_Tcexp_tcExp(l.te, nullptr, l.e);
  });
  EXPECT_EQ(o.tree, "{1}");
  EXPECT_EQ(o.err, "");
  // A struct whose declaration is not resolved cannot be initialised.
  Outcome unknown = run("i", [](Loaded &l) {
    // This type gives the struct by name alone, with no declaration attached. There are no members
    // to initialise against, so resolving raises an internal error where the known struct above
    // was accepted.
    type_t t = Omb_Absyn_strct(V("S"));
    Omb_Tcexp_resolve_unresolved_mem(l.e->loc, &t, l.e, nullptr);
    return Omb_Absyn_void_type;
  });
  EXPECT_EQ(unknown.tree, "struct type improperly set");
  EXPECT_EQ(unknown.err, "Compiler Error: \n@ struct type improperly set\n");
}

TEST(Tcexp, InitializersConsumeOnlyUniquePaths) {
  // A unique pointer read from a global may not be moved out of it.
  Outcome o = run("up", [](Loaded &l) {
    auto *b = Omb_Absyn_as<Omb_Absyn_Var_e>(l.e->r);
    auto *pb = Omb_Absyn_as<Omb_Absyn_Param_b>(b->b);
    // A global with the same unique pointer type as the parameter, so the two checks differ in the
    // binding and in nothing else. It is entered in the table of ordinary names, where globals are
    // looked up when they are used.
    vardecl_t gvd = Omb_Absyn_new_vardecl(0, global("gu"), pb->vd->type, nullptr, nullptr);
    Omb_Tcenv_table_set(l.te->genv->ordinaries, gvd->name,
                        Omb_new<Omb_Core_pair<binding_t, bool>>(Omb_Absyn_mk<Omb_Absyn_Global_b>(gvd), false));
    exp_t param = Omb_Absyn_copy_exp(l.e);
    // The parameter is checked first, on a copy, while the binding is still the original one.
    // Changing the binding before this call could turn both checks into checks of a global.
    Omb_Tcexp_tcExpInitializer(l.te, nullptr, param);  // a parameter is a unique path
    b->b = Omb_Absyn_mk<Omb_Absyn_Global_b>(gvd);
    return Omb_Tcexp_tcExpInitializer(l.te, nullptr, l.e);
  });
  // One message for two checks: the parameter was consumed silently, and the global was refused.
  EXPECT_EQ(o.err, "@ Cannot consume non-unique paths; do swap instead\n");
}

// ---------------------------------------------------------------------------
// Primitive operators

TEST(Tcexp, ArithmeticBitwiseAndShiftOperators) {
  // The trees show which operand is converted: for "u / i" the int side is cast to unsigned int,
  // and for "c * fl" the char side to float. Shifts do not bring their operands to a common type,
  // so "s << l" is an int although l is a long. An operand that cannot be used at all leaves the
  // result type open and adds no cast.
  check_cases("arithmetic",
              {
                  {"u / i", "", "unsigned int", "u / (unsigned int)i", ""},  // and the operator becomes unsigned
                  {"i / 2", "", "int", "i / 2", ""},
                  {"u % i", "", "unsigned int", "u % (unsigned int)i", ""},
                  {"i & u", "", "unsigned int", "(unsigned int)i & u", ""},
                  {"c * fl", "", "float", "(float)c * fl", ""},
                  {"i * ll", "", "long long", "(long long)i * ll", ""},
                  {"ul - l", "", "unsigned long", "ul - (unsigned long)l", ""},
                  // A shift has its left operand's promoted type and casts nothing.
                  {"s << l", "", "int", "s << l", ""},
                  {"uc >> i", "uchar", "unsigned char", "uc >> i", ""},  // wanted as it is: converted back anyway
                  {"tg << 1", "", "unsigned int", "tg << 1", ""},        // no longer the tag's one value
                  {"ll << 1", "", "long long", "ll << 1", ""},
                  {"fl % i", "", "`EM#", "fl % i", "@ type float cannot be used here\n"},
                  {"i % d", "", "`EM#", "i % d", "@ type double cannot be used here\n"},
                  {"st * 2", "", "`EM#", "st * 2", "@ type struct S cannot be used here\n"},
                  {"2 * st", "", "`EM#", "2 * st", "@ type struct S cannot be used here\n"},
                  {"d << 1", "", "`EM#", "d << 1", "@ type double cannot be used with << or >>\n"},
                  {"1 >> d", "", "`EM#", "1 >> d", "@ type double cannot be used with << or >>\n"},
              });
  // The operator slot is rewritten: division and remainder of unsigned values.
  Outcome o = run("u / i", [](Loaded &l) {
    // The operator prints as a slash whether it is signed or unsigned, so the printed tree cannot
    // show the rewrite and the operator slot is read directly.
    Omb_Tcexp_tcExp(l.te, nullptr, l.e);
    return Omb_Absyn_as<Omb_Absyn_Primop_e>(l.e->r)->op == Omb_Absyn_UDiv ? Omb_Absyn_void_type : Omb_Absyn_sint_type;
  });
  EXPECT_EQ(o.type, "void") << "u / i divides unsigned";
}

// Subtracting an integer from a pointer depends on what is expected. With no expectation "p - 1"
// is pointer movement and needs a fat pointer; with int expected it is integer arithmetic and
// needs a thin one, which is then cast to int. This is why p and fp fail in opposite rows, and why
// cvp, whose bound is undecided, fails in both. Two pointers always give an int in these rows.
TEST(Tcexp, PointerArithmetic) {
  check_cases(
      "pointer arithmetic",
      {
          {"p + 1", "", "int ?", "(int ?)p + 1", ""},  // a thin pointer moves as a fat one
          {"fp + 1", "", "int ?", "fp + 1", ""},
          {"zp + 1", "", "char ?", "(char ?)zp + 1",
           "***Warnings***\n@ pointer arithmetic on thin, zero-terminated pointer may be expensive.\n**************\n"},
          {"p + c", "", "int ?", "(int ?)p + (int)c", ""},
          {"p + fl", "", "int ?", "(int ?)p + fl", "@ expecting int but found float\n"},
          {"1 + p", "", "`EM#", "1 + p", "@ type int * cannot be used here\n"},
          {"vp + 1", "", "T ?", "vp + 1", "@ can't do arithmetic on abstract pointer type\n"},
          {"up + 1", "", "int ?", "up + 1", "@ can't do arithmetic on unique pointer\n"},
          {"cvp + 1", "", "int ?", "(int ?)cvp + 1", "@ Unable to determine bound on pointer type int *{`C#}\n"},
          {"1 - p", "", "int", "1 - (int)p", ""},
          {"p - 1", "", "int *", "p - 1", "@ Expected fat pointer type but got int *\n"},
          {"p - 1", "int", "int", "(int)p - 1", ""},
          {"fp - 1", "", "int ?", "fp - 1", ""},
          {"fp - 1", "int", "int", "(int)fp - 1", "@ Expected thin pointer type but got int ?\n"},
          {"cvp - 1", "", "int *{`C#}", "cvp - 1", "@ Expected fat pointer type but got int *{`C#}\n"},
          {"cvp - 1", "int", "int", "(int)cvp - 1", "@ Expected thin pointer type but got int *{`C#}\n"},
          // What is subtracted from a pointer must be an integer.
          {"fp - 1.5", "", "int ?", "fp - 1.5", "@ expecting int but found double\n"},
          {"fp - st", "", "int ?", "fp - st", "@ expecting int but found struct S\n"},
          {"fp - p", "", "int", "(int *)fp - p", ""},  // the fat one is taken as thin
          {"p - fp", "", "int", "p - (int *)fp", ""},
          {"p - p", "", "int", "p - p", ""},
          {"p - zp", "", "int", "p - zp", ""},  // char and int elements are coercible
      });
  // A struct is neither a pointer nor an integer. Only the type is compared: the subtraction still
  // takes the type of its left operand.
  Outcome o = tc("p - as");
  EXPECT_EQ(o.type, "int *");
}

TEST(Tcexp, PointerSubtractionOfUnrelatedElements) {
  Outcome o = run("fp - p", [](Loaded &l) {
    auto *pe = Omb_Absyn_as<Omb_Absyn_Primop_e>(l.e->r);
    // The second operand's declaration is given another element type before the check, since the
    // checker takes a variable's type from its declaration. The message shows the types as
    // declared, a fat and a thin pointer, and the explanation below it names the element types
    // that failed to unify.
    auto *b = Omb_Absyn_as<Omb_Absyn_Param_b>(Omb_Absyn_as<Omb_Absyn_Var_e>(pe->es->tl->hd->r)->b);
    b->vd->type = thin(anon(L({field("x", Omb_Absyn_sint_type)})));
    return Omb_Tcexp_tcExp(l.te, nullptr, l.e);
  });
  EXPECT_EQ(o.type, "int");
  EXPECT_EQ(o.err,
            "@ pointer arithmetic on values of different types (int ? != struct {int x;} *)\n"
            "  struct {int x;} and int are not compatible. \n");
}

// The result is an int whatever the operands are, even for pointers. Operands of different
// arithmetic types are brought together by a cast as in arithmetic, and a zero on either side of a
// pointer becomes NULL. Pointers that differ in their bound are compared without a cast.
TEST(Tcexp, Comparisons) {
  check_cases("comparisons", {
                                 {"i < u", "", "int", "(unsigned int)i < u", ""},
                                 {"i < 2", "", "int", "i < 2", ""},
                                 {"i == 1.5", "", "int", "(double)i == 1.5", ""},
                                 {"p < p", "", "int", "p < p", ""},
                                 {"p == 0", "", "int", "p == NULL", ""},  // the zero becomes NULL of the pointer's type
                                 {"0 == p", "", "int", "NULL == p", ""},
                                 {"p == fp", "", "int", "p == fp", ""},
                                 {"p == zp", "", "int", "p == zp", ""},
                                 {"st == 1", "", "`EM#", "st == 1",
                                  "@ comparison not allowed between struct S and int\n"
                                  "  int and struct S are not compatible. (different type constructors)\n"},
                             });
  // As with division, the unsigned forms print like the signed ones and have to be read from the
  // node. An ordering becomes unsigned if an operand is unsigned or a pointer: "u <= 2" does, "i >
  // 2" does not. Equality has no need of a second form, so "i == u" keeps Omb_Absyn_Eq.
  struct U {
    const char *text;
    primop_t op;
  } unsigned_forms[] = {
      {"i < u", Omb_Absyn_ULt},   {"p >= p", Omb_Absyn_UGte}, {"i > 2", Omb_Absyn_Gt},
      {"u <= 2", Omb_Absyn_ULte}, {"i == u", Omb_Absyn_Eq},
  };
  for (const U &c : unsigned_forms) {
    Outcome o = run(c.text, [&c](Loaded &l) {
      Omb_Tcexp_tcExp(l.te, nullptr, l.e);
      return Omb_Absyn_as<Omb_Absyn_Primop_e>(l.e->r)->op == c.op ? Omb_Absyn_void_type : Omb_Absyn_sint_type;
    });
    EXPECT_EQ(o.type, "void") << c.text;
  }
}

// Promotion shows in the type and not in the tree: "-uc" is an int, yet no cast is printed.
// Logical not differs, as it treats its operand as a test and does insert one. After an error the
// type is still filled in, for example unsigned int for numelts of an int. The argument np passes
// the first demand of tagof, a thin pointer to one element, and then fails the second because int
// is no datatype.
TEST(Tcexp, UnaryOperators) {
  check_cases("unary",
              {
                  {"-i", "", "int", "- i", ""},
                  {"-p", "", "int *", "- p", "@ expecting numeric type but found int *\n"},
                  {"!p", "", "int", "! ((unsigned int)p)", ""},
                  {"!c", "", "int", "! ((int)c)", ""},
                  {"!st", "", "int", "! st", "@ expecting integral or * type but found struct S\n"},
                  {"~i", "", "int", "~ i", ""},
                  // The integer promotions: a char or short gives int unless wanted as it
                  // is; a tag gives unsigned int, whatever is wanted.
                  {"-uc", "", "int", "- uc", ""},
                  {"~uc", "", "int", "~ uc", ""},
                  {"-uc", "uchar", "unsigned char", "- uc", ""},
                  {"-tg", "", "unsigned int", "- tg", ""},
                  {"~tg", "tag", "unsigned int", "~ tg", ""},
                  {"~fl", "", "float", "~ fl", "@ expecting integral type but found float\n"},
                  {"numelts(p)", "", "unsigned int", "numelts(p)", ""},
                  {"numelts(fp)", "", "unsigned int", "numelts(fp)", ""},
                  {"numelts(cvp)", "", "unsigned int", "numelts(cvp)", ""},
                  {"numelts(arr)", "", "unsigned int", "numelts(arr)", ""},
                  {"numelts(i)", "", "unsigned int", "numelts(i)", "@ numelts requires pointer type, not int\n"},
                  {"tagof(i)", "", "unsigned int", "tagof(i)",
                   "@ expecting @thin@numelts(1)@nozeroterm pointer type but found int\n"},
                  {"tagof(np)", "", "unsigned int", "tagof(np)", "@ expecting pointer to datatype but found int\n"},
              });
}

TEST(Tcexp, NumeltsOfAbstractBounds) {
  // A bound that is no C constant may be counted only inside types.
  for (bool in_type : {false, true}) {
    Outcome o = run("numelts(p)", [in_type](Loaded &l) {
      auto *pe = Omb_Absyn_as<Omb_Absyn_Primop_e>(l.e->r);
      auto *b = Omb_Absyn_as<Omb_Absyn_Param_b>(Omb_Absyn_as<Omb_Absyn_Var_e>(pe->es->hd->r)->b);
      // The bound is an expression that reads the variable itself. Its value is unknown when
      // checking, which makes it abstract, in contrast to the constant bounds in the unary table.
      exp_t n = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Param_b>(b->vd), 0);
      b->vd->type = ptr(Omb_Absyn_sint_type, Omb_Absyn_thin_bounds_exp(n), Omb_Absyn_true_type);
      // The same expression is checked in both environments, and the environment alone decides
      // whether the error appears.
      return Omb_Tcexp_tcExp(in_type ? Omb_Tcenv_allow_valueof(l.te) : l.te, nullptr, l.e);
    });
    EXPECT_EQ(o.err, in_type ? "" : "@ cannot use numelts on a pointer with abstract bounds\n") << in_type;
  }
}

// ---------------------------------------------------------------------------
// Writes

TEST(Tcexp, IncrementsAndDecrements) {
  // Two questions are asked about each operand: may it be written, and does its type allow a step.
  // They are reported separately, so "st++" gives two errors. A zero-terminated thin pointer may
  // go up, where the terminator marks the end, but not down. A literal is no place to write to;
  // the result then takes the expected type if there is one, as "3++" does with long, and stays
  // open otherwise.
  check_cases("increments", {
                                {"i++", "", "int", "i++", ""},
                                {"--d", "", "double", "--d", ""},
                                {"fp--", "", "int ?", "fp--", ""},
                                {"zp++", "", "char *", "zp++", ""},  // up a zero-terminated pointer
                                {"zp--", "", "char *", "zp--", "@ expecting arithmetic or ? type but found char *\n"},
                                {"p++", "", "int *", "p++", "@ expecting arithmetic or ? type but found int *\n"},
                                {"st++", "", "struct S", "st++",
                                 "@ attempt to overwrite an aggregate with const member k\n@ expecting arithmetic or ? "
                                 "type but found struct S\n"},
                                {"up++", "", "int ?", "up++", "@ can't perform arithmetic on unique pointer\n"},
                                {"vp++", "", "T ?", "vp++", "@ can't perform arithmetic on abstract pointer type\n"},
                                {"cvp++", "", "int *{`C#}", "cvp++",
                                 "@ constraint failure: expecting arithmetic or ? type but found \nint *{`C#}\n"},
                                {"++ci", "", "int", "++ci", "@ attempt to write a const location: ci\n"},
                                {"3++", "long", "long", "3++", "@ increment/decrement of non-lvalue\n"},
                                {"3++", "", "`EM#", "3++", "@ increment/decrement of non-lvalue\n"},
                            });
}

// The left side is checked first and its type becomes the expectation for the right. That is why 0
// turns into NULL in "p = 0" and 300 into the character 44 in "uc = 300", with no cast in either.
// A variable such as i cannot be narrowed that way, so "c = i" gets a cast and a size warning. An
// array on the left is promoted to a pointer value, which is no place to store, hence its second
// error.
TEST(Tcexp, PlainAssignments) {
  check_cases(
      "assignments",
      {
          {"i = 2", "", "int", "i = 2", ""},
          {"c = i", "", "char", "c = (char)i",
           "***Warnings***\n@ integral size mismatch; int -> char conversion supplied\n**************\n"},
          {"p = 0", "", "int *", "p = NULL", ""},  // the right side is checked against the left side's type
          {"np = 0", "", "int @", "np = NULL", "@ Used NULL when expecting a value of type int @\n"},
          {"uc = 300", "", "unsigned char", "uc = ','", ""},
          {"ci = 1", "", "int", "ci = 1", "@ attempt to write a const location: ci\n"},
          {"cg = 1", "", "int", "cg = 1", "@ attempt to write a const location: cg\n"},
          {"3 = 1", "", "`EM#", "3 = 1", "@ assignment to non-lvalue\n"},
          {"3 = 1", "uchar", "unsigned char", "3 = 1", "@ assignment to non-lvalue\n"},
          {"arr = arr", "", "`EM#", "arr = arr", "@ cannot assign to an array\n@ assignment to non-lvalue\n"},
          // A whole value with a const part: one error, none for the l-value.
          {"st = st", "", "struct S", "st = st", "@ attempt to overwrite an aggregate with const member k\n"},
          {"as = as", "", "struct {const int x;\n\tint y;}", "as = as",
           "@ attempt to overwrite an aggregate with const member x\n"},
          {"abs = abs", "", "struct A", "abs = abs",
           "@ type is abstract (can't determine size)\n@ attempt to write abstract struct A\n"},
          {"st = i", "", "`EM#", "st = i",
           "@ attempt to overwrite an aggregate with const member k\n"
           "@ type mismatch: struct S != int\n  struct S and int are not compatible. (different type constructors)\n"},
      });
}

// The operation is typed as the matching binary operator, and its result must fit the left side.
// "p + 1" yields a fat pointer, which does not fit the thin p, so "p += 1" is rejected while "fp
// += 1" is accepted. If both sides are arithmetic the left type is taken: "i += 1.5" stays an int
// and the constant is not cast.
TEST(Tcexp, CompoundAssignments) {
  check_cases(
      "compound assignments",
      {
          {"i += 1.5", "", "int", "i += 1.5", ""},  // both arithmetic: the left side's type
          {"d *= i", "", "double", "d *= (double)i", ""},
          {"u /= i", "", "unsigned int", "u /= (unsigned int)i", ""},  // the left operand's cast stays off the tree
          {"i <<= 2", "", "int", "i <<= 2", ""},
          {"fp += 1", "", "int ?", "fp += 1", ""},
          {"p += 1", "", "`EM#", "p += 1",
           "@ Cannot use this operator in an assignment when the arguments have types int *\n and int\n"
           "  int ? and int * are not compatible. (different pointer bounds)\n"},
          {"st += 1", "", "struct S", "st += 1",
           "@ attempt to overwrite an aggregate with const member k\n@ type struct S cannot be used here\n"},
          {"ci -= 1", "", "int", "ci -= 1", "@ attempt to write a const location: ci\n"},
      });
  Outcome o = run("u /= i", [](Loaded &l) {
    Omb_Tcexp_tcExp(l.te, nullptr, l.e);
    // The operator of an assignment sits in an optional cell, so the unsigned form has to be
    // stored into that cell and is read from there.
    return Omb_Absyn_as<Omb_Absyn_AssignOp_e>(l.e->r)->op->v == Omb_Absyn_UDiv ? Omb_Absyn_void_type
                                                                               : Omb_Absyn_sint_type;
  });
  EXPECT_EQ(o.type, "void") << "the operator cell is rewritten";
}

namespace {
// Gives the variable its type in advance, as though it had been checked. The tests using it call
// functions that work on checked expressions and read topt.
exp_t var_of(vardecl_t vd) {
  exp_t e = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(vd), 0);
  e->topt = vd->type;
  return e;
}
// The same for other kinds of node. The type is simply asserted by the caller, which makes it
// possible to build accesses that would not pass a check.
exp_t typed(raw_exp_t r, type_t t) {
  exp_t e = Omb_Absyn_new_exp(r, 0);
  e->topt = t;
  return e;
}
}  // namespace

TEST(Tcexp, WritabilityOfPlaces) {
  // Checked l-values built by hand: member and element accesses are checked by later stages.
  type_t as = anon(L({field("x", Omb_Absyn_sint_type, true), field("y", Omb_Absyn_sint_type)}));
  tqual_t cq = Omb_Absyn_const_tqual(0);
  // The qualifier belongs to what the pointer points at, so the members reached through q are
  // const even where the member itself is not, as with y.
  vardecl_t to_const = vardecl(
      "q", ptr(as, Omb_Absyn_bounds_one(), Omb_Absyn_true_type, Omb_Absyn_false_type, Omb_Absyn_al_qual_type, cq));
  vardecl_t to_mut = vardecl("r", thin(as));
  // For an array the qualifier is on the elements. It blocks writing one element as well as the
  // array as a whole, with a different message for each.
  vardecl_t carr =
      vardecl("a", Omb_Absyn_array_type(Omb_Absyn_sint_type, cq, Omb_Absyn_uint_exp(2, 0), Omb_Absyn_false_type, 0));
  vardecl_t mut_arr =
      vardecl("b", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(2, 0), Omb_Absyn_false_type, 0));
  vardecl_t st = vardecl("v", as);
  // Every access built here is typed int without looking the member up, so a name that the struct
  // does not have, such as z, can be passed too.
  auto arrow = [](vardecl_t vd, const char *f) {
    return typed(Omb_Absyn_mk<Omb_Absyn_AggrArrow_e>(var_of(vd), V(f), false, false), Omb_Absyn_sint_type);
  };
  auto member = [](vardecl_t vd, const char *f) {
    return typed(Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(var_of(vd), V(f), false, false), Omb_Absyn_sint_type);
  };
  auto sub = [](vardecl_t vd) {
    return typed(Omb_Absyn_mk<Omb_Absyn_Subscript_e>(var_of(vd), Omb_Absyn_signed_int_exp(0, 0)), Omb_Absyn_sint_type);
  };
  vardecl_t cpv = vardecl("w", ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type,
                                   Omb_Absyn_false_type, Omb_Absyn_al_qual_type, cq));
  vardecl_t pv = vardecl("z", thin(Omb_Absyn_sint_type));
  auto deref = [](vardecl_t vd) { return typed(Omb_Absyn_mk<Omb_Absyn_Deref_e>(var_of(vd)), Omb_Absyn_sint_type); };
  // A datatype constructor with one const parameter. A value of its type is overwritten as a
  // whole, so the rule is the same as for a struct with a const member.
  auto *tuf = Omb_new<Omb_Absyn_Datatypefield>(
      global("F"), L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(cq, Omb_Absyn_sint_type)}), 0, Omb_Absyn_Public);
  vardecl_t dtf =
      vardecl("t", Omb_Absyn_datatype_field_type(Omb_Absyn_KnownDatatypefield(Omb_Absyn_exn_tud(), tuf), nullptr));
  exp_t inst =
      typed(Omb_Absyn_mk<Omb_Absyn_Instantiate_e>(var_of(to_const), static_cast<types_t>(nullptr)), to_const->type);
  // Makes the variable q itself const, besides what it points at. The instantiation built above
  // shares this declaration, so it sees the change, and the check has to look through the
  // instantiation to find it.
  to_const->tq = cq;
  // The cases come in pairs that differ in one property, such as a const and a plain element or a
  // const and a plain member. The silent half of a pair shows that the error comes from that
  // property and not from the kind of access.
  struct W {
    const char *what;
    exp_t e;
    const char *err;
  } cases[] = {
      {"a field through a pointer to const", arrow(to_const, "y"), "attempt to write a const location: q->y"},
      {"a const field through a pointer", arrow(to_mut, "x"), "attempt to write a const location: r->x"},
      {"a field through a pointer", arrow(to_mut, "y"), ""},
      {"a missing field", arrow(to_mut, "z"), ""},
      {"a const member", member(st, "x"), "attempt to write a const location: v.x"},
      {"a member", member(st, "y"), ""},
      {"an element of a const array", sub(carr), "attempt to write a const location: a[0]"},
      {"an element", sub(mut_arr), ""},
      {"a whole const array", var_of(carr), "attempt to overwrite a const array"},
      {"through a pointer to const", deref(cpv), "attempt to write a const location: *w"},
      {"through a pointer", deref(pv), ""},
      {"a datatype field with a const member", var_of(dtf),
       "attempt to overwrite a datatype field (F) with a const member"},
      {"an instantiated const variable", inst, "attempt to write a const location: q"},
      {"a whole struct with a const member", var_of(st), "attempt to overwrite an aggregate with const member x"},
      {"a constant", typed(Omb_Absyn_signed_int_exp(1, 0)->r, Omb_Absyn_sint_type),
       "attempt to write a const location: 1"},
  };
  for (const W &c : cases) {
    std::string got = diagnostics([&] { Omb_Tcexp_check_writable(Omb_Tcenv_tc_init(), c.e); });
    // The table holds the bare message text, and errs adds the framing that a printed diagnostic
    // has. An empty text means the write is allowed and nothing at all may be printed.
    EXPECT_EQ(got, c.err[0] ? errs({c.err}) : "") << c.what;
  }
}

// ---------------------------------------------------------------------------
// Conditionals, logical operators and sequences

TEST(Tcexp, Conditionals) {
  // The expectation is passed to both branches, which is enough for literals. Variables keep their
  // types, so "i ? fl : d" with float expected is joined to double by casting fl. The condition is
  // coerced like any test, p to unsigned int. A branch that cannot be joined is reported, and the
  // whole still gets a type.
  check_cases(
      "conditionals",
      {
          {"i ? 1 : 2", "uchar", "unsigned char", "i ? '\\001' : '\\002'", ""},  // both branches take the expectation
          {"i ? 1 : 2.5", "", "double", "i ? (double)1 : 2.5", ""},
          {"i ? fl : d", "float", "double", "i ? (double)fl : d", ""},
          {"i ? p : NULL", "", "int *", "i ? p : NULL", ""},
          {"p ? i : 2", "", "int", "(unsigned int)p ? i : 2", ""},
          {"st ? 1 : 2", "", "int", "st ? 1 : 2",
           "@ test of conditional expression has type struct S\n instead of integral or pointer type\n"},
          {"i ? st : 1", "", "int", "i ? st : 1",
           "@ type mismatch: expecting int but found struct S\n"
           "@ conditional clause types do not match: struct S != int\n"
           "  struct S and int are not compatible. (different type constructors)\n"},
      });
}

// Both operands are tests and the result is an int, so the uchar expected of "i && p" has no
// effect. In a sequence the value is that of the second expression: in "(3, 4)" the 3 stays an int
// literal while the 4 is narrowed.
TEST(Tcexp, LogicalOperatorsAndSequences) {
  check_cases("logical",
              {
                  {"i && p", "uchar", "int", "i && (unsigned int)p", ""},
                  {"c || i", "", "int", "(int)c || i", ""},
                  {"i || st", "", "int", "i || st",
                   "@ test of logical-or expression has type struct S\n instead of integral or pointer type\n"},
                  {"st && i", "", "int", "st && i",
                   "@ test of logical-and expression has type struct S\n instead of integral or pointer type\n"},
                  {"i, p", "", "int *", "(i, p)", ""},
                  {"(3, 4)", "uchar", "unsigned char", "(3, '\\004')", ""},  // only the second takes the expectation
              });
}

// ---------------------------------------------------------------------------
// The dispatcher

TEST(Tcexp, KindsTypedByTheDispatcher) {
  // The operand's type is returned even though the use is refused, so a surrounding expression
  // could still be checked. Allowing valueof in the environment removes the error.
  Outcome v = tc("valueof(int)");
  EXPECT_EQ(v.type, "int");
  EXPECT_EQ(v.err, "@ valueof(-) can only occur within types\n");
  Outcome in_type =
      run("valueof(int)", [](Loaded &l) { return Omb_Tcexp_tcExp(Omb_Tcenv_allow_valueof(l.te), nullptr, l.e); });
  EXPECT_EQ(in_type.err, "");
  // Nodes that need no declarations, checked without loading a program. The type must be both
  // returned and recorded in the expression, since later code may read either.
  struct K {
    raw_exp_t r;
    type_t want;
  } kinds[] = {
      {Omb_Absyn_mk<Omb_Absyn_Pragma_e>(Omb_lit("x")), Omb_Absyn_sint_type},
      {Omb_Absyn_asm_exp(false, Omb_lit("nop"), nullptr, nullptr, nullptr, 0)->r, Omb_Absyn_void_type},
      {Omb_Absyn_mk<Omb_Absyn_Const_e>(Omb_Absyn_Int_c(Omb_Absyn_Signed, 0)), Omb_Absyn_sint_type},
  };
  for (const K &k : kinds) {
    exp_t e = Omb_Absyn_new_exp(k.r, 0);
    EXPECT_EQ(Omb_Tcexp_tcExp(Omb_Tcenv_tc_init(), nullptr, e), k.want);
    EXPECT_EQ(e->topt, k.want);
  }
  // A kind past the last one is typed void.
  auto *odd = static_cast<Omb_Absyn_RawExp *>(Omb_Runtime_gc_malloc(sizeof(Omb_Absyn_RawExp)));
  // Only the tag is filled in, as the node has no kind of its own. The dispatcher must fall
  // through to its default without reading any further member.
  odd->tag = 43;
  exp_t e = Omb_Absyn_new_exp(odd, 0);
  EXPECT_EQ(Omb_Tcexp_tcExpNoInst(Omb_Tcenv_tc_init(), nullptr, e), Omb_Absyn_void_type);
  // An extension is its operand, promoted.
  Outcome x = tc("__extension__ arr");
  // The promotion matches that of a bare arr: a non-null pointer to 3 ints in the region of the
  // frame.
  EXPECT_EQ(x.type, "int @{3U}`f");
}

TEST(Tcexp, AllocationSwapStatementExpressionsAndAssertionsAreTyped) {
  struct F {
    const char *text, *type;
  } cases[] = {
      {"new 3", "int *"},       // nullability left to unification
      {"malloc(4)", "char ?"},  // no sizeof form: characters, fat
      {"i :=: loc", "void"},   {"({ 1; })", "int"}, {"assert(i)", "int"},
  };
  // These kinds are checked for their type and for silence; the tree is not compared.
  for (const F &c : cases) {
    Outcome o = tc(c.text);
    EXPECT_EQ(o.type, c.type) << c.text;
    EXPECT_EQ(o.err, "") << c.text;
  }
}

TEST(Tcexp, FunctionValuesAreInstantiatedUnlessSaidNot) {
  // The node becomes an instantiation of a copy before its type is asked for.
  Outcome o = run("h", [](Loaded &l) {
    // An internal error is swallowed because the rewrite under test comes before the step that
    // could raise it. The tree is inspected whether or not the call finished.
    try {
      Omb_Tcexp_tcExp(l.te, nullptr, l.e);
    } catch (const Omb_Core_Impossible &) {
    }
    auto *in = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(l.e->r);
    // Three conditions: the node became an instantiation, it carries no types, and its operand is
    // still the variable. Failing here returns int, while a function not marked as used returns
    // unsigned int, so the printed type tells which half went wrong.
    if (in == nullptr || in->ts != nullptr || !Omb_Absyn_is<Omb_Absyn_Var_e>(in->e->r)) return Omb_Absyn_sint_type;
    auto *fb = Omb_Absyn_as<Omb_Absyn_Funname_b>(Omb_Absyn_as<Omb_Absyn_Var_e>(in->e->r)->b);
    if (!Omb_Tcenv_table_lookup(l.te->genv->ordinaries, fb->fd->name)->f1) return Omb_Absyn_uint_type;
    return Omb_Absyn_void_type;
  });
  EXPECT_EQ(o.type, "void") << "h becomes Instantiate_e(h, []) and is marked used";
  // Under NoInstantiate the value keeps its type, and no expected type reaches it.
  Outcome no = run("h", [](Loaded &l) {
    // The copy is needed because the expression's own node is being replaced. Wrapping l.e itself
    // would make the node its own operand.
    l.e->r = Omb_Absyn_mk<Omb_Absyn_NoInstantiate_e>(Omb_Absyn_copy_exp(l.e));
    type_t want = Omb_Absyn_uchar_type;
    return Omb_Tcexp_tcExp(l.te, &want, l.e);
  });
  EXPECT_EQ(no.type, "int (@)(int x)");
  EXPECT_EQ(no.err, "");
}

TEST(Tcexp, AliasDeclarationsAroundACall) {
  ChildResult r = run_in_child([] {
    type_t uq = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type, Omb_Absyn_false_type,
                    Omb_Absyn_al_qual_type);
    auto arg = [&](const char *n) { return var_of(vardecl(n, uq)); };
    exp_t f = var_of(vardecl("f", Omb_Absyn_sint_type));
    exp_t call = Omb_Absyn_fncall_exp(f, L({arg("a"), arg("b"), arg("c")}), 0);
    // The call expression is turned into the block of declarations, and the copy supplies the call
    // that ends up inside it. The two must be separate, or the call would contain itself.
    exp_t copy = Omb_Tcutil_deep_copy_exp(0, call);
    // Positions count from 0, so the list picks a and c and leaves b in place. Each picked
    // argument is bound to a new alias variable, and the call uses that variable instead.
    if (!Omb_Tcexp_insert_alias_stmts(Omb_Tcenv_tc_init(), call, copy, L({0, 2}))) return 1;
    // The rewritten tree exists in the child alone, so it is printed for the parent to compare.
    // The 1 after the bar says that the expression has no type any more: it has to be checked
    // again in its new form.
    Omb_fprintf(Omb_stdout, Omb_lit("%s|%d"), Omb_String_pa(Omb_Absynpp_exp2string(call)),
                Omb_Int_pa(call->topt == nullptr));
    // A position past the arguments is an internal error.
    exp_t two = Omb_Absyn_fncall_exp(f, L({arg("a")}), 0);
    // A single argument and position 3 give "bad count 1/3". The message is added to the same
    // output line, so one comparison below covers the result and both errors.
    try {
      Omb_Tcexp_insert_alias_stmts(Omb_Tcenv_tc_init(), two, Omb_Tcutil_deep_copy_exp(0, two), L({3}));
    } catch (const Omb_Core_Impossible &x) {
      Omb_fprintf(Omb_stdout, Omb_lit("|%s"), Omb_String_pa(x.msg));
    }
    try {
      Omb_Tcexp_insert_alias_stmts(Omb_Tcenv_tc_init(), f, f, L({0}));
    } catch (const Omb_Core_Impossible &x) {
      Omb_fprintf(Omb_stdout, Omb_lit("|%s"), Omb_String_pa(x.msg));
    }
    // Output still held in a buffer could be lost when the child ends, so it is written out before
    // returning.
    Omb_fflush(Omb_stdout);
    return 0;
  });
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "({let alias <#0> int *#0 __aliasvar0 = a;\n"
            "  ({let alias <#1> int *#1 __aliasvar1 = c;\n"
            "    f(__aliasvar0,b,__aliasvar1);});})|1|bad count 1/3 for alias coercion!|not a function call!")
      << "the alias of argument 0 outermost, that of 2 inside, the call with both replaced";
}

TEST(Tcexp, ExpectationsWithOpenParts) {
  ChildResult r = run_in_child([] {
    Tenv *te = Omb_Tcenv_tc_init();
    // NULL against a pointer whose nullability is open makes it nullable, silently.
    type_t nullable = evar(Omb_Kinds_boolko);
    // The nullability here is a variable that this test keeps hold of, so it can see afterwards
    // what the check bound it to. With a fixed non-null type the same NULL is reported as an
    // error.
    type_t want = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), nullable);
    type_t t = Omb_Tcexp_tcExp(te, &want, Omb_Absyn_null_exp(0));
    // The result must be the very type passed in, not an equal one, and its open part must now be
    // true. The exit codes 1 and 3 tell the two halves of this test apart.
    if (t != want || Omb_Absyn_compress(nullable) != Omb_Absyn_true_type) return 1;
    // An array literal against an array whose zero-termination is open fixes it to false
    // before the literal's own checker runs.
    type_t zt = evar(Omb_Kinds_boolko);
    type_t arr = Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), nullptr, zt, 0);
    // The literal has no elements, so nothing in it could influence the zero-termination; the
    // binding must come from the rule for array literals.
    exp_t lit = Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Array_e>(static_cast<Omb_Absyn_dexps_t>(nullptr)), 0);
    Omb_Tcexp_tcExp(te, &arr, lit);
    return Omb_Absyn_compress(zt) == Omb_Absyn_false_type ? 0 : 3;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}
