"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { execFileSync } = require("node:child_process");
const { health, launchBrowser, openStartScreen, siteFile } = require("./harness");

// Measures, and the largest size each file may have.
const VIDEOS = [
  { name: "startup-bg-onboarding.mp4", width: 1280, height: 804, maxBytes: 318091 },
  { name: "startup-bg-sword.mp4", width: 1280, height: 720, maxBytes: 529070 },
  { name: "startup-bg-village.mp4", width: 1280, height: 720, maxBytes: 444550 },
  { name: "startup-bg-wildwest.mp4", width: 1280, height: 720, maxBytes: 187154 },
];
const POSTERS = [
  { name: "startup-bg.jpg", width: 1600, height: 1004, maxBytes: 88493 },
  { name: "startup-bg-sword.jpg", width: 1280, height: 720, maxBytes: 287730 },
  { name: "startup-bg-village.jpg", width: 1280, height: 720, maxBytes: 123495 },
  { name: "startup-bg-wildwest.jpg", width: 1280, height: 720, maxBytes: 90524 },
];
const SOUND = { name: "startup-sound.mp3", frames: 120, maxBytes: 92160 };

function probe(file) {
  const output = execFileSync("ffprobe", [
    "-v", "error", "-count_frames", "-print_format", "json", "-show_streams", "-show_format", file,
  ]);
  return JSON.parse(output);
}

// Top-level boxes of an MP4 file, in file order.
function topLevelBoxes(bytes) {
  const boxes = [];
  for (let offset = 0; offset + 8 <= bytes.length; ) {
    let size = bytes.readUInt32BE(offset);
    if (size === 1) size = Number(bytes.readBigUInt64BE(offset + 8));
    boxes.push(bytes.toString("latin1", offset + 4, offset + 8));
    if (size < 8) break;
    offset += size;
  }
  return boxes;
}

// The JPEG markers up to the start of the scan.
function jpegFrameMarkers(bytes) {
  const markers = [];
  for (let offset = 2; offset + 4 <= bytes.length; ) {
    assert.equal(bytes[offset], 0xff, "a JPEG marker");
    const marker = bytes[offset + 1];
    markers.push(marker);
    if (marker === 0xda) break;
    offset += 2 + bytes.readUInt16BE(offset + 2);
  }
  return markers;
}

test("the background videos are looping-length H.264 of the stated measures, movie header first", async (t) => {
  for (const { name, width, height, maxBytes } of VIDEOS) {
    await t.test(name, () => {
      const file = siteFile(name);
      const { streams, format } = probe(file);
      assert.equal(streams.length, 1, "video only");
      const [video] = streams;
      assert.equal(video.codec_type, "video");
      assert.equal(video.codec_name, "h264");
      assert.deepEqual([video.width, video.height], [width, height]);
      assert.equal(video.r_frame_rate, "24/1");
      assert.equal(video.nb_read_frames, "120");
      assert.equal(Number(format.duration).toFixed(2), "5.00");
      assert.match(format.format_name, /mp4/);
      const boxes = topLevelBoxes(fs.readFileSync(file));
      assert.ok(boxes.indexOf("moov") >= 0 && boxes.indexOf("moov") < boxes.indexOf("mdat"), boxes.join(","));
      assert.ok(fs.statSync(file).size <= maxBytes, `${fs.statSync(file).size} > ${maxBytes}`);
    });
  }
});

test("the posters are baseline JPEGs of the stated sizes", async (t) => {
  for (const { name, width, height, maxBytes } of POSTERS) {
    await t.test(name, () => {
      const file = siteFile(name);
      const identified = execFileSync("identify", ["-format", "%m %w %h %[interlace]", file], { encoding: "utf8" });
      assert.equal(identified, `JPEG ${width} ${height} None`);
      const markers = jpegFrameMarkers(fs.readFileSync(file));
      assert.ok(markers.includes(0xc0), "a baseline frame");
      assert.ok(!markers.some((marker) => marker >= 0xc1 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xcc));
      assert.ok(fs.statSync(file).size <= maxBytes);
    });
  }
});

test("the start-up sound is 120 frames of 256 kbit/s, 48 kHz joint-stereo MPEG-1 Layer III", () => {
  const file = siteFile(SOUND.name);
  const { streams, format } = probe(file);
  assert.equal(streams.length, 1);
  assert.deepEqual(
    [streams[0].codec_name, streams[0].sample_rate, streams[0].channels, streams[0].bit_rate],
    ["mp3", "48000", 2, "256000"],
  );
  assert.equal(Number(format.duration).toFixed(2), "2.88");

  // Every frame header: sync, MPEG-1, Layer III, 256 kbit/s, 48 kHz, joint stereo.
  const bytes = fs.readFileSync(file);
  const frameBytes = (144 * 256000) / 48000;
  let frames = 0;
  for (let offset = 0; offset < bytes.length; offset += frameBytes) {
    const header = bytes.readUInt32BE(offset);
    assert.equal(header >>> 21, 0x7ff, `frame sync at ${offset}`);
    assert.equal((header >>> 19) & 0b11, 0b11, "MPEG-1");
    assert.equal((header >>> 17) & 0b11, 0b01, "Layer III");
    assert.equal((header >>> 12) & 0b1111, 0b1101, "256 kbit/s");
    assert.equal((header >>> 10) & 0b11, 0b01, "48 kHz");
    assert.equal((header >>> 9) & 0b1, 0, "no padding");
    assert.equal((header >>> 6) & 0b11, 0b01, "joint stereo");
    frames += 1;
  }
  assert.equal(frames, SOUND.frames);
  assert.equal(bytes.length, SOUND.frames * frameBytes);
  assert.ok(bytes.length <= SOUND.maxBytes);
});

let browser;
test.before(async () => {
  browser = await launchBrowser();
});
test.after(() => browser.close());

test("in the engine each background video fades in once it can play, from an in-memory copy", async (t) => {
  for (const [index, { width, height }] of VIDEOS.entries()) {
    await t.test(VIDEOS[index].name, async () => {
      const { page, context } = await openStartScreen(browser, {
        backgroundSet: index,
        fakeClock: false,
        health: health.hanging([]),
      });
      await page.waitForSelector(".backdrop__video.is-ready");
      const video = await page.evaluate(() => {
        const element = document.getElementById("startup-background");
        return {
          src: element.currentSrc,
          size: [element.videoWidth, element.videoHeight],
          muted: element.muted,
          loop: element.loop,
          paused: element.paused,
        };
      });
      assert.match(video.src, /^blob:/);
      assert.deepEqual(video.size, [width, height]);
      assert.deepEqual([video.muted, video.loop, video.paused], [true, true, false]);
      await context.close();
    });
  }
});

test("in the engine the start-up sound plays to its end at its volume", async () => {
  const { page, context } = await openStartScreen(browser, {
    sound: "real",
    fakeClock: false,
    health: health.hanging([]),
  });
  const ended = page.evaluate(
    () =>
      new Promise((resolve) => {
        const sound = document.getElementById("startup-sound");
        sound.addEventListener("ended", () => resolve({ src: sound.currentSrc, volume: sound.volume, duration: sound.duration }));
      }),
  );
  const sound = await ended;
  assert.match(sound.src, /^blob:/);
  assert.equal(sound.volume, 0.3);
  assert.ok(Math.abs(sound.duration - 2.88) < 0.05, `duration ${sound.duration}`);
  await context.close();
});
