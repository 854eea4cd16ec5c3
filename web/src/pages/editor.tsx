// The editor page's body until its own issue builds it.
import { Placeholder } from "./placeholder";

export default function EditorPage() {
  return <Placeholder page="editor" />;
}
