"""What the e2e binary's hook observer (hook_observer.cpp) heard, one JSON object a line."""

import json
import pathlib

from e2e_session import launch, session
from ume_process import wait_until


class HookLog:
    def __init__(self, path):
        self.path = pathlib.Path(path)

    def entries(self):
        """The entries written whole: the application may be halfway through the last line."""
        if not self.path.exists():
            return []
        whole, _, _ = self.path.read_text().rpartition("\n")
        return [json.loads(line) for line in whole.splitlines() if line]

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
