// The voice race engineer's section: the engineer switch, level, output, volume and language,
// the user's Discord bot (only on the desktop host with Discord output) and Max.
import { toasts } from "../../app/stores";
import { call, currentHost, currentPlatform } from "../../host";
import { t } from "../../i18n";
import { maxStore } from "../../max";
import { settings } from "../../settings/current";
import type { AppSettings } from "../../settings/defaults";
import { stopAllVoice, voiceTest } from "../../voice";
import { Choice, Toggle } from "./controls";
import { DiscordBlock } from "./discord_block";
import { setEngine } from "./sections";
import { discordWanted, kQuestionGroups, maxStatusLine } from "./voice_rules";

const kPhones = new Set(["ios", "android"]);
const desktop = () => currentHost().kind === "desktop";

// Keeps the bot on exactly while the voice goes to Discord; a refusal is ignored.
function applyEnableRule(): void {
  if (!desktop()) return;
  const s = settings.value;
  call("discord_enable", { enabled: discordWanted({ engineerEnabled: s.engine.engineerEnabled, maxEnabled: s.voice.max.enabled, output: s.voice.output }) }).catch(() => undefined);
}

const setVoice = (patch: Partial<AppSettings["voice"]>) => settings.set({ voice: { ...settings.value.voice, ...patch } });
const setMax = (patch: Partial<AppSettings["voice"]["max"]>) => setVoice({ max: { ...settings.value.voice.max, ...patch } });

function MaxBlock() {
  const s = settings.state.value.voice;
  if (!desktop())
    return (
      <fieldset class="max-block">
        <legend>{t("max.title")}</legend>
        <p class="settings-tip">{t("max.appOnly")}</p>
      </fieldset>
    );
  const state = maxStore.state.value;
  const inDiscord = s.output === "discord";
  const line = s.max.enabled ? maxStatusLine(state, inDiscord) : null;
  return (
    <fieldset class="max-block">
      <legend>{t("max.title")}</legend>
      <p class="settings-tip">{t("max.hint")}</p>
      <Toggle
        name="maxEnabled"
        label={t("max.enabled")}
        tip={t("max.enabledTip")}
        checked={s.max.enabled}
        onChange={(enabled) => {
          setMax({ enabled });
          applyEnableRule();
        }}
      />
      {line !== null && (
        <p class={line.warning ? "banner warning" : "settings-tip"} data-max-line={line.key}>
          {t(line.key, line.values)}
          {line.retry && (
            <button type="button" onClick={() => maxStore.retry()}>
              {t("max.model.retry")}
            </button>
          )}
        </p>
      )}
      {s.max.enabled && !inDiscord && state.listening && (
        <label class="setting">
          <span>{t("max.meter")}</span>
          <meter min={0} max={100} value={Math.round(state.level * 100)} />
        </label>
      )}
      {s.max.enabled && !inDiscord && state.error === "NotAllowedError" && !kPhones.has(currentPlatform()) && (
        <button type="button" data-action="openMicSettings" onClick={() => void call("open_mic_settings").catch(() => undefined)}>
          {t("max.openMicSettings")}
        </button>
      )}
      {s.max.enabled && state.heard !== null && (
        <p class="settings-tip" title={t("max.heardHint")}>
          {t("max.heard", { text: state.heard })}
        </p>
      )}
      <details class="max-questions">
        <summary>{t("max.questions")}</summary>
        {kQuestionGroups.map(([group, count]) => (
          <div key={group}>
            <strong>{t(`max.g.${group}`)}</strong>
            <ul>
              {Array.from({ length: count }, (_, at) => (
                <li key={at}>{t(`max.q.${group}.${at + 1}`)}</li>
              ))}
            </ul>
          </div>
        ))}
      </details>
      <Toggle name="maxComments" label={t("max.comments")} tip={t("max.commentsTip")} checked={s.max.comments} onChange={(comments) => setMax({ comments })} />
    </fieldset>
  );
}

export function VoiceSection() {
  const s = settings.state.value;
  const on = s.engine.engineerEnabled;
  const output = desktop() ? s.voice.output : "app";
  return (
    <>
      <p class="settings-tip">{t("voice.hint")}</p>
      <Toggle
        name="engineerEnabled"
        label={t("voice.enabled")}
        tip={t("voice.enabledTip")}
        checked={on}
        onChange={(engineerEnabled) => {
          setEngine({ engineerEnabled });
          if (!engineerEnabled) stopAllVoice();
          applyEnableRule();
        }}
      />
      {on && (
        <>
          <Choice
            name="engineerLevel"
            label={t("voice.level")}
            tip={t(`voice.levelHint.${s.engine.engineerLevel === "normal" ? "normal" : "essential"}`)}
            value={s.engine.engineerLevel === "normal" ? "normal" : "essential"}
            options={[
              { value: "essential", label: t("voice.level.essential") },
              { value: "normal", label: t("voice.level.normal") },
            ]}
            onChange={(engineerLevel) => setEngine({ engineerLevel })}
          />
          {desktop() && (
            <Choice
              name="voiceOutput"
              label={t("voice.output")}
              tip={t("voice.outputTip")}
              value={s.voice.output === "discord" ? "discord" : "app"}
              options={[
                { value: "app", label: t("voice.output.app") },
                { value: "discord", label: t("voice.output.discord") },
              ]}
              onChange={(next) => {
                setVoice({ output: next });
                if (next !== "app") stopAllVoice();
                applyEnableRule();
              }}
            />
          )}
          {output === "app" && (
            <label class="setting" title={t("voice.volumeTip")} data-setting="voiceVolume">
              <span>{t("voice.volume")}</span>
              <input
                type="range"
                min={0}
                max={100}
                step={5}
                value={Math.round(s.voice.volume * 100)}
                onInput={(event) => setVoice({ volume: Number(event.currentTarget.value) / 100 })}
              />
              <span>{`${Math.round(s.voice.volume * 100)} %`}</span>
              <button type="button" data-action="voiceTest" title={t("voice.testTip")} onClick={() => voiceTest()}>
                {t("voice.test")}
              </button>
            </label>
          )}
          <Choice
            name="voiceLang"
            label={t("voice.lang")}
            tip={t("voice.langTip")}
            value={s.voice.lang === "en" ? "en" : "pt-BR"}
            options={[
              { value: "pt-BR", label: "Português" },
              { value: "en", label: "English" },
            ]}
            onChange={(lang) => setVoice({ lang })}
          />
          {desktop() && output === "discord" && <DiscordBlock toast={(text, tone) => toasts.push(text, tone)} />}
        </>
      )}
      <MaxBlock />
    </>
  );
}
