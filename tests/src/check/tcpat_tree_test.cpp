// Decision trees of checked programs: small programs parsed, bound and type checked, the trees stored in their switch, try and let statements printed against golden text.
#include <gtest/gtest.h>

#include <string>

#include "absynpp.h"
#include "binder.h"
#include "check_support.h"
#include "program.h"
#include "file.h"
#include "lex.h"
#include "parse.h"
#include "printf.h"
#include "tc.h"
#include "tcpat.h"

using namespace check_test;

namespace {

// Prints the tree of every switch, try and let statement of s, in source order.
void print_trees(stmt_t s) {
  if (s == nullptr) return;
  switch (s->r->tag) {
    case Omb_Absyn_Seq_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Seq_s *>(s->r);
      print_trees(x->s1);
      print_trees(x->s2);
      return;
    }
    case Omb_Absyn_Switch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Switch_s *>(s->r);
      Omb_fprintf(Omb_stderr, Omb_lit("switch:\n"));
      Omb_Tcpat_print_decision_tree(x->dec_tree);
      return;
    }
    case Omb_Absyn_TryCatch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_TryCatch_s *>(s->r);
      print_trees(x->body);
      Omb_fprintf(Omb_stderr, Omb_lit("catch:\n"));
      Omb_Tcpat_print_decision_tree(x->dec_tree);
      return;
    }
    case Omb_Absyn_Decl_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Decl_s *>(s->r);
      if (auto *ld = Omb_Absyn_dyn<Omb_Absyn_Let_d>(x->d->r)) {
        Omb_fprintf(Omb_stderr, Omb_lit("let:\n"));
        Omb_Tcpat_print_decision_tree(ld->dec_tree);
      }
      print_trees(x->s);
      return;
    }
    default: return;
  }
}

// The printed trees of the functions of program, after it has been checked
// without an error; diagnostics, if any, come first.
std::string trees(const std::string &program) {
  return diagnostics([&] {
    list_t<decl_t> ds = parse_program(program);
    Omb_Binding_resolve_all(ds);
    Omb_Tc_tc(Omb_Tcenv_tc_init(), true, ds);
    for (list_t<decl_t> d = ds; d; d = d->tl)
      if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->hd->r)) print_trees(f->fd->body);
  });
}

TEST(TcpatTrees, IntegersAndGuards) {
  EXPECT_EQ(trees("int f(int n) {\n"
                  "  switch (n) {\n"
                  "  case 1: return 10;\n"
                  "  case x && x > 5: return x;\n"
                  "  case 2: return 20;\n"
                  "  default: return 0;\n"
                  "  }\n"
                  "}\n"),
            "switch:\n"
            "Switch[DUMMY] {\n"
            "case 1:\n"
            "       Success(return 10;)\n"
            "case where(x > 5):\n"
            "       Success(return x;)\n"
            "default:\n"
            "       Switch[DUMMY] {\n"
            "       case 2:\n"
            "              Success(return 20;)\n"
            "       default:\n"
            "              Success(return 0;)\n"
            "       }\n"
            "}\n");
}

TEST(TcpatTrees, NullablePointersToDatatypes) {
  // After NULL fails the pointer is known not to be null; the last field, C,
  // is decided without a test once A and B have failed.
  EXPECT_EQ(trees("datatype T { A(int); B; C; };\n"
                  "int f(datatype T *t) {\n"
                  "  switch (t) {\n"
                  "  case NULL: return 0;\n"
                  "  case &A(3): return 3;\n"
                  "  case &B: return 1;\n"
                  "  case &C: return 2;\n"
                  "  case &A(_): return 4;\n"
                  "  }\n"
                  "}\n"),
            "switch:\n"
            "Switch[DUMMY] {\n"
            "case NULL:\n"
            "       Success(return 0;)\n"
            "default:\n"
            "       Switch[*,DUMMY] {\n"
            "       case datatypetag(0):\n"
            "              Switch[A[0],*,DUMMY] {\n"
            "              case 3:\n"
            "                     Success(return 3;)\n"
            "              default:\n"
            "                     Success(return 4;)\n"
            "              }\n"
            "       case datatypetag(1):\n"
            "              Success(return 1;)\n"
            "       default:\n"
            "              Success(return 2;)\n"
            "       }\n"
            "}\n");
}

TEST(TcpatTrees, TuplesTaggedUnionsHandlersAndLets) {
  // A tagged union's last member is decided without a test once the other has
  // failed; the handlers of two exceptions named Err in two namespaces are two
  // cases; a let tree has no guard steps.
  EXPECT_EQ(trees("@tagged union U { int a; int b; };\n"
                  "namespace A { datatype exn { Err; }; }\n"
                  "namespace B { datatype exn { Err(int); }; }\n"
                  "int f($(int, union U) q) {\n"
                  "  switch (q) {\n"
                  "  case $(0, {.b = 7}): return 0;\n"
                  "  case $(_, {.a = y}): return y;\n"
                  "  case _: return 1;\n"
                  "  }\n"
                  "}\n"
                  "int g(int n, $(int, int) r) {\n"
                  "  try { n = 1; } catch {\n"
                  "  case &A::Err: return 1;\n"
                  "  case &B::Err(x): return x;\n"
                  "  }\n"
                  "  let $(a, 1) = r;\n"
                  "  return a;\n"
                  "}\n"),
            "switch:\n"
            "Switch[.f0,DUMMY] {\n"
            "case 0:\n"
            "       Switch[.f1,DUMMY] {\n"
            "       case uniontag[b](2):\n"
            "              Switch[.tagunion.b,.f1,DUMMY] {\n"
            "              case 7:\n"
            "                     Success(return 0;)\n"
            "              default:\n"
            "                     Success(return 1;)\n"
            "              }\n"
            "       default:\n"
            "              Success(return y;)\n"
            "       }\n"
            "default:\n"
            "       Switch[.f1,DUMMY] {\n"
            "       case uniontag[a](1):\n"
            "              Success(return y;)\n"
            "       default:\n"
            "              Success(return 1;)\n"
            "       }\n"
            "}\n"
            "catch:\n"
            "Switch[*] {\n"
            "case datatypefield(A::Err):\n"
            "       Success(return 1;)\n"
            "case datatypefield(B::Err):\n"
            "       Success(return x;)\n"
            "default:\n"
            "       Success(throw exn;)\n"
            "}\n"
            "let:\n"
            "Switch[.f1] {\n"
            "case 1:\n"
            "       Success(;)\n"
            "default:\n"
            "Failure\n"
            "}\n"
            "***Warnings***\n"
            "x.omb:16: pattern not exhaustive.\n"
            "\tmissing case for $(_,0)\n"
            "**************\n");
}

}  // namespace
