#!/usr/bin/env bash
# bureau edit in a real terminal: tmux runs it at 80x25, keys are sent with
# send-keys and the pane is captured and compared, against what the
# headless mode shows for the same keys and against the files written.
# Usage: edit_tmux_test.sh BUREAU_BINARY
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

# Starts `bureau ARGS` in a fresh session of COLSxROWS; the shell after it
# reports the exit code and whether the terminal is back in its cooked mode.
start() {
  local cols=$1 rows=$2; shift 2
  tmux_ kill-session -t t 2>/dev/null
  tmux_ new-session -d -s t -x "$cols" -y "$rows" \
    "cd $work; env LANG=C.UTF-8 TERM=tmux-256color $bureau $*; echo EXIT=\$?; stty -a | grep -o -- ' icanon\| -icanon' | sed 's/^ /STTY=/'; sleep 60"
  tmux_ set-option -t t window-size manual >/dev/null
}
capture() { tmux_ capture-pane -t t -p; }
capture_colours() { tmux_ capture-pane -t t -p -e; }
# Waits until the pane shows TEXT (a grep pattern); false after 10 s.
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
# The pane's rows 1-23 (the text window) and the same of a headless dump.
window_rows() { sed -n '2,24p'; }

# ---------------------------------------- keys as the terminal sends them
cat > "$work/keys.lua" <<'LUA'
local seen = {}
screen_write(0, 0, "bereit")
while true do
  local k = read_key()
  if k == nil or k == "<F10>" then break end
  seen[#seen + 1] = k
  local all = table.concat(seen, " ")
  for row = 0, 5 do screen_write(row + 1, 0, all:sub(row * 80 + 1, row * 80 + 80)) end
end
LUA
start 80 25 run keys.lua
wait_for bereit || true
for k in Up S-Up C-Left C-Right C-Home C-End Home End PPage NPage IC DC BSpace Tab BTab Enter \
         F1 F2 F5 F9 F12 S-F2 M-x C-a C-s C-q M-Up; do
  keys "$k"
done
text 'äÖß€<'
keys Escape
wait_for '<Esc>' || true
got=$(capture | sed -n 2,4p | tr -d '\n')
want='<Up> <Shift-Up> <Ctrl-Left> <Ctrl-Right> <Ctrl-Home> <Ctrl-End> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <Backspace> <Tab> <Shift-Tab> <Enter> <F1> <F2> <F5> <F9> <F12> <Shift-F2> <Alt-X> <Ctrl-A> <Ctrl-S> <Ctrl-Q> <Alt-Up> ä Ö ß < <Esc>'
if [[ $got == "$want" ]]; then ok "keys arrive in the key notation"; else fail "keys arrive in the key notation" "$got"; fi
keys F10
wait_for 'EXIT=0' || true

letter='Sehr geehrte Damen und Herren, hiermit bestätigen wir Ihren Termin am Montag, den 15. März, um 10 Uhr. Bitte bringen Sie die Unterlagen mit.'

# ------------------------------------------------ typing wraps the paragraph
start 80 25 edit brief.doc
if wait_for 'F1 Hilfe'; then ok "the editor starts"; else fail "the editor starts" "$(capture)"; fi
text "$letter"
keys Enter
text 'Mit freundlichen Grüßen'
wait_for 'Grüßen' || true
shown=$(capture | window_rows)
expected=$(printf '%s<Enter>Mit freundlichen Grüßen' "$letter" | "$bureau" edit --keys - --dump | window_rows)
if [[ $shown == "$expected" ]]; then ok "typing wraps as the headless layout does"
else fail "typing wraps as the headless layout does" "$(diff <(echo "$expected") <(echo "$shown"))"; fi

# ------------------------------------------------- saved, reloaded the same
keys Up Up Up Home
keys F2
if wait_for 'Gespeichert'; then ok "F2 saves"; else fail "F2 saves" "$(capture)"; fi
before=$(capture | window_rows)
keys F10
if wait_for 'EXIT=0'; then ok "F10 without changes ends at once"; else fail "F10 without changes ends at once" "$(capture)"; fi
# The export writes each line; a soft line end keeps its space.
plain() { "$bureau" convert --to-text --utf8 "$1" /dev/stdout | tr -d '\r' | sed -z 's/ \n/ /g'; }
if [[ $(plain "$work/brief.doc") == "$letter"$'\n''Mit freundlichen Grüßen' ]]; then ok "the saved document holds the text"
else fail "the saved document holds the text" "$(plain "$work/brief.doc")"; fi
start 80 25 edit brief.doc
wait_for 'brief.doc' || true
after=$(capture | window_rows)
if [[ $after == "$before" ]]; then ok "the document loads into the same screen"
else fail "the document loads into the same screen" "$(diff <(echo "$before") <(echo "$after"))"; fi

# -------------------------------------------- a block moved and set bold
keys Down Down Down Down Down End
keys Enter
text 'zwei eins drei'
keys Home Right Right Right Right Right
keys M-w
keys M-x
keys Home
keys M-v
keys Home
keys M-w
keys C-b
keys Escape
sleep 0.1
keys End
wait_for 'eins zwei drei' && ok "a block is moved" || fail "a block is moved" "$(capture)"
row=$(capture_colours | grep 'zwei drei')
eins=$(printf '%s' "$row" | sed 's/eins.*//' | grep -o $'\e\\[[0-9;]*m' | tail -1)
zwei=$(printf '%s' "$row" | sed 's/zwei.*//' | grep -o $'\e\\[[0-9;]*m' | tail -1)
if [[ -n $eins && $eins != "$zwei" ]]; then ok "the moved block is shown bold"
else fail "the moved block is shown bold" "$(printf '%s' "$row" | cat -v)"; fi

# ------------------------------- search across a hyphenated line end
keys C-e  # centred
keys End
keys Enter
keys C-l  # left again
text 'Wir danken Ihnen herzlich für die zugesandten Versicherungs-unterlagen.'
keys Up Up Up Up Up Up Up Home
keys F4
text 'versicherungsunterlagen'
keys Enter
keys Enter
if wait_for 'Z 6  S 47'; then ok "search finds a word across a hyphenated line end"
else fail "search finds a word across a hyphenated line end" "$(capture)"; fi

# ------------------------------------------------------ quitting asks first
keys F10
if wait_for 'Vor dem Beenden speichern'; then ok "F10 with changes asks first"; else fail "F10 with changes asks first" "$(capture)"; fi
keys n
if wait_for 'EXIT=0' && wait_for 'STTY=icanon'; then ok "N ends and the terminal is restored"
else fail "N ends and the terminal is restored" "$(capture)"; fi
if [[ $(plain "$work/brief.doc") != *zwei* ]]; then ok "N keeps the file as saved"
else fail "N keeps the file as saved"; fi

# ---------------------------------------- a small terminal waits for a resize
start 60 20 edit
if wait_for 'zu klein: 60×20'; then ok "a small terminal gets a message"; else fail "a small terminal gets a message" "$(capture)"; fi
text 'x'
tmux_ resize-window -t t -x 80 -y 25
if wait_for 'F1 Hilfe'; then ok "after the resize the editor shows"; else fail "after the resize the editor shows" "$(capture)"; fi
if [[ $(capture | sed -n 2p) == "" ]]; then ok "keys typed while too small wait"; else fail "keys typed while too small wait" "$(capture)"; fi
tmux_ resize-window -t t -x 100 -y 30
text 'y'
if wait_for '^y$' && [[ $(capture | sed -n 1p) == *'F1 Hilfe' ]]; then ok "a larger terminal shows the screen at the top left"
else fail "a larger terminal shows the screen at the top left" "$(capture)"; fi

# ------------------------- a script that only presents follows a resize too
cat > "$work/frames.lua" <<'LUA'
for i = 1, 60 do
  screen_write(0, 0, "Bild " .. i)
  present()
  local t = os.clock() + 0.05
  while os.clock() < t do end
end
LUA
start 60 20 run frames.lua
wait_for 'zu klein' || true
tmux_ resize-window -t t -x 80 -y 25
if wait_for '^Bild'; then ok "present() follows a resize"; else fail "present() follows a resize" "$(capture)"; fi
wait_for 'EXIT=0' || true
start 100 30 edit
wait_for 'F1 Hilfe' || true
text 'y'

# ------------------------------------------ Ctrl-C gives the terminal back
keys C-c
if wait_for 'EXIT=130' && wait_for 'STTY=icanon'; then ok "Ctrl-C ends and restores the terminal"
else fail "Ctrl-C ends and restores the terminal" "$(capture)"; fi

# ------------------------------------------ a monochrome terminal
tmux_ kill-session -t t 2>/dev/null
tmux_ new-session -d -s t -x 80 -y 25 "cd $work; env LANG=C.UTF-8 TERM=vt100 $bureau edit; sleep 60"
wait_for 'F1 Hilfe' || true
text 'fett und normal'
keys $(printf 'Left %.0s' $(seq 15))  # vt100 has no Home key
keys M-w
keys C-b
keys Escape
wait_for 'fett und normal' || true
mono=$(capture_colours)
# The status line reversed, the bold word highlighted, no colour at all.
before_fett=$(sed -n 2p <<<"$mono" | sed 's/fett.*//')
if [[ $(sed -n 1p <<<"$mono") == $'\e[7m'* && $before_fett == *[\;[]1m* && $mono != *$'\e[3'[0-7]* ]]; then
  ok "a monochrome terminal shows reverse and bold"
else fail "a monochrome terminal shows reverse and bold" "$(cat -v <<<"$mono" | head -3)"; fi

# ----------------------------------- a script error gives the terminal back
cat > "$work/boom.lua" <<'LUA'
screen_write(0, 0, "vor dem Fehler")
present()
read_key(300)
error("mit Absicht")
LUA
start 80 25 run boom.lua
if wait_for 'EXIT=1' && wait_for 'STTY=icanon' && capture | grep -q 'boom.lua:4: mit Absicht'; then
  ok "a script error restores the terminal, then reports"
else fail "a script error restores the terminal, then reports" "$(capture)"; fi

# ------------------------------------------- a lost terminal ends the editor
tmux_ kill-session -t t 2>/dev/null
tmux_ new-session -d -s t -x 80 -y 25 \
  "cd $work; trap '' HUP; env LANG=C.UTF-8 TERM=tmux-256color $bureau edit lost.doc; echo \$? > $work/hup.code"
wait_for 'F1 Hilfe' || true
text 'ungespeichert'
tmux_ kill-session -t t
for k in $(seq 50); do [[ -s $work/hup.code ]] && break; sleep 0.1; done
if [[ $(cat "$work/hup.code" 2>/dev/null) == 129 && ! -e $work/lost.doc ]]; then ok "a lost terminal ends the editor (129)"
else fail "a lost terminal ends the editor (129)" "code: $(cat "$work/hup.code" 2>/dev/null)"; fi

# ------------------------------------------ printing to a full device fails
start 80 25 edit
wait_for 'F1 Hilfe' || true
text 'Zu drucken'
keys F6
wait_for 'Ausgabe' || true
text '/dev/full'
keys Enter
keys Enter
keys Enter
keys Enter
if wait_for "Nicht gedruckt: cannot write '/dev/full': No space left on device"; then ok "printing to /dev/full says why it failed"
else fail "printing to /dev/full says why it failed" "$(capture | tail -2)"; fi

# ------------------------- an imported character code page 437 lacks is replaced
printf 'Preis 5 \xe2\x82\xac \xe2\x80\x93 gut\n' > "$work/preis.txt"
keys F3
keys n  # the typed text goes unsaved
wait_for 'Datei:' || true
text 'preis.txt'
keys Enter
if wait_for '^Preis 5 EUR - gut$' && wait_for '2 Zeichen ersetzt (ohne Entsprechung in Codepage 437)'; then
  ok "F3 imports UTF-8 and says what it replaced"
else fail "F3 imports UTF-8 and says what it replaced" "$(capture | sed -n '1,3p;25p')"; fi
keys F10
wait_for 'EXIT=0' || fail "F10 after the import ends" "$(capture | tail -3)"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
