// The race and delta renderers: lap counter, position, flag, rev alert, delta number and bar.
import { channelById } from "../../registry";
import { channelReader } from "../reader";
import type { RendererProps, WidgetView } from "../renderer";
import { kDash, signedSeconds } from "../time_text";
import { blinkOn, choiceOption, colourOption, element, fontPx, numberOption, Out, out, pick, stackedValue, textOption, widgetLabel, boolOption } from "./kit";
import { registerRenderer } from "./registry";

// "3" or "3/20"; "—" for a lap that is not finite.
export function lapCounterText(lap: number, total: number): string {
  if (!Number.isFinite(lap)) return kDash;
  const shown = Math.max(0, Math.round(lap));
  return Number.isFinite(total) && total > 0 ? `${shown}/${Math.round(total)}` : String(shown);
}

// "P" + the position and "/" + the field size as its unit.
export function positionText(position: number, cars: number): { text: string; unit: string } {
  if (!Number.isFinite(position) || position <= 0) return { text: kDash, unit: "" };
  return { text: `P${Math.round(position)}`, unit: Number.isFinite(cars) && cars > 0 ? `/${Math.round(cars)}` : "" };
}

function labelledValue(root: HTMLElement, props: RendererProps, label: string) {
  return stackedValue(root, props, label, fontPx(props, 0.55, 0.26));
}

function lapCounterView(root: HTMLElement, props: RendererProps): WidgetView {
  const { value } = labelledValue(root, props, widgetLabel(props, undefined, { en: "LAP", pt: "VOLTA" }));
  return {
    draw() {
      value.set(props.value.prefix + lapCounterText(props.store.readId("timing.lapCount"), props.store.readId("timing.totalLaps")) + props.value.suffix);
      value.colour(props.frame.ruleText ?? props.style.valueColor);
    },
  };
}

function positionView(root: HTMLElement, props: RendererProps): WidgetView {
  const { value, unit } = labelledValue(root, props, widgetLabel(props, undefined, { en: "POSITION", pt: "POSIÇÃO" }));
  return {
    draw() {
      const shown = positionText(props.store.readId("race.position"), props.store.readId("race.carCount"));
      value.set(shown.text);
      unit.set(props.value.hideUnit ? "" : shown.unit);
      value.colour(props.frame.ruleText ?? props.style.valueColor);
    },
  };
}

interface FlagLook {
  background: string;
  colour: string;
  en: string;
  pt: string;
}

const kFlags: Readonly<Record<string, FlagLook>> = {
  GREEN: { background: "#1f9d4c", colour: "white", en: "GREEN", pt: "VERDE" },
  YELLOW: { background: "#f2c200", colour: "#111", en: "YELLOW", pt: "AMARELA" },
  DOUBLE_YELLOW: { background: "#f2c200", colour: "#111", en: "DOUBLE YELLOW", pt: "AMARELA DUPLA" },
  BLUE: { background: "#1f6fe0", colour: "white", en: "BLUE FLAG", pt: "BANDEIRA AZUL" },
  WHITE: { background: "#f4f4f4", colour: "#111", en: "WHITE", pt: "BRANCA" },
  CHECKERED: { background: "checkered", colour: "#e33", en: "FINISH", pt: "FIM" },
  RED: { background: "#d32f2f", colour: "white", en: "RED FLAG", pt: "BANDEIRA VERMELHA" },
  SAFETY_CAR: { background: "#f29100", colour: "#111", en: "SAFETY CAR", pt: "SAFETY CAR" },
  BLACK: { background: "#000", colour: "white", en: "BLACK FLAG", pt: "BANDEIRA PRETA" },
};

// The flag's look by its enum label; undefined for NONE and anything unknown.
export function flagLook(label: string | undefined): FlagLook | undefined {
  return label !== undefined && Object.prototype.hasOwnProperty.call(kFlags, label) ? kFlags[label] : undefined;
}

function flagView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = textOption(props, "channel", "session.flag") || "session.flag";
  const labels = channelById(id)?.enumLabels ?? [];
  root.classList.add("r-flag");
  const box = new Out(root);
  const text = out("div", "r-flag-text", root);
  text.style("font-size", `${fontPx(props, 0.4, 0.12)}px`);
  return {
    draw() {
      const raw = props.store.readId(id);
      const look = flagLook(Number.isFinite(raw) ? labels[Math.round(raw)] : undefined);
      if (!look) {
        box.style("background-color", "transparent");
        box.style("background-image", "none");
        text.set(kDash);
        text.colour(props.palette.tick);
        return;
      }
      const checkered = look.background === "checkered";
      box.style("background-color", checkered ? "#f4f4f4" : look.background);
      box.style("background-image", checkered ? "repeating-conic-gradient(#111 0% 25%, #f4f4f4 0% 50%)" : "none");
      box.style("background-size", "48px 48px");
      text.set(pick(props, look.en, look.pt));
      text.colour(look.colour);
    },
  };
}

