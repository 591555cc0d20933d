// Golden-file cases: the case files of a folder as test parameters, and expected files compared or rewritten.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// The case names of a folder: every file NAME<ext>, for any of the
// extensions given, gives NAME; sorted, each once. The folder is read when
// the test program starts, so each case found becomes a test of its own.
std::vector<std::string> golden_cases(const std::string &dir, std::initializer_list<std::string> exts);

// The case name as a test name: letters and digits kept, every other byte
// written as '_'. Two cases with the same test name stop the test program.
std::string golden_test_name(const std::string &name);

// True when OMB_REWRITE_EXPECTED is set (and not "0"): the runners then write
// what they got into the expected files instead of comparing.
bool golden_rewrite();

// Compares got with the expected file at path, or rewrites that file. A file
// that may be absent stands for absent_means; in rewrite mode such a file is
// removed when got equals absent_means, and kept absent.
void golden_expect(const std::string &path, const std::string &got, const std::string &what);
void golden_expect_or(const std::string &path, const std::string &got, const std::string &absent_means,
                      const std::string &what);

// The standard output, error and exit status of a run of the case at base
// (base.out, base.err, base.status beside it), compared or rewritten: absent
// output and error files mean empty, an absent status means 0, or 1 for a
// case whose name starts with "fail_"; and a case is named so exactly when
// its expected status is nonzero.
void golden_expect_run(const std::string &base, const std::string &name, const std::string &out, const std::string &err,
                       int status, const std::string &what);
