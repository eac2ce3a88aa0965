/*
 * Builds the two scripts that carry calls between the page and the host. In the page's world, exec
 * files the callbacks under a token and sends the token and JSON body as a 'shell:exec' event; the
 * bridge world adds the document's name and posts it to the host. Replies come back through
 * receive, which puts them in order and passes them on as 'shell:reply' events, where the token
 * finds the callbacks again.
 */
#include "shell/BridgeScripts.h"

#include "shell/CallBounds.h"

#include <string>

namespace bridgescripts {
namespace {

// Both worlds hand messages to each other as events on the window. One event object carries
// every message, as making one per message costs about as much again as handing it over; a
// message sent while that event is being dispatched (from a listener of the page's own) gets an
// event of its own.
const char* const kSender = R"JS(
  const sender = (type) => {
    const init = CustomEvent.prototype.initCustomEvent, dispatch = EventTarget.prototype.dispatchEvent;
    const event = new CustomEvent(type);
    let busy = false;
    return (detail) => {
      if (busy) {
        dispatch.call(window, new CustomEvent(type, { detail }));
        return;
      }
      busy = true;
      try {
        init.call(event, type, false, false, detail);
        dispatch.call(window, event);
      } finally {
        busy = false;
      }
    };
  };
)JS";

// Replaces each occurrence of name. The search goes on after the inserted value, so a value that
// held the name itself could not make the loop endless. The closing '@' belongs to the name, which
// keeps "@WAITING@" from matching inside "@WAITING_STATUS@".
void fill(std::string& script, const std::string& name, const std::string& value) {
    for (size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + value.size()))
        script.replace(at, name.size(), value);
}

}  // namespace

// The callbacks are stored before the event goes out, so a reply finds them however soon it comes.
// A reply of [["k3f.1",1,true,"hi",false]] runs success("hi") and drops the entry for token k3f.1;
// with true in the last place the entry stays for further replies. Refusals made here run the
// failure callback from a timer, after exec has returned.
std::string pageWorld() {
    std::string script = R"JS(
(() => {
  if (window.shell) return;
  const maxMessage = @MAX@;
@SENDER@
  const sendExec = sender('shell:exec');
  const listen = EventTarget.prototype.addEventListener.bind(window);
  const stringify = JSON.stringify, parse = JSON.parse, later = setTimeout;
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
    sendExec(token + ':' + body);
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
    // Were the limit 300, a text of 100 units would pass uncounted, as it takes 300 bytes at most;
    // one of 200 would be encoded and counted, and one of 301 refused outright.
    fill(script, "@MAX@", std::to_string(CallBounds{}.message.maxBytes));
    fill(script, "@SENDER@", kSender);
    return script;
}

// A delivery reads "documentName:sequence:replies". If number 1 arrives while next is 0, it waits
// in early; once 0 arrives and is handed on, the loop takes 1 out as well and next ends at 2. A
// number below next is dropped, so a repeated delivery is not handed on twice. Refusals made in
// this world go straight to handOn and use up no number.
std::string bridgeWorld() {
    std::string script = R"JS(
(() => {
  const handler = window.webkit.messageHandlers.shell;
  const post = handler.postMessage.bind(handler);
  const maxPosted = @MAX@ + 160;  // the message, its reply address and this document's name
  const maxWaiting = @WAITING@, perCall = @PERCALL@;
  // This document's name for the host, which addresses every delivery of replies to it.
  const documentName = Math.floor(Math.random() * 0x7fffffff).toString(36) + '-' + Date.now().toString(36);
@SENDER@
  const handOn = sender('shell:reply');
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
  // What the messages posted and not yet answered weigh: on their way to the host, or held by it
  // for calls that wait.
  let waiting = 0;
  // A call the host never gets is answered here, so that the page is not left waiting for it.
  const refuse = (detail, status, why) => {
    const token = detail.slice(0, detail.indexOf(':'));
    setTimeout(() => handOn(JSON.stringify([[token, status, true, 'Refused: ' + why, false]])), 0);
  };
  addEventListener('shell:exec', (event) => {
    const detail = event.detail;
    // Only the page's own events bypass its size check; one that would be refused for its size
    // is not worth the host's time to take in.
    if (typeof detail !== 'string' || detail.length > maxPosted) return;
    const weight = detail.length + perCall;
    if (waiting + weight > maxWaiting) {
      refuse(detail, @WAITING_STATUS@, 'the calls on their way to the host and waiting for replies hold ' + waiting +
        ' bytes, and this one\'s ' + weight + ' more would pass the limit of ' + maxWaiting);
      return;
    }
    let answer;
    try {
      answer = post(documentName + ':' + detail);
    } catch (e) {
      refuse(detail, @MALFORMED_STATUS@, 'the host cannot take the message: ' + e.message);
      return;
    }
    waiting += weight;
    const settled = () => { waiting -= weight; };
    // A failed answer is the only word this call will get: no reply of the host's can follow it.
    answer.then((delivery) => { settled(); receive(delivery); }, (e) => {
      settled();
      refuse(detail, @MALFORMED_STATUS@, 'the host did not take the message: ' + e);
    });
  });
  globalThis.__shellDeliver = receive;
})();
)JS";
    const CallBounds bounds;
    fill(script, "@MAX@", std::to_string(bounds.message.maxBytes));
    // A call's weight comes off the total when its post settles, whether it succeeded or failed. A
    // detail of 1000 characters weighs 1000 + 1024 = 2024, so 33156 of them fit under the default
    // 67108864 and the next is refused; reaching the limit exactly is still allowed.
    fill(script, "@WAITING@", std::to_string(bounds.waitingBytes));
    fill(script, "@PERCALL@", std::to_string(bounds.bytesPerCall));
    // A scoped enum does not turn into a number by itself, hence the cast. The page runs the
    // failure callback for a status other than 1, so for this 24 and the 22 below.
    fill(script, "@WAITING_STATUS@", std::to_string(static_cast<int>(ResultStatus::WaitingLimitReached)));
    fill(script, "@MALFORMED_STATUS@", std::to_string(static_cast<int>(ResultStatus::MalformedMessage)));
    fill(script, "@SENDER@", kSender);
    return script;
}

}  // namespace bridgescripts
