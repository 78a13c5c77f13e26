#!/usr/bin/env bash
# The Debian package: built with cpack from the Release build, checked by lintian (an error
# fails the step, warnings are shown), installed into this machine with dpkg, its programs,
# manual pages and completions found where they belong, then removed and purged, leaving
# none of its files behind.
set -euo pipefail
cd "$(dirname "$0")/../.."

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
fail() { echo "package: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' synlint 2> /dev/null | grep -q 'ok installed'; then
  fail "a synlint package is installed already; remove it first (this step installs and removes its own)"
fi

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build"
rm -f "$build"/synlint_*.deb
# the changelog's date is the last commit's, so that two builds of one commit give one package
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2> /dev/null || date +%s) && export SOURCE_DATE_EPOCH
(cd "$build" && cpack -G DEB > /dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/synlint_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: $(ls "$build"/*.deb 2> /dev/null)"
echo "built $deb"
dpkg-deb -I "$deb"

# what the package holds: every program with its manual page and its three completions
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|')
has() { grep -qxF "$1" <<< "$contents" || fail "$deb lacks $1"; }
programs=$(grep '^/usr/bin/.' <<< "$contents" | sed 's|^/usr/bin/||')
grep -qx synlint <<< "$programs" || fail "$deb holds no /usr/bin/synlint"
for p in $programs; do
  echo "program: $p"
  has "/usr/share/man/man1/$p.1.gz"
  has "/usr/share/bash-completion/completions/$p"
  has "/usr/share/zsh/vendor-completions/_$p"
  has "/usr/share/fish/vendor_completions.d/$p.fish"
done
has /usr/share/doc/synlint/copyright
has /usr/share/doc/synlint/changelog.gz
has /usr/share/doc/synlint/examples/expr.ebnf
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends does not name libc6"

echo "lintian:"
lintian --fail-on error "$deb" || fail "lintian reports an error"

# Minimal images exclude manual pages and documents from what dpkg unpacks
# (/etc/dpkg/dpkg.cfg.d/excludes); the package's own are wanted here.
as_root dpkg --path-include='/usr/share/man/*' --path-include='/usr/share/doc/*' -i "$deb"
trap 'as_root dpkg --purge synlint > /dev/null 2>&1 || true' EXIT
# synlint goes on to ask for a file after --version (status 1); what counts is what it writes
version_text=$(/usr/bin/synlint --version 2> /dev/null || true)
echo "$version_text"
grep -q "^synlint $version " <<< "$version_text" || fail "the installed synlint --version does not name $version"
/usr/bin/synlint --report /usr/share/doc/synlint/examples/expr.ebnf
page=$(man -w synlint)
[ "$page" = /usr/share/man/man1/synlint.1.gz ] || fail "man -w synlint gives $page"
fish_home=$(mktemp -d)
for p in $programs; do
  { "/usr/bin/$p" --version 2> /dev/null || true; } | grep -q "$p" || fail "$p --version does not name it"
  bash -c ". /usr/share/bash-completion/completions/$p && complete -p $p" > /dev/null ||
    fail "the bash completion of $p does not load"
  # zsh and fish find the installed completions by themselves
  if command -v zsh > /dev/null; then
    [ "$(zsh -f -c "autoload -Uz compinit && compinit -u -D && print -r -- \$_comps[$p]")" = "_$p" ] ||
      fail "zsh does not find the completion of $p"
  fi
  if command -v fish > /dev/null; then
    # a fresh home: no configuration of the user's, the system's vendor directories
    HOME=$fish_home XDG_CONFIG_HOME= XDG_DATA_HOME= fish -c "complete -C'$p --'" | grep -q -- '^--help' ||
      fail "fish does not find the completion of $p"
  fi
done
rm -rf "$fish_home"

as_root dpkg -r synlint
# with no configuration files to keep, -r leaves nothing for --purge
if dpkg-query -W -f='${Status}' synlint 2> /dev/null | grep -q config-files; then as_root dpkg --purge synlint; fi
trap - EXIT
if dpkg-query -W -f='${Status}' synlint 2> /dev/null | grep -q 'installed'; then
  fail "synlint is still installed: $(dpkg-query -W -f='${Status}' synlint)"
fi
while read -r f; do
  [ -d "$f" ] && continue
  [ ! -e "$f" ] || fail "$f is left after the purge"
done <<< "$contents"
echo "package: built, installed, run and removed"
