"""morvane-batch against a real Dask scheduler and two workers on 127.0.0.1.

Every run is compared with a serial run of the same files: one line per file, the same fields
once the timings (wall time, peak memory) are set aside. A worker killed in the middle of a run,
and the runner itself interrupted and started again, must leave every file recorded once.
"""

import glob
import hashlib
import html
import importlib.util
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
RUNNER = os.path.join(REPO, "batch", "morvane_batch.py")
FIXTURES = os.path.join(REPO, "tests", "fixtures")
MORVANE = os.environ.get("MORVANE_BIN", "")
CORPUS = os.environ.get("MORVANE_CORPUS", os.path.join(REPO, "..", "shared", "corpus"))
# An address-sanitized morvane reserves terabytes of address space: no memory limit applies.
SANITIZED = os.environ.get("MORVANE_SANITIZED") == "1"
PYTHON = sys.executable
TIMINGS = ("wall", "max_rss_kb")
STATS_KEYS = ["pdf", "version", "encrypted", "updates", "has_object_streams", "has_free_objects",
              "object_count", "filters", "known_type_count", "known_type_rate",
              "types_incomplete", "graph_ok", "content_streams_ok", "producer", "creator",
              "creation_date", "mod_date", "encrypt_v", "encrypt_r", "encrypt_u", "encrypt_o",
              "document_id", "user_password_valid", "owner_password_valid", "no_error_found"]
# A real file whose check warns about a Flate stream, then fails on the same stream.
FLATE_FAULT = os.path.join(FIXTURES, "batch", "SimFang-variant.pdf")


