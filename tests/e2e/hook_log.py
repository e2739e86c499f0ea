"""What the e2e binary's hook observer (hook_observer.cpp) heard, one JSON object a line."""

import json
import pathlib

from ume_process import wait_until


class HookLog:
    def __init__(self, path):
        self.path = pathlib.Path(path)

    def entries(self):
        if not self.path.exists():
            return []
        return [json.loads(line) for line in self.path.read_text().splitlines() if line]

    def wait_for(self, what, **fields):
        """The first entry holding all of `fields`."""
        return wait_until(
            lambda: next((e for e in self.entries()
                          if all(e.get(k) == v for k, v in fields.items())), None), what)
