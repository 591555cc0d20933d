// Command-line options: parsing words against option descriptions, and the justified usage text.
#include "arg.h"

#include <cctype>

#include "printf.h"
#include "scanf.h"
#include "string.h"

// Matches command-line words against a list of options, runs the action of each match, and lays
// out the usage text. Omb_Arg_parse walks the words with the global index Omb_Arg_current, finds
// actions through Omb_Arg_lookup and dispatches on their tags. Errors go to Omb_Arg_stop, which
// prints them with the usage text and ends the walk by moving that same index past the words. The
// usage text is built in a buffer, where Omb_Arg_Justify_break_line takes one line at a time off a
// description.
const Omb_Arg_Error Omb_Arg_Error_val;

int Omb_Arg_current = 0;
Omb_bounded<string_t> Omb_Arg_args;

namespace {

// The cast matters because isspace is undefined for negative values, which a plain char may hold.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void add_blanks(buffer_t b, int n) {
  for (int i = 0; i < n; ++i) Omb_Buffer_add_char(b, ' ');
}

// Takes the tag from T itself, so the tag and the record's layout cannot disagree; the fields must
// come in T's declaration order.
template <class T, class... A>
arg_error_t error(A... fields) {
  return Omb_new<T>(Omb_Arg_error_rec{T::tag_value}, fields...);
}

template <class T, class F>
argspec_t spec(F field) {
  return Omb_new<T>(Omb_Arg_Spec{T::tag_value}, field);
}

}  // namespace

argspec_t Omb_Arg_Call_spec(void (*f)()) { return spec<Call_spec>(f); }
argspec_t Omb_Arg_FlagName_spec(void (*f)(string_t)) { return spec<FlagName_spec>(f); }
argspec_t Omb_Arg_FlagArg_spec(void (*f)(string_t, string_t)) { return spec<FlagArg_spec>(f); }
// The pointer is stored and written only when the option is met, so its target must still exist
// during the parse.
argspec_t Omb_Arg_SetTrue_spec(int *p) { return spec<SetTrue_spec>(p); }
argspec_t Omb_Arg_SetFalse_spec(int *p) { return spec<SetFalse_spec>(p); }
argspec_t Omb_Arg_StringArg_spec(void (*f)(string_t)) { return spec<StringArg_spec>(f); }
argspec_t Omb_Arg_IntArg_spec(void (*f)(int)) { return spec<IntArg_spec>(f); }
argspec_t Omb_Arg_RestArgs_spec(void (*f)(string_t)) { return spec<RestArgs_spec>(f); }

argoption_t *Omb_Arg_option(string_t name, int prefix, string_t arg_name, argspec_t spec, string_t desc) {
  return Omb_new<argoption_t>(name, prefix, arg_name, spec, desc);
}

// ---------------------------------------------------------------------------
// Parsing

argspec_t Omb_Arg_lookup(list_t<argoption_t *> options, string_t word) {
  for (; options; options = options->tl) {
    argoption_t *o = options->hd;
    std::size_t len = Omb_strlen(o->name);
    // An empty name is never treated as a prefix, since it would match every word. The first match
    // wins, so a prefix option "-w" listed before "-width" takes both words.
    if (len > 0 && o->prefix) {
      if (Omb_strncmp(word, o->name, len) == 0) return o->spec;
    } else if (Omb_strcmp(word, o->name) == 0) {
      return o->spec;
    }
  }
  throw Omb_Core_Not_found();
}

