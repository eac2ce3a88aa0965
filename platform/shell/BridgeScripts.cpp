#include "shell/BridgeScripts.h"

#include "shell/BridgeMessage.h"

namespace bridgescripts {

std::string pageWorld() {
    std::string script = R"JS(
(() => {
  if (window.shell) return;
  const maxMessage = @MAX@;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const listen = EventTarget.prototype.addEventListener.bind(window);
  const Custom = CustomEvent, stringify = JSON.stringify, parse = JSON.parse, later = setTimeout;
  // A call stays here until its last reply; one the plugin never answers stays for the page's life.
  const callbacks = new Map();
  const page = Math.floor(Math.random() * 0x7fffffff).toString(36);
  let next = 0;
  const invoke = (fn, value) => {
    if (typeof fn !== 'function') return;
    try { fn(value); } catch (e) { console.error('shell callback failed:', e); }
  };
  const exec = (success, failure, service, action, args) => {
    const token = page + '.' + (++next).toString(36);
    let body;
    try {
      body = stringify({ service, action, args: args === undefined ? [] : args });
    } catch (e) {
      later(() => invoke(failure, 'Refused: the arguments cannot be sent: ' + e.message), 0);
      return;
    }
    if (body === undefined || body.length > maxMessage) {
      later(() => invoke(failure, 'Refused: message is over the size limit'), 0);
      return;
    }
    callbacks.set(token, { success, failure });
    dispatch(new Custom('shell:exec', { detail: token + ':' + body }));
  };
  listen('shell:reply', (event) => {
    if (typeof event.detail !== 'string') return;
    for (const [token, status, hasPayload, payload, keepOpen] of parse(event.detail)) {
      const entry = callbacks.get(token);
      if (!entry) continue;
      if (!keepOpen) callbacks.delete(token);
      invoke(status === 1 ? entry.success : entry.failure, hasPayload ? payload : undefined);
    }
  });
  Object.defineProperty(window, 'shell', { value: Object.freeze({ exec }), enumerable: true });
})();
)JS";
    script.replace(script.find("@MAX@"), 5, std::to_string(kMaxBridgeMessageBytes));
    return script;
}

std::string bridgeWorld() {
    return R"JS(
(() => {
  const handler = window.webkit.messageHandlers.shell;
  addEventListener('shell:exec', (event) => {
    if (typeof event.detail === 'string') handler.postMessage(event.detail);
  });
  globalThis.__shellDeliver = (batch) => {
    dispatchEvent(new CustomEvent('shell:reply', { detail: batch }));
  };
})();
)JS";
}

}  // namespace bridgescripts
