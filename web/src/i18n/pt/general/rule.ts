// Regras de alerta e de estilo.
import type { Table } from "../../table";

export default (): Table => ({
  "rule.abs": "Comparar o valor absoluto |x|",
  "rule.against.channel": "canal",
  "rule.against.value": "valor",
  "rule.background": "Fundo",
  "rule.borderColor": "Cor da borda",
  "rule.flash": "Piscar",
  "rule.hide": "Ocultar",
  "rule.op.between": "entre",
  "rule.op.eq": "igual a",
  "rule.op.false": "é falso",
  "rule.op.gt": "maior que",
  "rule.op.gte": "maior ou igual a",
  "rule.op.lt": "menor que",
  "rule.op.lte": "menor ou igual a",
  "rule.op.neq": "diferente de",
  "rule.op.true": "é verdadeiro",
  "rule.opacity": "Opacidade",
  "rule.pulse": "Pulsar",
  "rule.show": "Mostrar",
  "rule.textColor": "Cor do texto",
});
