// The race and session renderers: timing tower, proximity radar, car identity, rain radar,
// lap table and sector table. Names and numbers from the game are DOM text, never markup.
import { carDisplayName } from "../i18n/names";
import type { RendererProps, WidgetView } from "../viewer/renderer";
import { boolOption, choiceOption, element, numberOption, out, pick } from "../viewer/renderers/kit";
import { registerRenderer } from "../viewer/renderers/registry";
import { convertUnit } from "../viewer/units";
import { kDash, lapTimeText, signedSeconds } from "../viewer/time_text";
import { channelById } from "../registry";
import { roundedRect } from "../trackmap/boards";
import { accNote } from "./acc_note";
import { canvasView, font } from "./canvas";
import { kWeatherRows, modelName, weatherBar } from "./identity";
import { HeadingTracker, kLevelColours, kRingM, radarPicture, RadarFade } from "./radar_rules";
import { sessionView } from "./session";
import { leaderGapText, myGap, rankedCars, signedTime, towerName, towerWindow, type CarStanding, type NameStyle } from "./standings";
import { kTextFloorPx, readable } from "../viewer/readable";

function cell(row: HTMLElement, className: string, text: string): HTMLElement {
  const node = element("span", className, row);
  node.textContent = text;
  return node;
}

function towerView(root: HTMLElement, props: RendererProps): WidgetView {
  const rows = Math.round(numberOption(props, "rows", 10, 3, 40));
  const focus = choiceOption(props, "focus", ["me", "top"] as const, "me");
  const pin = boolOption(props, "pinLeader", true);
  const nameStyle = choiceOption<NameStyle>(props, "nameStyle", ["last", "full", "code"], "last");
  const show = {
    number: boolOption(props, "showNumber", true),
    leaderGap: boolOption(props, "showLeaderGap", true),
    myGap: boolOption(props, "showMyGap", true),
    last: boolOption(props, "showLast", false),
    best: boolOption(props, "showBest", false),
    pit: boolOption(props, "showPit", true),
  };
  const texts = { leader: pick(props, "Leader", "Líder"), lapLetter: pick(props, "L", "V") };
  root.classList.add("r-tower");
  const note = accNote(root, props);
  const body = element("div", "r-tower-rows", root);
  body.style.setProperty("font-size", `${readable(Math.min(22, (props.height / rows) * 0.5, props.width / 22))}px`);
  let drawn: unknown;
  const rebuild = () => {
    body.replaceChildren();
    const cars = rankedCars(props.store.standings);
    if (cars.length === 0) {
      element("div", "r-tower-waiting", body).textContent = pick(props, "Waiting for the standings…", "Aguardando a classificação…");
      return;
    }
    const playerIndex = cars.findIndex((car) => car.player);
    const me = cars[playerIndex];
    for (const index of towerWindow(rows, playerIndex, cars.length, focus, pin)) {
      const row = element("div", "r-tower-row", body);
      if (index === null) {
        row.classList.add("r-tower-separator");
        continue;
      }
      const car = cars[index] as CarStanding;
      row.dataset.position = String(car.position);
      if (car.player) row.classList.add("r-tower-me");
      if (car.out) row.classList.add("r-tower-out");
      cell(row, "r-pos", String(car.position));
      if (show.number) cell(row, "r-num", car.number ?? "");
      cell(row, "r-name", towerName(car.name, nameStyle));
      if (show.leaderGap) cell(row, "r-gap", leaderGapText(car, texts));
      if (show.myGap) {
        const gap = car.player ? null : myGap(car, me);
        const node = cell(row, "r-mygap", car.player ? "" : gap === null ? kDash : signedTime(gap));
        if (gap !== null) node.classList.add(gap < 0 ? "r-ahead" : "r-behind");
      }
      if (show.last) cell(row, "r-last", car.lastLapMs === null ? kDash : lapTimeText(car.lastLapMs));
      if (show.best) cell(row, "r-best", car.bestLapMs === null ? kDash : lapTimeText(car.bestLapMs));
      if (show.pit) cell(row, "r-pit", car.out ? pick(props, "OUT", "FORA") : car.inPit ? "PIT" : "");
    }
  };
  return {
    draw() {
      const hidden = note.update();
      body.style.setProperty("display", hidden ? "none" : "");
      if (hidden || drawn === props.store.standings) return;
      drawn = props.store.standings;
      rebuild();
    },
  };
}

