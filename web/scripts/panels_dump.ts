// The dump kinds of the editor's panels (see dump.ts for their usage lines).
import { readFileSync } from "node:fs";

import { checkImage } from "../src/pages/editor/panels/image_check";
import { ruleUnit } from "../src/pages/editor/panels/rules";
import { importedScreen } from "../src/pages/editor/panels/screen_actions";
import type { Units } from "../src/viewer/units";

export function dumpImageCheck(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  return checkImage(new Uint8Array(readFileSync(args[0])));
}

// FILE W H [ID]: the screen the import makes, or null for a refused file.
export function dumpImportScreen(args: string[]): unknown {
  const [file, width, height, id] = args;
  if (file === undefined || width === undefined || height === undefined) return undefined;
  const canvas = { width: Number(width), height: Number(height) };
  if (!(canvas.width > 0) || !(canvas.height > 0)) throw new Error(`not a canvas size: ${width} × ${height}`);
  return importedScreen(readFileSync(file, "utf8"), canvas, { id: id ?? "current" });
}

export function dumpRuleUnit(args: string[]): unknown {
  const [channel, units] = args;
  if (channel === undefined) return undefined;
  const given = units === undefined ? {} : (JSON.parse(units) as Partial<Units>);
  return ruleUnit(channel, { speed: "kmh", temperature: "c", pressure: "psi", ...given });
}
