// The expanded row's form: title, notes, game, car and layout (or a known context to take them
// from), session type and the statistics exclusion.
import { useState } from "preact/hooks";

import { call } from "../../host";
import { t } from "../../i18n";
import type { CatalogRow, SessionRow } from "./answers";
import { GameSelect } from "./game_select";
import { kSessionTypes, type SessionType } from "./filters";
import { catalogLabel, initialForm, kMaxContextName, kMaxNotes, kMaxTitle, type MetadataForm as FormState, metadataPatch } from "./metadata";

const value = (event: Event) => (event.currentTarget as HTMLInputElement).value;

export function MetadataForm({ row, catalog, onSaved }: { row: SessionRow; catalog: readonly CatalogRow[]; onSaved: () => void }) {
  const [form, setForm] = useState<FormState>(() => initialForm(row));
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);
  const change = (patch: Partial<FormState>) => setForm((current) => ({ ...current, ...patch }));
  const live = row.status === "open";
  const contextLocked = live || saving;
  const others = catalog.filter((entry) => entry.id !== "" && entry.id !== row.id);

  const submit = async (event: Event) => {
    event.preventDefault();
    setSaving(true);
    setFailed(false);
    try {
      await call("update_session_metadata", { sessionId: row.id, patch: metadataPatch(row, form) });
      onSaved();
    } catch {
      setFailed(true);
    } finally {
      setSaving(false);
    }
  };

  return (
    <form class="sessions-meta" data-section="metadata" onSubmit={submit}>
      {failed && (
        <p class="sessions-banner" role="alert">
          {t("history.updateFailed")}
        </p>
      )}
      <label>
        {t("history.title")}
        <input type="text" maxLength={kMaxTitle} value={form.title} onInput={(event) => change({ title: value(event) })} />
      </label>
      <label>
        {t("history.notes")}
        <textarea rows={3} maxLength={kMaxNotes} value={form.notes} onInput={(event) => change({ notes: value(event) })} />
      </label>
      <fieldset class="sessions-context" disabled={contextLocked}>
        <legend>{t("history.context")}</legend>
        {live && <p class="sessions-hint">{t("history.contextAfterEnd")}</p>}
        <label>
          {t("history.associate")}
          <select value={form.associated} onChange={(event) => change({ associated: value(event) })}>
            <option value="">{t("history.keepContext")}</option>
            {others.map((entry) => (
              <option key={entry.id} value={entry.id}>
                {catalogLabel(entry)}
              </option>
            ))}
          </select>
        </label>
        {form.associated === "" && (
          <div class="sessions-context-fields">
            <GameSelect label={t("history.game")} value={form.gameId} none={t("common.unknown")} choose={(gameId) => change({ gameId })} />
            <label>
              {t("sessions.vehicle")}
              <input type="text" maxLength={kMaxContextName} value={form.carName} onInput={(event) => change({ carName: value(event) })} />
            </label>
            <label>
              {t("sessions.track")}
              <input type="text" maxLength={kMaxContextName} value={form.trackName} onInput={(event) => change({ trackName: value(event) })} />
            </label>
          </div>
        )}
      </fieldset>
      <label>
        {t("history.type")}
        <select value={form.sessionType} onChange={(event) => change({ sessionType: value(event) as SessionType })}>
          {kSessionTypes.map((type) => (
            <option key={type} value={type}>
              {t(`history.type.${type}`)}
            </option>
          ))}
        </select>
      </label>
      <label class="sessions-check">
        <input type="checkbox" checked={form.excludedFromStats} onChange={(event) => change({ excludedFromStats: (event.currentTarget as HTMLInputElement).checked })} />
        {t("history.exclude")}
      </label>
      <button type="submit" disabled={saving}>
        {saving ? t("history.saving") : t("common.save")}
      </button>
    </form>
  );
}
