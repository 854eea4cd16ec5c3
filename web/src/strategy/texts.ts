// The planner's own texts: those the message tables hold no key for, in both languages.
import { currentLanguage, fillPlaceholders, type MessageValues } from "../i18n";

const kEnglish = {
  none: "None (fill in by hand)",
  laps: "laps",
  baselineLine: "Available baseline: {pace} eligible pace laps and {fuel} fuel samples. Each average needs at least 3 samples; inputs stay editable.",
  perLap: "Fuel per lap ({unit})",
  tank: "Tank capacity ({unit})",
  raceLength: "Race length",
  raceLaps: "Race laps",
  duration: "Duration (min)",
  plan: "Plan · stops: {n}",
  summary: "{laps} laps · pit loss {pit} · degradation {degradation} · finish reserve {fuel}",
  stopsN: "Stops: {n}",
  stint: "Stint",
  lapsColumn: "Laps",
  added: "Added fuel",
  endFuel: "Fuel at end",
  clock: "Race clock",
  action: "Action",
};

type PlannerTextKey = keyof typeof kEnglish;

const kPortuguese: Record<PlannerTextKey, string> = {
  none: "Nenhuma (preencher à mão)",
  laps: "voltas",
  baselineLine: "Base disponível: {pace} voltas de ritmo elegíveis e {fuel} amostras de combustível. Cada média precisa de pelo menos 3 amostras; os campos continuam editáveis.",
  perLap: "Combustível por volta ({unit})",
  tank: "Capacidade do tanque ({unit})",
  raceLength: "Duração da corrida",
  raceLaps: "Voltas da corrida",
  duration: "Duração (min)",
  plan: "Plano · paradas: {n}",
  summary: "{laps} voltas · perda nos boxes {pit} · degradação {degradation} · reserva na chegada {fuel}",
  stopsN: "Paradas: {n}",
  stint: "Stint",
  lapsColumn: "Voltas",
  added: "Combustível somado",
  endFuel: "Combustível no fim",
  clock: "Relógio da corrida",
  action: "Ação",
};

export function plannerText(key: PlannerTextKey, values?: MessageValues): string {
  const text = currentLanguage() === "pt-BR" ? kPortuguese[key] : kEnglish[key];
  return fillPlaceholders(text, values, () => undefined);
}
