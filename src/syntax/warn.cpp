// Diagnostics: errors printed at once and counted, warnings queued until flushed, and internal errors.
#include "warn.h"

#include "absynpp.h"
#include "file.h"
#include "list.h"
#include "string.h"

// Turns diagnostics into text on stderr and keeps the counters and flags that decide what is
// shown. Typed arguments are rendered and joined into one message, while printf-style calls are
// formatted directly; both routes then meet in the same posting or queuing step. Errors go out at
// once through Omb_Warn_post_error, which also sets the error flag and the count. Warnings wait in
// two parallel lists until Omb_Warn_flush_warnings prints and empties them. Internal errors print
// only if no error is flagged, then throw Omb_Core_Impossible in either case.
int Omb_Warn_print_warnings = 1;
int Omb_Warn_first_error = 1;
int Omb_Warn_max_errors = 10;
int Omb_Warn_num_errors = 0;
int Omb_Warn_error_b = 0;
list_t<seg_t> Omb_Warn_warning_segs = nullptr;
list_t<string_t *> Omb_Warn_warning_msgs = nullptr;

namespace {

// The message lists hold pointers to strings, so each string needs its own heap cell that outlives
// the caller's local.
string_t *heap_ptr(string_t s) { return Omb_new<string_t>(s); }

// One typed argument as text.
string_t render(warn_arg_t a) {
  // The tag alone decides the downcast, so a record's tag must match its real type. A new argument
  // type needs a case here as well as an Omb_Warn_wa overload.
  switch (a->tag) {
    case Omb_Warn_String_wa::tag_value: return static_cast<Omb_Warn_String_wa *>(a)->s;
    case Omb_Warn_Qvar_wa::tag_value: return Omb_Absynpp_qvar2string(static_cast<Omb_Warn_Qvar_wa *>(a)->q);
    case Omb_Warn_Type_wa::tag_value: return Omb_Absynpp_typ2string(static_cast<Omb_Warn_Type_wa *>(a)->t);
    case Omb_Warn_TypeOpt_wa::tag_value: {
      type_opt_t t = static_cast<Omb_Warn_TypeOpt_wa *>(a)->t;
      return t == nullptr ? Omb_lit("<?>") : Omb_Absynpp_typ2string(t);
    }
    case Omb_Warn_Exp_wa::tag_value: return Omb_Absynpp_exp2string(static_cast<Omb_Warn_Exp_wa *>(a)->e);
    case Omb_Warn_Stmt_wa::tag_value: return Omb_Absynpp_stmt2string(static_cast<Omb_Warn_Stmt_wa *>(a)->s);
    case Omb_Warn_Aggrdecl_wa::tag_value: {
      aggrdecl_t ad = static_cast<Omb_Warn_Aggrdecl_wa *>(a)->ad;
      // Any kind other than Omb_Absyn_UnionA is shown as a struct.
      string_t kw = ad->kind == Omb_Absyn_UnionA ? Omb_lit("union ") : Omb_lit("struct ");
      return Omb_strconcat(kw, Omb_Absynpp_qvar2string(ad->name));
    }
    case Omb_Warn_Tvar_wa::tag_value: return *static_cast<Omb_Warn_Tvar_wa *>(a)->tv->name;
    case Omb_Warn_KindBound_wa::tag_value:
      return Omb_Absynpp_kindbound2string(static_cast<Omb_Warn_KindBound_wa *>(a)->kb);
    case Omb_Warn_Kind_wa::tag_value: return Omb_Absynpp_kind2string(static_cast<Omb_Warn_Kind_wa *>(a)->k);
    case Omb_Warn_Attribute_wa::tag_value:
      return Omb_Absynpp_attribute2string(static_cast<Omb_Warn_Attribute_wa *>(a)->a);
    case Omb_Warn_Vardecl_wa::tag_value:
      return Omb_Absynpp_qvar2string(static_cast<Omb_Warn_Vardecl_wa *>(a)->vd->name);
    case Omb_Warn_Int_wa::tag_value:
      return Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(static_cast<Omb_Warn_Int_wa *>(a)->i));
    // Thrown directly rather than through Omb_Warn_vimpos, so nothing is printed for an unknown
    // tag.
    default: throw Omb_Core_Impossible(Omb_lit("unknown diagnostic argument"));
  }
}

