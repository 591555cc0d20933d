// Translation to C of expressions: each family printed as C, and the ones that check or move pointers compiled as 32-bit x86 and run.
#include "toc_support.h"

#include "child.h"
#include "golden.h"
#include "flags.h"
#include "toc_exp_forms.h"

using namespace toc_test;

namespace {

// These are the checks an expression's annot can ask for: none, null, the bounds of a fat pointer,
// or both. A check that the translation does not act on is an internal error, as FramesErrors
// shows with null_only on a plain variable.
const Omb_Exn *const no_check = &Omb_InsertChecks_NoCheck_val;
const Omb_Exn *const null_only = &Omb_InsertChecks_NullOnly_val;
const Omb_Exn *const fat_bound = &Omb_InsertChecks_FatBound_val;
const Omb_Exn *const null_fat_bound = &Omb_InsertChecks_NullAndFatBound_val;

type_t sint() { return Omb_Absyn_sint_type; }
type_t uint() { return Omb_Absyn_uint_type; }
type_t chr() { return Omb_Absyn_char_type; }

// Changes e itself and returns it, so calls can be nested while a tree is built.
exp_t annotated(exp_t e, const Omb_Exn *a) {
  e->annot = a;
  return e;
}
// t is the type of the result. It is given by hand because no type checker runs on these trees,
// and the translation needs a type on the nodes it reads.
exp_t prim2(primop_t op, exp_t a, exp_t b, type_t t) { return typed(Omb_Absyn_prim2_exp(op, a, b, 0), t); }
exp_t prim1(primop_t op, exp_t a, type_t t) { return typed(Omb_Absyn_prim1_exp(op, a, 0), t); }
// The cast expression gets the target type as its own. The default of no_check matters: a pointer
// cast left with the empty annotation ends in an internal error, as PointerCasts shows.
exp_t cast(type_t t, exp_t e1, const Omb_Exn *a = no_check) {
  return annotated(typed(Omb_Absyn_cast_exp(t, e1, false, Omb_Absyn_Coerce_convert, 0), t), a);
}
opt_t<primop_t> op(primop_t p) { return Omb_new<Omb_Core_Opt<primop_t>>(p); }
// A null o means plain assignment. The result takes its type from a, so a must already be typed.
exp_t assignop(exp_t a, opt_t<primop_t> o, exp_t b) { return typed(Omb_Absyn_assignop_exp(a, o, b, 0), a->topt); }
exp_t incr(exp_t a, incrementor_t i, const Omb_Exn *an = no_check) {
  return annotated(typed(Omb_Absyn_increment_exp(a, i, 0), a->topt), an);
}
// The annotation has no default here, so each caller says whether the index is checked.
exp_t subscript(exp_t a, exp_t i, type_t t, const Omb_Exn *an) {
  return annotated(typed(Omb_Absyn_subscript_exp(a, i, 0), t), an);
}
// The type decides the form: 0 for a thin pointer, a call of _tag_fat with zeros for a fat one.
exp_t null_of(type_t t) { return typed(Omb_Absyn_null_exp(0), t); }
// The type promises n elements, so a cast to it from a fat pointer asks for a bound of n, and a
// cast from it to a fat pointer uses n as the size.
type_t thin_n(type_t elt, int n, bool nullable = true, bool zt = false) {
  return ptr(elt, Omb_Absyn_thin_bounds_int(n), nullable, zt);
}

class TocExpTest : public TocTest {
 protected:
  // Both environments below are made from this region, so it is declared ahead of them.
  Omb_Region_scope region;
  // env translates code inside a function, where calls and statement expressions may appear. top
  // translates initializers at file level, which have to be constant in C, so bounds and
  // allocations take other forms or are refused.
  Omb_Toc_env_t env = nullptr, top = nullptr;
  void SetUp() override {
    TocTest::SetUp();
    top = Omb_Toc_empty_env(region);
    env = Omb_Toc_clear_toplevel(region, top);
  }
  // exp_to_c rewrites the node in place and C then prints the same node, so an expression must not
  // be translated twice.
  std::string tr(exp_t e) {
    Omb_Toc_exp_to_c(env, e);
    return C(e);
  }
  std::string tr_top(exp_t e) {
    Omb_Toc_exp_to_c(top, e);
    return C(e);
  }
};

// The emitted C, compiled with warnings against the run time and run with the
// arguments given.
ChildResult run_c(const std::string &program, const std::vector<std::string> &args = {}) {
  std::string dir = temp_dir();
  write_file(dir + "/prog.c", "#include \"ombrt.h\"\n#include <stdio.h>\n#include <stdlib.h>\n" + program);
  // The code is built for 32-bit x86. Unused values are let through because a checked expression
  // used as a statement drops its result; the other warnings of -Wall stay on.
  ChildResult cc =
      run_program({"gcc", "-m32", "-std=gnu11", "-Wall", "-Wno-unused-value", "-I", OMB_SOURCE_DIR "/runtime",
                   dir + "/prog.c", OMB_BINARY_DIR "/lib/libombrt.a", "-lgc", "-o", dir + "/prog"});
  // Any text on the compiler's error stream fails the test, even a warning. If a program was still
  // produced it goes on to run, so its output is compared as well.
  if (cc.status != 0 || !cc.err.empty()) {
    ADD_FAILURE() << "the emitted C does not compile cleanly:\n" << cc.err << "\n" << program;
    if (cc.status != 0) return cc;
  }
  // The program's own path comes first, so the given arguments start at index 1, where arg(1)
  // looks.
  std::vector<std::string> argv = {dir + "/prog"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv);
}
// The diagnostics of an internal error raised at a location by f.
std::string located_impos(const std::function<void()> &f) {
  // For errors reported with a source location, whose text goes to the diagnostics. The inner
  // function tells whether Omb_Core_Impossible was thrown; another exception passes through.
  // Callers set a nonzero location on the node.
  return diagnostics([&] {
    try {
      f();
    } catch (const Omb_Core_Impossible &) {
      return true;
    }
    return false;
  });
}
// The printed C of a test's functions, kept beside the tests.
void expect_golden(const char *name, const std::string &program) {
  // The golden file holds the program without the include lines that run_c puts in front of it.
  golden_expect(std::string(OMB_SOURCE_DIR "/tests/src/toc/golden/") + name + ".c", program, name);
}
// argv is a fat pointer to fat pointers, so curr is read twice: once to reach the array, once to
// reach the characters of argument i.
std::string arg(int i) { return "atoi((char *)((struct _fat_ptr *)argv.curr)[" + std::to_string(i) + "].curr)"; }

// These are only the beginnings of the messages. The tests compare them as prefixes, which leaves
// out the place in the source that follows.
const char uncaught_bounds[] = "Uncaught exception Array_bounds thrown\n from around ";
const char uncaught_null[] = "Uncaught exception Null_Exception thrown\n from around ";
const char uncaught_assert[] = "Uncaught exception Assert_Exception thrown\n from around ";

// make is a function so that the tree is built only when its turn comes.
struct Printed {
  const char *what;
  std::function<exp_t()> make;
  const char *want;
};

// Temporaries are numbered on through the whole test, so the _tmp numbers in want depend on the
// cases before. Adding, removing or moving a case that takes a temporary shifts the later ones. A
// case may also take a number without printing it: the first one seen in PointerCasts is _tmp1.
void check_printed(Omb_Toc_env_t env, const std::vector<Printed> &cases) {
  for (auto &c : cases) {
    exp_t e = c.make();
    Omb_Toc_exp_to_c(env, e);
    EXPECT_EQ(C(e), c.want) << c.what;
  }
}

TEST_F(TocExpTest, ConstantsAndPrimitiveOperators) {
  // The operands are functions, not shared nodes, because translation rewrites a node and each
  // case needs a fresh one.
  auto p = [] { return var("p", fat(sint())); };
  auto q = [] { return var("q", fat(sint())); };
  auto s = [] { return var("s", thin(chr(), true, true)); };
  auto z = [] { return var("z", thin(sint(), true, true)); };
  auto t = [] { return var("t", thin_n(sint(), 10)); };
  // The kind of pointer picks the form. Fat and zero-terminated pointers go through run-time
  // helpers, while plain thin ones use C's own operators. A difference of fat pointers is taken in
  // bytes and divided by a signed size, so it can be negative. A nullable thin pointer to 10
  // elements counts as 10 or, when null, as 0.
  std::vector<Printed> cases = {
      {"NULL thin", [] { return null_of(thin(sint())); }, "0"},
      {"NULL fat", [] { return null_of(fat(sint())); }, "_tag_fat(0,0,0)"},
      {"fat plus", [&] { return prim2(Omb_Absyn_Plus, p(), sconst(2), fat(sint())); },
       "_fat_ptr_plus(p,sizeof(int),2)"},
      {"zt char plus", [&] { return prim2(Omb_Absyn_Plus, s(), sconst(2), thin(chr(), true, true)); },
       "_zero_arr_plus_char(s,1U,2)"},
      {"zt int plus", [&] { return prim2(Omb_Absyn_Plus, z(), sconst(2), thin(sint(), true, true)); },
       "_zero_arr_plus_other(sizeof(int),z,1U,2)"},
      {"thin plus", [&] { return prim2(Omb_Absyn_Plus, t(), sconst(2), thin_n(sint(), 10)); }, "t + 2"},
      {"fat difference", [&] { return prim2(Omb_Absyn_Minus, p(), q(), sint()); },
       "(p.curr - q.curr) / (int)sizeof(int)"},
      {"fat minus int", [&] { return prim2(Omb_Absyn_Minus, p(), sconst(1), fat(sint())); },
       "_fat_ptr_plus(p,sizeof(int),- 1)"},
      {"thin compared with fat", [&] { return prim2(Omb_Absyn_Eq, t(), q(), sint()); }, "t == (void *)q.curr"},
      {"fat compared", [&] { return prim2(Omb_Absyn_Lt, p(), q(), sint()); }, "(int *)p.curr < (int *)q.curr"},
      {"numelts fat", [&] { return prim1(Omb_Absyn_Numelts, p(), uint()); }, "_get_fat_size(p,sizeof(int))"},
      {"numelts zt char", [&] { return prim1(Omb_Absyn_Numelts, s(), uint()); }, "_get_zero_arr_size_char(s,1U)"},
      {"numelts zt int", [&] { return prim1(Omb_Absyn_Numelts, z(), uint()); },
       "_get_zero_arr_size_other(sizeof(int),z,1U)"},
      {"numelts nullable thin", [&] { return prim1(Omb_Absyn_Numelts, t(), uint()); }, "t ? 10U : 0U"},
      {"numelts non-null thin", [&] { return prim1(Omb_Absyn_Numelts, var("n", thin_n(sint(), 10, false)), uint()); },
       "10U"},
      {"tagof", [&] { return prim1(Omb_Absyn_Tagof, var("d", thin(sint())), uint()); }, "*((const unsigned int *)d)"},
      {"checked assert", [&] { return typed(Omb_Absyn_assert_exp(var("x", sint()), false, 0), sint()); },
       "x ? 1 : (int)_throw_assert()"},
      {"proved assert", [&] { return typed(Omb_Absyn_assert_exp(var("x", sint()), true, 0), sint()); }, "1"},
      {"sizeof a type", [&] { return typed(Omb_Absyn_sizeoftype_exp(fat(sint()), 0), uint()); },
       "sizeof(struct _fat_ptr)"},
      {"conditional",
       [&] { return typed(Omb_Absyn_conditional_exp(var("x", sint()), null_of(fat(sint())), p(), 0), fat(sint())); },
       "x ? _tag_fat(0,0,0) : p"},
  };
  check_printed(env, cases);
  // A file-level initializer can't call _tag_fat, so the three pointers of the fat NULL are
  // written out in braces.
  std::vector<Printed> at_top = {
      {"NULL fat at top level", [] { return null_of(fat(sint())); }, "{(void *)0,(void *)0,(void *)(0 + 0)}"},
      {"integer sum at top level", [] { return prim2(Omb_Absyn_Plus, sconst(1), sconst(2), sint()); }, "1 + 2"},
  };
  check_printed(top, at_top);
}

TEST_F(TocExpTest, AssignmentsIncrementsAndAddresses) {
  auto p = [] { return var("p", fat(sint())); };
  auto s = [] { return var("s", thin(chr(), true, true)); };
  auto z = [] { return var("z", thin(sint(), true, true)); };
  // The in-place helpers take the address of the pointer, since they move the variable itself, and
  // subtraction is passed as a negative offset. ++s on a zero-terminated pointer tests the current
  // character first: at the terminator it throws and does not move. Under null_only a null pointer
  // ends in the same bounds error.
  std::vector<Printed> cases = {
      {"fat +=", [&] { return assignop(p(), op(Omb_Absyn_Plus), sconst(3)); },
       "_fat_ptr_inplace_plus(&p,sizeof(int),3)"},
      {"fat -=", [&] { return assignop(p(), op(Omb_Absyn_Minus), sconst(3)); },
       "_fat_ptr_inplace_plus(&p,sizeof(int),- 3)"},
      {"zt char +=", [&] { return assignop(s(), op(Omb_Absyn_Plus), sconst(2)); }, "_zero_arr_inplace_plus_char(&s,2)"},
      {"zt int +=", [&] { return assignop(z(), op(Omb_Absyn_Plus), sconst(2)); },
       "(int *)_zero_arr_inplace_plus_other(sizeof(int),&z,2)"},
      {"plain assignment", [&] { return assignop(var("x", sint()), nullptr, sconst(2)); }, "x = 2"},
      {"int +=", [&] { return assignop(var("x", sint()), op(Omb_Absyn_Times), sconst(2)); }, "x *= 2"},
      {"fat p--", [&] { return incr(p(), Omb_Absyn_PostDec); }, "_fat_ptr_inplace_plus_post(&p,sizeof(int),-1)"},
      {"fat --p", [&] { return incr(p(), Omb_Absyn_PreDec); }, "_fat_ptr_inplace_plus(&p,sizeof(int),-1)"},
      {"fat p++", [&] { return incr(p(), Omb_Absyn_PostInc); }, "_fat_ptr_inplace_plus_post(&p,sizeof(int),1)"},
      {"zt char s++", [&] { return incr(s(), Omb_Absyn_PostInc); }, "_zero_arr_inplace_plus_post_char(&s,1)"},
      {"zt int z++", [&] { return incr(z(), Omb_Absyn_PostInc); },
       "(int *)_zero_arr_inplace_plus_post_other(sizeof(int),&z,1)"},
      {"zt ++s", [&] { return incr(s(), Omb_Absyn_PreInc); },
       "({char * * _tmp0 = &s;\n  if (*(*_tmp0) != 0) {++(*_tmp0);\n  }\n  \n  else {_throw_arraybounds();\n  }\n  \n  "
       "*_tmp0;})"},
      {"zt ++s checking null", [&] { return incr(s(), Omb_Absyn_PreInc, null_only); },
       "({char * * _tmp1 = &s;\n  if (*_tmp1 != 0 && *(*_tmp1) != 0) {++(*_tmp1);\n  }\n  \n  else "
       "{_throw_arraybounds();\n  }\n  \n  *_tmp1;})"},
      {"int x++", [&] { return incr(var("x", sint()), Omb_Absyn_PostInc); }, "x++"},
      {"address of a variable", [&] { return typed(Omb_Absyn_address_exp(var("x", sint()), 0), thin(sint())); }, "&x"},
      {"address of a deref",
       [&] {
         return typed(Omb_Absyn_address_exp(
                          annotated(typed(Omb_Absyn_deref_exp(var("t", thin(sint())), 0), sint()), no_check), 0),
                      thin(sint()));
       },
       "&(*t)"},
  };
  check_printed(env, cases);
  // A zero-terminated pointer takes += but not -=, and a fat one takes both but not *=. The last
  // refusal is a swap of two chars, which are neither pointers nor boxed values.
  EXPECT_EQ(internal([&] { tr(assignop(s(), op(Omb_Absyn_Minus), sconst(2))); }),
            "Toc: bad zero-terminated pointer arithmetic");
  EXPECT_EQ(internal([&] { tr(assignop(p(), op(Omb_Absyn_Times), sconst(2))); }), "Toc: bad t ? pointer arithmetic");
  EXPECT_EQ(internal([&] { tr(typed(Omb_Absyn_swap_exp(var("a", chr()), var("b", chr()), 0), Omb_Absyn_void_type)); }),
            "Toc: Swap_e: is_pointer_or_boxed: not a pointer or boxed type");
}

TEST_F(TocExpTest, PointerCasts) {
  auto p = [] { return var("p", fat(sint())); };
  type_t zc = thin(chr(), true, true);
  // Adding bounds needs a size: the count in the type, 1 for a plain thin pointer, or a length
  // measured at run time for a zero-terminated one. The measured pointer is held in a temporary,
  // so it is evaluated once. A cast that gives up zero-termination takes 1 off the size, which
  // puts the terminator out of bounds and keeps it from being overwritten.
  std::vector<Printed> cases = {
      {"thin to fat", [&] { return cast(fat(sint()), var("t", thin(sint()))); }, "_tag_fat(t,sizeof(int),1U)"},
      {"thin of 10 to fat", [&] { return cast(fat(sint()), var("t", thin_n(sint(), 10))); },
       "_tag_fat(t,sizeof(int),10U)"},
      {"string to fat zt",
       [&] {
         // The text has two letters, but its type counts 3 elements with the terminator, and that
         // is the size passed on.
         return cast(fat(chr(), true), typed(Omb_Absyn_string_exp(Omb_lit("ab"), 0), thin_n(chr(), 3, false, true)));
       },
       "_tag_fat(\"ab\",sizeof(char),3U)"},
      {"zt thin to fat zt", [&] { return cast(fat(chr(), true), var("s", zc)); },
       "({char * _tmp1 = s;\n  _tag_fat((void *)_tmp1,sizeof(char),_get_zero_arr_size_char((void "
       "*)_tmp1,\n\t\t\t\t\t\t\t      1U));})"},
      {"zt thin to fat", [&] { return cast(fat(chr()), var("s", zc)); },
       "({char * _tmp2 = s;\n  _tag_fat((void *)_tmp2,sizeof(char),_get_zero_arr_size_char((void "
       "*)_tmp2,\n\t\t\t\t\t\t\t      1U) - 1U);})"},
      {"zt thin of 5 to fat zt", [&] { return cast(fat(chr(), true), var("s", thin_n(chr(), 5, true, true))); },
       "_tag_fat(s,sizeof(char),5U)"},
      {"fat to thin of 4, bound checked", [&] { return cast(thin_n(sint(), 4), p(), fat_bound); },
       "(int *)_untag_fat_ptr_check_bound(p,sizeof(int),4U)"},
      {"fat to thin of 4, null and bound", [&] { return cast(thin_n(sint(), 4), p(), null_fat_bound); },
       "(int *)_check_null(_untag_fat_ptr_check_bound(p,sizeof(int),4U))"},
      {"fat to thin, no check", [&] { return cast(thin(sint()), p(), no_check); },
       "(int *)_untag_fat_ptr(p,sizeof(int),1U)"},
      {"fat zt to thin zt", [&] { return cast(thin(chr(), true, true), var("f", fat(chr(), true)), no_check); },
       "(char *)_untag_fat_ptr(f,sizeof(char),1U)"},
      {"fat zt to fat", [&] { return cast(fat(chr()), var("f", fat(chr(), true))); },
       "_fat_ptr_decrease_size(f,sizeof(char),1U)"},
      {"thin to thin under NullOnly",
       [&] { return cast(thin(Omb_Absyn_void_type), var("t", thin(sint())), null_only); }, "_check_null(t)"},
      {"thin to thin, same C type", [&] { return cast(thin(sint(), false), var("t", thin(sint())), no_check); }, "t"},
      {"fat to int", [&] { return cast(uint(), p()); }, "(unsigned int)p.curr"},
      {"int to char", [&] { return cast(chr(), var("x", sint())); }, "(char)x"},
      {"int to int", [&] { return cast(sint(), var("x", sint())); }, "x"},
  };
  check_printed(env, cases);
  // The third pointer is the end of the array, t + 4U for four elements.
  std::vector<Printed> at_top = {
      {"thin to fat at top level", [&] { return cast(fat(sint()), var("t", thin_n(sint(), 4))); },
       "{(void *)t,(void *)t,(void *)(t + 4U)}"},
  };
  check_printed(top, at_top);
  // Inside a function this cast calls _fat_ptr_decrease_size, and such a call can't stand in a
  // file-level initializer.
  EXPECT_EQ(internal([&] { tr_top(cast(fat(chr()), var("f", fat(chr(), true)))); }),
            "can't coerce a ZEROTERM to a non-const NOZEROTERM pointer at toplevel");
  std::string err = located_impos([&] {
    // The empty annotation means that nobody decided whether null is to be checked, and the
    // translation stops there instead of leaving the check out.
    exp_t e = cast(thin(Omb_Absyn_void_type), var("t", thin(sint())), &Omb_Absyn_EmptyAnnot_val);
    e->loc = 1;
    tr(e);
  });
  EXPECT_NE(err.find("Toc: do_null_check"), std::string::npos) << err;
}

TEST_F(TocExpTest, FramesErrors) {
  // No type is set on this node. It serves further down as an operand of +, which needs the type
  // to tell pointer arithmetic from a sum of integers.
  exp_t untyped = Omb_Absyn_var_exp(local("x"), 0);
  std::string err = located_impos([&] {
    exp_t e = Omb_Absyn_var_exp(local("x"), 1);
    tr(e);
  });
  EXPECT_NE(err.find("exp_to_c: no type for x"), std::string::npos) << err;
  err = located_impos([&] {
    // Translating a variable involves no null check, so the one asked for here would be lost
    // without notice; the translation reports it instead.
    exp_t e = annotated(var("x", sint()), null_only);
    e->loc = 1;
    tr(e);
  });
  EXPECT_NE(err.find("Toc did not examine an inserted check: x"), std::string::npos) << err;
  err = located_impos([&] {
    exp_t s = var("s", thin(chr(), true, true));
    // This is (*s)++, a change to the character itself and not to the pointer. An in-place
    // increment through a zero-terminated pointer is refused.
    exp_t e = incr(annotated(typed(Omb_Absyn_deref_exp(s, 0), chr()), no_check), Omb_Absyn_PostInc);
    e->loc = 1;
    tr(e);
  });
  EXPECT_NE(err.find("in-place increment is not supported when"), std::string::npos) << err;
  // The same operator on two integers is accepted at top level, so it is the pointer type that
  // causes this error.
  EXPECT_EQ(internal([&] { tr_top(prim2(Omb_Absyn_Plus, var("t", thin(sint())), sconst(1), thin(sint()))); }),
            "can't do pointer arithmetic at top-level");
  EXPECT_EQ(internal([&] { tr(prim2(Omb_Absyn_Plus, untyped, sconst(1), sint())); }), "Toc: Missing type in primop ");
  // An int has no element count, so numelts has nothing to produce.
  EXPECT_EQ(internal([&] { tr(prim1(Omb_Absyn_Numelts, var("x", sint()), uint())); }),
            "Toc: numelts primop applied to non-pointer int");
  exp_t ul = typed(Omb_Absyn_unresolvedmem_exp(nullptr, nullptr, 0), sint());
  EXPECT_EQ(internal([&] { tr(ul); }), "Toc: UnresolvedMem");
  // A statement expression's statement is translated in place.
  exp_t se = typed(Omb_Absyn_stmt_exp(Omb_Absyn_exp_stmt(null_of(fat(sint())), 0), 0), fat(sint()));
  EXPECT_EQ(tr(se), "({_tag_fat(0,0,0);})");
}

// Pointer arithmetic, checked subscripts and in-place moves, as the emitted C computes them.
TEST_F(TocExpTest, FatAndZeroTerminatedPointersRun) {
  type_t fi = fat(sint());
  // The emitted text is pasted into the functions below, so the variable names used in these
  // trees, p, q, n, i and s, must match the names of their parameters.
  std::string diff = tr(prim2(Omb_Absyn_Minus, var("p", fi), var("q", fi), sint()));
  std::string plus = tr(prim2(Omb_Absyn_Plus, var("p", fi), var("n", sint()), fi));
  std::string get = tr(subscript(var("p", fi), var("i", uint()), sint(), fat_bound));
  std::string bump = tr(incr(var("p", fi), Omb_Absyn_PostInc));
  type_t zc = thin(chr(), true, true);
  std::string adv = tr(assignop(var("s", zc), op(Omb_Absyn_Plus), var("n", sint())));
  // This is the only translation here that prints a temporary, _tmp0. Another one placed ahead of
  // it that takes a number would change the golden text.
  std::string pre = tr(incr(var("s", zc), Omb_Absyn_PreInc));
  std::string size = tr(prim1(Omb_Absyn_Numelts, var("s", zc), uint()));
  // One program holds all the cases. Its first argument, how, picks the line to run and the
  // second, k, is the offset or index, so a case is just two strings.
  std::string program = "static int diff(struct _fat_ptr p, struct _fat_ptr q) { return " + diff +
                        "; }\n"
                        "static int at(struct _fat_ptr p, unsigned i) { return " +
                        get +
                        "; }\n"
                        "static struct _fat_ptr plus(struct _fat_ptr p, int n) { return " +
                        plus +
                        "; }\n"
                        "static int next(struct _fat_ptr p) { " +
                        bump +
                        "; return *(int *)p.curr; }\n"
                        "static char *adv(char *s, int n) { " +
                        adv +
                        "; return s; }\n"
                        "static char *pre(char *s) { " +
                        pre +
                        "; return s; }\n"
                        "static unsigned size(char *s) { return " +
                        size +
                        "; }\n"
                        "int Omb_main(int argc, struct _fat_ptr argv) {\n"
                        "  static int arr[4] = {10, 11, 12, 13};\n"
                        "  static char buf[5] = \"abcd\";\n"
                        "  struct _fat_ptr p = _tag_fat(arr, sizeof(int), 4);\n"
                        "  struct _fat_ptr q = _fat_ptr_plus(p, sizeof(int), 3);\n"
                        "  int how = " +
                        arg(1) + ", k = " + arg(2) +
                        ";\n"
                        "  if (how == 0) printf(\"%d %d %d\\n\", diff(p, q), diff(q, p), diff(plus(p, k), p));\n"
                        "  if (how == 1) printf(\"%d %d\\n\", at(p, k), at(plus(q, -k), 0));\n"
                        "  if (how == 2) printf(\"%d\\n\", next(plus(p, k)));\n"
                        "  if (how == 3) printf(\"%s %u\\n\", adv(buf, k), size(adv(buf, k)));\n"
                        "  if (how == 4) printf(\"%s\\n\", pre(buf + k));\n"
                        "  return 0;\n}\n";
  expect_golden("pointers", program);
  // With k 3, at reads arr[3], 13, and q moved back by 3 reads 10; k 4 is past the four elements.
  // next starts at 11 and returns 12, as the move must reach p itself. adv by 2 leaves "cd", size
  // 3 with the terminator, while adv by 5 would pass the terminator of "abcd".
  struct Case {
    const char *how, *k, *out;
    const char *err;
  } cases[] = {
      {"0", "2", "-3 3 2\n", nullptr},  // a negative difference stays negative
      {"1", "3", "13 10\n", nullptr},  {"1", "4", "", uncaught_bounds},
      {"2", "1", "12\n", nullptr},     {"3", "2", "cd 3\n", nullptr},  // the pointer itself moves
      {"3", "5", "", uncaught_bounds}, {"4", "1", "cd\n", nullptr},
      {"4", "4", "", uncaught_bounds},  // at the terminator already
  };
  // The program is compiled again for every case, as run_c does both steps.
  for (auto &c : cases) {
    ChildResult r = run_c(program, {c.how, c.k});
    EXPECT_EQ(r.out, c.out) << c.how << " " << c.k << "\n" << r.err;
    // A case that expects an exception checks only how the error text starts; the exit status is
    // checked only where the run should succeed.
    if (c.err)
      EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.how << " " << c.k << "\n" << r.err;
    else
      EXPECT_EQ(r.status, 0) << c.how << " " << c.k << "\n" << r.err;
  }
}

// Casts that add or remove bounds, checked assertions, throws and swaps, as the emitted C runs them.
TEST_F(TocExpTest, CastsChecksThrowsAndSwapsRun) {
  type_t fi = fat(sint()), ip = thin(sint());
  // The target type promises 4 elements, so the check is made at the cast and the later read of
  // element 3 needs none.
  std::string narrow = tr(cast(thin_n(sint(), 4), var("p", fi), fat_bound));
  // The null check wraps the bound check. For a null fat pointer the run ends in Null_Exception,
  // so the bound check must let null through.
  std::string narrow_null = tr(cast(thin_n(sint(), 4), var("p", fi), null_fat_bound));
  std::string widen = tr(cast(fat(chr(), true), var("s", thin(chr(), true, true))));
  std::string chk = tr(typed(Omb_Absyn_assert_exp(var("x", sint()), false, 0), sint()));
  std::string thr = tr(typed(Omb_Absyn_throw_exp(var("e", thin(Omb_Absyn_void_type)), 0), sint()));
  // a[i++] :=: b over a fat array of int pointers.
  exp_t i_post = typed(Omb_Absyn_increment_exp(var("i", uint()), Omb_Absyn_PostInc, 0), uint());
  // The bound check belongs to the slot. Inside a swap the checked subscript has to yield the
  // address of the cell and not its value, as the cell is written too.
  exp_t slot = subscript(var("a", fat(ip)), i_post, ip, fat_bound);
  // The swap takes the address of both sides before it reads or writes either. That is what keeps
  // i++ from running twice, though the cell is used twice.
  std::string swap = tr(typed(Omb_Absyn_swap_exp(slot, var("b", ip), 0), Omb_Absyn_void_type));
  // k is also the length claimed for p over the four ints of arr. A smaller k makes p too short
  // for narrow without touching memory outside arr. For narrow_null, k 0 passes a null fat pointer
  // instead of p.
  std::string program = "static int *narrow(struct _fat_ptr p) { return " + narrow +
                        "; }\n"
                        "static int *narrow_null(struct _fat_ptr p) { return " +
                        narrow_null +
                        "; }\n"
                        "static struct _fat_ptr widen(char *s) { return " +
                        widen +
                        "; }\n"
                        "static int chk(int x) { return " +
                        chk +
                        "; }\n"
                        "static int thr(void *e) { return " +
                        thr +
                        "; }\n"
                        "static char mine[] = \"Mine\";\n"
                        "static struct _omb_exn_head mine_exn = {mine};\n"
                        "int Omb_main(int argc, struct _fat_ptr argv) {\n"
                        "  static int arr[4] = {10, 11, 12, 13};\n"
                        "  int how = " +
                        arg(1) + ", k = " + arg(2) +
                        ";\n"
                        "  struct _fat_ptr p = _tag_fat(arr, sizeof(int), k);\n"
                        "  if (how == 0) printf(\"%d\\n\", narrow(p)[3]);\n"
                        "  if (how == 1) printf(\"%d\\n\", narrow_null(k ? p : _tag_fat(0, 0, 0))[0]);\n"
                        "  if (how == 2) printf(\"%u\\n\", _get_fat_size(widen(\"abc\" + k), sizeof(char)));\n"
                        "  if (how == 3) printf(\"%d\\n\", chk(k));\n"
                        "  if (how == 4) printf(\"%d\\n\", thr(&mine_exn));\n"
                        "  if (how == 5) {\n"
                        "    int x = 1, y = 2, z = 3;\n"
                        "    int *cells[3] = {&x, &y, &z};\n"
                        "    struct _fat_ptr a = _tag_fat(cells, sizeof(int *), 3);\n"
                        "    int *b = &z;\n"
                        "    unsigned i = k;\n"
                        "    " +
                        swap +
                        ";\n"
                        "    printf(\"%u %d %d %d %d\\n\", i, *cells[0], *cells[1], *cells[2], *b);\n"
                        "  }\n"
                        "  return 0;\n}\n";
  expect_golden("casts_throws_swaps", program);
  // The name in the message is the text that the head of mine_exn points to, which lets the test
  // tell its own exception from the built-in ones.
  const char uncaught_mine[] = "Uncaught exception Mine thrown\n from around ";
  // Traced for how 5 with k 0: the cells point at 1, 2, 3 and b at 3. After the swap cells[0] is 3
  // and *b is 1, and i is 1, so the line reads 1 3 2 3 1. With k 3 the index is one past the last
  // cell. For how 2 with k 2 only "c" and the terminator are left, size 2.
  struct Case {
    const char *how, *k, *out;
    const char *err;
  } cases[] = {
      {"0", "4", "13\n", nullptr},        {"0", "3", "", uncaught_bounds},  // three elements where four are promised
      {"1", "4", "10\n", nullptr},        {"1", "0", "", uncaught_null},
      {"2", "0", "4\n", nullptr},  // the size counts the terminator
      {"2", "2", "2\n", nullptr},         {"3", "7", "1\n", nullptr},
      {"3", "0", "", uncaught_assert},    {"4", "0", "", uncaught_mine},
      {"5", "0", "1 3 2 3 1\n", nullptr},  // i moves once, and cells[0] and b trade places
      {"5", "3", "", uncaught_bounds},
  };
  for (auto &c : cases) {
    ChildResult r = run_c(program, {c.how, c.k});
    EXPECT_EQ(r.out, c.out) << c.how << " " << c.k << "\n" << r.err;
    if (c.err)
      EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.how << " " << c.k << "\n" << r.err;
    else
      EXPECT_EQ(r.status, 0) << c.how << " " << c.k << "\n" << r.err;
  }
}

// t is the type of the resulting pointer, and it decides whether the new pointer is wrapped with
// bounds.
exp_t new_of(exp_t init, type_t t) {
  return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_New_e>((exp_t) nullptr, init, (exp_t) nullptr), 0), t);
}
// Adding to the front builds the list backwards, and the in-place reversal restores the order
// given.
exp_t array_of(std::initializer_list<int> xs, type_t t) {
  list_t<exp_t> es = nullptr;
  for (int x : xs) es = Omb_List_cons(sconst(x), es);
  return typed(Omb_Absyn_array_exp(Omb_List_imp_rev(es), 0), t);
}
// zt asks for a terminating zero after the bound elements, so the array type passed in t must
// count one more than bound.
exp_t comprehension(exp_t bound, exp_t body, bool zt, type_t t) {
  vardecl_t i = Omb_Absyn_new_vardecl(0, local("i"), uint(), nullptr, nullptr);
  return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Comprehension_e>(i, bound, body, zt), 0), t);
}
// What n means depends on k. For calloc it is a number of elements, for malloc a number of bytes:
// malloc_of with 4 prints _omballoc_atomic(4), and the fat form gives an element size of 1 with n
// as the count.
exp_t malloc_of(malloc_kind_t k, type_t elt, exp_t n, bool fat_result, type_t t) {
  malloc_info_t mi{k, nullptr, nullptr, Omb_new<Omb_Core_Opt<type_t>>(elt), n, fat_result, false};
  return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), 0), t);
}
// The false type says that the array is not zero-terminated.
type_t arr_t(type_t elt, int n) {
  return Omb_Absyn_array_type(elt, noq(), Omb_Absyn_uint_exp(n, 0), Omb_Absyn_false_type, 0);
}

