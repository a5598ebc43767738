#!/usr/bin/python3
"""morvane-batch: checks many PDF files with `morvane extract` and `morvane stats`.

The files run on a Dask cluster: a local one of one worker process per core by default, or an
existing one (--scheduler). Every finished file becomes one JSON line of the results file at
once, so a run that stops for any reason is finished by running the same command again: files
already recorded (same path, same SHA-256) are skipped. Each morvane process runs under a wall
time and an address-space limit, so a hostile file costs at most its limits.
"""

import argparse
import base64
import collections
import concurrent.futures
import fcntl
import fnmatch
import hashlib
import html
import io
import json
import os
import re
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

# What a run keeps of morvane's output: its head and its tail (where the error comes, after any
# number of warnings); the middle is read and dropped, so a file that makes morvane print without
# end cannot fill a worker's memory.
OUTPUT_CAP = 1 << 20
OUTPUT_TAIL = 64 << 10
HASH_CHUNK = 1 << 20

# The format of the results file's lines; lines of another format are not resumed.
FORMAT = 3
# Warnings kept in a record, beside their count.
WARNINGS_KEPT = 5

DEFAULT_TIMEOUT = 300.0
DEFAULT_MAX_MEMORY = "2G"

# Only these results count as a finished check; anything else in a results file is ignored.
VERDICTS = ("ok", "error", "timeout", "memory", "crash", "failed", "invalid-report", "unreadable",
            "missing")

# What an allocation failure under RLIMIT_AS looks like: an uncaught std::bad_alloc (reported by
# morvane, or by the runtime's terminate handler) or the loader unable to map a library.
MEMORY_SIGNS = (b"bad_alloc", b"failed to map segment", b"Cannot allocate memory",
                b"cannot allocate memory", b"out of memory")


class UsageError(Exception):
    """A mistake in the command line or in a file it names: reported, nothing runs."""


class Interrupted(Exception):
    """SIGINT or SIGTERM: stop submitting, keep what is recorded."""


# --- one file, on a worker ------------------------------------------------------------------


def sha256_of(path):
    """Returns (size, hex digest) of the file's bytes."""
    digest = hashlib.sha256()
    size = 0
    with open(path, "rb") as f:
        while True:
            chunk = f.read(HASH_CHUNK)
            if not chunk:
                break
            digest.update(chunk)
            size += len(chunk)
    return size, digest.hexdigest()


# The limits are set by a shell that then becomes morvane: Python's preexec_fn would force a
# full fork of the worker (slow, and unsafe in a threaded process), where a plain spawn is cheap.
LIMIT_FAILED = 125


class SetupError(Exception):
    """morvane could not be started at all: no file can be checked, so the run stops."""


def child_environment():
    """This process's environment without what a Dask nanny set for its Python worker.

    A nanny makes glibc give memory back at every 64 KiB freed (MALLOC_TRIM_THRESHOLD_), which
    is right for a long-lived worker and makes morvane's many small allocations slow (half as
    long again on a large manual). The user's own settings, GLIBC_TUNABLES among them, are kept
    as they are.
    """
    env = dict(os.environ)
    if "dask" in sys.modules:
        tuned = sys.modules["dask"].config.get("distributed.nanny.pre-spawn-environ", {})
        for key, value in (tuned or {}).items():
            if env.get(key) == str(value):
                del env[key]
    return env


def run_limited(argv, timeout, max_memory):
    """Runs argv in its own process group under the limits.

    Returns a dict: status (exit code, or minus the signal number), timed_out, wall (seconds),
    max_rss_kb (peak resident memory of the process), stdout and stderr (bytes, capped).
    """
    # No core files either: a crash must not fill the disk.
    memory = f"ulimit -v {max(1, max_memory // 1024)} && " if max_memory else ""
    script = f"{{ ulimit -c 0 && {memory}:; }} || exit {LIMIT_FAILED}; exec \"$0\" \"$@\""
    start = time.monotonic()
    deadline = start + timeout if timeout else None
    proc = subprocess.Popen(["/bin/sh", "-c", script, *argv], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True, close_fds=True, env=child_environment())
    pidfd = os.pidfd_open(proc.pid)
    stdout, stderr = _Capped(), _Capped()
    out = {proc.stdout.fileno(): stdout, proc.stderr.fileno(): stderr}
    timed_out = False
    usage = None
    try:
        with selectors.DefaultSelector() as sel:
            sel.register(proc.stdout, selectors.EVENT_READ)
            sel.register(proc.stderr, selectors.EVENT_READ)
            # Readable once the process has ended: waiting on it needs no polling.
            sel.register(pidfd, selectors.EVENT_READ)
            while sel.get_map():
                remaining = None if deadline is None else deadline - time.monotonic()
                if remaining is not None and remaining <= 0:
                    timed_out = True
                    break
                for key, _ in sel.select(remaining):
                    if key.fd == pidfd:
                        sel.unregister(pidfd)
                        continue
                    chunk = os.read(key.fd, 65536)
                    if not chunk:
                        sel.unregister(key.fileobj)
                        continue
                    out[key.fd].add(chunk)
    finally:
        if timed_out or sys.exc_info()[0] is not None:
            # Over time, or interrupted: the whole group goes, then the leader is reaped.
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        _, status, usage = os.wait4(proc.pid, 0)
        # Reaped here with its resource usage; Popen must not wait for it again.
        proc.returncode = os.waitstatus_to_exitcode(status)
        os.close(pidfd)
        proc.stdout.close()
        proc.stderr.close()
    if proc.returncode == LIMIT_FAILED and not timed_out:
        raise SetupError(f"cannot set the limits: {first_line(stderr.kept())}")
    if proc.returncode == 127 and not timed_out:
        raise SetupError(f"cannot run {argv[0]}: {first_line(stderr.kept())}")
    return {
        "status": proc.returncode,
        "timed_out": timed_out,
        "wall": round(time.monotonic() - start, 3),
        "max_rss_kb": usage.ru_maxrss,
        "stdout": stdout.kept(),
        "stderr": stderr.kept(),
        "output_cut": stdout.cut or stderr.cut,
    }


