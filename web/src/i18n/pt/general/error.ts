// Erros mostrados em qualquer lugar.
import { family } from "../../table";

export default family("error", {
  fileWrite: "Não foi possível salvar o arquivo: {detail}",
  gameOpen: "Não foi possível abrir o {game}: {detail}",
  generic: "Algo deu errado: {detail}",
  home: "Voltar ao painel",
  ipRequired: "Informe o endereço IP do PlayStation em Configurações → Conexão.",
  loadDocument: "Não foi possível carregar os painéis. Seu documento atual foi mantido.",
  page: "Algo deu errado nesta tela.",
  pageHint: "O resto do app continua funcionando. Tente de novo ou volte ao painel.",
  panel: "Este painel não pôde ser exibido.",
  pcIpRequired: "Informe o endereço do PC que roda o {game} em Configurações → Conexão.",
  recordLiveOnly: "A gravação só funciona com uma conexão ao vivo.",
  replayOpen: "Não foi possível abrir a gravação: {detail}",
  retry: "Tentar de novo",
  saveBeforeClose: "Suas alterações não puderam ser salvas, então o app continuou aberto. Tente fechar de novo.",
  trackImport: "Não foi possível importar a pista: {detail}",
});
