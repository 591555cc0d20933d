// Lexer buffer tests: window refills and growth, end of input, token text and offsets, string buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "child.h"
#include "lexing.h"
#include "lineno.h"

namespace {

// An input fed in chunks of at most `chunk` bytes; records every count it returns.
struct Feed {
  std::string text;
  // Index of the next byte to hand out; it moves on by the count of each read.
  std::size_t at = 0;
  // The default is larger than any request made here, so reads are limited only by n and by the
  // text left.
  int chunk = 1 << 30;
  std::vector<int> counts;
};

// Hands out the smallest of n, the chunk size and the bytes left. Once the text is used up it
// returns 0, which the lexer takes as end of input.
int feed_read(string_t buffer, int n, Feed *f) {
  int k =
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::min(n, f->chunk)), f->text.size() - f->at));
  for (int i = 0; i < k; ++i) buffer[i] = f->text[f->at + static_cast<std::size_t>(i)];
  f->at += static_cast<std::size_t>(k);
  f->counts.push_back(k);
  return k;
}

// A lexeme carries a trailing NUL that counts in its size, so one byte is dropped. Copying by
// length keeps NUL bytes inside the token, and a string of size 0 gives an empty one.
std::string text_of(string_t s) { return std::string(s.curr, s.size() ? s.size() - 1 : 0); }

// The offsets count from the start of the input, and end is one past the last byte.
struct Tok {
  int kind;
  std::string text;
  int start, end;
};

// Every token of the line scanner up to and including the end-of-input token.
std::vector<Tok> all_tokens(lexbuf_t lb) {
  std::vector<Tok> out;
  for (;;) {
    int k = Omb_Lineno_token(lb);
    // Text and offsets describe the latest match only, so they are copied out before the next
    // token is scanned.
    out.push_back({k, text_of(Omb_Lexing_lexeme(lb)), Omb_Lexing_lexeme_start(lb), Omb_Lexing_lexeme_end(lb)});
    // The end token is stored before returning, because it holds the text of a last line without a
    // line end.
    if (k == Omb_Lineno_END) return out;
  }
}

TEST(Lexing, FreshFunctionBufferStartsWithAnEmptyWindow) {
  Feed f;
  lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
  EXPECT_EQ(lb->refill_buff, &Omb_Lexing_lex_refill);
  ASSERT_NE(lb->refill_state, nullptr);
  // The window has 8192 bytes, and one more holds a NUL.
  EXPECT_EQ(lb->lex_buffer.size(), 8193u);
  EXPECT_EQ(lb->lex_buffer_len, 8192);
  // An input offset is lex_abs_pos plus a window position. At the start that is -8192 + 8192 = 0.
  EXPECT_EQ(lb->lex_abs_pos, -8192);
  EXPECT_EQ(lb->lex_start_pos, 8192);
  // The scan position is at the end of the window, so nothing can be scanned until a refill brings
  // bytes in.
  EXPECT_EQ(lb->lex_curr_pos, 8192);
  EXPECT_EQ(lb->lex_last_pos, 8192);
  EXPECT_EQ(lb->lex_last_action, 0);
  EXPECT_FALSE(lb->lex_eof_reached);
}

TEST(Lexing, TenByteFileLandsAtTheEndOfTheWindow) {
  Feed f;
  f.text = "abcdefghi\n";
  lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
  Omb_Lexing_lex_refill(lb);
  EXPECT_EQ(f.counts, std::vector<int>{10});
  // Ten bytes shift the window by ten: -8192 + 10 = -8182. The first byte, at position 8182, thus
  // keeps offset 0.
  EXPECT_EQ(lb->lex_abs_pos, -8182);
  EXPECT_EQ(std::string(lb->lex_buffer.curr + 8182, 10), f.text);
  EXPECT_EQ(lb->lex_buffer.curr[8192], '\0') << "the byte after the window stays NUL";
  EXPECT_EQ(Omb_Lexing_aux_buffer.size(), 4097u) << "the shared scratch string is made on the first refill";
  // A short read is not the end of input; only the later read that returns 0 sets the flag.
  EXPECT_FALSE(lb->lex_eof_reached);

  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_NEXTLINE);
  EXPECT_EQ(Omb_Lexing_lexeme_start(lb), 0);
  EXPECT_EQ(Omb_Lexing_lexeme_end(lb), 10);
  EXPECT_EQ(text_of(Omb_Lexing_lexeme(lb)), f.text);
  // The index counts from the start of the token, not of the window.
  EXPECT_EQ(Omb_Lexing_lexeme_char(lb, 3), 'd');

  Omb_Lexing_lex_refill(lb);
  EXPECT_EQ(f.counts.back(), 0);
  EXPECT_TRUE(lb->lex_eof_reached);
}

