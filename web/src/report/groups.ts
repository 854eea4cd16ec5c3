// Findings gathered by braking zone and put in the report's two orders.
import type { Finding } from "./types";

export type GroupOrder = "lap" | "gain";

export interface FindingGroup {
  zone: number | null;
  gainMs: number | null;
  items: Finding[];
}

const gainOf = (g: FindingGroup) => g.gainMs ?? 0;

// A zone-less finding is a group of its own; findings of one zone share a group whose gain is
// the largest of theirs. "gain": every group by gain, largest first; "lap": the zone-less
// groups by gain, then the zones in track order. Ties keep the answer's order.
export function groupFindings(findings: readonly Finding[], order: GroupOrder): FindingGroup[] {
  const groups: FindingGroup[] = [];
  const byZone = new Map<number, FindingGroup>();
  for (const finding of findings) {
    if (finding.zone === null) {
      groups.push({ zone: null, gainMs: finding.gainMs, items: [finding] });
      continue;
    }
    const group = byZone.get(finding.zone);
    if (!group) {
      const fresh: FindingGroup = { zone: finding.zone, gainMs: finding.gainMs, items: [finding] };
      byZone.set(finding.zone, fresh);
      groups.push(fresh);
    } else {
      group.items.push(finding);
      if (finding.gainMs !== null) group.gainMs = Math.max(gainOf(group), finding.gainMs);
    }
  }
  const byGain = (a: FindingGroup, b: FindingGroup) => gainOf(b) - gainOf(a);
  if (order === "gain") return groups.sort(byGain);
  const zoneLess = groups.filter((g) => g.zone === null).sort(byGain);
  const zoned = groups.filter((g) => g.zone !== null).sort((a, b) => (a.zone as number) - (b.zone as number));
  return [...zoneLess, ...zoned];
}
