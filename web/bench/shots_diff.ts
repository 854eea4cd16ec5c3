// Pixel differences between two folders of screenshots of the same names (bench/theme_shots.ts):
// per file, the pixels that differ at all, those that differ by more than 32 in a channel,
// the largest difference, and the 240 × 100 cells of the screen holding most of them.
//   npx vite-node bench/shots_diff.ts BEFORE_DIR AFTER_DIR
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { inflateSync } from "node:zlib";

interface Image {
  width: number;
  height: number;
  channels: number;
  pixels: Uint8Array;
}

function paeth(left: number, up: number, corner: number): number {
  const guess = left + up - corner;
  const [a, b, c] = [Math.abs(guess - left), Math.abs(guess - up), Math.abs(guess - corner)];
  return a <= b && a <= c ? left : b <= c ? up : corner;
}

// The 8-bit RGB or RGBA PNGs Chromium writes: no palette, no interlacing.
function readPng(path: string): Image {
  const bytes = readFileSync(path);
  const parts: Buffer[] = [];
  let width = 0;
  let height = 0;
  let channels = 4;
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("ascii", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0) throw new Error(`${path}: not an 8-bit RGB(A) PNG`);
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") parts.push(data);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? (pixels[y * stride + x - channels] as number) : 0;
      const up = y > 0 ? (pixels[(y - 1) * stride + x] as number) : 0;
      const corner = x >= channels && y > 0 ? (pixels[(y - 1) * stride + x - channels] as number) : 0;
      const own = raw[y * (stride + 1) + 1 + x] as number;
      const predicted = filter === 1 ? left : filter === 2 ? up : filter === 3 ? (left + up) >> 1 : filter === 4 ? paeth(left, up, corner) : 0;
      pixels[y * stride + x] = (own + predicted) & 255;
    }
  }
  return { width, height, channels, pixels };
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
for (const name of readdirSync(beforeDir).filter((file) => file.endsWith(".png")).sort()) {
  const result = compare(readPng(join(beforeDir, name)), readPng(join(afterDir, name)));
  total += "differing" in result ? result.differing : 1;
  if (!("differing" in result) || result.differing > 0) console.log(JSON.stringify({ file: name, ...result }));
}
console.log(JSON.stringify({ differingPixels: total }));
