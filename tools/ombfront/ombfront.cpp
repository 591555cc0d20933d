// The checking stages' driver: preprocesses and parses one file, then runs the front end's later stages in order while no error has been reported.
//
//   ombfront [-ombrane <file>] [-D<name>[=<value>]] [-I<dir>] [-B<file>]
//            [-stop-after <n>] [-print] [-warn-override] [-bind-interproc]
//            [-verbose] [-checks-pass-flags <n>] FILE.omb
//
// Passes are numbered 0 preprocessing, 1 parsing, 2 binding, 3 current-region
// instantiation, 4 type checking, 6 jump and flow analysis, 9 check insertion,
// 14 translation to C; -stop-after n runs those numbered at most n. Exit
// status: 0 no error, 1 an error was reported, 2 usage. An internal error
// ends the run after the warnings queued so far; so does any other exception a
// stage raises, running out of memory or of stack, reported as
// "ombfront: FILE: WHY" with status 1.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "absyn.h"
#include "absynpp.h"
#include "arg.h"
#include "binder.h"
#include "binding.h"
#include "currgn.h"
#include "file.h"
#include "filename.h"
#include "flags.h"
#include "insert_checks.h"
#include "jumpanalysis.h"
#include "lineno.h"
#include "list.h"
#include "newcontrolflow.h"
#include "parsefile.h"
#include "position.h"
#include "preprocess.h"
#include "printf.h"
#include "relations.h"
#include "run.h"
#include "runtime.h"
#include "string.h"
#include "tc.h"
#include "tcenv.h"
#include "toc.h"
#include "warn.h"

