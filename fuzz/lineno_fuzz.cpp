// Fuzz target: offsets of arbitrary files resolved through their line markers.
//
// The input's first bytes choose up to eight offsets (near the file or
// anywhere in the int range), the rest is the file. The offsets are resolved
// together, in the order given and reversed, and one by one; every answer
// must be the same whatever the order and the company. A column is never
// negative and a line text always ends with its NUL. In a file without '#',
// NUL or the byte 255, an offset inside the file must land on its own byte
// of its own line, numbered by the line ends before it, in the file read.
#include <fuzzer/FuzzedDataProvider.h>
#include <gc/gc_allocator.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lineno.h"
#include "list.h"

namespace {

std::string path;
string_t path_string;

struct Answer {
  std::string file, line;
  int line_no, col;
  bool operator==(const Answer &) const = default;
};

Answer answer_of(lineno_pos_t p, int offset) {
  auto text = [&](string_t s, const char *what) {
    std::size_t n = s.size();
    if (s.curr == nullptr || n == 0 || std::memchr(s.curr, 0, n) == nullptr)
      omb_fuzz_finding(std::string("the ") + what + " of offset " + std::to_string(offset) +
                       " has no NUL in its bound");
    return std::string(s.curr);
  };
  if (p->col < 0) omb_fuzz_finding("offset " + std::to_string(offset) + " gets a negative column");
  return {text(p->logical_file, "logical file"), text(p->line, "line text"), p->line_no, p->col};
}

std::vector<Answer> resolve(const std::vector<int> &offsets, bool reversed) {
  std::vector<lineno_pos_t, gc_allocator<lineno_pos_t>> recs;
  list_t<Omb_Lineno_place_t> places = nullptr;
  for (int o : offsets) {
    lineno_pos_t p = Omb_new<Omb_Lineno_Pos>(Omb_lit(""), Omb_lit(""), 0, 0);
    recs.push_back(p);
    places = Omb_List_cons<Omb_Lineno_place_t>(Omb_new<Omb_Core_pair<int, lineno_pos_t>>(o, p), places);
  }
  if (!reversed) places = Omb_List_imp_rev(places);
  list_t<Omb_Lineno_place_t> given = places;
  omb_fuzz_guard<>("resolving offsets", [&] { Omb_Lineno_poss_of_abss(path_string, places); });
  for (list_t<Omb_Lineno_place_t> a = places, b = given; a || b; a = a->tl, b = b->tl)
    if (!a || !b || a->hd != b->hd) omb_fuzz_finding("resolving offsets reorders the caller's list");
  std::vector<Answer> out;
  for (std::size_t i = 0; i < recs.size(); ++i) out.push_back(answer_of(recs[i], offsets[i]));
  return out;
}

// The plain reading of a file without markers, NUL or 255: line ends are
// LF, CR LF and a lone CR, and a line keeps its line end.
void check_plain(const std::string &file, const std::vector<int> &offsets, const std::vector<Answer> &got) {
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    int o = offsets[i];
    if (o < 0 || static_cast<std::size_t>(o) >= file.size()) continue;
    std::size_t start = 0;
    int line_no = 1;
    for (std::size_t j = 0; j < file.size();) {
      std::size_t end = j;
      while (end < file.size() && file[end] != '\n' && file[end] != '\r') ++end;
      if (end < file.size()) end += (file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n') ? 2 : 1;
      if (static_cast<std::size_t>(o) < end) {
        start = j;
        Answer want{path, file.substr(j, end - j), line_no, static_cast<int>(o - start)};
        if (!(got[i] == want))
          omb_fuzz_finding("offset " + std::to_string(o) + " resolves to line " + std::to_string(got[i].line_no) +
                           " column " + std::to_string(got[i].col) + ", its plain reading is line " +
                           std::to_string(line_no) + " column " + std::to_string(want.col));
        break;
      }
      j = end;
      ++line_no;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  omb_fuzz_init();
  path = omb_fuzz_dir() + "/lines.omp";
  path_string = omb_fuzz_string(path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 8);
  std::vector<std::uint8_t> kinds = in.ConsumeBytes<std::uint8_t>(count);
  std::vector<int> offsets;
  for (std::uint8_t k : kinds)
    offsets.push_back(k & 1 ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(-2, 20000));
  std::string file = in.ConsumeRemainingBytesAsString();
  omb_fuzz_write(path, "", reinterpret_cast<const std::uint8_t *>(file.data()), file.size());

  std::vector<Answer> together = resolve(offsets, false);
  if (resolve(offsets, true) != together) omb_fuzz_finding("the answers depend on the order of the places");
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    lineno_pos_t alone = nullptr;
    omb_fuzz_guard<>("resolving one offset", [&] { alone = Omb_Lineno_pos_of_abs(path_string, offsets[i]); });
    if (!(answer_of(alone, offsets[i]) == together[i]))
      omb_fuzz_finding("offset " + std::to_string(offsets[i]) + " resolves differently alone and with others");
  }
  if (file.find_first_of(std::string("#\0\xff", 3)) == std::string::npos) check_plain(file, offsets, together);

  // The marker parser over every line of the file.
  omb_fuzz_guard<>("parsing markers", [&] {
    for (std::size_t j = 0; j < file.size();) {
      std::size_t end = file.find('\n', j);
      end = end == std::string::npos ? file.size() : end + 1;
      Omb_Lineno_parse_linedef(omb_fuzz_string(file.substr(j, end - j)));
      j = end;
    }
  });
  return 0;
}
