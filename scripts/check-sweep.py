#!/usr/bin/env python3
"""Holds extract and stats against tools we did not write, over the whole corpus.

For every file: the exit status of `extract` and `stats` (0 or 2, nothing else), the verdict and
the first message; the object count of `stats` against the objects qpdf lists (--show-xref, in
use), its filter counts against the streams of qpdf --json, its producer, creator and dates
against pdfinfo. Prints the tallies, the most common messages and every disagreement.
Usage: scripts/check-sweep.py [build dir]   (run by hand; takes a few minutes)
"""
import collections
import csv
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "..", "shared", "corpus")
BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
MORVANE = os.path.join(ROOT, BUILD, "morvane")
TIMEOUT = 600


def run(args, timeout=TIMEOUT):
    try:
        p = subprocess.run(args, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")
    except subprocess.TimeoutExpired:
        return "timeout", "", ""


def known(p):
    return p if p and p not in ("(unknown)", "(empty)") else ""


def stats_fields(text):
    fields = {}
    filters = {}
    for line in text.splitlines():
        m = re.match(r"Filter : (.*) -> (\d+) times$", line)
        if m:
            filters[m.group(1)] = int(m.group(2))
            continue
        key, sep, value = line.partition(" : ")
        if sep:
            fields[key] = value
    return fields, filters


def literal(text):
    """The bytes of a string written in its text form, when it is a literal string."""
    if not (text.startswith("(") and text.endswith(")")):
        return None
    body = text[1:-1]
    out = ""
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            if m:
                out += chr(int(m.group(0), 8))
                i += 1 + len(m.group(0))
                continue
            out += {"n": "\n", "r": "\r", "t": "\t", "b": "\b", "f": "\f"}.get(n, n)
            i += 2
            continue
        out += c
        i += 1
    return out


def plain_ascii(text):
    return text is not None and all(32 <= ord(c) < 127 for c in text)


def qpdf_objects(path, password):
    pw = ["--password=" + password] if password else []
    status, out, _ = run(["qpdf"] + pw + ["--show-xref", path])
    if status not in (0, 3):
        return None
    return sum(1 for line in out.splitlines() if re.match(r"\d+/\d+: (uncompressed|compressed)", line))


def qpdf_filters(path, password):
    pw = ["--password=" + password] if password else []
    status, out, _ = run(["qpdf"] + pw + ["--json", "--json-key=qpdf", path])
    if status not in (0, 3):
        return None
    try:
        objects = json.loads(out)["qpdf"][1]
    except (ValueError, KeyError, IndexError):
        return None
    counts = collections.Counter()
    for key, value in objects.items():
        if not key.startswith("obj:") or not isinstance(value, dict) or "stream" not in value:
            continue
        f = value["stream"]["dict"].get("/Filter")
        if f is None or f == []:
            counts["Raw"] += 1
        elif isinstance(f, str):
            counts[f.lstrip("/")] += 1
        elif isinstance(f, list):
            for name in f:
                if isinstance(name, str):
                    counts[name.lstrip("/")] += 1
    return dict(counts)


def pdfinfo_fields(path, password):
    pw = ["-upw", password] if password else []
    status, out, _ = run(["pdfinfo", "-rawdates"] + pw + [path])
    if status != 0:
        return None
    fields = {}
    for line in out.splitlines():
        key, sep, value = line.partition(":")
        if sep:
            fields[key.strip()] = value.strip()
    return fields


def main():
    rows = list(csv.DictReader(open(os.path.join(CORPUS, "INDEX.tsv")), delimiter="\t"))
    verdicts = collections.Counter()
    messages = collections.Counter()
    statuses = collections.Counter()
    agree = collections.Counter()
    disagreements = []
    work = tempfile.mkdtemp()
    for row in rows:
        path = os.path.join(CORPUS, row["path"])
        user, owner = known(row["user_password"]), known(row["owner_password"])
        opts = os.path.join(work, "opts")
        with open(opts, "w") as f:
            if user:
                f.write("user-password=" + user + "\n")
            elif owner:
                f.write("owner-password=" + owner + "\n")
        password = user or owner
        status, out, err = run([MORVANE, "extract", "--options", opts, path])
        statuses[("extract", status)] += 1
        # The message that ended the run, after any warnings.
        lines = [l for l in err.splitlines() if not l.startswith("Warning")]
        first = lines[0] if lines else ""
        verdict = "pass" if status == 0 and out == "No error detected !\n" else "fail"
        verdicts[verdict] += 1
        if first:
            # Object numbers and offsets vary; the message's shape is what repeats.
            messages[re.sub(r"\d+", "N", first)[:110]] += 1
        print(f"{row['path']}\t{status}\t{first}", flush=True)

        status, out, err = run([MORVANE, "stats", "--options", opts, path])
        statuses[("stats", status)] += 1
        fields, filters = stats_fields(out)
        if "Object count" in fields:
            theirs = qpdf_objects(path, password)
            if theirs is not None:
                same = int(fields["Object count"]) == theirs
                agree[("object count", same)] += 1
                if not same:
                    disagreements.append((row["path"], "object count", fields["Object count"], theirs))
            theirs = qpdf_filters(path, password)
            if theirs is not None:
                same = filters == theirs
                agree[("filters", same)] += 1
                if not same:
                    disagreements.append((row["path"], "filters", filters, theirs))
        # Only files that read: the information strings come after reading.
        info = pdfinfo_fields(path, password) if "Object count" in fields or "Encrypted" in out else None
        if info is not None:
            labels = (("/Producer", "Producer"), ("/Creator", "Creator"),
                      ("/CreationDate", "CreationDate"), ("/ModDate", "ModDate"))
            for ours, theirs in labels:
                other = info.get(theirs)
                if ours in fields:
                    mine = literal(fields[ours])
                    # Only plain ASCII on both sides: the rest is text decoding, not reading.
                    if not (plain_ascii(mine) and plain_ascii(other)):
                        continue
                elif plain_ascii(other) and other:
                    mine = None
                else:
                    continue
                same = (mine or "").strip() == (other or "").strip()
                agree[(ours.lstrip("/").lower(), same)] += 1
                if not same:
                    disagreements.append((row["path"], ours, mine, other))
    print("\nstatuses:", dict(statuses))
    print("verdicts:", dict(verdicts))
    print("\nmost common first messages of extract:")
    for m, n in messages.most_common(10):
        print(f"  {n:4d}  {m}")
    print("\nagreement (field, same): count")
    for k in sorted(agree):
        print(f"  {k}: {agree[k]}")
    print("\ndisagreements:")
    for d in disagreements:
        print("  ", *d)


if __name__ == "__main__":
    main()
