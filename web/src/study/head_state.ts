// The window's shared play head: while a study view is mounted, its seek by lap fraction and its
// current fraction of lap A; both cleared when it unmounts. One per window (module state).
import { signal } from "@preact/signals";

export const headFraction = signal<number | null>(null);
export const headSeek = signal<((fraction: number) => void) | null>(null);
