"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const {
  APP_ORIGIN,
  START_URL,
  health,
  launchBrowser,
  openStartScreen,
  pageState,
  dispatchOn,
  timeline,
  settle,
  waitFor,
} = require("./harness");

// Start-up moment: 100 ms lead-in, then at least the sound's 2,880 ms and at
// most 1,000 ms more.
const MOMENT_MIN_END = 100 + 2880;
const MOMENT_FALLBACK_END = 100 + 3880;

let browser;
test.before(async () => {
  browser = await launchBrowser();
});
test.after(() => browser.close());

async function open(options) {
  const opened = await openStartScreen(browser, options);
  opened.clock = timeline(opened.page);
  opened.historyAtLoad = await opened.page.evaluate(() => history.length);
  return opened;
}

async function expectNoHandOverYet({ page, requests }) {
  await settle();
  assert.equal(requests.handOver, 0);
  assert.ok(page.url().startsWith(START_URL), page.url());
}

async function expectHandOver({ page, requests, historyAtLoad }) {
  await waitFor(() => requests.handOver === 1, "the hand-over");
  await page.waitForURL(`${APP_ORIGIN}/`);
  assert.equal(await page.evaluate(() => history.length), historyAtLoad, "the start screen left no history entry");
}

async function expectCardHidden(page) {
  await settle();
  assert.equal((await pageState(page)).recoveryHidden, true);
}

async function expectCardShown(page) {
  await waitFor(async () => !(await pageState(page)).recoveryHidden, "the recovery card");
}

test("a normal start plays the moment and hands over after it, replacing the address", async () => {
  const opened = await open({});
  const { page, requests, clock, errors } = opened;
  await waitFor(() => requests.health === 1, "the health check");
  assert.equal(requests.lastHealth.method(), "GET");

  let state = await pageState(page);
  assert.equal(state.revealing, true);
  assert.match(state.videoSrc, /^blob:/);
  assert.equal(state.videoPoster, "./startup-bg.jpg");
  assert.equal(state.loadingHidden, false);
  assert.equal(state.recoveryHidden, true);
  assert.equal(state.retryDisabled, true);
  const mark = await page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    return [style(".ume-mark").opacity, style(".ume-mark__arc").animationName];
  });
  assert.deepEqual(mark, ["0", "none"]);

  await clock.to(99);
  state = await pageState(page);
  assert.equal(state.starting, false);
  assert.deepEqual(state.plays, []);

  await clock.to(100);
  await waitFor(async () => (await pageState(page)).plays.length === 1, "the sound to start");
  state = await pageState(page);
  assert.equal(state.starting, true);
  assert.equal(state.plays[0].volume, 0.3);
  assert.match(state.plays[0].src, /^blob:/);
  const animations = await page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const of = (selector) => [style(selector).animationName, style(selector).animationDuration];
    return [of(".ume-mark"), of(".ume-mark__arc")];
  });
  assert.deepEqual(animations, [
    ["ume-mark-reveal", "2.88s"],
    ["ume-rotate", "11.52s"],
  ]);

  // A sound shorter than the moment does not shorten it.
  await clock.to(600);
  await dispatchOn(page, "startup-sound", "ended");
  await clock.to(MOMENT_MIN_END - 1);
  await expectNoHandOverYet(opened);
  await clock.to(MOMENT_MIN_END);
  await expectHandOver(opened);
  assert.deepEqual(errors, []);
});

// The answers carry no CORS headers: the page sees each one only as an opaque
// response, whatever its status.
test("any answer of the health address counts as reachable", async (t) => {
  const answers = Object.fromEntries([200, 204, 404, 500, 503].map((status) => [status, health.status(status)]));
  for (const [name, answer] of Object.entries(answers)) {
    await t.test(name, async () => {
      const opened = await open({ health: answer });
      await waitFor(() => opened.requests.health === 1, "the health check");
      await opened.clock.to(100);
      await waitFor(async () => (await pageState(opened.page)).plays.length === 1, "the sound");
      await dispatchOn(opened.page, "startup-sound", "ended");
      await opened.clock.to(MOMENT_MIN_END - 1);
      await expectNoHandOverYet(opened);
      await opened.clock.to(MOMENT_MIN_END);
      await expectHandOver(opened);
      assert.equal(opened.requests.health, 1, "no second try after an answer");
      await opened.context.close();
    });
  }
});

