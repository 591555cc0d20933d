// Expression checking of calls, throw and instantiation: arguments against parameters, format attributes, the variadic parts (plain and injected into a datatype), alias-qualifier bounds, and exact diagnostics.
#include <gtest/gtest.h>

#include "atts.h"
#include "currgn.h"
#include "tcexp_support.h"

using namespace tcexp_test;

namespace {

const char *const program =
    "datatype D { A(int); B(double); C; E(int, int); }; datatype AD;\n"
    "void f(int i, int c, int fl, int s, int pp, int str, int h1, int h2, int cv, int vv, int iv, int cpf, int sf,\n"
    "       int pf, int bfa, int poly, int poly3, int qb, int ck, int abs_d, int tp, int ck2, int ck3, int ua) {\n";

type_t thin(type_t elt) { return heap_ptr(elt, Omb_Absyn_bounds_one(), Omb_Absyn_true_type); }
type_t fat_string() {
  return heap_ptr(Omb_Absyn_char_type, Omb_Absyn_fat_bound_type, Omb_Absyn_true_type, Omb_Absyn_false_type,
                  Omb_Absyn_const_tqual(0));
}
Omb_Core_pair<tqual_t, type_t> *tq(type_t t) { return Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), t); }

struct Fn {
  list_t<tvar_t> tvs = nullptr;
  list_t<Omb_Absyn_funarg_t> args = nullptr;
  bool c_varargs = false;
  vararg_info_t vai = nullptr;
  list_t<Omb_Absyn_qualbnd_t> qb = nullptr;
  attributes_t atts = nullptr;
  exp_opt_t checks = nullptr;
  list_t<vardecl_t> params = nullptr;  // the parameter variables the clause names
  type_t ret = Omb_Absyn_sint_type;
};
// A never-null pointer to the function.
type_t fnptr(const Fn &f) {
  type_t t = Omb_Absyn_function_type(f.tvs, Omb_Absyn_empty_effect, noq(), f.ret, f.args, f.c_varargs, f.vai, nullptr,
                                     f.qb, f.atts, nullptr, nullptr, nullptr, nullptr);
  // The clause is set afterwards: the constructor would ask the verifier for its assertion.
  Omb_Absyn_as<Omb_Absyn_FnType>(t)->i.checks_clause = f.checks;
  Omb_Absyn_as<Omb_Absyn_FnType>(t)->i.arg_vardecls = f.params;
  return heap_ptr(t, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
}
vararg_info_t varargs(type_t t, bool inject) {
  return Omb_new<Omb_Absyn_VarargInfo>(static_cast<var_opt_t>(nullptr), noq(), t, inject);
}
attributes_t format(format_type_t ft, int fmt, int first) {
  return L<attribute_t>({Omb_Absyn_mk<Omb_Atts_Format_att>(ft, fmt, first)});
}

Types types(const Decls &d) {
  datatypedecl_t D = d.datatypes.at("D");
  type_t dptr = thin(known_datatype(D));
  tvar_t a = tvar("`a", Omb_Kinds_mk, 9101), b = tvar("`b", Omb_Kinds_mk, 9102), c = tvar("`c", Omb_Kinds_mk, 9103);
  type_t long_tuple =
      Omb_Absyn_tuple_type(L({tq(Omb_Absyn_sint_type), tq(Omb_Absyn_double_type), tq(Omb_Absyn_sint_type),
                              tq(Omb_Absyn_double_type), tq(Omb_Absyn_sint_type), tq(Omb_Absyn_double_type)}));
  Fn h1{.args = L({farg(Omb_Absyn_sint_type), farg(Omb_Absyn_double_type)})};
  Fn h2{.args = L({farg(long_tuple)})};
  Fn cv{.args = L({farg(Omb_Absyn_sint_type)}), .c_varargs = true};
  Fn vv{.args = L({farg(Omb_Absyn_sint_type)}), .vai = varargs(Omb_Absyn_sint_type, false)};
  Fn iv{.args = L({farg(Omb_Absyn_sint_type)}), .vai = varargs(dptr, true)};
  Fn cpf{.args = L({farg(fat_string())}), .c_varargs = true, .atts = format(Omb_Atts_Printf_ft, 1, 2)};
  Fn sf{.args = L({farg(fat_string())}), .c_varargs = true, .atts = format(Omb_Atts_Scanf_ft, 1, 2)};
  Fn pf{.args = L({farg(fat_string())}), .vai = varargs(dptr, true), .atts = format(Omb_Atts_Printf_ft, 1, 2)};
  Fn bfa{.args = L({farg(fat_string())}), .c_varargs = true, .atts = format(Omb_Atts_Printf_ft, 1, 2)};
  Fn poly{.tvs = L({a}), .args = L({farg(vt(a))}), .ret = vt(a)};
  Fn poly3{.tvs = L({a, b, c}), .args = L({farg(vt(a)), farg(vt(b))}), .ret = vt(c)};
  Fn qb{.qb = L<Omb_Absyn_qualbnd_t>(
            {Omb_new<Omb_Core_pair<type_t, type_t>>(Omb_Absyn_al_qual_type, Omb_Absyn_un_qual_type)})};
  Fn ck{.args = L({farg(Omb_Absyn_sint_type)}), .checks = Omb_Absyn_signed_int_exp(1, 0)};
  // ck2(int x, int): @checks x > 0, the second parameter unnamed.
  vardecl_t x = Omb_Absyn_new_vardecl(0, local("x"), Omb_Absyn_sint_type, nullptr, nullptr);
  exp_t xv = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Param_b>(x), 0);
  xv->topt = Omb_Absyn_sint_type;
  exp_t zero = Omb_Absyn_signed_int_exp(0, 0);
  zero->topt = Omb_Absyn_sint_type;
  exp_t gt = Omb_Absyn_gt_exp(xv, zero, 0);
  gt->topt = Omb_Absyn_sint_type;
  Fn ck2{.args = L({farg(Omb_Absyn_sint_type), farg(Omb_Absyn_sint_type)}),
         .checks = gt,
         .params = L<vardecl_t>({x, nullptr})};
  // ck3(int ?p): @checks 1, called with a unique thin pointer that needs an alias.
  exp_t one = Omb_Absyn_signed_int_exp(1, 0);
  one->topt = Omb_Absyn_sint_type;
  type_t rv = evar(Omb_Kinds_eko);
  Fn ck3{.args = L({farg(Omb_Absyn_pointer_type(Omb_Absyn_sint_type, noq(), rv, Omb_Absyn_true_type,
                                                Omb_Absyn_fat_bound_type, Omb_Absyn_false_type, nullptr,
                                                Omb_Absyn_false_type, Omb_Absyn_al_qual_type))}),
         .checks = one};
  Fn abs_d{.args = L({farg(Omb_Absyn_sint_type)}), .vai = varargs(thin(known_datatype(d.datatypes.at("AD"))), true)};
  return {
      {"i", Omb_Absyn_sint_type},
      {"c", Omb_Absyn_char_type},
      {"fl", Omb_Absyn_float_type},
      {"s", Omb_Absyn_sshort_type},
      {"pp", thin(Omb_Absyn_sint_type)},
      {"str", fat_string()},
      {"h1", fnptr(h1)},
      {"h2", fnptr(h2)},
      {"cv", fnptr(cv)},
      {"vv", fnptr(vv)},
      {"iv", fnptr(iv)},
      {"cpf", fnptr(cpf)},
      {"sf", fnptr(sf)},
      {"pf", fnptr(pf)},
      {"bfa", fnptr(bfa)},
      {"poly", fnptr(poly)},
      {"poly3", fnptr(poly3)},
      {"qb", fnptr(qb)},
      {"ck", fnptr(ck)},
      {"abs_d", fnptr(abs_d)},
      {"tp", Omb_Absyn_tuple_type(L({tq(Omb_Absyn_sint_type), tq(Omb_Absyn_sint_type)}))},
      {"ck2", fnptr(ck2)},
      {"ck3", fnptr(ck3)},
      {"ua", Omb_Absyn_pointer_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_true_type,
                                    Omb_Absyn_bounds_one(), Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type,
                                    Omb_Absyn_un_qual_type)},
  };
}