// Prints "Compiler Error: " and the text unless an error came first since the last reset.
void report_internal(string_t msg) {
  // Neither the flag nor the count is changed here, so such a report is not counted as an error
  // and does not silence a later one.
  if (!Omb_Warn_error_b) {
    Omb_Warn_pr(Omb_lit("Compiler Error: %s\n"), Omb_String_pa(msg));
    Omb_Warn_flush();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Typed arguments

warn_arg_t Omb_Warn_wa(warn_arg_t a) { return a; }
warn_arg_t Omb_Warn_wa(string_t s) { return Omb_Absyn_mk<Omb_Warn_String_wa>(s); }
warn_arg_t Omb_Warn_wa(const char *s) { return Omb_Absyn_mk<Omb_Warn_String_wa>(Omb_cstring(s)); }
warn_arg_t Omb_Warn_wa(qvar_t q) { return Omb_Absyn_mk<Omb_Warn_Qvar_wa>(q); }
warn_arg_t Omb_Warn_wa(type_t t) { return Omb_Absyn_mk<Omb_Warn_Type_wa>(t); }
// Has its own name rather than being an overload, so the caller asks for null handling explicitly;
// the plain type_t form passes its pointer straight to the type printer.
warn_arg_t Omb_Warn_typeopt_wa(type_opt_t t) { return Omb_Absyn_mk<Omb_Warn_TypeOpt_wa>(t); }
warn_arg_t Omb_Warn_wa(exp_t e) { return Omb_Absyn_mk<Omb_Warn_Exp_wa>(e); }
warn_arg_t Omb_Warn_wa(stmt_t s) { return Omb_Absyn_mk<Omb_Warn_Stmt_wa>(s); }
warn_arg_t Omb_Warn_wa(aggrdecl_t ad) { return Omb_Absyn_mk<Omb_Warn_Aggrdecl_wa>(ad); }
warn_arg_t Omb_Warn_wa(tvar_t tv) { return Omb_Absyn_mk<Omb_Warn_Tvar_wa>(tv); }
warn_arg_t Omb_Warn_wa(kindbound_t kb) { return Omb_Absyn_mk<Omb_Warn_KindBound_wa>(kb); }
warn_arg_t Omb_Warn_wa(kind_t k) { return Omb_Absyn_mk<Omb_Warn_Kind_wa>(k); }
warn_arg_t Omb_Warn_wa(attribute_t a) { return Omb_Absyn_mk<Omb_Warn_Attribute_wa>(a); }
warn_arg_t Omb_Warn_wa(vardecl_t vd) { return Omb_Absyn_mk<Omb_Warn_Vardecl_wa>(vd); }
warn_arg_t Omb_Warn_wa(int i) { return Omb_Absyn_mk<Omb_Warn_Int_wa>(i); }

// Tracks the current column from whole piece lengths and breaks only between pieces, never inside
// one. Pieces of 50, 20 and 15 characters give columns 50 and 70; since 70 + 15 reaches 80, a
// newline goes in before the third and the column becomes 15.
string_t Omb_Warn_args2string(Omb_Warn_args args) {
  list_t<string_t *> pieces = nullptr;  // newest first
  auto push = [&pieces](string_t s) { pieces = Omb_List_cons<string_t *>(heap_ptr(s), pieces); };
  std::size_t column = 0;
  for (std::size_t i = 0, n = args.size(); i < n; ++i) {
    string_t s = render(args[i]);
    std::size_t len = Omb_strlen(s);
    // A piece this long cannot fit on any line, so it gets a line to itself, with a newline on
    // both sides even when it comes first.
    if (len >= 80) {
      push(Omb_lit("\n"));
      push(s);
      push(Omb_lit("\n"));
      column = 0;
    } else if (column + len >= 80) {
      push(Omb_lit("\n"));
      push(s);
      column = len;
    } else {
      push(s);
      column += len;
    }
  }
  // Pieces were pushed at the front, so the list is reversed in place before joining.
  return Omb_strconcat_l(Omb_List_imp_rev(pieces));
}

// ---------------------------------------------------------------------------
// Output and state

void Omb_Warn_vpr(string_t fmt, Omb_pargs args) {
  if (Omb_Warn_print_warnings) Omb_vfprintf(Omb_stderr, fmt, args);
}

void Omb_Warn_flush() { Omb_fflush(Omb_stderr); }

// Clears only the error flag. The error count, the blank-line flag and the queued warnings carry
// over, so the limit on printed errors spans every file until Omb_Warn_reset_run_state.
void Omb_Warn_reset(string_t file) {
  Omb_Position_reset_position(file);
  Omb_Warn_error_b = 0;
}

bool Omb_Warn_error_p() { return Omb_Warn_error_b != 0; }

void Omb_Warn_reset_run_state() {
  Omb_Warn_num_errors = 0;
  Omb_Warn_error_b = 0;
  Omb_Warn_first_error = 1;
  // Both queues are emptied together, because their entries are matched by position.
  Omb_Warn_warning_msgs = nullptr;
  Omb_Warn_warning_segs = nullptr;
}

// ---------------------------------------------------------------------------
// Errors and warnings

void Omb_Warn_post_error(err_t err) {
  // When silenced, the error leaves no trace: the flag and the count stay as they were, so
  // Omb_Warn_error_p does not report it.
  if (!Omb_Warn_print_warnings) return;
  Omb_Warn_error_b = 1;
  // Pending standard output is written first, so that it appears ahead of the error when both
  // streams share a destination.
  Omb_fflush(Omb_stdout);
  if (Omb_Warn_first_error) {
    Omb_fprintf(Omb_stderr, Omb_lit("\n"));
    Omb_Warn_first_error = 0;
  }
  // The count is tested before it is incremented. With a limit of 10, errors arriving at counts 0
  // to 10 are printed, the one at 10 is followed by the closing notice, and later ones only raise
  // the count.
  if (Omb_Warn_num_errors <= Omb_Warn_max_errors) {
    Omb_fprintf(Omb_stderr, Omb_lit("%s: %s\n"),
                Omb_String_pa(Omb_Position_string_of_segment(Omb_Position_get_seg(err))),
                Omb_String_pa(Omb_Position_get_desc(err)));
    if (Omb_Warn_num_errors == Omb_Warn_max_errors) Omb_fprintf(Omb_stderr, Omb_lit("Too many error messages!\n"));
  }
  Omb_fflush(Omb_stderr);
  ++Omb_Warn_num_errors;
}

namespace {
// Whether the next error posted is printed: past the limit an error is only
// counted, and neither its text nor its record need be built.
bool next_error_shown() { return Omb_Warn_print_warnings && Omb_Warn_num_errors <= Omb_Warn_max_errors; }

// The one record that stands for every error only counted.
err_t unshown_error() {
  // Built once, on first use, and then shared; its empty contents are never printed, because it is
  // passed only when the next error is not shown.
  static err_t e = Omb_Position_mk_err(0, string_t());
  return e;
}
}  // namespace

// The error is posted even when its text is skipped, so the flag and the count still follow the
// rules of Omb_Warn_post_error.
void Omb_Warn_verr(seg_t loc, string_t fmt, Omb_pargs args) {
  Omb_Warn_post_error(next_error_shown() ? Omb_Position_mk_err(loc, Omb_vrprintf(nullptr, fmt, args))
                                         : unshown_error());
}

void Omb_Warn_verr2(seg_t loc, Omb_Warn_args args) {
  Omb_Warn_post_error(next_error_shown() ? Omb_Position_mk_err(loc, Omb_Warn_args2string(args)) : unshown_error());
}

namespace {
// Adds to the front of both lists in one step, which keeps the nth location paired with the nth
// message. The silencing setting is not consulted here; it takes effect when the queue is printed.
void queue_warning(seg_t loc, string_t msg) {
  Omb_Warn_warning_segs = Omb_List_cons<seg_t>(loc, Omb_Warn_warning_segs);
  Omb_Warn_warning_msgs = Omb_List_cons<string_t *>(heap_ptr(msg), Omb_Warn_warning_msgs);
}
}  // namespace

// The text is formatted now rather than at the flush, so the queue holds finished messages and no
// arguments.
void Omb_Warn_vwarn(seg_t loc, string_t fmt, Omb_pargs args) { queue_warning(loc, Omb_vrprintf(nullptr, fmt, args)); }

void Omb_Warn_vwarn2(seg_t loc, Omb_Warn_args args) { queue_warning(loc, Omb_Warn_args2string(args)); }

void Omb_Warn_flush_warnings() {
  if (Omb_Warn_warning_segs == nullptr) return;
  Omb_Warn_pr(Omb_lit("***Warnings***\n"));
  // The locations are turned into text before the list is dropped; the messages are then reversed
  // so that both run in the same order.
  list_t<string_t *> locs = Omb_Position_strings_of_segments(Omb_Warn_warning_segs);  // oldest first
  Omb_Warn_warning_segs = nullptr;
  list_t<string_t *> msgs = Omb_List_imp_rev(Omb_Warn_warning_msgs);
  Omb_Warn_warning_msgs = nullptr;
  for (; msgs != nullptr; msgs = msgs->tl) {
    // The two lists have one entry per warning; a shorter location list would
    // mean a warning queued without its location.
    string_t where = locs != nullptr ? *locs->hd : Omb_lit("");
    Omb_Warn_pr(Omb_lit("%s: %s\n"), Omb_String_pa(where), Omb_String_pa(*msgs->hd));
    if (locs != nullptr) locs = locs->tl;
  }
  Omb_Warn_pr(Omb_lit("**************\n"));
  Omb_Warn_flush();
}

// ---------------------------------------------------------------------------
// Internal errors

void Omb_Warn_vimpos(string_t fmt, Omb_pargs args) {
  // Formatted before the flag is checked, because the exception carries the text even when nothing
  // is printed.
  string_t msg = Omb_vrprintf(nullptr, fmt, args);
  report_internal(msg);
  throw Omb_Core_Impossible(msg);
}

void Omb_Warn_vimpos2(Omb_Warn_args args) {
  string_t msg = Omb_Warn_args2string(args);
  report_internal(msg);
  throw Omb_Core_Impossible(msg);
}

void Omb_Warn_vimpos_loc(seg_t loc, string_t fmt, Omb_pargs args) {
  // Posting through Omb_Warn_verr sets the error flag and raises the count, unlike
  // Omb_Warn_vimpos. The exception carries only a fixed text, so the formatted message appears
  // solely in the printed error.
  if (!Omb_Warn_error_b) {
    Omb_Warn_pr(Omb_lit("Compiler Error: \n"));
    Omb_Warn_verr(loc, fmt, args);
  }
  throw Omb_Core_Impossible(Omb_lit("Compiler Error"));
}

// Here the exception carries the rendered message itself, so the text is built first whether or
// not it will be printed.
void Omb_Warn_vimpos_loc2(seg_t loc, Omb_Warn_args args) {
  string_t msg = Omb_Warn_args2string(args);
  if (!Omb_Warn_error_b) {
    Omb_Warn_pr(Omb_lit("Compiler Error: \n"));
    Omb_Warn_post_error(Omb_Position_mk_err(loc, msg));
    Omb_Warn_flush();
  }
  throw Omb_Core_Impossible(msg);
}
