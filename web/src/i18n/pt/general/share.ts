// Arquivos de sessão.
import { family } from "../../table";

export default family("share", {
  by: "por {name}",
  export: "Exportar / enviar para amigos",
  exported: "Sessão salva. Envie o arquivo para seus amigos (WhatsApp, Discord, e-mail…).",
  fileType: "Sessão do Varnell",
  help: "Mostrado aos amigos que abrem as sessões que você envia.",
  import: "Importar sessão…",
  imported: "Sessão de {name} importada ({laps} voltas).",
  importedHint: "Importada de um arquivo enviado por um amigo.",
  importTip: "Abra um arquivo de sessão que um amigo enviou.",
  sectionTitle: "Compartilhamento e coleções",
  unnamed: "Piloto",
  yourName: "Seu nome nas sessões compartilhadas",
});
