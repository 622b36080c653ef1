#!/usr/bin/env bash
# bureau adressen in a real terminal, as a person uses it: tmux runs it at
# 80x25, keys are sent and the pane is captured; what was stored is read
# back with `bureau adressen --list`.
# Usage: adressen_tmux_test.sh BUREAU_BINARY
set -uo pipefail
bureau=$1
work=$(mktemp -d)
socket=bureau-test-$$
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tmux_ kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; [[ -n ${2:-} ]] && printf '%s\n' "$2" | sed 's/^/    /'; }
check() { if eval "$2"; then ok "$1"; else fail "$1" "${3:-$(capture)}"; fi; }

start() {
  tmux_ kill-session -t t 2>/dev/null
  tmux_ new-session -d -s t -x 80 -y 25 \
    "cd $work; env LANG=C.UTF-8 TERM=tmux-256color $bureau adressen --db $work/book.db; echo EXIT=\$?; sleep 60"
  tmux_ set-option -t t window-size manual >/dev/null
}
capture() { tmux_ capture-pane -t t -p; }
wait_for() {
  local k
  for k in $(seq 100); do
    capture | grep -q -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
keys() { tmux_ send-keys -t t "$@"; sleep 0.1; }
text() { tmux_ send-keys -t t -l "$1"; sleep 0.15; }
list() { "$bureau" adressen --db "$work/book.db" --list "$@"; }

# ---------------------------------------------------------- an empty book
start
check "the address book starts empty" "wait_for 'Noch keine Adressen'"

# ------------------------------------------------------------- adding two
add() {  # Anrede Vorname Name Straße PLZ Ort
  keys F2
  wait_for 'Neue Adresse' || true
  text "$1"; keys Down; keys Down
  text "$2"; keys Down
  text "$3"; keys Down; keys Down; keys Down
  text "$4"; keys Down
  text "$5"; keys Down
  text "$6"
  keys F2
  wait_for 'Adresse gespeichert' || true
}
add Frau Anna 'Müller' 'Hauptstraße 1' 50667 'Köln'
add Herr Bernd Schmidt 'Lindenweg 5' 10115 Berlin
check "two added addresses are listed" "wait_for '2 gefunden' && capture | grep -q 'Müller, Anna' && capture | grep -q 'Schmidt, Bernd'"
check "they are stored" "[[ \$(list | wc -l) == 2 ]] && list | grep -q 'Köln'" "$(list)"

# ------------------------------------------- a field check keeps the form
keys F2
wait_for 'Neue Adresse' || true
for k in 1 2 3; do keys Down; done
text 'Falsch'
for k in 1 2 3 4; do keys Down; done
text '123'
keys F2
check "a PLZ of three digits is refused with the reason" "wait_for 'Nicht gespeichert'"
keys Escape
check "Esc leaves the form without storing" "wait_for '2 gefunden' && [[ \$(list | wc -l) == 2 ]]"

# ------------------------------------------------------- search as you type
text 'mue'
check "typing searches: ue finds ü" "wait_for '1 gefunden' && capture | grep -q 'Müller, Anna' && ! capture | grep -q 'Schmidt'"
keys Escape
check "Esc clears the search" "wait_for '2 gefunden'"

# --------------------------------------------------------------- changing
text 'schm'
wait_for '1 gefunden' || true
keys Enter
wait_for 'Adresse ändern' || true
for k in $(seq 8); do keys Down; done
keys End
for k in $(seq 6); do keys BSpace; done
text 'Potsdam'
keys F2
check "a change is stored" "wait_for 'Adresse geändert' && list | grep -q 'Potsdam'" "$(list)"

# --------------------------------------------------------------- deleting
keys Delete
wait_for 'J/N' || true
keys n
check "no keeps the address" "[[ \$(list | wc -l) == 2 ]]"
keys Delete
wait_for 'J/N' || true
keys j
check "yes deletes it" "wait_for 'Adresse gelöscht' && [[ \$(list | wc -l) == 1 ]]" "$(list)"

# ------------------------------------------------------------------- ending
keys Escape
keys F10
check "F10 ends with exit 0" "wait_for 'EXIT=0'"

echo "$passed passed, $failed failed"
((failed == 0))