namespace {

// ---------------------------------------------------------------------------
// Command line

list_t<string_t *> inputs = nullptr;  // the file words, last first
int print_tree = 0;
int bind_interproc = 0;
int checks_pass_flags = 1;  // bit 0: the verification-condition generator runs

void add_input(string_t s) { inputs = Omb_List_cons<string_t *>(Omb_new<string_t>(s), inputs); }
void set_stop_after(int n) { Omb_Flags_stop_after_pass = n; }
void set_checks_pass_flags(int n) { checks_pass_flags = n; }
bool no_other(string_t) { return false; }

// Reports a run that cannot go on, in the form "ombfront: NAME: WHY", or
// "ombfront: NAME: STAGE stopped by WHY" when a stage is named. It takes
// nothing of the collected heap, which may be the very thing the run exhausted.
void fail_file(string_t name, const char *why, const char *stage = nullptr) {
  Omb_fflush(Omb_stdout);
  Omb_fputs("ombfront: ", Omb_stderr);
  Omb_fputs(name, Omb_stderr);
  Omb_fputs(": ", Omb_stderr);
  if (stage) {
    Omb_fputs(stage, Omb_stderr);
    Omb_fputs(" stopped by ", Omb_stderr);
  }
  Omb_fputs(why, Omb_stderr);
  Omb_fputs("\n", Omb_stderr);
  Omb_fflush(Omb_stderr);
}

// Reports a stage stopped by what it raised, after the warnings queued so far.
// Warnings that memory no longer suffices to print are dropped, so that the
// stop itself is still reported.
void stage_failed(string_t name, const char *stage, const char *why) {
  try {
    Omb_Warn_flush_warnings();
  } catch (const Omb_Bad_alloc &) {
  } catch (const std::bad_alloc &) {
  }
  fail_file(name, why, stage);
}

// ---------------------------------------------------------------------------
// Stages

constexpr int flow_pass = 6;
constexpr int check_pass = 9;
constexpr int translation_pass = 14;

// Binding; a using of a namespace that cannot be found (reported where it was
// met) ends the pass, and the run stops there with that error.
void bind(list_t<decl_t> *decls) {
  try {
    if (!bind_interproc) {
      Omb_Binding_resolve_all(*decls);
      return;
    }
    // The uses of functions known only from prototypes, as the pass gives
    // them: the last one met first.
    list_t<exp_t> uses = Omb_Binding_resolve_all_interproc(*decls);
    for (; uses; uses = uses->tl)
      Omb_fprintf(Omb_stdout, Omb_lit("%s: use of prototyped function %s\n"),
                  Omb_String_pa(Omb_Position_string_of_segment(uses->hd->loc)),
                  Omb_String_pa(Omb_Absynpp_exp2string(uses->hd)));
  } catch (const Omb_Binding_BindingError &) {
  }
}

void current_region(list_t<decl_t> *decls) { Omb_CurRgn_adjust_all(*decls); }

// Type checking, with global variables without initializer checked for a zero value.
void type_check(list_t<decl_t> *decls) { Omb_Tc_tc(Omb_Tcenv_tc_init(), true, *decls); }

// The tables of jump analysis, kept for check insertion and translation,
// each dropped after the last stage that reads it.
jump_tables_t tables = nullptr;

// Jump analysis, then flow analysis over its tables; a misplaced jump has no
// entry in them, so its error ends the pass. The pattern scopes a jump
// leaves serve flow analysis alone.
void flow_analysis(list_t<decl_t> *decls) {
  tables = Omb_JumpAnalysis_jump_analysis(*decls);
  if (Omb_Warn_error_p()) return;
  Omb_NewControlFlow_cf_check(tables, *decls);
  tables->pat_pop_tables = nullptr;
}

// Check insertion, then a collection when translation or printing follows
// and the stage has allocated an eighth of the heap since the collector's
// last one: nearly all of that is garbage when the stage ends, and the next
// stages then run in the room it leaves. Just after a collection of the
// collector's own, one more would free next to nothing while translation
// would still need its own. A run that ends here has no use for the
// collection. Translation reads only the handlers and regions a jump leaves,
// not its target.
void insert_checks(list_t<decl_t> *decls) {
  Omb_InsertChecks_insert_checks(*decls, tables, checks_pass_flags);
  tables->succ_tables = nullptr;
  const bool next = print_tree || Omb_Flags_stop_after_pass > check_pass;
  if (next && GC_get_bytes_since_gc() >= GC_get_heap_size() / 8) GC_gcollect();
}

// The null annotations flow analysis left on pointer uses, one comment line
// per annotated expression in the order of the tree, for the -print dump.
// The positions of the notes printed after the declarations. The walk that
// prints them runs twice: first it gathers the notes' offsets, all resolved
// in one pass over the file, then it prints, taking the positions in the
// same order (a position resolved alone reads the file from its start, and
// a large program's thousands of notes took seconds to list).
struct NotePlaces {
  bool gathering = false;
  list_t<Omb_Lineno_place_t> places;  // newest first while gathering, then in the walk's order
};
NotePlaces note_places;

void gather_note_place(exp_t e) {
  lineno_pos_t pos = Omb_new<Omb_Lineno_Pos>(Omb_lit(""), Omb_Core_new_string(0), 0, 0);
  auto *place = Omb_new<Omb_Core_pair<int, lineno_pos_t>>(e->loc, pos);
  note_places.places = Omb_List_cons<Omb_Lineno_place_t>(place, note_places.places);
}

// The position of the next note printed, as Omb_Position_string_of_segment
// renders it.
string_t next_note_position() {
  lineno_pos_t pos = Omb_check_null(note_places.places)->hd->f1;
  note_places.places = note_places.places->tl;
  return Omb_Position_string_of_pos_pr(pos);
}

bool note_annotation(void *, exp_t e) {
  const char *kind = nullptr;
  list_t<reln_t> relns = nullptr;
  if (e->annot == &Omb_CfFlowInfo_IsZero_val) {
    kind = "IsZero";
  } else if (auto *nz = dynamic_cast<const Omb_CfFlowInfo_NotZero *>(e->annot)) {
    kind = "NotZero";
    relns = nz->relns;
  } else if (auto *uz = dynamic_cast<const Omb_CfFlowInfo_UnknownZ *>(e->annot)) {
    kind = "UnknownZ";
    relns = uz->relns;
  }
  if (kind && note_places.gathering) gather_note_place(e);
  if (kind && !note_places.gathering)
    Omb_fprintf(Omb_stdout, Omb_lit("// %s: %s: %s%s%s%s\n"), Omb_String_pa(next_note_position()),
                Omb_String_pa(Omb_Absynpp_exp2string(e)), Omb_String_pa(kind), Omb_String_pa(relns ? " [" : ""),
                Omb_String_pa(relns ? Omb_Relations_relns2string(relns) : Omb_lit("")),
                Omb_String_pa(relns ? "]" : ""));
  return true;
}

// Translation to C: the program becomes the list of C declarations. The
// jump tables have served their last stage; dropping them lets the collector
// take back what only they still reach before the C is printed.
void translate(list_t<decl_t> *decls) {
  *decls = Omb_Toc_toc(tables->pop_tables, *decls);
  tables = nullptr;
}

struct Stage {
  int pass;
  const char *name;
  void (*run)(list_t<decl_t> *decls);
};

const Stage stages[] = {
    {2, "binding", bind},
    {3, "current-region instantiation", current_region},
    {4, "type checking", type_check},
    {flow_pass, "flow analysis", flow_analysis},
    {check_pass, "check insertion", insert_checks},
    {translation_pass, "translation to C", translate},
};

// ---------------------------------------------------------------------------
// The check decisions, listed after the declarations once check insertion ran

// Whether e is a pointer use that check insertion decides on.
bool is_pointer_use(exp_t e) {
  auto is_ptr = [](type_opt_t t) { return t != nullptr && Omb_Absyn_is<Omb_Absyn_PointerType>(Omb_Absyn_compress(t)); };
  switch (e->r->tag) {
    case Omb_Absyn_Deref_e::tag_value:
    case Omb_Absyn_AggrArrow_e::tag_value:
    case Omb_Absyn_Subscript_e::tag_value:
    case Omb_Absyn_FnCall_e::tag_value: return true;
    case Omb_Absyn_Increment_e::tag_value: return is_ptr(static_cast<Omb_Absyn_Increment_e *>(e->r)->e->topt);
    case Omb_Absyn_Cast_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Cast_e *>(e->r);
      return is_ptr(c->t) && is_ptr(c->e->topt);
    }
    default: return false;
  }
}

