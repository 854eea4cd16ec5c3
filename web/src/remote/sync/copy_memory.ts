// The fingerprints of the sessions copied last, per page: source id ":" session id → the
// fingerprint. At most 1,000 entries, the oldest dropped first; an entry written again becomes
// the newest. Lives as long as the page.
export const kCopyMemoryLimit = 1000;

export class CopyMemory {
  private readonly entries = new Map<string, string>();

  constructor(private readonly limit = kCopyMemoryLimit) {}

  static key(sourceId: string, sessionId: string): string {
    return `${sourceId}:${sessionId}`;
  }

  get(key: string): string | undefined {
    return this.entries.get(key);
  }

  set(key: string, fingerprint: string): void {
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

  // Oldest first, as [key, fingerprint].
  toJSON(): [string, string][] {
    return [...this.entries];
  }

  static from(list: unknown, limit = kCopyMemoryLimit): CopyMemory {
    const memory = new CopyMemory(limit);
    if (Array.isArray(list)) for (const entry of list) if (Array.isArray(entry) && typeof entry[0] === "string" && typeof entry[1] === "string") memory.set(entry[0], entry[1]);
    return memory;
  }
}
