// Property tests of the editor panels' readers of outside files: random and truncated bytes
// through the image check, mutated and truncated screen files through the screen import. No
// input makes them throw; a refused image gives no data URL, a refused screen no screen, and
// an accepted one is stored with the current screen's id and every rectangle inside the canvas. VARNELL_FC_RUNS sets
// the runs (20,000 by default), VARNELL_FC_SEED the seed.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import type { DashboardDocument, DashboardScreen, WidgetNode } from "../../src/dashboard/document/types";
import { replaceScreen } from "../../src/dashboard/edit";
import { defaultDashboard } from "../../src/dashboard/templates";
import { checkImage, imageDataUrl } from "../../src/pages/editor/panels/image_check";
import { importedScreen } from "../../src/pages/editor/panels/screen_actions";
import { anyText } from "../support/dashboard_mutations";
import { widget } from "../support/editor_documents";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

function docWith(nodes: WidgetNode[]): DashboardDocument {
  const doc = defaultDashboard("en", "gt7");
  return { ...doc, screens: doc.screens.map((screen, at) => (at === 0 ? { ...screen, nodes } : screen)) };
}

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_227);
const kTimeoutMs = 600_000;

const kPng = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const kHeads = [kPng, [0xff, 0xd8, 0xff], [...new TextEncoder().encode("RIFF\0\0\0\0WEBP")], [...new TextEncoder().encode('<?xml version="1.0"?><svg>')], []];

// A known head, cut anywhere, followed by random bytes.
const imageBytes = fc
  .tuple(fc.constantFrom(...kHeads), fc.nat(), fc.uint8Array({ maxLength: 256 }))
  .map(([head, cut, rest]) => Uint8Array.from([...head.slice(0, cut % (head.length + 1)), ...rest]));

const kScreenFile = JSON.stringify({
  schemaVersion: 1,
  kind: "orvane7-screen",
  canvas: { width: 1280, height: 720 },
  screen: { id: "s", name: "S", nodes: [widget("a", 10, 20), widget("g", 0, 0, { type: "group" }), widget("c", 5, 5, { parentId: "g" })] },
});
const truncated = fc.nat({ max: kScreenFile.length }).map((cut) => kScreenFile.slice(0, cut));
// Any canvas size a file may carry, the tiny ones scaling by factors past the largest double.
const anySize = fc.oneof(fc.double({ noNaN: true }), fc.constantFrom(0, -1, 1e-300, 5e-324, 1e308));
const sized = fc
  .tuple(anySize, anySize)
  .map(([width, height]) => kScreenFile.replace('"width":1280,"height":720', `"width":${JSON.stringify(width)},"height":${JSON.stringify(height)}`));
const screenText = fc.oneof(anyText, truncated, sized, fc.string());
const stored = docWith([]);

describe("the panels' file readers on random input", () => {
  for (const { at, options } of chunks(kRuns, kSeed))
    it(
      `image check: no throw, a data URL only for what is taken (chunk ${at})`,
      async () => {
        await yieldToRunner();
        fc.assert(
          fc.property(fc.oneof(imageBytes, fc.uint8Array({ maxLength: 512 })), (bytes) => {
            const check = checkImage(bytes);
            const url = imageDataUrl(bytes);
            expect(check.bytes).toBe(bytes.length);
            if (!check.ok) expect(url).toBeNull();
            else expect(url?.startsWith(`data:${check.mime};base64,`)).toBe(true);
          }),
          options,
        );
      },
      kTimeoutMs,
    );

  for (const { at, options } of chunks(kRuns, kSeed))
    it(
      `screen import: no throw, nothing for a refused file, stored rectangles inside the canvas (chunk ${at})`,
      async () => {
        await yieldToRunner();
        fc.assert(
          fc.property(screenText, (text) => {
            const current = stored.screens[1] as DashboardScreen;
            const screen = importedScreen(text, stored.canvas, current);
            if (screen === null) return;
            expect(screen.id).toBe(current.id);
            const kept = replaceScreen(stored, 1, screen).screens[1] as DashboardScreen;
            expect(kept.id).toBe(current.id);
            for (const node of kept.nodes) {
              expect([node.x, node.y, node.width, node.height].every(Number.isFinite)).toBe(true);
              expect(node.x >= 0 && node.y >= 0 && node.x + node.width <= 1920 && node.y + node.height <= 1080).toBe(true);
            }
          }),
          options,
        );
      },
      kTimeoutMs,
    );
});
