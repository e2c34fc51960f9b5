# How many compile jobs a build runs: the smaller of the processors and what the free memory holds,
# so that a build never asks for more memory than the machine has (a compiler the kernel kills for
# memory fails the whole build). COBALTINE_JOBS, where set, is the user's count and is taken as it
# is. Sourced by the scripts that build; the functions take their inputs as arguments, so the tests
# give them a memory file and a control group of their own.
#
# What one job of each build takes at most, in MB: the peak resident size of its largest compiler
# process, measured with /usr/bin/time -f %M over every unit of the build compiled anew (g++ 12 and
# clang 19 on Debian 12, 2026-12-25), with a tenth to spare:
#   test     the test build (Debug, AddressSanitizer + UndefinedBehaviorSanitizer): the store
#            tests' unit_1.cpp, 2.35 GB
#   sweep    the sweeps' optimised build without the sanitizers (build/sweep): the press sweep's
#            own unit, 1.39 GB
#   release  the release build (optimised for size): the store's unit_0.cpp, 1.15 GB; its link
#            with link-time code generation took 1.3 GB in all with 4 jobs, and runs alone at the end
#   fuzz     the fuzzers' build with clang: the store's unit_0.cpp, 1.34 GB
build_job_megabytes() {
  case "$1" in
    test) echo 2600 ;;
    sweep) echo 1600 ;;
    release) echo 1300 ;;
    fuzz) echo 1500 ;;
    *) echo "build_job_megabytes: no build kind '$1'" >&2; return 2 ;;
  esac
}

# free_megabytes MEMINFO [CGROUP_ROOT] [CGROUP_FILE]: the memory a build can still take, in MB:
# MemAvailable of MEMINFO, less where a control group this process runs in (cgroup v2 or v1,
# MEMINFO's machine alike) leaves less below its limit. A group's use counts its file cache,
# which the kernel gives back under pressure, so its inactive part is not counted as taken.
# Prints nothing where MEMINFO has no MemAvailable.
free_megabytes() {
  local meminfo="$1" cgroup_root="${2:-/sys/fs/cgroup}" cgroup_file="${3:-/proc/self/cgroup}"
  local free
  free=$(awk '$1 == "MemAvailable:" { printf "%d", $2 / 1024 }' "$meminfo" 2>/dev/null) || true
  [ -n "$free" ] || return 0
  if [ ! -r "$cgroup_file" ]; then echo "$free"; return 0; fi
  local line hierarchy controllers path folder left
  while IFS= read -r line; do
    hierarchy="${line%%:*}"
    controllers="${line#*:}"
    controllers="${controllers%%:*}"
    path="${line#*:*:}"
    # The group's own folder and each one above it, up to the hierarchy's root: a limit on any of
    # them holds for this process.
    while :; do
      if [ "$hierarchy" = 0 ] && [ -z "$controllers" ]; then
        folder="$cgroup_root$path"
        [ -d "$folder" ] || folder="$cgroup_root/unified$path"
        left=$(cgroup_left "$folder/memory.max" "$folder/memory.current" "$folder/memory.stat" \
               inactive_file)
      elif [[ ",$controllers," == *,memory,* ]]; then
        folder="$cgroup_root/memory$path"
        left=$(cgroup_left "$folder/memory.limit_in_bytes" "$folder/memory.usage_in_bytes" \
               "$folder/memory.stat" total_inactive_file)
      else
        break
      fi
      if [ -n "$left" ] && [ "$left" -lt "$free" ]; then free=$left; fi
      [ -n "$path" ] && [ "$path" != / ] || break
      path="${path%/*}"
    done
  done <"$cgroup_file"
  echo "$free"
}

