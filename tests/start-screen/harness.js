// Opens the built start screen in the system Chromium, with the product site,
// the page API and (optionally) the start-up sound replaced by test doubles,
// and time held still until a test moves it.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");

const SITE_DIR = process.env.START_SCREEN_SITE;
const ARTEFACTS_DIR = process.env.START_SCREEN_ARTEFACTS;
const APP_ORIGIN = `https://${process.env.UME_SITE_HOST || "site.test"}`;
// Stands in for the shell's own scheme: the page only ever uses relative addresses.
const ASSET_ORIGIN = "https://assets.test";
const START_URL = `${ASSET_ORIGIN}/index.html`;
const LOAD_TIME = Date.UTC(2030, 0, 1);

const MAC_USER_AGENT =
  "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const LINUX_USER_AGENT = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mp3": "audio/mpeg",
  ".mp4": "video/mp4",
  ".jpg": "image/jpeg",
};

function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // The shell lets its pages start media with sound on their own.
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
}

function siteFile(name) {
  return path.join(SITE_DIR, name);
}

function serveSite(route, overrides) {
  const name = new URL(route.request().url()).pathname.slice(1);
  if (name in overrides) return overrides[name](route);
  const file = siteFile(name);
  if (!fs.existsSync(file)) return route.fulfill({ status: 404, body: "" });
  return route.fulfill({
    status: 200,
    contentType: CONTENT_TYPES[path.extname(name)],
    body: fs.readFileSync(file),
  });
}

// Answers of the product site's health address.
const health = {
  status: (status) => (route) => route.fulfill({ status, body: "" }),
  unreachable: () => (route) => route.abort("connectionrefused"),
  // Keeps every request unanswered; `held` lets a test answer them later.
  hanging: (held) => (route) => held.push(route),
  // One handler per request, the last one for every later request.
  sequence: (...handlers) => {
    let answered = 0;
    return (route) => handlers[Math.min(answered++, handlers.length - 1)](route);
  },
};

// Page API double: records every call in window.__apiCalls.
function installPageApi() {
  window.__apiCalls = [];
  const record =
    (name) =>
    (...args) => {
      window.__apiCalls.push([name, ...args]);
      return Promise.resolve();
    };
  const operations = ["close", "minimize", "toggleMaximize", "setFullscreen", "startDragging"];
  window.__UME__ = Object.freeze({
    invoke: record("invoke"),
    window: Object.freeze({
      currentWindow() {
        window.__apiCalls.push(["currentWindow"]);
        return Object.fromEntries([["label", "main"], ...operations.map((name) => [name, record(name)])]);
      },
    }),
  });
}

// Sound double: play() is recorded and either accepted or refused; the sound
// never ends by itself, so a test decides when (and whether) it does.
function installSoundDouble(outcome) {
  window.__plays = [];
  const realPlay = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function play() {
    if (!(this instanceof HTMLAudioElement)) return realPlay.call(this);
    window.__plays.push({ src: this.currentSrc || this.src, volume: this.volume });
    return outcome === "refuse"
      ? Promise.reject(new DOMException("refused", "NotAllowedError"))
      : Promise.resolve();
  };
}

function overrideNavigator({ maxTouchPoints, languages }) {
  if (maxTouchPoints !== undefined) {
    Object.defineProperty(Navigator.prototype, "maxTouchPoints", { get: () => maxTouchPoints });
  }
  if (languages !== undefined) {
    Object.defineProperty(Navigator.prototype, "languages", { get: () => languages });
  }
}

/**
 * Opens the start screen. Options:
 *   query         the address's query, e.g. "?recover=slow&attempt=3"
 *   health        a route handler for the health address (default: answers 200)
 *   sound         "accept" (default), "refuse" or "real"
 *   pageApi       whether the page API object exists (default true)
 *   fakeClock     hold time at LOAD_TIME until runFor (default true)
 *   backgroundSet index of the background set to pick (default 0)
 *   siteOverrides route handlers for single files of the site, by name
 *   locale, userAgent, reducedMotion, maxTouchPoints, languages
 */
