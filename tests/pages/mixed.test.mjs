// SPDX-License-Identifier: GPL-2.0-or-later
// Checks a whole site of photos as people have them now in a real headless Chromium: a phone's
// HEIC turned in its container, a WebP, an AVIF, JPEGs turned by EXIF and a PNG, made with the
// further formats, captions and the taken-date order. Every photo must show upright in the grid
// and the slideshow (told by its colours: red above, blue below), the HEIC through its web copy,
// each caption as alt text, the photos in the order they were taken, and each slideshow photo
// with its width and height as shown.
//
// node mixed.test.mjs --cli PATH --make-photos PATH --node-dir DIR
// (--make-photos writes the photos into a folder: tests/pages/make_mixed_photos.cpp)

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

import { launchBrowser } from "./browser.mjs";

const options = { cli: {}, "make-photos": {}, "node-dir": {} };
for (const option of Object.values(options)) option.type = "string";
const args = parseArgs({ options }).values;
const { chromium } = createRequire(path.join(args["node-dir"], "package.json"))("playwright-core");

// What make_mixed_photos wrote: each photo's caption, the side it is shown at, and the order
// the taken dates give (08:00, 09:00, 10:00, 11:00), then the undated ones by name.
const PHOTOS = {
  "side.jpg": { caption: null, size: [160, 240] },
  "still.webp": { caption: "Morning light", size: [240, 160] },
  "phone.heic": { caption: "Harbour & boats at dusk", size: [160, 240] },
  "art.avif": { caption: null, size: [240, 160] },
  "plain.png": { caption: null, size: [240, 160] },
  "upside.jpg": { caption: null, size: [240, 160] },
};
const ORDER = Object.keys(PHOTOS);

const work = fs.mkdtempSync(path.join(os.tmpdir(), "quillfen-mixed-"));
const site = path.join(work, "site");
let browser;

function run(program, ...programArgs) {
  const result = spawnSync(program, programArgs, { encoding: "utf8" });
  assert.equal(result.status, 0, `${path.basename(program)} failed:\n${result.stdout}${result.stderr}`);
  return result.stdout;
}

async function openPage(pageName, hash = "") {
  const page = await browser.newPage();
  page.problems = [];
  page.asked = [];
  page.on("pageerror", (error) => page.problems.push(`script error: ${error.message}`));
  page.on("request", (request) => page.asked.push(decodeURIComponent(path.basename(new URL(request.url()).pathname))));
  await page.goto(pathToFileURL(path.join(site, pageName)).href + hash);
  return page;
}

async function closePage(page) {
  assert.deepEqual(page.problems, []);
  await page.close();
}

// The picture in a screenshot of an element: the box of its red and blue pixels and the
// colours near its top and bottom edges, as the page shows them (turns and all).
async function shownPicture(page, locator) {
  const shot = (await locator.screenshot()).toString("base64");
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    [canvas.width, canvas.height] = [image.width, image.height];
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const colour = (x, y) => {
      const [r, g, b] = pixels.subarray(4 * (y * canvas.width + x), 4 * (y * canvas.width + x) + 3);
      return r > 150 && g < 100 && b < 100 ? "red" : b > 150 && g < 100 && r < 100 ? "blue" : null;
    };
    let [left, top, right, bottom] = [canvas.width, canvas.height, -1, -1];
    for (let y = 0; y < canvas.height; ++y)
      for (let x = 0; x < canvas.width; ++x)
        if (colour(x, y)) [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
    const middle = Math.round((left + right) / 2);
    const inset = Math.round((bottom - top) / 8);
    return { width: right - left + 1, height: bottom - top + 1, top: colour(middle, top + inset), bottom: colour(middle, bottom - inset) };
  }, shot);
}

function expectUpright(picture, [width, height], what) {
  assert.deepEqual([picture.top, picture.bottom], ["red", "blue"], `${what} is not upright`);
  assert.equal(picture.height > picture.width, height > width, `${what} shows ${picture.width} x ${picture.height}`);
}

before(async () => {
  fs.mkdirSync(site);
  run(args["make-photos"], site);
  const log = run(args.cli, "--formats", "heic,webp,avif", "--captions", "--order", "taken", site, "all");
  assert.match(log, /1 photo\(s\) carry a GPS position and are published with it: phone\.heic/);
  browser = await launchBrowser(chromium, work);
});

after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

describe("a site of HEIC, WebP, AVIF, JPEG and PNG photos", () => {
  test("both pages list the photos in the order they were taken, the undated ones after by name", async () => {
    for (const pageName of ["index.html", "slideshow.html"]) {
      const page = await openPage(pageName);
      assert.deepEqual(await page.evaluate(() => FILES), ORDER, pageName);
      await closePage(page);
    }
  });

  test("every thumbnail shows upright with its caption as alt text", async () => {
    const page = await openPage("index.html");
    await page.waitForFunction(() => Array.from(document.images).every((img) => img.complete && img.naturalWidth > 0));
    const tiles = page.locator("#grid > li");
    assert.equal(await tiles.count(), ORDER.length);
    for (let i = 0; i < ORDER.length; ++i) {
      const tile = tiles.nth(i);
      const name = await tile.locator(".caption").textContent();
      assert.equal(name, ORDER[i]);
      assert.equal(await tile.locator("img").getAttribute("alt"), PHOTOS[name].caption ?? "", name);
      expectUpright(await shownPicture(page, tile.locator(".frame")), PHOTOS[name].size, `${name}'s thumbnail`);
    }
    await closePage(page);
  });

  test("the slideshow shows each photo upright, at its size as shown, the HEIC through its web copy", async () => {
    const page = await openPage("slideshow.html", "#" + encodeURIComponent(ORDER[0]));
    const photo = page.locator("#photo");
    for (const [i, name] of ORDER.entries()) {
      await page.waitForFunction((shown) => {
        const img = document.getElementById("photo");
        return document.getElementById("name").textContent === shown && img.complete && img.naturalWidth > 0;
      }, name);
      const { caption, size } = PHOTOS[name];
      assert.equal(await photo.getAttribute("src"), name.endsWith(".heic") ? "web/phone.heic.jpg" : encodeURIComponent(name));
      assert.equal(await photo.getAttribute("alt"), caption ?? `Photo ${i + 1} of ${ORDER.length}`, name);
      assert.deepEqual([await photo.getAttribute("width"), await photo.getAttribute("height")], size.map(String), name);
      const natural = await photo.evaluate((img) => [img.naturalWidth, img.naturalHeight]);
      assert.deepEqual(natural, size, `${name} as the browser decodes it`);
      expectUpright(await shownPicture(page, photo), size, `${name} in the slideshow`);
      await page.click("#next");
    }
    assert.ok(!page.asked.includes("phone.heic"), "the HEIC itself was asked for");
    await closePage(page);
  });
});
