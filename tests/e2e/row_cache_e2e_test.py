"""The row cache in the real engine: a product-site page opens a named
database, writes and reads rows through the page API, and finds them again
after opening it anew; a text naming a path is refused. Calls a page sends
to one database without awaiting run in the order it sent them, and a long
statement holds up the calls of its own database only."""

import pathlib
import unittest

from e2e_session import SITE_HOST, launch, session, setUpModule, wait_for_page  # noqa: F401

ROUND_TRIP = """
const db = await api.invoke('open_row_cache', { db: 'sqlite:notes.sqlite' });
await api.invoke('plugin:sql|execute', { db, query: 'CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, body TEXT, big INTEGER)' });
const written = await api.invoke('plugin:sql|execute', {
  db, query: 'INSERT INTO notes (body, big) VALUES ($1, $2)', values: ['h\\u00e9llo', 42] });
await api.invoke('open_row_cache', { db });
const rows = await api.invoke('plugin:sql|select', { db, query: 'SELECT id, body, big FROM notes' });
return { db, written, rows };
"""


class RowCache(unittest.TestCase):
    def test_a_page_writes_and_reads_rows_of_its_named_database(self):
        since = session().site.reports.mark()
        ume = launch("row-cache")
        self.addCleanup(ume.stop)
        page = wait_for_page(since, path="/")
        answer = session().site.run(page["load"], ROUND_TRIP)
        self.assertEqual(answer, {"resolved": {
            "db": "sqlite:notes.sqlite", "written": [1, 1],
            "rows": [{"id": 1, "body": "h\u00e9llo", "big": 42}]}})
        # The file lies in the application data directory, named after the text.
        identifier = ".".join(reversed(SITE_HOST.split("."))) + ".desktop"
        self.assertTrue((pathlib.Path(ume.env["XDG_DATA_HOME"]) / identifier / "notes.sqlite").is_file())
        refused = session().site.run(
            page["load"], "return await api.invoke('open_row_cache', { db: 'sqlite:../x.sqlite' });")
        self.assertEqual(refused, {"rejected": "row_cache_invalid_url"})

    def test_calls_sent_without_awaiting_run_in_the_order_sent(self):
        answer = self.run_in_new_ume("row-cache-order", ORDER)
        self.assertEqual(answer, {"resolved": list(range(ORDER_CALLS))})

    def test_a_long_statement_holds_up_only_the_calls_of_its_own_database(self):
        answer = self.run_in_new_ume("row-cache-busy", BUSY, guard=300)
        self.assertIn("resolved", answer, answer)
        resolved = answer["resolved"]
        self.assertEqual(resolved["during"], {name: True for name in (
            "another database", "opening a third", "icon status", "icon change", "event emit")})
        self.assertEqual(resolved["long"], [{"n": LONG_STEPS}])
        self.assertEqual(resolved["queued"], list(range(BUSY_QUEUED)))

    def test_arguments_with_a_lone_surrogate_are_refused_saying_so(self):
        answer = self.run_in_new_ume(
            "row-cache-surrogate", "return await api.invoke('open_row_cache', { db: 'sqlite:\\ud800.sqlite' });")
        self.assertIn("lone surrogate", answer.get("rejected", ""), answer)

    def run_in_new_ume(self, name, script, guard=60):
        since = session().site.reports.mark()
        ume = launch(name)
        self.addCleanup(ume.stop)
        page = wait_for_page(since, path="/")
        return session().site.run(page["load"], script, guard)


ORDER_CALLS = 1000

# Commits that wait for no disk: the order is what counts.
ORDER = """
const db = await api.invoke('open_row_cache', { db: 'sqlite:order.sqlite' });
await api.invoke('plugin:sql|execute', { db, query: 'PRAGMA synchronous = OFF; CREATE TABLE t (v INTEGER)' });
const sent = [];
for (let i = 0; i < CALLS; i += 1) {
  sent.push(api.invoke('plugin:sql|execute', { db, query: 'INSERT INTO t VALUES ($1)', values: [i] }));
}
await Promise.all(sent);
const rows = await api.invoke('plugin:sql|select', { db, query: 'SELECT v FROM t ORDER BY rowid' });
return rows.map((row) => row.v);
""".replace("CALLS", str(ORDER_CALLS))

# A statement of some seconds: counting with a recursive query.
LONG_STEPS = 30_000_000
BUSY_QUEUED = 32

# Each of the other calls notes whether the long statement was still running
# when it was answered.
BUSY = """
const busy = await api.invoke('open_row_cache', { db: 'sqlite:busy.sqlite' });
const idle = await api.invoke('open_row_cache', { db: 'sqlite:idle.sqlite' });
let longEnded = false;
const long = api.invoke('plugin:sql|select', { db: busy, query:
  'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < STEPS) SELECT count(*) AS n FROM c',
}).then((rows) => { longEnded = true; return rows; });
const queued = [];
for (let i = 0; i < QUEUED; i += 1) {
  queued.push(api.invoke('plugin:sql|select', { db: busy, query: `SELECT ${i} AS i` }));
}
const during = {};
const note = async (name, call) => { await call; during[name] = !longEnded; };
await note('another database', api.invoke('plugin:sql|select', { db: idle, query: "SELECT 'idle' AS v" }));
await note('opening a third', api.invoke('open_row_cache', { db: 'sqlite:third.sqlite' }));
await note('icon status', api.invoke('native_app_icon_status'));
await note('icon change', api.invoke('set_native_app_icon', { iconName: 'moss' }));
await note('event emit', api.event.emit('row-cache-busy', 1));
return { during, long: await long, queued: (await Promise.all(queued)).map((rows) => rows[0].i) };
""".replace("STEPS", str(LONG_STEPS)).replace("QUEUED", str(BUSY_QUEUED))


if __name__ == "__main__":
    unittest.main()
