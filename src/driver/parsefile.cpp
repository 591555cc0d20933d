// Parsing one preprocessed file for a driver: the parse, the lexer's tables around it, and how it ended.
#include "parsefile.h"

#include <new>

#include "binding.h"
#include "lex.h"
#include "lexing.h"
#include "parse.h"
#include "parse_decl.h"

// Turns the exceptions that can end a parse into an end code, so a caller checks end before using
// decls.
Omb_ParseFile_result Omb_ParseFile_parse(file_t f) {
  Omb_ParseFile_result r{nullptr, Omb_ParseFile_parsed, ""};
  try {
    Omb_Lex_lex_init(1);
    r.decls = Omb_Parse_parse_file(f);
    Omb_Lex_lex_init(1);
  } catch (const Omb_Parse_Exit &) {
    r.end = Omb_ParseFile_exited;
  } catch (const Omb_Yystack_overflow &) {
    r.end = Omb_ParseFile_stack_overflow;
  } catch (const Omb_Bad_alloc &) {
    r.end = Omb_ParseFile_out_of_memory;
  } catch (const std::bad_alloc &) {
    r.end = Omb_ParseFile_out_of_memory;
  } catch (const Omb_Exn &e) {
    r.end = Omb_ParseFile_stopped;
    // The exception's dynamic type picks the text; all three are literals, so why outlives e.
    r.why = dynamic_cast<const Omb_Binding_BindingError *>(&e) ? ""
            : dynamic_cast<const Omb_Lexing_Error *>(&e)       ? ": a token could not be read"
                                                               : " by an internal error";
  }
  if (r.end != Omb_ParseFile_parsed) {
    // decls is already set if the second lexer initialisation is what threw.
    r.decls = nullptr;
    Omb_fclose(f);
    return r;
  }
  // Outside the try, so an exception from this close reaches the caller instead of becoming an end
  // code.
  Omb_file_close(f);
  return r;
}
