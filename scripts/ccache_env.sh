# Sourced by every script that builds. ccache keys hold absolute paths unless it is told
# where the sources live: with the repository root as its base directory, and the build
# folder left out of the hash (line tables would tie an object to it), a build in one clone
# reuses the objects another clone built from the same sources with the same flags.
# Sourced from a shell by hand, it finds the root itself.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# The test programs' precompiled header: ccache cannot see the macros or __TIME__ uses that
# sit inside one, so it must be told to take the header's own hash for them.
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