TEST_F(TocExpTest, AllocationAndInitializers) {
  exp_t heap5 = new_of(sconst(5), thin(sint()));
  // A thin new stays a new expression in the tree. The allocation call and the pointer type it
  // needs are left in its annotation for a later step.
  EXPECT_EQ(tr(heap5), "new 5");
  auto *info = dynamic_cast<const Omb_Toc_NewInfo *>(heap5->annot);
  // An assertion that ends the test, since the lines below read through info.
  ASSERT_NE(info, nullptr) << "the allocation is recorded on the new expression";
  // The atomic allocator is for memory without pointers, which the collector need not scan; an int
  // qualifies.
  EXPECT_EQ(C(info->alloc), "_omballoc_atomic(sizeof(int))");
  EXPECT_EQ(C(info->ptr_type), "int *");
  // The bound has a side effect, so the expected text must hold n++ once. It goes into _tmp1, and
  // both the loop and the size use that value.
  exp_t n_post = typed(Omb_Absyn_increment_exp(var("n", uint()), Omb_Absyn_PostInc, 0), uint());
  // A fat result needs the size twice, for the allocation and for the bounds, so it is first
  // stored in a temporary. The new expression inside stays as it is and only gets _tag_fat around
  // it.
  std::vector<Printed> cases = {
      {"fat new", [&] { return new_of(sconst(5), fat(sint())); }, "_tag_fat((new 5),sizeof(int),1U)"},
      {"new array literal",
       [&] {
         return new_of(array_of({1, 2, 3}, arr_t(sint(), 3)), fat(sint()));
       },
       "({unsigned int _tmp0 = 3;\n  _tag_fat((new {1,2,3}),sizeof(int),_tmp0);})"},
      {"new comprehension, bound read once",
       [&] { return new_of(comprehension(n_post, sconst(0), false, arr_t(sint(), 3)), fat(sint())); },
       "({unsigned int _tmp1 = n++;\n  ({unsigned int _tmp2 = _tmp1;\n    _tag_fat((new {for i < _tmp1 : "
       "0}),sizeof(int),_tmp2);});})"},
      {"calloc fat", [&] { return malloc_of(Omb_Absyn_Calloc, sint(), var("n", uint()), true, fat(sint())); },
       "({unsigned int _tmp3 = n;\n  _tag_fat(_ombcalloc_atomic(sizeof(int),_tmp3),sizeof(int),_tmp3);})"},
      {"malloc thin", [&] { return malloc_of(Omb_Absyn_Malloc, sint(), sconst(4), false, thin(sint())); },
       "(int *)_omballoc_atomic(4)"},
      {"malloc fat", [&] { return malloc_of(Omb_Absyn_Malloc, sint(), var("n", uint()), true, fat(sint())); },
       "({unsigned int _tmp4 = n;\n  _tag_fat(_omballoc_atomic(_tmp4),1U,_tmp4);})"},
      {"array literal in a function",
       [&] {
         return array_of({1, 2}, arr_t(sint(), 2));
       },
       "{1,2}"},
  };
  check_printed(env, cases);
  // At file level no loop can run, so a comprehension with a constant bound is written out element
  // by element. An array of zeros shrinks to empty braces, because C sets the elements that are
  // not listed to zero.
  std::vector<Printed> at_top = {
      {"array literal",
       [&] {
         return array_of({1, 2}, arr_t(sint(), 2));
       },
       "{1,2}"},
      {"comprehension of 7", [&] { return comprehension(uconst(3), sconst(7), false, arr_t(sint(), 3)); }, "{7,7,7}"},
      {"zero-terminated comprehension", [&] { return comprehension(uconst(3), sconst(7), true, arr_t(sint(), 4)); },
       "{7,7,7,(int)0U}"},
      {"comprehension of zeros", [&] { return comprehension(uconst(3), sconst(0), false, arr_t(sint(), 3)); }, "{}"},
  };
  check_printed(top, at_top);
}

