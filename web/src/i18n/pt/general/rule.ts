// Regras de alerta e de estilo.
import { family } from "../../table";

export default family("rule", {
  abs: "Comparar o valor absoluto |x|",
  "against.channel": "canal",
  "against.value": "valor",
  background: "Fundo",
  borderColor: "Cor da borda",
  flash: "Piscar",
  hide: "Ocultar",
  "op.between": "entre",
  "op.eq": "igual a",
  "op.false": "é falso",
  "op.gt": "maior que",
  "op.gte": "maior ou igual a",
  "op.lt": "menor que",
  "op.lte": "menor ou igual a",
  "op.neq": "diferente de",
  "op.true": "é verdadeiro",
  opacity: "Opacidade",
  pulse: "Pulsar",
  show: "Mostrar",
  textColor: "Cor do texto",
});
