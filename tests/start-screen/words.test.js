"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const vm = require("node:vm");
const { execFileSync, spawnSync } = require("node:child_process");
const { health, launchBrowser, openStartScreen, pageState, siteFile } = require("./harness");

const GENERATOR = path.join(__dirname, "..", "..", "start-screen", "generate_words.py");
const LOCALES = ["cs", "de", "en", "es", "fr", "hi", "id", "it", "ja", "ko", "nl", "pl", "pt-PT", "pt", "ru", "sv", "th", "tr", "zh"];
const ENGLISH = {
  opening: "Opening ume",
  cantConnectTitle: "ume can’t connect",
  cantConnectBody:
    "Check your internet connection and try again. Your worlds are safe and will be here when the connection returns.",
  tryAgain: "Try again",
  restart: "Restart ume",
  displayProblemTitle: "ume hit a display problem",
  displayProblemBody:
    "The system web renderer keeps crashing. Restarting ume usually clears it — your worlds are safe.",
  slowTitle: "ume is taking longer than usual to open",
  slowBody:
    "Your connection to ume is slow right now. Try again: what has already loaded is kept, so the next try is quicker.",
};
const WITHOUT_PRODUCT_WORD = ["cantConnectBody", "tryAgain"];
// The product word on its own, not inside a longer Latin word.
const PRODUCT_WORD = /(?<!\p{Script=Latin})ume(?!\p{Script=Latin})/u;

function runCatalog(source) {
  const sandbox = {};
  sandbox.window = sandbox;
  vm.runInNewContext(source, sandbox);
  delete sandbox.window;
  // Plain objects of this realm, so that they compare with the expectations.
  return JSON.parse(JSON.stringify(sandbox));
}

let browser;
test.before(async () => {
  browser = await launchBrowser();
});
test.after(() => browser.close());

test("the generated catalog holds the nineteen locales and nine words, and nothing else", () => {
  const source = fs.readFileSync(siteFile("start-screen-words.js"), "utf8");
  assert.match(source.split("\n").slice(0, 2).join(" "), /Generated .*"desktopStart".*Do not edit/);
  const globals = runCatalog(source);
  assert.deepEqual(Object.keys(globals), ["__UME_START_WORDS__"], "the script has no other effect");
  const catalog = globals.__UME_START_WORDS__;
  assert.deepEqual(Object.keys(catalog), LOCALES);
  assert.deepEqual(catalog.en, ENGLISH);
  for (const [locale, words] of Object.entries(catalog)) {
    assert.deepEqual(Object.keys(words), Object.keys(ENGLISH), `${locale}: the same keys in the same order`);
    for (const [key, text] of Object.entries(words)) {
      assert.ok(text.trim().length > 0, `${locale}.${key} is empty`);
      assert.equal(PRODUCT_WORD.test(text), !WITHOUT_PRODUCT_WORD.includes(key), `${locale}.${key}: "${text}"`);
      assert.doesNotMatch(text, /['"]| - /, `${locale}.${key}: typewriter punctuation in "${text}"`);
      if (locale !== "en") assert.notEqual(text, ENGLISH[key], `${locale}.${key} is not translated`);
    }
  }
});

test("the generator refuses catalogs that do not match English", async (t) => {
  const cases = [
    { name: "no English", files: { "de.json": { desktopStart: { a: "x" } } }, error: /no en\.json/ },
    {
      name: "keys in another order",
      files: {
        "en.json": { desktopStart: { a: "x", b: "y" } },
        "de.json": { desktopStart: { b: "y", a: "x" } },
      },
      error: /de: keys/,
    },
    {
      name: "an empty text",
      files: { "en.json": { desktopStart: { a: " " } } },
      error: /a is not a non-empty text/,
    },
    { name: "no namespace", files: { "en.json": { other: { a: "x" } } }, error: /no "desktopStart" object/ },
  ];
  for (const { name, files, error } of cases) {
    await t.test(name, () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "start-words-"));
      for (const [file, content] of Object.entries(files)) {
        fs.writeFileSync(path.join(dir, file), JSON.stringify(content));
      }
      const output = path.join(dir, "out", "words.js");
      const run = spawnSync("python3", [GENERATOR, dir, output], { encoding: "utf8" });
      assert.equal(run.status, 1);
      assert.match(run.stderr, error);
      assert.equal(fs.existsSync(output), false);
      fs.rmSync(dir, { recursive: true });
    });
  }
  await t.test("a valid folder", () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "start-words-"));
    fs.writeFileSync(path.join(dir, "en.json"), JSON.stringify({ desktopStart: { a: "x" } }));
    fs.writeFileSync(path.join(dir, "pt.json"), JSON.stringify({ desktopStart: { a: "y" } }));
    fs.writeFileSync(path.join(dir, "pt-PT.json"), JSON.stringify({ desktopStart: { a: "z" } }));
    const output = path.join(dir, "words.js");
    execFileSync("python3", [GENERATOR, dir, output]);
    const catalog = runCatalog(fs.readFileSync(output, "utf8")).__UME_START_WORDS__;
    assert.deepEqual(catalog, { en: { a: "x" }, "pt-PT": { a: "z" }, pt: { a: "y" } });
    assert.deepEqual(Object.keys(catalog), ["en", "pt-PT", "pt"]);
    fs.rmSync(dir, { recursive: true });
  });
});

