// Run-wide state: the one reset of what a run of the front end builds up in the process.
#pragma once

// Puts the process back in the state of a run that has not started, by each
// module's own reset in stage order: the fresh-variable counters of the tree,
// the type algebra, the parser, the checker, the assertions and translation;
// the diagnostics' counts and queued warnings; the printers' memo tables and
// punctuation; the current-region variable (which holds an identity); the
// unifier's last failure; the lexer's line records and literal buffer; and
// what the checking stages keep between functions (the binder's list of
// uses, the generator's callee summaries and hash-consing tables, the check
// counters, translation's state). Settings are kept (output form, printer
// parameters, flags, the error limit), and so are the tables that stand for
// constants (shared names and type nodes, field designators). The tools never
// call it: one invocation is one run. It serves drivers that run many inputs
// in one process, each as a run of its own.
void Omb_Run_reset();
