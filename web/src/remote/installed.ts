// The window's remote store once its chunk has arrived, for the parts of the first script (the
// top bar's link pill, the message toast) that must not carry the chunk themselves.
import { signal } from "@preact/signals";

import type { RemoteStore } from "./store";

export const installedRemote = signal<RemoteStore | null>(null);
