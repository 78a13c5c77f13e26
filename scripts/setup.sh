#!/usr/bin/env bash
# The README's two commands: installs what the build (try) or the test suite (test) needs
# from Debian's or Ubuntu's packages, then builds into build/ and either runs synlint on an
# example grammar or runs the whole suite. The package lists are scripts/deps/*.txt:
# build*.txt for building, test*.txt on top of them for the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-}
case $what in
  try) lists=(scripts/deps/build*.txt) ;;
  test) lists=(scripts/deps/build*.txt scripts/deps/test*.txt) ;;
  *) echo "usage: scripts/setup.sh try|test" >&2; exit 2 ;;
esac

mapfile -t packages < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "${lists[@]}" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
tests=OFF
[ "$what" = test ] && tests=ON
cmake -S . -B build -DSYNLINT_TESTS=$tests
cmake --build build
case $what in
  try) build/synlint --report examples/foreign.ebnf ;;
  test) ctest --test-dir build --output-on-failure -j "$(nproc)" ;;
esac
