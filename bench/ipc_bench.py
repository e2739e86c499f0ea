#!/usr/bin/env python3
"""IPC: round trips of page API calls from a page of the product site in ume,
against the bare engine's script-message-with-reply round trip, each way
with a small and a 1 MiB payload; a select of 10,000 rows through the
page API against the same query on SQLite in process (bench/sql_bench); and
the UI process's peak memory while it answers a select just under the row
cache's 64 MiB cap, against the answer's size.
Both pages time batches of calls, one after another, and take the median of
the batches' time per call: a page's timer ticks in whole milliseconds
unless it is cross-origin isolated, and ume keeps the product site's pages
as they are. ume and the bare engine take turns over several rounds (ume
first, then the bare engine first, and so on), so that a busy spell of the
machine weighs on both alike; each figure is the median of all its rounds'
batches.

    bench/ipc_bench.py BUILD_DIR [BATCHES] [ROUNDS]

Runs on its own display and D-Bus session, with the end-to-end tests' site
fixture standing in for the product site.
"""

import json
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from bench_common import Row, median, on_own_display, print_table  # noqa: E402
from site_fixture import Site  # noqa: E402
from ume_process import Ume  # noqa: E402

# The calls each kind times in ume; `large` is a 1 MiB string, `db` the row
# cache holding the 1 MiB text and the 10,000 rows of bench/sql_bench.
CALLS = {
    "small": "api.invoke('update_state')",
    "up": "api.invoke('update_state', { large })",
    "down": "api.invoke('plugin:sql|select', { db, query: 'SELECT v FROM large' })",
    "rows": "api.invoke('plugin:sql|select', { db, query: 'SELECT id, name, score, note FROM rows' })",
}

SETUP = """
const large = 'x'.repeat(1024 * 1024);
const db = await api.invoke('open_row_cache', { db: 'sqlite:bench.sqlite' });
const sql = (query, values = []) => api.invoke('plugin:sql|execute', { db, query, values });
await sql('DROP TABLE IF EXISTS large');
await sql('CREATE TABLE large (v TEXT)');
await sql('INSERT INTO large VALUES ($1)', [large]);
await sql('DROP TABLE IF EXISTS rows');
await sql('CREATE TABLE rows (id INTEGER PRIMARY KEY, name TEXT, score REAL, note TEXT)');
await sql(`WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
  INSERT INTO rows (name, score, note)
  SELECT 'name ' || i, i * 0.25, 'a note of forty characters for row' || printf('%06d', i) FROM n`);
const check = await api.invoke('plugin:sql|select', { db, query: 'SELECT v FROM large' });
if (check[0].v !== large) throw new Error('the 1 MiB text came back changed');
const rows = await api.invoke('plugin:sql|select', { db, query: 'SELECT count(*) AS n FROM rows' });
if (rows[0].n !== 10000) throw new Error('the table holds ' + rows[0].n + ' rows');
"""

ROUND_TRIPS = """
const durations = [];
for (let b = 0; b < BATCHES; b += 1) {
  const start = performance.now();
  for (let i = 0; i < BATCH; i += 1) await CALL;
  durations.push((performance.now() - start) / BATCH);
}
return durations;
"""

# The row cache's largest answer: rows of a 1000-character text, 9 bytes of
# JSON around each, just under the 64 MiB cap.
PEAK_ROWS = 66_000
PEAK_ANSWER_BYTES = PEAK_ROWS * (1000 + 9) + 1
PEAK = """
const db = await api.invoke('open_row_cache', { db: 'sqlite:bench.sqlite' });
const rows = await api.invoke('plugin:sql|select', { db, query:
  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ROWS) " +
  "SELECT printf('%.1000c', 'x') AS v FROM c" });
return rows.length;
""".replace("ROWS", str(PEAK_ROWS))
# Large answers measured per launch.
PEAK_ANSWERS = 3

# Calls per batch: a batch lasts tens of milliseconds.
BATCH = {"small": 50, "up": 5, "down": 5, "rows": 1}

# The kinds bench/bare_webview times.
BARE_KINDS = ("small", "up", "down")


def site_host(build):
    cache = (build / "CMakeCache.txt").read_text()
    return re.search(r"^UME_SITE_HOST:STRING=(.*)$", cache, re.M).group(1)


def script_of(kind, batches):
    return SETUP + (ROUND_TRIPS.replace("BATCHES", str(batches))
                    .replace("BATCH", str(BATCH[kind])).replace("CALL", CALLS[kind]))


def status_kib(pid, field):
    status = pathlib.Path(f"/proc/{pid}/status").read_text()
    return int(re.search(rf"^{field}:\s+(\d+) kB$", status, re.M).group(1))