def load_runner():
    spec = importlib.util.spec_from_file_location("morvane_batch", RUNNER)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def sample():
    """The public corpus files under 1 MB, or the fixtures when the corpus is absent."""
    public = os.path.join(CORPUS, "public")
    if os.path.isdir(public):
        files = [f for f in glob.glob(os.path.join(public, "*.pdf"))
                 if os.path.getsize(f) < 1 << 20]
    else:
        files = glob.glob(os.path.join(FIXTURES, "**", "*.pdf"), recursive=True)
    files = sorted(os.path.abspath(f) for f in files)
    if SANITIZED:
        files = files[::max(1, len(files) // 8)][:8]
    return files


def heavy_pdf(path, objects):
    """A valid file of many objects, each an array of references: seconds of work and hundreds
    of megabytes for morvane."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []

    def obj(num, body):
        offsets.append(len(out))
        out.extend(b"%d 0 obj\n%s\nendobj\n" % (num, body))

    obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    obj(2, b"<< /Type /Pages /Kids [] /Count 0 >>")
    for i in range(3, objects + 1):
        obj(i, b"[ %s ]" % b" ".join(b"%d 0 R" % j for j in range(max(1, i - 8), i)))
    xref = len(out)
    out.extend(b"xref\n0 %d\n0000000000 65535 f \n" % (objects + 1))
    for off in offsets:
        out.extend(b"%010d 00000 n \n" % off)
    out.extend(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
               % (objects + 1, xref))
    with open(path, "wb") as f:
        f.write(out)


def small_pdf(path, catalog=b"", pages=b""):
    """A one-page file, with more entries in its catalog and its page tree node."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for num, body in enumerate([b"<< /Type /Catalog /Pages 2 0 R %s>>" % catalog,
                                b"<< /Type /Pages /Kids [3 0 R] /Count 1 %s>>" % pages,
                                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"], 1):
        offsets.append(len(out))
        out.extend(b"%d 0 obj\n%s\nendobj\n" % (num, body))
    xref = len(out)
    out.extend(b"xref\n0 4\n0000000000 65535 f \n")
    out.extend(b"".join(b"%010d 00000 n \n" % off for off in offsets))
    out.extend(b"trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref)
    with open(path, "wb") as f:
        f.write(out)


def as_text(hexadecimal):
    """Bytes as a results file holds them: one code point per byte."""
    return bytes.fromhex(hexadecimal).decode("latin-1")


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def without_timings(record):
    record = json.loads(json.dumps(record))
    for run in ("extract", "stats"):
        for key in TIMINGS:
            record.get(run, {}).pop(key, None)
    return record


def by_path(lines, test):
    """path -> record without timings; fails the test when a path has more than one line."""
    table = {}
    for r in lines:
        test.assertNotIn(r["path"], table, f"{r['path']} recorded twice")
        table[r["path"]] = without_timings(r)
    return table


class Cluster:
    """A Dask scheduler and workers (no nanny: a killed worker stays dead) on 127.0.0.1."""

    def __init__(self, directory, workers=2):
        self.procs = []
        self.log = open(os.path.join(directory, "cluster.log"), "wb")
        scheduler_file = os.path.join(directory, "scheduler.json")
        self.scheduler = self._start(["distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                                      "--port", "0", "--no-dashboard", "--scheduler-file",
                                      scheduler_file])
        deadline = time.monotonic() + 60
        while True:
            try:
                with open(scheduler_file, encoding="utf-8") as f:
                    self.address = json.load(f)["address"]
                break
            except (OSError, ValueError, KeyError):
                if time.monotonic() > deadline or self.scheduler.poll() is not None:
                    self.close()
                    raise RuntimeError("the scheduler did not start")
                time.sleep(0.05)
        self.directory = directory
        self.workers = [self._worker(i) for i in range(workers)]
        self._wait()

    def _worker(self, i):
        return self._start(["distributed.cli.dask_worker", self.address, "--nthreads", "1",
                            "--no-nanny", "--no-dashboard", "--host", "127.0.0.1", "--name",
                            f"w{i}-{time.monotonic_ns()}", "--local-directory",
                            os.path.join(self.directory, f"w{i}")])

    def _wait(self):
        from distributed import Client
        with Client(self.address, timeout="60s") as client:
            client.wait_for_workers(len(self.workers), timeout=60)

    def revive(self):
        """Starts again the workers that a test killed."""
        dead = [i for i, w in enumerate(self.workers) if w.poll() is not None]
        for i in dead:
            self.workers[i] = self._worker(i)
        if dead:
            self._wait()

    def _start(self, args):
        proc = subprocess.Popen([PYTHON, "-m", *args], stdout=self.log, stderr=self.log,
                                stdin=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in self.procs:
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.log.close()


def runner(*args):
    return [PYTHON, RUNNER, "--morvane", MORVANE, "--no-progress",
            *(["--max-memory", "0"] if SANITIZED else []), *args]


def run(*args):
    return subprocess.run(runner(*args), capture_output=True, text=True, timeout=600)


def wait_for_lines(path, count, proc, limit=120):
    """Waits until the results file has count lines; false when the run ended first."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return False
        try:
            with open(path, "rb") as f:
                if f.read().count(b"\n") >= count:
                    return True
        except FileNotFoundError:
            pass
        time.sleep(0.01)
    return False


@unittest.skipUnless(MORVANE, "MORVANE_BIN names the morvane program")
class BatchTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="morvane-batch-test-")
        cls.files = sample()
        cls.list = os.path.join(cls.tmp, "files.txt")
        with open(cls.list, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in cls.files))
        serial = os.path.join(cls.tmp, "serial.jsonl")
        done = run("--serial", "-o", serial, "--list", cls.list)
        assert done.returncode == 0, done.stderr
        cls.serial = {r["path"]: without_timings(r) for r in read_lines(serial)}

        cls.cluster = Cluster(cls.tmp)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.cluster.revive()
        self.dir = tempfile.mkdtemp(dir=self.tmp)
        self.results = os.path.join(self.dir, "results.jsonl")

    def assert_complete(self, results):
        """Every file recorded once, each line as the serial run has it."""
        self.assertEqual(by_path(read_lines(results), self), self.serial)

    def test_cluster_and_local_cluster_equal_serial_run(self):
        # The reference itself: every file, each checked to its end.
        self.assertEqual(sorted(self.serial), self.files)
        self.assertGreaterEqual(len(self.files), 8)
        for r in self.serial.values():
            self.assertEqual(r["extract"]["status"], {"ok": 0, "error": 2}[r["verdict"]])
            self.assertIn(r["stats"]["status"], (0, 2), r["path"])
            # Every report read, the statistics under their own keys.
            self.assertEqual(list(r["statistics"]), STATS_KEYS, r["path"])
            self.assertEqual(r["message"] is None, r["verdict"] == "ok", r["path"])
            self.assertEqual(r["fault_count"] == 0, r["verdict"] == "ok", r["path"])
            self.assertEqual(r["faults"][:1], [r["message"]] if r["message"] else [])
        done = run("--scheduler", self.cluster.address, "-o", self.results, "--list", self.list)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_complete(self.results)
        self.assertIn(f"{len(self.files)} files recorded: {len(self.files)} checked now",
                      done.stdout)
        # The default engine: a cluster of this machine's own, here of two workers.
        local = os.path.join(self.dir, "local.jsonl")
        done = run("--workers", "2", "-o", local, "--list", self.list)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_complete(local)

    def test_killed_worker_loses_no_file(self):
        # A slow morvane keeps the run going long enough to lose a worker in its middle.
        slow = os.path.join(self.dir, "slow-morvane")
        with open(slow, "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\nsleep 0.05\nexec {MORVANE} \"$@\"\n")
        os.chmod(slow, 0o755)
        args = runner("--scheduler", self.cluster.address, "-o", self.results, "--list",
                      self.list)
        args[args.index("--morvane") + 1] = slow
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertTrue(wait_for_lines(self.results, 3, proc), "the run ended too soon")
        victim = self.cluster.workers[0]
        victim.send_signal(signal.SIGKILL)
        victim.wait()
        self.assertIsNone(proc.poll(), "the run ended before the worker was killed")
        out, err = proc.communicate(timeout=600)
        self.assertEqual(proc.returncode, 0, err)
        self.assert_complete(self.results)

    def test_interrupted_runner_runs_only_the_missing_files_again(self):
        for sig in (signal.SIGINT, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                results = os.path.join(self.dir, f"{sig.name}.jsonl")
                args = runner("--scheduler", self.cluster.address, "-o", results, "--list",
                              self.list)
                proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
                self.assertTrue(wait_for_lines(results, 3, proc), "the run ended too soon")
                proc.send_signal(sig)
                proc.communicate(timeout=120)
                self.assertEqual(proc.returncode, 130 if sig == signal.SIGINT else -sig)
                first = by_path(read_lines(results), self)
                self.assertLess(len(first), len(self.files))
                if sig == signal.SIGKILL:
                    # As if the kill had come in the middle of a write.
                    with open(results, "ab") as f:
                        f.write(b'{"path": "/cut/short"')
                done = run("--scheduler", self.cluster.address, "-o", results, "--list",
                           self.list)
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = read_lines(results)
                again = [r["path"] for r in lines[len(first):]]
                self.assertEqual(sorted(again), sorted(set(self.files) - set(first)))
                self.assertIn(f"{len(first)} files already recorded", done.stderr)
                self.assert_complete(results)

    def test_limits_are_recorded_and_the_rest_finishes(self):
        heavy = os.path.join(self.dir, "heavy.pdf")
        # Several times the time limit even on an idle machine: two million objects take 1.7 s
        # and more, 400,000 sanitized 13 s.
        heavy_pdf(heavy, 400000 if SANITIZED else 2000000)
        files = self.files[:6]
        listed = os.path.join(self.dir, "some.txt")
        with open(listed, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in [heavy, *files]))
        # Under the sanitizers every run is several times slower: the small files need room to
        # finish, and the heavy one still takes far longer.
        seconds = 5 if SANITIZED else 0.5
        cases = [("timeout", ["--timeout", str(seconds)], "timeout")]
        if not SANITIZED:
            cases.append(("memory", ["--max-memory", "150M"], "max-memory"))
        for verdict, limit, name in cases:
            with self.subTest(limit=verdict):
                results = os.path.join(self.dir, f"{verdict}.jsonl")
                done = run("--scheduler", self.cluster.address, "-o", results, "--list",
                           listed, *limit)
                self.assertEqual(done.returncode, 0, done.stderr)
                table = by_path(read_lines(results), self)
                self.assertEqual(sorted(table), sorted([heavy, *files]))
                hit = table.pop(heavy)
                self.assertEqual((hit["verdict"], hit["extract"]["verdict"]), (verdict, verdict))
                self.assertEqual(hit["extract"]["limit"], name)
                if verdict == "timeout":
                    self.assertEqual(hit["stats"], {"verdict": "not-run"})
                    self.assertEqual(hit["limits"]["timeout"], float(seconds))
                else:
                    self.assertEqual(hit["limits"]["max_memory"], 150 << 20)
                for path in files:
                    self.assertEqual(without_limits(table[path]),
                                     without_limits(self.serial[path]))
                self.assertRegex(done.stdout, rf"\n  {verdict} +1\n")


def without_limits(record):
    record = dict(record)
    record.pop("limits", None)
    return record


@unittest.skipUnless(MORVANE, "MORVANE_BIN names the morvane program")
class SerialTest(unittest.TestCase):
    """What does not need a cluster: passwords, the report, files that cannot be read."""

    def test_missing_file_is_recorded_once(self):
        with tempfile.TemporaryDirectory() as tmp:
            listed = os.path.join(tmp, "list")
            gone = os.path.join(tmp, "gone.pdf")
            with open(listed, "w", encoding="utf-8") as f:
                f.write(f"{gone}\n{os.path.join(FIXTURES, 'sample.pdf')}\n")
            results = os.path.join(tmp, "results.jsonl")
            for _ in range(2):
                done = run("--serial", "-o", results, "--list", listed)
                self.assertEqual(done.returncode, 0, done.stderr)
            lines = read_lines(results)
            self.assertEqual(len(lines), 2)
            self.assertEqual(lines[0], {"format": 3, "path": gone, "size": None,
                                        "sha256": None, "verdict": "unreadable",
                                        "message": "No such file or directory"})
            self.assertIn("2 files already recorded", done.stderr)

    def test_runs_keep_the_users_tuning(self):
        runner = load_runner()
        saved = os.environ.pop("GLIBC_TUNABLES", None)
        try:
            self.assertNotIn("GLIBC_TUNABLES", runner.child_environment())
            os.environ["GLIBC_TUNABLES"] = "glibc.malloc.arena_max=1"
            self.assertEqual(runner.child_environment()["GLIBC_TUNABLES"],
                             "glibc.malloc.arena_max=1")
        finally:
            os.environ.pop("GLIBC_TUNABLES", None)
            if saved is not None:
                os.environ["GLIBC_TUNABLES"] = saved

    def test_passwords_stay_out_of_command_lines_and_results(self):
        with tempfile.TemporaryDirectory() as tmp:
            secret = "user"
            pdf = os.path.join(tmp, "a<b>.pdf")
            shutil.copy(os.path.join(FIXTURES, "crypto", "r3-user.pdf"), pdf)
            shutil.copy(os.path.join(FIXTURES, "sample.pdf"), os.path.join(tmp, "sample.pdf"))
            failing = os.path.join(tmp, "c<i>.pdf")
            shutil.copy(FLATE_FAULT, failing)
            passwords = os.path.join(tmp, "passwords.tsv")
            with open(passwords, "w", encoding="utf-8") as f:
                f.write(f"# file\tuser password\na<b>.pdf\t{secret}\n")
            options = os.path.join(tmp, "options")
            with open(options, "w", encoding="utf-8") as f:
                f.write("allow-dict-duplicates\n")
            # A morvane that notes its command line and its options file, then runs.
            log = os.path.join(tmp, "log")
            spy = os.path.join(tmp, "spy")
            with open(spy, "w", encoding="utf-8") as f:
                f.write("#!/bin/sh\n"
                        f"echo \"args: $*\" >> {log}\n"
                        f"[ \"$2\" != --options ] || stat -c 'mode: %a' \"$3\" >> {log}\n"
                        f"[ \"$2\" != --options ] || sed 's/^/line: /' \"$3\" >> {log}\n"
                        f"exec {MORVANE} \"$@\"\n")
            os.chmod(spy, 0o755)
            private = os.path.join(tmp, "private")
            os.mkdir(private)
            results = os.path.join(tmp, "results.jsonl")
            report = os.path.join(tmp, "report.html")
            args = runner("--serial", "-o", results, "--options", options, "--passwords",
                          passwords, "--html", report, tmp)
            args[args.index("--morvane") + 1] = spy
            done = subprocess.run(args, capture_output=True, text=True, timeout=300,
                                  env={**os.environ, "TMPDIR": private})
            self.assertEqual(done.returncode, 0, done.stderr)
            table = {r["path"]: r for r in read_lines(results)}
            self.assertIs(table[pdf]["statistics"]["user_password_valid"], True)
            with open(log, encoding="utf-8") as f:
                noted = f.read()
            self.assertEqual(noted.count("mode: 600\n"), 6)
            self.assertEqual(noted.count(f"line: user-password={secret}\n"), 2)
            self.assertEqual(noted.count("line: allow-dict-duplicates\n"), 6)
            for line in noted.splitlines():
                if line.startswith("args:"):
                    self.assertNotIn(secret, line.replace(tmp, ""))
            self.assertEqual(os.listdir(private), [], "the options files were left behind")
            with open(results, encoding="utf-8") as f:
                # The password is the word of a key's name: the name aside, it is nowhere.
                self.assertNotIn(secret,
                                 f.read().replace(tmp, "").replace('"user_password_valid"', ""))
            self.assertNotIn(secret, (done.stdout + done.stderr).replace(tmp, ""))
            with open(report, encoding="utf-8") as f:
                page = f.read()
            # The file's name is text in the page, never markup.
            self.assertIn("a&lt;b&gt;.pdf", page)
            self.assertIn("c&lt;i&gt;.pdf", page)
            self.assertNotIn("<b>", page)
            self.assertNotIn("<i>", page)
            self.assertIn("data:image/png;base64,", page)
            # Each file is linked, and a failing one from the row of its first error.
            for path in table:
                self.assertIn(f'">{html.escape(path)}</a>', page)
            self.assertEqual(table[failing]["verdict"], "error")
            self.assertIn(f'">{html.escape(failing)}</a></li>', page)

    def test_first_error_is_the_message_and_warnings_are_kept_apart(self):
        with tempfile.TemporaryDirectory() as tmp:
            warns = os.path.join(tmp, "warns.pdf")
            small_pdf(warns, pages=b"/Count 1 " * 7)
            # Warnings enough to pass what a run keeps of its output, then an error.
            flood = os.path.join(tmp, "flood.pdf")
            small_pdf(flood, catalog=b"/ViewerPreferences << /Bad 1 >> ",
                      pages=b"/Count 1 " * 20000)
            options = os.path.join(tmp, "options")
            with open(options, "w", encoding="utf-8") as f:
                f.write("allow-dict-duplicates\n")
            results = os.path.join(tmp, "results.jsonl")
            done = run("--serial", "-o", results, "--options", options, FLATE_FAULT, warns,
                       flood)
            self.assertEqual(done.returncode, 0, done.stderr)
            table = {r["path"]: r for r in read_lines(results)}
            dup = "Warning : The same name appears several times in dictionary : /Count"
            cases = [
                (FLATE_FAULT, "error", "PDF error : Error in Flate/Zlib stream in object 9 !",
                 1, ["Warning : Flate/Zlib stream with appended newline in object 9"]),
                (warns, "ok", None, 7, [dup] * 5),
                (flood, "error", "Type error : Unexpected entry /Bad in instance of class "
                 "viewer_prefs in object 1 at entry /ViewerPreferences !", None, [dup] * 5),
            ]
            for path, verdict, message, count, warnings in cases:
                with self.subTest(file=os.path.basename(path)):
                    r = table[path]
                    self.assertEqual((r["verdict"], r["message"], r["warnings"]),
                                     (verdict, message, warnings))
                    self.assertEqual(r["extract"]["message"], message)
                    if count is not None:
                        self.assertEqual(r["warning_count"], count)
            # Only the middle of the flood was dropped, and the record says so.
            self.assertIs(table[flood]["extract"]["output_cut"], True)
            self.assertGreater(table[flood]["warning_count"], 5000)
            self.assertIn("1  PDF error : Error in Flate/Zlib stream in object N !\n",
                          done.stdout)
            self.assertIn(f"2  {dup}\n", done.stdout)

    def test_summary_and_report_show_only_faults(self):
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copy(os.path.join(FIXTURES, "sample.pdf"), tmp)
            shutil.copy(FLATE_FAULT, tmp)
            # Names that a terminal would act on, and that a chart would read as mathematics.
            small_pdf(os.path.join(tmp, "esc.pdf"),
                      catalog=b"/ViewerPreferences << /E#1B#5D0;title#07#1B#5B31mX 1 >> ")
            small_pdf(os.path.join(tmp, "dollar.pdf"),
                      catalog=b"/ViewerPreferences << /Cost$x^$ 1 >> ")
            results = os.path.join(tmp, "results.jsonl")
            report = os.path.join(tmp, "report.html")
            done = run("--serial", "-o", results, "--html", report, tmp)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertRegex(done.stdout, r"\n  ok +1\n  error +3\n")
            unexpected = "Type error : Unexpected entry /{} in instance of class viewer_prefs " \
                         "in object N at entry /ViewerPreferences !"
            # morvane itself prints the control bytes of names as #xx.
            faults = ["PDF error : Error in Flate/Zlib stream in object N !",
                      unexpected.format("Cost$x^$"),
                      unexpected.format("E#1B]0;title#07#1B[31mX")]
            self.assertIn("Most common first errors, of 3 files that did not pass (top 10):\n" +
                          "".join(f"        1  {f}\n" for f in faults) + "\n", done.stdout)
            with open(report, encoding="utf-8") as f:
                page = f.read()
            for text in (done.stdout + done.stderr, page):
                self.assertNotIn("No error detected", text)
                self.assertNotIn("\x1b", text)
            for fault in faults:
                self.assertIn(f"<code>{html.escape(fault)}</code>", page)
            self.assertIn("data:image/png;base64,", page)

    def test_statistics_have_identifier_keys(self):
        with tempfile.TemporaryDirectory() as tmp:
            text = os.path.join(tmp, "text.pdf")
            with open(text, "w", encoding="utf-8") as f:
                f.write("not a PDF file\n")
            encrypted = os.path.join(FIXTURES, "crypto", "r3-user.pdf")
            passwords = os.path.join(tmp, "passwords.tsv")
            with open(passwords, "w", encoding="utf-8") as f:
                f.write("r3-user.pdf\tuser\n")
            results = os.path.join(tmp, "results.jsonl")
            sample_pdf = os.path.join(FIXTURES, "sample.pdf")
            done = run("--serial", "-o", results, "--passwords", passwords, sample_pdf,
                       encrypted, text, FLATE_FAULT)
            self.assertEqual(done.returncode, 0, done.stderr)
            table = {r["path"]: r["statistics"] for r in read_lines(results)}
            for stats in table.values():
                self.assertEqual(list(stats), STATS_KEYS)
            nothing = dict.fromkeys(STATS_KEYS)
            plain = {**nothing, "pdf": True, "version": "1.4", "encrypted": False, "updates": 0,
                     "has_object_streams": False, "has_free_objects": False,
                     "user_password_valid": False, "owner_password_valid": False}
            self.assertEqual(table[sample_pdf], {
                **plain, "object_count": 5, "filters": {"Raw": 1}, "known_type_count": 5,
                "known_type_rate": 1.0, "types_incomplete": False, "graph_ok": True,
                "content_streams_ok": True, "no_error_found": True})
            self.assertEqual(table[FLATE_FAULT], {
                **plain, "object_count": 14,
                "filters": {"ASCII85Decode": 2, "FlateDecode": 2, "LZWDecode": 2},
                "known_type_count": 11, "known_type_rate": 11 / 14, "types_incomplete": True,
                "graph_ok": True, "content_streams_ok": False, "producer": "Pdftools SDK",
                "mod_date": "D:20260303075300Z",
                "document_id": as_text("42230467D173E23BC1D16DD8BFFDB792"),
                "no_error_found": False})
            # An encrypted file opened with its password is counted and checked as any other.
            self.assertEqual(table[encrypted], {
                **plain, "version": "1.7", "encrypted": True, "object_count": 8,
                "filters": {"FlateDecode": 2}, "known_type_count": 8, "known_type_rate": 1.0,
                "types_incomplete": True, "graph_ok": True, "content_streams_ok": True,
                "encrypt_v": 2, "encrypt_r": 3,
                "encrypt_u": as_text("D798239DD347DC3AFE3DD10515BB5843"
                                     "0122456A91BAE5134273A6DB134C87C4"),
                "encrypt_o": as_text("0BA3835F88F90388E74E54584125CE14"
                                     "2BE0DE24C6B0D37746E075B891756671"),
                "document_id": as_text("00112233445566778899AABBCCDDEEFF"),
                "user_password_valid": True, "no_error_found": False})
            self.assertEqual(table[text], {
                **nothing, "pdf": False, "encrypted": False, "has_object_streams": False,
                "has_free_objects": False, "filters": {}, "types_incomplete": False,
                "graph_ok": False, "content_streams_ok": False, "user_password_valid": False,
                "owner_password_valid": False, "no_error_found": False})

    def test_faults_are_counted_capped_and_summed_by_rule(self):
        with tempfile.TemporaryDirectory() as tmp:
            many = os.path.join(tmp, "many.pdf")
            small_pdf(many, pages=b"".join(b"/K%d 1 " % i for i in range(25)))
            mixed = os.path.join(tmp, "mixed.pdf")
            small_pdf(mixed, catalog=b"/PageLayout /Nope /PageMode /Bad ", pages=b"/Foo 1 ")
            variant = os.path.join(tmp, "variant.pdf")
            small_pdf(variant, catalog=b"/OpenAction 7 ")
            # A message as long as the file makes it: kept cut.
            long = os.path.join(tmp, "long.pdf")
            small_pdf(long, pages=b"/%s 1 " % (b"N" * 3000))
            passing = os.path.join(tmp, "sample.pdf")
            shutil.copy(os.path.join(FIXTURES, "sample.pdf"), passing)
            results = os.path.join(tmp, "results.jsonl")
            report = os.path.join(tmp, "report.html")
            done = run("--serial", "-o", results, "--html", report, tmp)
            self.assertEqual(done.returncode, 0, done.stderr)
            table = {r["path"]: r for r in read_lines(results)}
            unexpected = "Unexpected entry /* in instance of class *"
            among = "Name value /* is not among the expected ones (*)"
            variants = "Invalid variant type : expected *"
            layout = ("Type error : Name value /Nope is not among the expected ones (/OneColumn, "
                      "/SinglePage, /TwoColumnLeft, /TwoColumnRight, /TwoPageLeft, "
                      "/TwoPageRight) in object 1 at entry /PageLayout !")
            cases = [
                (many, 25, [f"Type error : Unexpected entry /K{i} in instance of class pageroot "
                            "in object 2 !" for i in range(20)], 5, {unexpected: 25}),
                (mixed, 3, [layout, "Type error : Name value /Bad is not among the expected "
                            "ones (/FullScreen, /UseAttachments, /UseNone, /UseOC, "
                            "/UseOutlines, /UseThumbs) in object 1 at entry /PageMode !",
                            "Type error : Unexpected entry /Foo in instance of class pageroot "
                            "in object 2 !"], 0, {among: 2, unexpected: 1}),
                (variant, 1, ['Type error : Invalid variant type : expected (a"alias_dest" | '
                              'a"action") in object 1 at entry /OpenAction !'], 0,
                 {variants: 1}),
                (long, 1, ["Type error : Unexpected entry /" + "N" * 1966 + "..."], 0,
                 {unexpected: 1}),
                (passing, 0, [], 0, {}),
            ]
            for path, count, faults, dropped, rules in cases:
                with self.subTest(file=os.path.basename(path)):
                    r = table[path]
                    self.assertEqual((r["fault_count"], r["faults"], r["faults_dropped"],
                                      r["rules"], r["check_complete"], r["stop_reason"]),
                                     (count, faults, dropped, rules, True, None))
                    # The first fault is still the message, as the plain check gives it, whole.
                    first = faults[0] if faults else None
                    if path == long:
                        first = first[:-3] + "N" * 1034 + " in instance of class pageroot in " \
                                                          "object 2 !"
                    self.assertEqual(r["message"], first)
            self.assertIn("\nRules broken most often, of 4 files with faults (top 10):\n"
                          "    files   faults  rule\n"
                          f"        3       27  {unexpected}\n"
                          f"        1        2  {among}\n"
                          f"        1        1  {variants}\n\n", done.stdout)
            # The first errors stay as they were: one line a file that did not pass.
            self.assertIn(f"        1  {layout.replace('object 1', 'object N')}\n",
                          done.stdout)
            with open(report, encoding="utf-8") as f:
                page = f.read()
            self.assertEqual(page.count("data:image/png;base64,"), 2)
            rows = page[page.index("<h2>Rules and their files</h2>"):]
            rows = rows[:rows.index("</table>")]
            self.assertIn(f'<td class="n">3</td><td class="n">27</td><td><code>'
                          f"{html.escape(unexpected)}</code>", rows)
            for path in (many, mixed, variant, long):
                self.assertIn(f'">{html.escape(path)}</a></li>', rows)
            self.assertNotIn(html.escape(passing), rows)

    def test_a_report_that_cannot_be_read_is_recorded_and_the_rest_checked(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A morvane whose extract writes the file's own bytes as its JSON report, writes
            # none for none.pdf and crashes on crash.pdf; its stats is the real one.
            fake = os.path.join(tmp, "fake-morvane")
            with open(fake, "w", encoding="utf-8") as f:
                f.write("#!/bin/sh\n"
                        f"[ \"$1\" = extract ] || exec {MORVANE} \"$@\"\n"
                        "for a; do [ \"$prev\" = --json ] && json=$a; prev=$a; done\n"
                        "case $a in *crash.pdf) kill -SEGV $$;; *none.pdf) exit 0;; esac\n"
                        "cp \"$a\" \"$json\"\nexit 2\n")
            os.chmod(fake, 0o755)
            good = {"format": 1, "command": "extract", "file": "x", "all_errors": True,
                    "verdict": "fail", "complete": True, "stop_reason": None, "error_count": 1,
                    "errors": [{"text": "PDF error : X !"}], "rules": [{"rule": "X", "count": 1}],
                    "warning_count": 0, "warnings": []}
            cases = [
                ("good", json.dumps(good), "error", "PDF error : X !", 1),
                ("garbage", "{not json", "invalid-report", "is not valid JSON (Expecting "
                 "property name enclosed in double quotes: line 1 column 2 (char 1))", None),
                ("deep", "[" * 100000, "invalid-report", "is not valid JSON (", None),
                ("later", json.dumps({**good, "format": 2}), "invalid-report",
                 "is not of format 1 (format 2)", None),
                ("shape", json.dumps({**good, "errors": [{"text": 1}], "warnings": None}),
                 "invalid-report", "has unexpected values under errors, warnings", None),
                ("liar", json.dumps({**good, "verdict": "pass"}), "invalid-report",
                 "says pass but morvane exited with status 2", None),
                ("none", "", "invalid-report", "is missing", None),
                ("crash", "", "crash", None, None),
            ]
            for name, text, *_ in cases:
                with open(os.path.join(tmp, f"{name}.pdf"), "w", encoding="utf-8") as f:
                    f.write(text)
            results = os.path.join(tmp, "results.jsonl")
            args = runner("--serial", "-o", results, tmp)
            args[args.index("--morvane") + 1] = fake
            done = subprocess.run(args, capture_output=True, text=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stderr)
            table = {os.path.basename(r["path"]): r for r in read_lines(results)}
            self.assertEqual(len(table), len(cases))
            for name, _, verdict, message, count in cases:
                with self.subTest(file=name):
                    r = table[f"{name}.pdf"]
                    self.assertEqual((r["verdict"], r["extract"]["verdict"], r["fault_count"]),
                                     (verdict, verdict, count))
                    if verdict == "invalid-report":
                        self.assertTrue(r["message"].startswith(
                            "the JSON report of morvane extract " + message), r["message"])
                        self.assertIsNone(r["rules"])
                    elif verdict == "error":
                        self.assertEqual((r["message"], r["rules"]), (message, {"X": 1}))
                    # stats still ran, with a report of its own.
                    self.assertEqual(r["stats"]["verdict"], "error")
                    self.assertIs(r["statistics"]["pdf"], False)
            self.assertRegex(done.stdout, r"\n  error +1\n  crash +1\n  invalid-report +6\n")

    def test_missing_path_is_recorded_and_the_rest_checked(self):
        with tempfile.TemporaryDirectory() as tmp:
            gone = os.path.join(tmp, "gone")
            sample_pdf = os.path.join(FIXTURES, "sample.pdf")
            results = os.path.join(tmp, "results.jsonl")
            for _ in range(2):
                done = run("--serial", "-o", results, gone, sample_pdf)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(f"morvane-batch: {gone}: no such file or directory\n",
                              done.stderr)
                self.assertIn(f"1 of the paths given do not exist:\n  {gone}\n", done.stdout)
                lines = read_lines(results)
                self.assertEqual([(r["path"], r["verdict"]) for r in lines],
                                 [(gone, "missing"), (sample_pdf, "ok")])

    def test_results_of_the_earlier_runner_are_checked_again(self):
        with tempfile.TemporaryDirectory() as tmp:
            sample_pdf = os.path.join(FIXTURES, "sample.pdf")
            with open(sample_pdf, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            # A line as the first runner wrote it: the first line of standard error, or of
            # standard output, as the message, and the report's own sentences as keys.
            earlier = {"path": sample_pdf, "size": os.path.getsize(sample_pdf),
                       "sha256": digest, "limits": {"timeout": 300.0, "max_memory": 2 << 30},
                       "verdict": "ok", "message": "No error detected !",
                       "extract": {"status": 0, "verdict": "ok", "wall": 0.01,
                                   "max_rss_kb": 9000},
                       "stats": {"status": 0, "verdict": "ok", "wall": 0.01, "max_rss_kb": 9000,
                                 "fields": {"Version": "1.4", "Object count": 5,
                                            "No error found": True}}}
            # And as the runner before the fault lists wrote it: no faults to sum up.
            second = {"format": 2, "path": sample_pdf, "size": os.path.getsize(sample_pdf),
                      "sha256": digest, "verdict": "ok", "message": None}
            results = os.path.join(tmp, "results.jsonl")
            with open(results, "w", encoding="utf-8") as f:
                f.write(json.dumps(earlier) + "\n" + json.dumps(second) + "\n")
            done = run("--serial", "-o", results, sample_pdf)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn(f"2 lines of {results} were written by an earlier morvane-batch and "
                          "are not reused: their files are checked again", done.stderr)
            self.assertIn("1 files recorded: 1 checked now", done.stdout)
            self.assertNotIn("No error detected", done.stdout)
            lines = read_lines(results)
            self.assertEqual(lines[:2], [earlier, second])
            self.assertEqual([(r.get("format"), r["path"]) for r in lines[2:]],
                             [(3, sample_pdf)])
            done = run("--serial", "-o", results, sample_pdf)
            self.assertIn("1 files already recorded", done.stderr)
            self.assertEqual(len(read_lines(results)), 3)

    def test_file_names_that_are_not_utf8(self):
        with tempfile.TemporaryDirectory() as tmp:
            name = os.path.join(os.fsencode(tmp), b"\xff\x1b[31m.pdf")
            shutil.copy(os.path.join(FIXTURES, "sample.pdf"), name)
            results = os.path.join(tmp, "results.jsonl")
            report = os.path.join(tmp, "report.html")
            for recorded_before in (0, 1):
                done = run("--serial", "-o", results, "--html", report, tmp)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(f"1 files recorded: {1 - recorded_before} checked now",
                              done.stdout)
                self.assertIn(os.path.join(tmp, "\\xff\\x1b[31m.pdf"), done.stdout)
                self.assertNotIn("\x1b", done.stdout)
            self.assertEqual([r["path"] for r in read_lines(results)], [os.fsdecode(name)])
            with open(report, encoding="utf-8") as f:
                self.assertIn("%FF%1B%5B31m.pdf", f.read())


if __name__ == "__main__":
    unittest.main()