// "// FILE:LINE: EXP: DECISION", with the bound of a thin pointer's check.
bool print_decision(void *, exp_t e) {
  if (!is_pointer_use(e)) return true;
  if (note_places.gathering) {
    gather_note_place(e);
    return true;
  }
  exp_opt_t bound = nullptr;
  if (auto *t = Omb_InsertChecks_annot_as<Omb_InsertChecks_ThinBound>(e->annot)) bound = t->bound;
  if (auto *t = Omb_InsertChecks_annot_as<Omb_InsertChecks_NullAndThinBound>(e->annot)) bound = t->bound;
  Omb_fprintf(Omb_stdout, Omb_lit("// %s: %s: %s"), Omb_String_pa(next_note_position()),
              Omb_String_pa(Omb_Absynpp_exp2string(e)), Omb_String_pa(e->annot->name));
  if (bound != nullptr) Omb_fprintf(Omb_stdout, Omb_lit(" %s"), Omb_String_pa(Omb_Absynpp_exp2string(bound)));
  Omb_fprintf(Omb_stdout, Omb_lit("\n"));
  return true;
}
bool walk_on(void *, stmt_t) { return true; }

void visit_exps(bool (*f)(void *, exp_t), list_t<decl_t> ds);

// Prints the notes f prints of the declarations' expressions, their
// positions resolved first.
void print_notes(bool (*f)(void *, exp_t), list_t<decl_t> ds) {
  note_places.gathering = true;
  note_places.places = nullptr;
  visit_exps(f, ds);
  note_places.gathering = false;
  note_places.places = Omb_List_imp_rev(note_places.places);
  if (note_places.places != nullptr) Omb_Lineno_poss_of_abss(Omb_Position_source, note_places.places);
  visit_exps(f, ds);
  note_places.places = nullptr;
}

