// The setup item catalogue: the label, unit and decimals of every setup key the app shows,
// wherever a setup appears (the calculators, the library, the comparison, "Setup by lap").
import type { Language } from "../settings/defaults";
import { kDash } from "../viewer/time_text";

export interface SetupItemInfo {
  en: string;
  pt: string;
  // "" when the value has no unit.
  unit: string;
  decimals: number;
}

// [key, English, Portuguese, unit, decimals]
const kRows: readonly (readonly [string, string, string, string, number])[] = [
  ["frontWing", "Front wing", "Asa dianteira", "", 0],
  ["rearWing", "Rear wing", "Asa traseira", "", 0],
  ["diffOnThrottle", "Differential on throttle", "Diferencial acelerando", "%", 0],
  ["diffOffThrottle", "Differential off throttle", "Diferencial sem acelerar", "%", 0],
  ["frontCamber", "Front camber", "Cambagem dianteira", "°", 2],
  ["rearCamber", "Rear camber", "Cambagem traseira", "°", 2],
  ["frontToe", "Front toe", "Convergência dianteira", "°", 2],
  ["rearToe", "Rear toe", "Convergência traseira", "°", 2],
  ["frontSuspension", "Front suspension", "Suspensão dianteira", "", 0],
  ["rearSuspension", "Rear suspension", "Suspensão traseira", "", 0],
  ["frontAntiRollBar", "Front anti-roll bar", "Barra estabilizadora dianteira", "", 0],
  ["rearAntiRollBar", "Rear anti-roll bar", "Barra estabilizadora traseira", "", 0],
  ["frontRideHeight", "Front ride height", "Altura dianteira", "", 0],
  ["rearRideHeight", "Rear ride height", "Altura traseira", "", 0],
  ["brakePressure", "Brake pressure", "Pressão de freio", "%", 0],
  ["brakeBias", "Front brake bias", "Balanço de freio (frente)", "%", 0],
  ["engineBraking", "Engine braking", "Freio motor", "%", 0],
  ["tyrePressureFL", "Tyre pressure FL", "Pressão pneu DE", "psi", 1],
  ["tyrePressureFR", "Tyre pressure FR", "Pressão pneu DD", "psi", 1],
  ["tyrePressureRL", "Tyre pressure RL", "Pressão pneu TE", "psi", 1],
  ["tyrePressureRR", "Tyre pressure RR", "Pressão pneu TD", "psi", 1],
  ["tyrePressureFront", "Front tyre pressure", "Pressão pneus dianteiros", "psi", 1],
  ["tyrePressureRear", "Rear tyre pressure", "Pressão pneus traseiros", "psi", 1],
  ["ballast", "Ballast", "Lastro", "", 0],
  ["fuelLoad", "Fuel load", "Combustível", "kg", 1],
  ["fz.tyreFront", "Front tyre pressure", "Pressão pneus dianteiros", "", 1],
  ["fz.tyreRear", "Rear tyre pressure", "Pressão pneus traseiros", "", 1],
  ["fz.camberFront", "Front camber", "Cambagem dianteira", "", 1],
  ["fz.camberRear", "Rear camber", "Cambagem traseira", "", 1],
  ["fz.toeFront", "Front toe", "Convergência dianteira", "", 1],
  ["fz.toeRear", "Rear toe", "Convergência traseira", "", 1],
  ["fz.caster", "Front caster", "Cáster dianteiro", "", 1],
  ["fz.arbFront", "Front anti-roll bar", "Barra estabilizadora dianteira", "", 1],
  ["fz.arbRear", "Rear anti-roll bar", "Barra estabilizadora traseira", "", 1],
  ["fz.springFront", "Front springs", "Molas dianteiras", "", 1],
  ["fz.springRear", "Rear springs", "Molas traseiras", "", 1],
  ["fz.reboundFront", "Front rebound stiffness", "Rigidez de retorno dianteira", "", 1],
  ["fz.reboundRear", "Rear rebound stiffness", "Rigidez de retorno traseira", "", 1],
  ["fz.bumpFront", "Front bump stiffness", "Rigidez de compressão dianteira", "", 1],
  ["fz.bumpRear", "Rear bump stiffness", "Rigidez de compressão traseira", "", 1],
  ["fz.diffAccel", "Differential acceleration", "Diferencial – aceleração", "", 0],
  ["fz.diffDecel", "Differential deceleration", "Diferencial – desaceleração", "", 0],
  ["fz.diffFrontAccel", "Front diff acceleration", "Diferencial dianteiro – aceleração", "", 0],
  ["fz.diffFrontDecel", "Front diff deceleration", "Diferencial dianteiro – desaceleração", "", 0],
  ["fz.diffRearAccel", "Rear diff acceleration", "Diferencial traseiro – aceleração", "", 0],
  ["fz.diffRearDecel", "Rear diff deceleration", "Diferencial traseiro – desaceleração", "", 0],
  ["fz.diffCenter", "Centre balance (to the rear)", "Balanço central (para trás)", "", 0],
  ["fz.brakeBalance", "Brake balance (front)", "Balanço de freio (frente)", "", 0],
  ["fz.brakePressure", "Brake pressure", "Pressão de freio", "", 0],
  ["gt7.springFront", "Front natural frequency", "Frequência natural dianteira", "", 2],
  ["gt7.springRear", "Rear natural frequency", "Frequência natural traseira", "", 2],
  ["gt7.compFront", "Front compression damping", "Amortecimento de compressão dianteiro", "", 0],
  ["gt7.compRear", "Rear compression damping", "Amortecimento de compressão traseiro", "", 0],
  ["gt7.expFront", "Front expansion damping", "Amortecimento de expansão dianteiro", "", 0],
  ["gt7.expRear", "Rear expansion damping", "Amortecimento de expansão traseiro", "", 0],
  ["gt7.arbFront", "Front anti-roll bar", "Barra estabilizadora dianteira", "", 0],
  ["gt7.arbRear", "Rear anti-roll bar", "Barra estabilizadora traseira", "", 0],
  ["gt7.camberFront", "Front camber (negative)", "Cambagem dianteira (negativa)", "", 1],
  ["gt7.camberRear", "Rear camber (negative)", "Cambagem traseira (negativa)", "", 1],
  ["gt7.toeFront", "Front toe", "Convergência dianteira", "", 2],
  ["gt7.toeRear", "Rear toe (+ = toe-in)", "Convergência traseira (+ = para dentro)", "", 2],
  ["gt7.lsdInitial", "LSD initial torque", "LSD – torque inicial", "", 0],
  ["gt7.lsdAccel", "LSD acceleration sensitivity", "LSD – sensibilidade na aceleração", "", 0],
  ["gt7.lsdBraking", "LSD braking sensitivity", "LSD – sensibilidade na frenagem", "", 0],
  ["gt7.lsdFrontInitial", "Front LSD initial torque", "LSD dianteiro – torque inicial", "", 0],
  ["gt7.lsdFrontAccel", "Front LSD acceleration sensitivity", "LSD dianteiro – aceleração", "", 0],
  ["gt7.lsdFrontBraking", "Front LSD braking sensitivity", "LSD dianteiro – frenagem", "", 0],
  ["gt7.torqueRear", "Torque to the rear", "Torque para trás", "", 0],
  ["gt7.brakeBalance", "Brake balance", "Balanço de freio", "", 0],
];

// A key unknown to the table is shown as itself, with 2 decimals and no unit.
const kUnknownDecimals = 2;

export const kSetupItems: ReadonlyMap<string, SetupItemInfo> = new Map(kRows.map(([key, en, pt, unit, decimals]) => [key, { en, pt, unit, decimals }]));

export function setupItem(key: string): SetupItemInfo | undefined {
  return kSetupItems.get(key);
}

export function setupLabel(key: string, language: Language): string {
  const item = kSetupItems.get(key);
  if (!item) return key;
  return language === "pt-BR" ? item.pt : item.en;
}

// "°" and "%" follow the number directly; any other unit after a space.
export function withUnit(number: string, unit: string): string {
  if (unit === "") return number;
  if (unit === "°" || unit === "%") return number + unit;
  return `${number} ${unit}`;
}

// A rounded value with its decimals and unit, "—" when it is no finite number.
export function formatWithDigits(value: number, decimals: number, unit: string): string {
  if (!Number.isFinite(value)) return kDash;
  return withUnit(value.toFixed(decimals), unit);
}

export function formatSetupValue(key: string, value: number): string {
  const item = kSetupItems.get(key);
  return formatWithDigits(value, item ? item.decimals : kUnknownDecimals, item ? item.unit : "");
}
