// ombdoc's faults: each row sets up a folder, runs the real executable on it as a child process, and states the exact status, standard error and files.
//
// A row names what the folder holds before the run; after it, every entry is
// byte for byte as it was (contents, modes, link targets), nothing is added,
// and the run's private temporary folder is empty again.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "helpers.h"

namespace {

// The child calls chdir before execv, so a relative path here would be looked up from the row's
// folder rather than from the directory the tests started in.
const std::string ombdoc = OMB_BINARY_DIR "/bin/ombdoc";

// How the child's standard output is connected.
enum class Out {
  captured,     // a file the test reads
  // Writes to this device fail with ENOSPC, which stands in for a full disk without filling one.
  full,         // /dev/full
  closed_pipe,  // a pipe whose reading end is closed, SIGPIPE ignored
  closed,       // no descriptor at all
};

// A run ended by a signal from outside: once the file STARTED names exists,
// the signal goes to ombdoc's pid, or to its whole process group (as a
// terminal's Ctrl-C does).
struct Kill {
  // 0 sends no signal, and run_ombdoc then doesn't wait for the STARTED file either. With any
  // other value the row's preprocessor script must create that file, since the signal is held back
  // until it exists.
  int sig = 0;
  // When true, the child first makes itself leader of a new process group, so the signal reaches
  // ombdoc and the processes it started but not the test program.
  bool group = false;
};

// The limits a run starts with: its address space in megabytes (0: none).
struct Limits {
  long address_space_mb = 0;
};

// What run_ombdoc brings back from one run. out is filled only for Out::captured and is empty for
// the other connections, so an empty out says nothing about what ombdoc tried to write there.
struct Outcome {
  int status;  // exit status, or 128 + the signal
  std::string out, err;
  std::string running;  // processes still running in the folder once ombdoc has ended
};

// Runs ombdoc with args in dir, TMPDIR set to tmp; no shell between.
Outcome run_ombdoc(const std::vector<std::string> &args, const std::string &dir, const std::string &tmp, Out out,
                   const std::vector<std::string> &env, Kill kill_it = {}, Limits limits = {}) {
  // The captured output, the captured errors and the STARTED marker go to a third folder, apart
  // from dir and tmp. In either of those they would show up in the snapshots that prove the run
  // added nothing.
  std::string scratch = temp_dir();
  std::string out_path = scratch + "/out", err_path = scratch + "/err", started = scratch + "/started";
  pid_t pid = fork();
  if (pid == 0) {
    // Set-up failures leave with statuses of their own (120 chdir, 121 pipe, 122 setrlimit, 127
    // execv), so a row that fails on one of these numbers points at the harness rather than at
    // ombdoc. _exit skips the exit handlers and stream buffers copied from the test program, which
    // would otherwise run or be flushed a second time.
    if (chdir(dir.c_str()) != 0) _exit(120);
    // Done before the exec, so the group is in place long before any script can create STARTED.
    // The parent's kill(-pid) therefore finds a group with the child's pid as its number.
    if (kill_it.group) setpgid(0, 0);
    if (limits.address_space_mb > 0) {
      // Megabytes become bytes by a shift of 20: 1700 gives 1,782,579,200. Soft and hard limit are
      // the same, so an unprivileged child can't raise the limit again, and the processes it
      // starts inherit it.
      rlimit lim{static_cast<rlim_t>(limits.address_space_mb) << 20, static_cast<rlim_t>(limits.address_space_mb)
                                                                         << 20};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(122);
    }
    // ombdoc passes its environment on, which is how a row's preprocessor script learns the path
    // of the marker it has to create.
    setenv("STARTED", started.c_str(), 1);
    // The build's own bin folder comes first, so the bare ombrane in the rows' scripts is the one
    // just built, ahead of an installed one.
    setenv("PATH", OMB_BINARY_DIR "/bin:/usr/bin:/bin", 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    // putenv stores the pointer and not a copy. That holds here because env outlives the exec,
    // which copies the environment into the new process image. Coming after the setenv calls, a
    // row's entry can also replace PATH, TMPDIR or STARTED.
    for (const auto &e : env) putenv(const_cast<char *>(e.c_str()));
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    close(err);
    switch (out) {
      case Out::captured: {
        int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
        break;
      }
      // The device opens normally and only the writes fail, so ombdoc can notice the trouble only
      // by checking its writes or its flush.
      case Out::full: {
        int fd = open("/dev/full", O_WRONLY);
        dup2(fd, 1);
        close(fd);
        break;
      }
      // With no reading end left, a write fails with EPIPE. By default SIGPIPE would kill the
      // process first; an ignored signal stays ignored across exec, so ombdoc gets the error and
      // has to report it itself.
      case Out::closed_pipe: {
        int p[2];
        if (pipe(p) != 0) _exit(121);
        close(p[0]);
        dup2(p[1], 1);
        close(p[1]);
        signal(SIGPIPE, SIG_IGN);
        break;
      }
      case Out::closed: close(1); break;
    }
    // Messages name the program as users see it.
    std::vector<char *> argv = {const_cast<char *>("ombdoc")};
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // A pending alarm survives exec, so the limit applies to ombdoc itself. A hang then shows as
    // status 128 + 14 = 142 instead of blocking the whole test program.
    alarm(120);  // a run that hangs ends as killed by SIGALRM
    execv(ombdoc.c_str(), argv.data());
    // Reached only if execv failed, since a successful exec doesn't return.
    _exit(127);
  }
  // Waiting for the marker fixes the moment of the signal. Sent straight after the fork, it could
  // arrive before the exec, and the row would then test the harness's child instead of ombdoc at
  // work.
  if (kill_it.sig) {
    wait_for_file(started);
    // A negative pid addresses the whole process group, which exists because the child called
    // setpgid for such rows.
    kill(kill_it.group ? -pid : pid, kill_it.sig);
  }
  Outcome r;
  // The child is waited for before anything is read, so both files are complete. Looking for
  // leftover processes comes straight afterwards, while one that outlived ombdoc would still be
  // there.
  r.status = wait_for_child(pid);
  r.running = processes_left_in(dir);
  r.out = out == Out::captured ? read_file(out_path) : "";
  r.err = read_file(err_path);
  return r;
}

// Every entry under dir, recursively and without following links, with its
// kind, permission bits and contents (a link's target); sorted by path.
std::map<std::string, std::string> snapshot(const std::string &dir, const std::string &rel = "") {
  // dir stays the same through the recursion and rel grows: "" at the top, then "/v1.2", then
  // "/v1.2/notes". Keys are thus relative to the top folder at every depth, and the maps of inner
  // folders can be merged without renaming.
  std::map<std::string, std::string> found;
  DIR *d = opendir((dir + rel).c_str());
  // A folder that can't be opened yields an empty map and no error. In the test, the comparison
  // with the row's list of names is what would reveal it.
  if (!d) return found;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string path = rel + "/" + n;
    struct stat st {};
    // lstat describes a link itself where stat would describe its target. This also keeps a
    // dangling link in the snapshot, such as l.omb in the row for missing inputs.
    if (lstat((dir + path).c_str(), &st) != 0) continue;
    std::ostringstream what;
    // The mask keeps the set-id and sticky bits along with the nine permission bits. A
    // write-protected x.omp becomes "444 file keep" and its newline, so a changed mode shows as
    // clearly as changed contents. Times and inode numbers are left out, so a file rewritten with
    // the same bytes and mode counts as unchanged.
    what << std::oct << (st.st_mode & 07777) << " ";
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      // readlink writes no terminating NUL, so the string is built from the returned length; a
      // failure (-1) gives an empty target.
      ssize_t k = readlink((dir + path).c_str(), target, sizeof target);
      what << "link " << std::string(target, k > 0 ? static_cast<std::size_t>(k) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      what << "dir";
      auto inner = snapshot(dir, path);
      found.insert(inner.begin(), inner.end());
    } else if (S_ISREG(st.st_mode)) {
      what << "file " << read_file(dir + path);
    } else {
      // FIFOs end up here and are never opened: reading one that has no writer would block the
      // test.
      what << "other";
    }
    // The path begins with a slash, which substr(1) drops to give names like "ro/r.omb".
    found[path.substr(1)] = what.str();
  }
  closedir(d);
  return found;
}

// Joins the names with single blanks in the map's order, which is byte order. A row's before must
// follow it: "-Dy.omb" precedes "-x.omb" because 'D' sorts before 'x', and "v1.2/notes" precedes
// "v1.omp" because '2' sorts before 'o'.
std::string names_of(const std::map<std::string, std::string> &snap) {
  std::string s;
  for (auto &[name, what] : snap) s += (s.empty() ? "" : " ") + name;
  return s;
}

// Whether text matches want, where "<N>" in want stands for a run of digits.
bool matches(const std::string &text, const std::string &want) {
  // t and w walk through text and want side by side. "after <N> bytes" matches "after 65536
  // bytes": the plain characters advance both, and the placeholder advances t over five digits and
  // w over three characters.
  std::size_t t = 0, w = 0;
  while (w < want.size()) {
    if (want.compare(w, 3, "<N>") == 0) {
      // The digits are taken greedily with no backtracking, so want must not put a digit right
      // after "<N>": it could not match. At least one digit is required, so an empty number is
      // refused.
      std::size_t from = t;
      while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t]))) ++t;
      if (t == from) return false;
      w += 3;
    } else if (t < text.size() && text[t] == want[w]) {
      ++t;
      ++w;
    } else {
      return false;
    }
  }
  // The whole of text must be used up. An extra message after the expected ones therefore fails
  // the row.
  return t == text.size();
}