class _Capped:
    """One output stream of a run: its first OUTPUT_CAP bytes and its last OUTPUT_TAIL."""

    def __init__(self):
        self.head = bytearray()
        self.tail = bytearray()
        self.cut = False

    def add(self, chunk):
        room = OUTPUT_CAP - len(self.head)
        if room > 0:
            self.head += chunk[:room]
            chunk = chunk[room:]
        if chunk:
            self.tail += chunk
            if len(self.tail) > OUTPUT_TAIL:
                self.cut = True
                del self.tail[:len(self.tail) - OUTPUT_TAIL]

    def kept(self):
        """The output, whole lines only where its middle was dropped."""
        if not self.cut:
            return bytes(self.head + self.tail)
        end = self.head.rfind(b"\n")
        # One line longer than the head keeps its start, as a line of its own.
        head = self.head[:end + 1] if end >= 0 else self.head + b"\n"
        start = self.tail.find(b"\n")
        return bytes(head + (self.tail[start + 1:] if start >= 0 else b""))


def verdict_of(run, max_memory):
    if run["timed_out"]:
        return "timeout"
    status = run["status"]
    if status == 0:
        return "ok"
    if status == 2:
        return "error"
    if max_memory and any(sign in run["stderr"] for sign in MEMORY_SIGNS):
        return "memory"
    # Killed by a signal, or an internal failure reported as an uncaught exception.
    if status < 0 or status == 3:
        return "crash"
    return "failed"


def first_line(data):
    text = data.decode("utf-8", "replace")
    for line in text.splitlines():
        if line.strip():
            return line.rstrip()
    return ""


# --- what morvane said -----------------------------------------------------------------------
#
# Each run writes morvane's JSON report (format 1, doc/report-json.md) to a file of its own;
# read_report checks its layout and takes from it what a record keeps. A run that ended with no
# report (a crash, a limit) is read from its standard error instead, as far as it says anything.

# The layout of morvane's JSON report that this runner reads.
REPORT_FORMAT = 1
# A report is read whole: a larger one is refused rather than let fill a worker's memory. The
# check stops after MAX_ERRORS faults, which keeps a report of ordinary faults far below that.
REPORT_CAP = 32 << 20
MAX_ERRORS = 10000
# What a record keeps of the faults: the first ones, and the count of each rule. A message
# quotes names and values of the file, as long as the file makes them: a longer text is cut.
FAULTS_KEPT = 20
RULES_KEPT = 100
TEXT_KEPT = 2000

# The statistics, in the order and with the names of the JSON report.
STATS_KEYS = ("pdf", "version", "encrypted", "updates", "has_object_streams", "has_free_objects",
              "object_count", "filters", "known_type_count", "known_type_rate",
              "types_incomplete", "graph_ok", "content_streams_ok", "producer", "creator",
              "creation_date", "mod_date", "encrypt_v", "encrypt_r", "encrypt_u", "encrypt_o",
              "document_id", "user_password_valid", "owner_password_valid", "no_error_found")

WARNING = "Warning : "


def morvane_text(data):
    """morvane's bytes as text, one code point per byte, as its JSON report gives them."""
    return data.decode("latin-1")


def split_messages(text):
    """(error lines, warning lines) of a run's standard error, in order.

    Every line that is not a warning is an error: morvane's own messages, and whatever a crash
    printed. Indented lines are details of the line before, not messages of their own.
    """
    errors, warnings = [], []
    for line in text.split("\n"):
        if not line.strip() or line[0] in " \t":
            continue
        (warnings if line.startswith(WARNING) else errors).append(line)
    return errors, warnings


def _count(value):
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def _list_of(value, test):
    return isinstance(value, list) and all(test(v) for v in value)


# The keys a report must have, each with the test of its value.
_REPORT_LAYOUT = {
    "verdict": lambda v: v in ("pass", "fail"),
    "complete": lambda v: isinstance(v, bool),
    "stop_reason": lambda v: v is None or isinstance(v, str),
    "error_count": _count,
    "errors": lambda v: _list_of(v, lambda e: isinstance(e, dict) and isinstance(
        e.get("text"), str)),
    "rules": lambda v: _list_of(v, lambda r: isinstance(r, dict) and isinstance(
        r.get("rule"), str) and _count(r.get("count"))),
    "warning_count": _count,
    "warnings": lambda v: _list_of(v, lambda w: isinstance(w, str)),
}