// Calls f on every expression of the declarations, in the order of the tree.
void visit_exps(bool (*f)(void *, exp_t), list_t<decl_t> ds) {
  for (; ds; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(r)) {
      if (v->vd->initializer) Omb_Absyn_visit_exp(f, walk_on, nullptr, v->vd->initializer);
    } else if (auto *fn = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r)) {
      Omb_Absyn_visit_stmt(f, walk_on, nullptr, fn->fd->body);
    } else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Let_d>(r)) {
      Omb_Absyn_visit_exp(f, walk_on, nullptr, l->e);
    } else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r)) {
      visit_exps(f, n->decls);
    } else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Using_d>(r)) {
      visit_exps(f, u->decls);
    } else if (auto *c = Omb_Absyn_dyn<Omb_Absyn_ExternC_d>(r)) {
      visit_exps(f, c->decls);
    }
  }
}

// The collector's settings for a checking run. Its live data grows to the
// tree and what the stages hang on it (about 38 bytes for each byte of input
// on generated programs) and stays there while check insertion allocates
// several times as much in short-lived assertions. The collector uses the
// whole heap before it collects, and grows it by a quarter only when a
// collection leaves too little free: the heap stays under twice the live
// data, about 75 bytes for each byte of input, where the collector's own
// rule (a collection after allocating twice the live data) made it three
// times as large. The collections that costs, twice as many, are marked by
// six threads. The heap starts at 57 bytes for each byte of input, 36 MB at
// least: from 52 bytes per byte, the room check insertion's live data left
// after a collection was within a few hundred kilobytes of what makes the
// collector grow the heap, so that it grew by a quarter, or not, with the
// smallest change of what the stages keep. The tree's longest lists grow
// with the input, by about one cell for each 45 to 55 bytes of the generated
// programs: the mark stack is made ready for one entry per 32 bytes while
// the heap is still empty.
void set_up_collector(std::size_t input_bytes) {
  Omb_Runtime_reserve_mark_stack(input_bytes / 32);
  const std::size_t start_heap = std::max(std::size_t{36} << 20, input_bytes * 57);
  if (GC_get_heap_size() < start_heap) GC_expand_hp(start_heap - GC_get_heap_size());
  GC_set_free_space_divisor(4);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GC_use_entire_heap = 1;
#pragma GCC diagnostic pop
}

// Ends the run by the signal that interrupted the preprocessor, the scratch
// file removed first.
void end_by_interrupt(int sig) {
  Omb_Runtime_say_last_words(false);
  std::fflush(nullptr);
  signal(sig, SIG_DFL);
  raise(sig);
}

// The parse of the opened preprocessed file, with the collector set up for
// the input's size first (once).
Omb_ParseFile_result parse_file(file_t f, std::size_t input_bytes, bool *collector_set) {
  if (!*collector_set) set_up_collector(input_bytes);
  *collector_set = true;
  return Omb_ParseFile_parse(f);
}

