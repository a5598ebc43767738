# shellcheck shell=bash
# The PASS/FAIL reporting that the check scripts share (scripts/package.sh, samples/test.sh): a
# line per check, a closing "N passed, N failed" line, and an exit status that fails when a check
# failed or when none ran. Sourced; the counters are `passed` and `failed`.

passed=0
failed=0
pass() {
  echo "PASS: $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $1"
  failed=$((failed + 1))
}
indent() {
  sed 's/^/    /'
}
# check NAME COMMAND...: runs COMMAND, and shows its output only when it fails.
check() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then
    pass "$name"
  else
    fail "$name"
    [[ -z $out ]] || indent <<<"$out"
  fi
}
# A run in which no check ran has tested nothing and fails.
finish() {
  echo "$passed passed, $failed failed"
  if ((passed + failed == 0)); then
    echo "no check ran"
    exit 1
  fi
  exit $((failed > 0))
}
