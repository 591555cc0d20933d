// Documenting files in process: a parse stopped by the parser's stack limit is reported for its file and the next file is documented.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "child.h"
#include "ombdoc.h"
#include "parse.h"

namespace {

TEST(ProcessFile, StackLimitStopsOneFileAndTheNextIsDocumented) {
  std::string dir = temp_dir();
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "int v" + std::to_string(i) + ";\n/** doc */\n";
  write_file(dir + "/many.omb", many);
  write_file(dir + "/small.omb", "int only;\n/** Only. */\n");
  ChildResult r = run_in_child([&] {
    if (chdir(dir.c_str()) != 0) return 2;
    setenv("PATH", (std::string(OMB_BINARY_DIR "/bin:") + getenv("PATH")).c_str(), 1);
    Omb_Parse_stack_limit = 1000;  // right recursion holds an entry per top-level declaration
    int status = Omb_main(3, [] {
      static string_t words[] = {Omb_lit("ombdoc"), Omb_lit("many.omb"), Omb_lit("small.omb"), string_t()};
      return Omb_bounded<string_t>::of(words, 4);
    }());
    return status;
  });
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("parser stack overflow"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ombdoc: many.omb: parser stack overflow, file not documented\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("int \\textbf{only};"), std::string::npos) << "the next file is documented";
  EXPECT_EQ(r.out.find("v0"), std::string::npos) << "nothing of the stopped file is printed";
  EXPECT_NE(run_program({"test", "-e", dir + "/many.omp"}).status, 0) << "the intermediate file is removed";
}

}  // namespace
