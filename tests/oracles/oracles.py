#!/usr/bin/env python3
"""Oracles for the compile road: random programs run through ombfront and compared with a judge outside it.

    oracles.py -build BUILD -kind sound|cdiff|all -n N -seed S -j J -findings DIR [-no-sanitize] [-keep]

Each generator (a module beside this file: soundgen.py, cdiffgen.py) makes a readable program from a seed: a
PRELUDE, then units, each a function `void NAME(void)` that prints every value it computes. The driver renders
PRELUDE + units + a main calling every unit in order, and judges it:

  sound     translated twice by `ombfront -print`, as is and with `-checks-pass-flags 0 -DORACLE_EVERY_CHECK`
            (every check the verification-condition generator would remove is kept; the macro lets a program
            make fat there a thin pointer that only the prover can allow); both compiled with gcc -m32 against
            the run time and run. Standard output, the exception report and the exit status must agree exactly.
  cdiff     compiled as C by gcc -m32 -O0 and also through `ombfront -print` then gcc -m32 against the run
            time; standard output and exit status must agree.
  sanitize  (unless -no-sanitize) the translated C is compiled once more with -fsanitize=address,undefined
            against a run time built the same way, and run: any sanitizer report is a finding.

A run that dies by a signal or runs past its time is a finding of its own, and so is a program that ombfront or
gcc refuses ("refused"): the generators aim at none. Each finding is shrunk (units dropped, then lines, keeping
the same kind of finding) and written to DIR as NAME.omb with NAME.txt holding both runs. The driver prints one
line per finding and a summary with the counts per kind; it exits 1 when anything was found, 0 otherwise.

-n counts the programs of each generator; program k of a generator has the seed S + k, so any one is made again
with `-n 1 -seed S+k`. With -keep the work folders stay (their place is printed).
"""

import argparse
import importlib
import multiprocessing
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # the generators are imported from the source tree, which stays clean

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
RUNTIME = os.path.join(SOURCE, "runtime")

# Defined for the translation that keeps every check, so that a generator may turn a thin pointer whose accesses
# only the prover can allow (a bound no run-time check knows) into a fat one there.
EVERY_CHECK = "ORACLE_EVERY_CHECK"

KINDS = ("differs", "signal", "timeout", "sanitize", "refused")
GENERATORS = {"sound": "soundgen", "cdiff": "cdiffgen"}

RUN_SECONDS = 10         # one run of a compiled program
TOOL_SECONDS = 120       # one translation or compilation
SHRINK_SECONDS = 600     # the whole shrinking of one finding

SAN_ENV = {"ASAN_OPTIONS": "detect_stack_use_after_return=0:detect_leaks=0",
           "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}
SAN_FLAGS = ["-g", "-fsanitize=address,undefined", "-fno-sanitize-recover=all", "-fno-omit-frame-pointer"]


# ---------------------------------------------------------------------------
# Tools and runs

class Tools:
    """Where the tree under test keeps ombfront and the run time."""

    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.ombfront = os.path.join(self.build, "tests", "ombfront")
        self.libombrt = os.path.join(self.build, "lib", "libombrt.a")
        self.path = ":".join([os.path.join(self.build, "tests"), os.path.join(self.build, "bin"), "/usr/bin", "/bin"])
        self.san_objs = []   # the run time compiled with the sanitizers, made once per driver run

    def env(self, extra=None):
        e = dict(os.environ)
        e["PATH"] = self.path
        e.update(extra or {})
        return e


class Run:
    """One child process: its outputs, its status (negative: the signal that ended it), whether it timed out."""

    def __init__(self, out="", err="", status=0, timed_out=False):
        self.out, self.err, self.status, self.timed_out = out, err, status, timed_out

    def describe(self):
        if self.timed_out:
            how = "ran past %d seconds" % RUN_SECONDS
        elif self.status < 0:
            how = "killed by signal %d (%s)" % (-self.status, signal_name(-self.status))
        else:
            how = "exit status %d" % self.status
        return "%s\n--- stdout\n%s--- stderr\n%s" % (how, ensure_nl(self.out), ensure_nl(self.err))


def ensure_nl(s):
    return s if s == "" or s.endswith("\n") else s + "\n"


def signal_name(n):
    try:
        return signal.Signals(n).name
    except ValueError:
        return "?"


def run(tools, argv, cwd, seconds, extra_env=None):
    try:
        p = subprocess.run(argv, cwd=cwd, env=tools.env(extra_env), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=seconds)
        return Run(p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), p.returncode)
    except subprocess.TimeoutExpired as t:
        out = (t.stdout or b"").decode("latin-1")
        err = (t.stderr or b"").decode("latin-1")
        return Run(out, err, -signal.SIGKILL, True)


