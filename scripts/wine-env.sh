# Sourced with the Windows build directory: Wine in a prefix of Pelk's own
# there (made on first use), quiet, and without offering to install Mono or
# Gecko into it. Wine leaves its server's socket directory in TMPDIR, so the
# programs run from here get a temporary directory in the build tree.
export WINEPREFIX=$1/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$1/tmp
mkdir -p "$TMPDIR"
