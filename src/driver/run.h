// Run-wide state: the one reset of what a run of the front end builds up in the process.
#pragma once

// Puts the process back in the state of a run that has not started: the
// printer's text memo tables and punctuation, the fresh-variable counters of
// the tree, the type algebra and the parser (and the current-region variable,
// which holds an identity), the constraint-variable names,
// the lexer's line records and literal buffer, the diagnostics' counts and
// queued warnings, the unifier's last failure, and what the checking stages
// keep between functions (the generator's callee summaries and hash-consing
// tables, the check counters, translation's state). Settings are kept (output
// form, printer parameters, flags, the error limit), and so are the tables
// that stand for constants (shared names and type nodes, field designators).
// The tool never calls it: one invocation is one run. It serves drivers that
// run many inputs in one process, each as a run of its own.
void Omb_Run_reset();
