// The proximity radar's rules: the car's heading from its own moves, where the other cars are
// relative to it, how close each side's danger is, and the auto-hide fade.
import type { CarStanding } from "./standings";

const kMoveM = 0.8;
const kJumpM = 50;
const kLevelsM = [4.6, 9.2, 13.8] as const;
export const kRingM = 13.8;
const kSideMinM = 1;
const kSideMaxM = 7;
export const kHoldMs = 1500;

// Owned by one widget: the last stored position and the heading of the last move.
export class HeadingTracker {
  private x = Number.NaN;
  private z = Number.NaN;
  hx = Number.NaN;
  hz = Number.NaN;

  get known(): boolean {
    return Number.isFinite(this.hx);
  }

  update(x: number, z: number): void {
    if (!Number.isFinite(x) || !Number.isFinite(z)) return;
    if (!Number.isFinite(this.x)) {
      this.x = x;
      this.z = z;
      return;
    }
    const dx = x - this.x;
    const dz = z - this.z;
    const moved = Math.hypot(dx, dz);
    if (moved <= kMoveM) return;
    if (moved < kJumpM) {
      this.hx = dx / moved;
      this.hz = dz / moved;
    }
    this.x = x;
    this.z = z;
  }
}

export interface RadarCar {
  car: CarStanding;
  ahead: number; // metres along the heading (or along the track)
  right: number | null; // metres across it, positive to the right; null when known by lap only
  level: number;
}

export interface RadarPicture {
  cars: RadarCar[];
  left: number;
  right: number;
}

// Danger of a car beside the player's line: 3 within 4.6 m ahead or behind, down to 0.
export function dangerLevel(ahead: number, right: number | null): number {
  if (right === null) return 0;
  const side = Math.abs(right);
  if (side < kSideMinM || side > kSideMaxM) return 0;
  const along = Math.abs(ahead);
  if (along < kLevelsM[0]) return 3;
  if (along < kLevelsM[1]) return 2;
  if (along < kLevelsM[2]) return 1;
  return 0;
}

export interface RadarInput {
  x: number;
  z: number;
  heading: HeadingTracker;
  lapFraction: number; // the player's, else `timing.lapProgress`
  trackLength: number; // metres, NaN when unknown
  range: number;
  leftRight: number; // `race.carLeftRight`
}

// World x lies to the right of z as the games write positions: with the heading (hx, hz), a
// car at (dx, dz) is dx·hz − dz·hx metres to the right.
export function radarPicture(cars: readonly CarStanding[], input: RadarInput): RadarPicture {
  const out: RadarCar[] = [];
  const { heading, range } = input;
  for (const car of cars) {
    if (car.player || car.out || car.inPit) continue;
    if (car.x !== null && car.z !== null && Number.isFinite(input.x) && Number.isFinite(input.z)) {
      if (!heading.known) continue;
      const dx = car.x - input.x;
      const dz = car.z - input.z;
      const ahead = dx * heading.hx + dz * heading.hz;
      const right = dx * heading.hz - dz * heading.hx;
      if (Math.abs(ahead) > range || Math.abs(right) > range) continue;
      out.push({ car, ahead, right, level: dangerLevel(ahead, right) });
    } else if (car.lapFraction !== null && Number.isFinite(input.lapFraction) && input.trackLength > 0) {
      let along = (car.lapFraction - input.lapFraction) * input.trackLength;
      const half = input.trackLength / 2;
      along = ((((along + half) % input.trackLength) + input.trackLength) % input.trackLength) - half;
      if (Math.abs(along) > range) continue;
      out.push({ car, ahead: along, right: null, level: 0 });
    }
  }
  let left = 0;
  let right = 0;
  for (const entry of out) {
    if (entry.level === 0 || entry.right === null) continue;
    if (entry.right > 0) right = Math.max(right, entry.level);
    else left = Math.max(left, entry.level);
  }
  const lr = Math.round(input.leftRight);
  if (lr === 2 || lr === 4 || lr === 5) left = 3;
  if (lr === 3 || lr === 4 || lr === 6) right = 3;
  return { cars: out, left, right };
}

export const kLevelColours = ["200,200,200", "255,204,0", "255,138,0", "255,59,48"] as const;

// `autoHide`: shown while anything is near and for 1.5 s after, easing 20 % a tick.
export class RadarFade {
  opacity = 0;
  private lastSeen = Number.NEGATIVE_INFINITY;

  step(now: number, busy: boolean): number {
    if (busy) this.lastSeen = now;
    const target = now - this.lastSeen <= kHoldMs ? 1 : 0;
    this.opacity += (target - this.opacity) * 0.2;
    if (Math.abs(target - this.opacity) < 1e-3) this.opacity = target;
    return this.opacity;
  }
}
