// Arquivos de sessão.
import type { Table } from "../../table";

export default (): Table => ({
  "share.by": "por {name}",
  "share.export": "Exportar / enviar para amigos",
  "share.exported": "Sessão salva. Envie o arquivo para seus amigos (WhatsApp, Discord, e-mail…).",
  "share.fileType": "Sessão do Varnell",
  "share.help": "Mostrado aos amigos que abrem as sessões que você envia.",
  "share.import": "Importar sessão…",
  "share.imported": "Sessão de {name} importada ({laps} voltas).",
  "share.importedHint": "Importada de um arquivo enviado por um amigo.",
  "share.importTip": "Abra um arquivo de sessão que um amigo enviou.",
  "share.sectionTitle": "Compartilhamento e coleções",
  "share.unnamed": "Piloto",
  "share.yourName": "Seu nome nas sessões compartilhadas",
});
