// The setup calculator's rule sets for GT7, F1 25 and the Forza games: a starting setup from the
// car's weight share, drivetrain and how it feels, each value clamped to its range and rounded
// to the decimals the game shows.

export type Drivetrain = "FR" | "MR" | "RR" | "FF" | "AWD";
export type Balance = "understeer" | "neutral" | "oversteer";
export type Priority = "quali" | "race";
export type TrackKind = "fast" | "mixed" | "tight";
export type CarClass = "road" | "sport" | "race";
export type Surface = "road" | "dirt";

export interface SetupCalcInput {
  frontPct: number;
  drivetrain: Drivetrain;
  balance: Balance;
  priority: Priority;
  track: TrackKind;
  wet: boolean;
  carClass: CarClass;
  surface: Surface;
  springMin: number;
  springMax: number;
}

export const kSetupCalcDefaults: SetupCalcInput = {
  frontPct: 52,
  drivetrain: "FR",
  balance: "neutral",
  priority: "race",
  track: "mixed",
  wet: false,
  carClass: "sport",
  surface: "road",
  springMin: 0,
  springMax: 0,
};

export interface SuggestedItem {
  key: string;
  value: number;
  digits: number;
  // "" when the value has no unit.
  unit: string;
}

// The games with a calculator, by their setup kind.
export type SetupKind = "gt7" | "f1" | "forza" | "fh";

export function setupKind(game: string): SetupKind | null {
  return game === "gt7" || game === "f1" || game === "forza" || game === "fh" ? game : null;
}

const kChoices = {
  drivetrain: ["FR", "MR", "RR", "FF", "AWD"],
  balance: ["understeer", "neutral", "oversteer"],
  priority: ["quali", "race"],
  track: ["fast", "mixed", "tight"],
  carClass: ["road", "sport", "race"],
  surface: ["road", "dirt"],
} as const;

// Any object as calculator input: a field that is missing, of the wrong type or not one of its
// choices takes its default, so no input can make the calculator throw.
export function readSetupCalcInput(value: unknown): SetupCalcInput {
  const raw = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const out = { ...kSetupCalcDefaults };
  const number = (key: "frontPct" | "springMin" | "springMax") => {
    const field = raw[key];
    if (typeof field === "number" && Number.isFinite(field)) out[key] = field;
  };
  number("frontPct");
  number("springMin");
  number("springMax");
  if (typeof raw.wet === "boolean") out.wet = raw.wet;
  for (const key of Object.keys(kChoices) as (keyof typeof kChoices)[]) {
    const field = raw[key];
    if ((kChoices[key] as readonly unknown[]).includes(field)) (out as Record<string, unknown>)[key] = field;
  }
  return out;
}

