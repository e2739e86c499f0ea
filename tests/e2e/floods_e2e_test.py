"""Floods from a hostile page in the real engine: the page heaps work on the
main loop (a hundred thousand event deliveries) and the application goes on
answering its other calls all through it; the page's event limits hold."""

import unittest

from e2e_session import launch, session, setUpModule, wait_for_page  # noqa: F401

EMITS = 100
TENTHS = 10

# 511 listeners whose handler numbers the document never gave out (a delivery
# to them costs the page nothing), then one real one, heard last at each emit.
# Then EMITS emits of 512 deliveries each, and while they are delivered a
# second command is asked over and over; each answer notes how many emits the
# page had heard by then.
FLOOD = f"""
const fake = [];
for (let i = 0; i < 511; i++) {{
  fake.push(api.invoke('plugin:event|listen', {{ event: 'flood', handler: 1000000 + i }}));
}}
await Promise.all(fake);
let heard = 0;
await api.event.listen('flood', () => {{ heard += 1; }});
const over = await api.event.listen('flood', () => {{}}).then(() => 'resolved', String);

const emits = [];
for (let i = 0; i < {EMITS}; i++) emits.push(api.event.emit('flood', i));
const answeredAt = []; const times = [];
let asking = true;
const ask = (async () => {{
  while (asking) {{
    await api.invoke('update_state');
    answeredAt.push(heard); times.push(Math.round(performance.now()));
  }}
}})();
await Promise.all(emits);
while (heard < {EMITS}) await new Promise((resolve) => setTimeout(resolve, 10));
asking = false;
await ask;
return {{ over, answeredAt, times }};
"""

LONG_NAME = """
const name = 'x'.repeat(257);
const outcome = (promise) => promise.then(() => 'resolved', String);
return [await outcome(api.event.listen(name, () => {})),
        await outcome(api.event.emit(name, 1)),
        await outcome(api.event.listen('x'.repeat(256), () => {}).then((stop) => stop()))];
"""


class Floods(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        since = session().site.reports.mark()
        cls.ume = launch("floods")
        cls.top = wait_for_page(since, path="/")

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()

    def run_in_top(self, script):
        return session().site.run(self.top["load"], script, guard=300)

    def test_a_second_command_is_answered_all_through_a_flood_of_deliveries(self):
        outcome = self.run_in_top(FLOOD)["resolved"]
        self.assertEqual(outcome["over"],
                         "this page listens to events 512 times already, the most a page may")
        # Answers while the page had heard fewer than all emits, by the tenth
        # of the flood they came in.
        tenths = {heard * TENTHS // EMITS for heard in outcome["answeredAt"] if heard < EMITS}
        self.assertEqual(tenths, set(range(TENTHS)),
                         f"answers came only at {sorted(tenths)} tenths of the flood")

    def test_an_event_name_past_256_characters_is_refused(self):
        refused = "an event name is at most 256 characters long; this one has 257"
        self.assertEqual(self.run_in_top(LONG_NAME), {"resolved": [refused, refused, "resolved"]})


if __name__ == "__main__":
    unittest.main(verbosity=2)
