// The collector library sync on Node: one forced pass over 1,000 completed sessions (ten pages
// of 100, an export and a copy each) on faked answers, beside a bare loop awaiting the same
// answers in the same order. Goal: the pass within 1.5 × the bare loop. Twice: answers already
// settled (the pass's own work alone), and answers that each arrive as a task of their own, as
// the host link's answers do. The load average is printed before and after.
import { loadavg } from "node:os";

import { afterAll, bench, describe } from "vitest";

import { CopyMemory } from "../src/remote/sync/copy_memory";
import { runPass } from "../src/remote/sync/pass";

const printLoad = (when: string) =>
  console.log(
    `load average ${when}: ${loadavg()
      .map((value) => value.toFixed(2))
      .join(" ")}`,
  );
printLoad("before");
afterAll(() => printLoad("after"));

const source = { id: "collector-1", generation: "g1" };
const pages = Array.from({ length: 10 }, (_, page) => ({
  items: Array.from({ length: 100 }, (_, at) => ({
    id: `s${page * 100 + at}`,
    source: "live",
    laps: 3 + (at % 20),
    status: "closed",
    endedMs: 1_800_000_000_000 + at,
    lastActivityMs: 1_800_000_000_000 + at,
    bestLapMs: 90_000 + at,
    carName: "Car",
    trackName: "Track",
    gameId: "gt7",
    carKey: "car",
    trackKey: "track",
  })),
  total: 1000,
}));
const exported = '{"format":"shared-session"}';
const answer = (method: string, params?: Record<string, unknown>): Promise<unknown> => {
  if (method === "remote_sync_source") return Promise.resolve(source);
  if (method === "query_sessions") return Promise.resolve(pages[Number(params?.offset) / 100]);
  if (method === "export_session") return Promise.resolve(exported);
  return Promise.resolve(null);
};
// The same answers, each settled by a task of its own (a message, as an answer reaches the page).
const channel = new MessageChannel();
const waiting: (() => void)[] = [];
channel.port1.onmessage = () => waiting.shift()?.();
const asTask = (method: string, params?: Record<string, unknown>): Promise<unknown> =>
  new Promise((done) => {
    waiting.push(() => done(answer(method, params)));
    channel.port2.postMessage(0);
  });
afterAll(() => channel.port1.close());
let sink = 0;
afterAll(() => console.log(`checksum ${sink}`));

async function bareLoop(call: (method: string, params?: Record<string, unknown>) => Promise<unknown>): Promise<void> {
  await call("remote_sync_source");
  for (let offset = 0; offset < 1000; offset += 100) {
    const page = (await call("query_sessions", { offset })) as { items: { id: string }[] };
    for (const item of page.items) {
      const json = await call("export_session", { sessionId: item.id, driver: "Ana" });
      await call("copy_synced_session", { sourceId: source.id, generation: source.generation, json });
      sink += 1;
    }
  }
}

const pass = async (call: (method: string, params?: Record<string, unknown>) => Promise<unknown>) => {
  const counts = await runPass({ call, valid: () => true, progress: () => undefined }, source, "Ana", true, new CopyMemory());
  sink += counts.copied;
};

describe("library sync pass, 1,000 sessions, answers already settled", () => {
  bench("forced pass", () => pass(answer));
  bench("anchor: the same answers awaited in a bare loop", () => bareLoop(answer));
});

describe("library sync pass, 1,000 sessions, each answer a task of its own", () => {
  bench("forced pass", () => pass(asTask));
  bench("anchor: the same answers awaited in a bare loop", () => bareLoop(asTask));
});