def load_report(path, command, status):
    """morvane's JSON report of one run, as (document, None), or (None, what is wrong with it).

    The report must have the layout this runner reads and agree with the run's exit status.
    """
    try:
        with open(path, "rb") as f:
            if os.fstat(f.fileno()).st_size > REPORT_CAP:
                return None, f"is larger than {REPORT_CAP >> 20} MiB"
            data = f.read()
    except FileNotFoundError:
        return None, "is missing"
    except OSError as e:
        return None, f"cannot be read: {e.strerror}"
    try:
        doc = json.loads(data)
    except (ValueError, RecursionError) as e:
        # ValueError covers bytes that are not UTF-8; RecursionError, nesting without end.
        return None, f"is not valid JSON ({e})"
    if not isinstance(doc, dict) or doc.get("format") != REPORT_FORMAT:
        shown_format = doc.get("format") if isinstance(doc, dict) else None
        return None, (f"is not of format {REPORT_FORMAT} (format {json.dumps(shown_format)})")
    wrong = [k for k, test in _REPORT_LAYOUT.items() if k not in doc or not test(doc[k])]
    if doc.get("command") != command:
        wrong.insert(0, "command")
    if command == "stats" and not (isinstance(doc.get("stats"), dict)
                                   and all(k in doc["stats"] for k in STATS_KEYS)):
        wrong.append("stats")
    if wrong:
        return None, f"has unexpected values under {', '.join(wrong)}"
    if doc["error_count"] != len(doc["errors"]):
        return None, f"counts {doc['error_count']} errors but lists {len(doc['errors'])}"
    if (doc["verdict"] == "pass") != (status == 0):
        return None, f"says {doc['verdict']} but morvane exited with status {status}"
    return doc, None


def read_report(command, run, report_path):
    """What one run of `morvane extract` or `morvane stats` said, as a dict.

    errors (the error lines, in order), warning_count, warnings (the first WARNINGS_KEPT warning
    lines), report_error (why the JSON report could not be used, or None) and, from a report:
    error_count, rules (rule -> count, most frequent first), complete, stop_reason and, for
    stats, stats (the statistics, under STATS_KEYS). A run that ended with status 0 or 2 must
    have left a report; any other run is read from its standard error.
    """
    doc, why = None, None
    if not run["timed_out"] and run["status"] in (0, 2):
        doc, why = load_report(report_path, command, run["status"])
    report = {"report_error": None if why is None else f"the JSON report of morvane {command} "
              f"{why}"}
    if doc is None:
        errors, warnings = split_messages(morvane_text(run["stderr"]))
        report.update(errors=errors, warning_count=len(warnings),
                      warnings=warnings[:WARNINGS_KEPT], error_count=None, rules=None,
                      complete=None, stop_reason=None)
        if command == "stats":
            report["stats"] = None
        return report
    report.update(errors=[e["text"] for e in doc["errors"]], warning_count=doc["warning_count"],
                  warnings=doc["warnings"][:WARNINGS_KEPT], error_count=doc["error_count"],
                  rules={r["rule"]: r["count"] for r in doc["rules"]},
                  complete=doc["complete"], stop_reason=doc["stop_reason"])
    if command == "stats":
        report["stats"] = {k: doc["stats"][k] for k in STATS_KEYS}
    return report


def _cut(text):
    return text if len(text) <= TEXT_KEPT else text[:TEXT_KEPT - 3] + "..."


def fault_fields(report):
    """The faults of an extract run as a record keeps them; None where it left no report."""
    if report["error_count"] is None:
        return dict.fromkeys(("fault_count", "faults", "faults_dropped", "rules",
                              "check_complete", "stop_reason"))
    faults = [_cut(text) for text in report["errors"][:FAULTS_KEPT]]
    rules = collections.Counter()
    for rule, count in list(report["rules"].items())[:RULES_KEPT]:
        rules[_cut(rule)] += count
    fields = {"fault_count": report["error_count"], "faults": faults,
              "faults_dropped": report["error_count"] - len(faults), "rules": dict(rules)}
    if len(report["rules"]) > RULES_KEPT:
        fields["rules_dropped"] = len(report["rules"]) - RULES_KEPT
    fields.update(check_complete=report["complete"], stop_reason=report["stop_reason"])
    return fields


def _run_record(run, verdict, report):
    record = {
        "status": run["status"],
        "verdict": verdict,
        "message": report["errors"][0] if report["errors"] else None,
        "wall": run["wall"],
        "max_rss_kb": run["max_rss_kb"],
    }
    if verdict == "timeout":
        record["limit"] = "timeout"
    elif verdict == "memory":
        record["limit"] = "max-memory"
    elif verdict == "invalid-report":
        record["message"] = report["report_error"]
    if run["output_cut"]:
        record["output_cut"] = True
    return record


def _write_private(directory, name, text):
    path = os.path.join(directory, name)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def check_file(path, morvane, options_text, timeout, max_memory):
    """Checks one file; returns its record (a dict). Runs on a Dask worker."""
    # A worker's own threads hold the interpreter lock for up to the switch interval (5 ms) each
    # time this thread wakes from waiting on morvane: a shorter one saves that on every run.
    if sys.getswitchinterval() > 0.0005:
        sys.setswitchinterval(0.0005)
    record = {"format": FORMAT, "path": path}
    try:
        record["size"], record["sha256"] = sha256_of(path)
    except OSError as e:
        record.update(size=None, sha256=None, verdict="unreadable",
                      message=os.strerror(e.errno) if e.errno else str(e))
        return record
    record["limits"] = {"timeout": timeout or None, "max_memory": max_memory or None}
    # Mode 0700: the options file in it may hold a password.
    private = tempfile.mkdtemp(prefix="morvane-batch-")
    try:
        options = []
        if options_text is not None:
            options = ["--options", _write_private(private, "options", options_text)]
        extract_report = os.path.join(private, "extract.json")
        extract = run_limited([morvane, "extract", *options, "--all-errors", "--max-errors",
                               str(MAX_ERRORS), "--json", extract_report, path], timeout,
                              max_memory)
        report = read_report("extract", extract, extract_report)
        verdict = "invalid-report" if report["report_error"] else verdict_of(extract, max_memory)
        record["verdict"] = verdict
        record["extract"] = _run_record(extract, verdict, report)
        # The file's first error: the warnings before it are kept apart.
        record["message"] = record["extract"]["message"]
        record["warning_count"] = report["warning_count"]
        record["warnings"] = report["warnings"]
        record.update(fault_fields(report))
        if verdict == "timeout":
            # A second timeout would only double what the file costs.
            record["stats"] = {"verdict": "not-run"}
            record["statistics"] = None
            return record
        stats_report = os.path.join(private, "stats.json")
        stats = run_limited([morvane, "stats", *options, "--json", stats_report, path], timeout,
                            max_memory)
        report = read_report("stats", stats, stats_report)
        stats_verdict = ("invalid-report" if report["report_error"]
                         else verdict_of(stats, max_memory))
        record["stats"] = _run_record(stats, stats_verdict, report)
        record["statistics"] = report["stats"]
        if verdict in ("ok", "error") and stats_verdict in ("timeout", "memory", "crash",
                                                            "failed", "invalid-report"):
            record["verdict"] = stats_verdict
            record["message"] = record["stats"]["message"]
        return record
    finally:
        shutil.rmtree(private, ignore_errors=True)


