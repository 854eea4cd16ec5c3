// The "Setup library" tab: the setups of the current game, created from a source session's car,
// edited by name and notes, duplicated and deleted; read-only while following a driver.
import { useState } from "preact/hooks";

import { t } from "../../i18n";
import {
  duplicateForm,
  emptyForm,
  formValid,
  kMaxName,
  kMaxNotes,
  kMaxParameterRows,
  type LibraryRow,
  listedSetups,
  type SavedSetup,
  type SetupForm,
  saveParams,
  sourceSessions,
} from "../../setups/library";
import { useChangeRunner, useLibraryData } from "../../setups/library_data";
import { ParametersTable } from "../../setups/parameters_table";
import { toolsText } from "./texts";

const sourceName = (row: LibraryRow) => [row.carName || row.carKey, row.trackName || row.trackKey, row.title].filter((part) => part !== "").join(" · ") || row.id;

export function LibraryTab({ game, readOnly }: { game: string; readOnly: boolean }) {
  const { state, reload } = useLibraryData(null);
  const { busy, writeError, run } = useChangeRunner(reload);
  const [sourceId, setSourceId] = useState("");
  const [form, setForm] = useState<SetupForm>(emptyForm);
  const [asking, setAsking] = useState<string | null>(null);
  if (state.status === "loading") return <p class="tools-hint">{toolsText("library.loading")}</p>;
  if (state.status === "failed")
    return (
      <p class="tools-warning" data-library="failed">
        {t("setupLibrary.loadError")}{" "}
        <button type="button" onClick={reload}>
          {t("error.retry")}
        </button>
      </p>
    );
  const sources = sourceSessions(state.data.rows, game);
  const source = sources.find((row) => row.id === sourceId);
  const setups = listedSetups(state.data.library, game, source);
  const patch = (change: Partial<SetupForm>) => setForm((old) => ({ ...old, ...change }));
  const clear = () => setForm(emptyForm());
  const disabled = busy || readOnly || (!source && form.editing === null);
  const valid = formValid(form, source !== undefined);
  const submit = (event: Event) => {
    event.preventDefault();
    if (!valid || busy || readOnly) return;
    if (form.editing !== null) run("setup_update", { id: form.editing, name: form.name, notes: form.notes }, clear);
    else if (source) run("setup_save", saveParams(form, source.id), clear);
  };
  const duplicate = (setup: SavedSetup) => {
    const copy = duplicateForm(setup, sources, t("setupLibrary.copy"));
    setSourceId(copy.sourceId);
    setForm(copy.form);
  };
  return (
    <div class="tools-library" data-tab="setups">
      {readOnly && <p class="tools-hint">{t("setupLibrary.readOnly")}</p>}
      {sources.length === 0 ? (
        <p class="tools-hint" data-library="need-session">
          {t("setupLibrary.needSession")}
        </p>
      ) : (
        <label class="tools-field">
          <span>{t("setupLibrary.source")}</span>
          <select
            name="library-source"
            value={sourceId}
            onChange={(event) => {
              setSourceId(event.currentTarget.value);
              clear();
            }}
          >
            <option value="">{t("setupLibrary.chooseSource")}</option>
            {sources.map((row) => (
              <option key={row.id} value={row.id}>
                {sourceName(row)}
              </option>
            ))}
          </select>
        </label>
      )}
      {!readOnly && (
        <form class="tools-card" onSubmit={submit} data-library="form">
          <fieldset disabled={disabled}>
            <legend>{form.editing === null ? t("setupLibrary.new") : t("setupLibrary.editDetails")}</legend>
            <label class="tools-field">
              <span>{t("setupLibrary.name")}</span>
              <input name="setup-name" maxLength={kMaxName} required value={form.name} onInput={(event) => patch({ name: event.currentTarget.value })} />
            </label>
            <label class="tools-field">
              <span>{t("setupLibrary.notes")}</span>
              <textarea name="setup-notes" maxLength={kMaxNotes} value={form.notes} onInput={(event) => patch({ notes: event.currentTarget.value })} />
            </label>
            {form.editing === null ? (
              <>
                {source && source.trackKey !== "" && (
                  <label class="tools-check">
                    <input type="checkbox" name="setup-track" checked={form.trackSpecific} onChange={(event) => patch({ trackSpecific: event.currentTarget.checked })} />
                    {t("setupLibrary.trackSpecific")}
                  </label>
                )}
                {form.rows.map((row, at) => {
                  const n = at + 1;
                  const setRow = (change: Partial<typeof row>) => patch({ rows: form.rows.map((entry, index) => (index === at ? { ...entry, ...change } : entry)) });
                  return (
                    <div class="tools-form" key={String(at)} data-parameter-row={n}>
                      <label class="tools-field">
                        <span>{t("setupLibrary.parameterN", { n })}</span>
                        <input name={`parameter-${n}`} maxLength={80} value={row.key} onInput={(event) => setRow({ key: event.currentTarget.value })} />
                      </label>
                      <label class="tools-field">
                        <span>{t("setupLibrary.valueN", { n })}</span>
                        <input name={`value-${n}`} maxLength={32} value={row.value} onInput={(event) => setRow({ value: event.currentTarget.value })} />
                      </label>
                      <label class="tools-field">
                        <span>{t("setupLibrary.unitN", { n })}</span>
                        <input name={`unit-${n}`} maxLength={20} value={row.unit} onInput={(event) => setRow({ unit: event.currentTarget.value })} />
                      </label>
                      {form.rows.length > 1 && (
                        <button type="button" onClick={() => patch({ rows: form.rows.filter((_, index) => index !== at) })}>
                          {t("setupLibrary.removeParameter", { n })}
                        </button>
                      )}
                    </div>
                  );
                })}
                <button
                  type="button"
                  data-action="add-parameter"
                  disabled={form.rows.length >= kMaxParameterRows}
                  onClick={() => patch({ rows: [...form.rows, { key: "", value: "", unit: "" }] })}
                >
                  {t("setupLibrary.addParameter")}
                </button>
              </>
            ) : (
              <p class="tools-hint">{t("setupLibrary.immutable")}</p>
            )}
            <div class="tools-form">
              <button type="submit" data-action="save-setup" disabled={!valid || busy}>
                {form.editing === null ? t("setupLibrary.save") : t("setupLibrary.saveDetails")}
              </button>
              <button type="button" onClick={clear}>
                {t("setupLibrary.clear")}
              </button>
            </div>
          </fieldset>
          {writeError && <p class="tools-warning">{t("setupLibrary.writeError")}</p>}
        </form>
      )}
      {setups.length === 0 ? (
        <p class="tools-hint">{t("setupLibrary.empty")}</p>
      ) : (
        setups.map((setup) => (
          <article class="tools-card" key={setup.id} data-setup={setup.id}>
            <h4>{setup.name}</h4>
            <p>
              {setup.carName}
              {setup.trackKey !== "" && ` · ${t("setupLibrary.restricted")}: ${setup.trackName || setup.trackKey}`}
            </p>
            {setup.notes !== "" && <p>{setup.notes}</p>}
            <ParametersTable parameters={setup.parameters} />
            {!readOnly && (
              <div class="tools-form">
                <button type="button" disabled={busy} onClick={() => setForm({ ...emptyForm(), name: setup.name, notes: setup.notes, editing: setup.id })}>
                  {t("setupLibrary.editDetails")}
                </button>
                <button type="button" disabled={busy} onClick={() => duplicate(setup)}>
                  {t("setupLibrary.duplicate")}
                </button>
                <button type="button" data-action="delete-setup" disabled={busy} onClick={() => setAsking(setup.id)}>
                  {t("setupLibrary.delete")}
                </button>
              </div>
            )}
            {asking === setup.id && (
              <div role="alertdialog" aria-modal="false" data-library="confirm-delete">
                <p>{t("setupLibrary.deleteConfirm")}</p>
                <button
                  type="button"
                  data-action="confirm-delete-setup"
                  onClick={() => {
                    setAsking(null);
                    run("setup_delete", { id: setup.id }, () => undefined);
                  }}
                >
                  {t("setupLibrary.delete")}
                </button>
                <button type="button" onClick={() => setAsking(null)}>
                  {t("common.cancel")}
                </button>
              </div>
            )}
          </article>
        ))
      )}
    </div>
  );
}