// The annotation concerns the function pointer, not the arguments: null_only puts the check around
// f.
exp_t call(exp_t f, list_t<exp_t> args, type_t t, const Omb_Exn *a = no_check) {
  return annotated(typed(Omb_Absyn_fncall_exp(f, args, 0), t), a);
}
// n counts the variadic arguments at the end of args, and elt is their type. The cast relies on
// call having just built a function call node. Without this call information the arguments would
// be passed as in a plain call.
exp_t vararg_call(exp_t f, list_t<exp_t> args, int n, type_t elt) {
  exp_t e = call(f, args, sint());
  auto *vi = Omb_new<Omb_Absyn_VarargInfo>((var_opt_t) nullptr, noq(), elt, false);
  static_cast<Omb_Absyn_FnCall_e *>(e->r)->vai =
      Omb_new<Omb_Absyn_VarargCallInfo>(n, (list_t<datatypefield_t>)nullptr, vi);
  return e;
}

TEST_F(TocExpTest, CallsMembersAndTagChecks) {
  aggrfield_t fa = field("a", sint()), fb = field("b", sint());
  // Tags follow the order of the members and start at 1, so b has tag 2 in the expected text.
  aggrdecl_t ud = aggr(Omb_Absyn_UnionA, "U", L({fa, fb}), nullptr, true);
  type_t ut = aggr_type(ud);
  // read tells a value from a target of an assignment: for a tagged member it selects between
  // checking the tag and setting it.
  auto member = [&](exp_t of, const char *f, bool tagged, bool read, type_t t) {
    return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(of, V(f), tagged, read), 0), t);
  };
  // Variadic arguments are gathered in a temporary array and passed as one fat pointer; with none,
  // a null one of size 0 is passed. Reading a tagged member copies the union, compares the tag and
  // throws if it differs. Writing makes no comparison: it sets the tag along with the value, since
  // the store changes which member is live.
  std::vector<Printed> cases = {
      {"plain call", [&] { return call(var("f", sint()), L({var("x", sint())}), sint()); }, "f(x)"},
      {"call through a pointer checked for null",
       [&] { return call(var("fp", sint()), L({var("x", sint())}), sint(), null_only); }, "(_check_null(fp))(x)"},
      {"variadic call",
       [&] {
         return vararg_call(var("f", sint()), L({var("a", sint()), var("x", sint()), var("y", sint())}), 2, sint());
       },
       "({int _tmp0[2] = {x,y};\n  f(a,_tag_fat(_tmp0,sizeof(int),2));})"},
      {"variadic call without variadic arguments",
       [&] { return vararg_call(var("f", sint()), L({var("a", sint())}), 0, sint()); },
       "f(a,_tag_fat(0U,sizeof(int),0))"},
      {"rethrow",
       [&] {
         exp_t t = typed(Omb_Absyn_throw_exp(var("e", thin(Omb_Absyn_void_type)), 0), sint());
         static_cast<Omb_Absyn_Throw_e *>(t->r)->is_rethrow = true;
         return t;
       },
       "(int)_rethrow(e)"},
      {"tag check",
       [&] { return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_TagCheck_e>(var("u", ut), V("b")), 0), sint()); },
       "(u.b).tag == 2"},
      {"tag check through a pointer",
       [&] {
         exp_t d = annotated(typed(Omb_Absyn_deref_exp(var("p", thin(ut)), 0), ut), no_check);
         return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_TagCheck_e>(d, V("b")), 0), sint());
       },
       "(p->b).tag == 2"},
      {"tagged member read", [&] { return member(var("u", ut), "b", true, true, sint()); },
       "({union U _tmp2 = u;\n  if ((_tmp2.b).tag != 2) {_throw_match();\n  }\n  \n  (_tmp2.b).val;})"},
      {"tagged member written",
       [&] { return assignop(member(var("u", ut), "b", true, false, sint()), nullptr, sconst(5)); },
       "({struct _union_U_b * _tmp3 = &u.b;\n  _tmp3->tag = 2;\n  _tmp3->val = 5;})"},
  };
  check_printed(env, cases);
  // An int has no members, so there is no tag to look up.
  EXPECT_EQ(internal([&] {
              exp_t t =
                  typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_TagCheck_e>(var("x", sint()), V("b")), 0), sint());
              tr(t);
            }),
            "Toc: non-aggregate type in tagcheck");
}