function radarView(root: HTMLElement, props: RendererProps): WidgetView {
  const range = numberOption(props, "range", 25, 10, 80);
  const autoHide = boolOption(props, "autoHide", false) && !props.context.editor;
  const numbers = boolOption(props, "numbers", true);
  const heading = new HeadingTracker();
  const fade = new RadarFade();
  root.classList.add("r-radar");
  const note = accNote(root, props);
  let cars: CarStanding[] = [];
  let seen: unknown;
  const view = canvasView(
    root,
    props,
    (context, width, height, now) => {
      const store = props.store;
      if (seen !== store.standings) {
        seen = store.standings;
        cars = rankedCars(store.standings);
      }
      const x = store.readId("motion.position.x");
      const z = store.readId("motion.position.z");
      heading.update(x, z);
      const me = cars.find((car) => car.player);
      const session = sessionView(store.session);
      const picture = radarPicture(cars, {
        x,
        z,
        heading,
        lapFraction: me?.lapFraction ?? store.readId("timing.lapProgress"),
        trackLength: session.lengthM,
        range,
        leftRight: store.readId("race.carLeftRight"),
      });
      let alpha = 1;
      if (autoHide) {
        alpha = fade.step(now, picture.cars.length > 0 || picture.left > 0 || picture.right > 0);
        if (alpha < 0.02) return;
      }
      context.globalAlpha = alpha;
      const cx = width / 2;
      const cy = height / 2;
      const r = Math.max(1, Math.min(width, height) / 2 - 2);
      const perM = r / range;
      const background = context.createRadialGradient(cx, cy, 0, cx, cy, r);
      background.addColorStop(0, "rgba(20,24,30,0.85)");
      background.addColorStop(1, "rgba(8,10,14,0.6)");
      context.fillStyle = background;
      context.beginPath();
      context.arc(cx, cy, r, 0, Math.PI * 2);
      context.fill();
      context.strokeStyle = props.palette.grid;
      context.lineWidth = 1;
      context.beginPath();
      context.moveTo(cx - r, cy);
      context.lineTo(cx + r, cy);
      context.moveTo(cx, cy - r);
      context.lineTo(cx, cy + r);
      context.moveTo(cx + kRingM * perM, cy);
      context.arc(cx, cy, Math.min(r, kRingM * perM), 0, Math.PI * 2);
      context.stroke();
      for (const [side, level] of [
        [-1, picture.left],
        [1, picture.right],
      ] as const) {
        if (level === 0) continue;
        const half = (0.1 + 0.04 * level) * Math.PI;
        const centre = side > 0 ? 0 : Math.PI;
        context.save();
        context.strokeStyle = `rgba(${kLevelColours[level]},${0.45 + 0.15 * level})`;
        context.shadowColor = `rgb(${kLevelColours[level]})`;
        context.shadowBlur = 12;
        context.lineWidth = Math.max(3, r * 0.08);
        context.beginPath();
        context.arc(cx, cy, r - context.lineWidth / 2, centre - half, centre + half);
        context.stroke();
        context.restore();
      }
      const w = Math.max(5, 2 * perM);
      const h = Math.max(10, 4.6 * perM);
      context.font = font(readable(r * 0.1));
      context.textBaseline = "middle";
      for (const entry of picture.cars) {
        const px = cx + (entry.right ?? 0) * perM;
        const py = cy - entry.ahead * perM;
        context.fillStyle = `rgb(${kLevelColours[entry.level]})`;
        roundedRect(context, px - w / 2, py - h / 2, w, h, Math.min(3, w / 3));
        context.fill();
        if (!numbers) continue;
        const label = entry.car.number ?? String(entry.car.position);
        context.fillStyle = props.palette.fg;
        if (entry.right !== null) {
          context.textAlign = "center";
          context.fillText(label, px, py - h / 2 - 7);
        } else {
          context.textAlign = "left";
          context.fillText(`${label} · ${Math.round(entry.ahead)} m`, px + w / 2 + 4, py);
        }
      }
      context.fillStyle = props.palette.panel;
      context.strokeStyle = props.palette.blue;
      context.lineWidth = 2;
      roundedRect(context, cx - w / 2, cy - h / 2, w, h, Math.min(3, w / 3));
      context.fill();
      context.stroke();
      context.globalAlpha = 1;
    },
    (now) => [
      props.store.readId("motion.position.x"),
      props.store.readId("motion.position.z"),
      props.store.readId("race.carLeftRight"),
      props.store.standings,
      props.store.session,
      autoHide ? now : 0, // fading wants every tick
    ],
  );
  const canvas = root.querySelector("canvas");
  return {
    draw(now) {
      const hidden = note.update();
      canvas?.style.setProperty("display", hidden ? "none" : "");
      if (!hidden) view.draw(now);
    },
  };
}

