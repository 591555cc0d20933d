// The stand-in's standard headers: they parse cleanly, hold the platform's values, and leave ombdoc's output as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <regex>
#include <sstream>

#include "absyn.h"
#include "absynpp.h"
#include "atts.h"
#include "child.h"
#include "list.h"
#include "program.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

namespace {

const std::string bin = OMB_BINARY_DIR "/bin";
const std::string header_source = OMB_SOURCE_DIR "/tools/ombrane/include";

// The headers every program may include: C99's and the everyday POSIX ones.
const char *const required_headers[] = {
    "assert.h", "ctype.h",  "errno.h",  "float.h",   "inttypes.h", "iso646.h",    "limits.h",   "locale.h", "math.h",
    "setjmp.h", "signal.h", "stdarg.h", "stdbool.h", "stddef.h",   "stdint.h",    "stdio.h",    "stdlib.h", "string.h",
    "time.h",   "wchar.h",  "wctype.h", "unistd.h",  "fcntl.h",    "sys/types.h", "sys/stat.h", "dirent.h",
};

// Every public header of the folder: the required ones and any added later;
// ombrane/ holds the headers' own internals.
std::vector<std::string> public_headers() {
  std::vector<std::string> out;
  for (auto &e : std::filesystem::recursive_directory_iterator(header_source)) {
    std::string rel = std::filesystem::relative(e.path(), header_source).string();
    if (e.is_regular_file() && rel.rfind("ombrane/", 0) != 0) out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

ChildResult ombdoc(const std::vector<std::string> &args, const std::string &dir) {
  std::vector<std::string> argv = {bin + "/ombdoc"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, "", dir, {"PATH=" + bin + ":/usr/bin:/bin"});
}

// A file that includes the given headers, then declares and documents one
// variable of its own: its box shows that the parse reached the end.
std::string including(const std::vector<std::string> &headers) {
  std::string text;
  for (auto &h : headers) text += "#include <" + h + ">\n";
  return text + "int own_variable;\n/** Mine. */\n";
}

// Runs the preprocessor stand-in on dir/STEM.omb, writing dir/STEM.omp.
ChildResult preprocess(const std::string &dir, const std::string &stem) {
  return run_program({bin + "/ombrane", "-E", "-o", stem + ".omp", "-x", "omb", stem + ".omb"}, "", dir);
}

TEST(OmbraneHeaders, TheRequiredOnesExist) {
  std::vector<std::string> have = public_headers();
  for (const char *h : required_headers)
    EXPECT_NE(std::find(have.begin(), have.end(), h), have.end()) << "missing header " << h;
}

TEST(OmbraneHeaders, EachAloneAndAllTogetherParseWithNoDiagnostic) {
  std::string dir = temp_dir();
  std::vector<std::string> all = public_headers();
  std::vector<std::pair<std::string, std::vector<std::string>>> cases;
  for (auto &h : all) cases.push_back({h, {h}});
  // All of them, then all again: a second inclusion must add nothing.
  std::vector<std::string> twice = all;
  twice.insert(twice.end(), all.begin(), all.end());
  cases.push_back({"all headers twice", twice});
  std::vector<std::string> reversed(all.rbegin(), all.rend());
  cases.push_back({"all headers in reverse order", reversed});

  for (auto &[name, headers] : cases) {
    write_file(dir + "/h.omb", including(headers));
    ChildResult r = ombdoc({"h.omb"}, dir);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.err, "") << name << ": diagnostics";
    EXPECT_NE(r.out.find("\\textbf{own\\_variable}"), std::string::npos) << name << ": own declaration lost";
    EXPECT_EQ(r.out.find("\\begin{tabbing}"), r.out.rfind("\\begin{tabbing}"))
        << name << ": a declaration of a header was documented";
  }
}

TEST(OmbraneHeaders, NoSystemHeaderIsRead) {
  std::string dir = temp_dir();
  write_file(dir + "/h.omb", including(public_headers()));
  ChildResult r = preprocess(dir, "h");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = read_file(dir + "/h.omp");
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("# ", 0) == 0) {
      EXPECT_EQ(line.find("/usr/"), std::string::npos) << "a system file was read: " << line;
    }
  EXPECT_EQ(out.find("__attribute__((__"), std::string::npos) << "text of a system header";
}

// The values, types and layouts the headers give, checked by the 32-bit C compiler
// against the C library's own headers.
TEST(OmbraneHeaders, ValuesTypesAndLayoutsAreThoseOfThe32BitCLibrary) {
  const char *const values[] = {
      "INT_MAX",
      "INT_MIN",
      "UINT_MAX",
      "LONG_MAX",
      "LONG_MIN",
      "ULONG_MAX",
      "LLONG_MIN",
      "ULLONG_MAX",
      "CHAR_BIT",
      "SCHAR_MIN",
      "UCHAR_MAX",
      "SHRT_MIN",
      "USHRT_MAX",
      "MB_LEN_MAX",
      "PATH_MAX",
      "SIZE_MAX",
      "PTRDIFF_MIN",
      "INT64_MIN",
      "UINT64_MAX",
      "INTMAX_MAX",
      "UINTPTR_MAX",
      "WCHAR_MIN",
      "WCHAR_MAX",
      "WINT_MAX",
      "WEOF",
      "SIG_ATOMIC_MIN",
      "INT64_C(5)",
      "UINT64_C(7)",
      "UINT32_C(3)",
      "INT8_C(-1)",
      "EOF",
      "BUFSIZ",
      "FILENAME_MAX",
      "FOPEN_MAX",
      "TMP_MAX",
      "L_tmpnam",
      "SEEK_END",
      "_IONBF",
      "EXIT_FAILURE",
      "RAND_MAX",
      "CLOCKS_PER_SEC",
      "ENOENT",
      "EINTR",
      "EAGAIN",
      "EWOULDBLOCK",
      "ERANGE",
      "EDOM",
      "EILSEQ",
      "ENOTSUP",
      "SIGINT",
      "SIGTERM",
      "SIGCHLD",
      "SIGKILL",
      "LC_ALL",
      "LC_NUMERIC",
      "O_CREAT",
      "O_TRUNC",
      "O_NONBLOCK",
      "O_CLOEXEC",
      "O_DIRECTORY",
      "AT_FDCWD",
      "F_SETFL",
      "S_IFMT",
      "S_IFDIR",
      "S_IRWXG",
      "S_IXOTH",
      "S_ISDIR(0040755)",
      "S_ISREG(0040755)",
      "STDERR_FILENO",
      "X_OK",
      "_SC_PAGESIZE",
      "_PC_PATH_MAX",
      "DT_DIR",
      "DT_LNK",
      "FP_NAN",
      "FP_NORMAL",
      "FP_ILOGB0",
      "MATH_ERRNO",
      "math_errhandling",
      "FLT_MANT_DIG",
      "LDBL_MAX_EXP",
      "DBL_MIN_10_EXP",
      "FLT_EVAL_METHOD",
      "DECIMAL_DIG",
      "FLT_MAX",
      "DBL_MAX",
      "DBL_EPSILON",
      "LDBL_MIN",
      "M_PI",
      "M_SQRT1_2",
  };
  const char *const strings[] = {"PRId64", "PRIu32", "PRIxPTR", "PRIdMAX", "SCNd64", "SCNu8"};
  const char *const types[] = {
      "size_t",   "ssize_t",  "ptrdiff_t",    "wchar_t",  "wint_t",   "time_t",       "clock_t",
      "off_t",    "pid_t",    "uid_t",        "mode_t",   "dev_t",    "ino_t",        "nlink_t",
      "blkcnt_t", "int8_t",   "uint16_t",     "int64_t",  "uint64_t", "int_fast16_t", "uint_least8_t",
      "intptr_t", "intmax_t", "sig_atomic_t", "wctype_t",
  };
  // Types whose layout must be the C library's: the fields compared by offset.
  struct Layout {
    std::string type, fields;
  };
  const Layout layouts[] = {
      {"struct tm", "tm_sec tm_min tm_hour tm_mday tm_mon tm_year tm_wday tm_yday tm_isdst"},
      {"struct stat",
       "st_dev st_ino st_mode st_nlink st_uid st_gid st_rdev st_size st_blksize "
       "st_blocks st_atim st_mtim st_ctim"},
      {"struct dirent", "d_ino d_off d_reclen d_type d_name"},
      {"struct timespec", "tv_sec tv_nsec"},
      {"struct lconv",
       "decimal_point thousands_sep grouping currency_symbol int_frac_digits "
       "n_sign_posn int_p_cs_precedes int_n_sign_posn"},
      {"div_t", "quot rem"},
      {"ldiv_t", "quot rem"},
      {"lldiv_t", "quot rem"},
      {"imaxdiv_t", "quot rem"},
      {"fpos_t", ""},
      {"mbstate_t", ""},
  };

  // The headers expand each name; the line markers are dropped.
  std::string dir = temp_dir();
  std::string probe = including(public_headers());
  int n = 0;
  for (const char *v : values) probe += "omb_value_" + std::to_string(n++) + " = " + v + ";\n";
  for (const char *s : strings) probe += "omb_value_" + std::to_string(n++) + " = " + s + ";\n";
  write_file(dir + "/probe.omb", probe);
  ChildResult r = preprocess(dir, "probe");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string omp = read_file(dir + "/probe.omp");
  std::map<std::string, std::string> got;
  std::istringstream in(omp);
  const std::regex line_re("^omb_(value_[0-9]+) = (.*);$");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, line_re)) got[m[1]] = m[2];
  }

  // The C side: the real headers, one static assertion per value.
  std::string c = "#include <stddef.h>\n";
  for (const char *h : required_headers) c += "#include <" + std::string(h) + ">\n";
  c += "#define SAME(a, b) _Generic((a), __typeof__(b): 1, default: 0) && (a) == (b)\n";
  n = 0;
  for (const char *v : values) {
    std::string key = "value_" + std::to_string(n++);
    ASSERT_TRUE(got.count(key)) << v << " was not expanded";
    c += "_Static_assert(SAME(" + got[key] + ", " + v + "), \"" + v + " is " + got[key] + "\");\n";
  }
  for (const char *s : strings) {
    std::string key = "value_" + std::to_string(n++);
    ASSERT_TRUE(got.count(key)) << s << " was not expanded";
    c += "_Static_assert(__builtin_strcmp(" + got[key] + ", " + s + ") == 0, \"" + s + "\");\n";
  }
  for (const char *t : types) {
    std::smatch m;
    std::regex def_re("typedef ([a-z ]+) " + std::string(t) + ";");
    ASSERT_TRUE(std::regex_search(omp, m, def_re)) << "no typedef of " << t;
    c += "_Static_assert(_Generic((" + std::string(m[1]) + ")0, " + t + ": 1, default: 0), \"" + t + " is " +
         std::string(m[1]) + "\");\n";
  }
  // The headers' own definitions, renamed omb_..., with never-null pointers
  // written as C's.
  for (auto &l : layouts) {
    bool tag = l.type.rfind("struct ", 0) == 0;
    std::string name = tag ? l.type.substr(7) : l.type;
    std::regex def_re(tag ? "struct " + name + " \\{[^}]*\\};"
                          : "typedef (struct \\{[^}]*\\}|int) " + name + "(\\[[0-9]+\\])?;");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(omp, m, def_re)) << "no definition of " << l.type;
    std::string def = m[0];
    std::size_t at = tag ? 7 : def.rfind(" " + name) + 1;
    def.replace(at, name.size(), "omb_" + name);
    std::replace(def.begin(), def.end(), '@', '*');
    c += def + "\n";
    std::string ours = tag ? "struct omb_" + name : "omb_" + name;
    c += "_Static_assert(sizeof(" + ours + ") == sizeof(" + l.type + "), \"size of " + l.type + "\");\n";
    std::istringstream fields(l.fields);
    for (std::string f; fields >> f;)
      c += "_Static_assert(offsetof(" + ours + ", " + f + ") == offsetof(" + l.type + ", " + f + "), \"" + l.type +
           "." + f + "\");\n";
  }
  write_file(dir + "/check.c", c);
  ChildResult cc = run_program({"gcc", "-m32", "-std=gnu11", "-fsyntax-only", "check.c"}, "", dir);
  EXPECT_EQ(cc.status, 0) << cc.err;
}

