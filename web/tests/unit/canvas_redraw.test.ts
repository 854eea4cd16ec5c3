// Canvases that keep their pixels: the G-G diagram and the track map draw again only when
// something they show changed.
import { describe, expect, it, vi } from "vitest";

import { lookupWidget, newNode } from "../../src/dashboard/catalogue";
import { rendererById } from "../../src/dashboard/catalogue/renderers";
import { TelemetryStore } from "../../src/host/telemetry";
import { registry } from "../../src/registry";
import type { RendererProps, WidgetView } from "../../src/viewer/renderer";
import { rendererFactory } from "../../src/viewer/renderers/registry";
import { resolveBehaviour, resolveStyle, resolveValueOptions } from "../../src/viewer/style";
import { applyTheme } from "../../src/viewer/themes";
import "../../src/widgets/charts";
import "../../src/widgets/track_map";
import { RecordingContext } from "../support/fake_canvas";

// The page's host link needs a window; these maps ask it for no outline.
vi.mock("../../src/host", () => ({ call: () => Promise.resolve(null) }));

class CanvasContext extends RecordingContext {
  scale(): void {}
}

// Just enough of a document for a renderer to build its canvas into.
function fakeRoot(): { root: HTMLElement; contexts: CanvasContext[] } {
  const contexts: CanvasContext[] = [];
  const doc: Record<string, unknown> = { defaultView: { devicePixelRatio: 1 } };
  const element = (): Record<string, unknown> => ({
    className: "",
    classList: { add: () => undefined },
    style: { setProperty: () => undefined },
    dataset: {},
    ownerDocument: doc,
    appendChild: (child: unknown) => child,
  });
  doc.createElement = (tag: string) => {
    const made = element();
    if (tag === "canvas") {
      const context = new CanvasContext();
      contexts.push(context);
      made.getContext = () => context;
    }
    return made;
  };
  return { root: element() as unknown as HTMLElement, contexts };
}

function mountView(type: string, store: TelemetryStore): { view: WidgetView; context: CanvasContext } {
  const entry = lookupWidget(type);
  if (!entry) throw new Error(`no widget ${type}`);
  const node = { ...newNode(entry, 0, 0, type), width: 300, height: 200 };
  const theme = applyTheme(undefined);
  const def = rendererById(entry.renderer);
  const factory = def ? rendererFactory(def.id) : undefined;
  if (!def || !factory) throw new Error(`no renderer for ${type}`);
  const props: RendererProps = {
    node,
    entry,
    def,
    config: { ...entry.defaultConfig, ...node.config },
    style: resolveStyle(node, entry, theme),
    value: resolveValueOptions(node),
    behaviour: resolveBehaviour(node),
    theme,
    palette: theme.palette,
    context: { units: { speed: "kmh", temperature: "c", pressure: "psi" }, lang: "en", editor: false, theme: "carbon", bgScale: 1, game: "gt7", reducedMotion: true },
    store,
    frame: { ruleText: undefined, unavailable: false },
    width: 300,
    height: 200,
  };
  const { root, contexts } = fakeRoot();
  const view = factory(root, props);
  const context = contexts[0];
  if (!context) throw new Error(`${type} made no canvas`);
  return { view, context };
}

function feeder(store: TelemetryStore) {
  const at = (id: string) => registry.channels.findIndex((channel) => channel.id === id);
  const values: (number | null)[] = registry.channels.map(() => null);
  let seq = 0;
  return (set: Record<string, number>) => {
    for (const [id, value] of Object.entries(set)) values[at(id)] = value;
    store.applyFrame({ seq: ++seq, t: seq, cap: 4, source: 1, v: values });
  };
}

const drawings = (context: CanvasContext) => context.count("clearRect");

describe("canvases that keep their pixels", () => {
  it("G-G draws again when a frame adds a sample to its trail, not on draws without one", () => {
    const store = new TelemetryStore(registry.channels, () => 0);
    const feed = feeder(store);
    const { view, context } = mountView("motion.gg", store);
    feed({ "motion.gLateral": 0.2, "motion.gLongitudinal": -0.4, "vehicle.speed": 30 });
    view.draw(0);
    expect(drawings(context)).toBe(1);
    // Draws with no new frame: the trail and the scale stay.
    for (let at = 1; at <= 5; ++at) view.draw(at * 16);
    expect(drawings(context)).toBe(1);
    // Every frame is a sample of the trail, a small change of G too; a larger G widens the scale.
    feed({ "motion.gLateral": 0.25, "motion.gLongitudinal": -0.4 });
    view.draw(100);
    expect(drawings(context)).toBe(2);
    feed({ "motion.gLateral": -1.2, "motion.gLongitudinal": -0.9 });
    view.draw(116);
    expect(drawings(context)).toBe(3);
  });

  it("the delta graph draws again only for a new point, one stroke per run of one colour", () => {
    const store = new TelemetryStore(registry.channels, () => 0);
    const feed = feeder(store);
    const { view, context } = mountView("delta.graph", store);
    const deltas = [100, 200, -50, -80, -20, 30, 40];
    deltas.forEach((ms, at) => {
      feed({ "timing.lapCount": 2, "timing.lapProgress": 0.1 + at * 0.01, "delta.live": ms });
      view.draw(at * 16);
    });
    expect(drawings(context)).toBe(deltas.length);
    // The progress has not grown past the last point: the pixels stay.
    feed({ "timing.lapCount": 2, "timing.lapProgress": 0.1605, "delta.live": 10 });
    view.draw(200);
    expect(drawings(context)).toBe(deltas.length);
    const strokes = context.calls.slice(context.calls.map((call) => call.op).lastIndexOf("clearRect")).filter((call) => call.op === "stroke");
    // The mid line, then segments ending above 0 (red), at or below (green), above again.
    const { palette } = applyTheme(undefined);
    expect(strokes.map((call) => call.style?.stroke)).toEqual([palette.tick, palette.red, palette.green, palette.red]);
    // A new lap starts over, even with as many points as before.
    feed({ "timing.lapCount": 3, "timing.lapProgress": 0.001, "delta.live": 0 });
    view.draw(216);
    expect(drawings(context)).toBe(deltas.length + 1);
  });

  it("the track map draws again when the car moves, not while it stands", () => {
    const store = new TelemetryStore(registry.channels, () => 0);
    const feed = feeder(store);
    const { view, context } = mountView("map.simple", store);
    const move = (x: number, z: number, now: number) => {
      feed({ "motion.position.x": x, "motion.position.z": z, "vehicle.speed": 40 + now });
      view.draw(now);
    };
    move(0, 0, 0);
    move(10, 0, 16);
    expect(drawings(context)).toBe(2);
    for (let at = 2; at < 6; ++at) move(10, 0, at * 16);
    expect(drawings(context)).toBe(2);
    move(20, 10, 100);
    expect(drawings(context)).toBe(3);
    const lines = context.calls.filter((call) => call.op === "lineTo").length;
    move(20, 10, 116);
    expect(drawings(context)).toBe(3);
    move(30, 10, 132);
    expect(drawings(context)).toBe(4);
    // The breadcrumb took each new point: four points, three segments.
    expect(context.calls.filter((call) => call.op === "lineTo").length - lines).toBe(3);
  });
});
