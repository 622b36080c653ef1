"""The legal holidays that `kalender --text --land XX` lists for 1995-2030,
for every state and nationwide, against a table written from the states'
holiday laws; the weekdays and ISO weeks of every line against Python's."""
import sys
from concurrent.futures import ThreadPoolExecutor
from datetime import date, timedelta

from dateutil.easter import easter

from kalender_run import Kalender

STATES = "BW BY BE BB HB HH HE MV NI NW RP SL SN ST SH TH".split()
ALL = " ".join(STATES)


def fixed(month, day):
    return lambda y: date(y, month, day)


def after_easter(days):
    return lambda y: easter(y) + timedelta(days)


def penance_day(y):  # the Wednesday before 23 November
    d = date(y, 11, 22)
    return d - timedelta((d.weekday() - 2) % 7)


# name as the calendar shows it, day, states where it holds state-wide,
# first year, last year. Days of only some municipalities (Assumption in
# Bavaria, Corpus Christi in Saxony and Thuringia, Augsburg's peace festival)
# are no state's. Easter and Whit Sunday are Brandenburg's by name; Hessen's
# law covers them only as Sundays.
LAWS = [
    ("Neujahr", fixed(1, 1), ALL, 0, 9999),
    ("Erscheinungsfest", fixed(1, 6), "BW BY ST", 0, 9999),
    ("Internationaler Frauentag", fixed(3, 8), "BE", 2019, 9999),
    ("Internationaler Frauentag", fixed(3, 8), "MV", 2023, 9999),
    ("Karfreitag", after_easter(-2), ALL, 0, 9999),
    ("Ostern", after_easter(0), "BB", 0, 9999),
    ("Ostermontag", after_easter(1), ALL, 0, 9999),
    ("Maifeiertag", fixed(5, 1), ALL, 0, 9999),
    ("Tag der Befreiung", fixed(5, 8), "BE", 2020, 2020),
    ("Tag der Befreiung", fixed(5, 8), "BE", 2025, 2025),
    ("Himmelfahrt", after_easter(39), ALL, 0, 9999),
    ("Pfingsten", after_easter(49), "BB", 0, 9999),
    ("Pfingstmontag", after_easter(50), ALL, 0, 9999),
    ("Fronleichnam", after_easter(60), "BW BY HE NW RP SL", 0, 9999),
    ("Mariä Himmelfahrt", fixed(8, 15), "SL", 0, 9999),
    ("Weltkindertag", fixed(9, 20), "TH", 2019, 9999),
    ("Tag der deutschen Einheit", fixed(10, 3), ALL, 0, 9999),
    ("Reformationstag", fixed(10, 31), "BB MV SN ST TH", 0, 9999),
    ("Reformationstag", fixed(10, 31), "HB HH NI SH", 2018, 9999),
    ("Reformationstag", fixed(10, 31), ALL, 2017, 2017),
    ("Allerheiligen", fixed(11, 1), "BW BY NW RP SL", 0, 9999),
    ("Buß- und Bettag", penance_day, "SN", 0, 9999),
    ("1. Weihnachtstag", fixed(12, 25), ALL, 0, 9999),
    ("2. Weihnachtstag", fixed(12, 26), ALL, 0, 9999),
]
YEARS = range(1995, 2031)


def expected(state, y):
    """Day -> names of the legal holidays of a state in year y."""
    days = {}
    for name, rule, states, first, last in LAWS:
        if state in states.split() and first <= y <= last:
            days.setdefault(rule(y), set()).add(name)
    return days


WEEKDAYS = "Montag Dienstag Mittwoch Donnerstag Freitag Samstag Sonntag".split()


def check_listing(listed, want, what):
    for e in listed:
        iso = e["day"].isocalendar()
        assert (e["weekday"], e["week"]) == (WEEKDAYS[iso[2] - 1], iso[1]), f"{what}: {e}"
    legal = {e["day"]: e for e in listed if e["legal"]}
    assert set(legal) == set(want), (
        f"{what}: missing {sorted(set(want) - set(legal))}, extra {sorted(set(legal) - set(want))}")
    for day, names in want.items():
        missing = names - set(legal[day]["names"])
        assert not missing, f"{what}: {day} lacks the name {missing}, shows {legal[day]['names']}"
    assert all(e["legal"] is not None for e in listed), f"{what}: a line says nothing of the law"


def main():
    kalender = Kalender(sys.argv)
    failures = []

    def state_year(job):
        state, y = job
        try:
            check_listing(kalender.text("--land", state, str(y)), expected(state, y), f"{state} {y}")
        except AssertionError as e:
            failures.append(str(e))

    def nationwide(y):
        want = expected(STATES[0], y)
        for state in STATES[1:]:
            other = expected(state, y)
            want = {d: n & other[d] for d, n in want.items() if d in other and n & other[d]}
        try:
            check_listing(kalender.text(str(y)), want, f"nationwide {y}")
        except AssertionError as e:
            failures.append(str(e))

    with ThreadPoolExecutor(max_workers=2) as pool:
        list(pool.map(state_year, [(s, y) for s in STATES for y in YEARS]))
        list(pool.map(nationwide, YEARS))

    # --legal keeps the legal holidays' lines and nothing else, named days
    # that are no legal holiday there included.
    for state, y in [("BE", 2020), ("SN", 2024), ("BY", 2008)]:
        everything = kalender.text("--land", state, str(y))
        legal_only = kalender.text("--land", state, "--legal", str(y))
        if legal_only != [e for e in everything if e["legal"]]:
            failures.append(f"--legal {state} {y}: not the legal lines of the full listing")
        if len(everything) <= len(legal_only):
            failures.append(f"--legal {state} {y}: the full listing has no other named day")

    if failures:
        print("\n".join(failures), file=sys.stderr)
        sys.exit(1)
    print(f"{len(STATES)} states and the nationwide holidays, {YEARS.start}-{YEARS.stop - 1}: as the laws say")


if __name__ == "__main__":
    main()
