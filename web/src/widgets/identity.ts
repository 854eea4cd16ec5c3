// Texts of the car identity and weather widgets.

// The car name without a leading four-digit year and without the maker's name in front,
// each only when something is left.
export function modelName(carName: string, maker: string): string {
  let model = carName.trim();
  const year = /^\d{4}(?!\d)[\s_-]*/.exec(model);
  if (year && model.length > year[0].length) model = model.slice(year[0].length);
  const brand = maker.trim();
  if (brand !== "" && model.toLowerCase().startsWith(brand.toLowerCase())) {
    const rest = model.slice(brand.length).replace(/^[\s_-]+/, "");
    if (rest !== "") model = rest;
  }
  return model;
}

export interface WeatherRow {
  channel: string;
  en: string;
  pt: string;
}

export const kWeatherRows: readonly WeatherRow[] = [
  { channel: "weather.rain", en: "Rain now", pt: "Chuva agora" },
  { channel: "weather.rainIn10", en: "In 10 min", pt: "Em 10 min" },
  { channel: "weather.rainIn30", en: "In 30 min", pt: "Em 30 min" },
  { channel: "weather.trackWetness", en: "Track wet", pt: "Pista molhada" },
];

// The bar of a percentage: its width and its colour from dry blue-grey to deep blue.
export function weatherBar(value: number): { width: number; colour: string } {
  const v = Number.isFinite(value) ? value : 0;
  const t = Math.min(1, Math.max(0, v / 100));
  const round = (n: number) => Math.round(n * 10) / 10;
  return { width: Math.min(100, Math.max(2, v)), colour: `hsl(${round(210 - 20 * t)} ${round(55 + 35 * t)}% ${round(68 - 30 * t)}%)` };
}