def check_files(batch):
    """Checks a few files in one Dask task, in order; returns their records."""
    return [check_file(*args) for args in batch]


# --- the results file -----------------------------------------------------------------------


class Results:
    """The JSON-lines results file: read at start, appended to one whole line at a time."""

    def __init__(self, path):
        self.path = path
        self.fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_APPEND | os.O_CLOEXEC, 0o644)
        try:
            fcntl.flock(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            os.close(self.fd)
            raise UsageError(f"{path}: another morvane-batch is writing to it")
        self.latest = {}  # path -> record, the last one recorded for the path
        self.keys = set()  # (path, sha256) of every record
        self.ignored = 0
        self.earlier = 0  # lines of an earlier format: not resumed
        self._load()
        self.last_sync = time.monotonic()

    def _load(self):
        with os.fdopen(os.dup(self.fd), "rb") as f:
            f.seek(0)
            offset = 0
            for line in f:
                if not line.endswith(b"\n"):
                    # The tail of a write that a crash or a full disk cut short: dropped, so
                    # the next line starts on a line of its own.
                    os.ftruncate(self.fd, offset)
                    self.ignored += 1
                    break
                offset += len(line)
                record = self._parse(line)
                if record is None:
                    self.ignored += 1
                    continue
                if record.get("format") != FORMAT:
                    # Its message may be a warning, its statistics are under other names, or
                    # it lacks the file's faults: the file is checked again rather than
                    # reported from it.
                    self.earlier += 1
                    continue
                self.latest[record["path"]] = record
                self.keys.add((record["path"], record.get("sha256")))

    @staticmethod
    def _parse(line):
        try:
            record = json.loads(line)
        except ValueError:
            return None
        if (not isinstance(record, dict) or not isinstance(record.get("path"), str)
                or record.get("verdict") not in VERDICTS):
            return None
        return record

    def append(self, record):
        try:
            data = (json.dumps(record, ensure_ascii=False, separators=(",", ":")) +
                    "\n").encode()
        except UnicodeEncodeError:
            # A file name that is not UTF-8 (its bytes decoded as lone surrogates): escaped,
            # so that the line is UTF-8 and reads back as the same name.
            data = (json.dumps(record, separators=(",", ":")) + "\n").encode()
        before = os.lseek(self.fd, 0, os.SEEK_END)
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(self.fd, view):]
        except OSError:
            # A full disk: take the partial line back, so the file holds whole lines only.
            try:
                os.ftruncate(self.fd, before)
            except OSError:
                pass
            raise
        self.latest[record["path"]] = record
        self.keys.add((record["path"], record.get("sha256")))
        now = time.monotonic()
        if now - self.last_sync >= 1.0:
            os.fsync(self.fd)
            self.last_sync = now

    def close(self):
        try:
            os.fsync(self.fd)
        finally:
            os.close(self.fd)


# --- choosing the files ---------------------------------------------------------------------


def walk(directory, pattern):
    found = []
    pattern = pattern.lower()
    for root, dirs, files in os.walk(directory):
        dirs.sort()
        for name in sorted(files):
            if fnmatch.fnmatchcase(name.lower(), pattern):
                found.append(os.path.join(root, name))
    return found


def collect(paths, lists, pattern):
    """(absolute paths of the files to check, in order, each once; those of the command line
    that do not exist).

    A directory is walked for names matching the pattern (letter case ignored). A path in a list
    file is checked as a file even when it is gone: its line then says so.
    """
    chosen = []
    missing = []
    for p in paths:
        if os.path.isdir(p):
            chosen.extend(walk(p, pattern))
        elif os.path.exists(p):
            chosen.append(p)
        else:
            missing.append(os.path.abspath(p))
    for list_file in lists:
        try:
            f = sys.stdin if list_file == "-" else open(list_file, encoding="utf-8")
        except OSError as e:
            raise UsageError(f"{list_file}: {e.strerror}")
        with f:
            for line in f:
                line = line.rstrip("\n")
                if not line.strip():
                    continue
                chosen.extend(walk(line, pattern) if os.path.isdir(line) else [line])
    seen = set()
    unique = []
    for p in chosen:
        p = os.path.abspath(p)
        if p not in seen:
            seen.add(p)
            unique.append(p)
    return unique, [p for p in dict.fromkeys(missing) if p not in seen]


