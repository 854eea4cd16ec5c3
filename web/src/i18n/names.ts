// Display names of what the back end sends as names: its placeholders for an unknown car or
// track read as the user's language, an empty name as a dash.
import type { Language } from "../settings/defaults";

export interface Pair {
  en: string;
  pt: string;
}

// The Portuguese member for "pt-BR", else the English one; a pair is {en, pt} or [en, pt].
export function pick(pair: Pair | readonly [string, string], lang: Language): string {
  if (Array.isArray(pair)) return lang === "pt-BR" ? pair[1] : pair[0];
  const named = pair as Pair;
  return lang === "pt-BR" ? named.pt : named.en;
}

const kUnknownTrack: Pair = { en: "Unknown track", pt: "Pista não identificada" };
const kUnknownCar: Pair = { en: "Unknown car", pt: "Carro não identificado" };
const kUnknownCarPattern = /^Unknown Car(?: — ID (\d+))?$/;

export function trackDisplayName(name: string, lang: Language): string {
  if (name === "") return "—";
  return name === "Unknown Track" ? pick(kUnknownTrack, lang) : name;
}

export function carDisplayName(name: string, lang: Language): string {
  if (name === "") return "—";
  const match = kUnknownCarPattern.exec(name);
  if (!match) return name;
  const label = pick(kUnknownCar, lang);
  return match[1] === undefined ? label : `${label} (ID ${match[1]})`;
}
