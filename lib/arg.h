// Command-line options: parsing words against option descriptions, and the justified usage text.
#pragma once

#include "buffer.h"
#include "core.h"

// ---------------------------------------------------------------------------
// Actions: a tagged record, the variant number first.

struct Omb_Arg_Spec {
  int tag;
};
using argspec_t = Omb_Arg_Spec *;

struct Call_spec : Omb_Arg_Spec {  // variant 0: calls f
  static constexpr int tag_value = 0;
  void (*f)();
};
struct FlagName_spec : Omb_Arg_Spec {  // variant 1: calls f with the option word itself
  static constexpr int tag_value = 1;
  void (*f)(string_t);
};
struct FlagArg_spec : Omb_Arg_Spec {  // variant 2: calls f with the option word and the next word
  static constexpr int tag_value = 2;
  void (*f)(string_t, string_t);
};
struct SetTrue_spec : Omb_Arg_Spec {  // variant 3: sets *p to 1
  static constexpr int tag_value = 3;
  int *p;
};
struct SetFalse_spec : Omb_Arg_Spec {  // variant 4: sets *p to 0
  static constexpr int tag_value = 4;
  int *p;
};
struct StringArg_spec : Omb_Arg_Spec {  // variant 5: calls f with the next word
  static constexpr int tag_value = 5;
  void (*f)(string_t);
};
struct IntArg_spec : Omb_Arg_Spec {  // variant 6: calls f with the next word read as a decimal int
  static constexpr int tag_value = 6;
  void (*f)(int);
};
struct RestArgs_spec : Omb_Arg_Spec {  // variant 7: calls f with every remaining word
  static constexpr int tag_value = 7;
  void (*f)(string_t);
};

// Constructors: each returns a new heap action.
argspec_t Omb_Arg_Call_spec(void (*f)());
argspec_t Omb_Arg_FlagName_spec(void (*f)(string_t));
argspec_t Omb_Arg_FlagArg_spec(void (*f)(string_t, string_t));
argspec_t Omb_Arg_SetTrue_spec(int *p);
argspec_t Omb_Arg_SetFalse_spec(int *p);
argspec_t Omb_Arg_StringArg_spec(void (*f)(string_t));
argspec_t Omb_Arg_IntArg_spec(void (*f)(int));
argspec_t Omb_Arg_RestArgs_spec(void (*f)(string_t));

// ---------------------------------------------------------------------------
// Option descriptions. The option list of a parse is a list_t<argoption_t *>,
// searched in list order.

struct Omb_Arg_Option {
  string_t name;      // the option word, such as "-w"
  int prefix;         // when set, the name also matches every word that begins with it
  string_t arg_name;  // shown after the name in the usage text; may be empty
  argspec_t spec;
  string_t desc;
};
using argoption_t = Omb_Arg_Option;

// A new heap option description.
argoption_t *Omb_Arg_option(string_t name, int prefix, string_t arg_name, argspec_t spec, string_t desc);

// ---------------------------------------------------------------------------
// Errors of a parse: a tagged record, the variant number first.

struct Omb_Arg_error_rec {
  int tag;
};
using arg_error_t = Omb_Arg_error_rec *;

struct Unknown_arg : Omb_Arg_error_rec {  // variant 0: the option word
  static constexpr int tag_value = 0;
  string_t word;
};
struct Missing_arg : Omb_Arg_error_rec {  // variant 1: the option word
  static constexpr int tag_value = 1;
  string_t word;
};
struct Message_arg : Omb_Arg_error_rec {  // variant 2: a message
  static constexpr int tag_value = 2;
  string_t msg;
};
struct Wrong_arg : Omb_Arg_error_rec {  // variant 3: the option word, the argument given, what was expected
  static constexpr int tag_value = 3;
  string_t word, given, expected;
};

// An action or a callback throws Bad to report a bad value; the parse stops
// with its message. Error is declared for callers and never thrown here.
OMB_EXN_STRING(Omb_Arg_Bad, "Bad");
OMB_EXN_NOPAYLOAD(Omb_Arg_Error, "Error");

// ---------------------------------------------------------------------------
// State: the index of the word being examined (it persists between parses)
// and the words of the latest parse.

extern int Omb_Arg_current;
extern Omb_bounded<string_t> Omb_Arg_args;

// ---------------------------------------------------------------------------
// Parsing

// Parses words, the whole command line: the word at Omb_Arg_current is the
// program name and parsing starts after it; a null last word (the end of an
// argument vector) is not a word. Option words (beginning with "-") run their
// actions; a dash word that matches no option goes to anonymous_flag, and is
// an unknown option unless that answers true; every other word goes to
// anonymous. The first error prints its message and the usage text on
// Omb_stderr and ends the parse; the words before it keep their effects.
void Omb_Arg_parse(list_t<argoption_t *> options, void (*anonymous)(string_t), bool (*anonymous_flag)(string_t),
                   string_t usage_msg, Omb_bounded<string_t> words);
// The action of the first option that matches word; Omb_Core_Not_found when none does.
argspec_t Omb_Arg_lookup(list_t<argoption_t *> options, string_t word);
// Prints the error (nothing for the unknown option "-help") and the usage text,
// and moves Omb_Arg_current past the last word.
void Omb_Arg_stop(int prog_pos, arg_error_t e, list_t<argoption_t *> options, string_t usage_msg);

// ---------------------------------------------------------------------------
// The usage text

// Prints the message, a newline, and every option justified (indent 12, margin 72) on Omb_stderr.
void Omb_Arg_usage(list_t<argoption_t *> options, string_t usage_msg);
// Appends item and then the description broken into lines of at most
// margin - indent - 1 characters, each starting at column indent.
void Omb_Arg_Justify_justify_b(buffer_t b, int indent, int margin, string_t item, string_t desc);
// Appends the first line of s that fits in width w (an overlong word stays
// whole) and returns the rest after the blanks that follow it, or null.
string_t Omb_Arg_Justify_break_line(buffer_t b, int w, string_t s);
