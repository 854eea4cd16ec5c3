// The settings page's body until its own issue builds it.
import { Placeholder } from "./placeholder";

export default function SettingsPage() {
  return <Placeholder page="settings" />;
}
