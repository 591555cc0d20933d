// The documentation tool: entry, options, documenting one file, flattening, positions, pairing and output.
#pragma once

#include "absyn.h"
#include "core.h"
#include "lineno.h"

// The files to document, newest first while the command line is read (the
// preprocessor's command and words are the preprocessing module's).
extern list_t<string_t *> Omb_ombdoc_files;

// The option handlers of the tool's own options.
void Omb_set_width(int w);
void Omb_add_other(string_t s);
bool Omb_no_other(string_t s);

// The entry: documents every file named on the command line, in order. Exit
// status 0 when every file was documented and nothing was reported; 1 when
// some file could not be, an error (of an option, of a file's syntax) was
// reported, or standard output could not be written (the run stops there).
int Omb_main(int argc, Omb_bounded<string_t> argv);

// Documents one file on standard output, in a process of its own: its
// preprocessed text goes to a private temporary file, its output is held
// until it is done, and a file that cannot be documented writes nothing and
// is reported on standard error with its name; the run goes on. A
// preprocessor interrupted by SIGINT or SIGQUIT ends the run by that signal.
void Omb_process_file(string_t filename);
// Whether Omb_process_file documents each file in a process of its own (the
// tool's way); a fuzzer, which must see the front end run, clears it.
extern bool Omb_document_apart;

// Namespace, using and extern "C" blocks replaced by their members, recursively, in source order.
list_t<decl_t> Omb_flatten_decls(list_t<decl_t> ds);

// Position records: a fresh one, an offset paired with a fresh one, a
// declaration's start offset, a record's line.
lineno_pos_t Omb_new_pos();
Omb_Lineno_place_t Omb_start2pos(int start);
int Omb_decl2start(decl_t d);
int Omb_lineno(lineno_pos_t p);
// The pairs whose logical file is file, byte for byte, in order.
list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> Omb_this_file(string_t file,
                                                            list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> pds);

// Writes one documented declaration: the opening block, the declaration laid
// out at width 50, the middle block, the comment, the closing block.
void Omb_dumpdecl(decl_t d, string_t comment);
