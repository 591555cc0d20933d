// Documentation output: the fixed LaTeX/HEVEA blocks, comment texts with typewriter spans.
#pragma once

#include "core.h"
#include "file.h"

// The three fixed blocks around a documented declaration, each written with
// the C library's puts (which adds a newline).
void Omb_dump_begin();
void Omb_dump_middle();
void Omb_dump_end();

// Writes t (up to its content length), each outermost [ ... ] span as
// \texttt{ ... } around the span's code in the form TeX prints as it is
// (brackets nested inside a span are kept). A '[' whose span is still open at
// the end of t opens none and is written as itself; the rest of t is the
// author's own LaTeX and is copied unchanged.
void Omb_pr_comment(file_t f, string_t t);
