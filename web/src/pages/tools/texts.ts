// The Tools page's own texts: those the message tables hold no key for, in both languages.
import { currentLanguage, fillPlaceholders, type MessageValues } from "../../i18n";

const kEnglish = {
  "tab.calculators": "Calculators & strategy",
  "fuel.lapsTotal": "{n} laps · {v} for the whole race",
  "fuel.stops": "Pit stops: {n}",
  "fuel.start": "(start)",
  "fuel.laps": "Laps",
  "fuel.duration": "Duration",
  "fuel.lapTime": "Average lap time",
  "fuel.perLap": "Fuel per lap",
  "fuel.tank": "Tank size",
  "fuel.margin": "Safety margin (laps)",
  "fuel.raceLength": "Race length",
  "spring.min": "min",
  "spring.max": "max",
  "library.loading": "Analysing…",
  "compare.delta": "B−A",
};

type TextKey = keyof typeof kEnglish;

const kPortuguese: Record<TextKey, string> = {
  "tab.calculators": "Calculadoras e estratégia",
  "fuel.lapsTotal": "{n} voltas · {v} para a corrida inteira",
  "fuel.stops": "Paradas: {n}",
  "fuel.start": "(largada)",
  "fuel.laps": "Voltas",
  "fuel.duration": "Duração",
  "fuel.lapTime": "Tempo médio de volta",
  "fuel.perLap": "Combustível por volta",
  "fuel.tank": "Tamanho do tanque",
  "fuel.margin": "Margem de segurança (voltas)",
  "fuel.raceLength": "Duração da corrida",
  "spring.min": "mín.",
  "spring.max": "máx.",
  "library.loading": "Analisando…",
  "compare.delta": "B−A",
};

export function toolsText(key: TextKey, values?: MessageValues): string {
  const text = currentLanguage() === "pt-BR" ? kPortuguese[key] : kEnglish[key];
  return fillPlaceholders(text, values, () => undefined);
}
