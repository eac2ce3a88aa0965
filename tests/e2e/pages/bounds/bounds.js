'use strict';
// A page at its worst for the host: calls at the bridge's limits, in the shapes that cost the host
// the most, as many as it can send. Each scenario starts on a key (the test gives the page the
// keyboard first), and logs "RESULT <json>" for the test to read.
const result = (name, value) => console.log('RESULT ' + JSON.stringify({ name, value }));
const limits = { bytes: 1024 * 1024, values: 64 * 1024 };
// As many copies of the unit as one call may carry; valuesEach is what the host counts for one
// copy and its comma.
const atTheLimits = (unit, valuesEach) => {
  const n = Math.min(Math.floor((limits.values - 16) / valuesEach), Math.floor((limits.bytes - 200) / (unit.length + 1)));
  return Array.from({ length: n }, () => JSON.parse(unit));
};
const shapes = {
  texts16: () => atTheLimits('"' + 'x'.repeat(16) + '"', 1),
  shortTexts: () => atTheLimits('"a"', 1),
  keyedObjects: () => atTheLimits('{"k":0}', 3),
  emptyObjects: () => atTheLimits('{}', 2),
  deep: () => atTheLimits('['.repeat(120) + ']'.repeat(120), 121),
  longText: () => ['x'.repeat(limits.bytes - 200)],
};

let frames = 0, flooding = false;
const counter = document.getElementById('frames');
const frame = () => {
  frames++;
  counter.textContent = frames;
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);

const call = (service, action, args) => new Promise((resolve) => window.shell.exec(
  (payload) => resolve({ ok: true, payload }), (payload) => resolve({ ok: false, payload }), service, action, args));

const scenarios = {
  // Calls answered at once, in the costliest shapes, kept in flight until the key "q"; meanwhile
  // the page counts its frames and says how long the longest wait between two was.
  async flood() {
    const inFlight = 8;
    const argsOf = [shapes.texts16(), shapes.keyedObjects(), shapes.emptyObjects(), shapes.deep(), shapes.longText()];
    let sent = 0, answered = 0, refused = 0, longestGap = 0, last = performance.now();
    flooding = true;
    const watch = (now) => {
      longestGap = Math.max(longestGap, now - last);
      last = now;
      if (flooding) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
    const startFrames = frames;
    console.log('flooding');
    await Promise.all(Array.from({ length: inFlight }, async () => {
      while (flooding) {
        const reply = await call('DidomiPlugin', 'getUserConsent', argsOf[sent++ % argsOf.length]);
        if (reply.ok) answered++; else refused++;
      }
    }));
    result('flood', { sent, answered, refused, frames: frames - startFrames, longestGap: Math.round(longestGap) });
  },

  // Calls that wait, for the notification prompt stays open, each holding arguments that take the
  // host the most memory for their size; then a call answered at once, which comes back after
  // every refusal of the calls before it.
  async waiting() {
    const total = 100, args = shapes.shortTexts();
    const outcomes = Array.from({ length: total }, () => call('notificationAuthorization', 'requestNotificationAuthorization', args));
    const settled = [];
    outcomes.forEach((outcome) => outcome.then((reply) => settled.push(reply)));
    await call('DidomiPlugin', 'getUserConsent', []);
    const refusals = settled.filter((reply) => !reply.ok);
    result('waiting', { total, refused: refusals.length, answered: settled.length - refusals.length, says: refusals.length ? refusals[0].payload : '' });
    const replies = await Promise.all(outcomes);
    result('answered', { ok: replies.filter((reply) => reply.ok).length });
  },

  // Calls sent all at once, faster than the host can take them in: the bridge holds them to the
  // same total on their way to the host.
  async burst() {
    const total = 300, args = shapes.longText();
    const replies = await Promise.all(Array.from({ length: total }, () => call('DidomiPlugin', 'getUserConsent', args)));
    const refusals = replies.filter((reply) => !reply.ok);
    result('burst', { total, ok: replies.length - refusals.length, refused: refusals.length, says: refusals.length ? refusals[0].payload : '' });
  },
};

const scenario = new URLSearchParams(location.search).get('scenario');
let started = false;
addEventListener('keydown', (event) => {
  console.log('KEY ' + event.key + ' ' + frames);
  if (event.key === 'q') flooding = false;
  if (event.key !== 's' || started) return;
  started = true;
  if (!scenarios[scenario]) { result('error', 'no scenario ' + scenario); return; }
  scenarios[scenario]().catch((e) => result('error', String(e)));
});
addEventListener('load', () => console.log('page ready'));
