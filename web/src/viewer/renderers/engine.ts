// The engine, gear and input renderers: gear, RPM bar, shift lights, pedals and throttle-brake.
import { channelReader } from "../reader";
import type { RendererProps, WidgetView } from "../renderer";
import { rampColour } from "../ramp";
import { resolveColour } from "../themes";
import { kDash } from "../time_text";
import { ledColour, litCount, rpmBarLimits, shiftRange } from "./engine_rules";
import { blinkOn, boolOption, choiceOption, clamp01, colourOption, coloursOption, dimmed, element, fontPx, numberOption, optionalNumber, out, pick, widgetLabel } from "./kit";
import { registerRenderer } from "./registry";
import { readable } from "../readable";

function gearLetter(gear: number, inGear: number): string {
  if (!Number.isFinite(gear)) return kDash;
  const rounded = Math.round(gear);
  if (rounded !== 0) return String(rounded);
  return inGear >= 0.5 ? "R" : "N";
}

const kGearSizes = { large: [0.88, 0.8], compact: [0.8, 0.7], combo: [0.62, 0.6], gearRpm: [0.62, 0.6] } as const;

function gearView(root: HTMLElement, props: RendererProps): WidgetView {
  const variant = choiceOption(props, "variant", ["large", "compact", "combo", "gearRpm"] as const, "large");
  const showSuggested = boolOption(props, "showSuggested", variant !== "compact");
  const suggestedColour = colourOption(props, "suggestedColor", "$amber");
  const flashOnLimiter = boolOption(props, "flashOnLimiter", true);
  const limiterColour = colourOption(props, "limiterColor", "$blue");
  const store = props.store;
  const rpm = channelReader(store, "engine.rpm", props.behaviour.smoothing);
  root.classList.add("r-gear", `r-gear-${variant}`);
  const label = variant === "combo" || variant === "gearRpm" ? out("div", "r-label", root) : undefined;
  if (label) {
    label.set(widgetLabel(props, undefined, { en: "GEAR", pt: "MARCHA" }));
    label.colour(props.style.labelColor);
    label.show(!props.value.hideLabel);
  }
  const line = element("div", "r-gear-line", root);
  const gear = out("span", "r-value r-gear-value", line);
  const [ofHeight, ofWidth] = kGearSizes[variant];
  const size = fontPx(props, ofHeight, ofWidth);
  gear.style("font-size", `${size}px`);
  const suggested = showSuggested ? out("span", "r-gear-suggested", line) : undefined;
  suggested?.colour(suggestedColour);
  suggested?.style("font-size", `${size * 0.35}px`);
  const rpmText = variant === "gearRpm" ? out("div", "r-gear-rpm", root) : undefined;
  rpmText?.style("font-size", `${readable(size * 0.22)}px`);
  rpmText?.colour(props.style.labelColor);
  return {
    draw(now) {
      const current = store.readId("transmission.gear");
      gear.set(gearLetter(current, store.readId("flags.inGear")));
      const limiter = flashOnLimiter && store.readId("flags.revLimitAlert") >= 0.5;
      gear.colour(limiter && blinkOn(now, 90) ? limiterColour : (props.frame.ruleText ?? props.style.valueColor));
      if (suggested) {
        const next = store.readId("transmission.suggestedGear");
        suggested.set(Number.isFinite(next) && Math.round(next) !== Math.round(current) ? `▸ ${gearLetter(next, store.readId("flags.inGear"))}` : "");
      }
      if (rpmText) {
        const value = rpm();
        rpmText.set(Number.isFinite(value) ? `${Math.round(value)} rpm` : kDash);
      }
    },
  };
}

