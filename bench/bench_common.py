"""What the benchmarks against the bare engine share: their own display and
D-Bus session, medians, and the table they print."""

import os
import statistics
import sys

# Nothing a benchmarked program sends may leave the machine: every proxy
# variable points at a loopback port where nothing listens.
NO_NETWORK = {name: "http://127.0.0.1:9" for name in
              ("https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY")}


def on_own_display():
    """Runs this script again under Xvfb and a D-Bus session of its own, unless it already is."""
    if "UME_BENCH_ON_DISPLAY" in os.environ:
        return
    os.execvpe("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1440x900x24",
                            "dbus-run-session", "--", sys.executable, *sys.argv],
               dict(os.environ, UME_BENCH_ON_DISPLAY="1"))


def median(values):
    return statistics.median(values)


class Row:
    """One line of the table: what was measured, ume's and the baseline's figure."""

    def __init__(self, what, unit, ume, bare, baseline="bare engine"):
        self.what, self.unit, self.ume, self.bare, self.baseline = what, unit, ume, bare, baseline

    def line(self):
        return (f"| {self.what} | {self.ume:.2f} {self.unit} | {self.bare:.2f} {self.unit} "
                f"({self.baseline}) | {self.ume / self.bare:.2f} |")


def print_table(rows, title):
    print(title)
    print("| measure (median) | ume | baseline | ratio |")
    print("| --- | --- | --- | --- |")
    for row in rows:
        print(row.line())
    sys.stdout.flush()
