// The user's own Discord bot: its status every 2 s (a failed poll hides the block until the
// next answer), the volume in the call, the test line, the invitation, removal and the
// four-step setup wizard. The bot token lives only in the wizard's field until it is sent.
import { useEffect, useRef, useState } from "preact/hooks";

import type { Tone } from "../../dashboard/document/sync";
import { call } from "../../host";
import { isRecord } from "../../host/types";
import { t } from "../../i18n";
import { discordErrorKey, discordLineKey, testFailureText, tokenReady } from "./voice_rules";

const kPollMs = 2000;

type Toast = (text: string, tone: Tone) => void;

const errorText = (error: unknown) => (isRecord(error) && typeof error.message === "string" ? error.message : String(error));

export function DiscordBlock({ toast }: { toast: Toast }) {
  const [status, setStatus] = useState<Record<string, unknown> | null>(null);
  const [wizard, setWizard] = useState(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    const poll = () =>
      call("discord_status")
        .then((answer) => live.current && setStatus(isRecord(answer) ? answer : null))
        .catch(() => live.current && setStatus(null));
    poll();
    const timer = setInterval(poll, kPollMs);
    return () => {
      live.current = false;
      clearInterval(timer);
    };
  }, []);

  const replaceWith = (method: string, params?: Record<string, unknown>) =>
    call(method, params)
      .then((answer) => live.current && isRecord(answer) && setStatus(answer))
      .catch((error: unknown) => toast(t(discordErrorKey(errorText(error))), "error"));
  const test = async () => {
    let answer: Record<string, unknown>;
    try {
      const got = await call("discord_test");
      answer = isRecord(got) ? got : { ok: false, step: "" };
    } catch (error) {
      answer = { ok: false, step: errorText(error) };
    }
    if (answer.ok === true) toast(t("discord.testOk"), "success");
    else toast(testFailureText(answer, t("discord.testFail")), "error");
  };

  if (status === null) return null;
  const bot = isRecord(status.bot) ? status.bot : {};
  const volume = typeof status.volume === "number" && Number.isFinite(status.volume) ? Math.min(Math.max(status.volume, 0), 1) : 1;
  return (
    <fieldset class="discord-block" data-block="discord">
      <legend>{t("discord.title")}</legend>
      <p class="settings-tip">{t("discord.hint")}</p>
      {status.configured === true ? (
        <>
          <p>{t("discord.bot", { name: typeof status.botName === "string" ? status.botName : "" })}</p>
          <p data-discord-line={discordLineKey(status)}>{t(discordLineKey(status), { channel: typeof bot.channel === "string" ? bot.channel : "" })}</p>
          {status.enabled === true && (
            <label class="setting" title={t("discord.volumeTip")}>
              <span>{t("discord.volume")}</span>
              <input
                type="range"
                min={0}
                max={100}
                step={5}
                value={Math.round(volume * 100)}
                onChange={(event) => void replaceWith("discord_volume", { volume: Number(event.currentTarget.value) / 100 })}
              />
            </label>
          )}
          <div class="discord-actions">
            <button type="button" title={t("discord.testTip")} disabled={bot.state !== "inVoice"} onClick={() => void test()}>
              {t("discord.test")}
            </button>
            <button type="button" title={t("discord.addServerTip")} onClick={() => void call("discord_open", { page: "invite" }).catch(() => undefined)}>
              {t("discord.addServer")}
            </button>
            <button type="button" title={t("discord.forgetTip")} onClick={() => void replaceWith("discord_forget")}>
              {t("discord.forget")}
            </button>
          </div>
        </>
      ) : (
        <button type="button" data-action="discordSetup" onClick={() => setWizard(true)}>
          {t("discord.setup")}
        </button>
      )}
      {wizard && <DiscordWizard toast={toast} onStatus={(next) => live.current && setStatus(next)} onClose={() => setWizard(false)} />}
    </fieldset>
  );
}

function DiscordWizard({ toast, onStatus, onClose }: { toast: Toast; onStatus: (status: Record<string, unknown>) => void; onClose: () => void }) {
  const [step, setStep] = useState(1);
  const [token, setToken] = useState("");
  const [checking, setChecking] = useState(false);
  const [botName, setBotName] = useState("");
  const open = (page: "portal" | "invite") => void call("discord_open", { page }).catch(() => undefined);
  const connect = async () => {
    setChecking(true);
    try {
      const answer = await call("discord_save", { token: token.trim() });
      setToken("");
      if (isRecord(answer)) {
        setBotName(typeof answer.botName === "string" ? answer.botName : "");
        onStatus(answer);
      }
      setStep(3);
    } catch (error) {
      // The field keeps the token so that it can be corrected.
      toast(t(discordErrorKey(errorText(error))), "error");
    } finally {
      setChecking(false);
    }
  };
  const steps = ["discord.wizard.s1", "discord.wizard.s2", "discord.wizard.s3", "discord.wizard.s4"];
  return (
    <div class="discord-wizard" role="dialog" aria-label={t("discord.wizard.title")} data-dialog="discord-wizard" data-step={step}>
      <h5>{t("discord.wizard.title")}</h5>
      <ol>
        {steps.map((key, at) => (
          <li key={key} data-state={at + 1 === step ? "on" : at + 1 < step ? "done" : undefined}>
            {t(key, { name: botName })}
          </li>
        ))}
      </ol>
      {step === 1 && (
        <>
          <p>{t("discord.wizard.s1Text")}</p>
          <button type="button" data-action="openPortal" onClick={() => open("portal")}>
            {t("discord.wizard.openPortal")}
          </button>
          <button type="button" data-action="next" onClick={() => setStep(2)}>
            {t("discord.wizard.next")}
          </button>
        </>
      )}
      {step === 2 && (
        <>
          <p>{t("discord.wizard.s2Text")}</p>
          <input type="password" autocomplete="off" spellcheck={false} data-field="token" value={token} onInput={(event) => setToken(event.currentTarget.value)} />
          <p class="settings-tip">{t("discord.wizard.tokenSafe")}</p>
          <button type="button" data-action="back" onClick={() => setStep(1)}>
            {t("discord.wizard.back")}
          </button>
          <button type="button" data-action="connect" disabled={checking || !tokenReady(token)} onClick={() => void connect()}>
            {checking ? t("discord.wizard.checking") : t("discord.wizard.connect")}
          </button>
        </>
      )}
      {step === 3 && (
        <>
          <p>{t("discord.wizard.s3Text")}</p>
          <button type="button" data-action="invite" onClick={() => open("invite")}>
            {t("discord.wizard.invite")}
          </button>
          <button type="button" data-action="next" onClick={() => setStep(4)}>
            {t("discord.wizard.next")}
          </button>
        </>
      )}
      {step === 4 && (
        <>
          <p>{t("discord.wizard.s4Text")}</p>
          <button type="button" data-action="finish" onClick={onClose}>
            {t("discord.wizard.done")}
          </button>
        </>
      )}
    </div>
  );
}
