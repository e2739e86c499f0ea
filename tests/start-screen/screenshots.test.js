"use strict";

// Pictures of the start screen for people to look at; they land in the build
// tree's artefacts folder.
const test = require("node:test");
const assert = require("node:assert/strict");
const { health, launchBrowser, openStartScreen, artefactPath } = require("./harness");

let browser;
test.before(async () => {
  browser = await launchBrowser();
});
test.after(() => browser.close());

// Finite animations are shown at their end, the turning arc at its start.
async function capture(page, name) {
  const file = artefactPath(name);
  await page.screenshot({ path: file, animations: "disabled" });
  return file;
}

test("the normal start, with its video and mark", async () => {
  const { page, context } = await openStartScreen(browser, {
    fakeClock: false,
    backgroundSet: 0,
    health: health.hanging([]),
  });
  await page.waitForSelector(".backdrop__video.is-ready");
  await page.waitForSelector(".loading.is-starting");
  assert.ok(await capture(page, "normal-start.png"));
  await context.close();
});

test("the recovery cards", async (t) => {
  const cards = [
    { name: "slow-attempt-3.png", query: "?recover=slow&attempt=3", backgroundSet: 1 },
    { name: "crash.png", query: "?recover=webkit-crash", backgroundSet: 2 },
    { name: "cant-connect-ja.png", query: "?recover=slow&attempt=1", backgroundSet: 3, locale: "ja-JP" },
    { name: "crash-th.png", query: "?recover=webkit-crash", backgroundSet: 0, locale: "th-TH" },
  ];
  for (const { name, ...options } of cards) {
    await t.test(name, async () => {
      const { page, context } = await openStartScreen(browser, {
        ...options,
        fakeClock: false,
        health: health.unreachable(),
      });
      await page.waitForSelector("#recovery:not([hidden])");
      // The poster behind the card.
      await page.waitForFunction(() => document.fonts.status === "loaded");
      await page.evaluate(async () => {
        const poster = getComputedStyle(document.getElementById("backdrop")).getPropertyValue("--startup-poster");
        const image = new Image();
        image.src = poster.trim().slice(5, -2);
        await image.decode();
      });
      assert.ok(await capture(page, name));
      await context.close();
    });
  }
});
