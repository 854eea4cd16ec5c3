// Braking boards projected onto a lap and the board a braking point is read against.
import type { MapBoard } from "../trackmap";
import type { PreparedLap } from "./prepare";

export interface LapBoard {
  board: Pick<MapBoard, "n" | "feet" | "source">;
  // Lap distance of the board on this lap (m).
  atM: number;
}

// A board counts on a lap when its nearest path sample is closer than 40 m.
const kProjectSq = 1_600;
// Boards this far before the corner start still belong to it; the nearest within 200 m counts.
const kBoardLeadM = 250;
const kBoardReachM = 200;
const kAtBoardM = 5;

export function projectBoards(lap: PreparedLap, boards: readonly Pick<MapBoard, "n" | "feet" | "source" | "x" | "z">[]): LapBoard[] {
  const { x, z, d } = lap;
  if (!x || !z) return [];
  const out: LapBoard[] = [];
  for (const board of boards) {
    if (!Number.isFinite(board.x) || !Number.isFinite(board.z)) continue;
    let best = Number.POSITIVE_INFINITY;
    let at = -1;
    for (let i = 0; i < d.length; i++) {
      const dx = (x[i] as number) - board.x;
      const dz = (z[i] as number) - board.z;
      const sq = dx * dx + dz * dz;
      if (sq < best) {
        best = sq;
        at = i;
      }
    }
    if (at >= 0 && best < kProjectSq) out.push({ board, atM: d[at] as number });
  }
  return out.sort((p, q) => p.atM - q.atM);
}

// A text key of the board reference and its values.
export interface BoardRef {
  key: "boards.at" | "boards.before" | "boards.after";
  values: { n: string; m?: string };
  source: MapBoard["source"];
}

// `fromM` and `toM`: the corner's range on this lap (m).
export function boardReference(boards: readonly LapBoard[], brakeM: number, fromM: number, toM: number): BoardRef | null {
  if (!Number.isFinite(brakeM)) return null;
  let best: LapBoard | null = null;
  for (const entry of boards) {
    if (entry.atM < fromM - kBoardLeadM || entry.atM > toM) continue;
    if (!best || Math.abs(entry.atM - brakeM) < Math.abs(best.atM - brakeM)) best = entry;
  }
  if (!best) return null;
  const away = Math.abs(best.atM - brakeM);
  if (away > kBoardReachM) return null;
  const n = best.board.feet ? `${best.board.n} ft` : `${best.board.n}`;
  if (away < kAtBoardM) return { key: "boards.at", values: { n }, source: best.board.source };
  // "before": the board lies beyond the brake point, so the driver braked ahead of it.
  return { key: best.atM > brakeM ? "boards.before" : "boards.after", values: { n, m: away.toFixed(0) }, source: best.board.source };
}
