// ombdoc parses the preprocessed text while the preprocessor writes it: a file is documented, or reported, as when
// the whole file was waited for, whatever the preprocessor does while it is read.
//
// Each preprocessor here is a script given with -ombrane, run in the input's folder with the stand-in on PATH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child.h"
#include "helpers.h"
#include "preprocess_fixture.h"

namespace {

const std::string ombdoc = OMB_BINARY_DIR "/bin/ombdoc";

ChildResult run(const std::string &dir, const std::vector<std::string> &args) {
  return preprocess_fixture::run(ombdoc, dir, args);
}
using preprocess_fixture::read_args;
using preprocess_fixture::setup;

// About 700 KB of documented declarations, more than any pipe holds, with a
// syntax error near the start and one near the end.
std::string big_program() {
  std::string p = "/** First. */\nint first;\nint b c;\n";
  for (int i = 0; i < 30000; ++i) p += "/** V" + std::to_string(i) + ". */\nint v" + std::to_string(i) + ";\n";
  return p + "int y z;\n/** Last. */\nint last;\n";
}

TEST(OmbdocPreprocess, AFailedPreprocessingShowsNothingOfTheParse) {
  preprocess_fixture::expect_failed_preprocessing_alone(ombdoc, "ombdoc", big_program(), {"-ombrane", "./pp", "a.omb"});
}

// A declaration nested too deeply for the stack, printed while the
// preprocessor has not yet ended: the run waits for it, and a failure of it
// is what is reported.
TEST(OmbdocPreprocess, OutOfStackWhilePreprocessingRunsWaitsForItsStatus) {
  const std::string deep = "int x = " + std::string(2000000, '-') + "1;\n/** d */\n";
  const std::string failing = setup(deep, "ombrane \"$@\"; sleep 0.5; exit 3\n");
  ChildResult r = run(failing, {"-ombrane", "./pp", "a.omb"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\nError: preprocessing\nombdoc: a.omb: preprocessing failed (status 3)\n");
  EXPECT_EQ(processes_in(failing), "");
  const std::string passing = setup(deep, "ombrane \"$@\"; sleep 0.5\n");
  r = run(passing, {"-ombrane", "./pp", "a.omb"});
  EXPECT_EQ(r.status, 1);
  // The message comes first; a sanitizer build's run time may add its own
  // notice after it, or report the end of the stack in its own words.
  EXPECT_TRUE(r.err.rfind("ombdoc: a.omb: input nested too deeply: out of stack\n", 0) == 0 ||
              sanitizer_saw_stack_end(r.err))
      << r.err;
}

TEST(OmbdocPreprocess, OutputWrittenInPiecesOrRewrittenGivesWhatTheFinishedFileGives) {
  struct Row {
    const char *what, *script;
  };
  const Row rows[] = {
      {"written slowly, cut inside a line",
       "ombrane -E -o \"$out.whole\" -x omb \"$in\" || exit\n"
       "{ head -c 20011 \"$out.whole\"; sleep 0.2; tail -c +20012 \"$out.whole\" | head -c 300007; sleep 0.2;\n"
       "  tail -c +320019 \"$out.whole\"; } > \"$out\"\nrm \"$out.whole\"\n"},
      {"replaced under its name once a first version was read",
       "printf '/** W. */\\nint wrong w;\\n' > \"$out\"; sleep 0.2; mv \"$out\" \"$out.old\"; ombrane \"$@\"; st=$?\n"
       "rm \"$out.old\"; exit $st\n"},
      {"written over in place once a first version was read",
       "printf '/** W. */\\nint wrong w;\\n' > \"$out\"; sleep 0.2; exec ombrane \"$@\"\n"},
  };
  const std::string program = big_program();
  ChildResult want = run(setup(program, ""), {"a.omb"});
  ASSERT_EQ(want.status, 1);
  ASSERT_NE(want.err.find("a.omb:3: "), std::string::npos) << want.err;
  ASSERT_NE(want.out.find("Last."), std::string::npos);
  for (const Row &row : rows) {
    const std::string dir = setup(program, read_args + row.script);
    ChildResult r = run(dir, {"-ombrane", "./pp", "a.omb"});
    EXPECT_EQ(r.status, want.status) << row.what;
    EXPECT_EQ(r.err, want.err) << row.what;
    EXPECT_TRUE(r.out == want.out) << row.what;
  }
}

}  // namespace
