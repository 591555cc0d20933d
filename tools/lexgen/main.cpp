// Lexer generator program: omblexgen RULES OUT.h OUT.cpp writes the tables and entries of one rule file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "lexgen.h"

namespace {

std::string base_name(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes only when the text changed, so that an unchanged rule file does not
// make everything that includes the header compile again.
bool write_if_changed(const std::string &path, const std::string &text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == text) return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: omblexgen RULES OUT.h OUT.cpp\n";
    return 2;
  }
  std::string rules = argv[1], header = argv[2], source = argv[3];
  std::ifstream in(rules, std::ios::binary);
  if (!in) {
    std::cerr << rules << ": cannot read the rule file\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    lexgen::LexerSpec spec = lexgen::parse_rules(text.str(), rules);
    lexgen::Tables t = lexgen::build_tables(spec);
    if (!write_if_changed(header, lexgen::emit_header(spec, t, rules)) ||
        !write_if_changed(source, lexgen::emit_source(spec, t, rules, base_name(header)))) {
      std::cerr << rules << ": cannot write the generated files\n";
      return 1;
    }
  } catch (const lexgen::Error &e) {
    std::cerr << e.what() << "\n";
    std::remove(header.c_str());
    std::remove(source.c_str());
    return 1;
  }
  return 0;
}