type_t expected(const std::string &want) {
  if (want == "int") return Omb_Absyn_sint_type;
  if (want == "double") return Omb_Absyn_double_type;
  return nullptr;
}

Outcome check(const std::string &text, const std::string &want = "",
              const std::function<Tenv *(Tenv *)> &env = nullptr) {
  return check_against(program, types, expected, text, want, env);
}

void check_cases(const char *what, std::initializer_list<Case> cases) {
  check_rows(program, types, expected, what, cases);
}

// The variadic record a call left: "none", or the count and the chosen constructors.
Outcome vararg_record(const std::string &text) {
  return run(program, types, text, [](Loaded &l) {
    Omb_Tcexp_tcExp(l.te, nullptr, l.e);
    vararg_call_info_t v = Omb_Absyn_as<Omb_Absyn_FnCall_e>(l.e->r)->vai;
    std::string s = v == nullptr ? "none" : std::to_string(v->vararg_count);
    if (v != nullptr)
      for (list_t<datatypefield_t> f = v->injected_fields; f; f = f->tl) s += " " + S(*f->hd->name->name);
    return Omb_Absyn_var_type(tvar(Omb_strdup(Omb_cstring(s.c_str())).curr, Omb_Kinds_bk));
  });
}

}  // namespace

TEST(TcexpCall, ArgumentsAgainstParameters) {
  check_cases(
      "calls",
      {
          {"h1(1, 2.0)", "", "int", "h1(1,2.0)", ""},
          {"h1(c, fl)", "", "int", "h1((int)c,(double)fl)", ""},  // coerced to the parameters
          {"h1(1)", "", "int", "h1(1)", "@ too few arguments for function\n"},
          {"h1()", "", "int", "h1()", "@ too few arguments for function\n"},  // reported once
          {"h1(1, 2.0, 3)", "", "int", "h1(1,2.0,3)", "@ too many arguments for function\n"},
          {"h1(tp, 2.0)", "", "int", "h1(tp,2.0)",
           "@ actual argument has type $(int,int) but formal has type int\n  $(int,int) and int are not compatible. "
           "\n"},
          {"h1(pp, 2.0)", "", "int", "h1((int)pp,2.0)",
           "***Warnings***\n@ implicit cast from int * to int\n**************\n"},
          {"i(1)", "", "`EM#", "i(1)", "@ expected pointer to function but found int\n"},
          {"i(1)", "double", "double", "i(1)", "@ expected pointer to function but found int\n"},
          {"pp(1)", "", "`EM#", "pp(1)", "@ expected pointer to function but found int *\n"},
          // A C-style variadic function takes anything, unchecked.
          {"cv(1, pp, 2.0, str)", "", "int", "cv(1,pp,2.0,str)", ""},
          {"vv(1, c, 3)", "", "int", "vv(1,(int)c,3)", ""},
          {"vv(1, tp)", "", "int", "vv(1,tp)",
           "@ vararg requires type int but argument has type $(int,int)\n  $(int,int) and int are not compatible. \n"},
          {"qb()", "", "int", "qb()", "@ alias qualifier bounds violated: ALIASABLE <> UNIQUE\n"},
      });
  // Beyond 69 characters the two types go on lines of their own.
  Outcome longer = check("h2(i)");
  EXPECT_EQ(longer.err,
            "@ \nactual argument has type \n\tint\n but formal has type \n\t$(int,double,int,double,int,double)\n"
            "\n  int and $(int,double,int,double,int,double) are not compatible. \n");
}

