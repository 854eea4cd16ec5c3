// The run counts of the property tests: VARNELL_FC_RUNS runs (20,000 by default) from the seed
// VARNELL_FC_SEED, in chunks of their own seed, so a long campaign never holds the test worker
// for minutes without a word to the runner.
export const kRuns = Number(process.env.VARNELL_FC_RUNS ?? 20_000);

// Added to every property's own seed, so campaigns run side by side cover different inputs.
const kSeedOffset = Number(process.env.VARNELL_FC_SEED ?? 0) || 0;

const kChunk = 5_000;

// A property whose run costs milliseconds takes smaller chunks, so that one chunk stays well
// inside the runner's time-out on a slow machine.
export function chunks(runs: number, seed: number, size = kChunk) {
  return Array.from({ length: Math.ceil(runs / size) }, (_, at) => ({
    at,
    options: { numRuns: Math.min(size, runs - at * size), seed: seed + kSeedOffset + at },
  }));
}

// A turn of the event loop: vitest's worker answers its runner only between macrotasks, and a
// file of synchronous chunks longer than its RPC time-out (60 s) otherwise ends in an error.
export function yieldToRunner(): Promise<void> {
  return new Promise((done) => setTimeout(done, 0));
}
