// The first run's dialogs: the welcome screen, the terms of use (accept and read modes) and the
// connection wizard. Each holds the keyboard while it shows.
import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

import { liveConnected, useEngineStatus } from "../app/engine_status";
import { packetName } from "../app/status_badge";
import { SupportButton } from "../app/support_button";
import { ui } from "../app/ui_store";
import { call } from "../host";
import { currentLanguage, t } from "../i18n";
import { ConnectionPanel, Diagnostics } from "../pages/settings/connection_panel";
import { settings } from "../settings/current";
import { kTermsDate, kTermsVersion } from "./flow";
import { termsReading, welcomeClosed } from "./state";
import { termsText } from "./terms_text";

// Keys pressed inside the dialog work as usual (its fields take text); a key aimed anywhere
// else is swallowed, and Tab from outside brings the focus back in.
function holdKeys(dialog: () => HTMLElement | null): () => void {
  const onKey = (event: KeyboardEvent) => {
    const box = dialog();
    if (!box || (event.target instanceof Node && box.contains(event.target))) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.key === "Tab") (box.querySelector<HTMLElement>("button, input, select") ?? box).focus();
  };
  window.addEventListener("keydown", onKey, true);
  return () => window.removeEventListener("keydown", onKey, true);
}

function Dialog({ name, label, children }: { name: string; label: string; children: ComponentChildren }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.focus();
    return holdKeys(() => box.current);
  }, []);
  return (
    <div class="modal-backdrop first-run-backdrop">
      <div class={`modal first-run ${name}`} data-dialog={name} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1} ref={box}>
        {children}
      </div>
    </div>
  );
}

export function Welcome() {
  return (
    <Dialog name="welcome" label={t("welcome.title")}>
      <img src="/favicon.svg" alt="" width={56} height={56} />
      <h2>{t("welcome.title")}</h2>
      <p>{t("welcome.lead")}</p>
      <div class="dialog-buttons">
        <button
          type="button"
          data-action="connect-game"
          class="primary"
          onClick={() => {
            welcomeClosed.value = true;
            ui.wizardOpen.value = true;
          }}
        >
          {t("welcome.connect")}
        </button>
        <button
          type="button"
          data-action="join-engineer"
          onClick={() => {
            welcomeClosed.value = true;
            settings.set({ wizardDone: true });
            ui.setPage("engineer");
          }}
        >
          {t("welcome.engineer")}
        </button>
      </div>
    </Dialog>
  );
}

function FullTerms() {
  const text = termsText(currentLanguage());
  return (
    <div class="terms-full">
      <p>{text.intro}</p>
      {text.sections.map((section) => (
        <section key={section.title}>
          <h3>{section.title}</h3>
          <p>{section.body}</p>
        </section>
      ))}
      <p class="terms-meta">{t("terms.meta", { version: kTermsVersion, date: kTermsDate })}</p>
    </div>
  );
}

export function Terms({ mode }: { mode: "accept" | "read" }) {
  const [full, setFull] = useState(mode === "read");
  const [ticked, setTicked] = useState(false);
  const summary = termsText(currentLanguage()).summary;
  if (mode === "read")
    return (
      <Dialog name="terms" label={t("terms.title")}>
        <h2>{t("terms.title")}</h2>
        <FullTerms />
        <p>{t("terms.accepted")}</p>
        <div class="dialog-buttons">
          <SupportButton />
          <button type="button" data-action="close" onClick={() => (termsReading.value = false)}>
            {t("common.close")}
          </button>
        </div>
      </Dialog>
    );
  return (
    <Dialog name="terms" label={summary.title}>
      <h2>{summary.title}</h2>
      <p>{summary.lead}</p>
      <ul class="terms-points">
        {summary.points.map((point) => (
          <li key={point.text}>
            <span aria-hidden="true">{point.icon}</span> {point.text}
          </li>
        ))}
      </ul>
      <button type="button" data-action="toggle-terms" aria-expanded={full} onClick={() => setFull(!full)}>
        {full ? summary.hide : summary.show}
      </button>
      {full && <FullTerms />}
      <label class="terms-agree">
        <input type="checkbox" data-field="agree" checked={ticked} onChange={(event) => setTicked(event.currentTarget.checked)} />
        {summary.agree}
      </label>
      <div class="dialog-buttons">
        <SupportButton />
        <button type="button" class="primary" data-action="accept" disabled={!ticked} onClick={() => settings.set({ termsAccepted: kTermsVersion })}>
          {summary.accept}
        </button>
      </div>
    </Dialog>
  );
}

function finishWizard(): void {
  settings.set({ wizardDone: true });
  ui.wizardOpen.value = false;
}

function WizardStatus() {
  const status = useEngineStatus();
  const connected = liveConnected(status) && (status?.state === "CONNECTED" || status?.state === "PACKETS_RECEIVED");
  return (
    <div class="wizard-status">
      {connected && status ? (
        <ul>
          <li>{t("wizard.found")}</li>
          <li>{t("wizard.receiving")}</li>
          <li>{t("wizard.pps", { n: Math.round(status.packetRate ?? 0) })}</li>
          <li>{t("wizard.packet", { p: packetName(status.packetType) || "—" })}</li>
        </ul>
      ) : (
        <>
          <p>{t("wizard.failed")}</p>
          <p>{t("wizard.tips")}</p>
        </>
      )}
      <Diagnostics status={status} game={settings.state.value.game} />
    </div>
  );
}

export function Wizard() {
  const [step, setStep] = useState(1);
  const status = useEngineStatus();
  const connected = liveConnected(status);
  return (
    <Dialog name="wizard" label={t("wizard.title")}>
      <div class="wizard-head">
        <h2>{t("wizard.title")}</h2>
        <button type="button" class="dialog-close" data-action="close" aria-label={t("common.close")} onClick={finishWizard}>
          ×
        </button>
      </div>
      <ol class="wizard-steps">
        {[1, 2, 3].map((n) => (
          <li key={n} aria-current={n === step ? "step" : undefined}>
            {n}
          </li>
        ))}
      </ol>
      {step === 1 && (
        <div data-step="1">
          <p>{t("wizard.p1.body")}</p>
          <ul>
            <li>{t("wizard.p1.b1")}</li>
            <li>{t("wizard.p1.b2")}</li>
            <li>{t("wizard.p1.b3")}</li>
          </ul>
        </div>
      )}
      {step === 2 && (
        <div data-step="2">
          <h3>{t("wizard.p2.title")}</h3>
          <ConnectionPanel compact />
        </div>
      )}
      {step === 3 && (
        <div data-step="3">
          <h3>{t("wizard.p3.title")}</h3>
          <WizardStatus />
        </div>
      )}
      <div class="dialog-buttons">
        <button type="button" data-action="skip" onClick={finishWizard}>
          {t("wizard.skip")}
        </button>
        <SupportButton />
        {step >= 2 && (
          <button type="button" data-action="back" onClick={() => setStep(step - 1)}>
            {t("common.back")}
          </button>
        )}
        {step === 3 && !connected && (
          <button
            type="button"
            data-action="start-demo"
            onClick={() => {
              // A demo that does not start leaves the wizard open.
              call("engine_command", { cmd: { type: "startDemo", game: settings.value.game } }).then(finishWizard, () => undefined);
            }}
          >
            {t("conn.demo")}
          </button>
        )}
        <button type="button" class="primary" data-action="continue" onClick={() => (step < 3 ? setStep(step + 1) : finishWizard())}>
          {t("common.continue")}
        </button>
      </div>
    </Dialog>
  );
}