TEST(TcexpCall, VariadicRecords) {
  struct R {
    const char *text, *record, *err;
  } rows[] = {
      {"h1(1, 2.0)", "none", ""},
      {"cv(1, 2, 3)", "none", ""},  // C varargs keep no record
      {"vv(1)", "0", ""},
      {"vv(1, 2, 3)", "2", ""},
      {"iv(1)", "0", ""},
      // char and short become int, float becomes double; an exact fit wins.
      {"iv(1, 2, 2.5, c, s, fl)", "5 A B A A B", ""},
      {"iv(1, tp)", "1", "@ can't find a field in datatype D to inject value of type $(int,int)\n"},
      {"abs_d(1, 2)", "1",
       "@ can't inject into abstract datatype AD *\n@ can't find a field in datatype AD to inject value of type int\n"},
  };
  for (const R &r : rows) {
    Outcome o = vararg_record(r.text);
    EXPECT_EQ(o.type, r.record) << r.text;
    EXPECT_EQ(o.err, r.err) << r.text;
  }
  Outcome casts = check("iv(1, c, fl)");
  EXPECT_EQ(casts.tree, "iv(1,(int)c,(double)fl)");
}

TEST(TcexpCall, FormatArguments) {
  check_cases(
      "formats",
      {
          // The literal format is cast to its fat parameter and still read.
          {"cpf(\"%d %s\", i, \"x\")", "", "int", "cpf((const char ?)\"%d %s\",i,(const char @)\"x\")",
           ""},  // cast once
          {"cpf(\"%d %s\", i)", "", "int", "cpf((const char ?)\"%d %s\",i)", "@ too few arguments\n"},
          {"cpf(\"%d %d\", i, i, i)", "", "int", "cpf((const char ?)\"%d %d\",i,i,i)", "@ too many arguments\n"},
          {"cpf(\"%*.*f\", i, c, fl)", "", "int", "cpf((const char ?)\"%*.*f\",i,(int)c,(double)fl)", ""},
          {"cpf(\"%d\", tp)", "", "int", "cpf((const char ?)\"%d\",tp)",
           "@ descriptor has type int but argument has type $(int,int)\n  $(int,int) and int are not compatible. \n"},
          // A faulty format: its error, then every checked argument is one too many.
          {"cpf(\"%zd\", i)", "", "int", "cpf((const char ?)\"%zd\",i)",
           "@ length modifier 'z' is not supported\n@ too many arguments\n"},
          {"cpf(\"%q\")", "", "int", "cpf((const char ?)\"%q\")", "@ bad format string\n"},
          // A format that is no literal cannot be read: C's function would trust it.
          {"cpf(str, i, tp)", "", "int", "cpf(str,i,tp)", "@ format must be a string literal when arguments follow\n"},
          {"cpf(str)", "", "int", "cpf(str)", "@ format must be a string literal\n"},
          {"cpf(i ? \"a\" : \"%%\")", "", "int", "cpf(i ? (const char ?)\"a\" : (const char ?)\"%%\")",
           ""},  // whatever its value, it reads nothing
          {"cpf(i ? \"a\" : \"%d\")", "", "int", "cpf(i ? (const char ?)\"a\" : (const char ?)\"%d\")",
           "@ too few arguments\n"},
          {"cpf(i ? \"%d\" : \"%d\", i)", "", "int", "cpf(i ? (const char ?)\"%d\" : (const char ?)\"%d\",i)",
           "@ format must be a string literal when arguments follow\n"},
          // A cast literal is read as a literal.
          {"cpf((const char @)\"%d\", tp)", "", "int", "cpf((const char ?)((const char @)((const char @)\"%d\")),tp)",
           "@ descriptor has type int but argument has type $(int,int)\n  $(int,int) and int are not compatible. \n"},
          // scanf writes through a never-null pointer; a literal string is no buffer.
          {"sf(\"%d\", pp)", "", "int", "sf((const char ?)\"%d\",(int @)pp)", ""},
          {"sf(\"%s\", pp)", "", "int", "sf((const char ?)\"%s\",pp)", "@ unbounded %s\n@ too many arguments\n"},
          {"sf(\"%1s\", \"x\")", "", "int", "sf((const char ?)\"%1s\",\"x\")",
           "@ descriptor has type char @{2U} but argument has type const char @{2U}\n  @false and @false are not "
           "compatible. \n"},
          // The format position names no argument, and the parameter is missing.
          {"bfa()", "", "int", "bfa()", "@ bad format arguments\n@ too few arguments for function\n"},
      });
  // With the dialect's varargs a string argument is fat, and the injected
  // arguments are not checked a second time.
  Outcome injected = vararg_record("pf(\"%d\", c)");
  EXPECT_EQ(injected.type, "1 A");
  EXPECT_EQ(injected.err, "");
}