function revAlertView(root: HTMLElement, props: RendererProps): WidgetView {
  const colour = colourOption(props, "color", "$red");
  root.classList.add("r-rev-alert");
  const box = new Out(root);
  const text = out("div", "r-rev-text", root);
  text.set(textOption(props, "text", "SHIFT"));
  text.style("font-size", `${fontPx(props, 0.6, 0.22)}px`);
  return {
    draw(now) {
      const store = props.store;
      const rpm = store.readId("engine.rpm");
      const active = store.readId("flags.revLimitAlert") >= 0.5 || rpm >= store.readId("engine.alertRpmMax");
      const on = active && blinkOn(now, 100);
      box.style("background-color", on ? colour : "transparent");
      text.colour(on ? "#000" : props.palette.tick);
    },
  };
}

const kDeltaChannels = ["delta.live", "timing.lastVsBest", "timing.sectorDelta", "delta.trend"] as const;

// Seconds from the channel's raw value: ms for the deltas, ms/s for the trend.
function deltaSeconds(raw: number): number {
  return raw / 1000;
}

function decimalsOr(props: RendererProps, fallback: number): number {
  const decimals = props.value.decimals;
  return typeof decimals === "number" && Number.isFinite(decimals) ? decimals : fallback;
}

function deltaNumberView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = choiceOption(props, "channel", kDeltaChannels, "delta.live");
  const faster = colourOption(props, "fasterColor", "$green");
  const slower = colourOption(props, "slowerColor", "$red");
  const decimals = decimalsOr(props, id === "delta.trend" ? 2 : 3);
  const read = channelReader(props.store, id, props.behaviour.smoothing);
  const { value, unit } = stackedValue(root, props, widgetLabel(props, undefined, { en: "DELTA", pt: "DELTA" }), fontPx(props, 0.62, 0.24));
  return {
    draw() {
      const raw = read();
      const seconds = deltaSeconds(raw);
      const text = signedSeconds(seconds, decimals);
      value.set(text === kDash ? kDash : props.value.prefix + text + props.value.suffix);
      unit.set(props.value.hideUnit || id === "delta.trend" ? "" : "s");
      value.colour(!Number.isFinite(seconds) || text.startsWith("±") ? props.style.valueColor : seconds > 0 ? slower : faster);
    },
  };
}

function deltaBarView(root: HTMLElement, props: RendererProps): WidgetView {
  const range = numberOption(props, "range", 1.5, 0.1, 10);
  const faster = colourOption(props, "fasterColor", "$green");
  const slower = colourOption(props, "slowerColor", "$red");
  const showValue = boolOption(props, "showValue", true);
  const decimals = decimalsOr(props, 3);
  const read = channelReader(props.store, "delta.live", props.behaviour.smoothing);
  root.classList.add("r-delta-bar");
  const value = out("div", "r-delta-value", root);
  value.show(showValue);
  value.style("font-size", `${fontPx(props, 0.45, 0.14)}px`);
  const track = element("div", "r-track", root);
  track.style.setProperty("background-color", props.palette.track);
  // Gains fill the left half towards the left, losses the right half towards the right.
  const gain = out("div", "r-delta-fill r-delta-gain", track);
  gain.colour(faster);
  const loss = out("div", "r-delta-fill r-delta-loss", track);
  loss.colour(slower);
  element("div", "r-delta-mid", track).style.setProperty("background-color", props.palette.fg);
  return {
    draw() {
      const delta = read();
      const t = Number.isFinite(delta) ? Math.min(1, Math.max(-1, delta / 1000 / range)) : 0;
      const colour = t > 0 ? slower : faster;
      gain.fill(t < 0 ? -t : 0);
      loss.fill(Math.max(t, 0));
      if (showValue) {
        const text = signedSeconds(delta / 1000, decimals);
        value.set(text);
        value.colour(Number.isFinite(delta) ? colour : props.style.valueColor);
      }
    },
  };
}

registerRenderer("lapCounter", lapCounterView);
registerRenderer("position", positionView);
registerRenderer("flag", flagView);
registerRenderer("revAlert", revAlertView);
registerRenderer("deltaNumber", deltaNumberView);
registerRenderer("deltaBar", deltaBarView);
