// Dense lines thinned to the points that change what a pixel column shows.
import { describe, expect, it } from "vitest";

import { ColumnPath } from "../../src/widgets/column_path";

type Op = ["M" | "L", number, number];

function thinned(points: ([number, number] | null)[], scale = 1): Op[] {
  const ops: Op[] = [];
  const path = new ColumnPath();
  path.begin({ moveTo: (x, y) => ops.push(["M", x, y]), lineTo: (x, y) => ops.push(["L", x, y]) }, scale);
  for (const point of points) {
    if (point) path.point(point[0], point[1]);
    else path.gap();
  }
  path.finish();
  return ops;
}

describe("column path", () => {
  it.each([
    {
      name: "a smooth line keeps one point per column, its last, after the start",
      points: [
        [0, 10],
        [0.3, 10.1],
        [0.6, 10.2],
        [1.2, 10.3],
        [1.5, 10.4],
        [2.1, 10.5],
      ],
      scale: 1,
      ops: [
        ["M", 0, 10],
        ["L", 0.6, 10.2],
        ["L", 1.5, 10.4],
        ["L", 2.1, 10.5],
      ],
    },
    {
      name: "a spike inside a column keeps its first, extremes in order and last",
      points: [
        [0, 10],
        [1.1, 10],
        [1.3, 30],
        [1.5, 2],
        [1.8, 11],
        [2.2, 11],
      ],
      scale: 1,
      ops: [
        ["M", 0, 10],
        ["L", 1.1, 10],
        ["L", 1.3, 30],
        ["L", 1.5, 2],
        ["L", 1.8, 11],
        ["L", 2.2, 11],
      ],
    },
    {
      name: "device pixels: at scale 2 a column is half a unit wide",
      points: [
        [0, 10],
        [0.3, 10.1],
        [0.6, 10.2],
        [0.9, 10.3],
      ],
      scale: 2,
      ops: [
        ["M", 0, 10],
        ["L", 0.3, 10.1],
        ["L", 0.9, 10.3],
      ],
    },
    {
      name: "a gap lifts the pen and the next point starts a new stretch",
      points: [[0, 10], [0.5, 11], null, [3, 20], [3.5, 20.2]],
      scale: 1,
      ops: [
        ["M", 0, 10],
        ["L", 0.5, 11],
        ["M", 3, 20],
        ["L", 3.5, 20.2],
      ],
    },
    {
      name: "sparse points, more than a column apart, are all kept",
      points: [
        [0, 1],
        [2, 5],
        [4, 1],
        [6, 5],
      ],
      scale: 1,
      ops: [
        ["M", 0, 1],
        ["L", 2, 5],
        ["L", 4, 1],
        ["L", 6, 5],
      ],
    },
  ] as { name: string; points: ([number, number] | null)[]; scale: number; ops: Op[] }[])("$name", ({ points, scale, ops }) => {
    expect(thinned(points, scale)).toEqual(ops);
  });

  it("ten seconds of samples across a 200 px graph become about one vertex a column", () => {
    const points = Array.from({ length: 600 }, (_, at): [number, number] => [(at / 599) * 200, 100 + 40 * Math.sin(at / 30)]);
    const ops = thinned(points);
    expect(ops.length).toBeLessThanOrEqual(202);
    expect(ops[0]).toEqual(["M", 0, 100]);
    expect(ops[ops.length - 1]).toEqual(["L", ...(points[599] as [number, number])]);
    // Every sample stays within a pixel of the line drawn in its place.
    const drawnAt = (x: number) => {
      const next = ops.findIndex((op) => op[1] >= x);
      const [, x1, y1] = ops[next] as Op;
      const [, x0, y0] = ops[Math.max(0, next - 1)] as Op;
      return x1 === x0 ? y1 : y0 + ((y1 - y0) * (x - x0)) / (x1 - x0);
    };
    const worst = Math.max(...points.map(([x, y]) => Math.abs(drawnAt(x) - y)));
    expect(worst).toBeLessThan(1);
  });
});
