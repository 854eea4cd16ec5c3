// The sessions page alone while the app follows a driver, for the browser test of the follow
// role (the release page sets the role only once the remote engineer page exists).
import { render } from "preact";

import { followedDriverName, followingDriver } from "../../src/dashboard/document/follow";
import { connectHost } from "../../src/host";
import SessionsPage from "../../src/pages/sessions";

export async function mount(): Promise<void> {
  await connectHost();
  followingDriver.value = true;
  followedDriverName.value = "Bia";
  render(<SessionsPage />, document.body);
}
