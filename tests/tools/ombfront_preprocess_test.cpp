// ombfront parses the preprocessed text while the preprocessor writes it: a run gives what it gave when it waited
// for the whole file, whatever the preprocessor does while it is read.
//
// Each preprocessor here is a script given with -ombrane, run in the input's folder with the stand-in on PATH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child.h"
#include "preprocess_fixture.h"

namespace {

const std::string ombfront = OMB_BINARY_DIR "/tests/ombfront";

ChildResult run(const std::string &dir, const std::vector<std::string> &args) {
  return preprocess_fixture::run(ombfront, dir, args);
}
using preprocess_fixture::read_args;
using preprocess_fixture::setup;

// A program of about 600 KB, more than any pipe holds, with a syntax error
// near its start and one near its end, and the declarations between printed.
std::string big_program() {
  std::string p = "int first;\nint b c;\n";
  for (int i = 0; i < 40000; ++i) p += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  return p + "int y z;\nint last;\n";
}

TEST(OmbfrontPreprocess, AFailedPreprocessingShowsNothingOfTheParse) {
  preprocess_fixture::expect_failed_preprocessing_alone(ombfront, "ombfront", big_program(),
                                                        {"-ombrane", "./pp", "-print", "a.omb"});
}

TEST(OmbfrontPreprocess, OutputWrittenInPiecesOrRewrittenGivesWhatTheFinishedFileGives) {
  struct Row {
    const char *what, *script;
  };
  const Row rows[] = {
      {"written slowly, cut inside a line",
       "ombrane -E -o \"$out.whole\" -x omb \"$in\" || exit\n"
       "{ head -c 20011 \"$out.whole\"; sleep 0.2; tail -c +20012 \"$out.whole\" | head -c 300007; sleep 0.2;\n"
       "  tail -c +320019 \"$out.whole\"; } > \"$out\"\nrm \"$out.whole\"\n"},
      {"replaced under its name once a first version was read",
       "printf 'int wrong w;\\n' > \"$out\"; sleep 0.2; mv \"$out\" \"$out.old\"; ombrane \"$@\"; st=$?\n"
       "rm \"$out.old\"; exit $st\n"},
      {"written over in place once a first version was read",
       "printf 'int wrong w;\\n' > \"$out\"; sleep 0.2; exec ombrane \"$@\"\n"},
      {"written over in place once the parse had stopped on its first version",
       "{ printf 'int b = 1'; yes +1 | head -n 50001 | tr -d '\\n'; printf ';\\n'; } > \"$out\"; sleep 0.3\n"
       "exec ombrane \"$@\"\n"},
      {"removed once a first version was read", "printf 'int a;\\n' > \"$out\"; sleep 0.2; rm \"$out\"\n"},
  };
  const std::string program = big_program();
  const std::string plain = setup(program, "");
  for (const char *stop : {"1", "4"}) {
    ChildResult want = run(plain, {"-stop-after", stop, "-print", "a.omb"});
    ASSERT_EQ(want.status, 1);
    ASSERT_NE(want.err.find("a.omb:2: "), std::string::npos) << want.err;
    for (const Row &row : rows) {
      const std::string dir = setup(program, read_args + row.script);
      ChildResult r = run(dir, {"-ombrane", "./pp", "-stop-after", stop, "-print", "a.omb"});
      const std::string what = std::string(row.what) + ", through pass " + stop;
      if (std::string(row.what).rfind("removed", 0) == 0) {
        EXPECT_EQ(r.err, "ombfront: a.omb: cannot open the preprocessed file\n") << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.status, 1) << what;
        continue;
      }
      EXPECT_EQ(r.status, want.status) << what;
      EXPECT_EQ(r.err, want.err) << what;
      EXPECT_TRUE(r.out == want.out) << what;
    }
  }
}

}  // namespace