// The token has 9001 bytes. Two reads of 4096 fill the 8192-byte window with it, so the last 809
// need a larger one.
TEST(Lexing, LongTokenGrowsTheWindowOnceAndStaysWhole) {
  Feed f;
  f.text = std::string(9000, 'x') + "\n";
  lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_NEXTLINE);
  ASSERT_GE(f.counts.size(), 3u);
  EXPECT_EQ(std::vector<int>(f.counts.begin(), f.counts.begin() + 3), (std::vector<int>{4096, 4096, 809}));
  EXPECT_EQ(lb->lex_buffer_len, 16384) << "one doubling only";
  EXPECT_EQ(lb->lex_buffer.size(), 16385u);
  string_t s = Omb_Lexing_lexeme(lb);
  // 9000 letters, the newline and the trailing NUL make 9002.
  EXPECT_EQ(s.size(), 9002u);
  EXPECT_EQ(text_of(s), f.text);
  EXPECT_EQ(Omb_Lexing_lexeme_start(lb), 0);
  EXPECT_EQ(Omb_Lexing_lexeme_end(lb), 9001);
}

TEST(Lexing, RefillArithmeticOfTheFirstThreeChunks) {
  // The window shifts by each count; growth happens when the token start
  // falls below the count, here on the third chunk of 808 bytes.
  Feed f;
  f.text = std::string(9000, 'y');
  lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
  lb->lex_start_pos = lb->lex_curr_pos = lb->lex_last_pos = 8192;
  Omb_Lexing_lex_refill(lb);
  // The 4096 new bytes push the token start from 8192 down to 4096; the next refill pushes it to
  // 0.
  EXPECT_EQ(lb->lex_start_pos, 4096);
  Omb_Lexing_lex_refill(lb);
  EXPECT_EQ(lb->lex_start_pos, 0);
  EXPECT_EQ(lb->lex_buffer_len, 8192);
  Omb_Lexing_lex_refill(lb);
  EXPECT_EQ(f.counts, (std::vector<int>{4096, 4096, 808}));
  EXPECT_EQ(lb->lex_buffer_len, 16384);
  // Start 0 leaves no room to shift by 808, so the window doubles first: 0 + 8192 - 808 = 7384.
  EXPECT_EQ(lb->lex_start_pos, 8192 - 808);
  EXPECT_EQ(lb->lex_abs_pos + lb->lex_start_pos, 0) << "the token's first byte keeps offset 0";
  // lex_abs_pos is -7384 here, and -7384 + 16384 = 9000, the number of bytes read so far.
  EXPECT_EQ(lb->lex_abs_pos + lb->lex_buffer_len, 9000) << "the newest byte ends the window";
  EXPECT_EQ(std::string(lb->lex_buffer.curr + lb->lex_start_pos, 9000), f.text);
}

// Tokens far longer than a chunk, between short ones, with reads of every
// size (a refill reads on for a long token): each keeps its text and
// offsets, and the window stays within twice the longest token and a window.
TEST(Lexing, VeryLongTokensStayWholeAndCostFewRefills) {
  std::string text = "a\n" + std::string(300000, 'L') + "\nb\n" + std::string(70000, 'M') + "\n";
  // The read sizes are a full chunk, a much smaller one, one byte short of full, and no limit
  // beyond the request.
  for (int chunk : {4096, 1000, 4095, 1 << 30}) {
    Feed f;
    f.text = text;
    f.chunk = chunk;
    lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
    std::vector<Tok> toks = all_tokens(lb);
    // Four lines and the empty end token after the last newline.
    ASSERT_EQ(toks.size(), 5u) << "chunk " << chunk;
    EXPECT_EQ(toks[0].text, "a\n");
    EXPECT_EQ(toks[1].text, std::string(300000, 'L') + "\n") << "chunk " << chunk;
    EXPECT_EQ(toks[1].start, 2);
    EXPECT_EQ(toks[2].text, "b\n");
    // 2 bytes of "a\n" and 300001 of the long line come before it.
    EXPECT_EQ(toks[2].start, 300003);
    EXPECT_EQ(toks[3].text, std::string(70000, 'M') + "\n") << "chunk " << chunk;
    EXPECT_EQ(toks[3].end, static_cast<int>(text.size()));
    // The longest token is 300001 bytes with its newline, which bounds how far doubling may go.
    EXPECT_LE(lb->lex_buffer_len, 2 * 300001 + 8192) << "chunk " << chunk;
  }
}

