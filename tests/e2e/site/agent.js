// Lets the test drive a page of the site fixture: the page says hello with a
// load id of its own, then runs the scripts the test queues for that load and
// posts their outcomes back.
(() => {
  "use strict";
  const load = crypto.randomUUID();
  const agent = window.top === window
    ? "top"
    : new URLSearchParams(location.search).get("agent") || "frame";
  const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor;

  const report = (fields) =>
    fetch("/report", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ load, agent, ...fields }),
      keepalive: true,
    }).catch(() => {});

  async function runAction(action) {
    try {
      const value = await new AsyncFunction("api", "report", action.script)(window.__UME__, report);
      await report({ kind: "answer", id: action.id, resolved: value === undefined ? null : value });
    } catch (error) {
      await report({ kind: "answer", id: action.id, rejected: String(error) });
    }
  }

  async function serve() {
    for (;;) {
      try {
        const response = await fetch(`/action?load=${load}`, { cache: "no-store" });
        if (response.status === 200) runAction(await response.json());
      } catch {
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    }
  }

  window.addEventListener("load", () => {
    report({
      kind: "hello",
      path: location.pathname,
      search: location.search,
      pageOrigin: location.origin,
      firstLook: window.firstLook,
      hasApi: typeof window.__UME__ === "object" && window.__UME__ !== null,
    }).then(serve);
  });
})();
