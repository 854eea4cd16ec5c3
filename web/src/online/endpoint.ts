// The endpoint rule: the relative "/api/online", or an absolute https address (http only for
// the three loopback names) without user, password, query or fragment; a trailing "/" goes.
// Anything else is null, which fails every call with `invalidURL` before any request.
export const kRelativeEndpoint = "/api/online";

const kLoopbackHosts = new Set(["localhost", "127.0.0.1", "[::1]"]);

export function resolveEndpoint(raw: string): string | null {
  // Blanks and control characters the address parser would quietly drop.
  if (raw === "" || [...raw].some((char) => char.trim() === "" || char.charCodeAt(0) < 0x20 || char.charCodeAt(0) === 0x7f)) return null;
  const trimmed = raw.endsWith("/") ? raw.slice(0, -1) : raw;
  if (trimmed === kRelativeEndpoint) return kRelativeEndpoint;
  if (raw.includes("?") || raw.includes("#") || raw.includes("\\")) return null;
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    return null;
  }
  if (url.username !== "" || url.password !== "") return null;
  const secure = url.protocol === "https:";
  const loopback = url.protocol === "http:" && kLoopbackHosts.has(url.hostname);
  if (!secure && !loopback) return null;
  const path = url.pathname.endsWith("/") ? url.pathname.slice(0, -1) : url.pathname;
  return `${url.origin}${path}`;
}