def build_sanitized_runtime(tools, workdir):
    """The run time compiled once with the sanitizers, so that its own accesses are instrumented too."""
    objs = []
    for name in ("ombrt.c", "ombrt_main.c"):
        obj = os.path.join(workdir, name[:-2] + ".san.o")
        r = run(tools, ["gcc", "-m32", "-std=gnu11", "-w"] + SAN_FLAGS +
                ["-I", RUNTIME, "-c", os.path.join(RUNTIME, name), "-o", obj], workdir, TOOL_SECONDS)
        if r.status != 0:
            sys.exit("oracles: the run time does not compile with the sanitizers:\n" + r.err)
        objs.append(obj)
    tools.san_objs = objs


# Lines that the sanitizers print about the collector and longjmp, not about the program.
FOREIGN = re.compile(r"WARNING: ASan is ignoring requested __asan_handle_no_return|"
                     r"^False positive error reports may follow|^For details see https://github.com/google/sanitizers")
# The C file and line of an exception report differ between the two translations.
C_LINE = re.compile(r"(from around) [^\s:]+:\d+")


def plain_err(err):
    return "".join(l + "\n" for l in err.splitlines() if not FOREIGN.search(l) and not l.startswith("GC Warning: "))


def normal_err(err):
    return C_LINE.sub(r"\1 FILE:LINE", plain_err(err))


def sanitizer_report(err):
    for line in err.splitlines():
        if "runtime error:" in line or "ERROR: AddressSanitizer" in line or "ERROR: LeakSanitizer" in line:
            return line.strip()
    return ""


# ---------------------------------------------------------------------------
# Judging one program

class Verdict:
    """What one program came to: kind is None when it passed; sig tells apart findings of the same kind."""

    def __init__(self, kind=None, sig="", text=""):
        self.kind, self.sig, self.text = kind, sig, text


def signature(s):
    """A message with its positions stripped, to recognise the same refusal or report in a shrunk program."""
    s = re.sub(r"[\w./-]*\.(omb|c|omp)[:(]\d+[:)]?(\d+:)?", "FILE", s)
    s = re.sub(r"0x[0-9a-f]+", "ADDR", s)
    return s.strip()


def translate(tools, d, extra):
    return run(tools, [tools.ombfront, "-print"] + extra + ["prog.omb"], d, TOOL_SECONDS)


def compile_c(tools, d, c_text, exe, sanitize=False):
    c_file = exe + ".c"
    with open(os.path.join(d, c_file), "w", encoding="latin-1") as f:
        f.write(c_text)
    argv = ["gcc", "-m32", "-std=gnu11", "-w", "-I", RUNTIME]
    if sanitize:
        argv += SAN_FLAGS + [c_file] + tools.san_objs
    else:
        argv += [c_file, tools.libombrt]
    argv += ["-lgc", "-o", exe]
    return run(tools, argv, d, TOOL_SECONDS)