export function roundTo(value: number, digits: number): number {
  const scale = 10 ** digits;
  return Math.round(value * scale) / scale;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

function item(key: string, value: number, digits: number, unit = "", range?: readonly [number, number]): SuggestedItem {
  return { key, value: roundTo(range ? clamp(value, range[0], range[1]) : value, digits), digits, unit };
}

const balanceSign = (balance: Balance) => (balance === "understeer" ? -1 : balance === "oversteer" ? 1 : 0);
const frontShare = (pct: number) => clamp(Number.isFinite(pct) ? pct : 50, 30, 70) / 100;

function forzaRules(input: SetupCalcInput, horizon: boolean): SuggestedItem[] {
  const dirt = horizon && input.surface === "dirt";
  const c = dirt ? 0.75 : 1;
  const b = balanceSign(input.balance);
  const r = frontShare(input.frontPct);
  const out = [
    item("fz.tyreFront", dirt ? 26 : 28.5, 1, "psi"),
    item("fz.tyreRear", dirt ? 26 : 28, 1, "psi"),
    item("fz.camberFront", dirt ? -0.8 : -1.5, 1, "°"),
    item("fz.camberRear", dirt ? -0.5 : -1, 1, "°"),
    item("fz.toeFront", b < 0 ? -0.1 : 0, 1, "°"),
    item("fz.toeRear", b > 0 ? 0.1 : 0, 1, "°"),
    item("fz.caster", 5.5, 1, "°"),
    item("fz.arbFront", (1 + 64 * r + 6.4 * b) * c, 1, "", [1, 65]),
    item("fz.arbRear", (1 + 64 * (1 - r) - 6.4 * b) * c, 1, "", [1, 65]),
  ];
  const { springMin: low, springMax: high } = input;
  if (Number.isFinite(low) && Number.isFinite(high) && high > low && low >= 0) {
    const spring = (x: number) => low + (high - low) * clamp(x * c, 0, 1);
    out.push(item("fz.springFront", spring(r + 0.05 * b), 1), item("fz.springRear", spring(1 - r - 0.05 * b), 1));
  }
  const u = 1 + 19 * r * c;
  const d = 1 + 19 * (1 - r) * c;
  out.push(
    item("fz.reboundFront", u, 1, "", [1, 20]),
    item("fz.reboundRear", d, 1, "", [1, 20]),
    item("fz.bumpFront", 0.6 * u, 1, "", [1, 20]),
    item("fz.bumpRear", 0.6 * d, 1, "", [1, 20]),
  );
  const diff = (key: string, value: number) => item(key, value, 0, "%", [0, 100]);
  if (input.drivetrain === "FF") out.push(diff("fz.diffAccel", b < 0 ? 20 : 25), diff("fz.diffDecel", 5));
  else if (input.drivetrain === "AWD")
    out.push(
      diff("fz.diffFrontAccel", 25),
      diff("fz.diffFrontDecel", 5),
      diff("fz.diffRearAccel", 65 - 10 * b),
      diff("fz.diffRearDecel", 20),
      diff("fz.diffCenter", b < 0 ? 75 : b > 0 ? 65 : 70),
    );
  else {
    const accel = (input.priority === "quali" ? 60 : 55) + (b > 0 ? -10 : b < 0 ? 5 : 0);
    out.push(diff("fz.diffAccel", accel), diff("fz.diffDecel", 20));
  }
  out.push(item("fz.brakeBalance", 50, 0, "%"), item("fz.brakePressure", 100, 0, "%"));
  return out;
}

const kGt7Frequency: Record<CarClass, number> = { road: 2, sport: 2.6, race: 3.4 };
const kGt7Camber: Record<CarClass, readonly [number, number]> = { road: [1, 0.8], sport: [1.5, 1.2], race: [2.5, 1.8] };

function gt7Rules(input: SetupCalcInput): SuggestedItem[] {
  const b = balanceSign(input.balance);
  const t = frontShare(input.frontPct);
  const f = kGt7Frequency[input.carClass];
  const road = input.carClass === "road";
  const [camberFront, camberRear] = kGt7Camber[input.carClass];
  const camberLess = input.priority === "race" ? 0.3 : 0;
  const percent = (key: string, value: number) => item(key, value, 0, "%");
  const lsd = (key: string, value: number) => item(key, value, 0, "", [5, 60]);
  const out = [
    item("gt7.springFront", f * (1 + (t - 0.5) * 0.4) * (b < 0 ? 0.95 : 1), 2, "Hz"),
    item("gt7.springRear", f * 1.05 * (1 - (t - 0.5) * 0.4) * (b > 0 ? 0.95 : 1), 2, "Hz"),
    percent("gt7.compFront", road ? 25 : 30),
    percent("gt7.compRear", road ? 25 : 30),
    percent("gt7.expFront", road ? 35 : 40),
    percent("gt7.expRear", road ? 35 : 40),
    item("gt7.arbFront", 1 + 9 * t + b, 0, "", [1, 10]),
    item("gt7.arbRear", 1 + 9 * (1 - t) - b, 0, "", [1, 10]),
    item("gt7.camberFront", camberFront - camberLess, 1, "°", [0, 6]),
    item("gt7.camberRear", camberRear - camberLess, 1, "°", [0, 6]),
    item("gt7.toeFront", b < 0 ? -0.05 : 0, 2, "°"),
    item("gt7.toeRear", b > 0 ? 0.25 : 0.15, 2, "°"),
  ];
  if (input.drivetrain === "AWD")
    out.push(
      lsd("gt7.lsdFrontInitial", 10),
      lsd("gt7.lsdFrontAccel", 15),
      lsd("gt7.lsdFrontBraking", 10),
      lsd("gt7.lsdInitial", 10),
      lsd("gt7.lsdAccel", 30 - 5 * b),
      lsd("gt7.lsdBraking", 15),
      item("gt7.torqueRear", b < 0 ? 75 : b > 0 ? 65 : 70, 0, "%", [50, 90]),
    );
  else if (input.drivetrain === "FF") out.push(lsd("gt7.lsdInitial", 10), lsd("gt7.lsdAccel", 15), lsd("gt7.lsdBraking", 5));
  else out.push(lsd("gt7.lsdInitial", 10), lsd("gt7.lsdAccel", 25 - 5 * b), lsd("gt7.lsdBraking", b < 0 ? 10 : 15));
  out.push(item("gt7.brakeBalance", 0, 0, "", [-5, 5]));
  return out;
}

const kF1Wings: Record<TrackKind, readonly [number, number]> = { fast: [12, 8], mixed: [28, 24], tight: [45, 42] };
const kF1Suspension: Record<TrackKind, readonly [number, number]> = { fast: [32, 10], mixed: [25, 8], tight: [18, 6] };
const kF1AntiRoll: Record<TrackKind, readonly [number, number]> = { fast: [12, 9], mixed: [10, 8], tight: [8, 7] };

function f1Rules(input: SetupCalcInput): SuggestedItem[] {
  const b = balanceSign(input.balance);
  const wet = input.wet;
  const w = wet ? 6 : 0;
  const race = input.priority === "race";
  const [wingFront, wingRear] = kF1Wings[input.track];
  const [suspFront, suspRear] = kF1Suspension[input.track];
  const [arbFront, arbRear] = kF1AntiRoll[input.track];
  const wetLess = (amount: number) => (wet ? amount : 0);
  return [
    item("frontWing", wingFront + w + (b < 0 ? 3 : 0) - (b > 0 ? 2 : 0), 0, "", [0, 50]),
    item("rearWing", wingRear + w + (b > 0 ? 3 : 0), 0, "", [0, 50]),
    item("diffOnThrottle", 50 - wetLess(10) - (b > 0 ? 5 : 0) + (b < 0 ? 5 : 0), 0, "%", [10, 100]),
    item("diffOffThrottle", 55, 0, "%", [10, 100]),
    item("frontCamber", race ? -2.8 : -3, 2, "°", [-3.5, -2.5]),
    item("rearCamber", race ? -1.3 : -1.5, 2, "°", [-2, -1]),
    item("frontToe", 0.05 + (b < 0 ? 0.05 : 0), 2, "°", [0, 0.5]),
    item("rearToe", 0.2 + (b > 0 ? 0.05 : 0), 2, "°", [0.1, 0.5]),
    item("frontSuspension", suspFront - wetLess(5) - (b < 0 ? 3 : 0), 0, "", [1, 41]),
    item("rearSuspension", suspRear - wetLess(2) - (b > 0 ? 2 : 0), 0, "", [1, 41]),
    item("frontAntiRollBar", arbFront - wetLess(2) + (b < 0 ? -2 : b > 0 ? 1 : 0), 0, "", [1, 21]),
    item("rearAntiRollBar", arbRear - wetLess(2) + (b > 0 ? -2 : b < 0 ? 1 : 0), 0, "", [1, 21]),
    item("brakePressure", wet ? 92 : 100, 0, "%", [80, 100]),
    item("brakeBias", wet ? 55 : 56, 0, "%", [50, 70]),
    item("engineBraking", 50, 0, "%", [0, 100]),
    item("tyrePressureFront", race ? 24 : 23.5, 1, "psi", [22.5, 29.5]),
    item("tyrePressureRear", race ? 22 : 21.5, 1, "psi", [20.5, 26.5]),
  ];
}

// The suggested setup of a game kind.
export function suggestSetup(kind: SetupKind, input: SetupCalcInput): SuggestedItem[] {
  switch (kind) {
    case "gt7":
      return gt7Rules(input);
    case "f1":
      return f1Rules(input);
    case "forza":
      return forzaRules(input, false);
    case "fh":
      return forzaRules(input, true);
  }
}
