// Reading stored dashboard documents and screen files: each stored text against what a window
// must end up with.
import { describe, expect, it } from "vitest";

import {
  documentFileName,
  kMaxDepth,
  normalizeDocument,
  parseDashboard,
  parseScreenFile,
  screenFileName,
  screenFileText,
  type DashboardDocument,
  type WidgetNode,
} from "../../src/dashboard/document";
import { defaultScreenNames } from "../../src/dashboard/templates";

const names = defaultScreenNames("en");
const node = (fields: Record<string, unknown>) => ({ type: "speed.number", x: 0, y: 0, width: 200, height: 100, ...fields });
const docText = (fields: Record<string, unknown> = {}, screens: unknown[] = [{ nodes: [] }]) =>
  JSON.stringify({ schemaVersion: 1, name: "Mine", canvas: { width: 1920, height: 1080 }, screens, ...fields });
const oneScreen = (nodes: unknown[], extra: Record<string, unknown> = {}) => docText(extra, [{ id: "s0", name: "Main", nodes }]);

function read(text: string): DashboardDocument {
  const result = parseDashboard(text, names);
  if (!result.ok) throw new Error(result.error);
  return result.value;
}
const nodesOf = (text: string): WidgetNode[] => read(text).screens[0]?.nodes ?? [];

describe("parseDashboard refusals", () => {
  it.each([
    ["{", "not JSON"],
    ["", "not JSON"],
    ["[1,2]", "not an object"],
    ["null", "not an object"],
    ['{"schemaVersion":1}', "schema"],
    ['{"schemaVersion":1.5,"screens":[]}', "schema"],
    ['{"schemaVersion":1,"screens":{}}', "schema"],
    ['{"schemaVersion":2,"screens":[]}', "created by a newer version"],
  ])("%s → %s", (text, error) => {
    expect(parseDashboard(text, names)).toEqual({ ok: false, error });
  });
});

describe("parseDashboard screens", () => {
  it("keeps six of seven stored screens and warns", () => {
    const screens = Array.from({ length: 7 }, (_, at) => ({ name: `S${at}`, nodes: [] }));
    const result = parseDashboard(docText({}, screens), names);
    expect(result.ok && result.warnings).toEqual(["extra screens ignored"]);
    expect(read(docText({}, screens)).screens.map((screen) => screen.name)).toEqual(["S0", "S1", "S2", "S3", "S4", "S5"]);
  });

  it("fills three stored screens to the four regular ones, the fourth named Strategy", () => {
    const doc = read(docText({}, [{ name: "A" }, { name: "B" }, { name: "C" }]));
    expect(doc.screens.map((screen) => screen.name)).toEqual(["A", "B", "C", "Strategy"]);
    expect(doc.screens[3]?.nodes).toEqual([]);
  });

  it("fills empty ids and names and reads a broken screen as an empty one", () => {
    const doc = read(docText({}, [{ id: "", name: "" }, 42, null, { name: "D", background: 3 }]));
    expect(doc.screens.map((screen) => screen.name)).toEqual(["Race", "Qualifying", "Engineering", "D"]);
    expect(new Set(doc.screens.map((screen) => screen.id)).size).toBe(4);
    expect(doc.screens[3]?.background).toBe("");
  });
});

