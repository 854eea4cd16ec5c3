// A theme card's preview: the preset's screen colour, a row of nine lights and four tiles (gear,
// speed, timing, fuel) framed as the frame settings given would frame them.
import type { DashboardTheme } from "../../../dashboard/document/types";
import { groupColour, type ThemePreset, resolveColour } from "../../../viewer/themes";

const kLights = ["green", "green", "green", "amber", "amber", "red", "red", "off", "off"] as const;

export interface PreviewFrame {
  border: DashboardTheme["border"];
  borderColor: string;
  borderWidth: number;
}

export function tileBorder(preset: ThemePreset, frame: PreviewFrame, group: string): string {
  const palette = { ...preset.colours, white: preset.colours.fg, muted: preset.colours.label };
  if (frame.border === "off") return `1px solid ${palette.border}`;
  const width = Math.min(3, frame.borderWidth);
  const colour =
    frame.border === "category" ? (groupColour(group, palette) ?? palette.border) : frame.borderColor !== "" ? resolveColour(frame.borderColor, palette) : palette.accent;
  return `${width}px solid ${colour}`;
}

export function ThemePreview(props: { preset: ThemePreset; frame: PreviewFrame }) {
  const { preset, frame } = props;
  const c = preset.colours;
  const tile = (group: string) => ({ background: c.panel, borderRadius: `${Math.min(preset.radius, 8)}px`, border: tileBorder(preset, frame, group) });
  return (
    <div class="ep-preview" style={{ background: c.screen }}>
      <div class="ep-lights">
        {kLights.map((key, at) => (
          <span key={String(at)} style={{ background: c[key] }} />
        ))}
      </div>
      <div class="ep-tiles">
        <div class="ep-tile" style={tile("Gear")}>
          <b style={{ color: c.value }}>4</b>
        </div>
        <div class="ep-tile" style={tile("Speed")}>
          <small style={{ color: c.label }}>km/h</small>
          <b style={{ color: c.value }}>212</b>
        </div>
        <div class="ep-tile" style={tile("Timing")}>
          <small style={{ color: c.green }}>Δ</small>
          <b style={{ color: c.green }}>-0.21</b>
        </div>
        <div class="ep-tile" style={tile("Fuel")}>
          <small style={{ color: c.label }}>FUEL</small>
          <span class="ep-fuel" style={{ background: c.track }}>
            <span style={{ background: c.amber }} />
          </span>
        </div>
      </div>
    </div>
  );
}
