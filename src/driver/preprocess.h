// Preprocessing one input, as the documentation tool and the checking stages' driver both do it: a private scratch file and the preprocessor command run through the shell, its words quoted.
#pragma once

#include <signal.h>

#include <string>

#include "arg.h"
#include "core.h"
#include "file.h"

// ---------------------------------------------------------------------------
// The preprocessor's options, as both tools take them

// The compiler command run as the preprocessor ("ombrane" unless -ombrane
// names another) and the -D, -I and -B words, newest first as the command
// line is read; the options below set them.
extern string_t Omb_ombrane_file;
extern list_t<string_t *> Omb_ombargs;
void Omb_set_ombrane_file(string_t s);
void Omb_add_ombarg(string_t s);
// "-ombrane <file>"; and the prefix options -D, -I and -B, in that order,
// whose whole words are passed to the preprocessor.
argoption_t *Omb_ombrane_option();
list_t<argoption_t *> Omb_ombarg_options();

// ---------------------------------------------------------------------------
// Running the preprocessor

// The private file that receives one input's preprocessed text: created by
// the tool itself, exclusively (never through an existing name or link), in
// the temporary folder ($TMPDIR, else /tmp), and removed by the tool because
// it made it. Messages still name it as the input's own ".omp".
class Omb_scratch_file {
 public:
  Omb_scratch_file() = default;
  Omb_scratch_file(const Omb_scratch_file &) = delete;
  Omb_scratch_file &operator=(const Omb_scratch_file &) = delete;
  ~Omb_scratch_file();
  // False, with the reason, when no such file can be made.
  bool create(std::string *why);
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// How running the preprocessor ended.
struct Omb_preprocess_result {
  bool ok;          // the command succeeded
  int interrupt;    // SIGINT or SIGQUIT when the command died of one: the run stops by it
  std::string why;  // on any other failure, what happened, to follow the file's name
};

// The bytes of a string up to its first NUL or its bound, for system calls and messages.
std::string Omb_plain_string(string_t s);

// Shell quoting of the command's words.
// True for the characters other than the single quote that the shell treats
// specially: TAB, newline, blank, '"', '&', '(', ')', ';', '<', '>', backslash, '^', '|'.
bool Omb_is_other_special(char c);

// s quoted for the shell: s itself when every character is a letter, a digit
// or one of _-+=.,/:@% ; otherwise s in single quotes, each single quote in it
// written as '\''.
string_t Omb_sh_escape_string(string_t s);
string_t *Omb_sh_escape_stringptr(string_t *s);

// Runs "exec %s %s -E -o %s -x omb %s" through the shell: the compiler
// command, the -D, -I and -B words (newest first, as the command line was
// read) joined by blanks, the output file and the input, every one of them
// quoted for the shell, so that each is one word whatever it holds. The
// command's standard output is the process's standard error: what it prints
// there never reaches a document. A failure that is no interrupt prints
// "\nError: preprocessing\n".
Omb_preprocess_result Omb_preprocess(string_t command, list_t<string_t *> words_newest_first, string_t output,
                                     string_t input);

// ---------------------------------------------------------------------------
// Preprocessing beside the parse

// The preprocessor run as Omb_preprocess runs it (the same command, found
// the same way), but not waited for: its output is read while it is written,
// so that the parse goes on beside it. One such run at a time.
//
// The stream of the output opened by open_output, and every stream the
// line-number module opens on the file meanwhile, read the file as far as it
// is written and wait at its end until the command has ended. While the
// command's status is unknown, what is written to Omb_stderr is held: it is
// written out once the command has succeeded, and dropped when it failed, so
// that a failed preprocessing is reported (by finish) exactly as when it was
// waited for, and no message of the parse shows. Once the command has
// succeeded, the bytes the output's stream gave so far are checked against
// the file then under the output's name: the same file, those very bytes
// first. They always are for a command that writes its output once, front
// to back, as the preprocessor does; for any other (one that replaces or
// removes the file, or writes it over), the held messages are dropped and
// finish says that the parse must be done again on the finished file.
//
// A run that ends by an ending signal passes it on to the command, as while
// Omb_preprocess waits; one whose stack runs out meanwhile first waits for
// the command, and ends with the report of a failed preprocessing when it
// failed (the last words' report otherwise).
class Omb_preprocessing {
 public:
  // Starts the command on input, writing output. report_prefix is what a
  // failure report starts with ("TOOL: FILE: "), for the out-of-stack case.
  Omb_preprocessing(string_t command, list_t<string_t *> words_newest_first, string_t output, string_t input,
                    const std::string &report_prefix);
  // Waits for the command when finish was not called, dropping what is held.
  ~Omb_preprocessing();
  Omb_preprocessing(const Omb_preprocessing &) = delete;
  Omb_preprocessing &operator=(const Omb_preprocessing &) = delete;
  // A stream of the output as it is written (the one whose bytes are
  // checked), or null when the file cannot be opened.
  file_t open_output();
  // Waits for the command (a parse that stopped early leaves it to run to
  // its end) and gives what Omb_preprocess would have given, with its
  // report. On success, reread is true when the output's stream did not
  // give the finished file's bytes: the parse's results must be dropped.
  Omb_preprocess_result finish(bool *reread);
};

// ---------------------------------------------------------------------------
// Ending by a signal

// The signals that end a run: an interrupt, a quit, a termination, a hang-up.
// Each handler of them passes the signal on to the child process named here
// (the preprocessor while it runs, or a process documenting one file) and
// waits for it to end, so that nothing of the run goes on after it.
extern volatile sig_atomic_t Omb_child_to_signal;
// The set of those four signals.
sigset_t Omb_ending_signals();
// Sends sig to Omb_child_to_signal, when there is one, and waits until it has
// ended without collecting it; safe in a signal handler.
void Omb_signal_child(int sig);
// Installs the handler of the ending signals (except those ignored from the
// start): it passes the signal on with Omb_signal_child, removes the scratch
// file the run time's last words name, and ends the process by the signal.
void Omb_pass_on_ending_signals();