TEST(OmbraneHeaders, TypicalProgramIsDocumentedWithNoDiagnostic) {
  std::string dir = temp_dir();
  write_file(dir + "/typical.omb", R"(#include <assert.h>
#include <errno.h>
#include <inttypes.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

int count_lines(const char @name) {
  FILE *f = fopen(name, "r");
  if (f == NULL) {
    fprintf(stderr, "%s: %s\n", name, strerror(errno));
    return -1;
  }
  int n = 0, c;
  while ((c = fgetc(f)) != EOF)
    if (c == '\n') ++n;
  fclose(f);
  return n;
}
/** Counts the lines of a file, or -1. */

long file_size(const char @name) {
  struct stat st;
  if (stat(name, &st) != 0) return -1;
  return st.st_size;
}
/** The size of a file in bytes, or -1. */

int main(int argc, char ??argv) {
  assert(argc > 0);
  char *copy = malloc(strlen(argv[0]) + 1);
  strcpy(copy, argv[0]);
  for (size_t i = 0; i < strlen(copy); i++)
    printf("%c", copy[i]);
  printf("%d lines, %ld bytes\n", count_lines(argv[0]), file_size(argv[0]));
  int64_t total = INT_MAX;
  printf("%" PRId64 " at most\n", total);
  free(copy);
  return EXIT_SUCCESS;
}
/** Prints its name one character at a time, then its counts. */
)");
  ChildResult r = ombdoc({"typical.omb"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char *doc : {"Counts the lines of a file", "The size of a file in bytes", "Prints its name"})
    EXPECT_NE(r.out.find(doc), std::string::npos) << "comment missing: " << doc << "\n" << r.out;
}

TEST(OmbraneHeaders, SyntaxErrorAfterStdioIsTheFirstErrorAtItsOwnLine) {
  std::string dir = temp_dir();
  write_file(dir + "/bad.omb", "#include <stdio.h>\nint f(void) {\n  int x = 1\n  return x;\n}\n");
  ChildResult r = ombdoc({"bad.omb"}, dir);
  std::string err = r.err;
  err.erase(0, err.find_first_not_of('\n'));
  EXPECT_EQ(err, "bad.omb:4: missing ';'  (found RETURN instead)\n") << r.err;
}

TEST(OmbraneHeaders, OutputIsTheSameWithTheHeadersAsWithout) {
  std::string dir = temp_dir();
  const std::string body = R"(/** Greets someone by name. */
int greet(const char @name) {
  printf("hello %s, %d\n", name, (int)strlen(name));
  char *p = malloc(4);
  free(p);
  return errno;
}
struct counter { int count; char *label; };
/** A count with a label. */
)";
  write_file(dir + "/plain.omb", body);
  write_file(dir + "/with.omb",
             "#include <errno.h>\n#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n" + body);
  ChildResult plain = ombdoc({"plain.omb"}, dir);
  ChildResult with = ombdoc({"with.omb"}, dir);
  ASSERT_EQ(plain.err, "");
  ASSERT_EQ(with.err, "");
  EXPECT_EQ(with.out, plain.out);
}

