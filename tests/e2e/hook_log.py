"""What the e2e binary's hook observer (hook_observer.cpp) heard, one JSON object a line."""

import json
import pathlib

from e2e_session import launch, session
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


def launch_observed(name, own_bus=False):
    """A launch whose hook observer writes to a log of its own: (ume, its HookLog)."""
    folder = pathlib.Path(session().work.name, f"{name}-hooks")
    folder.mkdir()
    log = HookLog(folder / "hooks.jsonl")
    return launch(name, env={"UME_E2E_HOOK_LOG": str(log.path)}, own_bus=own_bus), log
