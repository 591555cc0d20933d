// Preprocessing one input: the private scratch file and the preprocessor command.
#include "preprocess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file.h"
#include "list.h"
#include "output.h"
#include "printf.h"
#include "string.h"

std::string Omb_plain_string(string_t s) {
  std::size_t bound = s.size();
  // A zero bound returns before curr is read, and strnlen stops at the bound when the bytes hold
  // no NUL.
  return bound ? std::string(s.curr, strnlen(s.curr, bound)) : std::string();
}

Omb_scratch_file::~Omb_scratch_file() {
  // The path stays empty until create succeeds, so a failed create leaves nothing to unlink.
  if (!path_.empty()) unlink(path_.c_str());
}

bool Omb_scratch_file::create(std::string *why) {
  const char *dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The 4 passed to mkstemps is the length of ".omp", and the X's
  // before it are replaced in place, so name then holds the real path.
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/ombdoc-XXXXXX.omp";
  int fd = mkstemps(name.data(), 4);
  if (fd < 0) {
    *why = std::string("cannot create a temporary file in ") + name.substr(0, name.rfind('/')) + ": " +
           std::strerror(errno);
    return false;
  }
  // Only the name is needed from here on, as the preprocessor opens the file itself through -o.
  close(fd);
  path_ = name;
  return true;
}

namespace {

// SIGINT or SIGQUIT when the command died of one (or its shell reports so, by
// 128 plus the signal), else 0.
int interrupt_of(int status) {
  // A shell exit status of 130 gives 130 - 128 = 2, SIGINT; 137 gives 9, which is neither signal,
  // so the result is 0.
  int sig = 0;
  if (WIFSIGNALED(status)) sig = WTERMSIG(status);
  else if (WIFEXITED(status) && WEXITSTATUS(status) > 128) sig = WEXITSTATUS(status) - 128;
  return sig == SIGINT || sig == SIGQUIT ? sig : 0;
}

// Whether the first word of a command names a program that the shell finds.
bool command_found(const std::string &cmd) {
  std::size_t from = cmd.find_first_not_of(" \t");
  if (from == std::string::npos) return false;
  // Options after the program are cut off: "cpp -P" gives "cpp".
  std::string word = cmd.substr(from, cmd.find_first_of(" \t", from) - from);
  if (word.find('/') != std::string::npos) return access(word.c_str(), X_OK) == 0;
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0;;) {
    std::size_t colon = dirs.find(':', at);
    std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    // An empty PATH entry, as between the colons of "/bin::/usr/bin", means the current directory.
    if (access(((dir.empty() ? "." : dir) + "/" + word).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    at = colon + 1;
  }
}

}  // namespace

Omb_preprocess_result Omb_preprocess(string_t command, list_t<string_t *> words_newest_first, string_t output,
                                     string_t input) {
  // Words given as B, A are reversed to A, B, consed back to B, A and reversed in place at the
  // join, so the command gets A before B.
  list_t<string_t *> words = Omb_List_cons<string_t *>(Omb_new<string_t>(Omb_lit("")), nullptr);
  for (auto l = Omb_List_rev(words_newest_first); l; l = l->tl)
    words = Omb_List_cons<string_t *>(Omb_sh_escape_stringptr(l->hd), words);
  string_t args = Omb_str_sepstr(Omb_List_imp_rev(words), Omb_lit(" "));
  string_t cmd = Omb_aprintf(Omb_lit("%s %s -E -o %s -x omb %s"), Omb_String_pa(command), Omb_String_pa(args),
                             Omb_String_pa(Omb_sh_escape_string(output)), Omb_String_pa(Omb_sh_escape_string(input)));
  // Pending output must be written before the command adds its own to the same streams.
  std::fflush(nullptr);
  // system ignores SIGINT and SIGQUIT in this process while it waits, so an interrupt shows only
  // in the status.
  const int status = std::system(cmd.curr);
  if (status == 0) return {true, 0, ""};
  // Saved at once, since the printing below may change errno.
  const int err = errno;
  if (status != -1) {
    if (int sig = interrupt_of(status)) return {false, sig, ""};
  }
  Omb_fprintf(Omb_stderr, Omb_lit("\nError: preprocessing\n"));
  if (status == -1) return {false, 0, std::string("cannot run the shell: ") + std::strerror(err)};
  // The command may itself exit with 127, so its program is looked up before being reported as not
  // found.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && !command_found(Omb_plain_string(command)))
    return {false, 0,
            "the preprocessor command \"" + Omb_plain_string(command) +
                "\" was not found; name another with -ombrane <file>, or put build/bin on PATH"};
  return {false, 0, ""};
}
