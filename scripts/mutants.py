#!/usr/bin/env python3
"""One-line mutation testing of a few source files (a developer's tool; CI does not run it).

Each mutant changes one line of a listed file (a condition negated, && and || swapped, a `!` dropped, a
comparison changed, a returned value replaced, a statement deleted), rebuilds only the given test targets and runs
their tests: a mutant is killed when a test fails (or hangs past the timeout), survives when all pass, and is
left out when it does not compile. Run it in a scratch checkout of its own, never in a worktree being worked in:
it edits the files in place (each is put back after its mutant, and again on exit).

  scripts/mutants.py --build build --file src/2-platform/core/src/FileRemoval.cpp \
      --targets platform_core_tests --tests 'platform_core_tests:*' --sample 20 --seed 1

--tests names what runs for each mutant: "binary:gtest-filter" entries run the test binary (from the build
folder) directly with that filter and stop at its first failure; a plain word is a ctest -R regex. They run in
the order given and the first failure ends the mutant. --list prints the mutants without running any.
"""

import argparse
import json
import os
import random
import re
import signal
import subprocess
import sys
import time

BUILD_ENV = "/tmp/buildenv.sh"

# The files of the removal rule, each with the test targets that use it and the tests to run (the nearest first).
KNOWN = {
    "src/1-foundation/paths/src/Ownership.cpp": ("foundation_tolvane_tests,platform_core_tests,treewalk_tests,filescan_tests,clean_tests,daemon_tests,uninstall_tests",
                                                 "foundation_tolvane_tests:*,platform_core_tests:*,filescan_tests:*,clean_tests:*,daemon_tests:*,treewalk_tests:*,uninstall_tests:*"),
    "src/2-platform/core/src/FileRemoval.cpp": ("platform_core_tests,daemon_tests,clean_tests,uninstall_tests",
                                                "platform_core_tests:*,daemon_tests:*,clean_tests:*,uninstall_tests:*"),
    "src/3-daemon/src/DaemonServer.cpp": ("daemon_tests", "daemon_tests:*"),
    "src/4-support/filescan/src/DiskScanner.cpp": ("filescan_tests,clean_tests,uninstall_tests", "filescan_tests:*,clean_tests:*,uninstall_tests:*"),
    "src/4-support/treewalk/src/FolderReading.cpp": ("treewalk_tests,filescan_tests,clean_tests,uninstall_tests",
                                                     "treewalk_tests:*,filescan_tests:*,clean_tests:*,uninstall_tests:*"),
    "src/4-support/cleaner/src/SourceFolders.cpp": ("clean_tests", "clean_tests:*"),
    "src/9-app/shell/src/SingleInstance.cpp": ("shell_tests,shell_quit_tests", "shell_tests:SingleInstance*:LaterStartProcess*,shell_quit_tests:LaterLaunch*"),
}

# Lines that hold no code a mutant could change meaningfully.
SKIP = re.compile(r"^\s*(//|#|\*|/\*|namespace\b|using\b|}|{|case\b.*:\s*$|default:|public:|private:|protected:)")


def strip_comment(line):
    """The code of a line without a trailing // comment outside a string."""
    out, quote, i = [], None, 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append(line[i:i + 2])
                i += 2
                continue
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", i):
            break
        out.append(c)
        i += 1
    return "".join(out)


def code_spans(code):
    """Index ranges of the line outside string and character literals."""
    spans, quote, start, i = [], None, 0, 0
    while i < len(code):
        c = code[i]
        if quote:
            if c == "\\":
                i += 2
                continue
            if c == quote:
                quote = None
                start = i + 1
        elif c in "\"'":
            spans.append((start, i))
            quote = c
        i += 1
    if not quote:
        spans.append((start, len(code)))
    return spans


def in_code(spans, at):
    return any(a <= at < b for a, b in spans)


