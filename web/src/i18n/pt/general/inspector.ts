// A página do inspetor de telemetria.
import type { Table } from "../../table";

export default (): Table => ({
  "inspector.available": "Disponível",
  "inspector.channel": "Canal",
  "inspector.raw": "Diagnóstico dos pacotes brutos",
  "inspector.search": "Filtrar canais…",
  "inspector.source": "Fonte",
  "inspector.title": "Inspetor de telemetria",
  "inspector.unavailable": "Não enviado pelo GT7 (INDISPONÍVEL)",
  "inspector.unavailable.help": "A telemetria do GT7 não traz estes valores, então nenhum widget pode mostrá-los.",
  "inspector.unit": "Unidade",
  "inspector.updated": "Atualizado",
  "inspector.value": "Valor",
});
