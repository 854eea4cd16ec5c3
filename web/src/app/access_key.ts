// The overlay server's phone-page access key as the server takes it: 16 to 64 ASCII letters
// and digits. Start-up and the settings page both check a stored key with it.
export function validAccessKey(key: unknown): key is string {
  return typeof key === "string" && /^[A-Za-z0-9]{16,64}$/.test(key);
}