test("the start-up moment ends with the sound, within its minimum and its fallback", async (t) => {
  const cases = [
    { name: "the sound ends early", sound: "accept", event: { type: "ended", at: 700 }, cardAt: MOMENT_MIN_END },
    { name: "the sound ends late", sound: "accept", event: { type: "ended", at: 3500 }, cardAt: 3500 },
    { name: "the sound fails early", sound: "accept", event: { type: "error", at: 500 }, cardAt: MOMENT_MIN_END },
    { name: "the sound fails late", sound: "accept", event: { type: "error", at: 3300 }, cardAt: 3300 },
    { name: "the sound refuses to play", sound: "refuse", cardAt: MOMENT_MIN_END },
    { name: "the sound never ends", sound: "accept", cardAt: MOMENT_FALLBACK_END },
  ];
  for (const { name, sound, event, cardAt } of cases) {
    await t.test(name, async () => {
      const { page, context, clock, requests } = await open({ sound, health: health.unreachable() });
      await waitFor(() => requests.health === 2, "both health tries");
      await clock.to(100);
      await waitFor(async () => (await pageState(page)).plays.length === 1, "the sound to start");
      if (event && event.at < cardAt) {
        await clock.to(event.at);
        await dispatchOn(page, "startup-sound", event.type);
      }
      await clock.to(cardAt - 1);
      await expectCardHidden(page);
      await clock.to(cardAt);
      if (event && event.at === cardAt) await dispatchOn(page, "startup-sound", event.type);
      await expectCardShown(page);
      await context.close();
    });
  }
});

test("when the product site cannot be reached the card follows the moment, with Try again focused", async () => {
  let answer = health.unreachable();
  const { page, requests, clock } = await open({ health: (route) => answer(route) });
  await waitFor(() => requests.health === 2, "both health tries");
  await clock.to(100);
  await dispatchOn(page, "startup-sound", "ended");
  await clock.to(MOMENT_MIN_END - 1);
  let state = await pageState(page);
  assert.equal(state.recoveryHidden, true);
  assert.equal(state.loadingHidden, false);
  assert.equal(state.retryDisabled, true);

  await clock.to(MOMENT_MIN_END);
  await expectCardShown(page);
  state = await pageState(page);
  assert.equal(state.loadingHidden, true);
  assert.equal(state.title, "ume can’t connect");
  assert.equal(state.focused, "retry");
  assert.equal(state.retryDisabled, false);
  assert.equal(state.restartHidden, true);

  // Try again: disabled while its launch runs, back on the card when it fails.
  const held = [];
  answer = health.hanging(held);
  await page.click("#retry");
  await waitFor(() => held.length === 1, "the relaunch's health check");
  state = await pageState(page);
  assert.equal(state.recoveryHidden, true);
  assert.equal(state.loadingHidden, false);
  assert.equal(state.retryDisabled, true);
  answer = health.unreachable();
  await held[0].abort("connectionrefused");
  await expectCardShown(page);
  state = await pageState(page);
  assert.equal(requests.health, 4);
  assert.equal(state.retryDisabled, false);
  assert.equal(state.focused, "retry");
});

test("a hanging try is aborted after 10 s and the second starts at once", async (t) => {
  await t.test("the second try answers", async () => {
    const held = [];
    const opened = await open({ health: health.sequence(health.hanging(held), health.status(200)) });
    await waitFor(() => opened.requests.health === 1, "the first try");
    await opened.clock.to(100);
    await dispatchOn(opened.page, "startup-sound", "ended");
    await opened.clock.to(9999);
    await expectNoHandOverYet(opened);
    assert.equal(opened.requests.health, 1);
    await opened.clock.to(10000);
    await waitFor(() => opened.requests.health === 2, "the second try");
    await expectHandOver(opened);
    await opened.context.close();
  });

  await t.test("both tries hang", async () => {
    const held = [];
    const { page, context, requests, clock } = await open({ health: health.hanging(held) });
    await waitFor(() => requests.health === 1, "the first try");
    await clock.to(10000);
    await waitFor(() => requests.health === 2, "the second try");
    await clock.to(19999);
    await expectCardHidden(page);
    await clock.to(20000);
    await expectCardShown(page);
    await context.close();
  });
});

test("slow-load recovery below attempt 3 relaunches at once without video or sound", async (t) => {
  for (const query of ["?recover=slow&attempt=2", "?recover=slow", "?recover=slow&attempt=abc", "?recover=slow&attempt="]) {
    await t.test(query, async () => {
      const opened = await open({ query, backgroundSet: 1 });
      await expectHandOver(opened);
      assert.equal(opened.requests.site.includes("/startup-bg-sword.mp4"), false, "the video is not loaded");
      await opened.context.close();
    });
  }

  await t.test("the backdrop shows the poster and the page waits for nothing", async () => {
    const { page, context, requests } = await open({
      query: "?recover=slow&attempt=2",
      backgroundSet: 1,
      health: health.unreachable(),
    });
    await expectCardShown(page);
    const state = await pageState(page);
    assert.equal(requests.health, 2);
    assert.equal(state.revealing, true);
    assert.equal(state.poster, 'url("./startup-bg-sword.jpg")');
    assert.equal(state.videoSrc, null);
    assert.deepEqual(state.plays, []);
    assert.equal(state.starting, false);
    assert.equal(state.title, "ume can’t connect");
    await context.close();
  });
});