# cgroup_left LIMIT_FILE USAGE_FILE STAT_FILE INACTIVE_KEY: MB below a group's limit, or nothing
# where the group has no limit (v2 "max", v1's near 2^63) or its files cannot be read.
cgroup_left() {
  local limit usage inactive
  limit=$(cat "$1" 2>/dev/null) || return 0
  usage=$(cat "$2" 2>/dev/null) || return 0
  [[ "$limit" =~ ^[0-9]+$ ]] && [[ "$usage" =~ ^[0-9]+$ ]] || return 0
  # 2^62 bytes and more is no limit (v1 writes its "unlimited" as 2^63 less a page).
  [ "${#limit}" -lt 19 ] || return 0
  inactive=$(awk -v key="$4" '$1 == key { print $2 }' "$3" 2>/dev/null) || true
  [[ "$inactive" =~ ^[0-9]+$ ]] || inactive=0
  [ "$inactive" -le "$usage" ] || inactive=$usage
  local left=$(( (limit - usage + inactive) / 1048576 ))
  [ "$left" -ge 0 ] || left=0
  echo "$left"
}

# job_count PROCESSORS FREE_MB JOB_MB: prints the count and why, as "6 jobs: 14 GB free, 2.4 GB a
# job". FREE_MB empty: the free memory is unknown and the processors decide. At least one job:
# a build whose one job does not fit is still tried, and said so.
job_count() {
  local processors="$1" free="$2" job="$3" count why cores="$1 processors"
  [ "$1" != 1 ] || cores="1 processor"
  if [ -z "$free" ]; then
    count=$processors
    why="$cores, free memory unknown"
  else
    count=$((free / job))
    local memory
    memory="$(gigabytes "$free") GB free, $(gigabytes "$job") GB a job"
    if [ "$count" -ge "$processors" ]; then
      count=$processors
      why="$cores ($memory)"
    elif [ "$count" -lt 1 ]; then
      count=1
      why="$memory: less than one job's memory is free"
    else
      why="$memory"
    fi
  fi
  local noun=jobs
  [ "$count" != 1 ] || noun=job
  echo "$count $noun: $why"
}

# gigabytes MB: MB in GB with one decimal, "2.4".
gigabytes() {
  echo "$1" | awk '{ printf "%.1f", $1 / 1024 }' | sed 's/\.0$//'
}

# choose_build_jobs KIND: sets build_jobs to the count this machine runs now for a build of KIND
# and build_jobs_said to the line that says it ("6 jobs: ..."); COBALTINE_JOBS, where set, decides.
choose_build_jobs() {
  local kind="$1"
  if [ -n "${COBALTINE_JOBS:-}" ]; then
    if ! [[ "$COBALTINE_JOBS" =~ ^[1-9][0-9]*$ ]]; then
      echo "COBALTINE_JOBS is a number of jobs, not '$COBALTINE_JOBS'" >&2
      return 2
    fi
    build_jobs=$COBALTINE_JOBS
    build_jobs_said="$build_jobs jobs: COBALTINE_JOBS"
    [ "$build_jobs" != 1 ] || build_jobs_said="1 job: COBALTINE_JOBS"
    return 0
  fi
  local megabytes
  megabytes=$(build_job_megabytes "$kind") || return
  build_jobs_said=$(job_count "$(nproc)" "$(free_megabytes /proc/meminfo)" "$megabytes")
  build_jobs=${build_jobs_said%% *}
}

# run_build NAME COMMAND...: runs a build's command with its output shown as it comes; where it
# fails and the output shows the kernel killed a compiler or linker, says that memory ran out and
# how to run with fewer jobs (build_jobs, from choose_build_jobs).
run_build() {
  local name="$1" output status
  shift
  output="$(mktemp)"
  # The command's status comes through a file: a pipeline's own is tee's, and a failing command
  # must not end the group (the scripts run with errexit) before it is written.
  { local code=0; "$@" 2>&1 || code=$?; echo "$code" >"$output.status"; } | tee "$output"
  status=$(cat "$output.status")
  if [ "$status" != 0 ] && grep -qE 'Killed signal terminated program|terminated with signal 9|signal 9 \[Killed\]' \
       "$output"; then
    if [ "$build_jobs" -gt 1 ]; then
      echo "$name: the build ran out of memory: the kernel killed a compiler while $build_jobs" \
           "jobs ran. Close other programs, or run it again with fewer jobs:" \
           "COBALTINE_JOBS=$((build_jobs / 2)) $name" >&2
    else
      echo "$name: the build ran out of memory: the kernel killed a compiler that ran alone." \
           "Close other programs and run it again." >&2
    fi
  fi
  rm -f "$output" "$output.status"
  return "$status"
}
