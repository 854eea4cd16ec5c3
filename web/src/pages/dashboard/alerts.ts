// Which dashboard alerts show: candidates evaluated as rules, `showSec` periods restarted by a
// lap change, and the beeps of newly shown alerts.
import type { DashboardAlert } from "../../dashboard/document/types";
import { channelById } from "../../registry";
import { conditionHolds, type RuleContext } from "../../viewer/rules";

interface Memory {
  since: number;
  lap: number;
}

export interface Beep {
  frequency: number;
  seconds: number;
}

export const kBeepGain = 0.08;

export function beepFor(alert: DashboardAlert): Beep {
  return alert.severity === "critical" ? { frequency: 880, seconds: 0.35 } : { frequency: 660, seconds: 0.18 };
}

export interface AlertInput {
  alerts: readonly DashboardAlert[];
  context: RuleContext;
  hasData: boolean;
  now: number;
}

export class AlertTracker {
  private readonly memory = new Map<string, Memory>();
  private shown = new Set<string>();

  // The alerts shown now, in list order, and those newly shown that beep.
  update(input: AlertInput): { shown: DashboardAlert[]; beeps: DashboardAlert[] } {
    const lap = input.context.source.readId("timing.lapCount");
    const shown: DashboardAlert[] = [];
    const seen = new Set<string>();
    for (const alert of input.alerts) {
      if (!alert.enabled || !alert.channel) continue;
      const system = channelById(alert.channel)?.provenance === "SYSTEM";
      if (!input.hasData && !system) {
        this.memory.delete(alert.id);
        continue;
      }
      seen.add(alert.id);
      if (!conditionHolds(alert, input.context)) {
        this.memory.delete(alert.id);
        continue;
      }
      let memory = this.memory.get(alert.id);
      if (!memory) this.memory.set(alert.id, (memory = { since: input.now, lap }));
      else if (Number.isFinite(lap) && lap !== memory.lap) {
        memory.since = input.now;
        memory.lap = lap;
      }
      const limit = typeof alert.showSec === "number" && alert.showSec > 0 ? alert.showSec * 1000 : Infinity;
      if (input.now - memory.since < limit) shown.push(alert);
    }
    for (const id of this.memory.keys()) if (!seen.has(id)) this.memory.delete(id);
    const next = new Set(shown.map((alert) => alert.id));
    const beeps = shown.filter((alert) => alert.sound && !this.shown.has(alert.id));
    this.shown = next;
    return { shown, beeps };
  }
}
