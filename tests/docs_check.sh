#!/usr/bin/env bash
# The documents stay true: README.md and docs/*.md of the checkout SOURCE.
# Usage: docs_check.sh SOURCE CHECK
#   links    every relative link leads to a file that exists, and its #anchor
#            to a heading of that file
#   scripts  every scripts/NAME they name exists, and is executable unless it
#            is a .sh that the scripts source
#   figures  every figure names the script that measures it: each section of
#            docs/performance.md, and each line of the README's "What it costs"
#   catches  each of the checks above fails on a copy of SOURCE with one fault
set -euo pipefail
source=$1
check=$2

# The documents, as paths below SOURCE.
documents() {
  (cd "$source" && printf '%s\n' README.md docs/*.md)
}

# The anchors of FILE's headings, as the Markdown renderers of code forges
# make them: lower case, spaces to dashes, other punctuation dropped.
anchors() {
  awk '/^```/ { fenced = !fenced } !fenced && /^#+ / {
      sub(/^#+ +/, ""); s = tolower($0); gsub(/[^a-z0-9 _-]/, "", s); gsub(/ /, "-", s); print s
    }' "$1"
}

# FILE's links as "LINE TARGET", code spans and fenced blocks left out.
links() {
  awk '/^```/ { fenced = !fenced; next } !fenced {
      line = $0; gsub(/`[^`]*`/, "", line)
      while (match(line, /\]\([^) ]+\)/)) {
        print NR, substr(line, RSTART + 2, RLENGTH - 3); line = substr(line, RSTART + RLENGTH)
      }
    }' "$1"
}

check_links() {
  local doc number target path anchor failed=0
  while read -r doc; do
    while read -r number target; do
      case $target in *://* | mailto:*) continue ;; esac
      path=${target%%#*}
      anchor=
      [ "$path" = "$target" ] || anchor=${target#*#}
      if [ -z "$path" ]; then
        path=$doc
      else
        path=$(dirname "$doc")/$path
      fi
      if [ ! -e "$source/$path" ]; then
        echo "$doc:$number: $target: no such file"
        failed=1
      elif [ -n "$anchor" ] && ! grep -qxF -- "$anchor" <<<"$(anchors "$source/$path")"; then
        echo "$doc:$number: $target: no such heading in $path"
        failed=1
      fi
    done < <(links "$source/$doc")
  done < <(documents)
  return $failed
}

check_scripts() {
  local doc number name failed=0
  while read -r doc; do
    while IFS=: read -r number name; do
      name=${name%.}
      [ ! -d "$source/$name" ] || continue
      if [ ! -f "$source/$name" ]; then
        echo "$doc:$number: $name: no such script"
        failed=1
      elif [[ $name != *.sh && ! -x $source/$name ]]; then
        echo "$doc:$number: $name: not executable"
        failed=1
      fi
    done < <(grep -noE 'scripts/[A-Za-z0-9_./-]*' "$source/$doc")
  done < <(documents)
  return $failed
}

# A figure's script is named in code, as `scripts/bench`.
check_figures() {
  awk -v doc=docs/performance.md '
    function close_section() {
      if (heading != "" && !named) { print doc ":" at ": section \"" heading "\" names no scripts/ script"; failed = 1 }
    }
    /^##+ / { close_section(); heading = $0; sub(/^#+ +/, "", heading); at = FNR; named = 0; next }
    /`scripts\// { named = 1 }
    END { close_section(); exit failed }' "$source/docs/performance.md" || return 1
  awk '
    function close_item() {
      if (item != "" && (item !~ /`scripts\// || item !~ /\(docs\/performance\.md/)) {
        print "README.md:" at ": a figure without its script and docs/performance.md"; failed = 1
      }
      item = ""
    }
    /^## / { close_item(); costs = ($0 == "## What it costs"); next }
    !costs { next }
    /^- / { close_item(); item = $0; at = FNR; ++items; next }
    /^$/ { close_item(); next }
    { item = item " " $0 }
    END {
      close_item()
      if (!items) { print "README.md: no figures under \"## What it costs\""; failed = 1 }
      exit failed
    }' "$source/README.md"
}

# One fault a case, in a scratch copy of the documents, the scripts and the
# data that they link to: the check that must catch it, and the shell command
# that makes it there.
catch_cases=(
  "links|echo '[a file](docs/missing.md)' >>README.md"
  "links|echo '[a heading](building.md#no-such-heading)' >>docs/browser.md"
  "links|echo '[here](#nowhere)' >>docs/releases.md"
  "links|echo '![a picture](docs/none.png)' >>README.md"
  "links|rm docs/windows.md"
  "scripts|echo 'Run \`scripts/nothing-here\`.' >>docs/development.md"
  "scripts|rm scripts/bench-web"
  "scripts|chmod -x scripts/bench"
  "figures|printf '\n## A new figure\n\nIt takes 3 ms.\n' >>docs/performance.md"
  "figures|sed -i '/^## What it costs/{n;a - A still picture costs 3 ms.
}' README.md"
)

check_catches() {
  local case kind fault failed=0 output
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  for case in "" "${catch_cases[@]}"; do
    rm -rf "$tmp/copy"
    mkdir "$tmp/copy"
    cp -a "$source/README.md" "$source/LICENSE" "$source/docs" "$source/scripts" "$source/data" "$tmp/copy/"
    kind=${case%%|*}
    fault=${case#*|}
    (cd "$tmp/copy" && eval "$fault")
    for check in links scripts figures; do
      if output=$(bash "$0" "$tmp/copy" "$check" 2>&1); then
        if [ "$check" = "$kind" ]; then
          echo "not caught by $check: $fault"
          failed=1
        fi
      elif [ "$check" = "$kind" ]; then
        echo "caught by $check: $fault"
      elif [ "$check" != "$kind" ]; then
        echo "$check fails where it should not (${fault:-no fault}):"
        echo "$output"
        failed=1
      fi
    done
  done
  return $failed
}

case $check in
links) check_links ;;
scripts) check_scripts ;;
figures) check_figures ;;
catches) check_catches ;;
*)
  echo "unknown check: $check"
  exit 2
  ;;
esac
