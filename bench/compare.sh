#!/usr/bin/env bash
# Runs bureau side by side with the tools people know, on the same bytes,
# and prints one line per target: the ratio (median and spread over the
# rounds) and whether the target is met. See bench/README.md.
#
#   bench/compare.sh            # all pairs
#   bench/compare.sh search     # only the pairs named: calendar, typing,
#                               # search, convert, saveload
#
# BUREAU_COMPARE_BUILD   the build folder (default build-compare in the project)
# BUREAU_COMPARE_ROUNDS  rounds of each pair (default 7)
# BUREAU_COMPARE_CLOCK   cpu (default: user + system time, steadier on a
#                        shared machine) or wall
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUREAU_COMPARE_BUILD:-$root/build-compare}
rounds=${BUREAU_COMPARE_ROUNDS:-7}
clock=${BUREAU_COMPARE_CLOCK:-cpu}
pairs=("$@")
((${#pairs[@]})) || pairs=(calendar typing search convert saveload)
export LC_ALL=C

case $clock in cpu | wall) ;; *) echo "compare: BUREAU_COMPARE_CLOCK is cpu or wall" >&2; exit 2 ;; esac

echo "compare: building in $build (Release)" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUREAU_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 --target bureau bureau_bench bureau_process_timer >/dev/null

bureau=$build/bureau
timer=$build/bureau_process_timer
data=$build/compare-data
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# ------------------------------------------------------------------ inputs
echo "compare: making the inputs in $data" >&2
mkdir -p "$data"
rm -f "$data"/part*.txt "$data"/part*.doc
lua5.4 "$root/bench/make_prose.lua" "$data" 8 >/dev/null
parts=()
for ((k = 1; ; ++k)); do
  [[ -f $data/part$k.txt ]] || break
  parts+=("$data/part$k")
  "$bureau" convert --to-doc --width 76 "$data/part$k.txt" "$data/part$k.doc"
done
text_bytes=$(stat -c %s "$data/prose.txt")
# grep reads the text four times over, so that its start-up weighs little.
for _ in 1 2 3 4; do cat "$data/prose.txt"; done >"$scratch/prose4.txt"
: >"$scratch/empty.txt"

# ----------------------------------------------------------------- helpers

# Runs a command once; prints its time in seconds (by $clock) and its peak
# memory in KiB. Standard output goes to $1. An exit status other than 0
# (or one of $ok_codes) ends the comparison.
ok_codes=0
timed() {
  local out=$1 wall cpu rss code
  shift
  read -r wall cpu rss code < <("$timer" --stdout "$out" -- "$@")
  if [[ " $ok_codes " != *" $code "* ]]; then
    echo "compare: '$*' exited with $code" >&2
    exit 1
  fi
  if [[ $clock == wall ]]; then echo "$wall $rss"; else echo "$cpu $rss"; fi
}

# The benchmark programs and the names each offers.
declare -A bench_of=()
for program in "$build"/bureau_*bench*; do
  [[ -x $program && $program != "$timer" ]] || continue
  while read -r name; do bench_of[$name]=$program; done < <("$program" --benchmark_list_tests 2>/dev/null)
done

# The first benchmark whose name is $1 or starts with "$1/"; empty if none.
bench_name() {
  local name
  for name in "${!bench_of[@]}"; do
    if [[ $name == "$1" || $name == "$1/"* ]]; then
      echo "$name"
      return
    fi
  done
}

# One run of benchmark $1; prints its time per iteration in seconds, or
# with $2 = rate its bytes per second.
bench_run() {
  local field=cpu_time
  [[ $clock == wall ]] && field=real_time
  BUREAU_BENCH_CORPUS=$data "${bench_of[$1]}" --benchmark_filter="^$1\$" --benchmark_min_time=0.2 \
    --benchmark_format=json 2>/dev/null |
    awk -v field="$field" -v want="${2:-time}" -F': ' '
      /"error_occurred"/ { failed = 1 }
      $1 ~ "\"" field "\"" { t = $2 + 0 }
      /"time_unit"/ { u = $2; gsub(/[",]/, "", u) }
      /"bytes_per_second"/ { r = $2 + 0 }
      END {
        if (failed) { print "error"; exit }
        s = u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1
        if (want == "rate") print r; else print t * s
      }'
}

# Median, smallest and largest of the numbers in file $1.
stats() {
  sort -g "$1" | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.3g %.3g %.3g\n", m, v[1], v[NR] }'
}

# Prints the line of one target: label, the median with its spread, and
# met or not met for "median <= target" (or "< target" with $3 = lt); a
# target of - prints the figure for reference only.
report() {
  local label=$1 file=$2 op=$3 target=$4 unit=${5:-x}
  local median low high verdict
  read -r median low high < <(stats "$file")
  if [[ $target == - ]]; then
    printf '%-58s %8s%s (%s..%s)  for reference\n' "$label" "$median" "$unit" "$low" "$high"
    return
  fi
  verdict=$(awk -v m="$median" -v t="$target" -v op="$op" \
    'BEGIN { ok = op == "lt" ? m < t : m <= t; print ok ? "met" : "NOT MET" }')
  local sign="<="
  [[ $op == lt ]] && sign="<"
  printf '%-58s %8s%s (%s..%s)  target %s %s%s  %s\n' "$label" "$median" "$unit" "$low" "$high" "$sign" "$target" \
    "$unit" "$verdict"
}

not_built() { printf '%-58s not built (%s)\n' "$1" "$2"; }

# Ratio A/B of two benchmarks over the rounds, the order swapped each round.
bench_ratio() {
  local label=$1 a=$2 b=$3 target=$4
  local name_a name_b
  name_a=$(bench_name "$a")
  name_b=$(bench_name "$b")
  if [[ -z $name_a || -z $name_b ]]; then
    not_built "$label" "$([[ -z $name_a ]] && echo "$a" || echo "$b")"
    return
  fi
  local file=$scratch/ratio.$RANDOM ta tb
  for ((r = 0; r < rounds; ++r)); do
    if ((r % 2 == 0)); then
      ta=$(bench_run "$name_a")
      tb=$(bench_run "$name_b")
    else
      tb=$(bench_run "$name_b")
      ta=$(bench_run "$name_a")
    fi
    if [[ $ta == error || $tb == error ]]; then
      printf '%-58s failed (%s)\n' "$label" "$([[ $ta == error ]] && echo "$name_a" || echo "$name_b")"
      return
    fi
    awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f\n", a / b }' >>"$file"
  done
  report "$label" "$file" le "$target"
}

# ------------------------------------------------------------------- pairs

pair_calendar() {
  bench_ratio "calendar round trip: natives from C++ / formula loop" \
    BM_CalendarRoundTrip_Natives BM_CalendarRoundTrip_Formula 4
  bench_ratio "calendar round trip: natives from Lua / bare Lua C function" \
    BM_CalendarRoundTrip_LuaNatives BM_CalendarRoundTrip_LuaBare 1.5
}

pair_typing() {
  local b name file t
  for b in BM_TypedCharacter_SameLineCount BM_TypedCharacter_NewLine; do
    name=$(bench_name "$b")
    if [[ -z $name ]]; then
      not_built "typed character ($b)" "$b"
      continue
    fi
    file=$scratch/typing.$b
    for ((r = 0; r < rounds; ++r)); do
      t=$(bench_run "$name")
      if [[ $t == error ]]; then
        printf '%-58s failed (%s)\n' "typed character with layout ($name)" "$name"
        continue 2
      fi
      awk -v t="$t" 'BEGIN { printf "%.3f\n", t * 1e6 }' >>"$file"
    done
    report "typed character with layout ($name)" "$file" lt 10 " us"
  done
}

# grep's bytes per second over the text: its time on the text four times
# over less its time on an empty file (its start-up).
grep_rate() {
  local full empty
  read -r full _ < <(timed /dev/null grep "$@" Stundenlohn "$scratch/prose4.txt")
  read -r empty _ < <(timed /dev/null grep "$@" Stundenlohn "$scratch/empty.txt")
  awk -v f="$full" -v e="$empty" -v n="$text_bytes" 'BEGIN { d = f - e; if (d <= 0) d = 1e-6; print 4 * n / d }'
}

pair_search() {
  local mode file ours theirs flags labels=("case ignored" "exact" "case ignored, whole words" "exact, whole words")
  ok_codes="0 1"
  for mode in 0 1 2 3; do
    flags=-F
    ((mode % 2 == 0)) && flags=-Fi
    file=$scratch/search.$mode
    for ((r = 0; r < rounds; ++r)); do
      if ((r % 2 == 0)); then
        ours=$(bench_run "BM_CorpusSearch/$mode" rate)
        theirs=$(grep_rate "$flags")
      else
        theirs=$(grep_rate "$flags")
        ours=$(bench_run "BM_CorpusSearch/$mode" rate)
      fi
      [[ $ours == error ]] && { echo "compare: BM_CorpusSearch/$mode failed" >&2; exit 1; }
      awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.4f\n", b / a }' >>"$file"
    done
    report "search mode $mode (${labels[mode]}): grep $flags rate / ours" "$file" le 1
  done
  ok_codes=0
}

# Runs `bureau convert` ($1: --to-doc or --to-text) and fold over every part,
# alternating; the ratio of the summed times, and each part's peak memory
# against twice its stored lines plus its input.
convert_pair() {
  local direction=$1
  local file=$scratch/convert$direction memory=$scratch/memory$direction
  local part t rss a b input
  for ((r = 0; r < rounds; ++r)); do
    a=0 b=0
    for part in "${parts[@]}"; do
      if [[ $direction == --to-doc ]]; then
        input=$part.txt
        set -- "$bureau" convert --to-doc --width 76 "$input" -
      else
        input=$part.doc
        set -- "$bureau" convert --to-text "$input" -
      fi
      if ((r % 2 == 0)); then
        read -r t rss < <(timed "$scratch/out" "$@")
        a=$(awk -v s="$a" -v t="$t" 'BEGIN { print s + t }')
        read -r t _ < <(timed "$scratch/fold" fold -s -w 76 "$part.txt")
        b=$(awk -v s="$b" -v t="$t" 'BEGIN { print s + t }')
      else
        read -r t _ < <(timed "$scratch/fold" fold -s -w 76 "$part.txt")
        b=$(awk -v s="$b" -v t="$t" 'BEGIN { print s + t }')
        read -r t rss < <(timed "$scratch/out" "$@")
        a=$(awk -v s="$a" -v t="$t" 'BEGIN { print s + t }')
      fi
      echo "$part $rss $(stat -c %s "$input")" >>"$memory"
    done
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >>"$file"
  done
  report "convert $direction (all parts) / fold -s -w 76" "$file" le 1
  # The stored lines: each exported line ends with a line feed but the last.
  local lines worst=$scratch/worst$direction
  for part in "${parts[@]}"; do
    lines=$(("$(tr -cd '\n' <"$scratch/$(basename "$part").lines" | wc -c)" + 1))
    awk -v p="$part" -v lines="$lines" '$1 == p {
        limit = 2 * lines * (76 + 5) * 2 + $3
        print $2 * 1024 / limit
      }' "$memory"
  done | sort -g | tail -n 1 >"$worst"
  report "convert $direction peak memory / (2 x stored lines + input), worst part" "$worst" le 1
}

pair_convert() {
  local part
  for part in "${parts[@]}"; do "$bureau" convert --to-text "$part.doc" "$scratch/$(basename "$part").lines"; done
  convert_pair --to-doc
  convert_pair --to-text
}

pair_saveload() {
  bench_ratio "document load + save / copying the file" BM_CorpusLoadSave BM_CorpusCopyFiles 2
  # How far any load and save of the format could go: the records spread
  # into lines and gathered back with nothing else (see corpus_bench.cpp).
  bench_ratio "  the format's floor / copying the file" BM_CorpusRecordsFloor BM_CorpusCopyFiles -
  bench_ratio "  load + save / the format's floor" BM_CorpusLoadSave BM_CorpusRecordsFloor -
}

echo "compare: $rounds rounds, $clock time; text of $text_bytes bytes in ${#parts[@]} documents" >&2
for pair in "${pairs[@]}"; do
  case $pair in
    calendar | typing | search | convert | saveload) "pair_$pair" ;;
    *) echo "compare: no pair '$pair' (calendar, typing, search, convert, saveload)" >&2; exit 2 ;;
  esac
done
