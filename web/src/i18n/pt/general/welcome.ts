// A tela de boas-vindas.
import type { Table } from "../../table";

export default (): Table => ({
  "welcome.connect": "Conectar o jogo",
  "welcome.engineer": "Entrar como engenheiro",
  "welcome.lead": "A equipe está pronta. Monte seu painel, conecte seu jogo e bora correr.",
  "welcome.title": "Boas-vindas ao grid!",
});
