"""Answers reach the calling page as the values the shell gave, however
large, and texts that hold bytes no UTF-8 reader takes arrive with U+FFFD in
their place rather than failing the call."""

import unittest

from e2e_session import OneUmeTestCase, setUpModule  # noqa: F401

# Each case: SQL that selects one text as v, and what the page must read.
CASES = [
    ("SELECT 'plain' AS v", "plain"),
    ("SELECT CAST(x'41FF42' AS TEXT) AS v", "A\ufffdB"),
    ("SELECT CAST(x'41E282' AS TEXT) AS v", "A\ufffd"),
    ("SELECT CAST(x'C080' AS TEXT) AS v", "\ufffd\ufffd"),
    ("SELECT CAST(x'0001081F7F22' AS TEXT) AS v", "\x00\x01\x08\x1f\x7f\""),
]


class IpcAnswers(OneUmeTestCase):
    ume_name = "ipc-answers"

    def select(self, query):
        script = f"""
const db = await api.invoke('open_row_cache', {{ db: 'sqlite:answers.sqlite' }});
const rows = await api.invoke('plugin:sql|select', {{ db, query: {query!r} }});
return rows[0].v;
"""
        return self.run_in(self.top, script)

    def test_texts_arrive_with_ill_formed_bytes_replaced(self):
        for query, text in CASES:
            with self.subTest(query=query):
                self.assertEqual(self.select(query), {"resolved": text})

    def test_an_answer_far_past_the_arguments_bound_arrives_whole(self):
        # 12 MiB of text, 18 MiB of JSON once its quotes are escaped.
        query = "SELECT replace(hex(zeroblob(6 << 20)), '00', 'x\"') AS v"
        check = f"""
const db = await api.invoke('open_row_cache', {{ db: 'sqlite:answers.sqlite' }});
const rows = await api.invoke('plugin:sql|select', {{ db, query: {query!r} }});
return [rows[0].v.length, rows[0].v === 'x"'.repeat(6 << 20)];
"""
        self.assertEqual(self.run_in(self.top, check), {"resolved": [12 << 20, True]})

    def test_a_failed_command_rejects_with_its_error(self):
        answer = self.select("SELECT * FROM no_such_table")
        self.assertIn("no such table: no_such_table", answer.get("rejected", ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