def refused(what, r):
    first = next((l for l in r.err.splitlines() if l.strip() and not l.startswith("***")), "(no message)")
    text = "%s refuses the program (exit status %d)\n--- stderr\n%s" % (what, r.status, ensure_nl(r.err))
    return Verdict("refused", what + ": " + signature(first), text)


def run_exe(tools, d, exe, sanitize=False):
    return run(tools, ["./" + exe], d, RUN_SECONDS, SAN_ENV if sanitize else None)


def death(label, r):
    if r.timed_out:
        return Verdict("timeout", label, "the %s run ran past %d seconds\n%s" % (label, RUN_SECONDS, r.describe()))
    if r.status < 0:
        return Verdict("signal", "%s %s" % (label, signal_name(-r.status)),
                       "the %s run died by a signal\n%s" % (label, r.describe()))
    return None


def sanitize_check(tools, d, c_text, want, label):
    """The translated C once more under the sanitizers: no report, and the same behaviour as the plain run."""
    c = compile_c(tools, d, c_text, "san", sanitize=True)
    if c.status != 0:
        return refused("gcc -fsanitize", c)
    r = run_exe(tools, d, "san", sanitize=True)
    report = sanitizer_report(r.err)
    if report:
        return Verdict("sanitize", signature(re.sub(r"^.*?(runtime error:|ERROR:)", r"\1", report)),
                       "a sanitizer reports on the %s program\n%s" % (label, r.describe()))
    dead = death("sanitized", r)
    if dead:
        return dead
    if r.out != want.out or normal_err(r.err) != normal_err(want.err) or r.status != want.status:
        return Verdict("sanitize", "behaves otherwise",
                       "the %s program behaves otherwise under the sanitizers\n=== plain: %s\n=== sanitized: %s"
                       % (label, want.describe(), r.describe()))
    return None


def judge_sound(tools, d, sanitize):
    on = translate(tools, d, [])
    if on.status != 0:
        return refused("ombfront", on)
    off = translate(tools, d, ["-checks-pass-flags", "0", "-D" + EVERY_CHECK])
    if off.status != 0:
        return refused("ombfront -checks-pass-flags 0", off)
    for exe, t in (("on", on), ("off", off)):
        c = compile_c(tools, d, t.out, exe)
        if c.status != 0:
            return refused("gcc", c)
    r_on, r_off = run_exe(tools, d, "on"), run_exe(tools, d, "off")
    both = "=== checks removed by the prover (default): %s\n=== every check kept (-checks-pass-flags 0): %s" % (
        r_on.describe(), r_off.describe())
    for label, r in (("default", r_on), ("all-checks", r_off)):
        dead = death(label, r)
        if dead:
            dead.text += "\n" + both
            return dead
    if r_on.out != r_off.out or normal_err(r_on.err) != normal_err(r_off.err) or r_on.status != r_off.status:
        return Verdict("differs", "", "the two translations disagree\n" + both)
    if sanitize:
        return sanitize_check(tools, d, on.out, r_on, "default")
    return None


def judge_cdiff(tools, d, sanitize):
    c = run(tools, ["gcc", "-m32", "-O0", "-std=gnu11", "-w", "-x", "c", "prog.omb", "-o", "native"], d, TOOL_SECONDS)
    if c.status != 0:
        return refused("gcc as C", c)
    t = translate(tools, d, [])
    if t.status != 0:
        return refused("ombfront", t)
    c = compile_c(tools, d, t.out, "omb")
    if c.status != 0:
        return refused("gcc", c)
    r_c, r_omb = run_exe(tools, d, "native"), run_exe(tools, d, "omb")
    both = "=== compiled as C: %s\n=== through ombfront: %s" % (r_c.describe(), r_omb.describe())
    for label, r in (("C", r_c), ("ombfront", r_omb)):
        dead = death(label, r)
        if dead:
            dead.text += "\n" + both
            return dead
    if r_c.out != r_omb.out or r_c.status != r_omb.status:
        return Verdict("differs", "", "C and the translation disagree\n" + both)
    if sanitize:
        return sanitize_check(tools, d, t.out, r_omb, "translated")
    return None


