// The toolbar's save status: saving, unsaved, or how long ago this window saved.
export type SaveStatus =
  | { key: "editor.saving" | "editor.unsaved" }
  | { key: "editor.saved"; ago: { key: "time.justNow" } | { key: "time.secondsAgo" | "time.minutesAgo"; n: number } }
  | null;

export function saveStatus(state: { saving: boolean; dirty: boolean; lastSavedAt: number | null }, now: number): SaveStatus {
  if (state.saving) return { key: "editor.saving" };
  if (state.dirty) return { key: "editor.unsaved" };
  if (state.lastSavedAt === null) return null;
  const seconds = Math.max(0, (now - state.lastSavedAt) / 1000);
  if (seconds < 5) return { key: "editor.saved", ago: { key: "time.justNow" } };
  if (seconds < 60) return { key: "editor.saved", ago: { key: "time.secondsAgo", n: Math.floor(seconds) } };
  return { key: "editor.saved", ago: { key: "time.minutesAgo", n: Math.round(seconds / 60) } };
}
