// SPDX-License-Identifier: GPL-2.0-or-later
// 10,000 generated photo names through quillfen-cli's files and orientations steps, then both
// pages in headless Chromium: each page holds one generated block, its FILES is exactly the
// names in the program's order, names that are not UTF-8 are left out (and logged), and the
// page's own markup and scripts are untouched.
//
// node names.test.mjs --cli PATH --templates DIR --node-dir DIR

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

import { launchBrowser } from "./browser.mjs";

const options = { cli: {}, templates: {}, "node-dir": {} };
for (const option of Object.values(options)) option.type = "string";
const args = parseArgs({ options }).values;
const { chromium } = createRequire(path.join(args["node-dir"], "package.json"))("playwright-core");

const COUNT = 10000;
const BEGIN_MARKER = "// ===== FILES:BEGIN";
const END_MARKER = "// ===== FILES:END =====";
// Text that has broken pages, scripts or logs somewhere: quotes, escapes, script and comment
// openings (a name cannot hold "/", so "</script>" itself never occurs), line separators, the
// markers, controls, invisible and astral characters.
const TEXT_PIECES = [
  '"', "'", "`", "\\", "\\\\", "\\u2028", "\\x41", "<script>", "<SCRIPT >", "<!--", "-->", "<\\script>", "];", "${x}",
  "*\\", "\u2028", "\u2029", "\uFEFF", "\u202E", "\u00A0", "e\u0301", "\u{1F600}", "\u{10FFFF}", "\u{1D11E}",
  "===== FILES:END =====", "===== FILES:BEGIN", "FILES:END", " ", "#", "%", "%2F", "&amp;", "?", "..", "\t", "\r\n",
  "\n", "\x01", "\x1b", "\x7f", "\u0085", "caf\u00e9", "\u65e5\u672c", "IMG_0001", "a.b.c",
];
// Bytes that are not UTF-8: Latin-1, stray and cut sequences, an overlong slash, a surrogate.
const RAW_PIECES = [[0xe9], [0xff], [0x80], [0xc0, 0xaf], [0xed, 0xa0, 0x80], [0xf4, 0x90, 0x80, 0x80], [0xe2, 0x82]];
const EXTENSIONS = [".jpg", ".JPG", ".jpeg", ".png", ".PnG"];

let state = 0x2545f491;
function random(n) {
  state ^= state << 13;
  state ^= state >>> 17;
  state ^= state << 5;
  return (state >>> 0) % n;
}

// Name i: a few random pieces around its number (so names are distinct), every 40th padded
// to the 255-byte limit with two-byte characters.
function generateName(i) {
  const parts = [];
  const pieces = 1 + random(6);
  for (let p = 0; p < pieces; ++p) {
    if (random(25) === 0) parts.push(Buffer.from(RAW_PIECES[random(RAW_PIECES.length)]));
    else parts.push(Buffer.from(TEXT_PIECES[random(TEXT_PIECES.length)]));
  }
  parts.splice(random(parts.length + 1), 0, Buffer.from(String(i)));
  const extension = Buffer.from(EXTENSIONS[random(EXTENSIONS.length)]);
  let name = Buffer.concat([...parts, extension]);
  if (name.length > 255) name = Buffer.concat([Buffer.from(String(i)), extension]);
  if (i % 40 === 0) {
    const fill = Buffer.from("\u00e9".repeat(Math.floor((255 - name.length) / 2)) + "x".repeat((255 - name.length) % 2));
    name = Buffer.concat([fill, name]);
  }
  return name;
}

const utf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
function decoded(bytes) {
  try {
    return utf8.decode(bytes);
  } catch {
    return null;
  }
}

// The page with its generated span cut out, so the rest can be compared byte for byte.
function outsideBlock(bytes) {
  const text = bytes.toString("latin1");
  const begin = text.indexOf(BEGIN_MARKER);
  const end = text.indexOf(END_MARKER);
  assert.ok(begin >= 0 && end > begin, "markers in order");
  assert.equal(text.indexOf(BEGIN_MARKER, begin + 1), -1, "one begin marker");
  assert.equal(text.indexOf(END_MARKER, end + 1), -1, "one end marker");
  return text.slice(0, begin) + text.slice(end + END_MARKER.length);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "quillfen-names-"));
