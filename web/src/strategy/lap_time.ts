// The lap-time text the fuel calculator and the strategy planner take: "1:30.000", "90.5",
// "75,5" (the first comma read as a point).
const kLapTime = /^(?:(\d+):)?(\d+(?:\.\d+)?)$/;

// The time in ms, or null when the text is no lap time (with minutes, 60 seconds or more is none).
export function parseLapTime(text: string): number | null {
  const match = kLapTime.exec(text.trim().replace(",", "."));
  if (!match) return null;
  const seconds = Number(match[2]);
  const minutes = match[1] === undefined ? 0 : Number(match[1]);
  if (match[1] !== undefined && seconds >= 60) return null;
  const ms = (minutes * 60 + seconds) * 1000;
  return Number.isFinite(ms) ? ms : null;
}
