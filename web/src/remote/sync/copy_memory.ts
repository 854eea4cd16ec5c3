// The fingerprints of the sessions copied last, per page: source id ":" session id → the
// fingerprint. At most 1,000 entries, the oldest dropped first; an entry written again becomes
// the newest. Lives as long as the page.
import type { Fingerprint } from "./items";

export const kCopyMemoryLimit = 1000;

export class CopyMemory {
  private readonly entries = new Map<string, Fingerprint>();

  constructor(private readonly limit = kCopyMemoryLimit) {}

  static key(sourceId: string, sessionId: string): string {
    return `${sourceId}:${sessionId}`;
  }

  get(key: string): Fingerprint | undefined {
    return this.entries.get(key);
  }

  set(key: string, fingerprint: Fingerprint): void {
    this.entries.delete(key);
    this.entries.set(key, fingerprint);
    while (this.entries.size > this.limit) {
      const oldest = this.entries.keys().next();
      if (oldest.done) break;
      this.entries.delete(oldest.value);
    }
  }

  get size(): number {
    return this.entries.size;
  }

  // Oldest first, as [key, the fingerprint's JSON text].
  toJSON(): [string, string][] {
    return Array.from(this.entries, ([key, fingerprint]) => [key, JSON.stringify(fingerprint)]);
  }

  // A list as `toJSON` writes it; entries of another shape are skipped.
  static from(list: unknown, limit = kCopyMemoryLimit): CopyMemory {
    const memory = new CopyMemory(limit);
    if (!Array.isArray(list)) return memory;
    for (const entry of list) {
      if (!Array.isArray(entry) || typeof entry[0] !== "string" || typeof entry[1] !== "string") continue;
      try {
        const fingerprint: unknown = JSON.parse(entry[1]);
        if (Array.isArray(fingerprint) && fingerprint.every((value) => value === null || typeof value === "string" || typeof value === "number")) memory.set(entry[0], fingerprint);
      } catch {
        // Not a fingerprint's text: skipped.
      }
    }
    return memory;
  }
}