def read_passwords(path):
    """file name or path -> (user password, owner password), from a TSV file.

    Columns: file, user password, owner password (optional); further columns are ignored. "(empty)"
    stands for the empty password, "(unknown)" or an empty field for none. Lines starting with "#"
    are comments.
    """
    table = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\r\n")
                if not line or line.startswith("#"):
                    continue
                cols = line.split("\t")
                if len(cols) < 2:
                    raise UsageError(f"{path}: a line has no tab: the columns are file, user "
                                     "password, owner password")

                def value(i):
                    if i >= len(cols) or cols[i] in ("", "(unknown)"):
                        return None
                    return "" if cols[i] == "(empty)" else cols[i]

                table[cols[0]] = (value(1), value(2))
    except OSError as e:
        raise UsageError(f"{path}: {e.strerror}")
    return table


def options_for(path, base_options, passwords):
    """The text of the options file for one file, or None when it needs none."""
    entry = passwords.get(path) or passwords.get(os.path.basename(path))
    if entry is None or entry == (None, None):
        return base_options
    text = base_options or ""
    if text and not text.endswith("\n"):
        text += "\n"
    user, owner = entry
    # Written after the common options: the last password line is the one that counts.
    if user is not None:
        text += f"user-password={user}\n"
    if owner is not None:
        text += f"owner-password={owner}\n"
    return text


def parse_size(text):
    m = re.fullmatch(r"\s*([0-9]+(?:\.[0-9]+)?)\s*([kKmMgGtT]?)i?[bB]?\s*", text)
    if not m:
        raise argparse.ArgumentTypeError(f"not a size: {text!r} (say 512M, 2G, or 0 for none)")
    scale = {"": 1, "k": 1 << 10, "m": 1 << 20, "g": 1 << 30, "t": 1 << 40}[m.group(2).lower()]
    return int(float(m.group(1)) * scale)


