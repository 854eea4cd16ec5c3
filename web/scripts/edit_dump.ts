// The editing operations' dump kinds: one operation on a stored document, the resize rectangle
// rule, the alignment guides, a paste and the pinch zoom.
import { readFileSync } from "node:fs";

import { parseDashboard, readNode, readScreen, type DashboardDocument } from "../src/dashboard/document";
import { isRecord } from "../src/dashboard/document/fields";
import { kOperations, type OperationName } from "../src/dashboard/edit";
import { findGuides, type Handle, kHandles, pinchZoom, rectRule } from "../src/dashboard/edit/geometry";
import { defaultScreenNames } from "../src/dashboard/templates";

const names = defaultScreenNames("en");

function document(path: string): DashboardDocument {
  const result = parseDashboard(readFileSync(path, "utf8"), names);
  if (!result.ok) throw new Error(`${path}: ${result.error}`);
  return result.value;
}

function json(text: string | undefined, what: string): unknown {
  if (text === undefined) throw new Error(`${what}: missing`);
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`${what}: not JSON`);
  }
}

function number(text: string | undefined, what: string): number {
  const value = Number(text);
  if (text === undefined || text === "" || !Number.isFinite(value)) throw new Error(`${what}: a number expected`);
  return value;
}

function rect(text: string | undefined, what: string) {
  const value = json(text, what);
  const fields = ["x", "y", "width", "height"] as const;
  if (!isRecord(value) || !fields.every((key) => typeof value[key] === "number")) throw new Error(`${what}: {x, y, width, height} expected`);
  return { x: value.x as number, y: value.y as number, width: value.width as number, height: value.height as number };
}

function size(text: string | undefined, what: string) {
  const value = json(text, what);
  if (!isRecord(value) || typeof value.width !== "number" || typeof value.height !== "number") throw new Error(`${what}: {width, height} expected`);
  return { width: value.width, height: value.height };
}

// Arguments that are nodes, a screen or documents are read as a stored document's are.
function operationArgs(name: OperationName, args: unknown[]): unknown[] {
  const nodes = (value: unknown) => (Array.isArray(value) ? value.flatMap((node) => readNode(node) ?? []) : []);
  switch (name) {
    case "addNodes":
      return [nodes(args[0])];
    case "cloneNodes":
      return [nodes(args[0]), ...args.slice(1)];
    case "replaceScreen":
      return [readScreen(args[0], "Screen")];
    case "pasteNodes":
      return [typeof args[0] === "string" ? args[0] : JSON.stringify(args[0])];
    default:
      return args;
  }
}

// FILE SCREEN OP-JSON: {doc, ids} after one operation; OP-JSON is {op, args}. The ids are the
// group or the copies an operation answers, else empty.
export function dumpOp(args: string[]): unknown {
  const [file, screenText, opText] = args;
  if (file === undefined || screenText === undefined || opText === undefined) return undefined;
  const doc = document(file);
  const screen = number(screenText, "SCREEN");
  const op = json(opText, "OP-JSON");
  if (!isRecord(op) || typeof op.op !== "string" || !Object.prototype.hasOwnProperty.call(kOperations, op.op))
    throw new Error("OP-JSON: {op, args} with a known operation expected");
  const name = op.op as OperationName;
  const given = Array.isArray(op.args) ? op.args : [];
  const clock = Date.now;
  if (name === "mergeOrientationEdits") {
    const read = (value: unknown) => {
      const result = parseDashboard(JSON.stringify(value), names);
      if (!result.ok) throw new Error(`mergeOrientationEdits: ${result.error}`);
      return result.value;
    };
    return { doc: kOperations.mergeOrientationEdits(clock, doc, read(given[0]), read(given[1])), ids: [] };
  }
  const operation = kOperations[name] as (...all: unknown[]) => unknown;
  const result = operation(clock, doc, screen, ...operationArgs(name, given));
  if (isRecord(result) && "doc" in result) return { doc: result.doc, ids: result.ids ?? [] };
  return { doc: result, ids: [] };
}

// RECT HANDLE DX DY MIN GRID SHIFT CANVAS
export function dumpRectRule(args: string[]): unknown {
  if (args.length < 8) return undefined;
  const [start, handle, dx, dy, min, grid, shift, canvas] = args;
  if (!kHandles.includes(handle as Handle)) throw new Error(`HANDLE: one of ${kHandles.join(", ")} expected`);
  if (shift !== "true" && shift !== "false") throw new Error("SHIFT: true or false expected");
  return rectRule(rect(start, "RECT"), handle as Handle, number(dx, "DX"), number(dy, "DY"), size(min, "MIN"), number(grid, "GRID"), shift === "true", size(canvas, "CANVAS"));
}

// BOX RECTS ZOOM CANVAS: {dx, dy, guides}
export function dumpGuides(args: string[]): unknown {
  if (args.length < 4) return undefined;
  const [box, rects, zoom, canvas] = args;
  const others = json(rects, "RECTS");
  if (!Array.isArray(others)) throw new Error("RECTS: a list of rectangles expected");
  return findGuides(
    rect(box, "BOX"),
    others.map((other, at) => rect(JSON.stringify(other), `RECTS[${at}]`)),
    number(zoom, "ZOOM"),
    size(canvas, "CANVAS"),
  );
}

// FILE SCREEN CLIPBOARD-FILE: {doc, selection, clipboard}
export function dumpPaste(args: string[]): unknown {
  const [file, screenText, clipboardFile] = args;
  if (file === undefined || screenText === undefined || clipboardFile === undefined) return undefined;
  const result = kOperations.pasteNodes(Date.now, document(file), number(screenText, "SCREEN"), readFileSync(clipboardFile, "utf8"));
  return { doc: result.doc, selection: result.ids, clipboard: result.clipboard };
}

// ZOOM D0 D1
export function dumpPinch(args: string[]): unknown {
  if (args.length < 3) return undefined;
  return pinchZoom(number(args[0], "ZOOM"), number(args[1], "D0"), number(args[2], "D1"));
}
