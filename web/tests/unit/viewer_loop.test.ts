import { describe, expect, it } from "vitest";

import { DrawLoop } from "../../src/viewer/loop";

// Animation frames at the display's rate, driven by hand.
function frames() {
  let pending: ((time: number) => void) | undefined;
  const source = {
    request(callback: (time: number) => void) {
      pending = callback;
      return 1;
    },
    cancel() {
      pending = undefined;
    },
  };
  const run = (hz: number, seconds: number) => {
    for (let at = 0; at < hz * seconds; ++at) pending?.((at * 1000) / hz);
  };
  return { source, run, pending: () => pending };
}

describe("the drawing loop", () => {
  it.each([
    [30, 60, 60, 30],
    [60, 60, 60, 60],
    [120, 144, 60, 144],
    [0, 60, 60, 60],
  ] as const)("with a cap of %s on a %s Hz display, a %s Hz widget updates %s times a second", (cap, display, rate, expected) => {
    const { source, run } = frames();
    const loop = new DrawLoop(source, () => 0);
    loop.setRate(cap);
    let count = 0;
    loop.register(() => ++count, rate);
    run(display, 1);
    expect(count).toBe(expected);
  });

  it("runs a 10 Hz widget at least 98 ms apart", () => {
    const { source, run } = frames();
    const loop = new DrawLoop(source, () => 0);
    const times: number[] = [];
    loop.register((now) => times.push(now), 10);
    run(60, 2);
    const gaps = times.slice(1).map((time, at) => time - (times[at] as number));
    expect(Math.min(...gaps)).toBeGreaterThanOrEqual(98);
    expect(times.length).toBeGreaterThanOrEqual(15);
  });

  it("reports a throwing callback and runs the others", () => {
    const { source, run } = frames();
    const errors: unknown[] = [];
    const loop = new DrawLoop(
      source,
      () => 0,
      (error) => errors.push(error),
    );
    let ran = 0;
    loop.register(() => {
      throw new Error("broken widget");
    });
    loop.register(() => ++ran);
    run(60, 0.1);
    expect(ran).toBe(6);
    expect(errors).toHaveLength(6);
  });

  it("stops when the last callback unregisters", () => {
    const { source, pending } = frames();
    const loop = new DrawLoop(source, () => 0);
    const stop = loop.register(() => undefined);
    expect(loop.running).toBe(true);
    stop();
    expect(loop.running).toBe(false);
    expect(pending()).toBeUndefined();
  });
});
