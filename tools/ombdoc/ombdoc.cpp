// The documentation tool: reads the command line, documents each file in order and reports the files it could not.
#include "ombdoc.h"

#include <gc/gc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "absyn.h"
#include "absynpp.h"
#include "arg.h"
#include "comment.h"
#include "filename.h"
#include "lex.h"
#include "lexing.h"
#include "lineno.h"
#include "list.h"
#include "output.h"
#include "parse.h"
#include "parse_decl.h"
#include "pp.h"
#include "printf.h"
#include "string.h"
#include "warn.h"

string_t Omb_ombrane_file = Omb_lit("ombrane");
list_t<string_t *> Omb_ombdoc_files = nullptr;
list_t<string_t *> Omb_ombargs = nullptr;

namespace {

// True once any file of the run could not be documented.
bool any_failed = false;

// Reports a file that could not be documented, in the form "ombdoc: NAME: WHY".
void fail_file(string_t name, const char *why) {
  any_failed = true;
  Omb_fflush(Omb_stdout);
  Omb_fprintf(Omb_stderr, Omb_lit("ombdoc: %s: %s\n"), Omb_String_pa(name), Omb_String_pa(why));
  Omb_fflush(Omb_stderr);
}

// The collector's own warning handler, to which every other warning goes.
GC_warn_proc collector_warn = nullptr;

void drop_blacklist_warnings(char *msg, GC_word arg) {
  static const char blacklisted[] = "Needed to allocate blacklisted block";
  if (std::strncmp(msg, blacklisted, sizeof blacklisted - 1) == 0) return;
  if (collector_warn) collector_warn(msg, arg);
}

bool ends_with(string_t s, const char *suffix) {
  std::size_t n = Omb_strlen(s), k = std::strlen(suffix);
  return n >= k && std::memcmp(s.curr + n - k, suffix, k) == 0;
}


}  // namespace

// ---------------------------------------------------------------------------
// Options

void Omb_set_ombrane_file(string_t s) { Omb_ombrane_file = s; }
void Omb_set_width(int) {}
void Omb_add_ombarg(string_t s) { Omb_ombargs = Omb_new<Omb_List_List<string_t *>>(Omb_new<string_t>(s), Omb_ombargs); }
void Omb_add_other(string_t s) {
  Omb_ombdoc_files = Omb_new<Omb_List_List<string_t *>>(Omb_new<string_t>(s), Omb_ombdoc_files);
}
bool Omb_no_other(string_t) { return false; }

// ---------------------------------------------------------------------------
// Positions

lineno_pos_t Omb_new_pos() { return Omb_new<Omb_Lineno_Pos>(Omb_lit(""), Omb_lit(""), 0, 0); }
Omb_Lineno_place_t Omb_start2pos(int start) { return Omb_new<Omb_Core_pair<int, lineno_pos_t>>(start, Omb_new_pos()); }
int Omb_decl2start(decl_t d) { return d->loc; }
int Omb_lineno(lineno_pos_t p) { return p->line_no; }

list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> Omb_this_file(string_t file,
                                                           list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> pds) {
  list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> kept = nullptr;
  for (; pds; pds = pds->tl)
    if (Omb_strcmp(pds->hd->f0->logical_file, file) == 0) kept = Omb_new<Omb_List_List<Omb_Core_pair<lineno_pos_t, decl_t> *>>(pds->hd, kept);
  return Omb_List_imp_rev(kept);
}

// ---------------------------------------------------------------------------
// Flattening: namespace, using and extern "C" blocks give way to their members, recursively.

list_t<decl_t> Omb_flatten_decls(list_t<decl_t> ds) {
  list_t<decl_t> out = nullptr;
  // A stack of the lists still to walk, innermost first, so that nesting
  // depth costs no recursion.
  list_t<list_t<decl_t>> pending = Omb_new<Omb_List_List<list_t<decl_t>>>(ds, nullptr);
  while (pending) {
    list_t<decl_t> &here = pending->hd;
    if (here == nullptr) {
      pending = pending->tl;
      continue;
    }
    decl_t d = here->hd;
    here = here->tl;
    list_t<decl_t> members = nullptr;
    bool block = true;
    switch (d->r->tag) {
      case Omb_Absyn_Namespace_d::tag_value: members = static_cast<Omb_Absyn_Namespace_d *>(d->r)->decls; break;
      case Omb_Absyn_Using_d::tag_value: members = static_cast<Omb_Absyn_Using_d *>(d->r)->decls; break;
      case Omb_Absyn_ExternC_d::tag_value: members = static_cast<Omb_Absyn_ExternC_d *>(d->r)->decls; break;
      case Omb_Absyn_ExternCinclude_d::tag_value:
        members = static_cast<Omb_Absyn_ExternCinclude_d *>(d->r)->decls;
        break;
      default: block = false;
    }
    if (block) {
      pending = Omb_new<Omb_List_List<list_t<decl_t>>>(members, pending);
    } else {
      out = Omb_new<Omb_List_List<decl_t>>(d, out);
    }
  }
  return Omb_List_imp_rev(out);
}