def peak_over_resident(site, page, pid):
    """How far the UI process's resident memory rose, in MiB, while the page
    got the largest answer: the peak (reset first) less the resident size before."""
    pathlib.Path(f"/proc/{pid}/clear_refs").write_text("5")
    before = status_kib(pid, "VmRSS")
    answer = site.run(page["load"], PEAK, guard=600)
    if answer != {"resolved": PEAK_ROWS}:
        sys.exit(f"the largest answer failed: {answer}")
    return (status_kib(pid, "VmHWM") - before) / 1024


def ume_round_trips(build, batches, work):
    """Each kind's time per call in its batches, in ms, and the peaks of the
    largest answers, from one page of one launch."""
    site = Site(work, site_host(build))
    binary = build / "tests" / "e2e" / "ume_e2e.app" / "bin" / "ume_e2e"
    since = site.reports.mark()
    ume = Ume(binary, site.app_environment(work / "home"), work / "logs")
    try:
        page = site.reports.wait_for(
            lambda r: r.get("kind") == "hello" and r.get("agent") == "top" and r.get("hasApi"),
            since, what="the product site's page")
        durations = {}
        for kind in CALLS:
            answer = site.run(page["load"], script_of(kind, batches), guard=600)
            if "resolved" not in answer:
                sys.exit(f"the {kind} round trips failed: {answer}")
            durations[kind] = answer["resolved"]
        durations["peak"] = [peak_over_resident(site, page, ume.only_pid())
                             for _ in range(PEAK_ANSWERS)]
        return durations
    finally:
        ume.stop()
        site.close()


def bare_round_trips(build, kind, batches):
    output = subprocess.run([build / "bench" / "bare_webview", "--ipc-round-trips", str(batches),
                             str(BATCH[kind]), kind], check=True, capture_output=True,
                            text=True).stdout
    return [float(line) for line in output.split()]


def in_process_select_ms(build):
    """bench/sql_bench's select of the same 10,000 rows on SQLite in process."""
    output = subprocess.run([build / "bench" / "sql_bench", "--benchmark_filter=BM_Select",
                             "--benchmark_format=json", "--benchmark_min_time=1"],
                            check=True, capture_output=True, text=True).stdout
    times = {b["name"].split("/")[0]: b["real_time"] for b in json.loads(output)["benchmarks"]}
    return times["BM_SelectDirect"], times["BM_SelectThroughIpc"]


def ume_round(build, batches):
    with tempfile.TemporaryDirectory(prefix="ume-ipc-bench-") as work:
        return ume_round_trips(build, batches, pathlib.Path(work))


def bare_round(build, batches):
    return {kind: bare_round_trips(build, kind, batches) for kind in BARE_KINDS}


def alternating_rounds(build, batches, rounds):
    """Every kind's batches over all rounds, for ume and for the bare engine."""
    ume, bare = {kind: [] for kind in (*CALLS, "peak")}, {kind: [] for kind in BARE_KINDS}
    for number in range(rounds):
        turns = [(ume_round, ume), (bare_round, bare)]
        for run, into in (turns if number % 2 == 0 else reversed(turns)):
            for kind, durations in run(build, batches).items():
                into[kind] += durations
    return ({kind: median(d) for kind, d in ume.items()},
            {kind: median(d) for kind, d in bare.items()})


def ipc_rows(build, batches, rounds=4):
    ume, bare = alternating_rounds(build, batches, rounds)
    direct, headless = in_process_select_ms(build)

    def calls(kind):
        return f"{rounds} x {batches} x {BATCH[kind]} calls"

    return [Row(f"small call round trip ({calls('small')})", "ms", ume["small"], bare["small"]),
            Row(f"1 MiB to the app, round trip ({calls('up')})", "ms", ume["up"], bare["up"]),
            Row(f"1 MiB back to the page, round trip ({calls('down')})", "ms", ume["down"],
                bare["down"]),
            Row(f"row cache: select of 10,000 rows from a page ({calls('rows')})", "ms",
                ume["rows"], direct, "SQLite in process"),
            Row("row cache: the same through the headless IPC road", "ms", headless, direct,
                "SQLite in process"),
            Row(f"row cache: UI process's peak over its resident memory, answering "
                f"{PEAK_ROWS:,} rows ({rounds} x {PEAK_ANSWERS} answers)", "MiB", ume["peak"],
                PEAK_ANSWER_BYTES / 2**20, "the answer's size")]


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    batches = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    on_own_display()
    print_table(ipc_rows(build, batches, rounds), "page API calls, ume against the bare engine")


if __name__ == "__main__":
    main()
