# shellcheck shell=bash
# Sourced by scripts/test-web and scripts/bench-web: builds the page and
# pelk_snapshot, and installs puppeteer-core at the version of the committed
# lock file into build-web/node/ beside the scripts that drive the browsers.
. scripts/lib/deps.sh
pelk_install_missing "${PELK_BUILD_PACKAGES[@]}" "${PELK_TEST_PACKAGES[@]}" "${PELK_WEB_TEST_PACKAGES[@]}"
scripts/web --no-serve >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELK_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target pelk_snapshot >/dev/null
node_dir=build-web/node
mkdir -p "$node_dir"
cp tests/web/package.json tests/web/package-lock.json tests/web/*.mjs bench/web/*.mjs "$node_dir"/
(cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
