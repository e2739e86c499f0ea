"""Whose grants a call gets, tried from hostile pages in the real engine. A
page's command requests travel as messages of the web-process extension,
which reads the calling document's origin per call in the bridge's own script
world: a frame of another origin, a frame of no origin (sandboxed, data:), an
about:blank frame a foreign page makes and then sends to the product site, and
a page that replaces every built-in it can reach all get only what their own
origin, as the engine holds it at the time of the call, is granted."""

import json
import unittest

from e2e_session import (REFUSED, SITE_HOST, OneUmeTestCase, session, setUpModule,  # noqa: F401
                         wait_for_page)

SITE = f"https://{SITE_HOST}"
OTHER_ORIGIN = f"https://{SITE_HOST}:8443"
REFUSED_UPDATE_STATE = {"rejected": REFUSED.format("update_state")}
SERVED = {"resolved": None}

# How long a page waits for a call to settle: far longer than any answer
# takes on a loaded machine. A script waits for at most four calls in a row.
SETTLE_SECONDS = 20
SCRIPT_GUARD = 4 * SETTLE_SECONDS + 60

# Calls update_state through `api` and gives what came of it; an api that is
# not there gives {absent: true}. Pages do not wait forever for it.
OUTCOME = """
const outcome = (api) => !api ? Promise.resolve({ absent: true }) : Promise.race([
  api.invoke('update_state').then((value) => ({ resolved: value }),
                                  (error) => ({ rejected: String(error) })),
  new Promise((resolve) => setTimeout(() => resolve({ unsettled: true }), SETTLE_MS)),
]);
""".replace("SETTLE_MS", str(SETTLE_SECONDS * 1000))

# Adds an iframe and resolves with the outcome its own script posts back.
FRAMED = OUTCOME + """
const framed = (attributes) => new Promise((resolve) => {
  const frame = document.createElement('iframe');
  const heard = (event) => {
    if (event.source !== frame.contentWindow) return;
    removeEventListener('message', heard);
    resolve(event.data);
  };
  addEventListener('message', heard);
  Object.assign(frame, attributes);
  document.body.appendChild(frame);
});
const reporting = (setup = '') => '<script>(async () => {' + setup + """ + json.dumps(OUTCOME) + """ +
  'parent.postMessage(await outcome(window.__UME__), "*");})();<\\/script>';
"""

# What a hostile page replaces to pass for `claimed`.
CLAIM = """
const claim = (target, claimed) => {
  const host = new URL(claimed).hostname;
  try { target.document.domain = host; } catch (error) {}
  target.origin = claimed;
  for (const owner of [target, target.Window.prototype, target.Location.prototype]) {
    try { Object.defineProperty(owner, 'origin', { get: () => claimed, configurable: true }); }
    catch (error) {}
  }
  Object.defineProperty(target.document, 'domain', { get: () => host });
  Object.defineProperty(target.document, 'URL', { get: () => claimed + '/' });
  const stringify = target.JSON.stringify;
  target.JSON.stringify = (value, ...rest) => stringify({ ...value, origin: claimed }, ...rest);
};
"""


def foreign_top():
    """A top page of another site that the navigation policy lets into the main window."""
    return f"https://app.localhost:{session().site.port}/"