// Counts documented declarations by the LaTeX environment that opens each box. The search resumes
// one character past the last hit, and since the marker can't overlap itself, none is counted
// twice.
int boxes(const std::string &out) {
  int n = 0;
  for (std::size_t at = out.find("\\begin{tabbing}"); at != std::string::npos;
       at = out.find("\\begin{tabbing}", at + 1))
    ++n;
  return n;
}

// n must not be negative: the cast would turn it into a huge size for reserve. Reserving first
// avoids regrowing the string for counts such as the 2,000,000 signs of the deep-nesting row.
std::string repeat(const std::string &s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

void file(const std::string &dir, const std::string &name, const std::string &text) {
  write_file(dir + "/" + name, text);
}
// An executable shell script.
void script(const std::string &dir, const std::string &name, const std::string &body) {
  write_file(dir + "/" + name, "#!/bin/sh\n" + body);
  // In a helper, ASSERT_EQ records the failure and returns from the helper alone. The row's setup
  // and the test carry on, so later mismatches in the same row may only follow from this one.
  ASSERT_EQ(chmod((dir + "/" + name).c_str(), 0755), 0) << name;
}
// Runs command in dir, so the rows can use bare names for what files and scripts can't set up:
// links, FIFOs, folders and modes.
void sh(const std::string &dir, const std::string &command) {
  ASSERT_EQ(run_program({"/bin/sh", "-c", command}, "", dir).status, 0) << command;
}

const std::string doc_a = "int a;\n/** A */\n";
const std::string doc_b = "int b;\n/** B */\n";
// The option list as ombdoc prints it after an option error. It is compared byte for byte, so a
// change to an option's help text has to be made here as well.
const std::string usage =
    "Options:\n"
    "-ombrane <file>\n"
    "            Use <file> as the ombrane compiler\n"
    "-w <width>  Use <width> as the max width for printing declarations\n"
    "-D<name>[=<value>]\n"
    "            Pass definition to preprocessor\n"
    "-I<dir>     Add to the list of directories to search for include files\n"
    "-B<file>    Add to the list of directories to search for compiler files\n";
const std::string not_found_hint =
    "the preprocessor command \"nosuch\" was not found; name another with -ombrane <file>, or put build/bin on PATH";

// One scenario, filled in by position: to set a late field such as kill, a row must spell out the
// defaults of those before it, so a new field belongs at the end or every such row shifts. The
// setup runs first, before is checked against its result, and the remaining fields drive
// run_ombdoc or state what it must return.
struct Row {
  const char *fault;                               // what once went wrong
  std::function<void(const std::string &)> setup;  // fills the folder
  std::vector<std::string> args;                   // after the program name
  int status;
  std::string err;     // exact; "<N>" for digits
  // Checked only when out is Out::captured; other rows write 0 here without it being compared.
  int boxes;           // documented declarations on standard output
  // This checks the setup, not the run: a setup that failed to make a link or a FIFO is caught
  // before ombdoc's result is judged.
  std::string before;  // the folder's entries, sorted
  Out out = Out::captured;
  // Entries of the form NAME=value, added to the environment last.
  std::vector<std::string> env = {};
  bool collector_warnings = false;  // drop the collector's "GC Warning:" lines
  bool stack_end = false;           // a sanitizer's run time may report it instead
  Kill kill = {};                   // ended from outside
  // Empty turns the check off; an empty text would be found in any output.
  std::string out_lacks = {};       // a text standard output must not hold
  Limits limits = {};               // none in a sanitizer build, which maps far more
};

// A run ended by sig while the preprocessor waits on a FIFO that nobody
// writes: nothing is written, nothing is left behind, nothing runs on.
Row killed_while_preprocessing(const char *fault, int sig, bool group = false) {
  // The shell reports a death by signal as 128 + sig, and the expected status follows that form:
  // SIGTERM, 15, gives 143. The expected standard error is empty, so ombdoc must not report the
  // interrupted preprocessing as a failure of a.omb.
  return {fault,
          [](auto d) {
            // Opening a FIFO for reading blocks until a writer appears, so the #include holds the
            // preprocessor still for as long as the test needs. b.omb is there to show a run that
            // wrongly goes on: it could be documented without trouble.
            file(d, "a.omb", "#include \"fifo\"\n" + doc_a), file(d, "b.omb", doc_b), sh(d, "mkfifo fifo");
            // The marker is created before the exec, and exec keeps the script's pid, so no shell
            // is left between ombdoc and the waiting preprocessor.
            script(d, "pp", ": > \"$STARTED\"\nexec ombrane \"$@\"\n");
          },
          {"-ombrane", "./pp", "a.omb", "b.omb"},
          128 + sig,
          "",
          0,
          "a.omb b.omb fifo pp",
          Out::captured,
          {},
          false,
          false,
          {sig, group}};
}

// The rows run in this order, each in fresh folders, so none depends on another and a new one can
// go anywhere.
const Row rows[] = {
    // The intermediate file: no file of the user's is created, changed or removed.
    {"a user's own .omp beside the input was overwritten and deleted",
     [](auto d) { file(d, "shapes.omb", doc_a), file(d, "shapes.omp", "mine\n"); },
     {"shapes.omb"},
     0,
     "",
     1,
     "shapes.omb shapes.omp"},
    {"a symbolic link .omp had its target overwritten",
     [](auto d) { file(d, "s.omb", doc_a), file(d, "target", "precious\n"), sh(d, "ln -s target s.omp"); },
     {"s.omb"},
     0,
     "",
     1,
     "s.omb s.omp target"},
    {"a write-protected .omp was deleted",
     [](auto d) { file(d, "x.omb", doc_a), file(d, "x.omp", "keep\n"), sh(d, "chmod 444 x.omp"); },
     {"x.omb"},
     0,
     "",
     1,
     "x.omb x.omp"},
    {"an empty directory .omp was removed",
     [](auto d) { file(d, "e.omb", doc_a), sh(d, "mkdir e.omp"); },
     {"e.omb"},
     0,
     "",
     1,
     "e.omb e.omp"},
    {"the extension was cut at a dot of the folder: v1.2/notes deleted ./v1.omp",
     [](auto d) { sh(d, "mkdir v1.2"), file(d, "v1.2/notes", doc_a), file(d, "v1.omp", "mine\n"); },
     {"v1.2/notes"},
     0,
     "",
     1,
     "v1.2 v1.2/notes v1.omp"},
    {"a hidden name .hidden deleted ./.omp",
     [](auto d) { file(d, ".hidden", doc_a), file(d, ".omp", "mine\n"); },
     {".hidden"},
     0,
     "",
     1,
     ".hidden .omp"},
    {"no file in a read-only folder could be documented",
     [](auto d) { sh(d, "mkdir ro"), file(d, "ro/r.omb", doc_a), sh(d, "chmod 555 ro"); },
     {"ro/r.omb"},
     0,
     "",
     1,
     "ro ro/r.omb"},
    {"an input named like a preprocessed file was refused",
     [](auto d) { file(d, "k.omp", doc_a); },
     {"k.omp"},
     0,
     "",
     1,
     "k.omp"},

    // Failures reported as success, or not reported.
    {"standard output on a full device: status 0 and no message",
     [](auto d) { file(d, "a.omb", doc_a), file(d, "b.omb", doc_b); },
     {"a.omb", "b.omb"},
     1,
     "ombdoc: cannot write standard output: No space left on device\n",
     0,
     "a.omb b.omb",
     Out::full},
    {"standard output a closed pipe, SIGPIPE ignored: status 0 and no message",
     [](auto d) { file(d, "a.omb", doc_a), file(d, "b.omb", doc_b); },
     {"a.omb", "b.omb"},
     1,
     "ombdoc: cannot write standard output: Broken pipe\n",
     0,
     "a.omb b.omb",
     Out::closed_pipe},
    {"standard output closed: status 0 and no message",
     [](auto d) { file(d, "a.omb", doc_a); },
     {"a.omb"},
     1,
     "ombdoc: cannot write standard output: Bad file descriptor\n",
     0,
     "a.omb",
     Out::closed},
    {"a syntax error dropped a declaration with status 0",
     [](auto d) { file(d, "bad.omb", doc_a + "int b c;\n"); },
     {"bad.omb"},
     1,
     "\nbad.omb:3: undeclared type or missing comma  (found c instead)\n",
     1,
     "bad.omb"},
    {"an option error after the file names ended with status 0",
     [](auto d) { file(d, "a.omb", doc_a); },
     {"a.omb", "-ombrane"},
     1,
     "ombdoc: option `-ombrane' needs an argument.\n" + usage,
     1,
     "a.omb"},
    {"an option error with no file named printed the option list twice",
     [](auto) {},
     {"-w"},
     1,
     "ombdoc: option `-w' needs an argument.\n" + usage,
     0,
     ""},
    {"\"--\" did not end the options: a file named -x.omb was an unknown option",
     [](auto d) { file(d, "-x.omb", doc_a), file(d, "-Dy.omb", doc_b); },
     {"--", "-x.omb", "-Dy.omb"},
     0,
     "",
     2,
     "-Dy.omb -x.omb"},
    {"a file written to while it was preprocessed had its comments paired with other declarations",
     [](auto d) {
       file(d, "e.omb", "int a;\n/** About a. */\n");
       script(d, "pp",
              "for in; do :; done\ncp \"$in\" .saved\n{ printf 'int b;\\n/** About b. */\\n'; cat .saved; } > \"$in\"\n"
              "ombrane \"$@\"; st=$?\ncat .saved > \"$in\"; rm .saved\nexit $st\n");
     },
     {"-ombrane", "./pp", "e.omb"},
     1,
     "ombdoc: e.omb: changed while it was read, file not documented\n",
     0,
     "e.omb pp"},
    {"a file replaced under its name while it was preprocessed had its comments paired with other declarations",
     [](auto d) {
       file(d, "e.omb", "int a;\n/** About a. */\n");
       // Unlike the row above, the original is moved aside and moved back, so its contents are
       // never rewritten. While ombrane runs, the name stands for another file whose two leading
       // blank lines shift every position by two.
       script(d, "pp",
              "for in; do :; done\nmv \"$in\" .saved\n{ printf '\\n\\n'; cat .saved; } > \"$in\"\n"
              "ombrane \"$@\"; st=$?\nmv .saved \"$in\"\nexit $st\n");
     },
     {"-ombrane", "./pp", "e.omb"},
     1,
     "ombdoc: e.omb: changed while it was read, file not documented\n",
     0,
     "e.omb pp"},
    {"a name holding a double quote was documented as nothing",
     [](auto d) { file(d, "q\"uote.omb", doc_a); },
     {"q\"uote.omb"},
     0,
     "",
     1,
     "q\"uote.omb"},
    {"a name holding a backslash was documented as nothing",
     [](auto d) { file(d, "back\\slash.omb", doc_a); },
     {"back\\slash.omb"},
     0,
     "",
     1,
     "back\\slash.omb"},
    {"a name holding a newline was documented as nothing",
     [](auto d) { file(d, "new\nline.omb", doc_a); },
     {"new\nline.omb"},
     0,
     "",
     1,
     "new\nline.omb"},
    {"a byte 255 in an ordinary comment hid the rest of the file",
     [](auto d) { file(d, "ff.omb", "// caf\xff\n" + doc_a + "/* \xff */\n" + doc_b); },
     {"ff.omb"},
     0,
     "",
     2,
     "ff.omb"},
    {"a NUL in a string literal ended it with \"string ends in newline\"",
     [](auto d) { file(d, "nul.omb", std::string("char *s = \"a\0b\";\n/** S */\n", 26) + doc_b); },
     {"nul.omb"},
     0,
     // The C preprocessor's warning, which shows the NUL as a blank.
     "nul.omb:1:11: warning: null character(s) preserved in literal\n"
     "    1 | char *s = \"a b\";\n"
     "      |           ^\n",
     2,
     "nul.omb"},
    {"a NUL in a wide-string literal ended it with \"string ends in newline\"",
     [](auto d) { file(d, "wnul.omb", std::string("int *w = L\"a\0b\";\n/** W */\n", 26) + doc_b); },
     {"wnul.omb"},
     0,
     "wnul.omb:1:10: warning: null character(s) preserved in literal\n"
     "    1 | int *w = L\"a b\";\n"
     "      |          ^\n",
     2,
     "wnul.omb"},
    {"a FIFO as input hung for ever",
     [](auto d) { sh(d, "mkfifo f.omb"), file(d, "a.omb", doc_a); },
     {"f.omb", "a.omb"},
     1,
     "ombdoc: f.omb: not a regular file\n",
     1,
     "a.omb f.omb"},
    {"a directory as input was reported by the C compiler's own words",
     [](auto d) { sh(d, "mkdir d.omb"), file(d, "a.omb", doc_a); },
     {"d.omb", "a.omb"},
     1,
     "ombdoc: d.omb: not a regular file\n",
     1,
     "a.omb d.omb"},
    {"a missing input was reported by the C compiler's own words",
     [](auto d) { sh(d, "ln -s nowhere.omb l.omb"), file(d, "a.omb", doc_a); },
     {"l.omb", "missing.omb", "a.omb"},
     1,
     "ombdoc: l.omb: cannot be read: No such file or directory\n"
     "ombdoc: missing.omb: cannot be read: No such file or directory\n",
     1,
     "a.omb l.omb"},
    {"a preprocessor command not found gave no hint",
     [](auto d) { file(d, "a.omb", doc_a); },
     {"-ombrane", "nosuch", "a.omb"},
     1,
     "sh: 1: exec: nosuch: not found\n\nError: preprocessing\nombdoc: a.omb: " + not_found_hint + "\n",
     0,
     "a.omb"},
    {"a preprocessing failure was reported twice",
     [](auto d) { file(d, "a.omb", doc_a), file(d, "b.omb", doc_b); },
     {"-ombrane", "false", "a.omb", "b.omb"},
     1,
     "\nError: preprocessing\nombdoc: a.omb: preprocessing failed (status 1)\n"
     "\nError: preprocessing\nombdoc: b.omb: preprocessing failed (status 1)\n",
     0,
     "a.omb b.omb"},
    {"a preprocessor interrupted by SIGINT: the run went on with the next files",
     [](auto d) { file(d, "a.omb", doc_a), file(d, "b.omb", doc_b), script(d, "pp", "kill -INT $$\n"); },
     {"-ombrane", "./pp", "a.omb", "b.omb"},
     128 + SIGINT,
     "",
     0,
     "a.omb b.omb pp"},
    {"a preprocessor that quit by SIGQUIT: the run went on with the next files",
     [](auto d) { file(d, "a.omb", doc_a), file(d, "b.omb", doc_b), script(d, "pp", "kill -QUIT $$\n"); },
     {"-ombrane", "./pp", "a.omb", "b.omb"},
     128 + SIGQUIT,
     "",
     0,
     "a.omb b.omb pp"},

    // The preprocessor: every word of its command is data, what it prints is
    // no document, and its failures name the file.
    {"a preprocessor path holding a blank was not found",
     [](auto d) {
       file(d, "a.omb", doc_a), sh(d, "mkdir 'dir with space'");
       // The script's name is the same as the command it calls, but the bare ombrane in its body
       // is looked up on PATH, so it doesn't call itself.
       script(d, "dir with space/ombrane", "exec ombrane \"$@\"\n");
     },
     {"-ombrane", "dir with space/ombrane", "a.omb"},
     0,
     "",
     1,
     "a.omb dir with space dir with space/ombrane"},
    {"a preprocessor command holding a ';' ran the commands after it",
     [](auto d) { file(d, "a.omb", doc_a); },
     {"-ombrane", "true; touch PWNED; ombrane", "a.omb"},
     1,
     "sh: 1: exec: true; touch PWNED; ombrane: not found\n\nError: preprocessing\n"
     "ombdoc: a.omb: the preprocessor command \"true; touch PWNED; ombrane\" was not found; name another with "
     "-ombrane <file>, or put build/bin on PATH\n",
     0,
     "a.omb"},
    {"what the preprocessor printed on its standard output began the document",
     [](auto d) { file(d, "a.omb", doc_a), script(d, "pp", "echo 'note: using cache'\nexec ombrane \"$@\"\n"); },
     {"-ombrane", "./pp", "a.omb"},
     0,
     "note: using cache\n",
     1,
     "a.omb pp",
     Out::captured,
     {},
     false,
     false,
     {},
     "note: using cache"},
    {"a preprocessor's failure with status 3 named no file",
     [](auto d) {
       file(d, "a.omb", doc_a), file(d, "b.omb", doc_b);
       // "$*" joins the arguments, and the pattern matches only when they end in a.omb. The first
       // file therefore fails with status 3 while b.omb goes through the real preprocessor, which
       // shows that the run continues after a failure.
       script(d, "pp", "case \"$*\" in *a.omb) exit 3;; esac\nexec ombrane \"$@\"\n");
     },
     {"-ombrane", "./pp", "a.omb", "b.omb"},
     1,
     "\nError: preprocessing\nombdoc: a.omb: preprocessing failed (status 3)\n",
     1,
     "a.omb b.omb pp"},
    {"a preprocessor killed by a signal other than an interrupt named no file",
     [](auto d) {
       file(d, "a.omb", doc_a), file(d, "b.omb", doc_b);
       // $$ is the script's own pid, so the process ombdoc started dies by SIGKILL. Compare the
       // rows with SIGINT and SIGQUIT, which end the whole run: here only a.omb is given up and
       // b.omb is still documented.
       script(d, "pp", "case \"$*\" in *a.omb) kill -KILL $$;; esac\nexec ombrane \"$@\"\n");
     },
     {"-ombrane", "./pp", "a.omb", "b.omb"},
     1,
     "\nError: preprocessing\nombdoc: a.omb: preprocessing failed (ended by signal 9, Killed)\n",
     1,
     "a.omb b.omb pp"},
    {"-D without a name, which the preprocessor refuses, named no file",
     [](auto d) { file(d, "a.omb", doc_a); },
     {"-D", "a.omb"},
     1,
     "usage: ombrane [-D<name>[=<value>]] [-I<dir>] [-B<dir>] -E -o <out> -x omb <in> | -print-include-dir\n"
     "\nError: preprocessing\nombdoc: a.omb: preprocessing failed (status 2)\n",
     0,
     "a.omb"},
    {"#include \"/dev/zero\" took the preprocessor to the machine's memory",
     [](auto d) { file(d, "z.omb", "#include \"/dev/zero\"\n" + doc_a), file(d, "a.omb", doc_a); },
     {"z.omb", "a.omb"},
     1,
     "\ncc1: out of memory allocating <N> bytes after a total of <N> bytes\n"
     "ombrane: z.omb: the preprocessor ran out of memory at its limit of 300 MB (set OMBRANE_MEMORY_LIMIT to a "
     "larger number of megabytes to raise it)\n"
     "\nError: preprocessing\nombdoc: z.omb: preprocessing failed (status 1)\n",
     1,
     "a.omb z.omb",
     Out::captured,
     {"OMBRANE_MEMORY_LIMIT=300"}},

    {"a large preprocessed file asked the collector for more than the process may have, with a warning",
     [](auto d) { file(d, "s.omb", "char *s = \"" + std::string(20 << 20, 'x') + "\";\n/** S */\n"); },
     {"s.omb"},
     0,
     "",
     1,
     "s.omb",
     Out::captured,
     {},
     false,
     false,
     {},
     "",
     {1700}},

    // Ended from outside, by ombdoc's pid or by its whole process group.
    killed_while_preprocessing("killed by SIGTERM while preprocessing, the preprocessor ran on", SIGTERM),
    killed_while_preprocessing("killed by SIGINT while preprocessing, the preprocessor ran on", SIGINT),
    killed_while_preprocessing("killed by SIGHUP while preprocessing, the preprocessor ran on", SIGHUP),
    killed_while_preprocessing("killed by SIGQUIT while preprocessing, the preprocessor ran on", SIGQUIT),
    killed_while_preprocessing("Ctrl-C to the whole group while preprocessing", SIGINT, true),
    {"killed by SIGTERM while the file was parsed, the worker wrote the whole document afterwards",
     [](auto d) {
       std::string big;
       // 200,000 documented declarations keep the parser busy long enough for the signal to arrive
       // while it is working.
       for (int i = 0; i < 200000; ++i) big += "int v" + std::to_string(i) + ";\n/** v */\n";
       file(d, "big.omb", big);
       // The marker comes after ombrane has succeeded, the reverse of the order in
       // killed_while_preprocessing, so the signal can't land while the file is still being
       // preprocessed.
       script(d, "pp", "ombrane \"$@\" && : > \"$STARTED\"\n");
     },
     {"-ombrane", "./pp", "big.omb"},
     128 + SIGTERM,
     "",
     0,
     "big.omb pp",
     Out::captured,
     {},
     false,
     false,
     {SIGTERM}},

    // One file at a time.
    {"input nested too deeply ended the whole run, naming no file",
     [](auto d) { file(d, "deep.omb", "int x = " + repeat("-", 2000000) + "1;\n/** d */\n"), file(d, "a.omb", doc_a); },
     {"deep.omb", "a.omb"},
     1,
     "ombdoc: deep.omb: input nested too deeply: out of stack\n",
     1,
     "a.omb deep.omb",
     Out::captured,
     {},
     false,
     true},
    {"a flat chain 1+1+...+1 of 200,000 terms took 898 MB and ended \"input nested too deeply\"",
     [](auto d) {
       // These three files pin down the limit of 50,000 nested operators. 50,000 additions are
       // still documented and give the row's one box, 50,001 are refused, and 199,999 make the
       // chain of 200,000 terms. Each refusal is for its file alone, so the order of the arguments
       // fixes the order of the messages.
       file(d, "at_limit.omb", "int a = 1" + repeat("+1", 50000) + ";\n/** A */\n");
       file(d, "past_limit.omb", "int b = 1" + repeat("+1", 50001) + ";\n/** B */\n");
       file(d, "chain.omb", "int c = 1" + repeat("+1", 199999) + ";\n/** C */\n");
     },
     {"at_limit.omb", "past_limit.omb", "chain.omb"},
     1,
     "\npast_limit.omb:1: expression too long: its operators nest more than 50000 deep\n"
     "ombdoc: past_limit.omb: parsing stopped, file not documented\n"
     "\nchain.omb:1: expression too long: its operators nest more than 50000 deep\n"
     "ombdoc: chain.omb: parsing stopped, file not documented\n",
     1,
     "at_limit.omb chain.omb past_limit.omb"},
    {"memory exhausted ended the whole run with \"Uncaught exception Bad_alloc\"",
     [](auto d) {
       // One declaration larger than the heap allows: the file's declarations
       // are let go as they are printed, so it takes one this large.
       std::string big = doc_b + "int v[] = {";
       // The initialiser grows to 400,001 elements, far more than a heap held to 40,000,000 bytes
       // by the row's environment can take. The documented b stands before it, so a box for b left
       // in the output beside the one for a would make two where the row allows one.
       for (int i = 0; i < 400000; ++i) big += "1+1, ";
       big += "1};\n/** v */\n";
       file(d, "big.omb", big);
       file(d, "a.omb", doc_a);
     },
     {"big.omb", "a.omb"},
     1,
     "ombdoc: big.omb: out of memory\n",
     1,
     "a.omb big.omb",
     Out::captured,
     {"GC_MAXIMUM_HEAP_SIZE=40000000"},
     true},
    {"an exception that stopped the parse was named without its place",
     [](auto d) { file(d, "ns.omb", "nowhere::thing x;\n/** X */\n"), file(d, "a.omb", doc_a); },
     {"ns.omb", "a.omb"},
     1,
     "\nns.omp:1: namespace nowhere not found\n"
     "ombdoc: ns.omb: parsing stopped, file not documented\n",
     1,
     "a.omb ns.omb"},
    {"a preprocessed file without line markers ended by \"Compiler Error: empty position info!\"",
     [](auto d) {
       file(d, "m.omb", doc_a + "int b c;\n");
       // The loop keeps the word after -o as out, and in ends as the last word, the input. A plain
       // copy has no line markers to lead back to m.omb, which is why the expected message names
       // m.omp.
       script(d, "pp",
              "while [ $# -gt 0 ]; do case $1 in -o) out=$2; shift;; esac; in=$1; shift; done\n"
              "cp \"$in\" \"$out\"\n");
     },
     // Its places are in the preprocessed file, whose declarations are not the input's.
     {"-ombrane", "./pp", "m.omb"},
     1,
     "\nm.omp:3: undeclared type or missing comma  (found c instead)\n",
     0,
     "m.omb pp"},

    // The system's own message, in its own words.
    {"\"sign specification on non-integral type\" was reworded",
     [](auto d) { file(d, "sign.omb", "signed void *v;\n/** V */\n"); },
     {"sign.omb"},
     1,
     "\nsign.omb:1: sign specification on non-integral type\n",
     1,
     "sign.omb"},
};

// Takes each row through setup, run and comparison. The checks are EXPECTs, so one row that fails
// doesn't keep the later ones from running.
TEST(OmbdocFaults, EachRowGivesItsExactStatusErrorsAndFiles) {
  for (const Row &row : rows) {
    // Adds the row's description to every failure reported in this pass of the loop; the line
    // number alone would be the same for all rows.
    SCOPED_TRACE(row.fault);
    std::string dir = temp_dir(), tmp = temp_dir();
    row.setup(dir);
    // Taken after the setup and before the run, this map is the reference for the check that
    // ombdoc changed nothing.
    auto before = snapshot(dir);
    EXPECT_EQ(names_of(before), row.before) << "the folder before the run";
#if defined(__SANITIZE_ADDRESS__)
    // Only the run is left out: the setup and the check of its entries have already taken place.
    if (row.limits.address_space_mb) continue;
#endif
    Outcome r = run_ombdoc(row.args, dir, tmp, row.out, row.env, row.kill, row.limits);
    // Messages that aren't ombdoc's own are taken out before the exact comparison; the status
    // check still prints the unfiltered text to help find the cause.
    std::string err = without_foreign_notices(r.err, row.collector_warnings);
    EXPECT_EQ(r.status, row.status) << r.err;
    // Running out of stack may be caught by the sanitizer before ombdoc can report it, so rows
    // with stack_end set accept either report. The status must match in both cases.
    EXPECT_TRUE(matches(err, row.err) || (row.stack_end && sanitizer_saw_stack_end(err))) << "standard error:\n"
                                                                                          << err << "\nwanted:\n"
                                                                                          << row.err;
    if (row.out == Out::captured) {
      EXPECT_EQ(boxes(r.out), row.boxes) << r.out.substr(0, 2000);
      if (!row.out_lacks.empty()) {
        EXPECT_EQ(r.out.find(row.out_lacks), std::string::npos) << r.out.substr(0, 2000);
      }
    }
    EXPECT_EQ(r.running, "") << "processes still running in the folder";
    // Compares whole maps, so an added, missing or altered entry fails, as does a changed mode or
    // link target.
    EXPECT_EQ(snapshot(dir), before) << "the folder after the run";
    EXPECT_EQ(names_of(snapshot(tmp)), "") << "the temporary folder after the run";
    // Some rows take write permission away, and entries of a folder with mode 555 can't be removed
    // by an ordinary user. This gives it back once the last snapshot has been compared.
    sh(dir, "chmod -R u+w .");
  }
}

// Runs started together on one file, and on two files of one stem, share
// nothing: every run documents its whole file.
TEST(OmbdocFaults, RunsAtTheSameTimeShareNoFile) {
  // All runs share one tmp on purpose, since names that clash there are what the test is looking
  // for.
  std::string dir = temp_dir(), tmp = temp_dir();
  std::string text;
  // 2,000 declarations make each run last long enough to overlap with the others.
  for (int i = 0; i < 2000; ++i) text += "int v" + std::to_string(i) + ";\n/** v */\n";
  file(dir, "foo.omb", text);
  // The same text under another extension: a temporary name built from the stem alone would be foo
  // for both files.
  file(dir, "foo.h", text);
  // Each of the eight rounds starts three runs in the background, 24 in all, and wait holds the
  // shell until they have ended. Standard error goes into the same file as the document, so a
  // warning or an error in a single run makes its output differ.
  std::string script =
      "for i in 1 2 3 4 5 6 7 8; do "
      "TMPDIR=" +
      tmp +
      " ombdoc foo.omb > a$i.out 2>&1 & "
      "TMPDIR=" +
      tmp +
      " ombdoc foo.h > b$i.out 2>&1 & "
      "TMPDIR=" +
      tmp +
      " ombdoc foo.omb > c$i.out 2>&1 & "
      "done; wait";
  ChildResult r = run_program({"/bin/sh", "-c", script}, "", dir, {"PATH=" OMB_BINARY_DIR "/bin:/usr/bin:/bin"});
  // A plain wait returns 0 whatever the background runs returned, so this only shows that the
  // shell did its part. Failures of single runs come to light in the comparisons below.
  ASSERT_EQ(r.status, 0) << r.err;
  // One output is checked for its 2,000 boxes and then serves as the reference for all 24, so
  // equality shows that each of them is complete. The foo.h runs must match too, which means the
  // document can't depend on the name of its input.
  std::string one = read_file(dir + "/a1.out");
  EXPECT_EQ(boxes(one), 2000);
  for (int i = 1; i <= 8; ++i)
    for (const char *run : {"a", "b", "c"})
      EXPECT_EQ(read_file(dir + "/" + run + std::to_string(i) + ".out"), one) << run << i;
  EXPECT_EQ(names_of(snapshot(tmp)), "");
}

}  // namespace

// A NUL byte inside a literal is one of its characters, and the box shows it
// in its escaped form rather than cutting the literal short.
TEST(OmbdocFaults, NulInALiteralIsShownEscaped) {
  std::string dir = temp_dir(), tmp = temp_dir();
  // The length is given because construction from a plain literal would stop at the NUL, after 12
  // characters. The 26 bytes are 17 for the declaration with its newline and 9 for the comment
  // with its own; an edit to the text must adjust the number.
  file(dir, "nul.omb", std::string("char *s = \"a\0b\";\n/** S */\n", 26));
  Outcome r = run_ombdoc({"nul.omb"}, dir, tmp, Out::captured, {});
  EXPECT_EQ(r.status, 0) << r.err;
  // The NUL is expected as a backslash and three digits, with the backslash itself written as the
  // LaTeX command \textbackslash{}. The b after it proves that the literal was not cut at the NUL.
  EXPECT_NE(r.out.find("\"a\\textbackslash{}000b\""), std::string::npos) << r.out;
}
