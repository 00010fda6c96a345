// SPDX-License-Identifier: GPL-2.0-or-later
// One row of the Lighthouse benchmark from a Lighthouse JSON report: the four category scores,
// LCP, CLS, the bytes the page loaded and its largest picture, then each audit that cost points.
//   node report.mjs --header
//   node report.mjs LABEL REPORT.json

import fs from "node:fs";

const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];
const columns = (cells) => cells.map((cell, i) => String(cell).padEnd(i === 0 ? 44 : 10)).join("").trimEnd();
const kb = (bytes) => `${Math.round(bytes / 1024)} KB`;

if (process.argv[2] === "--header") {
  console.log(columns(["page", "perf", "a11y", "practices", "SEO", "LCP", "CLS", "bytes", "largest picture"]));
  process.exit(0);
}

const [label, file] = process.argv.slice(2);
const report = JSON.parse(fs.readFileSync(file, "utf8"));
const audit = (id) => report.audits[id];
const scores = CATEGORIES.map((id) => Math.round(report.categories[id].score * 100));
const pictures = (audit("network-requests").details?.items ?? []).filter((item) => item.resourceType === "Image");
const largest = pictures.reduce((best, item) => (item.transferSize > (best?.transferSize ?? -1) ? item : best), null);
console.log(
  columns([
    label,
    ...scores,
    `${(audit("largest-contentful-paint").numericValue / 1000).toFixed(1)} s`,
    audit("cumulative-layout-shift").numericValue.toFixed(3),
    kb(audit("total-byte-weight").numericValue),
    largest ? `${kb(largest.transferSize)} ${decodeURIComponent(new URL(largest.url).pathname)}` : "-",
  ]),
);

// The audits that weigh in a category's score and did not pass in full.
for (const id of CATEGORIES) {
  for (const ref of report.categories[id].auditRefs) {
    const result = audit(ref.id);
    if (ref.weight > 0 && result.score !== null && result.score < 1) console.log(`    ${id}: ${result.title} (${result.displayValue ?? result.score})`);
  }
}
