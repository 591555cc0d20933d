// The compiler as preprocessor: runs the system C preprocessor on one file and writes plain line markers.
//
//   ombrane [-D... | -I... | -B...]* -E -o OUT -x omb IN
//   ombrane -print-include-dir
//
// The preprocessor is started directly with an argument vector (no shell).
// It searches the user's -I folders, then the stand-in's own standard headers
// (the folder ombrane-include beside the executable), never the system's.
// Its line markers are rewritten to the form  # N "name" , the name escaped
// as in a C string; the lines of IN itself carry IN's name exactly as given.
// The exit status is the preprocessor's.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char usage[] =
    "usage: ombrane [-D<name>[=<value>]] [-I<dir>] [-B<dir>] -E -o <out> -x omb <in> | -print-include-dir\n";

[[noreturn]] void fail_usage() {
  std::fputs(usage, stderr);
  std::exit(2);
}

// The folder of the standard headers: ombrane-include in the folder of this
// executable, wherever it was built or installed.
std::string include_dir() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      std::fprintf(stderr, "ombrane: cannot find its own executable: %s\n", std::strerror(errno));
      std::exit(1);
    }
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string exe(buf.data(), n);
      return exe.substr(0, exe.rfind('/')) + "/ombrane-include";
    }
    buf.resize(buf.size() * 2);
  }
}

// Reads a marker's quoted file name, undoing the backslash escapes of a C
// string (the preprocessor writes a newline as \n, a quote as \"). Returns
// the position after the closing quote, or npos.
std::size_t read_quoted(const std::string &line, std::size_t at, std::string &name) {
  if (at >= line.size() || line[at] != '"') return std::string::npos;
  for (std::size_t i = at + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') return i + 1;
    if (c != '\\' || i + 1 == line.size()) {
      name += c;
      continue;
    }
    c = line[++i];
    if (c >= '0' && c <= '7') {
      int v = 0;
      for (int k = 0; k < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++k, ++i) v = v * 8 + (line[i] - '0');
      --i;
      name += static_cast<char>(v);
      continue;
    }
    switch (c) {
      case 'n': name += '\n'; break;
      case 'r': name += '\r'; break;
      case 't': name += '\t'; break;
      case 'a': name += '\a'; break;
      case 'b': name += '\b'; break;
      case 'f': name += '\f'; break;
      case 'v': name += '\v'; break;
      default: name += c;
    }
  }
  return std::string::npos;
}

// A file name as a marker's quoted text: a backslash, a quote, a newline and
// a carriage return are escaped as in C (\\, \", \n, \r), every other control
// byte as three octal digits, so that the marker stays on one line and reads
// back to the exact name.
std::string quoted(const std::string &name) {
  std::string q = "\"";
  for (unsigned char c : name) {
    if (c == '\\' || c == '"') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c == '\n') {
      q += "\\n";
    } else if (c == '\r') {
      q += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char oct[5];
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      q += oct;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + "\"";
}

// Rewrites one line: a marker "# N "name" flags" becomes "# N "name"", the
// name written by quoted(); the lines of the input carry its name as given.
std::string rewrite(const std::string &line, const std::string &cpp_name, const std::string &in_name) {
  if (line.size() < 4 || line[0] != '#' || line[1] != ' ') return line;
  std::size_t i = 2;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == 2 || i >= line.size() || line[i] != ' ') return line;
  std::string name;
  if (read_quoted(line, i + 1, name) == std::string::npos) return line;
  return line.substr(0, i) + " " + quoted(name == cpp_name ? in_name : name);
}

// Writes a line whole: it may hold NUL bytes (inside a string literal, say).
bool write_line(const std::string &line, FILE *to) {
  return std::fwrite(line.data(), 1, line.size(), to) == line.size();
}

}  // namespace

int main(int argc, char **argv) {
  std::string own_dir = include_dir();
  if (argc == 2 && std::strcmp(argv[1], "-print-include-dir") == 0) {
    std::printf("%s\n", own_dir.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  struct stat st;
  if (stat(own_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "ombrane: no standard headers in %s\n", own_dir.c_str());
    return 1;
  }
  std::vector<std::string> cpp_args = {"cpp", "-nostdinc"};
  int i = 1;
  for (; i < argc; ++i) {
    std::string w = argv[i];
    if (w.rfind("-D", 0) == 0 || w.rfind("-I", 0) == 0) {
      if (w.size() == 2) fail_usage();
      cpp_args.push_back(w);
    } else if (w.rfind("-B", 0) == 0) {
      // Compiler files play no part in preprocessing.
    } else {
      break;
    }
  }
  if (argc - i != 6) fail_usage();
  if (std::strcmp(argv[i], "-E") != 0 || std::strcmp(argv[i + 1], "-o") != 0 ||
      std::strcmp(argv[i + 3], "-x") != 0 || std::strcmp(argv[i + 4], "omb") != 0)
    fail_usage();
  std::string out_name = argv[i + 2], in_name = argv[i + 5];
  if (out_name.empty() || in_name.empty()) fail_usage();

  // A name starting with a dash must not read as an option.
  std::string cpp_name = in_name[0] == '-' ? "./" + in_name : in_name;
  // The headers' folder is an ordinary -I folder, last, and not a system one:
  // the preprocessor puts a line marker at each change between user and
  // system text inside one line, which would split strings to be joined, as
  // in "%" PRId64.
  cpp_args.insert(cpp_args.end(), {"-I" + own_dir, "-x", "c", cpp_name});

  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) {
    std::perror("ombrane: pipe");
    return 1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("ombrane: fork");
    return 1;
  }
  if (pid == 0) {
    dup2(pipe_fd[1], 1);
    close(pipe_fd[0]);
    close(pipe_fd[1]);
    std::vector<char *> args;
    for (auto &a : cpp_args) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "ombrane: cannot run the preprocessor: %s\n", std::strerror(errno));
    _exit(127);
  }
  close(pipe_fd[1]);
  FILE *from = fdopen(pipe_fd[0], "r");
  FILE *to = std::fopen(out_name.c_str(), "w");
  if (!to) {
    std::fprintf(stderr, "ombrane: cannot write %s: %s\n", out_name.c_str(), std::strerror(errno));
    std::fclose(from);
    waitpid(pid, nullptr, 0);
    return 1;
  }
  std::string line;
  int c;
  bool ok = true;
  while ((c = std::fgetc(from)) != EOF) {
    if (c == '\n') {
      ok = ok && write_line(rewrite(line, cpp_name, in_name), to) && std::fputc('\n', to) != EOF;
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) ok = ok && write_line(rewrite(line, cpp_name, in_name), to);
  std::fclose(from);
  ok = (std::fclose(to) == 0) && ok;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (!ok) {
    std::fprintf(stderr, "ombrane: error writing %s\n", out_name.c_str());
    return 1;
  }
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  return 1;
}
