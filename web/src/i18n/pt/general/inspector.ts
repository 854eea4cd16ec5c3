// A página do inspetor de telemetria.
import { family } from "../../table";

export default family("inspector", {
  available: "Disponível",
  channel: "Canal",
  raw: "Diagnóstico dos pacotes brutos",
  search: "Filtrar canais…",
  source: "Fonte",
  title: "Inspetor de telemetria",
  unavailable: "Não enviado pelo GT7 (INDISPONÍVEL)",
  "unavailable.help": "A telemetria do GT7 não traz estes valores, então nenhum widget pode mostrá-los.",
  unit: "Unidade",
  updated: "Atualizado",
  value: "Valor",
});
