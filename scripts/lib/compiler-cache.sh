# The compiler cache every build of a machine shares (the test build, the release build and the
# package made from it, the sweeps' build), so that a build whose flags agree with an earlier one
# finds its units there, and one build never empties what another filled. Sourced by the scripts
# that build.
#
# use_compiler_cache ROOT: exports ccache's settings for builds of the source tree at ROOT. One
# cache per machine (in a Debian build root, the release's own, which scripts/test and
# scripts/package bind there), keyed on paths relative to the project root, so a fresh clone in
# another folder hits what an earlier build of the same sources left. The precompiled headers need
# the sloppiness settings; the cache still hashes every header's content. A miss compiles at once:
# the cache keys the result on the headers the compiler's own dependency list names (depend
# mode), instead of preprocessing every unit a first time for it. Every build keeps the same
# size: one that kept ccache's default (5 GB) cleaned the cache down to it and threw away most of
# the test build's units (its sanitized objects are most of the 8 GB).
use_compiler_cache() {
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/cobaltine-ccache}"
  export CCACHE_BASEDIR="$1"
  export CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  export CCACHE_DEPEND=true
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
}