TEST(TcexpCall, ThrowAndInstantiation) {
  check_cases("throw and instantiation",
              {
                  {"throw i", "", "`EM#", "throw i", "@ expected @extensible datatype exn @ but found int\n"},
                  {"throw i", "double", "double", "throw i", "@ expected @extensible datatype exn @ but found int\n"},
                  {"poly(i)", "", "int", "poly(i)", ""},
                  {"poly@<int>", "", "int (@)(int)", "poly", ""},
                  // The variables left are instantiated implicitly at once.
                  {"poly3@<int>", "", "`EM# (@)(int,`EM#)", "poly3", ""},
                  {"poly3@<int,double,char>", "", "char (@)(int,double)", "poly3", ""},
                  {"poly3@<int,int,int,int>", "", "`EM#", "poly3", "@ too many type variables in instantiation\n"},
                  {"i@<int>", "", "`EM#", "i", "@ expecting polymorphic type but found int\n"},
              });
}

TEST(TcexpCall, PartialInstantiationKeepsTheLaterVariables) {
  Outcome o = run(program, types, "poly3@<int>", [](Loaded &l) { return Omb_Tcexp_tcExpNoInst(l.te, nullptr, l.e); });
  EXPECT_EQ(o.type, "`c (@)<`b::M,`c::M>(int,`b)");
  EXPECT_EQ(o.err, "");
}

