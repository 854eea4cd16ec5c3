// The connection panel's address and port fields.
import { isIpv4 } from "../../settings/hydrate";

// The trimmed address when it is four dot-separated parts of one to three digits, each at most
// 255; else null.
export function ipv4Address(text: string): string | null {
  const trimmed = text.trim();
  return isIpv4(trimmed) ? trimmed : null;
}

// A UDP port the games may send to: a whole number from 1024 to 65535, else null.
export function portValue(text: string): number | null {
  const trimmed = text.trim();
  if (!/^[0-9]{1,5}$/.test(trimmed)) return null;
  const port = Number(trimmed);
  return port >= 1024 && port <= 65535 ? port : null;
}

// What a port field keeps of a typed text: its digits only, at most five.
export function portDigits(text: string): string {
  return text.replace(/[^0-9]/g, "").slice(0, 5);
}

// Whether Connect is allowed for a game other than GT7: a game that types its port needs a
// valid one, Assetto Corsa a valid PC address; Detect game needs neither.
export function connectAllowed(game: string, portText: string, pcIpText: string): boolean {
  const typesPort = game === "f1" || game === "forza" || game === "fh";
  if (typesPort && portValue(portText) === null) return false;
  if (game === "ac" && ipv4Address(pcIpText) === null) return false;
  return true;
}
