// Diagnostics: the exact text on standard error, the error limit, the warning queue and internal errors.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "file.h"
#include "helpers.h"
#include "kinds.h"
#include "string.h"
#include "warn.h"

namespace {

// A source file of ten numbered lines; offset 6 * (n - 1) lies on line n.
std::string make_source() {
  std::string dir = temp_dir();
  std::string path = dir + "/src.omp";
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "line" + std::to_string(i % 10) + "\n";
  write_file(path, text);
  return path;
}

seg_t on_line(int n) { return 6 * (n - 1) + 1; }

// Resets the diagnostics to a fresh state for a child process.
void fresh(const std::string &file) {
  // These three are set by hand because Omb_Warn_reset does not clear the error count: in
  // InternalErrorsWithLocations it goes from 1 to 2 across a reset. The first-error flag brings
  // the blank line before the first error.
  Omb_Warn_first_error = 1;
  Omb_Warn_num_errors = 0;
  Omb_Warn_print_warnings = 1;
  Omb_Warn_reset(Omb_cstring(file.c_str()));
}

}  // namespace

TEST(Warn, ErrorsBlankLineLimitAndCount) {
  std::string src = make_source();
  ChildResult r = run_in_child([&] {
    fresh(src);
    for (int i = 1; i <= 12; ++i) Omb_Warn_err(on_line(i <= 10 ? i : 10), Omb_lit("error %d"), Omb_Int_pa(i));
    // The results go to standard output, which leaves standard error with nothing but the
    // diagnostics to be compared.
    Omb_fprintf(Omb_stdout, Omb_lit("%d %d\n"), Omb_Int_pa(Omb_Warn_num_errors),
                Omb_Int_pa(Omb_Warn_error_p() ? 1 : 0));
    return 0;
  });
  std::string want = "\n";
  // Eleven messages appear in full. The twelfth is not printed, but it is counted, hence "12 1" on
  // standard output.
  for (int i = 1; i <= 11; ++i)
    want += src + ":" + std::to_string(i <= 10 ? i : 10) + ": error " + std::to_string(i) + "\n";
  want += "Too many error messages!\n";
  EXPECT_EQ(r.err, want);
  EXPECT_EQ(r.out, "12 1\n");
}

TEST(Warn, SilencedDiagnosticsAreNotCountedButInternalErrorsStillThrow) {
  std::string src = make_source();
  ChildResult r = run_in_child([&] {
    fresh(src);
    // Despite its name the switch covers errors too: the one below is neither printed nor counted,
    // and it leaves Omb_Warn_error_b at 0.
    Omb_Warn_print_warnings = 0;
    Omb_Warn_err(on_line(1), Omb_lit("hidden"));
    bool threw = false;
    try {
      Omb_Warn_impos(Omb_lit("boom"));
    } catch (const Omb_Core_Impossible &e) {
      // Silence affects the text on standard error alone; the exception still carries the
      // formatted message.
      threw = S(e.msg) == "boom";
    }
    Omb_fprintf(Omb_stdout, Omb_lit("%d %d %d\n"), Omb_Int_pa(Omb_Warn_num_errors), Omb_Int_pa(Omb_Warn_error_b),
                Omb_Int_pa(threw ? 1 : 0));
    return 0;
  });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "0 0 1\n");
}

TEST(Warn, InternalErrorsAreQuietAfterAUserErrorUntilReset) {
  std::string src = make_source();
  ChildResult r = run_in_child([&] {
    fresh(src);
    try {
      Omb_Warn_impos(Omb_lit("first %s"), Omb_String_pa("x"));
    } catch (const Omb_Core_Impossible &) {
    }
    Omb_Warn_err(on_line(2), Omb_lit("user"));
    try {
      // Throws as usual but prints nothing, since a user error has already been reported and the
      // internal one may merely follow from it.
      Omb_Warn_impos(Omb_lit("second"));
    } catch (const Omb_Core_Impossible &) {
    }
    // Clears the remembered user error, so the next internal error is printed again.
    Omb_Warn_reset(Omb_cstring(src.c_str()));
    try {
      // The typed form joins its arguments without a separator, so the blank after "third" has to
      // be part of the text.
      Omb_Warn_impos2(Omb_lit("third "), 3);
    } catch (const Omb_Core_Impossible &e) {
      Omb_fprintf(Omb_stdout, Omb_lit("[%s]\n"), Omb_String_pa(e.msg));
    }
    return 0;
  });
  EXPECT_EQ(r.err, "Compiler Error: first x\n\n" + src + ":2: user\nCompiler Error: third 3\n");
  EXPECT_EQ(r.out, "[third 3]\n");
}

