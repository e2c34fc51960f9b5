# Debian roots of another (or the same) Debian release: made with mmdebstrap from the archive this
# machine's apt sources name, and commands run inside them. Sourced by scripts/package (a package
# built in a build root of its release) and scripts/install-check (fresh minimal roots).
#
# Roots and what they keep between runs live in the cache folder below, never in the checkout.
debian_cache="${COBALTINE_DEBIAN_CACHE:-$HOME/.cache/cobaltine-debian}"

# The release of this machine (its codename, as apt and mmdebstrap name releases).
host_release() {
  (. /etc/os-release && printf '%s\n' "${VERSION_CODENAME:-}")
}

# archive_lines <release>: the one-line apt sources of <release>, in the archives this machine's
# apt sources name for its own release: each archive of the machine's release (<host>,
# <host>-updates, <host>-security) gives the same suite of <release>, with the same components.
# Both formats apt reads are followed: deb822 (*.sources) and one-line (*.list).
archive_lines() {
  local release="$1" host
  host="$(host_release)"
  [ -n "$host" ] || { echo "no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  local file
  for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && files+=("$file")
  done
  [ ${#files[@]} -gt 0 ] || { echo "this machine has no apt sources" >&2; return 1; }
  local lines
  lines="$(for file in "${files[@]}"; do
    awk -v deb822="$([[ "$file" == *.sources ]] && echo 1 || echo 0)" -v host="$host" \
        -v release="$release" '
    # One source: every suite of the machine'"'"'s own release, rewritten to <release>.
    function emit(uri, suites, components,    n, i, s, rest) {
      n = split(suites, s, " ")
      for (i = 1; i <= n; i++) {
        if (s[i] == host) rest = ""
        else if (index(s[i], host "-") == 1) rest = substr(s[i], length(host) + 1)
        else continue
        if (rest != "" && rest != "-updates" && rest != "-security") continue
        print "deb " uri " " release rest " " components
      }
    }
    function flush(    n, i, u) {
      if (types ~ /(^| )deb( |$)/ && enabled != "no") {
        n = split(uris, u, " ")
        for (i = 1; i <= n; i++) emit(u[i], suites, components)
      }
      types = uris = suites = components = enabled = ""
    }
    deb822 {
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if ($0 ~ /^#/) next
      field = tolower($1); sub(/:$/, "", field); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "components") components = value
      else if (field == "enabled") enabled = tolower(value)
      next
    }
    END { if (deb822) flush() }
    $1 == "deb" {
      i = 2
      if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      uri = $i; suite = $(i + 1); components = ""
      for (j = i + 2; j <= NF; j++) components = components (components == "" ? "" : " ") $j
      emit(uri, suite, components)
    }
  ' "$file"
  done | awk '!seen[$0]++')"
  if ! grep -q "^deb [^ ]* $release " <<<"$lines"; then
    echo "this machine's apt sources name no archive of its release ($host)" >&2
    return 1
  fi
  printf '%s\n' "$lines"
}

# make_root <release> <target> [mmdebstrap option ...]: a minimal root (--variant=minbase) of
# <release>, written to <target> (a folder, or a tarball when it ends in .tar). It is made under a
# temporary name and renamed when complete, so an interrupted run leaves no half-made root.
make_root() {
  local release="$1" target="$2"
  shift 2
  local lines
  lines="$(archive_lines "$release")" || return 1
  local sources=()
  mapfile -t sources <<<"$lines"
  local partial="$target.partial"
  rm -rf "$partial"
  mkdir -p "$(dirname "$target")"
  [[ "$target" == *.tar ]] || mkdir "$partial"
  local format=directory
  [[ "$target" == *.tar ]] && format=tar
  # dpkg in the root without syncing each file to disk (a root that a crash spoils is made
  # again): most of the time of installing hundreds of packages.
  mmdebstrap --quiet --variant=minbase --mode=root --format="$format" \
    --dpkgopt=force-unsafe-io "$@" "$release" "$partial" "${sources[@]}" ||
    { rm -rf "$partial"; return 1; }
  mv "$partial" "$target"
}

# in_root <root> [--bind <host folder> <folder in the root>]... -- <command ...>: runs the command
# as root inside <root>, with /proc, /dev, /sys and the folders named bound into it, in a mount
# namespace of its own: the mounts exist only for the command and go with it on any exit,
# however it ends, and no other process (nor an `rm -r` of the root) ever reaches through them.
# The environment is a clean one; COBALTINE_* and SOURCE_DATE_EPOCH pass through.
in_root() {
  local root="$1"
  shift
  local binds=()
  while [ $# -gt 0 ] && [ "$1" = --bind ]; do
    binds+=("$2" "$3")
    shift 3
  done
  [ "${1:-}" = -- ] && shift
  # apt inside the root reaches the archive through this machine's name servers. The root's own
  # file goes first: were it a link, copying onto it would write where it points on this machine.
  if [ -f /etc/resolv.conf ]; then
    rm -f "$root/etc/resolv.conf"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  fi
  local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
                     LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive)
  local name
  for name in $(compgen -e); do
    case "$name" in
      COBALTINE_*|SOURCE_DATE_EPOCH) environment+=("$name=${!name}") ;;
    esac
  done
  unshare --mount --propagation private -- bash -euc '
    root="$1"; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    while [ "$1" != -- ]; do
      mkdir -p "$1" "$root$2"
      mount --bind "$1" "$root$2"
      shift 2
    done
    shift
    exec chroot "$root" "$@"' bash "$root" "${binds[@]}" -- env -i "${environment[@]}" "$@"
}

# build_root_with_tree <release> <source tree>: prints the path of the release's build root, made
# on first use (kept in the cache folder above), brought up to date with its release as a machine of
# that release would be, with the source tree as it is (edits not yet committed as well) in
# /root/cobaltine, without its builds and its git folder. Only files whose content differs are
# copied, and they get the time of the copy: the root's own build folders stay, and their next
# build sees every changed file as newer than what it built before, also an edit older than that
# build. Its log goes to standard error. scripts/package builds the release's package there and
# scripts/test runs the tests there.
#
# The tests and the package may be built in one root at once (.ci/run does): making, updating and
# copying into the root take a lock of the release, so a second caller waits for the first and then
# finds the root up to date and the tree copied, instead of two apt runs refusing each other.
build_root_with_tree() {
  local release="$1" source="$2"
  local build_root="$debian_cache/$release/build-root"
  mkdir -p "$debian_cache/$release"
  (
    exec 9>"$debian_cache/$release/build-root.lock"
    flock 9
    # Nothing these commands leave running holds the lock.
    (
      exec 9>&-
      if [ ! -d "$build_root" ]; then
        echo "making the $release build root in $build_root" >&2
        make_root "$release" "$build_root" >&2 || exit 1
      fi
      in_root "$build_root" -- sh -c 'apt-get update -q && apt-get dist-upgrade -y -q' >&2 || exit 1
      mkdir -p "$build_root/root/cobaltine"
      rsync --recursive --links --checksum --delete --exclude=/build --exclude=/.git \
        "$source/" "$build_root/root/cobaltine/" || exit 1
    )
  ) || return 1
  printf '%s\n' "$build_root"
}
