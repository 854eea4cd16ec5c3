// Whether an available version only fixes the current one: both plain major.minor.patch
// (an optional leading "v", blanks around ignored), same major and minor, higher patch.
function parts(version: string): [number, number, number] | undefined {
  const match = /^v?(\d+)\.(\d+)\.(\d+)$/.exec(version.trim());
  if (!match) return undefined;
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

export function isFixVersion(current: string, available: string): boolean {
  const a = parts(current);
  const b = parts(available);
  if (!a || !b) return false;
  return a[0] === b[0] && a[1] === b[1] && b[2] > a[2];
}
