'use strict';
// Each scenario calls the shell and logs "RESULT <json>" for the test to read.
const result = (name, value) => console.log('RESULT ' + JSON.stringify({ name, value }));
const call = (service, action, args) => new Promise((resolve) => {
  window.shell.exec(
    (payload) => resolve({ ok: true, type: typeof payload, payload }),
    (payload) => resolve({ ok: false, type: typeof payload, payload }),
    service, action, args);
});

const scenarios = {
  async roundtrip() {
    const args = ['plain', 'ünïcødé ✓ 🎮', '', 0, -12.5, 1e21, true, null, [1, [2, [3, 'deep']]], { k: 'v' }];
    result('echo', await call('Echo', 'echo', args));
    result('text', await call('Echo', 'echoFirst', ['exactly this text']));
    result('number', await call('Echo', 'echoFirst', [42]));
    result('nothing', await call('Echo', 'nothing', []));
    result('no-args', await call('Echo', 'echo'));
    result('error', await call('Echo', 'fail', ['Didomi error']));
  },

  async refusals() {
    result('unknown-service', await call('Nope', 'echo', []));
    result('unknown-action', await call('Echo', 'fly', []));
    result('args-not-array', await call('Echo', 'echo', 5));
    result('service-not-text', await call(7, 'echo', []));
    const cyclic = []; cyclic.push(cyclic);
    result('cyclic-args', await call('Echo', 'echo', [cyclic]));
    result('too-large', await call('Echo', 'echo', ['x'.repeat(40 * 1024 * 1024)]));
    // Past the page's own checks, straight to the bridge: arguments nested far too deep.
    dispatchEvent(new CustomEvent('shell:exec', { detail: 'deep.1:{"service":"Echo","action":"echo","args":' + '['.repeat(100000) + ']'.repeat(100000) + '}' }));
    result('after-deep', await call('Echo', 'echoFirst', ['alive']));
    // The raising action is never answered; the next call still is.
    window.shell.exec(() => result('raise', 'answered'), () => result('raise', 'failed'), 'Echo', 'raise', []);
    result('after-raise', await call('Echo', 'echoFirst', ['alive']));
  },

  // Texts that take two bytes a letter in UTF-8: the page's own check counts them as the host does.
  async sizeLimit() {
    const limit = 1024 * 1024;
    const overhead = JSON.stringify({ service: 'Echo', action: 'echoFirst', args: [''] }).length;
    const atTheLimit = 'é'.repeat(Math.floor((limit - overhead) / 2)) + 'x'.repeat((limit - overhead) % 2);
    const over = atTheLimit + 'x';
    const fits = await call('Echo', 'echoFirst', [atTheLimit]);
    result('at-limit', { ok: fits.ok, same: fits.payload === atTheLimit });
    result('over-limit', await call('Echo', 'echoFirst', [over]));
    // The same two, past the page's check: the host's answers, as the bridge hands them on.
    const statuses = {};
    addEventListener('shell:reply', (event) => {
      for (const [token, status] of JSON.parse(event.detail)) if (token.startsWith('direct.')) statuses[token] = status;
    });
    const direct = (token, text) => dispatchEvent(new CustomEvent('shell:exec', {
      detail: token + ':' + JSON.stringify({ service: 'Echo', action: 'echoFirst', args: [text] }) }));
    direct('direct.fits', atTheLimit);
    direct('direct.over', over);
    await call('Echo', 'nothing', []);
    result('direct', statuses);
  },

  async keepOpen() {
    const seen = [];
    window.shell.exec((payload) => seen.push(payload), () => seen.push('failure'), 'Echo', 'stream', [3]);
    setTimeout(() => result('stream', seen), 1500);
  },

  // Each relay makes one native thread send a kept-open reply to the listening call, the relay's
  // own last reply, and another kept-open reply: the page must see the three in that order.
  async ordering() {
    const seen = [];
    window.shell.exec((payload) => seen.push(payload), () => seen.push('failure'), 'Echo', 'listen', []);
    const relays = [];
    for (let n = 0; n < 400; n++) {
      relays.push(new Promise((resolve) => window.shell.exec((payload) => { seen.push(String(payload)); resolve(); },
        () => { seen.push('failure ' + n); resolve(); }, 'Echo', 'relay', [n % 2 === 0, n])));
    }
    await Promise.all(relays);
    await new Promise((r) => setTimeout(r, 300));  // the last kept-open replies
    let outOfOrder = 0, complete = 0;
    const at = new Map(seen.map((s, i) => [s, i]));
    for (let n = 0; n < 400; n++) {
      const before = at.get('before ' + n), own = at.get(String(n)), after = at.get('after ' + n);
      if (before === undefined || own === undefined || after === undefined) continue;
      complete++;
      if (!(before < own && own < after)) outOfOrder++;
    }
    result('ordering', { complete, outOfOrder, seen: seen.length });
  },

  async load() {
    const total = 10000, inFlight = 256;
    const answers = new Map();
    let sent = 0, done = 0;
    await new Promise((finish) => {
      const one = () => {
        if (sent >= total) return;
        const n = sent++;
        window.shell.exec((payload) => {
          answers.set(n, (answers.get(n) || 0) + 1);
          if (payload !== n) answers.set(n, -1000);
          if (++done === total) finish(); else one();
        }, () => { done++; one(); }, 'Echo', 'echoFirst', [n]);
      };
      for (let i = 0; i < inFlight; i++) one();
    });
    let once = 0;
    for (const count of answers.values()) if (count === 1) once++;
    // Give stray second replies a moment to show up.
    setTimeout(() => result('load', { total, once, distinct: answers.size }), 500);
  },

  async senders() {
    const reports = {};
    addEventListener('message', (event) => { if (event.data && event.data.label) reports[event.data.label] = event.data.out; });
    const add = (setup) => { const frame = document.createElement('iframe'); setup(frame); document.body.appendChild(frame); return frame; };
    // Other origins: refused before they load.
    const report = (label) => `<script>parent.postMessage({ label: '${label}', out: ['loaded'] }, '*');<\/script>`;
    add((f) => { f.src = 'data:text/html,' + encodeURIComponent(report('data-iframe')); });
    add((f) => { f.srcdoc = report('srcdoc-iframe'); });
    // The application's own page, but sandboxed into an origin of its own.
    add((f) => { f.setAttribute('sandbox', 'allow-scripts'); f.src = 'probe.html?label=sandboxed-iframe'; });
    // A same-origin empty frame, running what the page puts into it.
    const blank = add(() => {});
    try { blank.contentWindow.eval(`(${runProbe})('blank-iframe')`); } catch (e) { reports['blank-iframe'] = ['eval:' + e.name]; }
    await call('Echo', 'mark', ['top-page']);
    setTimeout(() => result('senders', reports), 2000);
  },

  async navigatedAway() {
    window.shell.exec(() => {}, () => {}, 'Echo', 'later', [800]);
    location.href = 'page2.html';
  },

  // Calls that cost the host far more to take in than the page to send, more than it takes in
  // before the page goes; the next page asks whether any of them ran as its own.
  async leaveDuringBurst() {
    if (location.search.includes('&after')) {
      result('strays', await call('Echo', 'strays', []));
      return;
    }
    const manyValues = Array.from({ length: 32000 }, () => ({}));
    for (let i = 0; i < 300; i++) window.shell.exec(null, null, 'Echo', 'note', manyValues);
    location.replace(location.href + '&after');
  },

  // The page answered a few calls, went to another page and came back: its calls are still answered.
  async backAgain() {
    const check = async () => result('back', await call('Echo', 'echoFirst', ['after coming back']));
    if (sessionStorage.getItem('left')) {
      await check();
      return;
    }
    sessionStorage.setItem('left', 'yes');
    for (let i = 0; i < 3; i++) await call('Echo', 'echoFirst', [i]);
    addEventListener('pageshow', (event) => { if (event.persisted) check(); });
    location.href = 'back.html';
  },

  async navigations() {
    const attempts = {
      link: () => { const a = document.createElement('a'); a.href = 'https://example.com/'; document.body.appendChild(a); a.click(); },
      location: () => { location.href = 'https://example.com/x'; },
      lookalikeHost: () => { location.href = 'app://game.evil/index.html'; },
      otherHost: () => { location.href = 'app://gamer/index.html'; },
      withPort: () => { location.href = 'app://game:8080/index.html'; },
      fileUrl: () => { location.href = 'file:///etc/passwd'; },
      dataUrl: () => { location.href = 'data:text/html,<h1>away</h1>'; },
      aboutBlank: () => { location.href = 'about:blank'; },
      windowOpen: () => { window.open('https://example.com/popup'); },
      targetBlank: () => { const a = document.createElement('a'); a.href = 'app://game/page2.html'; a.target = '_blank'; document.body.appendChild(a); a.click(); },
      form: () => { const f = document.createElement('form'); f.action = 'https://example.com/submit'; f.method = 'post'; document.body.appendChild(f); f.submit(); },
      metaRefresh: () => { const m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0;url=https://example.com/refresh'; document.head.appendChild(m); },
    };
    const marker = Math.random().toString(36).slice(2);
    window.name = marker;
    for (const [label, attempt] of Object.entries(attempts)) {
      try { attempt(); } catch (e) { console.log('attempt ' + label + ' threw ' + e.name); }
      await new Promise((r) => setTimeout(r, 300));
    }
    // Still the same page, and still reaching plugins.
    result('navigations', { samePage: window.name === marker && location.href.startsWith('app://game/'), reply: await call('Echo', 'echoFirst', ['still here']) });
  },
};

const scenario = new URLSearchParams(location.search).get('scenario');
addEventListener('load', () => {
  if (!scenarios[scenario]) { result('error', 'no scenario ' + scenario); return; }
  scenarios[scenario]().catch((e) => result('error', String(e)));
});
