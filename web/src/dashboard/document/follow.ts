// Following another driver's session: set by the remote engineer page. While the driver's
// document is not in the store yet, this window must not write its own over it.
import { signal } from "@preact/signals";

export const followingDriver = signal(false);
export const documentWritesBlocked = signal(false);

// The followed driver's name while following (empty otherwise); the sessions page puts it on the
// files it shares and downloads.
export const followedDriverName = signal("");

// The link to the followed driver while following (`connecting`, `connected` or `reconnecting`;
// empty otherwise): the setup views start afresh when it changes.
export const followedLinkState = signal("");
