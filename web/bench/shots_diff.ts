// Pixel differences between two folders of screenshots of the same names (bench/theme_shots.ts):
// per file, the pixels that differ at all, those that differ by more than 32 in a channel,
// the largest difference, and the 240 × 100 cells of the screen holding most of them.
//   npx vite-node bench/shots_diff.ts BEFORE_DIR AFTER_DIR
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { decodePng, type Image } from "../tests/support/png";

function readPng(path: string): Image {
  return decodePng(readFileSync(path), path);
}

function compare(before: Image, after: Image) {
  if (before.width !== after.width || before.height !== after.height) return { sizes: `${before.width}x${before.height} → ${after.width}x${after.height}` };
  let differing = 0;
  let large = 0;
  let largest = 0;
  const cells = new Map<string, number>();
  for (let at = 0; at < before.width * before.height; ++at) {
    let most = 0;
    for (let channel = 0; channel < 3; ++channel)
      most = Math.max(most, Math.abs((before.pixels[at * before.channels + channel] as number) - (after.pixels[at * after.channels + channel] as number)));
    if (most === 0) continue;
    differing += 1;
    if (most > 32) large += 1;
    largest = Math.max(largest, most);
    const cell = `${Math.floor((at % before.width) / 240)},${Math.floor(at / before.width / 100)}`;
    cells.set(cell, (cells.get(cell) ?? 0) + 1);
  }
  const busiest = [...cells.entries()].sort((a, b) => b[1] - a[1]).slice(0, 6);
  return { differing, over32: large, largest, cells: Object.fromEntries(busiest) };
}

const [beforeDir, afterDir] = process.argv.slice(2);
if (!beforeDir || !afterDir) throw new Error("usage: shots_diff.ts BEFORE_DIR AFTER_DIR");
let total = 0;
for (const name of readdirSync(beforeDir)
  .filter((file) => file.endsWith(".png"))
  .sort()) {
  const result = compare(readPng(join(beforeDir, name)), readPng(join(afterDir, name)));
  total += "differing" in result ? result.differing : 1;
  if (!("differing" in result) || result.differing > 0) console.log(JSON.stringify({ file: name, ...result }));
}
console.log(JSON.stringify({ differingPixels: total }));
