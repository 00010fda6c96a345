// SPDX-License-Identifier: GPL-2.0-or-later
// Headless Chromium for the page tests: the system's chromium, driven by playwright-core.

import fs from "node:fs";
import path from "node:path";

function chromiumOnPath() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir, "chromium");
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error("chromium not found on PATH (scripts/install-deps.sh installs it)");
}

// A browser with a fresh profile inside the folder work; contextOptions add to or replace the
// desktop viewport (a phone's size and pixel ratio); extraFlags go to Chromium's command line.
export async function launchBrowser(chromium, work, contextOptions = {}, extraFlags = []) {
  const flags = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync", ...extraFlags];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  const profile = fs.mkdtempSync(path.join(work, "profile-"));
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumOnPath(),
    headless: true,
    args: flags,
    viewport: { width: 1280, height: 2000 },
    ...contextOptions,
  });
}