describe("parseDashboard nodes", () => {
  it.each<[string, unknown[], (nodes: WidgetNode[]) => unknown, unknown]>([
    ["an empty type is dropped", [node({ type: "" }), node({ id: "b" })], (n) => n.map((x) => x.id), ["b"]],
    ["a type over 100 characters is dropped", [node({ type: "x".repeat(101) })], (n) => n.length, 0],
    ["width 1 becomes 4", [node({ width: 1 })], (n) => n[0]?.width, 4],
    ["x 1900 and width 200 end at 1720", [node({ x: 1900, width: 200 })], (n) => n[0]?.x, 1720],
    ["a missing parent makes a top-level node", [node({ id: "a", parentId: "nobody" })], (n) => n[0]?.parentId, null],
    ["a non-finite size takes the default", [node({ width: "wide", height: null })], (n) => [n[0]?.width, n[0]?.height], [200, 100]],
    ["a name over 20,000 characters is emptied", [node({ name: "n".repeat(20_001) })], (n) => n[0]?.name, ""],
    ["a name of 20,000 characters stays", [node({ name: "n".repeat(20_000) })], (n) => n[0]?.name.length, 20_000],
    ["the green status colour in capitals reads as $green", [node({ config: { color: "#2FD46B" } })], (n) => n[0]?.config.color, "$green"],
    ["a colour one digit away stays", [node({ config: { color: "#2fd46c" } })], (n) => n[0]?.config.color, "#2fd46c"],
    ["colour lists are rewritten", [node({ config: { colors: ["#FF453A", "#123456"] } })], (n) => n[0]?.config.colors, ["$red", "#123456"]],
    ["nested colours are left alone", [node({ config: { zones: { a: "#ff453a" } } })], (n) => n[0]?.config.zones, { a: "#ff453a" }],
    ["a web address as image source is emptied", [node({ type: "deco.image", config: { src: "https://example.com/a.png" } })], (n) => n[0]?.config.src, ""],
    [
      "a PNG data URL stays",
      [node({ type: "deco.image", config: { src: "data:image/png;base64,iVBORw0K Gg==" } })],
      (n) => n[0]?.config.src,
      "data:image/png;base64,iVBORw0K Gg==",
    ],
    ["a script data URL is emptied", [node({ type: "deco.image", config: { src: "data:text/html;base64,PHNjcmlwdD4=" } })], (n) => n[0]?.config.src, ""],
    [
      "rule defaults and colour names",
      [node({ rules: [{ actions: { textColor: "#FFB020", opacity: "x" } }, 7] })],
      (n) => {
        const rule = n[0]?.rules[0];
        return [n[0]?.rules.length, rule?.enabled, rule?.op, rule?.value, rule?.actions, typeof rule?.id];
      },
      [1, true, ">", 0, { textColor: "$amber" }, "string"],
    ],
    ["a long value channel is dropped", [node({ rules: [{ valueChannel: "c".repeat(81) }] })], (n) => n[0]?.rules[0]?.valueChannel, undefined],
  ])("%s", (_, nodes, pickField, expected) => {
    expect(pickField(nodesOf(oneScreen(nodes)))).toEqual(expected);
  });

  it("gives a later duplicate id a new id", () => {
    const nodes = nodesOf(oneScreen([node({ id: "same" }), node({ id: "same" })]));
    expect(nodes[0]?.id).toBe("same");
    expect(nodes[1]?.id).not.toBe("same");
  });

  it("removes a group without children and boxes a group around its children", () => {
    const nodes = nodesOf(
      oneScreen([
        { type: "group", id: "empty", x: 5, y: 5, width: 50, height: 50 },
        { type: "group", id: "g", x: 0, y: 0, width: 10, height: 10 },
        node({ id: "a", parentId: "g", x: 100, y: 200, width: 50, height: 40 }),
        node({ id: "b", parentId: "g", x: 300, y: 100, width: 20, height: 20 }),
      ]),
    );
    expect(nodes.map((n) => n.id)).toEqual(["g", "a", "b"]);
    expect(nodes[0]).toMatchObject({ x: 100, y: 100, width: 220, height: 140 });
  });

  it("drops a group emptied by removing its only child group", () => {
    const nodes = nodesOf(
      oneScreen([
        { type: "group", id: "outer" },
        { type: "group", id: "inner", parentId: "outer" },
      ]),
    );
    expect(nodes).toEqual([]);
  });

  it("filters the other orientation's arrangement", () => {
    const doc = read(
      oneScreen([node({ id: "a" }), node({ id: "b" })], {}).replace(
        '"nodes"',
        '"alt":{"a":{"x":1,"y":2,"width":30,"height":40,"hidden":false},"b":{"x":1,"y":2,"width":3,"height":40},"gone":{"x":0,"y":0,"width":9,"height":9}},"nodes"',
      ),
    );
    expect(doc.screens[0]?.alt).toEqual({ a: { x: 1, y: 2, width: 30, height: 40 } });
    const none = read(oneScreen([node({ id: "a" })]).replace('"nodes"', '"alt":{"zz":{"x":0,"y":0,"width":9,"height":9}},"nodes"'));
    expect(none.screens[0]).not.toHaveProperty("alt");
  });
});

