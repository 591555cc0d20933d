// Format strings: the argument types printf and scanf formats require, for C calls and the dialect's own, and the first error of each faulty format.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "absynpp.h"
#include "check_support.h"
#include "formatstr.h"

using namespace check_test;

namespace {

using Getter = list_t<type_t> (*)(Tenv *, string_t, bool, seg_t);

// The diagnostics of reading fmt, then "=" and the required types joined by "; ".
std::string types_of(Getter get, const char *fmt, bool c_call) {
  std::string d = diagnostics([&] {
    list_t<type_t> ts = get(Omb_Tcenv_tc_init(), Omb_cstring(fmt), c_call, 1);
    std::string s = "=";
    for (list_t<type_t> t = ts; t; t = t->tl) s += (t == ts ? "" : "; ") + S(Omb_Absynpp_typ2string(t->hd));
    Omb_fprintf(Omb_stderr, Omb_lit("%s\n"), Omb_String_pa(s.c_str()));
  });
  // The fresh regions are numbered by a process-wide counter.
  return std::regex_replace(d, std::regex("`EE[0-9]+"), "`EE#");
}

// Whether the pointer type t is zero-terminated, nullable and fat, as "z", "n", "f" or "-".
std::string shape(type_t t) {
  auto *p = Omb_Absyn_as<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  std::string s;
  s += Omb_Absyn_compress(p->zero_term) == Omb_Absyn_true_type ? 'z' : '-';
  s += Omb_Absyn_compress(p->nullable) == Omb_Absyn_true_type ? 'n' : '-';
  s += Omb_Absyn_compress(p->bounds) == Omb_Absyn_fat_bound_type ? 'f' : '-';
  s += p->elt_tq.real_const ? 'c' : '-';
  return s;
}
std::string printf_types(const char *fmt, bool c_call = true) {
  return types_of(Omb_Formatstr_get_format_types, fmt, c_call);
}
std::string scanf_types(const char *fmt, bool c_call = true) {
  return types_of(Omb_Formatstr_get_scanf_types, fmt, c_call);
}

struct Row {
  const char *fmt, *want;
};

}  // namespace

TEST(Formatstr, PrintfTypes) {
  const Row rows[] = {
      {"%d %s", "=int; const char @`EE#"},  // a C call takes a C string
      {"%*.*f", "=int; int; double"},
      {"%lf", "=double"},  // a float arrives as a double: l changes nothing
      {"%Lf %Lg", "=long double; long double"},
      {"%f", "=double"},
      {"%hhd", "=signed char"},
      {"%hhu", "=unsigned char"},
      {"%hd %ld %i", "=short; long; int"},
      {"%o %x %X %lx %hx", "=unsigned int; unsigned int; unsigned int; unsigned long; unsigned short"},
      {"%ln", "=unsigned long @`EE#"},
      {"%hn", "=short @`EE#"},
      {"%n", "=int @`EE#"},
      {"%-10s", "=const char @`EE#"},
      {"%c %p %%", "=int; unsigned int"},
      {"%#x %+d % d %05d", "=unsigned int; int; int; int"},
      {"%.3e %10.2g %a %E", "=double; double; double; double"},
      {"100%% sure", "="},
      {"", "="},
      {"no conversions", "="},
  };
  for (const Row &r : rows) EXPECT_EQ(printf_types(r.fmt), std::string(r.want) + "\n") << r.fmt;
  // Without a C call a string is a nullable fat pointer.
  EXPECT_EQ(printf_types("%d %s", false), "=int; const char ?`EE#\n");
}

TEST(Formatstr, PrintfErrors) {
  const Row rows[] = {
      {"%lld", "length modifier 'll' is not allowed with %d"},
      {"%zd", "length modifier 'z' is not supported"},
      {"%jd", "length modifier 'j' is not supported"},
      {"%tu", "length modifier 't' is not supported"},
      {"%5%", "width '5' not allowed with %%"},
      {"%-%", "flags '-' not allowed with %%"},
      {"%.2%", "precision '.2' not allowed with %%"},
      {"%h%", "length modifier 'h' not allowed with %%"},
      {"%#d", "flag '#' is not valid with %d"},
      {"%#i", "flag '#' is not valid with %i"},
      {"%#u", "Flag '#' not valid with %u"},
      {"%llx", "length modifier 'll' is not allowed with %x"},
      {"%Lu", "length modifier 'L' is not allowed with %u"},
      {"%#c", "flag '#' not allowed with %c"},
      {"%0c", "flag '0' not allowed with %c"},
      {"%lc", "length modifier 'l' not allowed with %c"},
      {"%.1c", "precision '.1' not allowed with %c"},
      {"%+s", "a flag not allowed with %s"},
      {"%ls", "length modifiers not allowed with %s"},
      {"%#n", "flag '#' not allowed with %n"},
      {"%.2n", "precision '.2' not allowed with %n"},
      {"%Ln", "length modifier 'L' is not allowed with %n"},
      {"%", "bad format string"},
      {"%q", "bad format string"},
      {"%[a]", "bad format string"},
      {"%5", "bad format string"},
      {"%l", "bad format string"},
      {"%d %#d %q", "flag '#' is not valid with %d"},  // only the first error
  };
  for (const Row &r : rows) EXPECT_EQ(printf_types(r.fmt), errs({r.want}) + "=\n") << r.fmt;
}

