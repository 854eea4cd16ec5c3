// Braking boards on Node: the merge for display of 500 community boards with a 200-board map,
// beside a bare loop over the same community × map pairs; the along-track distance on a
// 5,000-point map (its centre line worked out once per map, as the page keeps its maps),
// beside a bare nearest-point scan of the same centre points. Both look only at the boards or
// points within reach in x, found by a binary search. Goal: each within 2 × its anchor.
// The load average is printed before and after.
import { loadavg } from "node:os";

import { afterAll, bench, describe } from "vitest";

import { alongTrackM, mergeForDisplay } from "../src/boards/geometry";
import type { CommunityBoard } from "../src/boards/records";
import type { MapBoard, TrackMap } from "../src/trackmap/map";

const printLoad = (when: string) =>
  console.log(
    `load average ${when}: ${loadavg()
      .map((value) => value.toFixed(2))
      .join(" ")}`,
  );
printLoad("before");
afterAll(() => printLoad("after"));

// A 5,000-point loop of about 7 km, 12 m wide; 200 estimated boards in 40 corners.
const kPoints = 5_000;
const left: [number, number][] = [];
const right: [number, number][] = [];
for (let at = 0; at < kPoints; ++at) {
  const a = (at / kPoints) * Math.PI * 2;
  const r = 1100 + 80 * Math.sin(a * 7);
  left.push([(r + 6) * Math.cos(a), (r + 6) * Math.sin(a)]);
  right.push([(r - 6) * Math.cos(a), (r - 6) * Math.sin(a)]);
}
const boards: MapBoard[] = Array.from({ length: 200 }, (_, at) => {
  const p = left[Math.floor((at * kPoints) / 200)] as [number, number];
  return {
    n: [150, 100, 50, 200, 250][at % 5] as number,
    feet: false,
    x: p[0],
    z: p[1],
    left: true,
    source: "estimated",
    corner: `c${Math.floor(at / 5)}`,
    entryM: at * 35,
    reference: "",
  };
});
const map: TrackMap = {
  id: "t",
  key: "gt7:bench",
  name: "Bench",
  layout: "",
  quality: "",
  closed: true,
  left,
  right,
  walls: [],
  runoff: [],
  labels: [],
  boards,
  marks: [],
  markSize: 1.5,
  surfaceLaps: 0,
};
const community: CommunityBoard[] = Array.from({ length: 500 }, (_, at) => {
  const p = right[Math.floor((at * kPoints) / 500)] as [number, number];
  return { trackKey: "gt7:bench", n: 100, x: p[0] + 3, z: p[1] - 2, left: false, feet: false, count: 1 + (at % 4) };
});
const centreX = new Float64Array(kPoints);
const centreZ = new Float64Array(kPoints);
for (let at = 0; at < kPoints; ++at) {
  centreX[at] = ((left[at] as [number, number])[0] + (right[at] as [number, number])[0]) / 2;
  centreZ[at] = ((left[at] as [number, number])[1] + (right[at] as [number, number])[1]) / 2;
}
const probes = Array.from({ length: 64 }, (_, at) => left[(at * 331) % kPoints] as [number, number]);

let sink = 0;
afterAll(() => console.log(`checksum ${sink}`));
alongTrackM(map, 0, 0);

describe("merge for display, 500 community boards and a 200-board map", () => {
  bench("mergeForDisplay", () => {
    sink += mergeForDisplay(map, community, []).length;
  });
  bench("anchor: the nearest of 200 map boards for each of 500 community boards", () => {
    let kept = 0;
    for (const board of community) {
      let best = -1;
      let bestSq = 160 * 160;
      for (let at = 0; at < boards.length; ++at) {
        const other = boards[at] as MapBoard;
        const dx = other.x - board.x;
        const dz = other.z - board.z;
        const sq = dx * dx + dz * dz;
        if (sq <= bestSq) {
          bestSq = sq;
          best = at;
        }
      }
      if (best >= 0) kept++;
    }
    sink += kept;
  });
});

describe("along-track distance on a 5,000-point map, 64 points", () => {
  bench("alongTrackM", () => {
    for (const [x, z] of probes) sink += alongTrackM(map, x, z) ?? 0;
  });
  bench("anchor: a bare nearest-point scan of the 5,000 centre points", () => {
    for (const [x, z] of probes) {
      let best = -1;
      let bestSq = 60 * 60;
      for (let at = 0; at < kPoints; ++at) {
        const dx = (centreX[at] as number) - x;
        const dz = (centreZ[at] as number) - z;
        const sq = dx * dx + dz * dz;
        if (sq <= bestSq) {
          bestSq = sq;
          best = at;
        }
      }
      sink += best;
    }
  });
});
