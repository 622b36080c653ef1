"""`bureau kalender` on the screen as a person uses it: headless (keys from a
file, the final screen dumped) and in a real terminal (tmux at 80x25, keys
sent, the pane captured). A December with its Advent Sundays, navigation to
the next year, the year view, the detail window, and the end."""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

TODAY = ["--heute", "2024-12-05"]

# keys in the headless notation, in tmux's names, what the screen then shows
SCENES = [
    ("", [], ["Dezember 2024", "» 5«", " 1. 1. Advent", " 8. 2. Advent", "15. 3. Advent", "22. 4. Advent",
              "24. Heiligabend", "Heute: Donnerstag, 5. Dezember 2024", "F1 Hilfe"]),
    ("<PgDn>", ["PageDown"], ["Januar 2025", " 1. Neujahr", "Sonntag, 5. Januar 2025, KW 1"]),
    ("<PgDn>+", ["PageDown", "+"], ["Januar 2026", "Montag, 5. Januar 2026, KW 2"]),
    ("<Ctrl-PgDn><Ctrl-PgDn><Ctrl-PgUp>", ["C-NPage", "C-NPage", "C-PPage"], ["Dezember 2025"]),
    ("<Tab>+", ["Tab", "+"], ["2025 Januar      KW 1-5", "Dezember   KW 49-1", "05.12.2025 KW 49"]),
    ("<Left><Left><Left><Left><Enter>", ["Left", "Left", "Left", "Left", "Enter"],
     ["Sonntag, 1. Dezember 2024", "1. Advent", "Kalenderwoche 48", "kein gesetzlicher Feiertag bundesweit"]),
]


def dump_lines(bureau, keys, args):
    with tempfile.NamedTemporaryFile("w", suffix=".keys") as f:
        f.write(keys)
        f.flush()
        done = subprocess.run([bureau, "kalender", "--keys", f.name, "--dump", *TODAY, *args],
                              capture_output=True, timeout=30)
    assert done.returncode == 0, (keys, done.stderr.decode())
    lines = done.stdout.decode("utf-8").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def headless(bureau):
    for keys, _, wanted in SCENES:
        lines = dump_lines(bureau, keys, [])
        assert len(lines) == 25, (keys, len(lines))
        screen = "\n".join(lines)
        for text in wanted:
            assert text in screen, f"{keys!r}: {text!r} not on\n{screen}"
    # with colours: legal holidays on red, the other named days yellow
    with tempfile.NamedTemporaryFile("w", suffix=".keys") as f:
        done = subprocess.run([bureau, "kalender", "--keys", f.name, "--dump=ansi", *TODAY],
                              capture_output=True, timeout=30, check=True)
    ansi = done.stdout.decode("utf-8")
    for day in ("25", "26"):
        assert re.search(r"\x1b\[[0-9;]*;41m" + day, ansi), f"{day} December not on red"
    for day in ("22", "24"):
        assert re.search(r"\x1b\[[0-9;]*;93;44m" + day, ansi), f"{day} December not yellow"
    # Esc ends with the screen cleared
    assert all(not line.strip() for line in dump_lines(bureau, "<Esc>", []))
    # with --land the detail window tells the state's law
    screen = "\n".join(dump_lines(bureau, "<Enter>", ["--land", "SN", "--heute", "2024-11-20"]))
    assert "Buß- und Bettag" in screen and "gesetzlicher Feiertag in Sachsen" in screen, screen


class Tmux:
    """A tmux server of our own with one 80x25 window."""

    count = 0

    def __init__(self, command):
        Tmux.count += 1
        self.socket = f"kalender-test-{os.getpid()}-{Tmux.count}"
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "kal", command)

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, timeout=10)
        if done.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)}: {done.stderr.decode()}")
        return done.stdout.decode("utf-8")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "kal")

    def wait_for(self, texts, what):
        deadline = time.monotonic() + 10
        while True:
            screen = self.screen()
            if all(t in screen for t in texts):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}: {[t for t in texts if t not in screen]} not on\n{screen}")
            time.sleep(0.1)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def in_tmux(bureau):
    for _, keys, wanted in SCENES:
        # the shell says how the calendar ended, on the terminal it gave back,
        # and keeps the pane until the test has read it
        tmux = Tmux(" ".join([shlex.quote(bureau), "kalender", *TODAY]) + '; echo "kalender-ende:$?"; sleep 60')
        try:
            tmux.wait_for(["Dezember 2024", "F1 Hilfe"], "start")
            for key in keys:
                tmux.tmux("send-keys", "-t", "kal", key)
            tmux.wait_for(wanted, " ".join(keys))
            if keys[-1:] == ["Enter"]:  # a key closes the detail window first
                tmux.tmux("send-keys", "-t", "kal", "Escape")
            tmux.tmux("send-keys", "-t", "kal", "F10")
            tmux.wait_for(["kalender-ende:0"], f"{' '.join(keys)} F10")
        finally:
            tmux.close()


def main():
    if len(sys.argv) != 3:  # the script's path is bureau's own business here
        sys.exit(f"usage: {sys.argv[0]} BUREAU KALENDER.LUA")
    bureau = sys.argv[1]
    headless(bureau)
    if shutil.which("tmux") is None:
        sys.exit("tmux is missing (scripts/setup.sh installs it)")
    in_tmux(bureau)
    print(f"{len(SCENES)} scenes headless and in tmux")


if __name__ == "__main__":
    main()
