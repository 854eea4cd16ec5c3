// The track map widget: the learned line (else a breadcrumb, else the reference trace), the
// current lap's trail in one of the modes, start/finish, sectors, the field and the car; with
// `realTrack` the outline the back end knows for the learned line, drawn as a circuit map.
import { readable } from "../viewer/readable";
import { rampColour, withAlpha } from "../viewer/ramp";
import type { RendererProps, WidgetView } from "../viewer/renderer";
import { boolOption, choiceOption, colourOption, numberOption, pick } from "../viewer/renderers/kit";
import { registerRenderer } from "../viewer/renderers/registry";
import { drawTrackSurface, getTrackMap, readMapColors, type TrackMap } from "../trackmap";
import { BadgeSprites } from "./badges";
import { canvasView, font } from "./canvas";
import { fitPoints, fractionNear, lineLengths, pointAt, projector, zoomed, type Fit, type Orientation } from "./map_fit";
import { PointTrail } from "./series";
import { sessionView, type TracePoint } from "./session";
import { rankedCars, type CarStanding } from "./standings";

export const kTrailPoints = 20_000;
const kStepM = 3;
const kGearColours = ["#555", "#3d8bff", "#2fd46b", "#9be15d", "#ffe45c", "#ffb020", "#ff7a45", "#ff453a", "#bf7bff"];

type Mode = "simple" | "trail" | "speed" | "delta" | "throttle" | "brake" | "gear" | "surface" | "reference";
type Line = readonly (readonly [number, number])[];

// 2 off the track, 1 on a kerb, else 0.
function surfaceFlag(props: RendererProps): number {
  let flag = 0;
  for (const wheel of ["fl", "fr", "rl", "rr"]) {
    const value = Math.round(props.store.readId(`surface.${wheel}`));
    if (value >= 3) return 2;
    if (value === 2) flag = 1;
  }
  return flag;
}

function lineShape(line: Line, learned: boolean): string {
  const mark = (p: readonly [number, number] | undefined) => (p ? `${p[0]},${p[1]}` : "");
  return `${learned}|${line.length}|${mark(line[0])}|${mark(line[line.length >> 1])}|${mark(line[line.length - 1])}`;
}

function traceBucket(mode: Mode, point: TracePoint, topSpeed: number): number | null {
  const bucket = (value: number) => Math.min(15, Math.max(0, Math.floor(value * 16)));
  if (mode === "speed") return Number.isFinite(point.speed) && topSpeed > 0 ? bucket(point.speed / topSpeed) : null;
  if (mode === "throttle") return Number.isFinite(point.throttle) ? bucket(point.throttle / 255) : null;
  if (mode === "brake") return point.brake > 5 ? bucket(point.brake / 255) : null;
  if (mode === "gear") return Number.isFinite(point.gear) ? Math.round(point.gear) : null;
  return null;
}

