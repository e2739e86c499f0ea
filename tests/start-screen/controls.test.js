"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const {
  MAC_USER_AGENT,
  LINUX_USER_AGENT,
  health,
  launchBrowser,
  openStartScreen,
  pageState,
  settle,
} = require("./harness");

let browser;
test.before(async () => {
  browser = await launchBrowser();
});
test.after(() => browser.close());

// The crash-loop card: nothing launches by itself, and there are buttons to press.
const CRASH_CARD = "?recover=webkit-crash";

function clearApiCalls(page) {
  return page.evaluate(() => {
    window.__apiCalls.length = 0;
  });
}

test("window buttons show only on a Mac with at most one touch point and a page API", async (t) => {
  const cases = [
    { name: "Linux", userAgent: LINUX_USER_AGENT, shown: false },
    { name: "Mac", userAgent: MAC_USER_AGENT, shown: true },
    { name: "Mac in upper case", userAgent: "Mozilla/5.0 (MACINTOSH)", shown: true },
    { name: "Mac with one touch point", userAgent: MAC_USER_AGENT, maxTouchPoints: 1, shown: true },
    { name: "Mac with five touch points", userAgent: MAC_USER_AGENT, maxTouchPoints: 5, shown: false },
    { name: "Mac without the page API", userAgent: MAC_USER_AGENT, pageApi: false, shown: false },
  ];
  for (const { name, shown, ...options } of cases) {
    await t.test(name, async () => {
      const { page, context } = await openStartScreen(browser, { query: CRASH_CARD, ...options });
      assert.equal((await pageState(page)).lightsHidden, !shown);
      assert.equal(await page.locator("#lights").isVisible(), shown);
      await context.close();
    });
  }
});

test("window buttons ask the current window, anew at each click", async (t) => {
  const { page, context } = await openStartScreen(browser, { query: CRASH_CARD, userAgent: MAC_USER_AGENT });
  const cases = [
    { button: ".light--close", modifiers: [], call: ["close"] },
    { button: ".light--minimize", modifiers: [], call: ["minimize"] },
    { button: ".light--zoom", modifiers: [], call: ["setFullscreen", true] },
    { button: ".light--zoom", modifiers: ["Alt"], call: ["toggleMaximize"] },
  ];
  for (const { button, modifiers, call } of cases) {
    await t.test(`${button} ${modifiers.join("+")}`, async () => {
      await clearApiCalls(page);
      await page.click(button, { modifiers });
      assert.deepEqual((await pageState(page)).apiCalls, [["currentWindow"], call]);
    });
  }
  await context.close();
});

test("pressing the primary button outside any button starts dragging the window", async (t) => {
  // Pressing Try again launches: an unanswered check keeps the page here.
  const { page, context } = await openStartScreen(browser, {
    query: CRASH_CARD,
    userAgent: MAC_USER_AGENT,
    health: health.hanging([]),
  });
  const pressAt = async (selectorOrPoint, button) => {
    const point =
      typeof selectorOrPoint === "string"
        ? await page.locator(selectorOrPoint).boundingBox()
        : { ...selectorOrPoint, width: 0, height: 0 };
    await page.mouse.move(point.x + point.width / 2, point.y + point.height / 2);
    await page.mouse.down({ button });
  };
  const cases = [
    { name: "the empty backdrop", at: { x: 700, y: 560 }, button: "left", drags: true },
    { name: "the card's title", at: "#recovery-title", button: "left", drags: true },
    { name: "the card's text", at: "#recovery-body", button: "left", drags: true },
    { name: "the right button", at: { x: 700, y: 560 }, button: "right", drags: false },
    { name: "the middle button", at: { x: 700, y: 560 }, button: "middle", drags: false },
    { name: "the Try again button", at: "#retry", button: "left", drags: false },
    { name: "a window button", at: ".light--minimize", button: "left", drags: false },
  ];
  for (const { name, at, button, drags } of cases) {
    await t.test(name, async () => {
      await clearApiCalls(page);
      await pressAt(at, button);
      const calls = (await pageState(page)).apiCalls;
      await page.mouse.up({ button });
      assert.deepEqual(calls, drags ? [["currentWindow"], ["startDragging"]] : []);
    });
  }
  await context.close();
});

test("without the page API, pressing and Restart do nothing and raise nothing", async () => {
  const { page, context, errors } = await openStartScreen(browser, {
    query: CRASH_CARD,
    userAgent: MAC_USER_AGENT,
    pageApi: false,
  });
  await page.mouse.click(700, 560);
  await page.click("#restart");
  await settle();
  assert.deepEqual(errors, []);
  assert.equal((await pageState(page)).recoveryHidden, false);
  await context.close();
});
