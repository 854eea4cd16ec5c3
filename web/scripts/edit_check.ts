// The editing operations' outside check: fixture documents written to a temporary folder, each
// case one `npm run --silent dump` as a person would type it, its answer checked. Prints one
// line per case and, last, the number of cases and of failures; exits 1 on any failure.
//   npx vite-node scripts/edit_check.ts   (in web/)
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { kEditFixtures } from "../tests/support/edit_documents";

interface Node {
  id: string;
  x: number;
  y: number;
  width: number;
  zIndex: number;
  style: Record<string, unknown>;
}
interface Screen {
  nodes: Node[];
  alt?: Record<string, unknown>;
}
interface Doc {
  screens: Screen[];
}

const web = fileURLToPath(new URL("..", import.meta.url));
const folder = mkdtempSync(join(tmpdir(), "varnell-edit-check-"));
const file = (name: string) => join(folder, name);
for (const [name, value] of Object.entries(kEditFixtures)) writeFileSync(file(name), JSON.stringify(value));

function dump(...args: string[]): unknown {
  const out = execFileSync("npm", ["run", "--silent", "dump", "--", ...args], { cwd: web, encoding: "utf8" });
  return JSON.parse(out);
}

const op = (name: string, value: unknown) => dump("op", file(name), "0", JSON.stringify(value)) as { doc: Doc; ids: string[] };
const node = (doc: Doc, id: string) => doc.screens[0]?.nodes.find((each) => each.id === id) as Node;
const parsed = (name: string) => (dump("parse", file(name)) as { value: Doc }).value;

let cases = 0;
let failures = 0;
function check(name: string, run: () => [boolean, unknown]): void {
  ++cases;
  let ok = false;
  let seen: unknown;
  try {
    [ok, seen] = run();
  } catch (error) {
    seen = error instanceof Error ? error.message : String(error);
  }
  if (!ok) ++failures;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : `: got ${JSON.stringify(seen)}`}`);
}

try {
  check("moveNodes a (x 1700, width 200) by +100 → x 1720", () => {
    const x = node(op("box.json", { op: "moveNodes", args: [["a"], 100, 0] }).doc, "a").x;
    return [x === 1720, x];
  });
  check("distributeNodes of 0/150/900 (width 100) → 450", () => {
    const x = node(op("distribute.json", { op: "distributeNodes", args: [["a", "b", "c"], "h"] }).doc, "b").x;
    return [x === 450, x];
  });
  check("resizeCanvas 2560 × 1440 → fontSize 53.3", () => {
    const size = node(op("canvas.json", { op: "resizeCanvas", args: [2560, 1440] }).doc, "a").style.fontSize;
    return [size === 53.3, size];
  });
  check("resizeCanvas 1080 × 1920 → no screen has alt", () => {
    const doc = op("canvas.json", { op: "resizeCanvas", args: [1080, 1920] }).doc;
    const alts = doc.screens.filter((screen) => screen.alt !== undefined).length;
    return [alts === 0 && parsed("canvas.json").screens[0]?.alt !== undefined, alts];
  });
  check("groupNodes of a child and a top-level node → the same document", () => {
    const result = op("group.json", { op: "groupNodes", args: [["c1", "t"], "Group"] });
    return [JSON.stringify(result.doc) === JSON.stringify(parsed("group.json")) && result.ids.length === 0, result.ids];
  });
  check('reorderNodes "forward" of the topmost → unchanged z', () => {
    const doc = op("stack.json", { op: "reorderNodes", args: [["c"], "forward"] }).doc;
    const z = ["a", "b", "c"].map((id) => node(doc, id).zIndex);
    return [z.join() === "1,2,3", z];
  });
  check("resizeNode of a group to half width → children halved", () => {
    const doc = op("group.json", { op: "resizeNode", args: ["g", { x: 100, y: 100, width: 250, height: 100 }] }).doc;
    const children = ["c1", "c2"].map((id) => ({ x: node(doc, id).x, width: node(doc, id).width }));
    return [
      JSON.stringify(children) ===
        JSON.stringify([
          { x: 100, width: 100 },
          { x: 250, width: 100 },
        ]),
      children,
    ];
  });
  check("rect-rule: the west handle past the minimum → width 80, x 220", () => {
    const rect = dump("rect-rule", '{"x":100,"y":100,"width":200,"height":100}', "w", "250", "0", '{"width":80,"height":40}', "0", "false", '{"width":1920,"height":1080}') as {
      x: number;
      width: number;
    };
    return [rect.width === 80 && rect.x === 220, rect];
  });
  const guides = (other: number, zoom: string) =>
    dump("guides", '{"x":300,"y":600,"width":100,"height":50}', JSON.stringify([{ x: other, y: 100, width: 100, height: 50 }]), zoom, '{"width":1920,"height":1080}') as {
      dx: number;
      guides: { axis: string; pos: number }[];
    };
  check("guides: 300..400 against 404 → dx 4, an x guide at 404", () => {
    const found = guides(404, "1");
    return [found.dx === 4 && found.guides.some((guide) => guide.axis === "x" && guide.pos === 404), found];
  });
  check("guides: against 407 at zoom 1 → dx 0", () => {
    const found = guides(407, "1");
    return [found.dx === 0 && !found.guides.some((guide) => guide.axis === "x"), found];
  });
  check("guides: against 407 at zoom 0.5 → dx 7", () => {
    const found = guides(407, "0.5");
    return [found.dx === 7, found];
  });
  check("paste twice → the second copy 48 right of and below the copied node", () => {
    const copied = node(parsed("paste.json"), "a");
    writeFileSync(file("clipboard.json"), JSON.stringify({ kind: "varnell-dashboard-clipboard", nodes: [copied] }));
    const first = dump("paste", file("paste.json"), "0", file("clipboard.json")) as { doc: Doc; selection: string[]; clipboard: string };
    writeFileSync(file("pasted.json"), JSON.stringify(first.doc));
    writeFileSync(file("clipboard2.json"), first.clipboard);
    const second = dump("paste", file("pasted.json"), "0", file("clipboard2.json")) as { doc: Doc; selection: string[] };
    const copy = node(second.doc, second.selection[0] as string);
    return [second.selection.length === 1 && copy.x === copied.x + 48 && copy.y === copied.y + 48, { copied, copy }];
  });
  check("paste of another kind's text → the document unchanged, no selection", () => {
    const result = dump("paste", file("paste.json"), "0", file("other-clipboard.json")) as { doc: Doc; selection: string[] };
    return [JSON.stringify(result.doc) === JSON.stringify(parsed("paste.json")) && result.selection.length === 0, result.selection];
  });
  check("pinch 1 300 250 → 0.83", () => {
    const zoom = dump("pinch", "1", "300", "250");
    return [zoom === 0.83, zoom];
  });
} finally {
  rmSync(folder, { recursive: true, force: true });
}

console.log(`${cases} cases, ${failures} failures`);
process.exitCode = failures === 0 ? 0 : 1;
