"""Floods from a hostile page in the real engine: the main window's page heaps
work on the main loop (fifty thousand event deliveries), and a second window,
whose page runs in a web process of its own, keeps getting its calls
answered all through it. The page's event limits hold."""

import unittest
from urllib.parse import quote

from e2e_session import session, setUpModule, wait_for_page  # noqa: F401
from hook_log import launch_observed

EMITS = 100

# 511 listeners whose handler numbers the document never gave out, then one
# real one, heard last at each emit. Once the second window's page is ready,
# EMITS emits of 512 deliveries each; the flood lasts until the page has heard
# every emit. The pages tell each other over a channel of their origin.
FLOOD = f"""
const fake = [];
for (let i = 0; i < 511; i++) {{
  fake.push(api.invoke('plugin:event|listen', {{ event: 'flood', handler: 1000000 + i }}));
}}
await Promise.all(fake);
let heard = 0;
await api.event.listen('flood', () => {{ heard += 1; }});
const over = await api.event.listen('flood', () => {{}}).then(() => 'resolved', String);

const channel = new BroadcastChannel('flood');
await new Promise((resolve) => {{ channel.onmessage = resolve; channel.postMessage('flood?'); }});
const emits = [];
for (let i = 0; i < {EMITS}; i++) emits.push(api.event.emit('flood', i));
channel.postMessage('flooding');
await Promise.all(emits);
while (heard < {EMITS}) await new Promise((resolve) => setTimeout(resolve, 10));
channel.postMessage('flooded');
return over;
"""

# In the second window: asks a command over and over while the flood lasts,
# and reports how many answers came while it did. The command is refused
# there: its answer comes from the main loop all the same.
PROBE = """
const channel = new BroadcastChannel('flood');
let state = 'waiting';
channel.onmessage = (message) => {
  if (message.data === 'flood?') channel.postMessage('ready');
  else state = message.data;
};
channel.postMessage('ready');
while (state === 'waiting') await new Promise((resolve) => setTimeout(resolve, 5));
let answered = 0;
while (state === 'flooding') {
  await api.invoke('update_state').catch(() => {});
  if (state === 'flooding') answered += 1;
}
await report({ kind: 'probed', answered });
"""

LONG_NAME = """
const name = 'x'.repeat(257);
const outcome = (promise) => promise.then(() => 'resolved', String);
return [await outcome(api.event.listen(name, () => {})),
        await outcome(api.event.emit(name, 1)),
        await outcome(api.event.emit('x'.repeat(256), 1))];
"""


class Floods(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        since = session().site.reports.mark()
        cls.ume, _ = launch_observed("floods")
        home = wait_for_page(since, path="/")
        # The main window's page opens the second window.
        since = session().site.reports.mark()
        session().site.start(home["load"],
                             f"location.assign('/next?open={quote('/second', safe='')}');")
        cls.main = wait_for_page(since, path="/next")
        cls.second = session().site.reports.wait_for(
            lambda r: r.get("kind") == "hello" and r.get("path") == "/next"
            and r["load"] != cls.main["load"], since, what="the second window's page")

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()

    def test_another_window_is_answered_all_through_a_flood_of_deliveries(self):
        since = session().site.reports.mark()
        session().site.start(self.second["load"], PROBE)
        over = session().site.run(self.main["load"], FLOOD, guard=300)
        self.assertEqual(over, {"resolved": "this page listens to events 512 times already, "
                                            "the most a page may"})
        probed = session().site.reports.wait_for(lambda r: r.get("kind") == "probed", since,
                                                 what="the second window's count")
        self.assertGreaterEqual(probed["answered"], 10)

    def test_an_event_name_past_256_characters_is_refused(self):
        refused = "an event name is at most 256 characters long; this one has 257"
        self.assertEqual(session().site.run(self.main["load"], LONG_NAME),
                         {"resolved": [refused, refused, "resolved"]})


if __name__ == "__main__":
    unittest.main(verbosity=2)