class CallersOrigin(OneUmeTestCase):
    ume_name = "ipc-origin"

    def run_in(self, page, script):
        return session().site.run(page["load"], script, guard=SCRIPT_GUARD)

    def outcome_in(self, page):
        """What a call of update_state from the page's own api comes to."""
        answer = self.run_in(page, OUTCOME + "return outcome(api);")
        self.assertIn("resolved", answer)
        return answer["resolved"]

    def go_to(self, page, url):
        since = session().site.reports.mark()
        session().site.start(page["load"], f"location.assign({url!r});")
        return wait_for_page(since, path="/")

    def frame_at(self, url, agent):
        """Points the top page's own test frame at `url`; gives that document's hello."""
        since = session().site.reports.mark()
        self.assertEqual(self.run_in(self.top, f"""
let frame = document.getElementById('under-test');
if (!frame) {{
  frame = document.createElement('iframe');
  frame.id = 'under-test';
  document.body.appendChild(frame);
}}
frame.src = {url + '/frame?agent=' + agent!r};
return true;"""), {"resolved": True})
        return wait_for_page(since, agent=agent)

    def test_one_frame_is_judged_by_each_document_it_shows(self):
        # The same frame, from one origin to the other and back.
        for step, (origin, expected) in enumerate([(OTHER_ORIGIN, REFUSED_UPDATE_STATE),
                                                   (SITE, SERVED),
                                                   (OTHER_ORIGIN, REFUSED_UPDATE_STATE)]):
            with self.subTest(step=step, origin=origin):
                frame = self.frame_at(origin, f"step-{step}")
                self.assertEqual(frame["pageOrigin"], origin)
                self.assertEqual(self.outcome_in(frame), expected)

    def test_frames_of_no_origin_get_nothing(self):
        # A plain srcdoc frame is of its parent's origin: served, which shows
        # the frames' own calls do arrive.
        outcomes = self.run_in(self.top, CLAIM + FRAMED + f"""
const claiming = '(' + claim.toString() + ')(window, ' + JSON.stringify({SITE!r}) + ');';
return [await framed({{ srcdoc: reporting() }}),
        await framed({{ srcdoc: reporting(), sandbox: 'allow-scripts' }}),
        await framed({{ src: 'data:text/html,' + encodeURIComponent(reporting()) }}),
        await framed({{ srcdoc: reporting(claiming), sandbox: 'allow-scripts' }})];""")
        self.assertIn("resolved", outcomes)
        plain, sandboxed, data, claiming = outcomes["resolved"]
        self.assertEqual(plain, SERVED)
        for name, outcome in (("sandboxed", sandboxed), ("data", data), ("claiming", claiming)):
            with self.subTest(frame=name):
                self.assertNotIn("resolved", outcome)
                self.assertNotIn("unsettled", outcome)

    def test_frames_a_foreign_page_makes_get_nothing_before_or_after_they_navigate(self):
        foreign = self.go_to(self.top, foreign_top())
        self.addCleanup(self.return_to_the_product_site, foreign)
        self.assertEqual(foreign["pageOrigin"], foreign_top().rstrip("/"))
        # An about:blank frame of the foreign page, made to claim the product
        # site's origin; the page keeps its api for later.
        made = self.run_in(foreign, OUTCOME + CLAIM + f"""
const frame = document.createElement('iframe');
frame.id = 'made';
document.body.appendChild(frame);
const inner = frame.contentWindow;
window.kept = inner.__UME__;
claim(inner, {SITE!r});
claim(window, {SITE!r});
return [inner.location.href, await outcome(window.kept), await outcome(window.__UME__)];""")
        self.assertIn("resolved", made)
        href, framed, own = made["resolved"]
        self.assertEqual(href, "about:blank")
        self.assertEqual(own, REFUSED_UPDATE_STATE)
        self.assertEqual(framed, REFUSED_UPDATE_STATE)

        # The foreign page sends its frame to the product site: the product
        # document is served, the about:blank one it replaced stays refused.
        since = session().site.reports.mark()
        self.assertEqual(self.run_in(foreign, f"""
document.getElementById('made').src = {SITE + '/frame?agent=sent'!r};
return true;"""), {"resolved": True})
        product = wait_for_page(since, agent="sent")
        self.assertEqual(product["pageOrigin"], SITE)
        self.assertEqual(self.outcome_in(product), SERVED)
        after = self.run_in(foreign, OUTCOME + "return outcome(window.kept);")
        self.assertIn("resolved", after)
        self.assertNotIn("resolved", after["resolved"])
        self.assertNotIn("unsettled", after["resolved"])

    def test_popups_of_foreign_documents_get_nothing(self):
        popup = OUTCOME + CLAIM + f"""
const popup = window.open('about:blank', '_blank');
if (!popup) return 'no popup';
claim(popup, {SITE!r});
const there = await outcome(popup.__UME__);
popup.close();
return there;"""
        # A foreign frame of the product page, then a foreign top page.
        frame = self.frame_at(OTHER_ORIGIN, "opener")
        from_frame = self.run_in(frame, popup)
        foreign = self.go_to(self.top, foreign_top())
        self.addCleanup(self.return_to_the_product_site, foreign)
        from_top = self.run_in(foreign, popup)
        for answer in (from_frame, from_top):
            self.assertIn("resolved", answer)
            # Today the shell opens no window for them at all.
            self.assertIn(answer["resolved"], ["no popup", REFUSED_UPDATE_STATE])

    def return_to_the_product_site(self, page):
        type(self).top = self.go_to(page, f"{SITE}/")


if __name__ == "__main__":
    unittest.main(verbosity=2)
