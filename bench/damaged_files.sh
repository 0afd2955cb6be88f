#!/bin/sh
# How long the command line takes, and how much memory, to refuse (or read)
# every damaged image and project fixture of tests/fixtures/damaged, on one
# worker thread and on eight; measured with /usr/bin/time -v, slowest first.
# A damaged file should be refused in well under 2 s and 200 MB.
#
# usage: bench/damaged_files.sh [BUILD_DIR]   (default: build)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
qzn=${1:-$here/build}/qzn
[ -x "$qzn" ] || { echo "no qzn at $qzn" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$here/tests/fixtures/damaged" -type f | sort | while read -r file; do
  case $(echo "$file" | tr 'A-Z' 'a-z') in
    *.tif | *.tiff | *.bmp | *.jpg | *.jpeg | *.png | *.gif | *.prj) ;;
    *) continue ;;
  esac
  for threads in 1 8; do
    rm -f "$work/out.gen"
    env -u DISPLAY -u WAYLAND_DISPLAY QZN_THREADS=$threads /usr/bin/time -v -o "$work/time" \
      timeout 120 "$qzn" -i "$file" -o "$work/out.gen" >/dev/null 2>&1
    status=$?
    awk -v t="$threads" -v s="$status" -v f="${file#"$here"/tests/fixtures/damaged/}" '
      /Elapsed \(wall clock\)/ { n = split($NF, p, ":"); secs = p[n] + (n > 1 ? 60 * p[n - 1] : 0) + (n > 2 ? 3600 * p[n - 2] : 0) }
      /Maximum resident set size/ { mb = $NF / 1024 }
      END { printf "%8.2f s %8.1f MB  %d thread(s)  exit %d  %s\n", secs, mb, t, s, f }' "$work/time"
  done
done | sort -rn