test("matchStartLocale picks the catalog's locale for a list of language tags", async () => {
  const cases = [
    [["de-AT", "en-US"], "de"],
    [[" PT-pt "], "pt-PT"],
    [["pt-pt"], "pt-PT"],
    [["pt-BR"], "pt"],
    [["PT"], "pt"],
    [["en-GB"], "en"],
    [["zh-TW"], "en"],
    [["zh-Hant"], "en"],
    [["zh-HK"], "en"],
    [["zh-MO"], "en"],
    [["zh-Hant-MO"], "en"],
    [["ZH-tw"], "en"],
    [["zh-TW", "ja"], "ja"],
    [["zh-Hant-TW", "zh-Hans"], "zh"],
    [["zh-CN"], "zh"],
    [["zh-Hans-HK"], "zh"],
    [["zh-Hans-TW"], "zh"],
    [["zh"], "zh"],
    [["nb-NO"], "en"],
    [[], "en"],
    [["", "  "], "en"],
    [[null, "fr-CA"], "fr"],
    [["de_AT"], "en"],
    [["de_AT", "sv-FI"], "sv"],
    [["es-419"], "es"],
    [["ja-JP-u-ca-japanese"], "ja"],
    [["th-TH"], "th"],
    [["hi-IN"], "hi"],
    [["in"], "en"],
    [["x-private", "ko-KR"], "ko"],
  ];
  const { page, context } = await openStartScreen(browser, { query: "?recover=webkit-crash" });
  const results = await page.evaluate((all) => all.map(([tags]) => matchStartLocale(tags)), cases);
  assert.deepEqual(
    results.map((locale, index) => [cases[index][0], locale]),
    cases,
  );
  await context.close();
});

test("the page speaks the first matching language of the system", async (t) => {
  const cases = [
    { languages: ["de-AT", "en-US"], lang: "de", retry: "Erneut versuchen", opening: "ume wird geöffnet" },
    { languages: ["pt-PT"], lang: "pt-PT", retry: "Tentar novamente", opening: "A abrir o ume" },
    { languages: ["zh-TW"], lang: "en", retry: "Try again", opening: "Opening ume" },
    { languages: ["th-TH"], lang: "th", retry: "ลองอีกครั้ง", opening: "กำลังเปิด ume" },
    // An empty list: the single preferred language decides.
    { languages: [], locale: "sv-SE", lang: "sv", retry: "Försök igen", opening: "Öppnar ume" },
  ];
  for (const { languages, locale, lang, retry, opening } of cases) {
    await t.test(`${JSON.stringify(languages)} ${locale ?? ""}`, async () => {
      const { page, context } = await openStartScreen(browser, {
        query: "?recover=webkit-crash",
        languages,
        locale: locale ?? languages[0],
      });
      const state = await pageState(page);
      assert.deepEqual([state.lang, state.retry, state.loadingLabel], [lang, retry, opening]);
      await context.close();
    });
  }
});

function serveCatalog(catalog) {
  const body = `window.__UME_START_WORDS__ = ${JSON.stringify(catalog)};`;
  return { "start-screen-words.js": (route) => route.fulfill({ contentType: "text/javascript", body }) };
}

test("a missing word falls back to English, and a missing English word to the markup", async () => {
  const { en, de } = runCatalog(fs.readFileSync(siteFile("start-screen-words.js"), "utf8")).__UME_START_WORDS__;
  const { tryAgain, ...englishWithoutTryAgain } = en;
  const catalog = { en: englishWithoutTryAgain, de: { opening: de.opening, restart: de.restart } };
  const { page, context } = await openStartScreen(browser, {
    query: "?recover=webkit-crash",
    locale: "de-DE",
    siteOverrides: serveCatalog(catalog),
  });
  const state = await pageState(page);
  assert.equal(state.lang, "de");
  assert.equal(state.loadingLabel, de.opening);
  assert.equal(state.restart, de.restart);
  assert.equal(state.title, en.displayProblemTitle);
  assert.equal(state.body, en.displayProblemBody);
  assert.equal(state.retry, tryAgain, "the markup's own text");
  await context.close();
});

test("without the catalog the page keeps its English markup and the special cards stay blank", async (t) => {
  const missing = { "start-screen-words.js": (route) => route.fulfill({ status: 404, body: "" }) };
  const failing = { "start-screen-words.js": (route) => route.fulfill({ contentType: "text/javascript", body: "throw new Error('broken');" }) };
  for (const [name, siteOverrides] of Object.entries({ missing, failing })) {
    await t.test(`${name}, slow attempt 1`, async () => {
      const { page, context } = await openStartScreen(browser, {
        query: "?recover=slow&attempt=1",
        locale: "fr-FR",
        siteOverrides,
        health: health.unreachable(),
      });
      await page.waitForSelector("#recovery:not([hidden])");
      const state = await pageState(page);
      assert.deepEqual(
        [state.lang, state.loadingLabel, state.title, state.body, state.retry, state.restart],
        ["en", ENGLISH.opening, ENGLISH.cantConnectTitle, ENGLISH.cantConnectBody, ENGLISH.tryAgain, ENGLISH.restart],
      );
      await context.close();
    });
    for (const query of ["?recover=webkit-crash", "?recover=slow&attempt=3"]) {
      await t.test(`${name}, ${query}`, async () => {
        const { page, context } = await openStartScreen(browser, { query, siteOverrides });
        const state = await pageState(page);
        assert.deepEqual([state.recoveryHidden, state.title, state.body, state.retry], [false, "", "", "Try again"]);
        await context.close();
      });
    }
  }
});
