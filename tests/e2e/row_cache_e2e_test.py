"""The row cache in the real engine: a product-site page opens a named
database, writes and reads rows through the page API, and finds them again
after opening it anew; a text naming a path is refused."""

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


if __name__ == "__main__":
    unittest.main()
