// O reprodutor de volta.
import type { Table } from "../../table";

export default (): Table => ({
  "player.keys": "Espaço · ← → · PgUp PgDn",
  "player.label": "Reprodutor de volta",
  "player.nextCorner": "Próxima curva",
  "player.position": "Posição na volta",
  "player.prevCorner": "Curva anterior",
  "player.stepBack": "Voltar um passo",
  "player.stepForward": "Avançar um passo",
});
