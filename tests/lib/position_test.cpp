// Source position tests: offsets rendered through the current source's markers, segment arithmetic, error records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "child.h"
#include "list.h"
#include "helpers.h"
#include "position.h"
#include "string.h"

namespace {

// Uses no fixture, because the setup of Position below sets a source file and would hide the
// initial values. Size 1 with a NUL at index 0 is an empty string, which is not the same as a null
// one.
TEST(PositionStart, NoSourceAndGccStyleAtFirst) {
  ASSERT_EQ(Omb_Position_source.size(), 1u);
  EXPECT_EQ(Omb_Position_source[0], '\0');
  EXPECT_EQ(Omb_Position_use_gcc_style_location, 1);
}

// Every test leaves the module's globals as it found them.
class Position : public ::testing::Test {
 protected:
  // The old values are saved before set_position_file replaces the source; TearDown puts them
  // back.
  void SetUp() override {
    saved_source_ = Omb_Position_source;
    saved_style_ = Omb_Position_use_gcc_style_location;
    path_ = temp_dir() + "/t.omp";
    // Offsets: marker 0..13, "int a;" 14 (line 1), "" 21 (line 2), "  int b;" 22 (line 3).
    write_file(path_, "# 1 \"src.omb\"\nint a;\n\n    b = 1;\n");
    Omb_Position_set_position_file(Omb_strdup(Omb_cstring(path_.c_str())));
  }
  void TearDown() override {
    Omb_Position_source = saved_source_;
    Omb_Position_use_gcc_style_location = saved_style_;
  }
  std::string path_;

 private:
  string_t saved_source_;
  int saved_style_ = 1;
};

TEST_F(Position, RendersLogicalFileAndLineInBothStyles) {
  // The third line starts at offset 22 and has four blanks, so 26 is the b. The marker gives the
  // text after it the name src.omb and line number 1.
  EXPECT_EQ(S(Omb_Position_string_of_segment(22 + 4)), "src.omb:3");
  EXPECT_EQ(S(Omb_Position_string_of_segment(14)), "src.omb:1");
  Omb_Position_use_gcc_style_location = 0;
  // Columns count from 0: 26 - 22 = 4.
  EXPECT_EQ(S(Omb_Position_string_of_segment(22 + 4)), "src.omb:(3:4)");
  EXPECT_EQ(S(Omb_Position_string_of_segment(15)), "src.omb:(1:1)");
}

TEST_F(Position, NoLocationRendersAsTheFirstLineOfTheCurrentSource) {
  // Offset 0 stands for no location, so the result names the file itself and not the src.omb of
  // its marker.
  EXPECT_EQ(S(Omb_Position_string_of_segment(0)), path_ + ":1");
}

TEST_F(Position, StringsOfSegmentsComeInReverseOrder) {
  list_t<seg_t> segs = Omb_List_list<seg_t>(14, 21, 26);
  list_t<string_t *> out = Omb_Position_strings_of_segments(segs);
  std::vector<std::string> got;
  for (; out; out = out->tl) got.push_back(S(*out->hd));
  EXPECT_EQ(got, (std::vector<std::string>{"src.omb:3", "src.omb:2", "src.omb:1"}));
  EXPECT_EQ(Omb_Position_strings_of_segments(nullptr), nullptr);
}

TEST_F(Position, SegmentArithmetic) {
  struct Case {
    // 0 gives way to the other operand: 0 with 17 is 17, 9 with 0 is 9. Of the two real offsets 5
    // and 17 the result is 5.
    seg_t a, b, join;
  } cases[] = {{0, 17, 17}, {5, 17, 5}, {0, 0, 0}, {9, 0, 9}};
  for (auto &c : cases) EXPECT_EQ(Omb_Position_segment_join(c.a, c.b), c.join) << c.a << " " << c.b;
  EXPECT_TRUE(Omb_Position_segment_equals(4, 4));
  EXPECT_FALSE(Omb_Position_segment_equals(4, 5));
  EXPECT_EQ(Omb_Position_loc_to_seg(123), 123);
  // A Loc keeps the source next to the offset, as an offset alone has meaning only within one
  // file.
  Omb_Position_Loc *loc = Omb_Position_seg_to_loc(26);
  EXPECT_EQ(loc->offset, 26);
  EXPECT_EQ(S(loc->source), path_);
  EXPECT_EQ(S(Omb_Position_string_of_loc(loc)), "src.omb:3");
}

TEST_F(Position, CurrentSource) {
  Omb_Position_reset_position(Omb_lit("other.omp"));
  EXPECT_EQ(S(Omb_Position_get_position_file()), "other.omp");
  Omb_Position_set_position_file(Omb_lit("third.omp"));
  EXPECT_EQ(S(Omb_Position_get_position_file()), "third.omp");
}

TEST_F(Position, ErrorRecordsKeepTheSourceOfTheirMaking) {
  err_t e = Omb_Position_mk_err(26, Omb_lit("bad thing"));
  // Changed after the record was made: offset 26 must still belong to the first file.
  Omb_Position_set_position_file(Omb_lit("later.omp"));
  EXPECT_EQ(S(e->source), path_);
  EXPECT_EQ(Omb_Position_get_seg(e), 26);
  EXPECT_EQ(S(Omb_Position_get_desc(e)), "bad thing");
}

TEST_F(Position, LineDirective) {
  // The leading newline puts the directive at the start of a line whatever was written before it.
  EXPECT_EQ(S(Omb_Position_get_line_directive(26)), "\n#line 3 \"src.omb\"\n");
  // With a null source there is no file to look in, and the result is null instead of an
  // exception.
  Omb_Position_source = string_t{};
  EXPECT_TRUE(Omb_Position_get_line_directive(26).is_null());
}

TEST_F(Position, ResolvedPositionsAndNewRecords) {
  lineno_pos_t p = Omb_Position_new_pos();
  EXPECT_EQ(S(p->logical_file), "");
  EXPECT_EQ(p->line.size(), 0u);
  EXPECT_EQ(p->line_no, 0);
  EXPECT_EQ(p->col, 0);
  // The record is rendered from its own fields; the file x.omb need not exist.
  p->logical_file = Omb_lit("x.omb");
  p->line_no = 12;
  p->col = 3;
  EXPECT_EQ(S(Omb_Position_string_of_pos_pr(p)), "x.omb:12");
  Omb_Position_use_gcc_style_location = 0;
  EXPECT_EQ(S(Omb_Position_string_of_pos_pr(p)), "x.omb:(12:3)");
}

TEST_F(Position, MissingSourceRaisesTheOpenFailure) {
  // Setting the name does not open the file; the failure comes when an offset has to be resolved.
  Omb_Position_set_position_file(Omb_strdup(Omb_cstring((temp_dir() + "/gone.omp").c_str())));
  EXPECT_THROW(Omb_Position_string_of_segment(3), Omb_FileOpenError);
}

}  // namespace
