"""Events and the page API's bridge in the real engine, tried from hostile
pages: an event reaches only the document that listened, no other document
can watch it on the way, page code never sees the invoke key, and a page
cannot forge deep links of other schemes."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

from e2e_session import BINARY, REFUSED, SITE_HOST, launch, session, setUpModule, wait_for_page  # noqa: F401
from ume_process import wait_until

PRODUCT_FRAME = f"https://{SITE_HOST}/frame?agent=product-frame"


def foreign_top():
    """A top page the navigation policy lets into the main window although it
    is not the product site's: the name under which the shell's files would be
    served over https, on any port of loopback, where the fixture answers."""
    return f"https://app.localhost:{session().site.port}/"

# Notes in the document the payload of every `event` it hears, in the order
# they arrive: what one document hears reaches it in the order it was sent.
KEEP = """
window.__heard = window.__heard || [];
await api.event.listen({event!r}, (e) => window.__heard.push(e.payload));
return true;
"""

# Makes `owner[name]` note every call whose arguments mention `token` in
# window.__seen (the page's own spy, as a hostile page would write it).
SPY = """
const stringify = JSON.stringify;
const apply = Reflect.apply;
const seen = window.__seen || (window.__seen = []);
const text = (value) => {
  try { return typeof value === 'string' ? value : stringify(value); } catch (e) { return ''; }
};
const spy = (owner, name, token) => {
  const original = owner[name];
  owner[name] = function (...args) {
    const line = name + ' ' + args.map(text).join(' ');
    if (line.includes(token)) seen.push(line);
    return apply(original, this, args);
  };
};
"""


class EventsInTheRealEngine(unittest.TestCase):
    def start(self, name, args=()):
        self.since = session().site.reports.mark()
        self.ume = launch(name, args)
        self.addCleanup(self.ume.stop)
        return wait_for_page(self.since, path="/")

    def run_in(self, page, script):
        return session().site.run(page["load"], script)

    def keep(self, page, event):
        self.assertEqual(self.run_in(page, KEEP.format(event=event)), {"resolved": True})

    def heard(self, page, count):
        """What `page` noted, once it has noted `count` payloads or more."""
        def noted():
            payloads = self.run_in(page, "return window.__heard;")["resolved"]
            return payloads if len(payloads) >= count else None
        return wait_until(noted, f"{count} event(s) at the page")

    def test_each_document_hears_only_its_own_listeners(self):
        top = self.start("documents")
        frame = wait_for_page(self.since, agent="same-origin-frame")
        # Both documents number their first handler 1.
        self.keep(top, "deep-link")
        self.keep(frame, "beta")

        self.assertEqual(self.run_in(top, "await api.event.emit('beta', 'b1'); return true;"),
                         {"resolved": True})
        self.assertEqual(self.heard(frame, 1), ["b1"])

        # The frame tries to remove every listener there is, by number.
        remove_all = ("for (let id = 1; id <= 200; id++)"
                      " await api.invoke('plugin:event|unlisten', { event: 'deep-link', eventId: id });"
                      "return true;")
        self.assertEqual(self.run_in(frame, remove_all), {"resolved": True})
        # Had "b1" reached the top document's handler, it would be there before "d1".
        self.assertEqual(self.run_in(top, "await api.event.emit('deep-link', 'd1'); return true;"),
                         {"resolved": True})
        self.assertEqual(self.heard(top, 1), ["d1"])

    def test_a_foreign_top_page_learns_nothing_of_a_product_frames_events(self):
        top = self.start("foreign-top")
        since = session().site.reports.mark()
        session().site.start(top["load"], f"location.assign({foreign_top()!r});")
        foreign = wait_for_page(since, path="/")
        self.assertEqual(foreign["pageOrigin"], foreign_top().rstrip("/"))

        # The foreign page replaces what a bridge running in its world would
        # lean on, then frames a product page.
        token = "ume://secret-" + os.urandom(4).hex()
        hostile = SPY + f"""