def balanced_condition(code, open_at):
    """The index just past the parenthesis closing the one at `open_at`, or -1."""
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return i + 1
    return -1


COMPARISONS = [("==", "!="), ("!=", "=="), ("<=", "<"), (">=", ">"), ("<", "<="), (">", ">=")]


def mutants_of_line(line):
    """(kind, new line) for each one-line mutant of `line`."""
    code = strip_comment(line)
    if not code.strip() or SKIP.match(code):
        return []
    spans = code_spans(code)
    rest = line[len(code):]
    out = []

    def at_each(token, replacement, kind):
        for m in re.finditer(re.escape(token), code):
            if in_code(spans, m.start()):
                out.append((kind, code[:m.start()] + replacement + code[m.end():] + rest))

    at_each("&&", "||", "&& -> ||")
    at_each("||", "&&", "|| -> &&")
    for a, b in COMPARISONS:
        for m in re.finditer(r"(?<![<>=!&|+\-*/%^-])" + re.escape(a) + r"(?![<>=&|])", code):
            if not in_code(spans, m.start()):
                continue
            # Template brackets, shifts, arrows and includes are no comparisons.
            before, after = code[:m.start()], code[m.end():]
            if a in ("<", ">") and (re.search(r"(template|static_cast|reinterpret_cast|optional|vector|pair|function|array|set|map|QSet|QList|numeric_limits|qsizetype|std::\w+)\s*$", before)
                                    or after.startswith((">", "<", "=")) or before.endswith(("-", "<", ">"))):
                continue
            if a == ">" and before.endswith("-"):
                continue
            out.append((f"{a} -> {b}", before + b + after + rest))
    # A `!` dropped.
    for m in re.finditer(r"!(?!=)", code):
        if in_code(spans, m.start()):
            out.append(("drop !", code[:m.start()] + code[m.end():] + rest))
    # A whole condition negated.
    m = re.search(r"\b(if|while)\s*\(", code)
    if m and in_code(spans, m.start()):
        end = balanced_condition(code, m.end() - 1)
        if end > 0:
            cond = code[m.end():end - 1]
            out.append(("negate condition", code[:m.end()] + "!(" + cond + ")" + code[end - 1:] + rest))
    # A returned value replaced.
    m = re.match(r"^(\s*)return (true|false);\s*$", code)
    if m:
        out.append(("return value", f"{m.group(1)}return {'false' if m.group(2) == 'true' else 'true'};" + rest))
    else:
        m = re.match(r"^(\s*)return (.+);\s*$", code)
        if m and not m.group(2).startswith("{") and m.group(2) not in ("nullptr", "{}"):
            expr = m.group(2)
            out.append(("return negated", f"{m.group(1)}return !({expr});" + rest))
    # A statement deleted: a call, an assignment, a jump; never a declaration.
    stripped = code.strip()
    if stripped.endswith(";") and not re.match(r"^(return\b|const\b|auto\b|static\b|constexpr\b|struct\b|class\b|enum\b|typedef\b|using\b)", stripped):
        declaration = re.match(r"^[\w:<>,\s\*&]+\s+[\w]+\s*(\(.*\))?(\{.*\})?\s*(=.*)?;$", stripped) and not re.match(r"^\w+\s*(=|\+=|-=|\|=|&=)", stripped)
        if not declaration and not stripped.startswith(("}", "{")) and stripped.count("(") == stripped.count(")"):
            out.append(("delete statement", ""))
    return out


def all_mutants(path, lines_from=None, lines_to=None):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    in_block_comment = False
    for number, line in enumerate(lines, 1):
        if "/*" in line and "*/" not in line:
            in_block_comment = True
        if in_block_comment:
            if "*/" in line:
                in_block_comment = False
            continue
        if lines_from and number < lines_from or lines_to and number > lines_to:
            continue
        for kind, new in mutants_of_line(line):
            if new != line:
                found.append({"file": path, "line": number, "kind": kind, "old": line, "new": new})
    return found


