// A tela de boas-vindas.
import { family } from "../../table";

export default family("welcome", {
  connect: "Conectar o jogo",
  engineer: "Entrar como engenheiro",
  lead: "A equipe está pronta. Monte seu painel, conecte seu jogo e bora correr.",
  title: "Boas-vindas ao grid!",
});