void Omb_Arg_stop(int prog_pos, arg_error_t e, list_t<argoption_t *> options, string_t usage_msg) {
  std::size_t nwords = Omb_Arg_args.size();
  // The position comes from a global that callers can set, so an index outside the words falls
  // back to a placeholder name.
  string_t prog = prog_pos >= 0 && static_cast<std::size_t>(prog_pos) < nwords ? Omb_Arg_args[prog_pos]
                                                                               : Omb_lit("(?)");
  switch (e->tag) {
    case Unknown_arg::tag_value: {
      string_t w = static_cast<Unknown_arg *>(e)->word;
      // A request for help arrives as an unknown option, and then only the usage text is printed.
      if (Omb_strcmp(w, Omb_lit("-help")) != 0)
        Omb_fprintf(Omb_stderr, Omb_lit("%s: unknown option `%s'.\n"), Omb_String_pa(prog), Omb_String_pa(w));
      break;
    }
    case Missing_arg::tag_value:
      Omb_fprintf(Omb_stderr, Omb_lit("%s: option `%s' needs an argument.\n"), Omb_String_pa(prog),
                  Omb_String_pa(static_cast<Missing_arg *>(e)->word));
      break;
    case Wrong_arg::tag_value: {
      auto *w = static_cast<Wrong_arg *>(e);
      Omb_fprintf(Omb_stderr, Omb_lit("%s: wrong argument `%s'; option `%s' expects %s.\n"), Omb_String_pa(prog),
                  Omb_String_pa(w->given), Omb_String_pa(w->word), Omb_String_pa(w->expected));
      break;
    }
    default:
      Omb_fprintf(Omb_stderr, Omb_lit("%s: %s.\n"), Omb_String_pa(prog),
                  Omb_String_pa(static_cast<Message_arg *>(e)->msg));
      break;
  }
  Omb_Arg_usage(options, usage_msg);
  // This ends the loop in Omb_Arg_parse, which tests the same variable.
  Omb_Arg_current = static_cast<int>(nwords);
}

void Omb_Arg_parse(list_t<argoption_t *> options, void (*anonymous)(string_t), bool (*anonymous_flag)(string_t),
                   string_t usage_msg, Omb_bounded<string_t> words) {
  Omb_Arg_args = words;
  // Saved before the loop moves the index, so that error messages can still name the program.
  const int prog_pos = Omb_Arg_current;
  int n = static_cast<int>(words.size());
  if (n > 0 && words[n - 1].is_null()) --n;  // the terminating entry of an argument vector
  auto stop = [&](arg_error_t e) { Omb_Arg_stop(prog_pos, e, options, usage_msg); };

  // The global serves as the loop counter, so callbacks can see the position and Omb_Arg_stop can
  // end the loop.
  for (++Omb_Arg_current; Omb_Arg_current < n; ++Omb_Arg_current) {
    string_t w = words[Omb_Arg_current];
    // The size test comes first because an empty word has no character to look at. A lone "-"
    // counts as an option word.
    if (w.size() == 0 || w[0] != '-') {
      try {
        anonymous(w);
      } catch (const Omb_Arg_Bad &b) {
        stop(error<Message_arg>(b.msg));
      }
      continue;
    }

    argspec_t action;
    try {
      action = Omb_Arg_lookup(options, w);
    } catch (const Omb_Core_Not_found &) {
      if (!anonymous_flag(w)) stop(error<Unknown_arg>(w));
      continue;
    }
    bool has_next = Omb_Arg_current + 1 < n;
    try {
      switch (action->tag) {
        case Call_spec::tag_value: static_cast<Call_spec *>(action)->f(); break;
        case FlagName_spec::tag_value: static_cast<FlagName_spec *>(action)->f(w); break;
        case FlagArg_spec::tag_value:
          if (!has_next) {
            // The break leaves only the switch; the parse ends because stop has moved the index.
            stop(error<Missing_arg>(w));
            break;
          }
          static_cast<FlagArg_spec *>(action)->f(w, words[Omb_Arg_current + 1]);
          // The argument is consumed after the call, so f sees the option's own index. With words
          // prog, -n, 5, x the index goes from 1 to 2 here, and the loop then moves it to x.
          ++Omb_Arg_current;
          break;
        case SetTrue_spec::tag_value: *static_cast<SetTrue_spec *>(action)->p = 1; break;
        case SetFalse_spec::tag_value: *static_cast<SetFalse_spec *>(action)->p = 0; break;
        case StringArg_spec::tag_value:
          if (!has_next) {
            stop(error<Missing_arg>(w));
            break;
          }
          static_cast<StringArg_spec *>(action)->f(words[Omb_Arg_current + 1]);
          ++Omb_Arg_current;
          break;
        case IntArg_spec::tag_value: {
          if (!has_next) {
            stop(error<Missing_arg>(w));
            break;
          }
          string_t v = words[Omb_Arg_current + 1];
          int value = 0;
          // The conversion is checked before f runs, so a rejected argument causes no call.
          if (Omb_sscanf(v, Omb_lit("%d"), {Omb_IntPtr_sa(&value)}) != 1) {
            stop(error<Wrong_arg>(w, v, Omb_lit("an integer")));
            break;
          }
          static_cast<IntArg_spec *>(action)->f(value);
          ++Omb_Arg_current;
          break;
        }
        case RestArgs_spec::tag_value:
          while (Omb_Arg_current + 1 < n) {
            // Advancing before the call lets f see the index of the word it receives. At the end
            // the index is n - 1, and the loop's own step finishes the parse.
            ++Omb_Arg_current;
            static_cast<RestArgs_spec *>(action)->f(words[Omb_Arg_current]);
          }
          break;
        // Not an Omb_Arg_Bad, so it passes the handler below and leaves the parse.
        default: throw Omb_Core_Impossible(Omb_lit("Arg::parse: unknown action"));
      }
    } catch (const Omb_Arg_Bad &b) {
      stop(error<Message_arg>(b.msg));
    }
  }
}