// Preprocesses the input into the scratch file at path while parsing it
// (named shown in messages), then runs the stages on it; the exit status.
// The parse's messages wait until the preprocessor has succeeded, and a
// failed preprocessing is reported as when it was waited for: the parse
// leaves no trace then.
int check(string_t filename, string_t shown, string_t path) {
  Omb_Warn_reset(shown);
  // The collector is set up before the parse, while the preprocessed text is
  // still being written: its size is taken to be the input's, which it is
  // but for the headers the input includes, next to nothing beside the
  // programs that need a large mark stack.
  struct stat st {};
  const std::size_t input_bytes = stat(Omb_plain_string(filename).c_str(), &st) == 0 && S_ISREG(st.st_mode)
                                      ? static_cast<std::size_t>(st.st_size)
                                      : 0;
  bool collector_set = false;
  Omb_ParseFile_result parsed{nullptr, Omb_ParseFile_parsed, ""};
  {
    Omb_preprocessing pre(Omb_ombrane_file, Omb_ombargs, path, filename,
                          "ombfront: " + Omb_plain_string(filename) + ": ");
    file_t f = pre.open_output();
    if (f != nullptr) parsed = parse_file(f, input_bytes, &collector_set);
    bool reread = false;
    const Omb_preprocess_result done = pre.finish(&reread);
    if (!done.ok) {
      if (done.interrupt) end_by_interrupt(done.interrupt);
      fail_file(filename, done.why.empty() ? "preprocessing failed" : done.why.c_str());
      return 1;
    }
    if (f == nullptr || reread) {
      // The file was not written front to back as it was read: what the
      // parse did is undone, and the finished file is parsed.
      Omb_Run_reset();
      Omb_Warn_reset(shown);
      f = Omb_fopen(path, Omb_lit("r"));
      if (f == nullptr) {
        fail_file(filename, "cannot open the preprocessed file");
        return 1;
      }
      parsed = parse_file(f, input_bytes, &collector_set);
    }
  }
  switch (parsed.end) {
    case Omb_ParseFile_parsed: break;
    case Omb_ParseFile_exited: Omb_Warn_flush_warnings(); return 1;
    case Omb_ParseFile_stack_overflow: fail_file(filename, "parser stack overflow"); return 1;
    case Omb_ParseFile_out_of_memory: fail_file(filename, "parsing stopped: out of memory"); return 1;
    case Omb_ParseFile_stopped: fail_file(filename, (std::string("parsing stopped") + parsed.why).c_str()); return 1;
  }
  list_t<decl_t> decls = parsed.decls;
  Omb_Warn_flush_warnings();
  // The parse's regions are over; the regions of the later stages are few and
  // short, so the pages kept for reuse go back to the collector.
  Omb_Region_drop_kept_pages();
  int last_pass = 1;
  for (const Stage &s : stages) {
    if (Omb_Warn_error_p() || s.pass > Omb_Flags_stop_after_pass) break;
    try {
      s.run(&decls);
    } catch (const Omb_Core_Impossible &e) {
      stage_failed(filename, s.name, Omb_aprintf(Omb_lit("an internal error: %s"), Omb_String_pa(e.msg)).curr);
      return 1;
    } catch (const Omb_Bad_alloc &) {
      decls = nullptr;  // what the collector may take back to print the report
      stage_failed(filename, s.name, "out of memory");
      return 1;
    } catch (const std::bad_alloc &) {
      decls = nullptr;
      stage_failed(filename, s.name, "out of memory");
      return 1;
    } catch (const Omb_Exn &) {
      // Any other exception a stage lets out is a fault of the front end;
      // it ends the run like an internal error.
      stage_failed(filename, s.name, "an internal error");
      return 1;
    }
    last_pass = s.pass;
    Omb_Warn_flush_warnings();
  }
  if (print_tree) {
    try {
      // The declarations are C declarations once translated, to be compiled
      // against the run time's header.
      bool translated = last_pass >= translation_pass;
      Omb_Absynpp_set_params(translated ? &Omb_Absynpp_c_params_r : &Omb_Absynpp_tc_params_r);
      if (translated) Omb_fprintf(Omb_stdout, Omb_lit("#include \"ombrt.h\"\n"));
      Omb_Absynpp_decllist2file(decls, Omb_stdout);
      // After flow analysis, what it found about each dereferenced pointer;
      // after check insertion, the checks each pointer use keeps.
      if (last_pass == flow_pass) print_notes(note_annotation, decls);
      if (last_pass == check_pass) print_notes(print_decision, decls);
    } catch (const Omb_Bad_alloc &) {
      stage_failed(filename, "printing", "out of memory");
      return 1;
    } catch (const std::bad_alloc &) {
      stage_failed(filename, "printing", "out of memory");
      return 1;
    } catch (const Omb_Exn &) {
      stage_failed(filename, "printing", "an internal error");
      return 1;
    }
  }
  Omb_fflush(Omb_stdout);
  return Omb_Warn_error_p() ? 1 : 0;
}

}  // namespace

unsigned Omb_collector_markers() { return 6; }

