# Sourced with the Windows build directory: Wine in a prefix of Pelk's own
# there (made on first use), quiet, and without offering to install Mono or
# Gecko into it.
export WINEPREFIX=$1/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