// The format attributes of the functions the headers declare, as the call
// checker reads them from the function types: one line per function that has
// one, "name kind format-position first-position parameters varargs thin".
std::string format_functions(const std::string &omp_path) {
  ChildResult r = run_in_child([&] {
    list_t<decl_t> ds = parse_preprocessed(omp_path);
    std::vector<list_t<decl_t>> todo = {ds};
    std::ostringstream o;
    while (!todo.empty()) {
      list_t<decl_t> l = todo.back();
      todo.pop_back();
      for (; l; l = l->tl) {
        raw_decl_t rd = l->hd->r;
        if (rd->tag == Omb_Absyn_ExternC_d::tag_value) todo.push_back(Omb_Absyn_as<Omb_Absyn_ExternC_d>(rd)->decls);
        if (rd->tag == Omb_Absyn_Namespace_d::tag_value) todo.push_back(Omb_Absyn_as<Omb_Absyn_Namespace_d>(rd)->decls);
        if (rd->tag != Omb_Absyn_Var_d::tag_value) continue;
        vardecl_t vd = Omb_Absyn_as<Omb_Absyn_Var_d>(rd)->vd;
        if (vd->type->tag != Omb_Absyn_FnType::tag_value) continue;
        fn_info_t &fi = Omb_Absyn_as<Omb_Absyn_FnType>(vd->type)->i;
        for (attributes_t a = fi.attributes; a; a = a->tl) {
          if (a->hd->tag != Omb_Atts_Format_att::tag_value) continue;
          auto *fa = static_cast<Omb_Atts_Format_att *>(a->hd);
          int n = Omb_List_length(fi.args);
          bool thin = false;
          if (fa->format_index >= 1 && fa->format_index <= n) {
            type_t t = Omb_List_nth(fi.args, fa->format_index - 1)->f2;
            if (t->tag == Omb_Absyn_PointerType::tag_value)
              thin = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(),
                                               Omb_Absyn_as<Omb_Absyn_PointerType>(t)->bounds) != nullptr;
          }
          string_t qs = Omb_Absynpp_qvar2string(vd->name);
          std::string nm;
          for (std::size_t i = 0; i < qs.size() && qs.curr[i]; ++i) nm += qs.curr[i];
          o << nm << " " << (fa->ft == Omb_Atts_Printf_ft ? "printf" : "scanf") << " " << fa->format_index << " "
            << fa->first_arg_index << " " << n << " " << (fi.c_varargs ? "varargs" : "fixed") << " "
            << (thin ? "thin" : "not-thin") << "\n";
        }
      }
    }
    std::fputs(o.str().c_str(), stdout);
    std::fflush(stdout);
    return Omb_Warn_num_errors == 0 ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Each C function with a format carries the attribute that the call checker
// needs: the format is a thin string parameter and the checked arguments are
// the C variable ones, right after the last parameter. The C snprintf is out
// of the program's sight: snprintf and sprintf reach it through macros that
// check the buffer, and the call they expand to is checked against its
// format.
TEST(OmbraneHeaders, PrintfAndScanfFamiliesCarryTheirFormats) {
  std::string dir = temp_dir();
  write_file(dir + "/f.omb", including(public_headers()));
  ChildResult pp = preprocess(dir, "f");
  ASSERT_EQ(pp.status, 0) << pp.err;
  std::istringstream in(format_functions(dir + "/f.omp"));
  std::set<std::string> got;
  for (std::string line; std::getline(in, line);) got.insert(line);
  const std::set<std::string> want = {
      "printf printf 1 2 1 varargs thin", "fprintf printf 2 3 2 varargs thin", "snprintf printf 3 4 3 varargs thin",
      "scanf scanf 1 2 1 varargs thin",   "fscanf scanf 2 3 2 varargs thin",   "sscanf scanf 2 3 2 varargs thin",
  };
  EXPECT_EQ(got, want);
}

// The C library's functions with a buffer and a length, as the program sees
// the headers: "seen NAME" for a C function the program can call that takes
// a thin buffer (a thin pointer to void, or to characters or wide characters
// that are not zero-terminated: a buffer whose length the function takes on
// trust), "hidden NAME" for such a function declared out of sight in the
// namespace ombrane_c, and "checked NAME" for a function the headers define.
std::string buffer_functions(const std::string &omp_path) {
  ChildResult r = run_in_child([&] {
    list_t<decl_t> ds = parse_preprocessed(omp_path);
    auto text = [](string_t t) {
      std::string out;
      for (std::size_t i = 0; i < t.size() && t.curr[i]; ++i) out += t.curr[i];
      return out;
    };
    auto thin_buffer = [&](type_t t) {
      if (t->tag != Omb_Absyn_PointerType::tag_value) return false;
      auto *pt = Omb_Absyn_as<Omb_Absyn_PointerType>(t);
      if (Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), pt->bounds) == nullptr) return false;
      type_t e = pt->elt_type;
      if (Omb_Tcutil_is_void_type(e)) return true;
      bool wide = e->tag == Omb_Absyn_TypedefType::tag_value &&
                  text(*Omb_Absyn_as<Omb_Absyn_TypedefType>(e)->name->name) == "wchar_t";
      return (Omb_Tcutil_is_char_type(e) || wide) && !Omb_Tcutil_force_type2bool(1, pt->zero_term);
    };
    std::ostringstream o;
    std::vector<std::pair<list_t<decl_t>, bool>> todo = {{ds, false}};
    while (!todo.empty()) {
      auto [l, hidden] = todo.back();
      todo.pop_back();
      for (; l; l = l->tl) {
        raw_decl_t rd = l->hd->r;
        if (rd->tag == Omb_Absyn_ExternC_d::tag_value)
          todo.push_back({Omb_Absyn_as<Omb_Absyn_ExternC_d>(rd)->decls, hidden});
        if (rd->tag == Omb_Absyn_Namespace_d::tag_value) {
          auto *nd = Omb_Absyn_as<Omb_Absyn_Namespace_d>(rd);
          todo.push_back({nd->decls, hidden || text(*nd->name) == "ombrane_c"});
        }
        if (rd->tag == Omb_Absyn_Fn_d::tag_value) {
          o << "checked " << text(*Omb_Absyn_as<Omb_Absyn_Fn_d>(rd)->fd->name->name) << "\n";
          continue;
        }
        if (rd->tag != Omb_Absyn_Var_d::tag_value) continue;
        vardecl_t vd = Omb_Absyn_as<Omb_Absyn_Var_d>(rd)->vd;
        if (vd->type->tag != Omb_Absyn_FnType::tag_value) continue;
        for (auto a = Omb_Absyn_as<Omb_Absyn_FnType>(vd->type)->i.args; a; a = a->tl)
          if (thin_buffer(a->hd->f2)) {
            o << (hidden ? "hidden " : "seen ") << text(*vd->name->name) << "\n";
            break;
          }
      }
    }
    std::fputs(o.str().c_str(), stdout);
    std::fflush(stdout);
    return Omb_Warn_num_errors == 0 ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// No C function the program can call takes a buffer with a length on trust:
// each one is hidden, and the headers define a function of its name that
// checks the length (snprintf is a macro that checks it, so that its
// arguments still reach the C function's format check).
TEST(OmbraneHeaders, EveryBufferFunctionChecksItsLength) {
  std::string dir = temp_dir();
  write_file(dir + "/b.omb", including(public_headers()));
  ChildResult pp = preprocess(dir, "b");
  ASSERT_EQ(pp.status, 0) << pp.err;
  std::istringstream in(buffer_functions(dir + "/b.omp"));
  std::set<std::string> seen, hidden, checked;
  for (std::string kind, name; in >> kind >> name;)
    (kind == "seen" ? seen : kind == "hidden" ? hidden : checked).insert(name);
  EXPECT_EQ(seen, std::set<std::string>{}) << "C functions that take a buffer's length on trust";
  for (const char *f : {"memcpy", "memset", "strncpy", "fgets", "fread", "fwrite", "read", "write", "getcwd",
                        "snprintf", "vsnprintf", "wmemcpy", "fgetws", "strftime"})
    EXPECT_TRUE(hidden.count(f)) << f << " is not among the hidden C functions";
  // A function that refuses buffers of pointers or ties its element size is
  // a macro that checks where the call is written, then calls __omb_NAME.
  auto is_checked = [&](const std::string &f) { return checked.count(f) || checked.count("__omb_" + f); };
  for (const std::string &f : hidden)
    if (f != "snprintf") {
      EXPECT_TRUE(is_checked(f)) << f << " has no checked replacement";
    }
  for (const char *f : {"strcpy", "strcat", "vsprintf", "free", "qsort"})
    EXPECT_TRUE(is_checked(f)) << f << " is not defined by the headers";
  for (const char *f : {"memcpy", "memmove", "memset", "fread", "read", "qsort", "bsearch"})
    EXPECT_FALSE(checked.count(f)) << f << " is callable without its macro's check";
  std::string omp = read_file(dir + "/b.omp");
  for (const char *gone : {"realloc", "setjmp", "longjmp", "jmp_buf", " gets(", "sprintf("})
    EXPECT_EQ(omp.find(std::string(" ") + gone), std::string::npos) << gone << " is declared";
}

}  // namespace