TEST_F(TocExpTest, InjectedVariadicCallWrapsEachArgument) {
  auto arg_of = [](type_t t) { return L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), t)}); };
  datatypefield_t fi = Omb_new<Omb_Absyn_Datatypefield>(local("Int"), arg_of(sint()), 0, Omb_Absyn_Public);
  datatypefield_t fc = Omb_new<Omb_Absyn_Datatypefield>(local("Chr"), arg_of(chr()), 0, Omb_Absyn_Public);
  datatypedecl_t dd = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, local("A"), (list_t<tvar_t>)nullptr,
                                                      Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(L({fi, fc})),
                                                      false);
  type_t at = Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(dd)), nullptr);
  exp_t e = call(var("f", sint()), L({var("a", sint()), var("x", sint()), var("c", chr())}), sint());
  // The element type is a pointer to the datatype and the last argument turns injection on, so the
  // call may be given plain values that still have to be wrapped.
  auto *vi = Omb_new<Omb_Absyn_VarargInfo>((var_opt_t) nullptr, noq(), thin(at, false), true);
  // The list names the field for each extra argument, in order: Int wraps x and Chr wraps c. The
  // fixed argument a has no entry.
  static_cast<Omb_Absyn_FnCall_e *>(e->r)->vai = Omb_new<Omb_Absyn_VarargCallInfo>(2, L({fi, fc}), vi);
  // The tag is the field's position in the datatype, counted from 0. The wrappers are declared
  // ahead of the array, which holds their addresses, although the array's temporary has the lower
  // number.
  EXPECT_EQ(tr(e),
            "({struct Int_A_struct _tmp1 = Int_A_struct{.tag=0,.f1=x};\n"
            "  struct Chr_A_struct _tmp2 = Chr_A_struct{.tag=1,.f1=c};\n"
            "  void * _tmp0[2] = {&_tmp1,&_tmp2};\n"
            "  f(a,_tag_fat(_tmp0,sizeof(void *),2));})");
  // Injection is asked for here, but the element type is int, so there is no datatype to wrap the
  // argument in.
  exp_t bad = vararg_call(var("f", sint()), L({var("x", sint())}), 1, sint());
  static_cast<Omb_Absyn_FnCall_e *>(bad->r)->vai->vararg_param->inject = true;
  EXPECT_EQ(internal([&] { tr(bad); }), "Toc: unknown datatype in vararg with inject");
}

