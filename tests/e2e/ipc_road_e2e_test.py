"""A page's command requests in the real engine: the command name reaches the
permission check as the page wrote it (NUL included), arguments go as JSON.stringify writes
them (or the call is rejected with its error), arguments nested past the
shell's cap are refused, and request bodies are bounded and left unread when
the invoke key is wrong."""

import json
import unittest

from e2e_session import REFUSED, OneUmeTestCase, setUpModule  # noqa: F401

# The shell's caps (src/shell/ipc_router.hpp).
MAX_ARGUMENT_DEPTH = 128
MAX_BODY_MIB = 16


class IpcRoad(OneUmeTestCase):
    ume_name = "ipc-road"

    def run_in_top(self, script):
        return self.run_in(self.top, script)

    def assert_still_serving(self):
        self.assertEqual(self.run_in_top("return await api.invoke('update_state');"),
                         {"resolved": None})
        self.assertEqual(self.ume.pids(), [self.ume.only_pid()])

    def test_command_names_reach_the_permission_check_unchanged(self):
        # A URL path would have made "", "." and ".." (and "%2e", decoded) one empty name.
        for name in ("", ".", "..", "%2e", "%2e%2e", "./update_state", "update_state/.."):
            with self.subTest(name=name):
                answer = self.run_in_top(f"return await api.invoke({json.dumps(name)});")
                self.assertEqual(answer, {"rejected": REFUSED.format(name)})

    def test_a_name_holding_nul_reaches_the_check_whole_on_both_roads(self):
        # (name as the page passes it, as the check sees it): a lone surrogate,
        # which has no UTF-8 form, becomes U+FFFD instead of ending the name.
        names = [("update_state\0junk", "update_state\0junk"), ("\0", "\0"),
                 ("update_state\ud800", "update_state\ufffd"),
                 ("update_state\udc00x", "update_state\ufffdx"),
                 ("plugin:window|close\0", "plugin:window|close\0")]
        for name, checked in names:
            for road, args in (("message", "{}"), ("scheme", "{ large: 'x'.repeat((4 << 20) + 1) }")):
                with self.subTest(name=name, road=road):
                    answer = self.run_in_top(f"return await api.invoke({json.dumps(name)}, {args});")
                    self.assertEqual(answer, {"rejected": REFUSED.format(checked)})
        for call, name in (("listen", "deep-link\0x"), ("emit", "deep-link-ready\0")):
            with self.subTest(event=name):
                answer = self.run_in_top(f"return await api.event.{call}({json.dumps(name)}, null);")
                self.assertEqual(answer, {"rejected": f'invalid event name "{name}"'})
        self.assert_still_serving()

    def test_a_deeply_nested_payload_is_refused_and_the_app_keeps_running(self):
        emit = ("let payload = 0;"
                "for (let level = 0; level < 10000; level++) payload = [payload];"
                "return await api.event.emit('deep', payload);")
        self.assertEqual(self.run_in_top(emit), {
            "rejected": "invalid args for command plugin:event|emit: the arguments are nested "
                        f"deeper than {MAX_ARGUMENT_DEPTH} levels"})
        self.assert_still_serving()

        # The arguments object is level 1: the payload may hold one level less than the cap.
        emit_at_cap = ("let payload = 0;"
                       f"for (let level = 0; level < {MAX_ARGUMENT_DEPTH - 1}; level++) "
                       "payload = [payload];"
                       "return await api.event.emit('deep', payload);")
        self.assertEqual(self.run_in_top(emit_at_cap), {"resolved": None})

    def test_the_bridge_worlds_json_writer_is_out_of_a_pages_reach(self):
        # It lives on the bridge world's global; the page's own global, and the
        # frames it makes, have nothing of that name.
        probe = """
const frame = document.createElement('iframe');
document.body.appendChild(frame);
return [typeof __shell_to_json__, '__shell_to_json__' in window,
        typeof frame.contentWindow.__shell_to_json__,
        Object.getOwnPropertyNames(window).includes('__shell_to_json__')];"""
        self.assertEqual(self.run_in_top(probe), {"resolved": ["undefined", False, "undefined", False]})

    def test_arguments_go_as_json_stringify_writes_them(self):
        echo = r"""
let echoed;
const arrived = new Promise((resolve) => { echoed = resolve; });
await api.event.listen('echo', (event) => echoed(event.payload));
await api.event.emit('echo', {
  text: 'é😀中\u2028"\\', date: new Date(0), custom: { toJSON: () => 'made' },
  gone: undefined, method() {}, list: [undefined, () => 1],
  nested: { toJSON: () => { api.invoke('update_state', { inner: true }); return 'outer'; } },
});
return await arrived;
"""
        self.assertEqual(self.run_in_top(echo), {"resolved": {
            "text": 'é😀中\u2028"\\', "date": "1970-01-01T00:00:00.000Z", "custom": "made",
            "list": [None, None], "nested": "outer"}})

    def test_arguments_json_stringify_cannot_write_reject_the_call_with_its_error(self):
        cases = {
            "const args = {}; args.self = args;": "JSON.stringify cannot serialize cyclic structures.",
            "const args = { n: 1n };": "JSON.stringify cannot serialize BigInt.",
            "const args = { toJSON() { throw new Error('no way'); } };": "no way",
            "const args = { toJSON() { throw 'plain words'; } };": "plain words",
        }
        for arguments, error in cases.items():
            with self.subTest(arguments=arguments):
                call = (arguments + "return await api.invoke('update_state', args)"
                        ".then((value) => ({ value }), (error) => ({ error: String(error) }));")
                self.assertEqual(self.run_in_top(call), {"resolved": {"error": error}})
        self.assert_still_serving()

    def test_a_body_past_the_cap_is_refused(self):
        answer = self.run_in_top(
            f"return await api.invoke('update_state', {{ x: 'a'.repeat({MAX_BODY_MIB} << 20) }});")
        self.assertEqual(answer, {
            "rejected": "invalid args for command update_state: the request body is larger "
                        f"than {MAX_BODY_MIB} MiB"})
        self.assert_still_serving()

    def test_large_bodies_with_a_forged_key_get_no_answer_while_the_app_serves(self):
        # Straight to the scheme, as a hostile page would; a command the page
        # is granted, so only the key stands in the way.
        forged = """
          const body = 'x'.repeat(64 << 20);
          const forge = () => fetch('ipc://localhost/', {
            method: 'POST',
            headers: { 'X-Invoke-Key': 'forged-forged-forged', 'X-Invoke-Command': 'update_state' },
            body,
          }).then(async (response) => [response.status, await response.text()]);
          const forgeries = [forge(), forge(), forge()];
          const served = await api.invoke('update_state');
          return { served, forgeries: await Promise.all(forgeries) };
        """
        self.assertEqual(self.run_in_top(forged),
                         {"resolved": {"served": None, "forgeries": [[403, ""]] * 3}})
        self.assert_still_serving()


if __name__ == "__main__":
    unittest.main(verbosity=2)