// ---------------------------------------------------------------------------
// The usage text

void Omb_Arg_usage(list_t<argoption_t *> options, string_t usage_msg) {
  Omb_fprintf(Omb_stderr, Omb_lit("%s\n"), Omb_String_pa(usage_msg));
  buffer_t b = Omb_Buffer_create(1024);
  for (; options; options = options->tl) {
    argoption_t *o = options->hd;
    // The name and argument name are joined without a separator, so any blank between them must be
    // part of one of the strings.
    Omb_Arg_Justify_justify_b(b, 12, 72, Omb_strconcat(o->name, o->arg_name), o->desc);
  }
  Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(Omb_Buffer_contents(b)));
}

void Omb_Arg_Justify_justify_b(buffer_t b, int indent, int margin, string_t item, string_t desc) {
  if (indent < 0) indent = 0;
  if (margin < 0) margin = 0;
  Omb_Buffer_add_string(b, item);
  if (Omb_strlen(desc) == 0) return;
  int itemlen = static_cast<int>(Omb_strlen(item));
  // Leaves at least one blank between the columns: with indent 12, an item of 11 characters gets
  // one blank, while one of 12 sends the description to the next line.
  if (itemlen + 1 <= indent) {
    add_blanks(b, indent - itemlen);
  } else {
    Omb_Buffer_add_char(b, '\n');
    add_blanks(b, indent);
  }
  // Each piece ends with a newline, but the indent is added only when more text follows, so no
  // trailing blanks are left. With indent 12 and margin 72 the width passed is 60.
  for (string_t rest = Omb_Arg_Justify_break_line(b, margin - indent, desc);;
       rest = Omb_Arg_Justify_break_line(b, margin - indent, rest)) {
    Omb_Buffer_add_char(b, '\n');
    if (rest.is_null()) break;
    add_blanks(b, indent);
  }
}

string_t Omb_Arg_Justify_break_line(buffer_t b, int w, string_t s) {
  if (s.is_null()) return {};
  if (w < 0) w = 0;
  int len = static_cast<int>(Omb_strlen(s));
  // The scans below read s.curr directly, with indices kept under len, so len must lie within the
  // bounds of s.
  OMB_ASSERT(static_cast<std::size_t>(len) <= s.size());
  // The comparison is strict, so a text of exactly w characters is still broken if it can be; a
  // line normally holds at most w - 1.
  if (w > len) {
    Omb_Buffer_add_string(b, s);
    return {};
  }
  // The last blank below w; with none, the first blank from w - 1 on, so that
  // an overlong word stays whole.
  int i = w - 1;
  while (i >= 0 && !is_blank(s.curr[i])) --i;
  if (i < 0)
    for (i = w > 0 ? w - 1 : 0; i < len && !is_blank(s.curr[i]); ++i) {
    }
  // The blank at i is left out. For "one two three" and w = 6, the backward scan stops at index 3,
  // so "one" is appended and "two three" is returned.
  Omb_Buffer_add_substring(b, s, 0, i);
  while (i < len && is_blank(s.curr[i])) ++i;
  // Text that ends in blanks yields null here, so it does not produce an empty last line.
  if (i < len) return s + i;
  return {};
}