TEST_F(TocExpTest, PolymorphicFieldsAreCast) {
  // A type variable of this kind is represented as void * in C, so a value stored under it has to
  // be cast to its real type when it is used.
  tvar_t a = tvar("a", Omb_Kinds_bk);
  aggrdecl_t bd = aggr(Omb_Absyn_StructA, "Box", L({field("f", Omb_Absyn_var_type(a))}), L({a}));
  // This instance puts int * in place of the parameter, which is the type that the casts below
  // return to.
  type_t bt = aggr_type(bd, L({thin(sint())}));
  auto member = [&](exp_t of, bool read) {
    return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(of, V("f"), false, read), 0), thin(sint()));
  };
  auto arrow = [&](bool read) {
    exp_t e =
        typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_AggrArrow_e>(var("p", thin(bt, false)), V("f"), false, read), 0),
              thin(sint()));
    return annotated(e, no_check);
  };
  // C does not allow assignment to a cast. For a store the cast therefore moves off the target:
  // the value goes in as void *, and the result of the whole assignment is cast back to int *.
  std::vector<Printed> cases = {
      {"member read", [&] { return member(var("b", bt), true); }, "(int *)b.f"},
      {"member written", [&] { return member(var("b", bt), false); }, "(int *)b.f"},
      {"arrow read", [&] { return arrow(true); }, "(int *)p->f"},
      {"arrow written", [&] { return arrow(false); }, "p->f"},
      {"store into the field", [&] { return assignop(member(var("b", bt), false), nullptr, var("q", thin(sint()))); },
       "(int *)(b.f = (void *)q)"},
  };
  check_printed(env, cases);
}

