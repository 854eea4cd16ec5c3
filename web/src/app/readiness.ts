// Whether this window has finished starting (host, settings, document), as a signal for the
// views that wait for it: the splash and the first run.
import { signal } from "@preact/signals";

export const windowReady = signal(false);