function trackMapView(root: HTMLElement, props: RendererProps): WidgetView {
  const mode = choiceOption<Mode>(props, "mode", ["simple", "trail", "speed", "delta", "throttle", "brake", "gear", "surface", "reference"], "simple");
  const fitOptions = {
    orientation: choiceOption<Orientation>(props, "orientation", ["auto", "north", "startFinish", "manual"], "auto"),
    rotation: numberOption(props, "rotation", 0, -180, 180),
    mirror: boolOption(props, "mirror", false),
    padding: numberOption(props, "padding", 14, 0, 80),
  };
  const zoom = numberOption(props, "zoom", 1, 1, 8);
  const lineWidth = numberOption(props, "lineWidth", 6, 1, 24);
  const trackColour = colourOption(props, "trackColor", "$tick");
  const markerSize = numberOption(props, "markerSize", 7, 2, 20);
  const markerColour = colourOption(props, "markerColor", "$red");
  const showStart = boolOption(props, "showStartFinish", true);
  const showSectors = boolOption(props, "showSectors", false);
  const realTrack = boolOption(props, "realTrack", false);
  const showField = boolOption(props, "showField", true);
  const palette = props.palette;
  const mapColours = readMapColors(root);
  const ramps: Partial<Record<Mode, string[]>> = {
    speed: [palette.blue, palette.green, palette.amber, palette.red],
    throttle: [palette.track, "#1d5e38", palette.green],
    brake: ["#6b2522", palette.red],
  };
  const badges = new BadgeSprites();
  const breadcrumb = new PointTrail(kTrailPoints, 2, kStepM);
  const trail = new PointTrail(kTrailPoints, 4, kStepM);
  const sample = new Float64Array(4);
  let lap = Number.NaN;
  let fitFor = "";
  let fit: Fit | null = null;
  let lengths: Float64Array | undefined;
  let outlineKey = "";
  let outline: TrackMap | null = null;
  const points = (session: ReturnType<typeof sessionView>): { line: Line; learned: boolean } => {
    if (session.points.length >= 2) return { line: session.points, learned: true };
    if (breadcrumb.count >= 2) {
      const line: [number, number][] = [];
      for (let i = 0; i < breadcrumb.count; ++i) line.push([breadcrumb.get(i, 0), breadcrumb.get(i, 1)]);
      return { line, learned: false };
    }
    if (session.trace.length >= 2) return { line: session.trace.map((p) => [p.x, p.z] as const), learned: false };
    return { line: [], learned: false };
  };

  // Every tick takes the car's sample into the trails; what the map draws follows from the
  // values returned, so while they stay the same the canvas keeps its pixels.
  const observe = (): readonly unknown[] => {
    const store = props.store;
    const session = sessionView(store.session);
    const carX = store.readId("motion.position.x");
    const carZ = store.readId("motion.position.z");
    const lapCount = store.readId("timing.lapCount");
    if (!Object.is(lapCount, lap)) {
      trail.clear();
      lap = lapCount;
    }
    sample[0] = carX;
    sample[1] = carZ;
    sample[2] = store.readId("delta.live");
    sample[3] = surfaceFlag(props);
    trail.offer(sample);
    if (session.points.length < 2) breadcrumb.offer(sample);
    else if (breadcrumb.count > 0) breadcrumb.clear();
    const field = showField ? [store.standings, store.readId("timing.lapProgress")] : [];
    return [carX, carZ, lapCount, trail.count, breadcrumb.count, session, outline, ...field];
  };

  const draw = (context: CanvasRenderingContext2D, width: number, height: number) => {
    const store = props.store;
    const session = sessionView(store.session);
    const carX = store.readId("motion.position.x");
    const carZ = store.readId("motion.position.z");

    const { line, learned } = points(session);
    if (line.length === 0) {
      context.font = font(readable(Math.min(height * 0.08, width * 0.06)), 700);
      context.fillStyle = props.style.labelColor;
      context.textAlign = "center";
      context.textBaseline = "middle";
      context.fillText(pick(props, "LEARNING TRACK", "APRENDENDO A PISTA"), width / 2, height / 2);
      return;
    }
    // A new snapshot of the same line keeps the fit (and the cached surface with it).
    const shape = lineShape(line, learned);
    if (shape !== fitFor) {
      fit = fitPoints(line, width, height, fitOptions);
      lengths = learned ? lineLengths(line, true) : undefined;
      fitFor = shape;
    }
    if (!fit) return;
    let view = fit;
    const haveCar = Number.isFinite(carX) && Number.isFinite(carZ);
    if (zoom > 1.01 && haveCar) view = zoomed(fit, carX, carZ, zoom);
    const project = projector(view);

    if (realTrack && learned && line.length > 10) {
      const key = `${session.trackId}|${line.length}`;
      if (key !== outlineKey) {
        outlineKey = key;
        outline = null;
        const game = typeof store.status?.game === "string" ? store.status.game : props.context.game;
        void getTrackMap(line, game).then((map) => {
          if (outlineKey === key) outline = map;
        });
      }
    }
    context.lineJoin = "round";
    context.lineCap = "round";
    if (realTrack && outline && learned) {
      const options = { minWidthPx: Math.max(3, 0.6 * lineWidth), clip: { x0: 0, y0: 0, x1: width, y1: height } };
      drawTrackSurface(context as never, outline, project, view.scale, mapColours, options);
    } else {
      context.beginPath();
      line.forEach((p, i) => {
        const [x, y] = project(p[0], p[1]);
        if (i === 0) context.moveTo(x, y);
        else context.lineTo(x, y);
      });
      if (learned) context.closePath();
      context.strokeStyle = trackColour;
      context.lineWidth = lineWidth;
      context.stroke();
    }

    const trace = session.trace;
    if (mode === "speed" || mode === "throttle" || mode === "brake" || mode === "gear") {
      const top = trace.reduce((max, p) => (Number.isFinite(p.speed) && p.speed > max ? p.speed : max), 0);
      context.lineWidth = 0.7 * lineWidth;
      let run: number | null = null;
      const colourOf = (bucket: number) => (mode === "gear" ? (kGearColours[bucket] ?? palette.fg) : rampColour(ramps[mode] as string[], (bucket + 0.5) / 16, palette.track));
      for (let i = 1; i < trace.length; ++i) {
        const bucket = traceBucket(mode, trace[i] as TracePoint, top);
        if (bucket !== run) {
          if (run !== null) context.stroke();
          run = bucket;
          if (bucket === null) continue;
          context.beginPath();
          const [x0, y0] = project((trace[i - 1] as TracePoint).x, (trace[i - 1] as TracePoint).z);
          context.moveTo(x0, y0);
          context.strokeStyle = colourOf(bucket);
        }
        if (run === null) continue;
        const [x, y] = project((trace[i] as TracePoint).x, (trace[i] as TracePoint).z);
        context.lineTo(x, y);
      }
      if (run !== null) context.stroke();
    }
    const strokeTrail = (width: number, colour: string) => {
      if (trail.count < 2) return;
      context.beginPath();
      for (let i = 0; i < trail.count; ++i) {
        const [x, y] = project(trail.get(i, 0), trail.get(i, 1));
        if (i === 0) context.moveTo(x, y);
        else context.lineTo(x, y);
      }
      context.lineWidth = width;
      context.strokeStyle = colour;
      context.stroke();
    };
    if (mode === "reference") {
      context.beginPath();
      trace.forEach((p, i) => {
        const [x, y] = project(p.x, p.z);
        if (i === 0) context.moveTo(x, y);
        else context.lineTo(x, y);
      });
      context.lineWidth = Math.max(1.5, 0.35 * lineWidth);
      context.strokeStyle = palette.purple;
      context.stroke();
      strokeTrail(Math.max(1.5, 0.4 * lineWidth), palette.fg);
    } else if (mode === "trail") strokeTrail(lineWidth, markerColour);
    else if (mode === "delta") {
      context.lineWidth = 0.6 * lineWidth;
      for (let i = 1; i < trail.count; ++i) {
        const d = trail.get(i, 2);
        const [x0, y0] = project(trail.get(i - 1, 0), trail.get(i - 1, 1));
        const [x1, y1] = project(trail.get(i, 0), trail.get(i, 1));
        context.beginPath();
        context.moveTo(x0, y0);
        context.lineTo(x1, y1);
        context.strokeStyle = !Number.isFinite(d) ? palette.dim : d > 0 ? palette.red : palette.green;
        context.stroke();
      }
    } else if (mode === "surface") {
      const radius = Math.max(2, 0.35 * lineWidth);
      for (let i = 0; i < trail.count; ++i) {
        const flag = trail.get(i, 3);
        if (flag !== 1 && flag !== 2) continue;
        const [x, y] = project(trail.get(i, 0), trail.get(i, 1));
        context.beginPath();
        context.arc(x, y, radius, 0, Math.PI * 2);
        context.fillStyle = flag === 2 ? "#2f8f3a" : "#d33a3a";
        context.fill();
      }
    }

    if (learned) {
      const first = line[0] as readonly [number, number];
      if (showStart) {
        const [x, y] = project(first[0], first[1]);
        context.fillStyle = palette.fg;
        context.fillRect(x - 3, y - 3, 6, 6);
      }
      if (showSectors && lengths)
        for (const fraction of session.trackSectors) {
          const at = pointAt(line, lengths, fraction);
          if (!at) continue;
          const [x, y] = project(at[0], at[1]);
          context.beginPath();
          context.arc(x, y, 4, 0, Math.PI * 2);
          context.fillStyle = palette.amber;
          context.fill();
        }
      if (showField && line.length > 10 && lengths && store.standings.length > 1 && haveCar) drawField(context, props, line, lengths, project, carX, carZ, markerSize, badges);
    }

    if (haveCar) {
      const [x, y] = project(carX, carZ);
      context.beginPath();
      context.arc(x, y, markerSize, 0, Math.PI * 2);
      context.fillStyle = markerColour;
      context.fill();
      context.lineWidth = 2;
      context.strokeStyle = palette.fg;
      context.stroke();
    }

    if (!learned) {
      // The banner's lines follow the box, never under the readable size, in the theme's text
      // colour on its screen colour (a grey label on a black veil read 1.5:1 in the Day theme).
      const title = readable(Math.min(height * 0.07, width * 0.05));
      const line2 = readable(title * 0.8);
      const band = (title + line2) * 1.5;
      context.fillStyle = withAlpha(props.palette.screen, 0.88);
      context.fillRect(0, height - band, width, band);
      context.fillStyle = props.palette.text;
      context.textAlign = "center";
      context.textBaseline = "middle";
      context.font = font(title, 700);
      context.fillText(pick(props, "LEARNING TRACK", "APRENDENDO A PISTA"), width / 2, height - band + title * 0.95);
      context.font = font(line2, 500);
      context.fillText(pick(props, "Drive one complete clean lap", "Dê uma volta completa e limpa"), width / 2, height - line2 * 0.95);
    }
  };
  return canvasView(root, props, draw, observe);
}

