// Parsing one preprocessed file, as the documentation tool and the checking stages' driver both do it: the parse with the lexer made ready around it, and how it ended.
#pragma once

#include "absyn.h"
#include "file.h"

// How the parse of a file ended.
enum Omb_ParseFile_end {
  Omb_ParseFile_parsed,          // the declarations are read; errors may have been reported
  Omb_ParseFile_exited,          // an error ended the parse, reported where it was found
  Omb_ParseFile_stack_overflow,  // "parser stack overflow" was reported
  Omb_ParseFile_out_of_memory,
  Omb_ParseFile_stopped,  // by any other exception of the front end
};

struct Omb_ParseFile_result {
  list_t<decl_t> decls;  // the file's declarations, when parsed
  Omb_ParseFile_end end;
  // When stopped, what follows "parsing stopped" in the report: nothing after
  // an unknown namespace (reported already where it was named), ": a token
  // could not be read" after a lexing error, and " by an internal error" for
  // any other exception, a fault of the tool.
  const char *why;
};

// Parses the opened preprocessed file f, the lexer initialised with every
// keyword before the parse and again after it, and closes f: on a failed
// close after a parse, the close's exception is raised.
Omb_ParseFile_result Omb_ParseFile_parse(file_t f);