TEST(Lexing, TokensAcrossTinyRefillsKeepTheirOffsets) {
  const std::string text = "# 3 \"a.omb\"\nint x;\r\n\r\nlast";
  // Reads of one byte split each CR LF pair, so the scanner has to refill in the middle of a line
  // end and still take it as one.
  for (int chunk : {1, 2, 3, 7, 4096}) {
    Feed f;
    f.text = text;
    f.chunk = chunk;
    std::vector<Tok> toks = all_tokens(Omb_Lexing_from_function(&feed_read, &f));
    ASSERT_EQ(toks.size(), 4u) << "chunk " << chunk;
    EXPECT_EQ(toks[0].kind, Omb_Lineno_LINEDEF);
    EXPECT_EQ(toks[0].text, "# 3 \"a.omb\"\n");
    EXPECT_EQ(toks[1].text, "int x;\r\n");
    EXPECT_EQ(toks[2].text, "\r\n");
    EXPECT_EQ(toks[3].kind, Omb_Lineno_END);
    EXPECT_EQ(toks[3].text, "last");
    // The lines take 12, 8 and 2 bytes, so the later tokens start at 12, 20 and 22.
    EXPECT_EQ(toks[1].start, 12) << "chunk " << chunk;
    EXPECT_EQ(toks[3].start, 22);
    EXPECT_EQ(toks[3].end, 26);
  }
}

TEST(Lexing, EndOfInputMoveClearsTheFlagAndTheNextRefillSetsIt) {
  Feed f;
  f.text = "a\n";
  lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_NEXTLINE);
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_END);
  EXPECT_FALSE(lb->lex_eof_reached) << "the automaton moved on end of input";
  std::size_t reads = f.counts.size();
  // Asking again reads again, finds nothing and gives end of input once more.
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_END);
  // Exactly one more read shows that the end is asked for again, not remembered from the call
  // before.
  EXPECT_EQ(f.counts.size(), reads + 1);
  EXPECT_EQ(Omb_Lexing_lexeme(lb).size(), 1u);
  // The empty token still reports the true end offset, after the two bytes of "a\n".
  EXPECT_EQ(Omb_Lexing_lexeme_start(lb), 2);
}

TEST(Lexing, EmptyMatchGivesAOneByteString) {
  Feed f;
  lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_END);
  string_t s = Omb_Lexing_lexeme(lb);
  // An empty match gives a string holding just the NUL, not a null string.
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0], '\0');
  EXPECT_EQ(Omb_Lexing_lexeme_start(lb), 0);
  EXPECT_EQ(Omb_Lexing_lexeme_end(lb), 0);
}

// Byte 255 is -1 as a signed char, so it could be mistaken for an end-of-input mark if the two
// were not kept apart.
TEST(Lexing, Byte255IsAnOrdinaryByte) {
  Feed f;
  // The literal is split because a hex escape takes every hex digit after it, and c and d are hex
  // digits.
  f.text =
      "ab\xff"
      "cd\n\xff";
  lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_NEXTLINE);
  EXPECT_EQ(text_of(Omb_Lexing_lexeme(lb)),
            "ab\xff"
            "cd\n");
  // The bytes a, b, 255, c, d and the newline make six.
  EXPECT_EQ(Omb_Lexing_lexeme_end(lb), 6);
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_END) << "only the real end of the input ends the scan";
  EXPECT_EQ(text_of(Omb_Lexing_lexeme(lb)), "\xff");
  EXPECT_EQ(Omb_Lexing_lexeme_end(lb), 7);
}

TEST(Lexing, NegativeReadCountIsEndOfInput) {
  lexbuf_t lb = Omb_Lexing_from_function(
      +[](string_t, int, void *) { return -1; }, nullptr);
  Omb_Lexing_lex_refill(lb);
  EXPECT_TRUE(lb->lex_eof_reached);
  // A negative count must not shift the window, so the offset base keeps its starting value.
  EXPECT_EQ(lb->lex_abs_pos, -8192);
}

TEST(Lexing, ReadFunctionClaimingMoreThanAskedFailsTheBound) {
  lexbuf_t lb = Omb_Lexing_from_function(
      +[](string_t, int n, void *) { return n + 1; }, nullptr);
  // The reported count is one more than the request, and the refill throws instead of accepting
  // it.
  EXPECT_THROW(Omb_Lexing_lex_refill(lb), Omb_Array_bounds);
}

