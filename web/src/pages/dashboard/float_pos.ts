// Dragged control positions, kept in the settings' `floatPos` as fractions of the page.
export interface FloatPos {
  x: number;
  y: number;
}

// The fraction that keeps an element of `size` inside a page of `page` pixels.
export function clampFraction(value: number, size: number, page: number): number {
  if (!Number.isFinite(value) || page <= 0) return 0;
  const most = Math.max(0, (page - size) / page);
  return Math.min(most, Math.max(0, value));
}

export function readFloatPos(all: Readonly<Record<string, FloatPos>>, key: string): FloatPos | undefined {
  const own = Object.prototype.hasOwnProperty.call(all, key) ? all[key] : undefined;
  return own && Number.isFinite(own.x) && Number.isFinite(own.y) ? own : undefined;
}

export function withFloatPos(all: Readonly<Record<string, FloatPos>>, key: string, pos: FloatPos | undefined): Record<string, FloatPos> {
  const next = { ...all };
  if (pos) next[key] = pos;
  else delete next[key];
  return next;
}
