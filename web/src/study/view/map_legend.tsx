// The map's legend for its line mode: the three pedal phases as the lines draw them, or the two
// laps' colours for plain lines.
import { t } from "../../i18n";
import type { LineMode } from "./draw_lap";

const kPhases = [
  { key: "track.phase.brake", color: "#ff453a", dash: "2 2", zigzag: true },
  { key: "track.phase.throttle", color: "#2fd46b", dash: "", zigzag: false },
  { key: "track.phase.coast", color: "#c8ccd2", dash: "0.1 4", zigzag: false },
] as const;

function Sample({ color, dash, zigzag, width }: { color: string; dash: string; zigzag: boolean; width: number }) {
  return (
    <svg width="22" height="8" aria-hidden="true">
      {zigzag ? (
        <polyline points="1,4 4,1 8,7 12,1 16,7 20,4" fill="none" stroke={color} stroke-width="1.4" />
      ) : (
        <line x1="1" y1="4" x2="21" y2="4" stroke={color} stroke-width={width} stroke-dasharray={dash || undefined} stroke-linecap="round" />
      )}
    </svg>
  );
}

export function MapLegend({ mode, colors }: { mode: LineMode; colors: readonly [string, string] }) {
  if (mode === "plain") {
    return (
      <div class="study-map-legend" data-study="map-legend" data-mode={mode}>
        {(["A", "B"] as const).map((label, at) => (
          <span key={label}>
            <Sample color={colors[at] as string} dash="" zigzag={false} width={3} />
            {label}
          </span>
        ))}
      </div>
    );
  }
  return (
    <div class="study-map-legend" data-study="map-legend" data-mode={mode}>
      {kPhases.map((phase) => (
        <span key={phase.key}>
          {mode === "colors" ? (
            <Sample color={phase.color} dash="" zigzag={false} width={3} />
          ) : (
            <Sample color="currentColor" dash={phase.dash} zigzag={phase.zigzag} width={phase.key === "track.phase.coast" ? 3 : 1.6} />
          )}
          {t(phase.key)}
        </span>
      ))}
    </div>
  );
}