let fieldCache: { standings: unknown; cars: CarStanding[] } = { standings: undefined, cars: [] };

function drawField(
  context: CanvasRenderingContext2D,
  props: RendererProps,
  line: Line,
  lengths: Float64Array,
  project: (x: number, z: number) => [number, number],
  carX: number,
  carZ: number,
  markerSize: number,
  badges: BadgeSprites,
): void {
  const standings = props.store.standings;
  if (fieldCache.standings !== standings) fieldCache = { standings, cars: rankedCars(standings) };
  const cars = fieldCache.cars;
  const me = cars.find((car) => car.player);
  const progress = props.store.readId("timing.lapProgress");
  const offset = fractionNear(line, lengths, carX, carZ) - (Number.isFinite(progress) ? progress : 0);
  if (!Number.isFinite(offset)) return;
  // The numbers are read: their size follows the marker, never under the readable size.
  const text = readable(0.85 * markerSize * 1.1);
  const radius = Math.max(5, 0.85 * markerSize, text / 1.1);
  const style = { radius, font: font(text, 700), ratio: (typeof context.getTransform === "function" ? context.getTransform().a : 1) || 1 };
  for (const car of cars) {
    if (car.player || car.out || car.inPit || car.lapFraction === null) continue;
    const at = pointAt(line, lengths, car.lapFraction + offset);
    if (!at) continue;
    const [x, y] = project(at[0], at[1]);
    const fill = me && car.position < me.position ? props.palette.amber : props.palette.blue;
    badges.draw(context, x, y, [...(car.number ?? String(car.position))].slice(0, 3).join(""), fill, style);
  }
}

registerRenderer("trackMap", trackMapView);
