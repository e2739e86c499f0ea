"""A page's command requests reach the shell as messages of the web-process
extension, arguments past the message bound through the IPC scheme. On both
roads the shell judges the calling document by its origin as the engine
holds it, whatever the page's own script says of itself, and texts cross
intact both ways."""

import unittest

from e2e_session import (REFUSED, SITE_HOST, OneUmeTestCase, session, setUpModule,  # noqa: F401
                         wait_for_page)

# The largest arguments a message carries (src/shell/gtk/extension/messages.hpp).
MESSAGE_MAX_MIB = 4

# Replaces what a page could hope the shell reads its origin from.
CLAIM_ORIGIN = """
const claimed = {claimed!r};
for (const owner of [window, Window.prototype]) {{
  Object.defineProperty(owner, 'origin', {{ get: () => claimed, configurable: true }});
}}
Object.defineProperty(document, 'domain', {{ get: () => new URL(claimed).hostname }});
Object.defineProperty(Location.prototype, 'origin', {{ get: () => claimed }});
"""

# One call with arguments small enough for a message and one too large for it.
BOTH_ROADS = f"""
const large = 'x'.repeat(({MESSAGE_MAX_MIB} << 20) + 1);
const outcome = (promise) => promise.then((value) => ({{ resolved: value }}),
                                          (error) => ({{ rejected: String(error) }}));
return [await outcome(api.invoke('update_state')),
        await outcome(api.invoke('update_state', {{ large }}))];
"""


class IpcTransport(OneUmeTestCase):
    ume_name = "ipc-transport"

    def test_texts_cross_intact_both_ways_on_both_roads(self):
        # Multi-byte characters, quotes and escapes: 2 MiB of JSON (a message) and 10 MiB (the scheme).
        echo = """
const db = await api.invoke('open_row_cache', { db: 'sqlite:transport.sqlite' });
const intact = [];
for (const mib of [1, 5]) {
  const text = 'é😀"\\\\\\n\\u2028x'.repeat((mib << 20) / 8);
  const rows = await api.invoke('plugin:sql|select', { db, query: 'SELECT $1 AS v', values: [text] });
  intact.push(rows[0].v === text);
}
return intact;
"""
        self.assertEqual(self.run_in(self.top, echo), {"resolved": [True, True]})

    def test_the_product_page_is_served_whatever_origin_it_claims(self):
        claim = CLAIM_ORIGIN.format(claimed="https://elsewhere.example")
        self.assertEqual(self.run_in(self.top, claim + BOTH_ROADS),
                         {"resolved": [{"resolved": None}, {"resolved": None}]})

    def test_a_foreign_page_claiming_the_product_origin_is_refused(self):
        since = session().site.reports.mark()
        foreign = f"https://app.localhost:{session().site.port}/"
        session().site.start(self.top["load"], f"location.assign({foreign!r});")
        page = wait_for_page(since, path="/")
        self.addCleanup(self.return_to_the_product_site, page)
        claim = CLAIM_ORIGIN.format(claimed=f"https://{SITE_HOST}")
        refused = {"rejected": REFUSED.format("update_state")}
        self.assertEqual(self.run_in(page, claim + BOTH_ROADS), {"resolved": [refused, refused]})

    def return_to_the_product_site(self, page):
        since = session().site.reports.mark()
        session().site.start(page["load"], f"location.assign('https://{SITE_HOST}/');")
        type(self).top = wait_for_page(since, path="/")


if __name__ == "__main__":
    unittest.main(verbosity=2)