def parse_seconds(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number of seconds: {text!r}")
    if value < 0 or value != value:
        raise argparse.ArgumentTypeError(f"not a number of seconds: {text!r}")
    return value


def default_morvane():
    here = os.path.dirname(os.path.realpath(__file__))
    beside = os.path.join(here, "morvane")
    if os.access(beside, os.X_OK):
        return beside
    return shutil.which("morvane") or "morvane"


# --- the progress bar -----------------------------------------------------------------------


def clock(seconds):
    seconds = int(seconds + 0.5)
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


class Progress:
    def __init__(self, total, enabled):
        self.total = total
        self.done = 0
        self.enabled = enabled and total > 0
        self.start = time.monotonic()
        self.shown = 0.0

    def step(self):
        self.done += 1
        now = time.monotonic()
        if self.enabled and (now - self.shown >= 0.1 or self.done == self.total):
            self.shown = now
            self.draw(now)

    def draw(self, now):
        elapsed = max(now - self.start, 1e-9)
        rate = self.done / elapsed
        left = (self.total - self.done) / rate if rate > 0 else 0
        width = 30
        full = width * self.done // self.total
        bar = "#" * full + "." * (width - full)
        sys.stderr.write(f"\r[{bar}] {self.done}/{self.total} files  {rate:.1f} files/s  "
                         f"{clock(left)} left ")
        sys.stderr.flush()

    def close(self):
        if self.enabled and self.done:
            sys.stderr.write("\n")
            sys.stderr.flush()


# --- engines --------------------------------------------------------------------------------


def run_serial(jobs, record, progress):
    """One file after the other in this process: no Dask (the baseline of the benchmark)."""
    for args in jobs:
        record(check_file(*args))
        progress.step()
    return []


def run_dask(jobs, record, progress, scheduler, workers):
    """Runs the jobs on Dask; returns the paths that Dask gave up on (their workers died)."""
    import logging

    import dask
    from distributed import Client, LocalCluster, as_completed
    from distributed.scheduler import KilledWorker

    if __name__ != "__main__":
        # Workers need not have this module: the task goes with its code.
        import cloudpickle
        cloudpickle.register_pickle_by_value(sys.modules[__name__])

    cluster = None
    lost = []
    if scheduler:
        client = Client(scheduler, timeout="30s")
    else:
        # No dashboard, so no use for the statistical profiler, which would wake every 10 ms
        # on each worker and take the interpreter lock from the thread that waits on morvane.
        with dask.config.set({"distributed.worker.profile.enabled": False}):
            cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                   dashboard_address=None, silence_logs=logging.ERROR)
        client = Client(cluster)
    progress.start = time.monotonic()
    futures = {}
    try:
        threads = sum(client.nthreads().values()) or 1
        window = max(8, 4 * threads)
        # Most files take morvane a few milliseconds, less than Dask spends on a task: tasks of
        # a few files each spread that cost, while leaving enough tasks to keep every worker busy
        # until the end.
        size = max(1, min(8, len(jobs) // (4 * window)))
        pending = iter([jobs[i:i + size] for i in range(0, len(jobs), size)])
        queue = as_completed()

        def submit_some():
            for batch in pending:
                fut = client.submit(check_files, batch, pure=False)
                futures[fut.key] = (fut, [args[0] for args in batch])
                queue.add(fut)
                if len(futures) >= window:
                    break

        submit_some()
        for fut in queue:
            _, paths = futures.pop(fut.key)
            if fut.status == "error":
                exc = fut.exception()
                if isinstance(exc, KilledWorker):
                    lost.extend(paths)
                else:
                    raise RuntimeError(f"{paths[0]}: {type(exc).__name__}: {exc}")
            else:
                for done in fut.result():
                    record(done)
                    progress.step()
            fut.release()
            submit_some()
    finally:
        for fut, _ in futures.values():
            fut.cancel()
        client.close()
        if cluster is not None:
            cluster.close()
    return lost


# --- summary --------------------------------------------------------------------------------

LOCATION = re.compile(r"\b(object|stream|offset|line) [0-9]+( \[0x[0-9a-fA-F]+\])?")


# Characters that would act on a terminal or mislead a reader: C0 and C1 controls, DEL, and the
# bytes of a file name that is not UTF-8.
_INVISIBLE = re.compile("[\x00-\x1f\x7f-\x9f\ud800-\udfff]")


def visible(text):
    """The text with every invisible character written as an escape."""
    def escape(m):
        code = ord(m.group())
        if 0xDC80 <= code <= 0xDCFF:
            return f"\\x{code - 0xDC00:02x}"
        return f"\\x{code:02x}" if code < 0x100 else f"\\u{code:04x}"
    return _INVISIBLE.sub(escape, text)


def shown(message):
    """A message of morvane (one code point per byte) as a reader sees it: UTF-8 where its bytes
    are, escapes elsewhere."""
    try:
        return visible(message.encode("latin-1").decode("utf-8", "surrogateescape"))
    except UnicodeEncodeError:
        return visible(message)


def message_kind(message):
    """The message with its locations masked, so that one kind of fault counts once."""
    return LOCATION.sub(lambda m: m.group(1) + " N", message)


def wall_of(record):
    return sum(record.get(run, {}).get("wall") or 0 for run in ("extract", "stats"))


def by_kind(pairs):
    """[(kind, [path, ...])], most files first, from (path, message) pairs."""
    kinds = collections.defaultdict(list)
    for path, message in pairs:
        kinds[message_kind(message)].append(path)
    return sorted(kinds.items(), key=lambda kv: (-len(kv[1]), kv[0]))


def by_rule(records):
    """[(rule, [path, ...], faults)] of the rules the files broke, most files first."""
    paths = collections.defaultdict(list)
    faults = collections.Counter()
    for r in records:
        rules = r.get("rules")
        for rule, count in rules.items() if isinstance(rules, dict) else ():
            paths[rule].append(r["path"])
            faults[rule] += count if _count(count) else 0
    return sorted(((rule, p, faults[rule]) for rule, p in paths.items()),
                  key=lambda t: (-len(t[1]), -t[2], t[0]))


def summarise(records, top):
    """verdicts (a Counter), errors (the first errors of the files that did not pass, by kind),
    warnings (the kept warnings, by kind, each kind once a file), rules (the rules broken, by
    the files that broke them), slowest files."""
    verdicts = collections.Counter(r["verdict"] for r in records)
    errors = by_kind((r["path"], r.get("message") or f"({r['verdict']})")
                     for r in records if r["verdict"] != "ok")
    warnings = by_kind((r["path"], w) for r in records
                       for w in dict.fromkeys(message_kind(w) for w in r.get("warnings") or ()))
    rules = by_rule(records)
    slowest = sorted(records, key=lambda r: (-wall_of(r), r["path"]))[:top]
    return verdicts, errors, warnings, rules, slowest


def _files(n):
    return f"{n} file{'s' if n != 1 else ''}"


def summary_text(records, top, elapsed, startup, ran, skipped, lost, missing):
    verdicts, errors, warnings, rules, slowest = summarise(records, top)
    out = io.StringIO()
    rate = f", {ran / elapsed:.2f} files/s" if ran and elapsed > 0 else ""
    out.write(f"{len(records)} files recorded: {ran} checked now in {elapsed:.1f} s{rate}, "
              f"{skipped} recorded before\n")
    if startup >= 0.05:
        rate = f", {ran / (elapsed - startup):.2f} files/s" if elapsed > startup else ""
        out.write(f"  ({startup:.1f} s of it starting the engine; the checks alone took "
                  f"{elapsed - startup:.1f} s{rate})\n")
    if missing:
        out.write(f"{len(missing)} of the paths given do not exist:\n")
        for p in missing:
            out.write(f"  {visible(p)}\n")
    if lost:
        out.write(f"{len(lost)} files not recorded (their workers kept dying):\n")
        for p in lost:
            out.write(f"  {visible(p)}\n")
    out.write("\nVerdicts:\n")
    for v in VERDICTS:
        if verdicts[v]:
            out.write(f"  {v:<11}{verdicts[v]:>8}\n")
    failing = len(records) - verdicts["ok"]
    if errors:
        out.write(f"\nMost common first errors, of {_files(failing)} that did not pass "
                  f"(top {top}):\n")
        for kind, paths in errors[:top]:
            out.write(f"  {len(paths):>7}  {shown(kind)}\n")
    else:
        out.write("\nNo file failed.\n")
    if rules:
        faulty = sum(1 for r in records if r.get("fault_count"))
        out.write(f"\nRules broken most often, of {_files(faulty)} with faults (top {top}):\n"
                  f"  {'files':>7}  {'faults':>7}  rule\n")
        for rule, paths, faults in rules[:top]:
            out.write(f"  {len(paths):>7}  {faults:>7}  {shown(rule)}\n")
    if warnings:
        warned = sum(1 for r in records if r.get("warning_count"))
        out.write(f"\nMost common warnings, of {_files(warned)} with warnings (top {top}):\n")
        for kind, paths in warnings[:top]:
            out.write(f"  {len(paths):>7}  {shown(kind)}\n")
    out.write("\nSlowest files (extract + stats):\n")
    for r in slowest:
        out.write(f"  {wall_of(r):>8.2f} s  {r['verdict']:<10} {visible(r['path'])}\n")
    return out.getvalue()


def chart_label(kind):
    label = shown(kind)
    label = label if len(label) <= 70 else label[:67] + "..."
    # A dollar sign would start mathematical text, which a message must never be read as.
    return label.replace("$", r"\$")


def chart_png(errors, top):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot, ticker

    shown_errors = errors[:top][::-1]
    labels = [chart_label(k) for k, _ in shown_errors]
    counts = [len(p) for _, p in shown_errors]
    fig, ax = pyplot.subplots(figsize=(11, 0.45 * len(shown_errors) + 1.2), dpi=96)
    bars = ax.barh(range(len(shown_errors)), counts, color="#4878a8")
    ax.set_yticks(range(len(shown_errors)), labels, fontsize=8)
    ax.bar_label(bars, padding=3, fontsize=8)
    ax.set_xlabel("files")
    ax.xaxis.set_major_locator(ticker.MaxNLocator(integer=True))
    ax.spines[["top", "right"]].set_visible(False)
    fig.tight_layout()
    buf = io.BytesIO()
    fig.savefig(buf, format="png")
    pyplot.close(fig)
    return buf.getvalue()


def file_link(path):
    url = urllib.parse.quote(os.fsencode(path))
    return f'<a href="file://{html.escape(url)}">{html.escape(visible(path))}</a>'


def _kind_rows(kinds, anchor, faults=None):
    """Table rows: files, (faults,) the message or rule, and the list of the files."""
    e = html.escape
    rows = []
    for i, (kind, paths) in enumerate(kinds):
        items = "".join(f"<li>{file_link(p)}</li>" for p in sorted(paths))
        count = "" if faults is None else f"<td class=\"n\">{faults[i]}</td>"
        rows.append(f"<tr id=\"{anchor}{i}\"><td class=\"n\">{len(paths)}</td>{count}<td><code>"
                    f"{e(shown(kind))}</code></td><td><details><summary>{_files(len(paths))}"
                    f"</summary><ul>{items}</ul></details></td></tr>")
    return rows


def write_html(target, records, top, title_note):
    verdicts, errors, warnings, rules, slowest = summarise(records, top)
    e = html.escape
    parts = [
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">",
        "<title>morvane-batch report</title>",
        "<style>body{font-family:sans-serif;margin:2em;color:#222}"
        "table{border-collapse:collapse;margin:1em 0}"
        "td,th{border:1px solid #ccc;padding:3px 8px;text-align:left;vertical-align:top}"
        "td.n{text-align:right}code{font-size:90%}"
        "details ul{margin:.3em 0;padding-left:1.2em}summary{white-space:nowrap}"
        "</style></head><body>",
        "<h1>morvane-batch report</h1>",
        f"<p>{e(title_note)}</p>",
        "<h2>Verdicts</h2><table><tr><th>verdict</th><th>files</th></tr>",
    ]
    for v in VERDICTS:
        if verdicts[v]:
            parts.append(f"<tr><td>{v}</td><td class=\"n\">{verdicts[v]}</td></tr>")
    parts.append("</table>")
    if errors:
        png = base64.b64encode(chart_png(errors, top)).decode()
        parts.append("<h2>Most common first errors</h2>"
                     "<img alt=\"bar chart of the most common first errors of the files that "
                     f"did not pass\" src=\"data:image/png;base64,{png}\">")
        parts.append("<h2>First errors and their files</h2>"
                     "<table><tr><th>files</th><th>first error</th><th>which</th></tr>")
        parts.extend(_kind_rows(errors, "m"))
        parts.append("</table>")
    else:
        parts.append("<p>No file failed.</p>")
    if rules:
        png = base64.b64encode(chart_png([(r, p) for r, p, _ in rules], top)).decode()
        parts.append("<h2>Rules broken most often</h2>"
                     "<img alt=\"bar chart of the rules broken by the most files\" "
                     f"src=\"data:image/png;base64,{png}\">")
        parts.append("<h2>Rules and their files</h2><table><tr><th>files</th><th>faults</th>"
                     "<th>rule</th><th>which</th></tr>")
        parts.extend(_kind_rows([(r, p) for r, p, _ in rules], "r", [n for _, _, n in rules]))
        parts.append("</table>")
    if warnings:
        parts.append("<h2>Warnings and their files</h2>"
                     "<table><tr><th>files</th><th>warning</th><th>which</th></tr>")
        parts.extend(_kind_rows(warnings, "w"))
        parts.append("</table>")
    parts.append("<h2>Slowest files</h2>"
                 "<table><tr><th>seconds</th><th>verdict</th><th>file</th></tr>")
    for r in slowest:
        parts.append(f"<tr><td class=\"n\">{wall_of(r):.2f}</td><td>{e(r['verdict'])}</td>"
                     f"<td>{file_link(r['path'])}</td></tr>")
    parts.append("</table></body></html>\n")
    tmp = target + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(parts))
    os.replace(tmp, target)


# --- the command ----------------------------------------------------------------------------


def arguments(argv):
    p = argparse.ArgumentParser(
        prog="morvane-batch",
        description="Check many PDF files with morvane extract and morvane stats, on a local "
        "or a remote Dask cluster, one JSON line per file in the results file. Run the same "
        "command again to finish an interrupted run: recorded files are skipped.")
    p.add_argument("paths", nargs="*", metavar="PATH",
                   help="a file, or a directory searched recursively for --pattern")
    p.add_argument("-o", "--results", required=True, metavar="FILE",
                   help="the JSON-lines results file, created or appended to")
    p.add_argument("-l", "--list", action="append", default=[], metavar="FILE",
                   help="a file naming one path per line (- for standard input)")
    p.add_argument("--pattern", default="*.pdf",
                   help="file names to take from directories, letter case ignored "
                   "(default: %(default)s)")
    p.add_argument("--options", metavar="FILE", help="morvane options file for every run")
    p.add_argument("--passwords", metavar="FILE",
                   help="TSV file: file name or path, user password, owner password")
    p.add_argument("--timeout", type=parse_seconds, default=DEFAULT_TIMEOUT, metavar="SECONDS",
                   help="wall time limit of each morvane run, 0 for none (default: %(default)s)")
    p.add_argument("--max-memory", type=parse_size, default=parse_size(DEFAULT_MAX_MEMORY),
                   metavar="SIZE", help="address space limit of each morvane run, e.g. 512M, "
                   f"0 for none (default: {DEFAULT_MAX_MEMORY})")
    p.add_argument("--scheduler", metavar="ADDRESS",
                   help="an existing Dask scheduler (tcp://HOST:PORT) whose workers have "
                   "morvane and see the files at the same paths; default: a local cluster")
    p.add_argument("--workers", type=int, default=None, metavar="N",
                   help="worker processes of the local cluster (default: one per core)")
    p.add_argument("--serial", action="store_true",
                   help="no Dask: one file after the other in this process")
    p.add_argument("--morvane", default=None, metavar="PROGRAM",
                   help="the morvane program (default: the one beside this program, or PATH's)")
    p.add_argument("--html", metavar="REPORT", help="also write the summary as an HTML page")
    p.add_argument("--top", type=int, default=10, metavar="N",
                   help="messages and slowest files shown in the summary (default: 10)")
    p.add_argument("--no-progress", action="store_true", help="no progress bar")
    args = p.parse_args(argv)
    if not args.paths and not args.list:
        p.error("no file to check: give paths or --list")
    if args.serial and args.scheduler:
        p.error("--serial and --scheduler exclude each other")
    if args.workers is not None and args.workers < 1:
        p.error("--workers must be at least 1")
    return args


def hash_known(paths, results):
    """(path, sha256) of the files that the results file names, hashed in parallel."""
    def key(path):
        try:
            return path, sha256_of(path)[1]
        except OSError:
            return path, None

    known = [p for p in paths if p in results.latest]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        return set(pool.map(key, known))


def interrupt(signum, frame):
    raise Interrupted()


def main(argv=None):
    args = arguments(sys.argv[1:] if argv is None else argv)
    try:
        base_options = None
        if args.options:
            try:
                with open(args.options, encoding="utf-8") as f:
                    base_options = f.read()
            except OSError as e:
                raise UsageError(f"{args.options}: {e.strerror}")
        passwords = read_passwords(args.passwords) if args.passwords else {}
        morvane = args.morvane or default_morvane()
        files, missing = collect(args.paths, args.list, args.pattern)
        results = Results(args.results)
    except UsageError as e:
        print(f"morvane-batch: {e}", file=sys.stderr)
        return 1
    if results.ignored:
        print(f"morvane-batch: {results.ignored} unreadable lines of {args.results} ignored",
              file=sys.stderr)
    if results.earlier:
        print(f"morvane-batch: {results.earlier} lines of {args.results} were written by an "
              "earlier morvane-batch and are not reused: their files are checked again",
              file=sys.stderr)
    for p in missing:
        print(f"morvane-batch: {visible(p)}: no such file or directory", file=sys.stderr)

    hashes = dict(hash_known(files, results))
    todo = []
    skipped = 0
    for p in files:
        if p in hashes and (p, hashes[p]) in results.keys:
            skipped += 1
        else:
            todo.append(p)
    if skipped:
        print(f"morvane-batch: {skipped} files already recorded in {args.results}, "
              f"{len(todo)} to check", file=sys.stderr)

    jobs = [(p, morvane, options_for(p, base_options, passwords), args.timeout, args.max_memory)
            for p in todo]
    progress = Progress(len(jobs), not args.no_progress and sys.stderr.isatty())
    signal.signal(signal.SIGINT, interrupt)
    signal.signal(signal.SIGTERM, interrupt)
    start = progress.start = time.monotonic()
    status = 0
    lost = []
    try:
        for p in missing:
            if results.latest.get(p, {}).get("verdict") != "missing":
                results.append({"format": FORMAT, "path": p, "size": None, "sha256": None,
                                "verdict": "missing", "message": "No such file or directory"})
        if args.serial or not jobs:
            lost = run_serial(jobs, results.append, progress)
        else:
            lost = run_dask(jobs, results.append, progress, args.scheduler,
                            args.workers or len(os.sched_getaffinity(0)))
    except (Interrupted, KeyboardInterrupt):
        progress.close()
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        print(f"morvane-batch: interrupted with {progress.done} of {len(jobs)} files checked; "
              "run the same command again to check the rest", file=sys.stderr)
        results.close()
        return 130
    except OSError as e:
        progress.close()
        print(f"morvane-batch: {args.results}: {e.strerror or e}; run the same command again "
              "to check the rest", file=sys.stderr)
        results.close()
        return 1
    except Exception as e:  # a task that failed for a reason other than its file
        progress.close()
        print(f"morvane-batch: {e}", file=sys.stderr)
        results.close()
        return 1
    finally:
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
    progress.close()
    elapsed = time.monotonic() - start
    results.close()
    records = [results.latest[p] for p in files + missing if p in results.latest]
    startup = progress.start - start
    sys.stdout.write(summary_text(records, args.top, elapsed, startup, progress.done, skipped,
                                  lost, missing))
    if args.html:
        note = (f"{len(records)} files in {args.results}; {progress.done} checked in the last "
                f"run in {elapsed:.1f} s, {skipped} recorded before.")
        write_html(args.html, records, args.top, note)
    if lost or missing:
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