// A variadic call hands its extra arguments over as one fat pointer to an array.
TEST_F(TocExpTest, VariadicCallsRun) {
  // The 3 says how many arguments at the end go into the array; a stays the fixed one.
  std::string three =
      tr(vararg_call(var("sum", sint()), L({var("a", sint()), sconst(2), sconst(3), sconst(4)}), 3, sint()));
  std::string none = tr(vararg_call(var("sum", sint()), L({var("a", sint())}), 0, sint()));
  std::string program =
      "static int sum(int a, struct _fat_ptr xs) {\n"
      "  unsigned n = _get_fat_size(xs, sizeof(int));\n"
      "  for (unsigned i = 0; i < n; ++i) a = a * 10 + ((int *)xs.curr)[i];\n"
      "  return a;\n}\n"
      "int Omb_main(int argc, struct _fat_ptr argv) {\n"
      "  int a = 1;\n"
      "  printf(\"%d %d\\n\", " +
      three + ", " + none +
      ");\n"
      "  return 0;\n}\n";
  expect_golden("variadic_calls", program);
  // Omb_main does not use its arguments here, so none are passed. The second number is 1 only if
  // the empty call hands over a size of 0, because otherwise the loop in sum would change it.
  ChildResult r = run_c(program);
  EXPECT_EQ(r.out, "1234 1\n") << r.err;
}

