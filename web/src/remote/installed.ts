// The window's remote store once its chunk has arrived, for the parts of the first script (the
// top bar's link pill, the message toast) that must not carry the chunk themselves.
import { signal } from "@preact/signals";

import type { RemoteStore } from "./store";
import type { LibrarySyncStore } from "./sync/store";

export const installedRemote = signal<RemoteStore | null>(null);

// The window's library sync, installed with the remote store.
export const installedSync = signal<LibrarySyncStore | null>(null);
