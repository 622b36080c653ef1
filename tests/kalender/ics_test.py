"""`kalender --ics` read back by a real iCalendar parser: every event has its
fields and the days and names of --text; the file's lines end in CRLF and are
folded at 75 octets without splitting a character. Wrong calls end with a
message and exit 2."""
import os
import sys
import tempfile
from datetime import date, datetime, timedelta, timezone

import icalendar

from kalender_run import Kalender

STATES = "BW BY BE BB HB HH HE MV NI NW RP SL SN ST SH TH".split()


def check_lines(raw, what):
    """The physical lines: CRLF ends, at most 75 octets, whole UTF-8."""
    assert raw.endswith(b"\r\n"), what
    lines = raw[:-2].split(b"\r\n")
    for k, line in enumerate(lines):
        assert b"\n" not in line and b"\r" not in line, f"{what}: a bare line end in line {k + 1}"
        assert len(line) <= 75, f"{what}: line {k + 1} has {len(line)} octets"
        line.decode("utf-8")  # a character cut in two fails here
    return lines


def check_events(cal, listed, state, what):
    assert str(cal["VERSION"]) == "2.0" and str(cal["PRODID"]), what
    events = cal.walk("VEVENT")
    assert [e["DTSTART"].dt for e in events] == [d["day"] for d in listed], f"{what}: other days than --text"
    uids = set()
    for event, day in zip(events, listed):
        start = event["DTSTART"]
        assert type(start.dt) is date and start.params.get("VALUE") == "DATE", f"{what}: {start.dt} not all-day"
        if "DTEND" in event:
            assert event["DTEND"].dt == start.dt + timedelta(days=1), f"{what}: {start.dt} ends {event['DTEND'].dt}"
        else:
            assert event["DURATION"].dt == timedelta(days=1), what
        assert str(event["SUMMARY"]) == " / ".join(day["names"]), f"{what}: {event['SUMMARY']} vs {day['names']}"
        assert isinstance(event["DTSTAMP"].dt, datetime) and event["DTSTAMP"].dt.tzinfo is not None, what
        uids.add(str(event["UID"]))
        if day["legal"]:
            place = f"in {state}" if state else "bundesweit"
            assert str(event["DESCRIPTION"]).endswith(place + "."), f"{what}: {event['DESCRIPTION']}"
    assert len(uids) == len(events), f"{what}: a UID twice"


def main():
    kalender = Kalender(sys.argv)
    state_names = {}
    folded = multibyte = 0
    fixed = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "kalender.ics")
        calls = [["2026"], ["2008", "--land", "BY"], ["2020", "--land", "BE", "--legal"], ["1990"], ["9999"]]
        calls += [["2026", "--land", s] for s in STATES]
        for args in calls:
            what = " ".join(args)
            kalender.ok("--ics", path, *args, env=fixed)
            with open(path, "rb") as f:
                raw = f.read()
            lines = check_lines(raw, what)
            folded += sum(line.startswith(b" ") for line in lines)
            multibyte += sum(any(b >= 0x80 for b in line) for line in lines)
            cal = icalendar.Calendar.from_ical(raw)
            state = None
            if "--land" in args:
                name = str(cal["X-WR-CALNAME"]).split(" in ", 1)[1]
                state = state_names.setdefault(args[args.index("--land") + 1], name)
            listed = kalender.text(*args)
            if "--legal" in args:
                assert listed and all(d["legal"] for d in listed), what
            check_events(cal, listed, state, what)
            assert kalender.ok("--ics", "-", *args, env=fixed) == raw, f"{what}: standard output differs from the file"
        assert folded > 100 and multibyte > 20, (folded, multibyte)

        # DTSTAMP is the time of writing, or SOURCE_DATE_EPOCH's, for files
        # built again byte for byte
        stamps = {e["DTSTAMP"].dt for e in cal.walk("VEVENT")}
        assert stamps == {datetime(2023, 11, 14, 22, 13, 20, tzinfo=timezone.utc)}, stamps
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        cal = icalendar.Calendar.from_ical(kalender.ok("--ics", "-", "2026", env=env))
        now = datetime.now(timezone.utc)
        assert all(abs(e["DTSTAMP"].dt - now) < timedelta(minutes=5) for e in cal.walk("VEVENT"))

        # wrong calls: a message, exit 2; an unwritable file: exit 1, nothing left behind
        wrong = [
            (["--land", "XX"], 2, "unbekanntes Land 'XX'"), (["abc"], 2, "ungültiges Jahr 'abc'"),
            (["1582"], 2, "ungültiges Jahr"), (["10000"], 2, "ungültiges Jahr"),
            (["--text", "2026", "2027"], 2, "zu viele Argumente"), (["--bogus"], 2, "unbekannte Option"),
            (["--ics"], 2, "--ics braucht einen Wert"), (["--land", "BY", "--text", "1994"], 2, "ab 1995"),
            (["--legal", "--text", "1990"], 2, "ab 1995"), (["--heute", "2026-02-30"], 2, "ungültiges Datum"),
            (["--text", "--ics", "-"], 2, "beide auf die Standardausgabe"),
            (["--legal=ja", "--text"], 2, "--legal nimmt keinen Wert"),
            (["--ics", os.path.join(work, "fehlt", "x.ics"), "2026"], 1, "fehlt/x.ics"),
            (["--ics", "/dev/full", "2026"], 1, "No space left on device"),
        ]
        for args, code, message in wrong:
            done = kalender.run(*args)
            err = done.stderr.decode("utf-8")
            assert done.returncode == code and message in err and not done.stdout, (args, done)
        assert not os.path.exists(os.path.join(work, "fehlt"))
        # state codes in either case, options also as --option=value
        assert kalender.ok("--text", "--land", "bw", "2026") == kalender.ok("--text", "--land=BW", "2026")
    print(f"{len(calls)} calendars read back; {folded} folded lines")


if __name__ == "__main__":
    main()