function identityView(root: HTMLElement, props: RendererProps): WidgetView {
  const showMaker = boolOption(props, "maker", true);
  const showCategory = boolOption(props, "category", true);
  root.classList.add("r-identity");
  const maker = out("div", "r-identity-maker", root);
  const model = out("div", "r-identity-model", root);
  const category = out("div", "r-identity-category", root);
  maker.show(showMaker);
  category.show(showCategory);
  maker.colour(props.style.labelColor);
  category.colour(props.style.labelColor);
  model.colour(props.style.valueColor);
  root.style.setProperty("font-size", `${readable(Math.min(props.height * 0.2, props.width * 0.08))}px`);
  return {
    draw() {
      const store = props.store;
      const lang = props.context.lang.startsWith("pt") ? "pt-BR" : "en";
      const car = store.text("vehicle.carName") ?? "";
      let brand = store.text("vehicle.manufacturer") ?? "";
      let name = car === "" ? "" : modelName(carDisplayName(car, lang), brand);
      let kind = store.text("vehicle.category") || store.text("vehicle.class") || "";
      if (name === "" && props.context.editor) {
        brand = "Porsche";
        name = "911 GT3 R";
        kind = "GT3";
      }
      maker.set(brand);
      model.set(name || kDash);
      category.set(kind);
    },
  };
}

function weatherView(root: HTMLElement, props: RendererProps): WidgetView {
  root.classList.add("r-weather");
  const note = accNote(root, props);
  const list = element("div", "r-weather-rows", root);
  const rows = kWeatherRows.map((row) => {
    const line = element("div", "r-weather-row", list);
    const name = out("span", "r-weather-name", line);
    name.set(pick(props, row.en, row.pt));
    name.colour(props.style.labelColor);
    const value = out("span", "r-weather-value", line);
    value.colour(props.style.valueColor);
    const trackEl = element("div", "r-weather-track", line);
    trackEl.style.setProperty("background-color", props.palette.track);
    return { channel: row.channel, value, bar: out("div", "r-weather-bar", trackEl) };
  });
  list.style.setProperty("font-size", `${readable(Math.min(props.height * 0.1, props.width * 0.06))}px`);
  return {
    draw() {
      const hidden = note.update();
      list.style.setProperty("display", hidden ? "none" : "");
      if (hidden) return;
      for (const row of rows) {
        const value = props.store.readId(row.channel);
        row.value.set(Number.isFinite(value) ? `${Math.round(value)}%` : kDash);
        const bar = weatherBar(value);
        row.bar.style("width", `${bar.width}%`);
        row.bar.style("background-color", bar.colour);
      }
    },
  };
}

// A table's text: its rows and the head share the box's height (a row is the text size over
// 0.7 high), and its columns its width; never under the readable size.
const kRowPerText = 1 / 0.7;
const kHeadRows = 1.6;

export function tableRowsThatFit(height: number, wanted: number): number {
  return Math.max(1, Math.min(wanted, Math.floor(height / (kTextFloorPx * kRowPerText) - kHeadRows)));
}

export function tableTextPx(height: number, width: number, rows: number, columns: number): number {
  return readable(Math.min(height / (rows + kHeadRows) / kRowPerText, width / (columns * 4.6)));
}

