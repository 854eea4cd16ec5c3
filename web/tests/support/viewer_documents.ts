// Dashboard documents the viewer probes load: the gt7 default with an unknown widget type,
// with each theme preset, and its race screen grown to a number of widgets.
import type { DashboardDocument } from "../../src/dashboard/document/types";
import { defaultDashboard } from "../../src/dashboard/templates";
import { kThemePresets } from "../../src/viewer/themes";
import { benchNodes } from "./frame_timing";

function raceScreen(doc: DashboardDocument) {
  const screen = doc.screens[0];
  if (!screen || screen.nodes.length === 0) throw new Error("no race screen");
  return screen;
}

// The race screen with its first widget of an unknown type, its second a text whose style tries
// to reach an address, its third an image whose source is an address, and its tyre diagram's
// colour stops trying the same.
export function unknownDocument(): string {
  const doc = defaultDashboard("en", "gt7");
  const screen = raceScreen(doc);
  const [first, second, third, fourth, fifth, sixth, ...rest] = screen.nodes;
  if (!first || !second || !third || !fourth || !fifth || !sixth) throw new Error("a short race screen");
  const hostile = "red; background-image: url(http://127.0.0.2/x)";
  screen.nodes = [
    { ...first, id: "unknown-1", type: "xyz" },
    {
      ...second,
      id: "hostile-text",
      type: "deco.text",
      config: { text: "<b>bold</b>" },
      style: { background: hostile, fontFamily: `x"; background: url(http://127.0.0.2/y)`, textColor: hostile },
    },
    { ...third, id: "hostile-image", type: "deco.image", config: { src: "http://127.0.0.2/z.png" } },
    // Packet B widgets while the game sends packet A, and one shown only above 300 km/h.
    { ...fourth, id: "needs-b-placeholder", type: "ch:motion.sway", config: {}, behavior: { unavailable: "placeholder", placeholderText: "N/A" } },
    { ...fifth, id: "needs-b-hide", type: "ch:motion.sway", config: {}, behavior: { unavailable: "hide" } },
    {
      ...sixth,
      id: "shown-above-300",
      rules: [{ id: "r", enabled: true, channel: "vehicle.speed", op: ">", value: 300, value2: 0, actions: { show: true } }],
    },
    ...rest.map((node) =>
      node.type === "tyres.diagram"
        ? { ...node, id: "hostile-corners", config: { ...node.config, colorStops: ["red url(http://127.0.0.2/w)", "#00ff00", "red), url(http://127.0.0.2/v"] } }
        : node,
    ),
  ];
  return JSON.stringify(doc);
}

// The document of a theme preset and the screen colour its palette publishes.
export function themedDocument(preset: string): [string, string] {
  const doc = defaultDashboard("en", "gt7");
  doc.theme = { preset, border: preset === "paddock" ? "category" : "off", borderColor: "", borderWidth: 2 };
  const colours = kThemePresets.find((entry) => entry.id === preset)?.colours;
  return [JSON.stringify(doc), colours?.screen ?? ""];
}

// The race screen with value widgets added until it holds `count`.
export function grownRaceDocument(count: number): string {
  const doc = defaultDashboard("en", "gt7");
  const screen = raceScreen(doc);
  const extra = benchNodes(Math.max(0, count - screen.nodes.length)).map((node, at) => ({ ...node, zIndex: screen.nodes.length + at }));
  screen.nodes = [...screen.nodes, ...extra];
  return JSON.stringify(doc);
}

export function emptyScreenDocument(): string {
  const doc = defaultDashboard("en", "gt7");
  raceScreen(doc).nodes = [];
  doc.alerts = [];
  return JSON.stringify(doc);
}