TEST(Formatstr, ScanfTypesAndErrors) {
  const Row rows[] = {
      {"%f", "=float @`EE#"},
      {"%lf", "=double @`EE#"},
      {"%*d", "="},
      {"%*p", "="},  // suppressed, never examined
      {"%d %ld %hd %hhd", "=int @`EE#; long @`EE#; short @`EE#; signed char @`EE#"},
      {"%u %lx %ho %hhX", "=unsigned int @`EE#; unsigned long @`EE#; unsigned short @`EE#; unsigned char @`EE#"},
      {"%n %ln", "=int @`EE#; unsigned long @`EE#"},
      {"%1s", "=char @{2U}`EE#"},  // the width and the zero: zero-terminated, non-null, thin
      {"%c", "=char @`EE#"},       // one character without width, and no zero
      {"%0c", "=char @`EE#"},      // a width of 0 is none
      {"%20c", "=char @{20U}`EE#"},
      {"%10s %%", "=char @{11U}`EE#"},
      {"%3[abc] %4[^]a-z] %2[]]", "=char @{4U}`EE#; char @{5U}`EE#; char @{3U}`EE#"},
      {"%*[abc]%*s", "="},                            // suppressed: no buffer, no width needed
      {"%99999999999s", "=char @{2147483648U}`EE#"},  // past any buffer
  };
  for (const Row &r : rows) EXPECT_EQ(scanf_types(r.fmt), std::string(r.want) + "\n") << r.fmt;
  // The dialect's own functions see the bounds of a fat buffer.
  EXPECT_EQ(scanf_types("%s %c %[a]", false), "=char ?`EE#; char ?`EE#; char ?`EE#\n");
  const Row errors[] = {
      {"%p", "%p is not supported"},
      {"%zd", "length modifier 'z' is not supported"},
      {"%*zd", "length modifier 'z' is not supported"},  // also when suppressed
      {"%3%", "width '3' not allowed with %%"},
      {"%l%", "length modifier 'l' not allowed with %%"},
      {"%Ld", "length modifier 'L' is not allowed with %d"},
      {"%llu", "length modifier 'll' is not allowed with %u"},
      {"%hn %Ln", "length modifier 'L' is not allowed with %n"},
      {"%s", "unbounded %s"},  // C's scanf would store without end
      {"%0s", "unbounded %s"},
      {"%[abc]", "unbounded %["},
      {"%d %s %[a]", "unbounded %s"},
      {"%lc", "length modifier 'l' is not allowed with %c"},  // wide characters into a char buffer
      {"%5ls", "length modifier 'l' is not allowed with %s"},
      {"%5hs", "length modifier 'h' is not allowed with %s"},
      {"%5l[a]", "bad format string"},
      {"%3[abc", "bad format string"},  // a scan set that never closes
      {"%3[]", "bad format string"},    // the ] right after [ is in the set
      {"%3[^", "bad format string"},
      {"%*", "bad format string"},
      {"%12", "bad format string"},
      {"%-d", "bad format string"},  // no flags in scanf
  };
  for (const Row &r : errors) EXPECT_EQ(scanf_types(r.fmt), errs({r.want}) + "=\n") << r.fmt;
}

TEST(Formatstr, StringBuffersByKindOfCall) {
  ChildResult r = run_in_child([] {
    Tenv *te = Omb_Tcenv_tc_init();
    std::string got;
    for (bool c_call : {true, false}) {
      for (Getter g : {Omb_Formatstr_get_format_types, Omb_Formatstr_get_scanf_types})
        for (list_t<type_t> t = g(te, Omb_cstring(g == Omb_Formatstr_get_format_types ? "%s" : "%5s%c"), c_call, 1); t;
             t = t->tl)
          got += shape(t->hd) + " ";
      got += "/ ";
    }
    Omb_fprintf(Omb_stdout, Omb_lit("%s"), Omb_String_pa(got.c_str()));
    Omb_fflush(Omb_stdout);
    return 0;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  // zero-terminated, nullable, fat, const: printf %s, scanf %s and %c, for C calls and then for others.
  EXPECT_EQ(r.out, "z--c z--- ---- / -nfc -nf- -nf- / ");
}

TEST(Formatstr, ParsedConversions) {
  ChildResult r = run_in_child([] {
    Omb_Region_scope scratch;
    string_t s = Omb_cstring("%-+08.*lld|%*12hhn|%");
    opt_t<conversionspec_t> c = Omb_Formatstr_parse_conversionspecification(scratch, s, 1);
    if (c == nullptr) return 1;
    auto text = [](list_t<char> cs) {
      std::string t;
      for (; cs; cs = cs->tl) t += cs->hd;
      return t;
    };
    std::string got = text(c->v->flags) + "|" + text(c->v->width) + "|" + text(c->v->precision) + "|" +
                      text(c->v->lenmod) + "|" + c->v->conv + "|" + std::to_string(c->v->next);
    opt_t<inputformat_t> in = Omb_Formatstr_parse_inputformat(scratch, s, 12);
    if (in == nullptr) return 2;
    got += "/" + std::to_string(in->v->suppress) + "|" + text(in->v->width) + "|" + text(in->v->lenmod) + "|" +
           in->v->conv + "|" + std::to_string(in->v->next);
    // Out of range at either end.
    bool none = Omb_Formatstr_parse_conversionspecification(scratch, s, -1) == nullptr &&
                Omb_Formatstr_parse_conversionspecification(scratch, s, 20) == nullptr &&
                Omb_Formatstr_parse_inputformat(scratch, s, 20) == nullptr;
    Omb_fprintf(Omb_stdout, Omb_lit("%s|%d"), Omb_String_pa(got.c_str()), Omb_Int_pa(none));
    Omb_fflush(Omb_stdout);
    return 0;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "-+0|8|.*|ll|d|10/1|12|hh|n|18|1");
}
