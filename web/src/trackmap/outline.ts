// The road of a track map as SVG path text: one closed quadrilateral per segment.
import type { Projection } from "./context";
import type { TrackMap } from "./map";

export function roadOutlinePath(map: Pick<TrackMap, "left" | "right" | "closed">, project: Projection): string {
  const n = map.left.length;
  if (n < 2 || map.right.length !== n) return "";
  const at = (line: TrackMap["left"], i: number) => {
    const p = line[i] as readonly [number, number];
    const [x, y] = project(p[0], p[1]);
    return `${x.toFixed(1)} ${y.toFixed(1)}`;
  };
  const segments = map.closed ? n : n - 1;
  const parts: string[] = [];
  for (let i = 0; i < segments; ++i) {
    const j = (i + 1) % n;
    parts.push(`M${at(map.left, i)}L${at(map.left, j)}L${at(map.right, j)}L${at(map.right, i)}Z`);
  }
  return parts.join("");
}
