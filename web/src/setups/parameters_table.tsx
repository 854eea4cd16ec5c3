// A setup's parameters: the catalogue label of each key, the value and its unit as declared.
import { currentLanguage, t } from "../i18n";
import { kDash } from "../viewer/time_text";
import type { SetupParameter } from "./library";
import { setupLabel } from "./setup_items";

const valueText = (value: number) => value.toLocaleString(currentLanguage(), { maximumSignificantDigits: 12 });

export function ParametersTable({ parameters }: { parameters: readonly SetupParameter[] }) {
  const language = currentLanguage();
  return (
    <table class="tools-table" data-table="parameters">
      <thead>
        <tr>
          <th>{t("setupLibrary.parameter")}</th>
          <th>{t("setupLibrary.value")}</th>
          <th>{t("setupLibrary.unit")}</th>
        </tr>
      </thead>
      <tbody>
        {parameters.map((parameter, at) => (
          <tr key={`${parameter.key}-${at}`}>
            <td>{setupLabel(parameter.key, language)}</td>
            <td>{valueText(parameter.value)}</td>
            <td>{parameter.unit === "" ? kDash : parameter.unit}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
