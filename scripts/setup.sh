#!/usr/bin/env bash
# The README's two commands: installs what the build (try) or the test suite (test) needs
# from Debian's or Ubuntu's packages, then builds into build/ and either runs synlint on an
# example grammar or runs the whole suite. The package lists are scripts/deps/*.txt, one
# package a line, `#' comments (see missing-packages.sh): build*.txt for building, test*.txt on top of them for the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob

what=${1:-}
case $what in
  try) lists=(scripts/deps/build*.txt) ;;
  test) lists=(scripts/deps/build*.txt scripts/deps/test*.txt) ;;
  *) echo "usage: bash scripts/setup.sh try|test" >&2; exit 2 ;;
esac

mapfile -t missing < <(bash scripts/missing-packages.sh "${lists[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  if ! command -v apt-get > /dev/null; then
    echo "setup.sh: no apt-get here; install these packages by other means: ${missing[*]}" >&2
    exit 1
  fi
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo > /dev/null; then
    sudo=(sudo)
  else
    echo "setup.sh: not root and no sudo; as root, run: apt-get update && apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "setup.sh: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2> /dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
tests=OFF
[ "$what" = test ] && tests=ON
cmake -S . -B build -DSYNLINT_TESTS=$tests
cmake --build build
case $what in
  try)
    echo "\$ build/synlint --report examples/foreign.ebnf"
    build/synlint --report examples/foreign.ebnf
    ;;
  test) ctest --test-dir build --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$jobs}" ;;
esac
