#!/usr/bin/env python3
"""Every fault of every corpus file: the plain check's verdict beside what --all-errors finds.

For every file of the corpus: the verdict of `extract` (its message, or "No error detected !")
and the number of faults `extract --all-errors --json -` reports; then the rules broken most
often across the corpus, with the number of files that break each. Prints Markdown tables.
Usage: scripts/allerrors-table.py [build dir] [number of rules]   (takes a few minutes)
"""
import collections
import csv
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "..", "shared", "corpus")
BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOP = int(sys.argv[2]) if len(sys.argv) > 2 else 10
MORVANE = os.path.join(ROOT, BUILD, "morvane")
TIMEOUT = 600
# Options some files need to be read at all, by file name.
EXTRA_OPTIONS = {"issue3371.pdf": ["xref-stream-default-zero"]}


def known(p):
    return p if p and p not in ("(unknown)", "(empty)") else ""


def options_text(row):
    user, owner = known(row["user_password"]), known(row["owner_password"])
    lines = []
    if user:
        lines.append("user-password=" + user)
    elif owner:
        lines.append("owner-password=" + owner)
    lines += EXTRA_OPTIONS.get(os.path.basename(row["path"]), [])
    return "".join(line + "\n" for line in lines)


def run(args):
    try:
        p = subprocess.run(args, capture_output=True, timeout=TIMEOUT)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")
    except subprocess.TimeoutExpired:
        return "timeout", "", ""


def cell(text, width=110):
    text = text.replace("|", "\\|")
    return text if len(text) <= width else text[: width - 3] + "..."


def main():
    with open(os.path.join(CORPUS, "INDEX.tsv"), newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    files_by_rule = collections.Counter()
    faults_by_rule = collections.Counter()
    print("| file | plain verdict | faults |")
    print("|---|---|---:|")
    totals = collections.Counter()
    with tempfile.TemporaryDirectory() as tmp:
        opts = os.path.join(tmp, "opts")
        for row in rows:
            path = os.path.join(CORPUS, row["path"])
            with open(opts, "w") as o:
                o.write(options_text(row))
            status, out, err = run([MORVANE, "extract", "--options", opts, path])
            if status == 0:
                verdict = "No error detected !"
            else:
                lines = [line for line in err.splitlines() if line]
                verdict = lines[-1] if lines else "status %s" % status
            a_status, a_out, _ = run(
                [MORVANE, "extract", "--all-errors", "--json", "-", "--options", opts, path])
            try:
                report = json.loads(a_out)
            except ValueError:
                print("| %s | %s | no report (status %s) |" % (row["path"], cell(verdict), a_status))
                continue
            count = report["error_count"]
            mark = "" if report["complete"] else " (incomplete)"
            print("| %s | %s | %d%s |" % (row["path"], cell(verdict), count, mark))
            totals["files"] += 1
            totals["failing"] += status != 0
            totals["faults"] += count
            for r in report["rules"]:
                files_by_rule[r["rule"]] += 1
                faults_by_rule[r["rule"]] += r["count"]
    print()
    print("%d files, %d failing, %d faults in all" %
          (totals["files"], totals["failing"], totals["faults"]))
    print()
    print("| rule | files | faults |")
    print("|---|---:|---:|")
    ranked = sorted(files_by_rule.items(), key=lambda kv: (-kv[1], -faults_by_rule[kv[0]], kv[0]))
    for rule, files in ranked[:TOP]:
        print("| %s | %d | %d |" % (cell(rule), files, faults_by_rule[rule]))


if __name__ == "__main__":
    main()
