// The strategy planner on Node: planStrategy on a 2,000-lap race (the largest it plans), 2 per
// lap in a 100 tank (plans of 41, 42 and 43 stints), beside the bare building of as many stint
// records. Reported, no fixed goal; the load average is printed before and after.
import { loadavg } from "node:os";

import { afterAll, bench, describe } from "vitest";

import { kStrategyDefaults, planStrategy } from "../src/strategy/plan";

const printLoad = (when: string) =>
  console.log(
    `load average ${when}: ${loadavg()
      .map((value) => value.toFixed(2))
      .join(" ")}`,
  );
printLoad("before");
afterAll(() => printLoad("after"));

const input = { ...kStrategyDefaults, laps: 2000, lapMs: 90_000, perLap: 2, tank: 100, degradationSeconds: 0.05 };
let sink = 0;
afterAll(() => console.log(`checksum ${sink}`));

describe("planStrategy, 2,000 laps", () => {
  bench("planStrategy", () => {
    sink += planStrategy(input).plans.length;
  });
  bench("anchor: 41 + 42 + 43 bare stint records", () => {
    for (let count = 41; count <= 43; count++) {
      const stints = [];
      for (let at = 0; at < count; at++) stints.push({ laps: at, fromLap: at, toLap: at, fuelAtStart: at, fuelAtEnd: at, add: at, clockStartMs: at, clockEndMs: at });
      sink += stints.length;
    }
  });
});
