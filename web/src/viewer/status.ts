// Which status line the viewer shows.
export type StatusKey = "status.waiting" | "status.demo" | "status.replay" | "";

export function statusKey(hasData: boolean, source: unknown): StatusKey {
  if (source === "demo") return "status.demo";
  if (!hasData) return "status.waiting";
  return source === "replay" ? "status.replay" : "";
}
