// The key the setup views are rebuilt by: while following, "engineer:" + the driver + ":" + the
// link state, so another driver or a dropped and restored link starts them afresh on the new
// data; otherwise the role.
import { followedDriverName, followedLinkState, followingDriver } from "../dashboard/document/follow";

export interface RoleStatus {
  role: string;
  driver?: string;
  state?: string;
}

export function roleKey(status: RoleStatus): string {
  return status.role === "engineer" ? `engineer:${status.driver ?? ""}:${status.state ?? ""}` : status.role;
}

// The window's own role, until the remote engineer page keeps the full status: following a
// driver, or not.
export function currentRoleKey(): string {
  if (!followingDriver.value) return roleKey({ role: "off" });
  return roleKey({ role: "engineer", driver: followedDriverName.value, state: followedLinkState.value });
}
