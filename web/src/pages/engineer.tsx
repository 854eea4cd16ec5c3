// The engineer page's body until its own issue builds it; it ships with the app.
import { Placeholder } from "./placeholder";

export function EngineerPage() {
  return <Placeholder page="engineer" />;
}
