// Voltas de referência salvas, sem o prefixo "reference.": o módulo de referências lê a tabela
// como está, sem marcadores.
import type { Table } from "../table";

const reference: Table = {
  apply: "Usar como referência",
  applyFailed: "Não foi possível definir a volta de referência.",
  applying: "Definindo a referência…",
  applyUnavailable: "Esta referência não pode ser usada com o carro e a pista atuais.",
  cancel: "Cancelar",
  chooseLap: "Escolha uma volta",
  contextUnavailable: "O carro ou a pista desta volta não foram identificados.",
  delete: "Excluir referência",
  deleteFailed: "Não foi possível excluir a referência.",
  description: "Dê nome às suas melhores voltas e use-as como referência para o delta ao vivo.",
  incompatibleContext: "Esta referência é de outro carro ou pista.",
  invalid: "Só voltas válidas podem ser salvas como referência.",
  invalidName: "Informe um nome de até 80 caracteres.",
  lapToSave: "Volta a salvar",
  loadFailed: "Não foi possível carregar as referências.",
  loading: "Carregando referências…",
  namePlaceholder: "ex.: Ritmo de classificação",
  needTrack: "Pilote em uma pista identificada para usar uma volta de referência.",
  noEligibleLaps: "Nenhuma volta válida com dados detalhados nesta sessão.",
  noReferences: "Ainda não há referências salvas para este carro e esta pista.",
  noSamples: "Esta volta não tem dados detalhados.",
  openLap: "Abrir volta",
  otherTrack: "De outra pista",
  readOnlyFollowing: "As referências ficam só para leitura enquanto você acompanha um piloto.",
  referenceForLap: "Referência para esta volta",
  referenceName: "Nome da referência",
  rename: "Renomear",
  renameFailed: "Não foi possível renomear a referência.",
  retry: "Tentar de novo",
  saveContextUnavailable: "Voltas sem carro e pista identificados não podem ser salvas como referência.",
  saveFailed: "Não foi possível salvar a referência.",
  saveHeading: "Salvar como referência",
  saveName: "Nome",
  saveReference: "Salvar referência",
  saving: "Salvando…",
  title: "Referências nomeadas",
};

export default reference;