JUDGES = {"sound": judge_sound, "cdiff": judge_cdiff}


def render(gen, units):
    lines = [gen.PRELUDE.rstrip("\n"), ""]
    for u in units:
        lines.extend(u.lines)
        lines.append("")
    lines.append("int main(void) {")
    lines.extend("  %s();" % u.name for u in units)
    lines.append("  return 0;")
    lines.append("}")
    return "\n".join(lines) + "\n"


def judge(tools, gen_kind, gen, units, d, sanitize):
    os.makedirs(d, exist_ok=True)
    for name in os.listdir(d):
        p = os.path.join(d, name)
        if os.path.isfile(p):
            os.remove(p)
    with open(os.path.join(d, "prog.omb"), "w", encoding="latin-1") as f:
        f.write(render(gen, units))
    return JUDGES[gen_kind](tools, d, sanitize)


# ---------------------------------------------------------------------------
# Shrinking

class Piece:
    """A unit being shrunk: the generator's unit with a list of lines that may get shorter."""

    def __init__(self, name, lines):
        self.name, self.lines = name, list(lines)


def ddmin(items, keeps, deadline):
    """Drops chunks of items, halves then single ones, while keeps(shorter list) holds."""
    n = max(1, len(items) // 2)
    while n >= 1 and time.time() < deadline:
        i = 0
        while i < len(items) and time.time() < deadline:
            cand = items[:i] + items[i + n:]
            if cand != items and keeps(cand):
                items = cand
            else:
                i += n
        n //= 2
    return items


def shrink(tools, gen_kind, gen, units, verdict, d, sanitize):
    deadline = time.time() + SHRINK_SECONDS
    # Only the sanitizer's finding needs the sanitized run while shrinking.
    need_san = sanitize and verdict.kind == "sanitize"

    def same(us):
        v = judge(tools, gen_kind, gen, us, d, need_san)
        return v is not None and v.kind == verdict.kind and v.sig == verdict.sig

    pieces = [Piece(u.name, u.lines) for u in units]
    pieces = ddmin(pieces, same, deadline)
    for k in range(len(pieces)):
        p = pieces[k]

        def keeps(lines, k=k, p=p):
            trial = pieces[:k] + [Piece(p.name, lines)] + pieces[k + 1:]
            return same(trial)

        p.lines = ddmin(p.lines, keeps, deadline)
    final = judge(tools, gen_kind, gen, pieces, d, need_san)
    if final is None or final.kind != verdict.kind:   # cannot happen unless the finding is not reproducible
        return units, verdict
    return pieces, final


# ---------------------------------------------------------------------------
# Workers

class Task:
    def __init__(self, gen_kind, seed, sanitize, findings, keep, workroot, tools):
        self.gen_kind, self.seed, self.sanitize = gen_kind, seed, sanitize
        self.findings, self.keep, self.workroot, self.tools = findings, keep, workroot, tools


def load(gen_kind):
    sys.path.insert(0, HERE) if HERE not in sys.path else None
    return importlib.import_module(GENERATORS[gen_kind])


def work(task):
    """Generates, judges and, on a finding, shrinks and records one program.

    Returns (generator, kind of finding or None, the finding's line)."""
    gen = load(task.gen_kind)
    d = os.path.join(task.workroot, "%s-%d" % (task.gen_kind, task.seed))
    try:
        units = gen.generate(task.seed)
        v = judge(task.tools, task.gen_kind, gen, units, d, task.sanitize)
        if v is None:
            return task.gen_kind, None, None
        original = render(gen, units)
        small, sv = shrink(task.tools, task.gen_kind, gen, units, v, d, task.sanitize)
        base = "%s-%s-%d" % (task.gen_kind, sv.kind, task.seed)
        prog = render(gen, small)
        os.makedirs(task.findings, exist_ok=True)
        with open(os.path.join(task.findings, base + ".omb"), "w", encoding="latin-1") as f:
            f.write(prog)
        with open(os.path.join(task.findings, base + ".txt"), "w", encoding="latin-1") as f:
            f.write("finding: %s (%s) of generator %s, seed %d\n" % (sv.kind, sv.sig or "-", task.gen_kind,
                                                                    task.seed))
            f.write("again: python3 tests/oracles/oracles.py -build BUILD -kind %s -n 1 -seed %d\n\n" % (
                task.gen_kind, task.seed))
            f.write("shrunk program: %s.omb (%d lines; the original had %d)\n\n" % (
                base, prog.count("\n"), original.count("\n")))
            f.write(sv.text)
            f.write("\n=== the original program\n" + original)
        line = "finding: %s %s seed %d%s: %s" % (sv.kind, task.gen_kind, task.seed,
                                                 " (" + sv.sig + ")" if sv.sig else "",
                                                 os.path.join(task.findings, base + ".omb"))
        return task.gen_kind, sv.kind, line
    finally:
        if not task.keep:
            shutil.rmtree(d, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(prog="oracles.py", description=__doc__.split("\n")[0])
    ap.add_argument("-build", required=True, help="the build tree whose ombfront and run time are judged")
    ap.add_argument("-kind", default="all", choices=["sound", "cdiff", "all"])
    ap.add_argument("-n", type=int, default=100, help="programs of each generator")
    ap.add_argument("-seed", type=int, default=1)
    ap.add_argument("-j", type=int, default=1)
    ap.add_argument("-findings", default="oracles-findings")
    ap.add_argument("-no-sanitize", action="store_true", dest="no_sanitize")
    ap.add_argument("-keep", action="store_true")
    a = ap.parse_args()

    tools = Tools(a.build)
    for p in (tools.ombfront, tools.libombrt):
        if not os.path.exists(p):
            sys.exit("oracles: %s is missing; build the tree first" % p)
    kinds = ["sound", "cdiff"] if a.kind == "all" else [a.kind]
    present = [k for k in kinds if os.path.exists(os.path.join(HERE, GENERATORS[k] + ".py"))]
    if a.kind != "all" and not present:
        sys.exit("oracles: the generator %s.py is missing" % GENERATORS[a.kind])
    kinds = present
    findings = os.path.abspath(a.findings)
    workroot = tempfile.mkdtemp(prefix="oracles-")
    sanitize = not a.no_sanitize
    if sanitize:
        build_sanitized_runtime(tools, workroot)

    tasks = [Task(k, a.seed + i, sanitize, findings, a.keep, workroot, tools) for i in range(a.n) for k in kinds]
    counts = {k: 0 for k in KINDS}
    programs = {k: 0 for k in kinds}
    start = time.time()
    with multiprocessing.Pool(max(1, a.j)) as pool:
        for gen_kind, kind, line in pool.imap_unordered(work, tasks):
            programs[gen_kind] += 1
            if kind:
                counts[kind] += 1
                print(line, flush=True)
            done = sum(programs.values())
            if done % 500 == 0 and done < len(tasks):
                print("oracles: %d of %d programs, %d findings" % (done, len(tasks), sum(counts.values())),
                      file=sys.stderr, flush=True)
    found = sum(counts.values())
    print("oracles: %d programs (%s) in %.0f s, seeds %d..%d, %d findings (%s)" % (
        sum(programs.values()), ", ".join("%s %d" % (k, programs[k]) for k in kinds), time.time() - start,
        a.seed, a.seed + a.n - 1, found, ", ".join("%s %d" % (k, counts[k]) for k in KINDS)), flush=True)
    if a.keep:
        print("oracles: work folders kept in " + workroot)
    else:
        shutil.rmtree(workroot, ignore_errors=True)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