function rpmBarView(root: HTMLElement, props: RendererProps): WidgetView {
  const store = props.store;
  const useAlertRpm = boolOption(props, "useAlertRpm", true);
  const options = {
    useAlertRpm,
    min: numberOption(props, "min", 0),
    max: numberOption(props, "max", 9000, 1000, 20000),
    shiftRpm: optionalNumber(props, "shiftRpm"),
  };
  const segments = Math.round(numberOption(props, "segments", 0, 0, 60));
  const colours = coloursOption(props, "colors", ["$green", "$amber", "$red"], 5);
  const showValue = boolOption(props, "showValue", true);
  const flashAtMax = boolOption(props, "flashAtMax", true);
  const off = dimmed(props.palette.off, props);
  const read = channelReader(store, "engine.rpm", props.behaviour.smoothing);
  const numberFormat = new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 });
  root.classList.add("r-rpm-bar");
  const header = element("div", "r-header", root);
  header.style.setProperty("display", showValue ? "" : "none");
  header.style.setProperty("font-size", `${readable(Math.min(props.height * 0.3, 22))}px`);
  const title = out("span", "r-label", header);
  title.set("RPM");
  title.colour(props.style.labelColor);
  const value = out("span", "r-header-value", header);
  value.colour(props.style.valueColor);
  const track = element("div", "r-track", root);
  track.style.setProperty("background-color", props.palette.track);
  const fill = segments > 1 ? undefined : out("div", "r-fill", track);
  const cells = [] as ReturnType<typeof out>[];
  if (segments > 1) {
    track.classList.add("r-segments");
    for (let at = 0; at < segments; ++at) cells.push(out("div", "r-segment", track));
  }
  // Each segment's colour on the ramp is fixed: worked out once, not on every frame.
  const segmentColours = cells.map((_, at) => rampColour(colours, at / (segments - 1), props.palette.track));
  const marker = out("div", "r-red-marker", track);
  marker.style("background-color", props.palette.red);
  let alertMin = Number.NaN;
  let alertMax = Number.NaN;
  let limits = rpmBarLimits(options, alertMin, alertMax);
  return {
    draw(now) {
      const gameMin = store.readId("engine.alertRpmMin");
      const gameMax = store.readId("engine.alertRpmMax");
      if (!Object.is(gameMin, alertMin) || !Object.is(gameMax, alertMax)) {
        alertMin = gameMin;
        alertMax = gameMax;
        limits = rpmBarLimits(options, alertMin, alertMax);
        const span = limits.max - limits.min || 1;
        marker.style("left", `${(clamp01((limits.redStart - limits.min) / span) * 100).toFixed(2)}%`);
      }
      const rpm = read();
      const span = limits.max - limits.min || 1;
      const fraction = Number.isFinite(rpm) ? clamp01((rpm - limits.min) / span) : 0;
      const flashing = flashAtMax && (rpm >= limits.shift || store.readId("flags.revLimitAlert") >= 0.5) && !blinkOn(now, 80);
      if (fill) {
        fill.fill(fraction);
        fill.colour(flashing ? props.palette.blue : rampColour(colours, fraction, props.palette.track));
      } else {
        const lit = Math.round(fraction * segments);
        cells.forEach((cell, at) => {
          const colour = at < lit ? (flashing ? props.palette.blue : (segmentColours[at] as string)) : off;
          cell.style("background-color", colour);
        });
      }
      if (showValue) value.set(Number.isFinite(rpm) ? numberFormat.format(Math.round(rpm)) : kDash);
    },
  };
}

function shiftLightsView(root: HTMLElement, props: RendererProps): WidgetView {
  const store = props.store;
  const count = Math.round(numberOption(props, "count", 15, 2, 40));
  const auto = choiceOption(props, "mode", ["auto", "manual"] as const, "auto") === "auto";
  const startRpm = numberOption(props, "startRpm", 6000);
  const endRpm = numberOption(props, "endRpm", 7800);
  const zones = coloursOption(props, "colors", ["$green", "$green", "$amber", "$red"], 6);
  const overrides = coloursOption(props, "ledColors", [], 40);
  const flashColour = colourOption(props, "flashColor", "$blue");
  const off = dimmed(colourOption(props, "offColor", "$off"), props);
  const flashAtMax = boolOption(props, "flashAtMax", true);
  const limiterFlash = boolOption(props, "limiterFlash", true);
  const shape = choiceOption(props, "shape", ["pill", "circle", "square"] as const, "pill");
  const read = channelReader(store, "engine.rpm", props.behaviour.smoothing);
  root.classList.add("r-shift-lights");
  const colours = Array.from({ length: count }, (_, at) => ledColour(at, count, zones, overrides));
  const leds = colours.map(() => out("div", `r-shift-led r-lamp-${shape}`, root));
  return {
    draw(now) {
      const range = shiftRange(auto, startRpm, endRpm, store.readId("engine.alertRpmMin"), store.readId("engine.alertRpmMax"));
      const rpm = read();
      const lit = litCount(rpm, range, count);
      const flashing = (flashAtMax && rpm >= range.end) || (limiterFlash && store.readId("flags.revLimitAlert") >= 0.5);
      const flashOn = flashing && blinkOn(now, 80);
      leds.forEach((led, at) => {
        const colour = flashing ? (flashOn ? flashColour : off) : at < lit ? (colours[at] as string) : off;
        led.style("background-color", colour);
        // An unlit lamp keeps a clear glow: the same painted bounds, so no layer rebuild.
        led.style("box-shadow", `0 0 12px ${colour === off ? "transparent" : colour}`);
        led.data("lit", colour === off ? "0" : "1");
      });
    },
  };
}