int Omb_main(int, Omb_bounded<string_t> argv) {
  list_t<argoption_t *> own = Omb_List_list<argoption_t *>(
      Omb_Arg_option(Omb_lit("-stop-after"), 0, Omb_lit(" <n>"), Omb_Arg_IntArg_spec(set_stop_after),
                     Omb_lit("Run the passes numbered at most <n> (default 16)")),
      Omb_Arg_option(Omb_lit("-print"), 0, Omb_lit(""), Omb_Arg_SetTrue_spec(&print_tree),
                     Omb_lit("Print the declarations after the last pass that ran")),
      Omb_Arg_option(Omb_lit("-warn-override"), 0, Omb_lit(""), Omb_Arg_SetTrue_spec(&Omb_Flags_warn_override),
                     Omb_lit("Warn when a declaration hides another")),
      Omb_Arg_option(Omb_lit("-verbose"), 0, Omb_lit(""), Omb_Arg_SetTrue_spec(&Omb_Flags_verbose),
                     Omb_lit("Print the statistics of check insertion")),
      Omb_Arg_option(Omb_lit("-checks-pass-flags"), 0, Omb_lit(" <n>"), Omb_Arg_IntArg_spec(set_checks_pass_flags),
                     Omb_lit("Run check insertion with pass flags <n> (default 1; bit 0 runs the "
                             "verification-condition generator); for tests")),
      Omb_Arg_option(Omb_lit("-bind-interproc"), 0, Omb_lit(""), Omb_Arg_SetTrue_spec(&bind_interproc),
                     Omb_lit("Bind in interprocedural mode and list the uses of prototyped functions")));
  list_t<argoption_t *> options = Omb_List_cons(Omb_ombrane_option(), Omb_List_append(Omb_ombarg_options(), own));
  Omb_Arg_parse(options, add_input, no_other, Omb_lit("Options:"), argv);
  // A parse that stopped at a bad word leaves the position past the argument
  // vector's terminating entry; one that read every word stops on it.
  bool stopped = Omb_Arg_current >= static_cast<int>(argv.size());
  if (stopped || inputs == nullptr || inputs->tl != nullptr) {
    if (!stopped) Omb_Arg_usage(options, Omb_lit("Usage: ombfront [options] FILE.omb\nOptions:"));
    Omb_fflush(Omb_stderr);
    return 2;
  }
  string_t filename = *inputs->hd;
  // Messages name the preprocessed text as the input's name without its
  // extension, then ".omp"; the text itself goes to a private scratch file.
  string_t shown;
  try {
    shown = Omb_strconcat(Omb_Filename_chop_extension(filename), Omb_lit(".omp"));
  } catch (const Omb_Core_Invalid_argument &) {
    fail_file(filename, "file name has no extension");
    return 1;
  }
  Omb_scratch_file scratch;
  std::string why;
  if (!scratch.create(&why)) {
    fail_file(filename, why.c_str());
    return 1;
  }
  string_t scratch_path = Omb_strdup(Omb_cstring(scratch.path().c_str()));
  // A run ended by a signal ends the preprocessor with it, and removes the
  // scratch file, before it ends by the same signal.
  const std::string last =
      "ombfront: " + std::string(filename.curr, Omb_strlen(filename)) + ": input nested too deeply: out of stack\n";
  Omb_Runtime_set_last_words(last.c_str(), scratch.path().c_str());
  Omb_pass_on_ending_signals();
  if (Omb_Flags_stop_after_pass < 1) {
    Omb_preprocess_result pre = Omb_preprocess(Omb_ombrane_file, Omb_ombargs, scratch_path, filename);
    if (pre.ok) return 0;
    if (pre.interrupt) end_by_interrupt(pre.interrupt);
    fail_file(filename, pre.why.empty() ? "preprocessing failed" : pre.why.c_str());
    return 1;
  }
  // Locations are rendered by re-reading the preprocessed file under its
  // shown name until the last stage is done.
  Omb_Lineno_redirect(shown, scratch_path);
  // A stage that runs out of stack on deep nesting ends the process from the
  // fault handler, with the report set above and the scratch file removed.
  int status = check(filename, shown, scratch_path);
  Omb_Runtime_set_last_words("ombfront: input nested too deeply: out of stack\n", nullptr);
  Omb_Lineno_redirect_end();
  return status;
}
