#include "app/desktop/desktop.h"

namespace varnell_app::desktop {

// Runs at document start in the top frame of every window with the bridge. Each message is
// one JSON text {"cmd":…,"args":…}; its reply is the text {"value":…} or
// {"error":{"code":…,"message":…}}, whose error the promise rejects with. A
// Channel is sent as its number; the shell delivers each event text to
// __VARNELL_IPC__.__deliver(number, text), which hands the parsed object to `onmessage`.
std::string_view bridge_script() {
  return R"js((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.varnell;
  if (!handler || window.__VARNELL_IPC__) return;
  const channels = new Map();
  let nextChannel = 1;
  class Channel {
    constructor() {
      this.onmessage = null;
      Object.defineProperty(this, "id", { value: nextChannel++ });
      channels.set(this.id, this);
    }
  }
  const plain = (value) => {
    if (value instanceof Channel) return { __channel: value.id };
    if (Array.isArray(value)) return value.map(plain);
    if (value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype) {
      const out = {};
      for (const key of Object.keys(value)) out[key] = plain(value[key]);
      return out;
    }
    return value;
  };
  const invoke = (cmd, args) => {
    let text;
    try {
      text = JSON.stringify({ cmd: String(cmd), args: plain(args === undefined ? {} : args) });
    } catch (failure) {
      return Promise.reject(String(failure));
    }
    return handler.postMessage(text).then((reply) => {
      const answer = JSON.parse(reply);
      if (Object.prototype.hasOwnProperty.call(answer, "error")) throw answer.error;
      return answer.value;
    });
  };
  const deliver = (id, text) => {
    const channel = channels.get(id);
    if (!channel || typeof channel.onmessage !== "function") return;
    let message;
    try {
      message = JSON.parse(text);
    } catch (failure) {
      return;
    }
    channel.onmessage(message);
  };
  Object.defineProperty(window, "__VARNELL_IPC__", {
    value: Object.freeze({ invoke, Channel, __deliver: deliver }),
    writable: false,
    configurable: false,
  });
})();)js";
}

}  // namespace varnell_app::desktop
