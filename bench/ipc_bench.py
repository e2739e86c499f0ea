#!/usr/bin/env python3
"""IPC: round trips of `update_state` from a page of the product site in ume,
against the bare engine's script-message-with-reply round trip. Both pages
are cross-origin isolated so that their timers are finer than 1 ms.

    bench/ipc_bench.py BUILD_DIR [COUNT]

Runs on its own display and D-Bus session, with the end-to-end tests' site
fixture standing in for the product site.
"""

import math
import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from site_fixture import Site  # noqa: E402
from ume_process import Ume  # noqa: E402

ROUND_TRIPS = """
const durations = [];
for (let i = 0; i < COUNT; i += 1) {
  const start = performance.now();
  await api.invoke("update_state");
  durations.push(performance.now() - start);
}
return durations;
"""


def site_host(build):
    cache = (build / "CMakeCache.txt").read_text()
    return re.search(r"^UME_SITE_HOST:STRING=(.*)$", cache, re.M).group(1)


def summary(durations):
    ordered = sorted(durations)
    p99 = ordered[math.ceil(0.99 * len(ordered)) - 1]
    return statistics.median(ordered), p99


def hello(site, since, path):
    return site.reports.wait_for(
        lambda r: r.get("kind") == "hello" and r.get("agent") == "top" and r.get("path") == path,
        since, what=f"a load of {path}")


def ume_round_trips(build, count, work):
    site = Site(work, site_host(build))
    binary = build / "tests" / "e2e" / "ume_e2e.app" / "bin" / "ume_e2e"
    ume = Ume(binary, site.app_environment(work / "home"), work / "logs")
    try:
        since = site.reports.mark()
        start = hello(site, since, "/")
        since = site.reports.mark()
        site.start(start["load"], "location.assign('/isolated');")
        page = hello(site, since, "/isolated")
        if not page["firstLook"]["isolated"]:
            sys.exit("the bench page is not cross-origin isolated: timers are too coarse")
        answer = site.run(page["load"], ROUND_TRIPS.replace("COUNT", str(count)), guard=600)
        if "resolved" not in answer:
            sys.exit(f"the round trips failed: {answer}")
        return answer["resolved"]
    finally:
        ume.stop()
        site.close()


def bare_round_trips(build, count):
    output = subprocess.run([build / "bench" / "bare_webview", "--ipc-round-trips", str(count)],
                            check=True, capture_output=True, text=True).stdout
    if output.startswith("warning"):
        sys.exit("the bare engine's page is not cross-origin isolated: timers are too coarse")
    return [float(line) for line in output.split()]


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    if "UME_BENCH_ON_DISPLAY" not in os.environ:
        os.execvpe("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1440x900x24",
                                "dbus-run-session", "--", sys.executable, *sys.argv],
                   dict(os.environ, UME_BENCH_ON_DISPLAY="1"))
    with tempfile.TemporaryDirectory(prefix="ume-ipc-bench-") as work:
        ume = summary(ume_round_trips(build, count, pathlib.Path(work)))
    bare = summary(bare_round_trips(build, count))
    print(f"round trip over {count} calls (median / p99):")
    print(f"  ume update_state:                 {ume[0]:.3f} ms / {ume[1]:.3f} ms")
    print(f"  bare script message with reply:   {bare[0]:.3f} ms / {bare[1]:.3f} ms")
    print(f"  ratio ume / bare:                 {ume[0] / bare[0]:.2f} / {ume[1] / bare[1]:.2f}")


if __name__ == "__main__":
    main()
