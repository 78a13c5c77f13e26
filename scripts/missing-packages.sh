#!/usr/bin/env bash
# Prints, one a line, the packages of the given lists (one a line, `#' comments) that this
# machine lacks. A word COMMAND=PACKAGE asks for PACKAGE only when COMMAND is not on the
# path: Node.js and npm, for instance, often come from elsewhere than Debian, and Debian's
# npm conflicts with such a Node.js.
set -euo pipefail
sed -e 's/#.*//' "$@" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u | while read -r word; do
  case $word in
    *=*) command -v "${word%%=*}" > /dev/null && continue
         word=${word#*=} ;;
  esac
  dpkg-query -W -f='${Status}' "$word" 2> /dev/null | grep -q 'ok installed' || echo "$word"
done