describe("parent chains that loop or run too deep are cut", () => {
  const parents = (nodes: WidgetNode[]) => Object.fromEntries(nodes.map((n) => [n.id, n.parentId]));

  it("a node that is its own parent becomes top-level", () => {
    expect(parents(nodesOf(oneScreen([node({ id: "a", parentId: "a" })])))).toEqual({ a: null });
  });

  it("A in B in A: the link that closes the loop is cut", () => {
    const nodes = nodesOf(oneScreen([{ type: "group", id: "a", parentId: "b" }, { type: "group", id: "b", parentId: "a" }, node({ id: "c", parentId: "a" })]));
    expect(parents(nodes)).toEqual({ a: "b", b: null, c: "a" });
  });

  it("a 70-deep chain keeps 64 levels", () => {
    const chain = Array.from({ length: 70 }, (_, at) =>
      at === 69 ? node({ id: "n69", parentId: "n68" }) : { type: "group", id: `n${at}`, parentId: at === 0 ? null : `n${at - 1}` },
    );
    const nodes = nodesOf(oneScreen(chain));
    const byId = new Map(nodes.map((n) => [n.id, n]));
    let deepest = 0;
    for (const start of nodes) {
      let depth = 0;
      for (let at: WidgetNode | undefined = start; at?.parentId; at = byId.get(at.parentId)) ++depth;
      deepest = Math.max(deepest, depth);
    }
    expect(deepest).toBe(kMaxDepth);
    // The groups above the cut lost their only child and went with it.
    expect(nodes.filter((n) => n.parentId === null).map((n) => n.id)).toEqual(["n5"]);
    expect(byId.get("n69")?.parentId).toBe("n68");
  });
});

describe("parseDashboard top level", () => {
  it("reads a legacy text with one layout", () => {
    const doc = read(JSON.stringify({ layouts: { Sprint: [node({ id: "a" })] } }));
    expect(doc.schemaVersion).toBe(1);
    expect(doc.name).toBe("Imported dashboard");
    expect(doc.screens.map((screen) => [screen.name, screen.nodes.length])).toEqual([
      ["Sprint", 1],
      ["Qualifying", 0],
      ["Engineering", 0],
      ["Strategy", 0],
    ]);
    expect(doc.updatedAt).toBeGreaterThan(0);
  });

  it.each([
    [{ showSec: undefined }, 8],
    [{ showSec: 0 }, 0],
    [{ showSec: 30 }, 30],
    [{ showSec: 500 }, 8],
  ])("a fuel.surplusLaps alert stored with %o reads with showSec %d", (fields, showSec) => {
    const doc = read(docText({ alerts: [{ channel: "fuel.surplusLaps", ...fields }] }));
    expect(doc.alerts[0]?.showSec).toBe(showSec);
  });

  it("alerts take their defaults and invalid ones are dropped", () => {
    const doc = read(docText({ alerts: [{ id: "", severity: "loud", op: "~" }, "x", null] }));
    expect(doc.alerts).toHaveLength(1);
    expect(doc.alerts[0]).toMatchObject({ name: "Alert", enabled: true, op: "<", severity: "warning", sound: false, message: "" });
    expect(doc.alerts[0]).not.toHaveProperty("showSec");
  });

  it.each([
    [
      { preset: "neon", border: "accent", borderColor: "#abc", borderWidth: 3 },
      { preset: "neon", border: "accent", borderColor: "#abc", borderWidth: 3 },
    ],
    [{}, { preset: "carbon", border: "off", borderColor: "", borderWidth: 2 }],
    [{ borderWidth: 13 }, undefined],
    [{ borderColor: "red" }, undefined],
    [{ preset: "p".repeat(41) }, undefined],
    ["carbon", undefined],
  ])("theme %o → %o", (theme, expected) => {
    expect(read(docText({ theme })).theme).toEqual(expected);
  });

  it("raises a small canvas and keeps nodes inside it", () => {
    const doc = read(docText({ canvas: { width: 100, height: "x" } }, [{ nodes: [node({ x: 900, width: 400 })] }]));
    expect(doc.canvas).toEqual({ width: 320, height: 1080 });
    expect(doc.screens[0]?.nodes[0]).toMatchObject({ x: 0, width: 320 });
  });

  it("reads profiles with at most four screens and drops invalid entries", () => {
    const screens = Array.from({ length: 6 }, () => ({ nodes: [node({ x: 5000 })] }));
    const doc = read(docText({ profiles: [{ carCode: 12, screens }, { carCode: "12" }, { carCode: 1.5 }] }));
    expect(doc.profiles).toHaveLength(1);
    expect(doc.profiles[0]?.screens.map((screen) => screen.name)).toEqual(["Race", "Qualifying", "Engineering", "Strategy"]);
    expect(doc.profiles[0]?.screens[0]?.nodes[0]?.x).toBe(1720);
  });

  it("drops unknown fields", () => {
    const doc = read(docText({ secret: 1 }, [{ nodes: [node({ onclick: "x" })], extra: true }]));
    expect(doc).not.toHaveProperty("secret");
    expect(doc.screens[0]).not.toHaveProperty("extra");
    expect(doc.screens[0]?.nodes[0]).not.toHaveProperty("onclick");
  });

  it("drops an option nested too deep to write back, keeping the others", () => {
    const deep = "[".repeat(200_000) + "]".repeat(200_000);
    const nodes = nodesOf(`{"schemaVersion":1,"screens":[{"nodes":[{"type":"t","config":{"deep":${deep},"fine":[[1]]},"style":{"s":${deep}}}]}]}`);
    expect(nodes[0]?.config).toEqual({ fine: [[1]] });
    expect(nodes[0]?.style).toEqual({});
    expect(() => JSON.stringify(nodes)).not.toThrow();
    // Two 200,000-deep values take a few seconds on a busy two-core machine.
  }, 60_000);

  it("keeps a __proto__ option as plain data", () => {
    const nodes = nodesOf('{"schemaVersion":1,"screens":[{"nodes":[{"type":"t","config":{"__proto__":{"polluted":true}}}]}]}');
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.getPrototypeOf(nodes[0]?.config)).toBe(Object.prototype);
  });
});