TEST(Warn, InternalErrorsWithLocations) {
  std::string src = make_source();
  ChildResult r = run_in_child([&] {
    fresh(src);
    try {
      // The format form puts the location and text on standard error and throws a plain "Compiler
      // Error". The typed form further down carries its own text in the exception. Both add to the
      // error count.
      Omb_Warn_impos_loc(on_line(3), Omb_lit("at %d"), Omb_Int_pa(3));
    } catch (const Omb_Core_Impossible &e) {
      Omb_fprintf(Omb_stdout, Omb_lit("[%s] %d\n"), Omb_String_pa(e.msg), Omb_Int_pa(Omb_Warn_num_errors));
    }
    Omb_Warn_reset(Omb_cstring(src.c_str()));
    try {
      Omb_Warn_impos_loc2(on_line(4), Omb_lit("typed "), Omb_Absyn_sint_type);
    } catch (const Omb_Core_Impossible &e) {
      Omb_fprintf(Omb_stdout, Omb_lit("[%s] %d\n"), Omb_String_pa(e.msg), Omb_Int_pa(Omb_Warn_num_errors));
    }
    return 0;
  });
  // The blank line before a first error occurs once; the reset between the two reports does not
  // bring it back.
  EXPECT_EQ(r.err, "Compiler Error: \n\n" + src + ":3: at 3\nCompiler Error: \n" + src + ":4: typed int\n");
  EXPECT_EQ(r.out, "[Compiler Error] 1\n[typed int] 2\n");
}

TEST(Warn, WarningsWaitForTheFlush) {
  std::string src = make_source();
  ChildResult r = run_in_child([&] {
    fresh(src);
    Omb_Warn_warn(on_line(5), Omb_lit("w%d"), Omb_Int_pa(1));
    Omb_Warn_warn2(on_line(7), Omb_lit("w"), 2);
    // Written directly, it must come out ahead of both earlier warnings, which shows that they
    // were queued.
    Omb_fprintf(Omb_stderr, Omb_lit("before\n"));
    Omb_Warn_flush_warnings();
    // The second flush finds an empty queue and prints nothing, not even the frame of asterisks.
    Omb_Warn_flush_warnings();
    return Omb_Warn_error_b;
  });
  EXPECT_EQ(r.err, "before\n***Warnings***\n" + src + ":5: w1\n" + src + ":7: w2\n**************\n");
  EXPECT_EQ(r.status, 0) << "warnings are not errors";
}

TEST(Warn, TypedArgumentsJoinWithLineBreaks) {
  auto join = [](std::initializer_list<warn_arg_t> args) {
    // The slice needs a non-const pointer, but an initializer list has const elements. Its array
    // lives until the end of the call to join, so the slice must not be kept beyond that.
    auto *p = const_cast<warn_arg_t *>(args.begin());
    return S(Omb_Warn_args2string({p, p, p + args.size()}));
  };
  std::string s70(70, 'a'), s15(15, 'b'), s90(90, 'c');
  EXPECT_EQ(join({Omb_Warn_wa("ab"), Omb_Warn_wa("cd")}), "abcd");
  // 70 and 15 characters together are too long for one line, so a break falls between them. A
  // single text of 90 gets a break on both sides, and whatever follows starts on the new line.
  EXPECT_EQ(join({Omb_Warn_wa(s70.c_str()), Omb_Warn_wa(s15.c_str())}), s70 + "\n" + s15);
  EXPECT_EQ(join({Omb_Warn_wa(s90.c_str())}), "\n" + s90 + "\n");
  EXPECT_EQ(join({Omb_Warn_wa(s90.c_str()), Omb_Warn_wa("x")}), "\n" + s90 + "\nx");
  EXPECT_EQ(join({Omb_Warn_typeopt_wa(nullptr)}), "<?>");
  EXPECT_EQ(join({Omb_Warn_wa(-7)}), "-7");
  aggrdecl_t u =
      Omb_new<Omb_Absyn_Aggrdecl>(Omb_Absyn_UnionA, Omb_Absyn_Public,
                                  Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(nullptr), Omb_new<string_t>(Omb_lit("u"))),
                                  nullptr, nullptr, nullptr, false);
  EXPECT_EQ(join({Omb_Warn_wa(u)}), "union u");
  // Changing the same record shows that the keyword is taken from the kind field when the argument
  // is printed.
  u->kind = Omb_Absyn_StructA;
  EXPECT_EQ(join({Omb_Warn_wa(u)}), "struct u");
  tvar_t tv =
      Omb_new<Omb_Absyn_Tvar>(Omb_new<string_t>(Omb_lit("`a")), -1, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), nullptr);
  EXPECT_EQ(join({Omb_Warn_wa(tv)}), "`a");
}