const site = path.join(work, "site");
const names = Array.from({ length: COUNT }, (_, i) => generateName(i));
const listed = names.map(decoded).filter((name) => name !== null).sort();
const unlisted = names.filter((name) => decoded(name) === null);
let browser, cliRun;

before(async () => {
  fs.mkdirSync(site);
  for (const name of names) fs.writeFileSync(Buffer.concat([Buffer.from(site + "/"), name]), "ph");
  cliRun = spawnSync(args.cli, [site, "files", "orientations"], { encoding: "latin1", maxBuffer: 1 << 28 });
  browser = await launchBrowser(chromium, work);
});

after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

test("the names are all on disk, some of them not UTF-8, some 255 bytes long", () => {
  const onDisk = new Set(fs.readdirSync(site, { encoding: "buffer" }).map((b) => b.toString("hex")));
  for (const made of ["index.html", "slideshow.html", "orientations.js", "thumbs.js", "extras.js", "captions.js"]) assert.ok(onDisk.delete(Buffer.from(made).toString("hex")));
  assert.deepEqual(onDisk, new Set(names.map((name) => name.toString("hex"))));
  assert.ok(unlisted.length > 100, `${unlisted.length} names that are not UTF-8`);
  assert.ok(names.filter((name) => name.length === 255).length >= COUNT / 40);
  console.log(`# ${COUNT} names: ${listed.length} listed, ${unlisted.length} not UTF-8`);
});

test("each name that is not UTF-8 is one logged failure, and the run says so by its status", () => {
  assert.equal(cliRun.status, 1, cliRun.stderr);
  const lines = cliRun.stdout.split("\n");
  assert.equal(lines.filter((line) => line.startsWith("  FAILED to list ")).length, unlisted.length);
  assert.equal(lines.filter((line) => line.includes("FAILED")).length, unlisted.length);
  assert.ok(lines.includes(`${COUNT} image(s) found, ${COUNT} missing thumb(s).`), lines.slice(0, 3).join("\n"));
});

test("orientations.js is a script that runs and turns nothing (a few bytes are no EXIF)", () => {
  const script = fs.readFileSync(path.join(site, "orientations.js"), "utf8");
  assert.deepEqual(new Function(`${script}; return ORIENTATIONS;`)(), {});
});

for (const pageName of ["index.html", "slideshow.html"]) {
  test(`${pageName}: one block, FILES exactly the listed names in order, the page's own markup untouched`, async () => {
    const written = fs.readFileSync(path.join(site, pageName));
    const template = fs.readFileSync(path.join(args.templates, pageName));
    assert.equal(outsideBlock(written), outsideBlock(template));

    const page = await browser.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`script error: ${error.message}`));
    page.on("dialog", (dialog) => {
      problems.push(`dialog: ${dialog.message()}`);
      dialog.dismiss();
    });
    const shape = () => ({
      scripts: Array.from(document.scripts).map((s) => s.src || s.text.length > 0),
      ids: Array.from(document.querySelectorAll("[id]")).map((e) => e.id),
      blockScripts: Array.from(document.scripts).filter((s) => s.text.includes("FILES:BEGIN")).length,
      blockWhole: Array.from(document.scripts).some((s) => s.text.includes("FILES:BEGIN") && s.text.includes("FILES:END =====")),
    });
    await page.goto(pathToFileURL(path.join(args.templates, pageName)).href);
    const templateShape = await page.evaluate(shape);
    await page.goto(pathToFileURL(path.join(site, pageName)).href);
    const files = await page.evaluate(() => FILES);
    const pageShape = await page.evaluate(shape);
    await page.close();

    assert.deepEqual(problems, []);
    assert.equal(files.length, listed.length);
    assert.deepEqual(files, listed);
    assert.equal(pageShape.blockScripts, 1);
    assert.ok(pageShape.blockWhole, "the block's script holds both markers: no name ended it");
    assert.deepEqual(pageShape.scripts.map((s) => typeof s), templateShape.scripts.map((s) => typeof s));
    assert.equal(pageShape.scripts.length, templateShape.scripts.length);
    assert.deepEqual(pageShape.ids, templateShape.ids);
  });
}