TEST_F(TocExpTest, StructUnionAndDatatypeValues) {
  aggrdecl_t sd = aggr(Omb_Absyn_StructA, "S", L({field("a", sint()), field("b", sint())}));
  aggrdecl_t ud = aggr(Omb_Absyn_UnionA, "U", L({field("a", sint()), field("b", sint())}), nullptr, true);
  auto value = [](aggrdecl_t ad, list_t<Omb_Absyn_dexp_t> dles) {
    return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(ad->name, (types_t) nullptr, dles, ad), 0),
                 aggr_type(ad));
  };
  datatypefield_t leaf =
      Omb_new<Omb_Absyn_Datatypefield>(local("Leaf"), (list_t<Omb_Absyn_tqtype_t>)nullptr, 0, Omb_Absyn_Public);
  // Node is the second field of the datatype, and tags count from 0, so its tag is 1.
  datatypefield_t node = Omb_new<Omb_Absyn_Datatypefield>(local("Node"),
                                                          L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), sint()),
                                                             Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), sint())}),
                                                          0, Omb_Absyn_Public);
  datatypedecl_t dd = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, local("T"), (list_t<tvar_t>)nullptr,
                                                      Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(L({leaf, node})),
                                                      false);
  // All cases share dd, and this changes it, so each one sets the flag it needs. With the flag on,
  // the tag is the name Node, standing for the field's character array, and no longer a number.
  auto dvalue = [&](bool ext) {
    dd->is_extensible = ext;
    return typed(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Datatype_e>(L({sconst(1), sconst(2)}), dd, node), 0), sint());
  };
  // The fields are given against the order of declaration on purpose, which lets the cases show
  // where the order is kept and where it is not.
  auto b_then_a = [&] { return L({Omb_Toc_make_field(V("b"), sconst(2)), Omb_Toc_make_field(V("a"), sconst(1))}); };
  // Inside a function the members are named, so the given order b, a can stay. The tagged union
  // gets a nested value that holds the tag as well, 2 for b.
  std::vector<Printed> cases = {
      {"struct value", [&] { return value(sd, b_then_a()); }, "S{.b=2,.a=1}"},
      {"tagged union value", [&] { return value(ud, L({Omb_Toc_make_field(V("b"), sconst(5))})); },
       "U{.b=_union_U_b{.tag=2U,.val=5}}"},
      {"datatype value", [&] { return dvalue(false); }, "Node_T_struct{.tag=1,.f1=1,.f2=2}"},
      {"exception value", [&] { return dvalue(true); }, "Node_T_struct{.tag=Node,.f1=1,.f2=2}"},
  };
  check_printed(env, cases);
  // At file level the struct's values are listed without names, so they must follow the
  // declaration: a's 1 comes before b's 2. The union keeps its designator, as C would otherwise
  // initialize the first member.
  std::vector<Printed> at_top = {
      {"struct value in declaration order", [&] { return value(sd, b_then_a()); }, "{1,2}"},
      {"tagged union value", [&] { return value(ud, L({Omb_Toc_make_field(V("b"), sconst(5))})); }, "{.b={2,5}}"},
      {"datatype value", [&] { return dvalue(false); }, "{1,1,2}"},
  };
  check_printed(top, at_top);
}

}  // namespace
