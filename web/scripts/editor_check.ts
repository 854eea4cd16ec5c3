// The dashboard editor's outside check: the release page from DIST (else $VARNELL_WEB_DIST,
// else build/web/dist) in Debian's Chromium with the fake desktop bridge, the stored document
// being `npm run --silent dump -- default gt7 en` with the check's own widgets on screen 0.
// Prints the findings as one JSON line, the screenshot paths, one line per case and, last,
// the number of cases and of failures; exits 1 on any failure.
//   npx vite-node scripts/editor_check.ts [DIST]   (in web/)
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import type { DashboardDocument } from "../src/dashboard/document/types";
import { editorDocument } from "../tests/support/editor_documents";
import { probeEditor } from "../tests/support/editor_probe";
import { distDir } from "../tests/support/policy_probe";

const web = fileURLToPath(new URL("..", import.meta.url));

function chosenDist(): string {
  const given = process.argv.slice(2).find((arg) => arg !== "--");
  if (given === undefined) return distDir();
  const dir = resolve(given);
  if (!existsSync(join(dir, "index.html"))) throw new Error(`${dir}/index.html missing: run npm run build -- --outDir ${dir} --emptyOutDir first`);
  return dir;
}

// The gt7 default document as a person would get it, then the check's widgets on screen 0.
function storedDocument(): DashboardDocument {
  const out = execFileSync("npm", ["run", "--silent", "dump", "--", "default", "gt7", "en"], { cwd: web, encoding: "utf8" });
  return editorDocument(JSON.parse(out) as DashboardDocument);
}

const expected = {
  pressMoved: false,
  snapped: 16,
  altGuide: false,
  multiDrag: 3,
  groupClick: "group",
  shiftArrow: 20,
  mod4Screen: 3,
  dropAt: [0, 0],
  pinch: "83%",
  notSent: ["drs"],
  savesPerGesture: 1,
  obsAddress: "http://127.0.0.1:37850/?overlay=1&screen=6",
};

const report = await probeEditor(chosenDist(), { document: storedDocument(), portlessStatus: null });
// The zoom control's value is the factor; its listed text is the percentage.
const pinch = report.pinchListed && report.pinch === "0.83" ? "83%" : `${report.pinch} (83% listed: ${report.pinchListed})`;
const found: Record<keyof typeof expected, unknown> = {
  pressMoved: report.pressMoved,
  snapped: report.snapped,
  altGuide: report.altGuide,
  multiDrag: report.multiDrag,
  groupClick: report.groupClick,
  shiftArrow: report.shiftArrow,
  mod4Screen: report.mod4Screen,
  dropAt: report.dropAt,
  pinch,
  notSent: report.notSent,
  savesPerGesture: report.savesPerGesture,
  obsAddress: report.obsAddress,
};
console.log(JSON.stringify(found));
for (const path of report.screenshots) console.log(path);

let cases = 0;
let failures = 0;
function check(name: string, ok: boolean, seen: unknown): void {
  ++cases;
  if (!ok) ++failures;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : `: got ${JSON.stringify(seen)}`}`);
}

for (const [key, want] of Object.entries(expected)) {
  const seen = found[key as keyof typeof expected];
  check(`${key} ${JSON.stringify(want)}`, JSON.stringify(seen) === JSON.stringify(want), seen);
}
check("a 2-pixel press selects without a save", report.pressSelected && report.pressSaves === 0, { selected: report.pressSelected, saves: report.pressSaves });
check('"Edit over the game" sends save_document before overlay_edit', report.saveBeforeEdit, report.saveBeforeEdit);
check('overlay_status null → the stream bar offers "Open Settings"', report.streamWithoutPort === "Open Settings", report.streamWithoutPort);
check("7 screenshots", report.screenshots.length === 7, report.screenshots.length);
check("no console errors", report.consoleErrors.length === 0, report.consoleErrors);

console.log(`${cases} cases, ${failures} failures`);
process.exitCode = failures === 0 ? 0 : 1;
