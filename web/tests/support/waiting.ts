// Waiting helpers of the browser probes.
import { createServer, type AddressInfo } from "node:net";

export const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

// Polls `probe` every 20 ms until it answers something, for at most `ms`.
export async function until<T>(what: string, probe: () => Promise<T | undefined>, ms = 10_000): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value !== undefined) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// A loopback port where nothing listens (for a moment).
export async function freePort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  await new Promise((done) => server.close(done));
  return port;
}
