// The tools page's body until its own issue builds it.
import { Placeholder } from "./placeholder";

export default function ToolsPage() {
  return <Placeholder page="tools" />;
}
