// Parsing a program text in the test's own process.
#pragma once

#include <string>

#include "absyn.h"

// The declarations of the preprocessed file at path, parsed with the
// diagnostics reset to it.
list_t<decl_t> parse_preprocessed(const std::string &path);

// The declarations of text parsed as the preprocessed file x.omb (a line
// marker comes first, so the text's first line is line 1), with the
// diagnostics reset to it.
list_t<decl_t> parse_program(const std::string &text);
