// The analysis page's body until its own issue builds it.
import { Placeholder } from "./placeholder";

export default function AnalysisPage() {
  return <Placeholder page="analysis" />;
}