test("slow-load recovery from attempt 3 shows the slow card and relaunches when back online", async (t) => {
  for (const attempt of ["3", "7"]) {
    await t.test(`attempt ${attempt}`, async () => {
      const { page, context, requests } = await open({
        query: `?recover=slow&attempt=${attempt}`,
        health: health.unreachable(),
      });
      let state = await pageState(page);
      assert.equal(state.recoveryHidden, false);
      assert.equal(state.loadingHidden, true);
      assert.equal(state.title, "ume is taking longer than usual to open");
      assert.match(state.body, /^Your connection to ume is slow right now\./);
      assert.equal(state.restartHidden, true);
      assert.equal(state.focused, "retry");
      assert.equal(state.revealing, true);
      assert.deepEqual(state.plays, []);
      await settle();
      assert.equal(requests.health, 0, "nothing is launched at load");

      await dispatchOn(page, "window", "online");
      await waitFor(() => requests.health === 2, "the relaunch");
      await expectCardShown(page);
      state = await pageState(page);
      assert.equal(state.title, "ume is taking longer than usual to open", "the mode's texts stay");
      await context.close();
    });
  }
});

test("an empty recover value is a normal start", async () => {
  const { page, requests, clock } = await open({ query: "?recover=" });
  await waitFor(() => requests.health === 1, "the health check");
  await clock.to(100);
  await waitFor(async () => (await pageState(page)).plays.length === 1, "the sound");
  const state = await pageState(page);
  assert.match(state.videoSrc, /^blob:/);
  assert.equal(state.starting, true);
});

test("crash-loop recovery offers Restart and launches only on Try again", async () => {
  const { page, requests } = await open({ query: "?recover=webkit-crash", health: health.unreachable() });
  let state = await pageState(page);
  assert.equal(state.recoveryHidden, false);
  assert.equal(state.title, "ume hit a display problem");
  assert.equal(
    state.body,
    "The system web renderer keeps crashing. Restarting ume usually clears it — your worlds are safe.",
  );
  assert.equal(state.restartHidden, false);
  assert.equal(state.restart, "Restart ume");
  assert.equal(state.focused, "retry");
  assert.equal(state.revealing, true);
  assert.equal(state.videoSrc, null);
  assert.deepEqual(state.plays, []);

  await dispatchOn(page, "window", "online");
  await settle();
  assert.equal(requests.health, 0, "the online event is not listened to");

  await page.click("#restart");
  await waitFor(
    async () => (await pageState(page)).apiCalls.some(([name]) => name === "invoke"),
    "the restart command",
  );
  assert.deepEqual(
    (await pageState(page)).apiCalls.filter(([name]) => name === "invoke"),
    [["invoke", "restart_app"]],
  );

  await page.click("#retry");
  await waitFor(() => requests.health === 2, "the launch");
  await expectCardShown(page);
  state = await pageState(page);
  assert.equal(state.title, "ume hit a display problem");
  assert.equal(state.restartHidden, false);
});

test("an unknown recover value launches without the moment and keeps the backdrop dark", async () => {
  let answer = health.unreachable();
  const opened = await open({ query: "?recover=something-else", health: (route) => answer(route) });
  const { page } = opened;
  await expectCardShown(page);
  const state = await pageState(page);
  assert.equal(state.revealing, false);
  assert.equal(state.videoSrc, null);
  assert.deepEqual(state.plays, []);
  assert.equal(state.starting, false);
  assert.equal(state.title, "ume can’t connect");
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("backdrop")).opacity), "0");

  // Back online and reachable: the page hands over at once, with no moment to wait for.
  answer = health.status(204);
  await dispatchOn(page, "window", "online");
  await expectHandOver(opened);
});

test("reduced motion keeps the sound but shows no video, no reveal and a still arc", async () => {
  const { page, requests, clock } = await open({ reducedMotion: "reduce" });
  await waitFor(() => requests.health === 1, "the health check");
  const styles = () =>
    page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        backdrop: style(".backdrop").opacity,
        video: style(".backdrop__video").display,
        mark: [style(".ume-mark").animationName, style(".ume-mark").animationDuration],
        arc: style(".ume-mark__arc").animationName,
      };
    });
  assert.equal((await styles()).backdrop, "1");
  assert.equal((await styles()).video, "none");
  await clock.to(100);
  await waitFor(async () => (await pageState(page)).plays.length === 1, "the sound");
  assert.deepEqual(await styles(), {
    backdrop: "1",
    video: "none",
    mark: ["ume-mark-fade", "0.12s"],
    arc: "none",
  });
});

test("each page load picks one of the four background sets", async (t) => {
  const sets = [
    ["./startup-bg.jpg", "/startup-bg-onboarding.mp4"],
    ["./startup-bg-sword.jpg", "/startup-bg-sword.mp4"],
    ["./startup-bg-village.jpg", "/startup-bg-village.mp4"],
    ["./startup-bg-wildwest.jpg", "/startup-bg-wildwest.mp4"],
  ];
  for (const [index, [poster, video]] of sets.entries()) {
    await t.test(poster, async () => {
      const { page, context, requests } = await open({ backgroundSet: index, health: health.hanging([]) });
      await waitFor(async () => /^blob:/.test((await pageState(page)).videoSrc ?? ""), "the video");
      const state = await pageState(page);
      assert.equal(state.poster, `url("${poster}")`);
      assert.equal(state.videoPoster, poster);
      const videos = requests.site.filter((name) => name.endsWith(".mp4"));
      assert.deepEqual(videos, [video]);
      await context.close();
    });
  }
});
