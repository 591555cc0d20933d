// The documentation tool: entry, options, documenting one file, comments, pairing and LaTeX output.
#pragma once

#include "core.h"

int Omb_main(int argc, Omb_bounded<string_t> argv);