async function openStartScreen(browser, options = {}) {
  const {
    query = "",
    health: healthHandler = health.status(200),
    sound = "accept",
    pageApi = true,
    fakeClock = true,
    backgroundSet = 0,
    siteOverrides = {},
    locale = "en-US",
    userAgent = LINUX_USER_AGENT,
    reducedMotion = "no-preference",
    maxTouchPoints,
    languages,
  } = options;
  const context = await browser.newContext({
    locale,
    userAgent,
    reducedMotion,
    viewport: { width: 800, height: 600 },
  });
  const requests = { health: 0, handOver: 0, site: [], lastHealth: null };
  await context.route(`${ASSET_ORIGIN}/**`, (route) => {
    requests.site.push(new URL(route.request().url()).pathname);
    return serveSite(route, siteOverrides);
  });
  await context.route(`${APP_ORIGIN}/api/health`, (route) => {
    requests.health += 1;
    requests.lastHealth = route.request();
    return healthHandler(route);
  });
  await context.route(`${APP_ORIGIN}/`, (route) => {
    requests.handOver += 1;
    return route.fulfill({ contentType: "text/html", body: "<title>product site</title>" });
  });
  if (fakeClock) {
    await context.clock.install({ time: LOAD_TIME });
    await context.clock.pauseAt(LOAD_TIME);
  }
  const random = (backgroundSet + 0.5) / 4;
  await context.addInitScript((value) => {
    Math.random = () => value;
  }, random);
  if (pageApi) await context.addInitScript(installPageApi);
  if (sound !== "real") await context.addInitScript(installSoundDouble, sound);
  await context.addInitScript(overrideNavigator, { maxTouchPoints, languages });

  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(`${START_URL}${query}`);
  return { page, context, requests, errors };
}

// Lets requests and promises that are already on their way settle.
function settle(ms = 150) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function waitFor(condition, what, timeoutMs = 5000) {
  const until = Date.now() + timeoutMs;
  while (!(await condition())) {
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await settle(20);
  }
}

// What the page shows, read in one go.
function pageState(page) {
  return page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    const video = byId("startup-background");
    return {
      url: location.href,
      lang: document.documentElement.lang,
      loadingHidden: byId("loading").hidden,
      loadingLabel: byId("loading").getAttribute("aria-label"),
      starting: byId("loading").classList.contains("is-starting"),
      recoveryHidden: byId("recovery").hidden,
      title: byId("recovery-title").textContent,
      body: byId("recovery-body").textContent,
      retry: byId("retry").textContent,
      retryDisabled: byId("retry").disabled,
      restart: byId("restart").textContent,
      restartHidden: byId("restart").hidden,
      focused: document.activeElement && document.activeElement.id,
      revealing: byId("backdrop").classList.contains("is-revealing"),
      poster: byId("backdrop").style.getPropertyValue("--startup-poster"),
      videoSrc: video.getAttribute("src"),
      videoPoster: video.getAttribute("poster"),
      lightsHidden: byId("lights").hidden,
      plays: window.__plays,
      apiCalls: window.__apiCalls,
    };
  });
}

// Moves the page's held clock forward to a time counted from the page's load.
function timeline(page) {
  let now = 0;
  return {
    async to(ms) {
      if (ms < now) throw new Error(`the clock cannot go back from ${now} to ${ms}`);
      await page.clock.runFor(ms - now);
      now = ms;
    },
  };
}

function dispatchOn(page, id, type) {
  return page.evaluate(([target, eventType]) => {
    const element = target === "window" ? window : document.getElementById(target);
    element.dispatchEvent(new Event(eventType));
  }, [id, type]);
}

function artefactPath(name) {
  fs.mkdirSync(ARTEFACTS_DIR, { recursive: true });
  return path.join(ARTEFACTS_DIR, name);
}

module.exports = {
  APP_ORIGIN,
  START_URL,
  MAC_USER_AGENT,
  LINUX_USER_AGENT,
  health,
  launchBrowser,
  openStartScreen,
  pageState,
  dispatchOn,
  timeline,
  settle,
  waitFor,
  siteFile,
  artefactPath,
};
