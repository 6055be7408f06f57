#!/usr/bin/env bash
# Many-files benchmark: a payload of many tiny files in one folder (help pages, templates, reference
# tables), packed, installed and removed by the suite's tools and by 7-Zip and rm on the same files;
# then the same at a tenth of the files, for the scaling. Prints every figure, the ratios of each
# round and each target with whether it is met. Not part of the test command; see README.
#
#   bash bench/many_files_bench.sh [--files N] [--small N] [--rounds N] [--work DIR] [--build DIR]
#
#   --files N    files in the large payload (default 20000), 100 bytes each, all in Doc
#   --small N    files in the small payload the scaling is measured against (default 2000)
#   --rounds N   interleaved rounds (default 5: a round takes seconds, and rounds differ widely on a
#                shared machine, so the medians need more of them than a long benchmark does)
#   --work DIR   scratch folder (default ${TMPDIR:-/tmp}/tlx-many-files-bench)
#   --build DIR  the native build folder (default build/native)
#
# Each payload is the sample payload plus the tiny files in Doc. In each round, for both payloads:
# `tlxpack build` (which measures the required space by installing the new distribution twice) against
# `7zz a -mx=9 -m0=lzma -md=8m -mf=off -mmt=1` of the payload (tlxpack's own method: LZMA level 9, 8 MiB
# dictionary, one thread), `tlxsetup /VERYSILENT` into a mapped drive
# c: against `7zz x` of that archive, `tlxsetup /UNINSTALL /VERYSILENT` of that installation against
# `rm -r` of 7-Zip's extraction. Ratios are medians of each round's own ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=20000
small=2000
rounds=5
work=${TMPDIR:-/tmp}/tlx-many-files-bench
build=$root/build/native
while [ $# -gt 0 ]; do
  case $1 in
    --files) files=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "many_files_bench: unknown argument $1" >&2; exit 2 ;;
  esac
done

tlxpack=$build/tools/tlxpack/tlxpack
tlxsetup=$build/tools/tlxsetup/tlxsetup
mksample=$build/tools/mksample/mksample
for tool in "$tlxpack" "$tlxsetup" "$mksample"; do
  [ -x "$tool" ] || { echo "many_files_bench: $tool missing; build the native tree first (bash scripts/build.sh native)" >&2; exit 1; }
done
for cmd in 7zz /usr/bin/time python3; do
  command -v "$cmd" >/dev/null || { echo "many_files_bench: $cmd missing (bash scripts/install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$work"
work=$(cd "$work" && pwd)
load() { cut -d' ' -f1 /proc/loadavg; }
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load $(load); $(date -u '+%Y-%m-%d %H:%M UTC')"

# payload N: the sample payload plus N files of 100 bytes in Doc (made once per N).
payload() {
  local dir=$work/payload-$1
  if [ ! -f "$dir.done" ]; then
    rm -rf "$dir"
    "$mksample" "$dir" 2>/dev/null
    python3 - "$dir/Doc" "$1" <<'EOF'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(f"{folder}/page{i:06d}.htm", "wb") as f:
        f.write((b"%06d " % i) * 14 + b"\r\n")
EOF
    touch "$dir.done"
  fi
  echo "$dir"
}

# timed FILE COMMAND...: runs COMMAND, appends its seconds to FILE.
timed() {
  local out=$1; shift
  /usr/bin/time -f '%e' -o "$work/time.tmp" "$@" > "$work/last.log" 2>&1 || {
    echo "many_files_bench: failed: $*" >&2; tail -5 "$work/last.log" >&2; exit 1; }
  cat "$work/time.tmp" >> "$out"
}

# round N: one round of the six timed commands on the payload of N files.
round() {
  local n=$1 p dist=$work/dist-$1 archive=$work/payload-$1.7z drive=$work/c-$1 x=$work/x-$1
  p=$(payload "$n")
  rm -rf "$dist" "$archive" "$drive" "$x" "$work/registry.ini"
  timed "$work/$n.build" "$tlxpack" build "$p" -o "$dist"
  (cd "$p" && timed "$work/$n.7za" 7zz a -mx=9 -m0=lzma -md=8m -mf=off -mmt=1 "$archive" .)
  mkdir -p "$drive"
  (cd "$dist" && TLX_DESKTOP='c:\Desktop' TLX_REGISTRY="$work/registry.ini" \
    timed "$work/$n.install" "$tlxsetup" --drive "c=$drive" /VERYSILENT '/DIR=c:\tlx' /NOSHORTCUT)
  timed "$work/$n.7zx" 7zz x -o"$x" "$archive"
  [ "$(find "$drive/tlx/Doc" -name 'page*' | wc -l)" = "$n" ] || { echo "many_files_bench: installation incomplete" >&2; exit 1; }
  (cd "$dist" && TLX_DESKTOP='c:\Desktop' TLX_REGISTRY="$work/registry.ini" \
    timed "$work/$n.uninstall" "$tlxsetup" --drive "c=$drive" /UNINSTALL /VERYSILENT '/DIR=c:\tlx')
  [ ! -e "$drive/tlx" ] || { echo "many_files_bench: /UNINSTALL left $drive/tlx" >&2; exit 1; }
  timed "$work/$n.rm" rm -r "$x"
  rm -rf "$dist" "$archive" "$drive" "$work/registry.ini"
  load >> "$work/load"
}

rm -f "$work"/*.build "$work"/*.7za "$work"/*.install "$work"/*.7zx "$work"/*.uninstall "$work"/*.rm "$work/load"
for r in $(seq "$rounds"); do
  round "$small"
  round "$files"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { paste -d' ' "$1" "$2" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }' | median | awk '{ printf "%.2f", $1 }'; }
met() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "NOT met" }'; }
echo "load averages after each round: $(tr '\n' ' ' < "$work/load")"
echo
printf '%-34s %10s %10s\n' "median seconds" "$small" "$files"
for step in build:"tlxpack build" 7za:"7zz a" install:"tlxsetup /VERYSILENT" 7zx:"7zz x" \
            uninstall:"tlxsetup /UNINSTALL" rm:"rm -r"; do
  printf '%-34s %10s %10s\n' "${step#*:}" "$(median < "$work/$small.${step%%:*}")" "$(median < "$work/$files.${step%%:*}")"
done
echo
echo "targets ($files files of 100 bytes in one folder; ratios: median of each round's):"
for t in build:7za:"tlxpack build / 7zz a" install:7zx:"tlxsetup / 7zz x" uninstall:rm:"/UNINSTALL / rm -r"; do
  IFS=: read -r ours theirs name <<< "$t"
  r=$(ratio "$work/$files.$ours" "$work/$files.$theirs")
  printf '  %-40s %8s  %s   (rounds: %s)\n' "$name <= 2" "$r" "$(met "$r" 2)" \
    "$(paste -d' ' "$work/$files.$ours" "$work/$files.$theirs" | awk '{ printf "%s%.2f", (NR > 1) ? " " : "", ($2 > 0) ? ($1 / $2) : 0 }')"
done
for t in build:"tlxpack build" install:"tlxsetup /VERYSILENT" uninstall:"tlxsetup /UNINSTALL"; do
  r=$(ratio "$work/$files.${t%%:*}" "$work/$small.${t%%:*}")
  printf '  %-40s %8s  %s\n' "${t#*:} $files / $small <= 12" "$r" "$(met "$r" 12)"
done