TEST(TcexpCall, CheckedPreconditionSubstitutedThenRewritten) {
  // Instantiating the callee's current region substitutes into its clause,
  // which the verifier translates; the call is then rewritten around it.
  Outcome o = check("ck(1)");
  EXPECT_EQ(o.type, "int");
  EXPECT_EQ(o.tree, "({$(int) temp = $(1);\n  let $(arg0) = temp;\n  assert(1);\n  ck(arg0);})");
}

TEST(TcexpCall, CheckedPreconditionRewritesTheCall) {
  // Without a current-region variable the callee is not substituted into,
  // and the call itself is rewritten.
  auto no_current_region = [](Tenv *te) {
    Omb_CurRgn_curr_tvar = nullptr;
    return te;
  };
  Outcome o = check("ck2(i, 3)", "", no_current_region);
  EXPECT_EQ(o.type, "int");
  EXPECT_EQ(o.tree,
            "({$(int,int) temp = $(i,3);\n"
            "  let $(arg0,arg1) = temp;\n"
            "  assert(arg0 > 0);\n"
            "  ck2(arg0,arg1);})")
      << "the arguments bound once, the clause asserted of them, then the call";
  EXPECT_EQ(o.err, "");
  // A unique argument gets its alias around the call as written; checking
  // the aliased call rewrites it again.
  // The second check goes through the statement expressions of the aliases,
  // whose checker is a stage of its own; the alias is never refused as a non-call.
  Outcome aliased = check("ck3(ua)", "", no_current_region);
  EXPECT_NE(aliased.tree, "not a function call!");
  if (aliased.type != "impossible") {
    EXPECT_EQ(aliased.type, "int");
    EXPECT_NE(aliased.tree.find("__aliasvar"), std::string::npos) << aliased.tree;
  }
}

TEST(TcexpCall, FreshEffectsOfAnInjection) {
  ChildResult r = run_in_child([] {
    Tenv *te = Omb_Tcenv_tc_init();
    te->fenv = Omb_Tcenv_bogus_fenv(Omb_Absyn_void_type, nullptr);
    tvar_t e = tvar("`e", Omb_Kinds_ek, 9201), t = tvar("`t", Omb_Kinds_bk, 9202);
    auto pair = [](tvar_t v, type_t x) { return Omb_new<Omb_Core_pair<tvar_t, type_t>>(v, x); };
    type_t open = evar(Omb_Kinds_eko);
    Omb_Tcutil_inst_t orig = L({pair(e, open), pair(t, Omb_Absyn_sint_type)});
    Omb_Tcutil_inst_t inst = L({pair(e, open), pair(t, Omb_Absyn_sint_type)});
    // An open effect becomes the current region joined with a fresh effect; other kinds are left alone.
    list_t<Omb_Core_pair<tvar_t, type_t> *> changed = Omb_Tcexp_fresh_effect_evars(te, orig, inst);
    if (Omb_List_length(changed) != 1 || changed->hd != orig->hd || orig->tl->hd->f1 != Omb_Absyn_sint_type) return 1;
    if (Omb_Absyn_app_con<Omb_Absyn_JoinCon>(Omb_Absyn_compress(orig->hd->f1)) == nullptr) return 2;
    // A closed effect changes nothing.
    Omb_Tcutil_inst_t closed = L({pair(e, Omb_Absyn_heap_rgn_type)});
    if (Omb_Tcexp_fresh_effect_evars(te, closed, L({pair(e, Omb_Absyn_heap_rgn_type)})) != nullptr) return 3;
    // Without entries in the table no effect was joined.
    hashtable_t<tvar_t, list_t<type_t>> table =
        Omb_Hashtable_create<tvar_t, list_t<type_t>>(10, Omb_Absyn_tvar_cmp, Omb_Absyn_tvar_id);
    if (Omb_Tcexp_inst_with_joineff(inst, table)) return 4;
    Omb_Hashtable_insert(table, e, L({Omb_Absyn_heap_rgn_type}));
    if (!Omb_Tcexp_inst_with_joineff(inst, table)) return 5;
    try {
      Omb_Tcexp_fresh_effect_evars(te, orig, inst->tl);
    } catch (const Omb_Core_Impossible &x) {
      Omb_fprintf(Omb_stdout, Omb_lit("%s"), Omb_String_pa(x.msg));
    }
    Omb_fflush(Omb_stdout);
    return 0;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "injection orig and inst must have same length");
}