def run(cmd, cwd, timeout, env=None):
    p = subprocess.Popen(cmd, cwd=cwd, shell=isinstance(cmd, str), executable="/bin/bash" if isinstance(cmd, str) else None,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True, env=env)
    try:
        out, _ = p.communicate(timeout=timeout)
        return p.returncode, out.decode(errors="replace")
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return None, "timeout"


def build(root, build_dir, targets, jobs):
    cmd = f". {BUILD_ENV} && MAVREL_JOBS={jobs} MAVREL_BUILD_DIR={build_dir} scripts/build.sh " + " ".join(f"--target {t}" for t in targets)
    return run(cmd, root, 1800)


def run_tests(root, build_dir, tests, timeout):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", MAVREL_TEST="1")
    for entry in tests:
        if ":" in entry:
            binary, flt = entry.split(":", 1)
            path = subprocess.run(["find", build_dir, "-name", binary, "-type", "f", "-perm", "-u+x"], capture_output=True, text=True).stdout.split()
            if not path:
                return "error", f"no test binary {binary}"
            rc, out = run([path[0], f"--gtest_filter={flt}", "--gtest_fail_fast", "--gtest_brief=1"], root, timeout, env)
        else:
            rc, out = run(["ctest", "--test-dir", build_dir, "-R", entry, "-j4", "--stop-on-failure", "--timeout", "120"], root, timeout, env)
        if rc is None:
            return "killed", f"{entry}: timeout"
        if rc != 0:
            failed = re.findall(r"\[  FAILED  \] (\S+)", out) or re.findall(r"\d+ - (\S+) \(Failed|Timeout|SEGFAULT|Subprocess aborted", out)
            return "killed", f"{entry}: {failed[0] if failed else 'failed'}"
    return "survived", ""


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", default=".")
    ap.add_argument("--build", default="build")
    ap.add_argument("--file", required=True, action="append", help="file[:from-to] to mutate (repeatable)")
    ap.add_argument("--targets", help="comma-separated build targets (default: the file's own, for the rule's files)")
    ap.add_argument("--tests", help="comma-separated: binary:gtest-filter or a ctest regex (default as --targets)")
    ap.add_argument("--sample", type=int, default=0, help="mutants per file (0: all)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=int, default=600, help="seconds for each mutant's tests")
    ap.add_argument("--only", help="comma-separated file:line:kind keys to run (from an earlier report)")
    ap.add_argument("--same-as", help="an earlier run's --json: the same mutants (by the line's text before and after), wherever the line is now")
    ap.add_argument("--same-as-commit", help="the commit the --same-as run mutated: a line is then found by the lines around it too")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--json", help="write every outcome here")
    a = ap.parse_args()
    root = os.path.abspath(a.root)
    build_dir = os.path.join(root, a.build) if not os.path.isabs(a.build) else a.build
    first = a.file[0].partition(":")[0]
    if not (a.targets and a.tests) and first not in KNOWN and not a.list:
        ap.error("--targets and --tests are needed for " + first)
    targets = (a.targets or KNOWN.get(first, ("",))[0]).split(",")
    tests = (a.tests or KNOWN.get(first, ("", ""))[1]).split(",")

    chosen = []
    for spec in a.file:
        path, _, span = spec.partition(":")
        lo, hi = (int(x) for x in span.split("-")) if span else (None, None)
        found = all_mutants(os.path.join(root, path), lo, hi)
        for m in found:
            m["file"] = path
        if a.same_as:
            # A line is known by its text and the code lines around it (a "return true;" is many lines' text).
            def context(lines, number):
                code = lambda i: lines[i].strip() if 0 <= i < len(lines) else ""
                before = next((code(i) for i in range(number - 2, -1, -1) if code(i)), "")
                after = next((code(i) for i in range(number, len(lines)) if code(i)), "")
                return before, after
            with open(os.path.join(root, path), encoding="utf-8") as f:
                now = f.read().split("\n")
            earlierText = None
            if a.same_as_commit:
                earlierText = subprocess.run(["git", "-C", root, "show", f"{a.same_as_commit}:{path}"], capture_output=True, text=True).stdout.split("\n")
            with open(a.same_as) as f:
                earlier = [m for m in json.load(f) if m["file"] == path]
            picked = []
            for e in earlier:
                candidates = [m for m in found if (m["old"], m["new"]) == (e["old"], e["new"]) and m not in picked]
                if earlierText and len(candidates) > 1:
                    was = context(earlierText, e["line"])
                    near = [m for m in candidates if context(now, m["line"]) == was]
                    near = near or [m for m in candidates if was[0] in context(now, m["line"]) or was[1] in context(now, m["line"])]
                    candidates = near or candidates
                if candidates:
                    picked.append(candidates[0])
                else:
                    print(f"not found now: {e['old'].strip()} -> {e['new'].strip() or '(deleted)'}")
            found = sorted(picked, key=lambda m: m["line"])
        elif a.only:
            keys = set(a.only.split(","))
            found = [m for m in found if f"{m['file']}:{m['line']}:{m['kind']}" in keys]
        elif a.sample and len(found) > a.sample:
            found = sorted(random.Random(f"{a.seed}:{path}").sample(found, a.sample), key=lambda m: m["line"])
        chosen += found
    if a.list:
        for m in chosen:
            print(f"{m['file']}:{m['line']}: {m['kind']}: {m['new'].strip() or '(deleted)'}")
        print(f"{len(chosen)} mutants")
        return 0

    originals = {}
    for m in chosen:
        if m["file"] not in originals:
            with open(os.path.join(root, m["file"]), encoding="utf-8") as f:
                originals[m["file"]] = f.read()

    def restore(*_):
        for path, text in originals.items():
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)

    signal.signal(signal.SIGTERM, lambda *_: (restore(), sys.exit(1)))
    try:
        rc, out = build(root, build_dir, targets, a.jobs)
        if rc != 0:
            print("the unmutated code does not build:\n" + out[-3000:])
            return 1
        state, why = run_tests(root, build_dir, tests, a.timeout)
        if state != "survived":
            print(f"the unmutated code fails its tests ({why}): no mutant can be judged")
            return 1
        results = []
        for i, m in enumerate(chosen, 1):
            lines = originals[m["file"]].split("\n")
            lines[m["line"] - 1] = m["new"]
            with open(os.path.join(root, m["file"]), "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            started = time.time()
            rc, out = build(root, build_dir, targets, a.jobs)
            if rc != 0:
                state, why = "unbuilt", ""
            else:
                state, why = run_tests(root, build_dir, tests, a.timeout)
            restore()
            m.update(state=state, why=why, seconds=round(time.time() - started))
            results.append(m)
            print(f"[{i}/{len(chosen)}] {state:8} {m['file']}:{m['line']}: {m['kind']}: {m['new'].strip() or '(deleted)'}  {why}", flush=True)
            if a.json:
                with open(a.json, "w") as f:
                    json.dump(results, f, indent=1)
    finally:
        restore()
    # Put the build back on the unmutated code.
    build(root, build_dir, targets, a.jobs)
    print("\nper file: killed/judged (unbuilt left out)")
    for path in originals:
        mine = [r for r in results if r["file"] == path]
        judged = [r for r in mine if r["state"] in ("killed", "survived")]
        killed = sum(r["state"] == "killed" for r in judged)
        share = f"{100.0 * killed / len(judged):.1f} %" if judged else "-"
        print(f"  {path}: {killed}/{len(judged)} ({share}), {len(mine) - len(judged)} unbuilt")
        for r in mine:
            if r["state"] == "survived":
                print(f"    survived {r['line']}: {r['kind']}: {r['new'].strip() or '(deleted) ' + r['old'].strip()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