const kPedals: Readonly<Record<string, { id: string; colour: string; en: string; pt: string }>> = {
  throttle: { id: "inputs.throttle", colour: "$green", en: "THR", pt: "ACE" },
  brake: { id: "inputs.brake", colour: "$red", en: "BRK", pt: "FRE" },
  clutch: { id: "inputs.clutch", colour: "$blue", en: "CLU", pt: "EMB" },
  throttleFiltered: { id: "inputs.throttleFiltered", colour: "#1fa257", en: "THR F", pt: "ACE F" },
  brakeFiltered: { id: "inputs.brakeFiltered", colour: "#c2352c", en: "BRK F", pt: "FRE F" },
};

const kPedalSets = ["clutch,brake,throttle", "brake,throttle", "throttle", "brake", "brakeFiltered,throttleFiltered"] as const;

function pedalsView(root: HTMLElement, props: RendererProps): WidgetView {
  const names = choiceOption(props, "pedals", kPedalSets, "clutch,brake,throttle").split(",");
  const vertical = choiceOption(props, "orientation", ["vertical", "horizontal"] as const, "vertical") === "vertical";
  const showValues = boolOption(props, "showValues", true);
  root.classList.add("r-pedals", vertical ? "r-vertical" : "r-horizontal");
  const bars = names.map((name) => {
    const pedal = kPedals[name] as (typeof kPedals)[string];
    const column = element("div", "r-pedal", root);
    const value = out("div", "r-pedal-value", column);
    value.show(showValues);
    value.colour(props.style.valueColor);
    const track = element("div", "r-track", column);
    track.style.setProperty("background-color", props.palette.track);
    const fill = out("div", "r-fill", track);
    fill.colour(resolveColour(pedal.colour, props.palette));
    const label = out("div", "r-label", column);
    label.set(pick(props, pedal.en, pedal.pt));
    label.colour(props.style.labelColor);
    return { id: pedal.id, value, fill };
  });
  return {
    draw() {
      for (const bar of bars) {
        const raw = props.store.readId(bar.id);
        const percent = Number.isFinite(raw) ? Math.min(100, Math.max(0, raw)) : 0;
        bar.fill.fill(percent / 100);
        if (showValues) bar.value.set(Number.isFinite(raw) ? String(Math.round(raw)) : kDash);
      }
    },
  };
}

function throttleBrakeView(root: HTMLElement, props: RendererProps): WidgetView {
  root.classList.add("r-throttle-brake");
  const track = element("div", "r-track", root);
  track.style.setProperty("background-color", props.palette.track);
  const brake = out("div", "r-tb-brake", track);
  brake.colour(colourOption(props, "brakeColor", "$red"));
  const throttle = out("div", "r-tb-throttle", track);
  throttle.colour(colourOption(props, "throttleColor", "$green"));
  element("div", "r-delta-mid", track).style.setProperty("background-color", props.palette.fg);
  const percent = (id: string) => {
    const raw = props.store.readId(id);
    return Number.isFinite(raw) ? Math.min(100, Math.max(0, raw)) : 0;
  };
  return {
    draw() {
      brake.fill(percent("inputs.brake") / 100);
      throttle.fill(percent("inputs.throttle") / 100);
    },
  };
}

registerRenderer("gear", gearView);
registerRenderer("rpmBar", rpmBarView);
registerRenderer("shiftLights", shiftLightsView);
registerRenderer("pedals", pedalsView);
registerRenderer("throttleBrake", throttleBrakeView);
