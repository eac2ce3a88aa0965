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
  const encoder = new TextEncoder(), encode = encoder.encode.bind(encoder);
  // The host counts the text in UTF-8, which takes 1 to 3 bytes for each UTF-16 unit here:
  // only a text near the limit needs counting.
  const overLimit = (text) => text.length > maxMessage ||
    (text.length * 3 > maxMessage && encode(text).length > maxMessage);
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
    if (body === undefined || overLimit(body)) {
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
    script.replace(script.find("@MAX@"), 5, std::to_string(kBridgeLimits.maxBytes));
    return script;
}

std::string bridgeWorld() {
    std::string script = R"JS(
(() => {
  const handler = window.webkit.messageHandlers.shell;
  const post = handler.postMessage.bind(handler);
  const maxPosted = @MAX@ + 160;  // the message, its reply address and this document's name
  // This document's name for the host, which addresses every delivery of replies to it.
  const documentName = Math.floor(Math.random() * 0x7fffffff).toString(36) + '-' + Date.now().toString(36);
  const handOn = (replies) => dispatchEvent(new CustomEvent('shell:reply', { detail: replies }));
  // Deliveries come both as the engine's answers to posted messages and as scripts the host
  // runs here, and the engine keeps no order between the two: each is numbered, and none is
  // handed on before every one sent ahead of it.
  const early = new Map();
  let next = 0;
  const receive = (delivery) => {
    if (typeof delivery !== 'string') return;  // a call's reply went the other way
    const a = delivery.indexOf(':'), b = delivery.indexOf(':', a + 1);
    if (a < 0 || b < 0 || delivery.slice(0, a) !== documentName) return;
    const sequence = Number(delivery.slice(a + 1, b));
    if (sequence !== next) {
      if (sequence > next) early.set(sequence, delivery.slice(b + 1));
      return;
    }
    handOn(delivery.slice(b + 1));
    for (next++; early.has(next); next++) {
      const replies = early.get(next);
      early.delete(next);
      handOn(replies);
    }
  };
  const ignore = () => {};
  addEventListener('shell:exec', (event) => {
    // Only the page's own events bypass its size check; one that would be refused for its size
    // is not worth the host's time to take in.
    if (typeof event.detail !== 'string' || event.detail.length > maxPosted) return;
    post(documentName + ':' + event.detail).then(receive, ignore);
  });
  globalThis.__shellDeliver = receive;
})();
)JS";
    script.replace(script.find("@MAX@"), 5, std::to_string(kBridgeLimits.maxBytes));
    return script;
}

}  // namespace bridgescripts