const get = Map.prototype.get;
Map.prototype.get = function (key) {{
  const found = apply(get, this, [key]);
  return (event) => {{
    seen.push('handler ' + text(event));
    if (typeof found === 'function') return found(event);
  }};
}};
for (const [owner, name] of [[JSON, 'parse'], [window, 'fetch'], [Function.prototype, 'call'],
                             [Function.prototype, 'apply'], [Function.prototype, 'bind'],
                             [Promise.prototype, 'then'], [Object, 'freeze']]) {{
  spy(owner, name, 'secret');
}}
const frame = document.createElement('iframe');
frame.src = {PRODUCT_FRAME!r};
document.body.appendChild(frame);
return true;
"""
        since = session().site.reports.mark()
        self.assertEqual(self.run_in(foreign, hostile), {"resolved": True})
        product = wait_for_page(since, agent="product-frame")
        self.assertEqual(product["pageOrigin"], f"https://{SITE_HOST}")
        self.keep(product, "deep-link")
        refused = self.run_in(foreign, KEEP.format(event="deep-link"))
        self.assertEqual(refused, {"rejected": REFUSED.format("plugin:event|listen")})

        # Both documents live in one web process, which gets the deliveries in
        # the order they are sent: once the product frame has heard the second
        # link, whatever the first brought the foreign page has reached it.
        after = token + "-after"
        self.assertEqual(self.ume.launch_again([token, after]), 0)
        self.assertEqual(self.heard(product, 2), [token, after])
        self.assertEqual(self.run_in(foreign, "return window.__seen;"), {"resolved": []})
        self.assertEqual(self.run_in(foreign, "return window.__heard;"), {"resolved": []})

    def test_a_same_origin_parent_cannot_catch_the_invoke_key(self):
        top = self.start("planted")
        # Hooks planted in a child's first window stay when its document
        # loads; they see every request of the child's own page code.
        planted = SPY + """
const frame = document.createElement('iframe');
frame.src = '/frame?agent=hooked-child';
document.body.appendChild(frame);
const child = frame.contentWindow;
spy(child, 'fetch', '');
spy(child.Function.prototype, 'bind', '');
spy(child.Function.prototype, 'call', 'ipc:');
spy(child.Function.prototype, 'apply', 'ipc:');
spy(child.JSON, 'stringify', '');
spy(child.Object, 'defineProperty', '');
child.fetch.planted = true;
return true;
"""
        since = session().site.reports.mark()
        self.assertEqual(self.run_in(top, planted), {"resolved": True})
        child = wait_for_page(since, agent="hooked-child")
        self.assertTrue(child["hasApi"])
        calls = ("await api.invoke('update_state');"
                 "const stop = await api.event.listen('x', () => {});"
                 "await api.event.emit('x', 1); await stop();"
                 "return window.fetch.planted === true;")
        self.assertEqual(self.run_in(child, calls), {"resolved": True})

        seen = self.run_in(top, "return window.__seen;")["resolved"]
        self.assertTrue(any("/report" in line for line in seen), "the hooks saw nothing at all")
        leaks = [line for line in seen if "ipc:" in line or "Invoke-Key" in line]
        self.assertEqual(leaks, [])

    def test_a_forged_deep_link_announcement_keeps_only_own_schemes(self):
        top = self.start("forged")
        # One announcement's links reach the page in their list's order.
        self.keep(top, "deep-link")
        # The foreign link comes first: had it been let through, it would be
        # there before the page's own.
        forge = "await api.event.emit('deep-link://new-url', {links!r}); return true;"
        self.assertEqual(self.run_in(top, forge.format(links=["https://evil.test/", "ume://forged"])),
                         {"resolved": True})
        self.assertEqual(self.heard(top, 1), ["ume://forged"])
        self.assertEqual(self.run_in(top, forge.format(links=["ume://after"])), {"resolved": True})
        self.assertEqual(self.heard(top, 2), ["ume://forged", "ume://after"])


class MissingExtension(unittest.TestCase):
    def test_the_application_refuses_to_run_without_its_web_process_extension(self):
        with tempfile.TemporaryDirectory(prefix="ume-bundle-") as folder:
            program = pathlib.Path(folder, "bin", "ume_e2e")
            program.parent.mkdir()
            shutil.copy2(BINARY, program)
            home = pathlib.Path(folder, "home")
            home.mkdir()
            ended = subprocess.run([str(program)], env=session().site.app_environment(home),
                                   capture_output=True, text=True, timeout=60)
        self.assertEqual(ended.returncode, 101)
        self.assertIn("the web-process extension is missing: " + str(pathlib.Path(folder, "lib")),
                      ended.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