describe("normalizeDocument", () => {
  it("removes a group whose children were deleted", () => {
    const doc = read(oneScreen([{ type: "group", id: "g" }, node({ id: "a", parentId: "g" })]));
    const screen = doc.screens[0];
    if (!screen) throw new Error("no screen");
    const edited = { ...doc, screens: [{ ...screen, nodes: screen.nodes.filter((n) => n.id !== "a") }, ...doc.screens.slice(1)] };
    expect(normalizeDocument(edited).screens[0]?.nodes).toEqual([]);
  });

  it("returns the same screens when nothing changes", () => {
    const doc = read(oneScreen([node({ id: "a" })]));
    expect(normalizeDocument(doc).screens[0]).toBe(doc.screens[0]);
  });
});

describe("screen files", () => {
  it.each([
    ["{", { ok: false, error: "not JSON" }],
    ['{"kind":"other"}', { ok: false, error: "not a screen file" }],
    ["[]", { ok: false, error: "not a screen file" }],
  ])("%s", (text, expected) => {
    expect(parseScreenFile(text)).toEqual(expected);
  });

  it("reads the screen as a document does, named Imported when it has no name", () => {
    const result = parseScreenFile(
      JSON.stringify({ kind: "orvane7-screen", canvas: { width: "x", height: 720 }, screen: { nodes: [node({ id: "a", parentId: "a", config: { color: "#3D8BFF" } })] } }),
    );
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.value.canvas).toEqual({ width: 1920, height: 720 });
    expect(result.value.screen.name).toBe("Imported");
    expect(result.value.screen.nodes[0]).toMatchObject({ parentId: null, config: { color: "$blue" } });
  });

  // A width of 0 or below made an import scale by an infinite or negative factor.
  it.each([
    [
      { width: 0, height: 720 },
      { width: 1920, height: 720 },
    ],
    [
      { width: -1280, height: 720 },
      { width: 1920, height: 720 },
    ],
    [
      { width: 1280, height: 0 },
      { width: 1280, height: 1080 },
    ],
    [
      { width: 1280, height: -0.5 },
      { width: 1280, height: 1080 },
    ],
    [
      { width: 0.5, height: 1e6 },
      { width: 0.5, height: 1e6 },
    ],
  ])("a canvas of %o reads as %o", (canvas, expected) => {
    const result = parseScreenFile(JSON.stringify({ kind: "orvane7-screen", canvas, screen: { nodes: [] } }));
    expect(result.ok && result.value.canvas).toEqual(expected);
  });

  it("writes two-space JSON that reads back the same", () => {
    const screen = read(oneScreen([node({ id: "a" })])).screens[0];
    if (!screen) throw new Error("no screen");
    const text = screenFileText(screen, { width: 1280, height: 720 });
    expect(text.split("\n")[1]).toBe('  "schemaVersion": 1,');
    const back = parseScreenFile(text);
    expect(back.ok && back.value.screen).toEqual(screen);
  });

  it.each([
    ["Race 1 / wet!", "Race_1_wet_.gt7screen.json"],
    ["pista-ç_ok", "pista-__ok.gt7screen.json"],
  ])("screen %s → %s", (name, file) => {
    expect(screenFileName({ name })).toBe(file);
  });

  it.each([
    ["My GT7 Dashboard", "My_GT7_Dashboard.orvane7.json"],
    ["", "dashboard.orvane7.json"],
    ["***", "_.orvane7.json"],
  ])("document %s → %s", (name, file) => {
    expect(documentFileName({ name })).toBe(file);
  });
});
