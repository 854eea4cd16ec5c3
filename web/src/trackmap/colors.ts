// The map colours, from the page's style variables of the element that draws (the document's
// root without one), each with its fallback.
export interface MapColors {
  road: string;
  edge: string;
  runoff: string;
  wall: string;
  kerbA: string;
  kerbB: string;
  grass: string;
  sand: string;
  dirt: string;
  label: string;
}

export const kMapColorVariables: Readonly<Record<keyof MapColors, readonly [string, string]>> = {
  road: ["--map-road", "#3a3f47"],
  edge: ["--map-edge", "#8b929c"],
  runoff: ["--map-runoff", "#2b323b"],
  wall: ["--map-wall", "#c9564e"],
  kerbA: ["--map-kerb-a", "#d9443b"],
  kerbB: ["--map-kerb-b", "#e8e8e8"],
  grass: ["--map-grass", "#24472d"],
  sand: ["--map-sand", "#85714c"],
  dirt: ["--map-dirt", "#5c4631"],
  label: ["--muted", "#8a8f98"],
};

export type StyleReader = (variable: string) => string;

export function mapColorsFrom(read: StyleReader): MapColors {
  const out = {} as MapColors;
  for (const [name, [variable, fallback]] of Object.entries(kMapColorVariables) as [keyof MapColors, readonly [string, string]][]) {
    let value = "";
    try {
      value = read(variable).trim();
    } catch {
      value = "";
    }
    out[name] = value || fallback;
  }
  return out;
}

export function readMapColors(element?: Element): MapColors {
  const target = element ?? (typeof document === "undefined" ? undefined : document.documentElement);
  if (!target || typeof getComputedStyle !== "function") return mapColorsFrom(() => "");
  const style = getComputedStyle(target);
  return mapColorsFrom((variable) => style.getPropertyValue(variable));
}
