// Files: the checked stdio layer and its process-ending shims.
#include <gtest/gtest.h>

#include <cstring>

#include "child.h"
#include "file.h"

namespace {

// The file name is fixed, so two fixtures in one directory would share a path; no test here calls
// this more than once.
std::string fixture(const std::string &text) {
  std::string path = temp_dir() + "/f.txt";
  write_file(path, text);
  return path;
}

// The same missing name goes through both ways of opening: Omb_fopen reports failure as null,
// Omb_file_open by throwing with the name in msg.
TEST(File, OpenMissingFile) {
  std::string missing = temp_dir() + "/none";
  EXPECT_EQ(Omb_fopen(Omb_cstring(missing.c_str()), Omb_lit("r")), nullptr);
  try {
    Omb_file_open(Omb_cstring(missing.c_str()), Omb_lit("r"));
    FAIL() << "no exception";
  } catch (const Omb_FileOpenError &e) {
    EXPECT_STREQ(e.msg.curr, missing.c_str());
    // EXPECT_STREQ stops at the first NUL, so the size is checked apart: a name "abc" has bound 4
    // with its own NUL, and msg has 5.
    EXPECT_EQ(e.msg.size(), missing.size() + 2) << "the whole bound followed by a NUL";
  }
}

TEST(File, ReadWriteRoundTrip) {
  std::string path = temp_dir() + "/rw.txt";
  file_t f = Omb_file_open(Omb_cstring(path.c_str()), Omb_lit("w"));
  EXPECT_EQ(Omb_fputc('x', f), 'x');
  EXPECT_GE(Omb_fputs("yz", f), 0);
  string_t buf = Omb_lit("0123456789");
  // Two bytes times three items writes "012345" and leaves "6789" out; the result counts items,
  // not bytes.
  EXPECT_EQ(Omb_fwrite(buf, 2, 3, f), 3u);
  // Closing flushes the stream's buffer, so the contents can be read through another path only
  // after this.
  Omb_file_close(f);
  EXPECT_EQ(read_file(path), "xyz012345");
  f = Omb_file_open(Omb_cstring(path.c_str()), Omb_lit("r"));
  EXPECT_EQ(Omb_fgetc(f), 'x');
  // The pushed-back 'q' stands in for the 'x' already read and does not change the file, so
  // reading goes on at 'y'.
  EXPECT_EQ(Omb_ungetc('q', f), 'q');
  EXPECT_EQ(Omb_getc(f), 'q');
  string_t in = Omb_Core_new_string(8);
  // Eight of the nine bytes are left, so this read ends exactly at the end of the file; only the
  // next fgetc runs into it and sets the state that feof reports.
  EXPECT_EQ(Omb_fread(in, 1, 8, f), 8u);
  EXPECT_EQ(std::string(in.curr, 8), "yz012345");
  EXPECT_EQ(Omb_fgetc(f), -1);
  EXPECT_NE(Omb_feof(f), 0);
  Omb_file_close(f);
  EXPECT_THROW(Omb_file_close(f), Omb_Null_Exception) << "a closed record has no stream";
}

TEST(File, BufferChecksRunBeforeTheCall) {
  file_t f = Omb_file_open(Omb_cstring(fixture("abcdefghijklmnop").c_str()), Omb_lit("r"));
  string_t small = Omb_Core_new_string(10);
  try {
    // 4 * 3 = 12 bytes do not fit the bound of 10, although the file itself holds 16.
    Omb_fread(small, 4, 3, f);
    FAIL();
  } catch (const Omb_Core_Failure &e) {
    EXPECT_STREQ(e.msg.curr, "fread: buffer insufficient");
  }
  EXPECT_EQ(Omb_fgetc(f), 'a') << "nothing was read";
  try {
    Omb_fwrite(string_t(), 1, 1, Omb_stdout);
    FAIL();
  } catch (const Omb_Core_Failure &e) {
    EXPECT_STREQ(e.msg.curr, "fwrite called with NULL string");
  }
  try {
    Omb_fwrite(small, 11, 1, Omb_stdout);
    FAIL();
  } catch (const Omb_Core_Failure &e) {
    EXPECT_STREQ(e.msg.curr, "fwrite: buffer insufficient");
  }
  try {
    // One more than the bound of 10 is refused before the C function could write past the buffer.
    Omb_getcwd(small, 11);
    FAIL();
  } catch (const Omb_Core_Failure &e) {
    EXPECT_STREQ(e.msg.curr, "getcwd: invalid buf argument");
  }
  Omb_fclose(f);
}

TEST(File, Getcwd) {
  string_t buf = Omb_Core_new_string(4096);
  EXPECT_EQ(Omb_getcwd(buf, 4096).curr, buf.curr);
  // A size of 1 is within the bound, so the check passes, but it cannot hold even "/" and its NUL.
  EXPECT_TRUE(Omb_getcwd(buf, 1).is_null()) << "the C call's own failure comes back as null";
}

// A failed range check exits with status 255, so each such call runs in a child to keep the test
// process alive.
TEST(File, StringReadBoundsEndTheProcess) {
  std::string path = fixture(std::string(5000, 'z'));
  ChildResult ok = run_in_child([&] {
    file_t f = Omb_fopen(Omb_cstring(path.c_str()), Omb_lit("r"));
    // The file is longer than the request, so a full count is expected; the child passes the
    // comparison back as its exit status.
    return Omb_file_string_read(f, Omb_Core_new_string(4097), 0, 4096) == 4096 ? 0 : 1;
  });
  EXPECT_EQ(ok.status, 0) << ok.err;
  ChildResult bad = run_in_child([&] {
    file_t f = Omb_fopen(Omb_cstring(path.c_str()), Omb_lit("r"));
    // 4098 is one past the buffer's bound of 4097, while the file still has enough bytes. Status 0
    // would show that the call had returned.
    Omb_file_string_read(f, Omb_Core_new_string(4097), 0, 4098);
    return 0;
  });
  EXPECT_EQ(bad.status, 255);
  EXPECT_EQ(bad.err, "Attempt to read off end of string.\n");
  ChildResult write_bad = run_in_child([&] {
    // The offset counts towards the limit: 2 + 3 = 5 exceeds the bound of 4, though 3 bytes alone
    // would fit.
    Omb_file_string_write(Omb_stdout, Omb_Core_new_string(4), 2, 3);
    return 0;
  });
  EXPECT_EQ(write_bad.status, 255);
  EXPECT_EQ(write_bad.err, "Attempt to write off end of string.\n");
  EXPECT_EQ(write_bad.out, "");
  ChildResult null_file = run_in_child([] {
    Omb_file_string_read(nullptr, Omb_Core_new_string(4), 0, 1);
    return 0;
  });
  EXPECT_EQ(null_file.status, 255);
  EXPECT_EQ(null_file.err, "Attempt to access null file descriptor.\n");
  // Offset 9 lies outside a bound of 4 and raises an exception instead of exiting, so no child is
  // needed.
  EXPECT_THROW(Omb_file_string_read(Omb_stdin, Omb_Core_new_string(4), 9, 1), Omb_Null_Exception)
      << "a position outside the buffer";
}

TEST(File, FlushAllAndBacktrace) {
  EXPECT_EQ(Omb_fflush(nullptr), 0);
  EXPECT_EQ(Omb_Execinfo_bt(), 1);
}

}  // namespace