function lapTableView(root: HTMLElement, props: RendererProps): WidgetView {
  const maxRows = Math.round(numberOption(props, "maxRows", 8, 1, 30));
  const showFuel = boolOption(props, "showFuel", true);
  const speed = channelById("vehicle.speed");
  root.classList.add("r-table", "r-laps");
  const table = element("table", "r-table-grid", root);
  const head = element("tr", "r-table-head", element("thead", "", table));
  for (const text of [pick(props, "L", "V"), pick(props, "Time", "Tempo"), "Δ", ...(showFuel ? [pick(props, "Fuel", "Comb.")] : []), pick(props, "Top", "Máx.")])
    element("th", "", head).textContent = text;
  const body = element("tbody", "", table);
  // The rows grow with the box; a box too low for `maxRows` rows at the readable size shows
  // the newest rows that fit.
  const rows = tableRowsThatFit(props.height, maxRows);
  table.style.setProperty("font-size", `${tableTextPx(props.height, props.width, rows, 5)}px`);
  let drawn: unknown;
  return {
    draw() {
      if (drawn === props.store.session) return;
      drawn = props.store.session;
      body.replaceChildren();
      const laps = sessionView(props.store.session).laps;
      if (laps.length === 0) {
        const row = element("tr", "", body);
        const only = element("td", "", row);
        only.colSpan = showFuel ? 5 : 4;
        only.textContent = kDash;
        return;
      }
      const valid = laps.filter((lap) => lap.valid && Number.isFinite(lap.timeMs));
      const best = valid.length === 0 ? undefined : valid.reduce((a, b) => (b.timeMs < a.timeMs ? b : a));
      for (const lap of laps.slice(-rows).reverse()) {
        const row = element("tr", "", body);
        if (lap === best) row.classList.add("r-best-row");
        if (!lap.valid) row.classList.add("r-invalid-row");
        element("td", "", row).textContent = String(lap.number);
        element("td", "", row).textContent = `${lapTimeText(lap.timeMs)}${lap.estimated ? "*" : ""}`;
        element("td", "", row).textContent = !best || lap === best ? kDash : signedSeconds((lap.timeMs - best.timeMs) / 1000, 3);
        if (showFuel) element("td", "", row).textContent = lap.fuelUsed === null ? kDash : lap.fuelUsed.toFixed(2);
        element("td", "", row).textContent =
          speed && Number.isFinite(lap.maxSpeed) ? String(Math.round(convertUnit(speed, lap.maxSpeed, props.context.units, "", props.context.game).value)) : kDash;
      }
    },
  };
}

function sectorTableView(root: HTMLElement, props: RendererProps): WidgetView {
  root.classList.add("r-table", "r-sectors");
  const table = element("table", "r-table-grid", root);
  const head = element("tr", "r-table-head", element("thead", "", table));
  for (const text of ["", pick(props, "Last", "Última"), pick(props, "Best", "Melhor"), pick(props, "Ref.", "Ref."), "Δ"]) element("th", "", head).textContent = text;
  const body = element("tbody", "", table);
  table.style.setProperty("font-size", `${tableTextPx(props.height, props.width, 4, 5)}px`);
  const seconds = (ms: number | null | undefined) => (typeof ms === "number" ? (ms / 1000).toFixed(3) : kDash);
  let drawn: unknown;
  return {
    draw() {
      if (drawn === props.store.session) return;
      drawn = props.store.session;
      body.replaceChildren();
      const sectors = sessionView(props.store.session).sectors;
      const count = sectors.boundaries.length > 0 ? sectors.boundaries.length + 1 : 3;
      for (let at = 0; at < count; ++at) {
        const row = element("tr", "", body);
        if (at === sectors.currentIndex) row.classList.add("r-current-row");
        const last = sectors.last[at];
        const reference = sectors.reference[at];
        element("td", "", row).textContent = `S${at + 1}`;
        element("td", "", row).textContent = seconds(last);
        element("td", "", row).textContent = seconds(sectors.best[at]);
        element("td", "", row).textContent = seconds(reference);
        const delta = element("td", "", row);
        if (typeof last === "number" && typeof reference === "number") {
          const d = last - reference;
          delta.textContent = signedSeconds(d / 1000, 3);
          if (d !== 0) delta.classList.add(d > 0 ? "r-slower" : "r-faster");
        } else delta.textContent = kDash;
      }
    },
  };
}

registerRenderer("tower", towerView);
registerRenderer("radar", radarView);
registerRenderer("carIdentity", identityView);
registerRenderer("weatherRadar", weatherView);
registerRenderer("lapTable", lapTableView);
registerRenderer("sectorTable", sectorTableView);
