// Erros mostrados em qualquer lugar.
import type { Table } from "../../table";

export default (): Table => ({
  "error.fileWrite": "Não foi possível salvar o arquivo: {detail}",
  "error.gameOpen": "Não foi possível abrir o {game}: {detail}",
  "error.generic": "Algo deu errado: {detail}",
  "error.home": "Voltar ao painel",
  "error.ipRequired": "Informe o endereço IP do PlayStation em Configurações → Conexão.",
  "error.loadDocument": "Não foi possível carregar os painéis. Seu documento atual foi mantido.",
  "error.page": "Algo deu errado nesta tela.",
  "error.pageHint": "O resto do app continua funcionando. Tente de novo ou volte ao painel.",
  "error.panel": "Este painel não pôde ser exibido.",
  "error.pcIpRequired": "Informe o endereço do PC que roda o {game} em Configurações → Conexão.",
  "error.recordLiveOnly": "A gravação só funciona com uma conexão ao vivo.",
  "error.replayOpen": "Não foi possível abrir a gravação: {detail}",
  "error.retry": "Tentar de novo",
  "error.saveBeforeClose": "Suas alterações não puderam ser salvas, então o app continuou aberto. Tente fechar de novo.",
  "error.trackImport": "Não foi possível importar a pista: {detail}",
});
