#!/usr/bin/env bash
# The job count of a build from a given memory file and control group, and the word a build killed
# for memory leaves.
#   TestBuildJobs.sh LIBRARY
set -uo pipefail
# shellcheck source=../../scripts/lib/build-jobs.sh
. "$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
expect() {
  local what="$1" wanted="$2" got="$3"
  if [ "$got" = "$wanted" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED %s\n  wanted: %s\n  got:    %s\n' "$what" "$wanted" "$got"
  fi
}

# meminfo NAME KB: a memory file whose MemAvailable is KB (empty: none at all).
meminfo() {
  {
    echo "MemTotal:       24000000 kB"
    echo "MemFree:          500000 kB"
    [ -z "$2" ] || echo "MemAvailable:   $2 kB"
    echo "Cached:          1000000 kB"
  } >"$work/$1"
}
gib=1073741824

# The count: processors, free MB, MB a job -> the line.
while IFS='|' read -r processors free job wanted; do
  expect "job_count $processors '$free' $job" "$wanted" "$(job_count "$processors" "$free" "$job")"
done <<'CASES'
16|16384|2600|6 jobs: 16 GB free, 2.5 GB a job
15|19000|2600|7 jobs: 18.6 GB free, 2.5 GB a job
8|65536|2600|8 jobs: 8 processors (64 GB free, 2.5 GB a job)
8|20800|2600|8 jobs: 8 processors (20.3 GB free, 2.5 GB a job)
4|1024|2600|1 job: 1 GB free, 2.5 GB a job: less than one job's memory is free
2|5200|2600|2 jobs: 2 processors (5.1 GB free, 2.5 GB a job)
1|65536|2600|1 job: 1 processor (64 GB free, 2.5 GB a job)
6||2600|6 jobs: 6 processors, free memory unknown
CASES

# The free memory: MemAvailable, lowered by a control group's limit on the group or above it.
none="$work/none"
mkdir -p "$none"
echo "0::/" >"$work/cgroup-root"
meminfo plenty 20971520
expect "MemAvailable alone" 20480 "$(free_megabytes "$work/plenty" "$none" "$work/cgroup-root")"
meminfo missing ""
expect "no MemAvailable" "" "$(free_megabytes "$work/missing" "$none" "$work/cgroup-root")"
expect "no memory file" "" "$(free_megabytes "$work/absent" "$none" "$work/cgroup-root")"
expect "no group file" 20480 "$(free_megabytes "$work/plenty" "$none" "$work/absent")"

# cgroup v2: 8 GiB at most, 3 GiB used of which 1 GiB inactive file cache: 6 GiB left.
v2="$work/v2"
mkdir -p "$v2/build/job"
echo "0::/build/job" >"$work/cgroup-v2"
echo max >"$v2/build/job/memory.max"
echo $((1 * gib)) >"$v2/build/job/memory.current"
echo $((8 * gib)) >"$v2/build/memory.max"
echo $((3 * gib)) >"$v2/build/memory.current"
printf 'anon 2147483648\ninactive_file %d\nactive_file 0\n' $((1 * gib)) >"$v2/build/memory.stat"
expect "v2 limit above the group" 6144 "$(free_megabytes "$work/plenty" "$v2" "$work/cgroup-v2")"
echo max >"$v2/build/memory.max"
expect "v2 without a limit" 20480 "$(free_megabytes "$work/plenty" "$v2" "$work/cgroup-v2")"
echo $((2 * gib)) >"$v2/build/memory.max"
expect "v2 over its limit" 0 "$(free_megabytes "$work/plenty" "$v2" "$work/cgroup-v2")"
meminfo little 2097152
echo $((8 * gib)) >"$v2/build/memory.max"
expect "v2 limit above what the machine has" 2048 \
  "$(free_megabytes "$work/little" "$v2" "$work/cgroup-v2")"
# Where the unified hierarchy sits below the root beside v1's (a hybrid layout).
hybrid="$work/hybrid"
mkdir -p "$hybrid/unified/build"
echo $((4 * gib)) >"$hybrid/unified/build/memory.max"
echo 0 >"$hybrid/unified/build/memory.current"
echo "0::/build" >"$work/cgroup-hybrid"
expect "v2 in a hybrid layout" 4096 "$(free_megabytes "$work/plenty" "$hybrid" "$work/cgroup-hybrid")"

# cgroup v1: the memory controller's own line, its "unlimited" no limit.
v1="$work/v1"
mkdir -p "$v1/memory/ci/run"
printf '9:name=systemd:/\n4:memory:/ci/run\n3:cpuset:/\n0::/\n' >"$work/cgroup-v1"
echo 9223372036854771712 >"$v1/memory/ci/run/memory.limit_in_bytes"
echo $((1 * gib)) >"$v1/memory/ci/run/memory.usage_in_bytes"
echo 9223372036854771712 >"$v1/memory/ci/memory.limit_in_bytes"
echo $((1 * gib)) >"$v1/memory/ci/memory.usage_in_bytes"
expect "v1 unlimited" 20480 "$(free_megabytes "$work/plenty" "$v1" "$work/cgroup-v1")"
echo $((5 * gib)) >"$v1/memory/ci/memory.limit_in_bytes"
printf 'cache 0\ntotal_inactive_file %d\n' $((gib / 2)) >"$v1/memory/ci/memory.stat"
expect "v1 limit above the group" 4608 "$(free_megabytes "$work/plenty" "$v1" "$work/cgroup-v1")"

# The user's count decides, and a count that is no number is refused.
count_said() { (COBALTINE_JOBS="$1"; choose_build_jobs test 2>&1 && echo "$build_jobs|$build_jobs_said"); }
expect "COBALTINE_JOBS" "3|3 jobs: COBALTINE_JOBS" "$(count_said 3)"
expect "COBALTINE_JOBS of one" "1|1 job: COBALTINE_JOBS" "$(count_said 1)"
expect "COBALTINE_JOBS no number" "COBALTINE_JOBS is a number of jobs, not 'all'" "$(count_said all)"
expect "no build kind" "build_job_megabytes: no build kind 'debug'" \
  "$(unset COBALTINE_JOBS; choose_build_jobs debug 2>&1)"
# Without it, the machine's own figures: a count from 1 to its processors.
said=$(unset COBALTINE_JOBS; choose_build_jobs test && echo "$build_jobs_said")
[[ "$said" =~ ^[1-9][0-9]*\ jobs?:\  ]] && [ "${said%% *}" -le "$(nproc)" ]
expect "this machine's count is one to its processors" 0 $?

# A build killed for memory says so and how to run with fewer jobs; any other failure does not,
# and the command's own status and output come through.
build_jobs=6
killed() { echo "[3/9] Building unit_1.cpp.o"; echo "c++: fatal error: Killed signal terminated program cc1plus" >&2; return 1; }
linker() { echo "collect2: fatal error: ld terminated with signal 9 [Killed]" >&2; return 1; }
broken() { echo "unit_1.cpp:3: error: expected ';'" >&2; return 1; }
fine() { echo built; }
# As the scripts that build run it: with errexit on.
for command in killed linker broken fine; do
  (set -e; run_build scripts/test "$command") >"$work/out" 2>"$work/err"
  status=$?
  case "$command" in
    fine) expect "$command: status" 0 "$status"; expect "$command: output" built "$(cat "$work/out")" ;;
    *) expect "$command: status" 1 "$status" ;;
  esac
  told=$(grep -c "ran out of memory" "$work/err")
  case "$command" in
    killed|linker)
      expect "$command: told" 1 "$told"
      expect "$command: fewer jobs" 1 "$(grep -c 'COBALTINE_JOBS=3 scripts/test' "$work/err")" ;;
    *) expect "$command: not told" 0 "$told" ;;
  esac
done
build_jobs=1
expect "one job: no fewer to suggest" "scripts/test: the build ran out of memory: the kernel killed a compiler that ran alone. Close other programs and run it again." \
  "$(run_build scripts/test killed 2>&1 >/dev/null)"
expect "the build's output is shown" 1 "$(grep -c 'Killed signal' <(run_build x killed 2>/dev/null))"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