TEST(Lexing, FileBufferCountsOffsetsFromTheStartOfTheFile) {
  std::string path = temp_dir() + "/in.txt";
  std::string text;
  // The lines add up to 28890 bytes, more than three windows, so the offsets have to hold over
  // many refills.
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
  write_file(path, text);
  file_t f = Omb_file_open(Omb_cstring(path.c_str()), Omb_lit("r"));
  lexbuf_t lb = Omb_Lexing_from_file(f);
  // The open file is the state handed to the read function.
  EXPECT_EQ(lb->refill_state->read_fun_state, static_cast<void *>(f));
  std::vector<Tok> toks = all_tokens(lb);
  // The file stays open until the last token, since the buffer reads from it as the scan goes on.
  Omb_file_close(f);
  // 3000 lines and the end token.
  ASSERT_EQ(toks.size(), 3001u);
  std::size_t at = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string want = "line " + std::to_string(i) + "\n";
    ASSERT_EQ(toks[static_cast<std::size_t>(i)].text, want);
    ASSERT_EQ(toks[static_cast<std::size_t>(i)].start, static_cast<int>(at));
    // The expected start is the sum of the earlier line lengths, so a single lost or repeated byte
    // would show at the next line.
    at += want.size();
  }
  EXPECT_EQ(toks.back().end, static_cast<int>(text.size()));
}

TEST(Lexing, StringBufferScansItsCopyAndTheNul) {
  char text[] = "ab\n";
  lexbuf_t lb = Omb_Lexing_from_string(Omb_cstring(text));
  // All the text is present from the start, so a refill has nothing to read and only marks the
  // end.
  EXPECT_EQ(lb->refill_buff, &Omb_Lexing_set_eof);
  EXPECT_EQ(lb->refill_state, nullptr);
  // Three bytes of text and the NUL.
  EXPECT_EQ(lb->lex_buffer_len, 4);
  EXPECT_TRUE(lb->lex_eof_reached);
  EXPECT_NE(lb->lex_buffer.curr, text) << "the buffer is a copy";
  // Changing the source after creation must not change what is scanned.
  text[0] = 'z';
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_NEXTLINE);
  EXPECT_EQ(text_of(Omb_Lexing_lexeme(lb)), "ab\n");
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_END);
  EXPECT_EQ(Omb_Lexing_lexeme_end(lb), 4) << "the terminating NUL is the last byte scanned";
}

TEST(Lexing, StringBufferWithALongerBoundStopsAtItsText) {
  string_t s = Omb_Core_new_string(32);
  std::memcpy(s.curr, "xy", 2);
  lexbuf_t lb = Omb_Lexing_from_string(s);
  // The bound is 32 bytes, but the buffer stops at the first NUL: two letters and that NUL.
  EXPECT_EQ(lb->lex_buffer_len, 3);
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_END);
  EXPECT_EQ(Omb_Lexing_lexeme_end(lb), 3);
}

TEST(Lexing, LexemeCharChecksOnlyTheWindow) {
  lexbuf_t lb = Omb_Lexing_from_string(Omb_lit("abc\n"));
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_NEXTLINE);
  // The window holds five bytes, "abc\n" and the NUL. The token covers 0 to 3, so index 4 is the
  // NUL and 5 is outside.
  EXPECT_EQ(Omb_Lexing_lexeme_char(lb, 4), '\0') << "past the token, inside the window";
  EXPECT_THROW(Omb_Lexing_lexeme_char(lb, 5), Omb_Array_bounds);
  // The token starts at window position 0, so -1 falls before the window.
  EXPECT_THROW(Omb_Lexing_lexeme_char(lb, -1), Omb_Array_bounds);
}

TEST(Lexing, RegionLexemeAndTypedReader) {
  Feed f;
  f.text = "k\n";
  lexbuf_t lb = Omb_Lexing_from_function(&feed_read, &f);
  EXPECT_EQ(Omb_Lineno_token(lb), Omb_Lineno_NEXTLINE);
  // The lexeme is allocated in this region, so it is used only inside the scope.
  Omb_Region_scope r;
  string_t s = Omb_Lexing_rlexeme(r, lb);
  EXPECT_EQ(text_of(s), "k\n");
}

TEST(Lexing, EngineStateOutsideTheTablesFailsTheBound) {
  lexbuf_t lb = Omb_Lexing_from_string(Omb_lit("x"));
  // The scanner's tables have ten states, numbered from 0, so 10 is the first one past them.
  EXPECT_THROW(Omb_Lineno_lex_engine(10, lb), Omb_Array_bounds);
  EXPECT_THROW(Omb_Lineno_lex_engine(-11, lb), Omb_Array_bounds);
}

}  // namespace
