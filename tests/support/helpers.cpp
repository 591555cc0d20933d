// Test helpers over the library's types: conversions, names, and diagnostics captured from a child process.
#include "helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "child.h"
#include "pp.h"
#include "run.h"
#include "string.h"
#include "warn.h"

std::string S(string_t s) {
  if (s.curr == nullptr || s.size() == 0) return "";
  // strnlen stops at the first NUL or at the bound, so a text that fills its bound is read no
  // further: cstr("ab") has bound 3 and comes back as "ab".
  return std::string(s.curr, strnlen(s.curr, s.size()));
}

std::string S(var_t v) { return v == nullptr ? "<null>" : S(*v); }

string_t cstr(const std::string &s) {
  string_t c = Omb_Core_new_string(static_cast<unsigned>(s.size() + 1));
  // Copies the text without a NUL; the last byte stays as the allocation left it.
  std::memcpy(c.curr, s.data(), s.size());
  return c;
}

std::string internal(const std::function<void()> &f) {
  try {
    f();
  } catch (const Omb_Core_Impossible &e) {
    return S(e.msg);
  }
  return "<no internal error>";
}

var_t V(const char *s) { return Omb_new<string_t>(cstr(s)); }

qvar_t local(const char *s) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V(s)); }

tqual_t noq() { return Omb_Absyn_empty_tqual(0); }

type_t evar(opt_t<kind_t> k, list_t<tvar_t> scope) {
  return Omb_Absyn_new_evar(k, Omb_new<Omb_Core_Opt<list_t<tvar_t>>>(scope));
}

Omb_Absyn_funarg_t arg(type_t t) { return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(nullptr, noq(), t); }

std::string diagnostics(const std::function<bool()> &body) {
  std::string src = temp_dir() + "/a.omp";
  write_file(src, "x\n");
  ChildResult r = run_in_child([&] {
    // The warning state is set in the child, so the test's own process keeps its own. A false
    // answer becomes exit status 1, which the check on r.status reports.
    Omb_Warn_reset(Omb_cstring(src.c_str()));
    Omb_Warn_first_error = 1;
    bool ok = body();
    Omb_Warn_flush_warnings();
    return ok ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0) << "the body failed or ended early; its standard error:\n" << r.err;
  std::string e = r.err;
  // Replaces every mention of the path, which depends on the temporary folder, so that expected
  // texts can be written with a fixed name.
  for (std::size_t p; (p = e.find(src)) != std::string::npos;) e.replace(p, src.size(), "F");
  return e;
}

TexRun::TexRun() {
  // The flag is set before the reset, so whatever is filled from here on sees the TeX form.
  Omb_PP_tex_output = 1;
  Omb_Run_reset();
}

TexRun::~TexRun() {
  Omb_PP_tex_output = 0;
  Omb_Run_reset();
}

bool sanitizer_saw_stack_end(const std::string &err) {
#if defined(__SANITIZE_ADDRESS__)
  return err.find("AddressSanitizer") != std::string::npos ||
         err.find(": documenting it ended by signal 11 (Segmentation fault)\n") != std::string::npos;
#else
  (void)err;
  return false;
#endif
}
