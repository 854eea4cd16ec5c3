// The Properties panel with nothing selected: the hint and the stream-transparency slider
// (./stream says which setting it writes on which screen).
import { t } from "../../../i18n";
import { settings } from "../../../settings/current";
import { streamPatch, streamPercent, streamSetting } from "./stream";

export function StreamPanel(props: { screen: number }) {
  const setting = streamSetting(props.screen);
  const percent = streamPercent(settings.state.value.overlay[setting]);
  return (
    <div class="ep-stream" data-panel="stream">
      <p class="ep-muted">{t("editor.selectHint")}</p>
      <p class="ep-title">{t("insp.streamBgTitle")}</p>
      <label class="ep-row">
        <span class="ep-label">{t(setting === "gameOpacity" ? "overlay.game.opacity" : "insp.streamBg")}</span>
        <input
          type="range"
          min={0}
          max={100}
          step={5}
          value={percent}
          data-field={`overlay.${setting}`}
          onInput={(event) => settings.set(streamPatch(settings.value, props.screen, Number((event.target as HTMLInputElement).value)))}
        />
        <span class="ep-unit">{`${percent} %`}</span>
      </label>
      <p class="ep-muted">{t("insp.streamBgHint")}</p>
    </div>
  );
}
