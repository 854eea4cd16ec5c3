// The session setup panel alone, as the session analysis block shows it, for the browser test of
// its association and of the follow role it is rebuilt by (the release page sets the role only
// once the remote engineer page exists).
import { render } from "preact";

import { followedDriverName, followedLinkState, followingDriver } from "../../src/dashboard/document/follow";
import { connectHost } from "../../src/host";
import { SessionSetupPanel } from "../../src/setups/session_panel";

export async function mount(sessionId: string): Promise<void> {
  await connectHost();
  render(<SessionSetupPanel sessionId={sessionId} />, document.body);
}

export function follow(driver: string, state: string): void {
  followingDriver.value = true;
  followedDriverName.value = driver;
  followedLinkState.value = state;
}