// ---------------------------------------------------------------------------
// Pairing and output

void Omb_dumpdecl(decl_t d, string_t comment) {
  Omb_dump_begin();
  Omb_printf(Omb_lit("%s"), Omb_String_pa(Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(d), 50)));
  Omb_dump_middle();
  Omb_pr_comment(Omb_stdout, comment);
  Omb_printf(Omb_lit("\n"));
  Omb_dump_end();
}

namespace {

using line_decl_t = Omb_Core_pair<int, decl_t> *;
using line_comment_t = Omb_Core_pair<int, comment_t> *;

void pair_and_print(list_t<line_decl_t> decls, list_t<line_comment_t> comments) {
  while (decls && comments) {
    int dline = decls->hd->f0, cline = comments->hd->f0;
    comment_t c = comments->hd->f1;
    if (c->kind == 1) {
      Omb_pr_comment(Omb_stdout, c->text);
      Omb_printf(Omb_lit("\n"));
      comments = comments->tl;
    } else if (cline < dline) {
      comments = comments->tl;
    } else if (decls->tl && decls->tl->hd->f0 < cline) {
      decls = decls->tl;
    } else {
      Omb_dumpdecl(decls->hd->f1, c->text);
      Omb_fflush(Omb_stdout);
      decls = decls->tl;
      comments = comments->tl;
    }
  }
}

// The (line, declaration) pairs of the input's own declarations, in order.
list_t<line_decl_t> locate_decls(string_t out, string_t in, list_t<decl_t> decls) {
  list_t<Omb_Lineno_place_t> places = nullptr;
  list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> pds = nullptr;
  for (list_t<decl_t> l = decls; l; l = l->tl) {
    Omb_Lineno_place_t p = Omb_start2pos(Omb_decl2start(l->hd));
    places = Omb_new<Omb_List_List<Omb_Lineno_place_t>>(p, places);
    pds = Omb_new<Omb_List_List<Omb_Core_pair<lineno_pos_t, decl_t> *>>(
        Omb_new<Omb_Core_pair<lineno_pos_t, decl_t>>(p->f1, l->hd), pds);
  }
  Omb_Lineno_poss_of_abss(out, Omb_List_imp_rev(places));
  list_t<line_decl_t> result = nullptr;
  for (auto kept = Omb_this_file(in, Omb_List_imp_rev(pds)); kept; kept = kept->tl)
    result = Omb_new<Omb_List_List<line_decl_t>>(
        Omb_new<Omb_Core_pair<int, decl_t>>(Omb_lineno(kept->hd->f0), kept->hd->f1), result);
  return Omb_List_imp_rev(result);
}

// The (line, comment) pairs of the input file, in scan order; null list and
// false when the file cannot be read.
bool scan_comments(string_t in, list_t<line_comment_t> *result) {
  file_t f = Omb_fopen(in, Omb_lit("r"));
  if (f == nullptr) return false;
  lexbuf_t lb = Omb_Lexing_from_file(f);
  list_t<comment_at_t> found = nullptr;
  while (comment_at_t c = Omb_token(lb)) found = Omb_new<Omb_List_List<comment_at_t>>(c, found);
  Omb_fclose(f);
  found = Omb_List_imp_rev(found);
  list_t<Omb_Lineno_place_t> places = nullptr;
  for (auto l = found; l; l = l->tl) places = Omb_new<Omb_List_List<Omb_Lineno_place_t>>(Omb_start2pos(l->hd->f0), places);
  places = Omb_List_imp_rev(places);
  Omb_Lineno_poss_of_abss(in, places);
  list_t<line_comment_t> out = nullptr;
  auto p = places;
  for (auto l = found; l; l = l->tl, p = p->tl)
    out = Omb_new<Omb_List_List<line_comment_t>>(Omb_new<Omb_Core_pair<int, comment_t>>(Omb_lineno(p->hd->f1), l->hd->f1), out);
  *result = Omb_List_imp_rev(out);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Documenting one file

void Omb_process_file(string_t filename) {
  // A name without an extension has no intermediate name.
  string_t base;
  try {
    base = Omb_Filename_chop_extension(filename);
  } catch (const Omb_Core_Invalid_argument &) {
    fail_file(filename, "file name has no extension");
    return;
  }
  string_t out = Omb_strconcat(base, Omb_lit(".omp"));
  // The preprocessor would write its output over the input itself.
  if (Omb_strcmp(out, filename) == 0 || ends_with(filename, ".omp")) {
    fail_file(filename, "an input file must not end in .omp (its preprocessed text would overwrite it)");
    return;
  }

  // Preprocess: compiler command, the -D/-I/-B words, output and input, all
  // but the command quoted for the shell.
  list_t<string_t *> words = Omb_new<Omb_List_List<string_t *>>(Omb_new<string_t>(Omb_lit("")), nullptr);
  for (auto l = Omb_List_rev(Omb_ombargs); l; l = l->tl)
    words = Omb_new<Omb_List_List<string_t *>>(Omb_sh_escape_stringptr(l->hd), words);
  string_t args = Omb_str_sepstr(Omb_List_imp_rev(words), Omb_lit(" "));
  string_t cmd = Omb_aprintf(Omb_lit("%s %s -E -o %s -x omb %s"), Omb_String_pa(Omb_ombrane_file),
                             Omb_String_pa(args), Omb_String_pa(Omb_sh_escape_string(out)),
                             Omb_String_pa(Omb_sh_escape_string(filename)));
  Omb_fflush(Omb_stdout);
  Omb_fflush(Omb_stderr);
  if (std::system(cmd.curr) != 0) {
    Omb_fprintf(Omb_stderr, Omb_lit("\nError: preprocessing\n"));
    std::remove(out.curr);
    fail_file(filename, "preprocessing failed, file not documented");
    return;
  }

  // Parse the preprocessed text.
  Omb_Warn_reset(out);
  file_t f = Omb_fopen(out, Omb_lit("r"));
  if (f == nullptr) {
    fail_file(filename, "cannot open the preprocessed file");
    return;
  }
  list_t<decl_t> decls = nullptr;
  try {
    Omb_Lex_lex_init(1);
    decls = Omb_Parse_parse_file(f);
    Omb_Lex_lex_init(1);
  } catch (const Omb_Parse_Exit &) {
    Omb_fclose(f);
    std::remove(out.curr);
    fail_file(filename, "parsing stopped, file not documented");
    return;
  } catch (const Omb_Yystack_overflow &) {
    Omb_fclose(f);
    std::remove(out.curr);
    fail_file(filename, "parser stack overflow, file not documented");
    return;
  } catch (const Omb_Exn &e) {
    Omb_fclose(f);
    std::remove(out.curr);
    fail_file(filename, (std::string("parsing stopped by exception ") + e.name + ", file not documented").c_str());
    return;
  }
  Omb_file_close(f);

  list_t<line_decl_t> located = locate_decls(out, filename, Omb_flatten_decls(decls));
  std::remove(out.curr);

  list_t<line_comment_t> comments = nullptr;
  if (!scan_comments(filename, &comments)) {
    fail_file(filename, "cannot open the file to read its comments");
    return;
  }
  pair_and_print(located, comments);
}

// ---------------------------------------------------------------------------
// Entry

int Omb_main(int, Omb_bounded<string_t> argv) {
  collector_warn = GC_get_warn_proc();
  GC_set_warn_proc(drop_blacklist_warnings);
  list_t<argoption_t *> options = Omb_List_list<argoption_t *>(
      Omb_Arg_option(Omb_lit("-ombrane"), 0, Omb_lit(" <file>"), Omb_Arg_StringArg_spec(Omb_set_ombrane_file),
                     Omb_lit("Use <file> as the ombrane compiler")),
      Omb_Arg_option(Omb_lit("-w"), 0, Omb_lit(" <width>"), Omb_Arg_IntArg_spec(Omb_set_width),
                     Omb_lit("Use <width> as the max width for printing declarations")),
      Omb_Arg_option(Omb_lit("-D"), 1, Omb_lit("<name>[=<value>]"), Omb_Arg_FlagName_spec(Omb_add_ombarg),
                     Omb_lit("Pass definition to preprocessor")),
      Omb_Arg_option(Omb_lit("-I"), 1, Omb_lit("<dir>"), Omb_Arg_FlagName_spec(Omb_add_ombarg),
                     Omb_lit("Add to the list of directories to search for include files")),
      Omb_Arg_option(Omb_lit("-B"), 1, Omb_lit("<file>"), Omb_Arg_FlagName_spec(Omb_add_ombarg),
                     Omb_lit("Add to the list of directories to search for compiler files")));
  Omb_Arg_parse(options, Omb_add_other, Omb_no_other, Omb_lit("Options:"), argv);
  if (Omb_ombdoc_files == nullptr) {
    Omb_Arg_usage(options, Omb_lit("Usage: ombdoc [options] file1 file2 ...\nOptions:"));
    Omb_fflush(Omb_stderr);
    std::exit(1);
  }
  Omb_PP_tex_output = 1;
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  Omb_Absynpp_print_for_ombdoc = 1;
  for (auto l = Omb_List_rev(Omb_ombdoc_files); l; l = l->tl) Omb_process_file(*l->hd);
  Omb_fflush(Omb_stdout);
  return any_failed ? 1 : 0;
}
