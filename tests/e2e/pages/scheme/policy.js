'use strict';
const result = (name, value) => console.log('RESULT ' + JSON.stringify({ name, value }));
const call = (service, action, args) => new Promise((resolve) => window.shell.exec(resolve, resolve, service, action, args));
const remote = new URLSearchParams(location.search).get('remote');
// (func (export "answer") (result i32) (i32.const 42))
const answerWasm = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 127, 3, 2, 1, 0, 7, 10, 1, 6, 97,
  110, 115, 119, 101, 114, 0, 0, 10, 6, 1, 4, 0, 65, 42, 11]);

// Resolves with 'load' or 'error', whichever the element gets.
function add(tag, properties) {
  const element = Object.assign(document.createElement(tag), properties);
  const settled = new Promise((resolve) => {
    element.addEventListener('load', () => resolve({ element, outcome: 'load' }));
    element.addEventListener('error', () => resolve({ element, outcome: 'error' }));
  });
  document.body.appendChild(element);
  return settled;
}

// Resolves once the page's policy refuses something under the directive.
const refusal = (directive) => new Promise((resolve) => {
  document.addEventListener('securitypolicyviolation', (e) => e.effectiveDirective === directive && resolve(directive));
});

// Runs the bundle's own worker, which loads `url` into itself and says how that went.
function inWorker(url) {
  return new Promise((resolve) => {
    const worker = new Worker('own-worker.js');
    worker.onmessage = (e) => {
      if (typeof e.data === 'string') dispatchEvent(new MessageEvent('message', { data: e.data }));
      else resolve(e.data);
    };
    worker.onerror = (e) => resolve({ own: 'error: ' + e.message });
    worker.postMessage(url);
  });
}

// Code the page's own script made, as game engines load theirs: a blob script and a blob worker.
async function blobCode() {
  const url = (text) => URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
  const script = await add('script', { src: url('window.blobScriptRan = true;') });
  const worker = await new Promise((resolve) => {
    const w = new Worker(url('postMessage(6 * 7);'));
    w.onmessage = (e) => resolve(e.data);
    w.onerror = (e) => resolve('error: ' + e.message);
  });
  return { script: script.outcome === 'load' && window.blobScriptRan === true, worker };
}

async function ownCode() {
  const frame = (await add('iframe', { src: 'own-frame.html' })).element;
  const worker = await inWorker('own-worker-import.js');
  return {
    blob: await blobCode(),
    ran,
    frame: frame.contentWindow.ownFrameRan === true,
    worker: worker.own,
    workerImport: worker.imported,
    eval: eval('6 * 7'),
    function: new Function('return 6 * 7')(),
    wasm: (await WebAssembly.instantiate(answerWasm)).instance.exports.answer(),
  };
}

async function remoteScripts() {
  const out = {};
  out.script = (await add('script', { src: remote + '/script.js' })).outcome;
  out.module = (await add('script', { type: 'module', src: remote + '/module.mjs' })).outcome;
  out.dynamicImport = await import(remote + '/module.mjs?dynamic').then(() => 'ran', (e) => e.name);
  out.workerImport = (await inWorker(remote + '/worker-import.js')).imported;
  try {
    const worker = new Worker(remote + '/worker.js');
    worker.onmessage = (e) => dispatchEvent(new MessageEvent('message', { data: e.data }));
    out.worker = 'created';
  } catch (e) {
    out.worker = e.name;
  }
  return out;
}

// Data from elsewhere is not code: the engine's defaults let it in.
async function remoteData() {
  return {
    fetch: await fetch(remote + '/data.json').then((r) => r.json(), (e) => e.name),
    image: (await add('img', { src: remote + '/pixel.svg' })).outcome,
  };
}

// Last: without a policy for them, nothing at all tells the page that these were refused.
async function remoteFrames() {
  const frame = refusal('frame-src');
  add('iframe', { src: remote + '/frame.html' });
  const object = refusal('object-src');
  add('object', { data: remote + '/frame.html', type: 'text/html' });
  return [await frame, await object];
}

addEventListener('load', async () => {
  result('own', await ownCode());
  const scripts = await remoteScripts();
  // Whatever the remote code sent the shell has been logged before this answer comes back.
  await call('Echo', 'echoFirst', ['done']);
  result('scripts', scripts);
  result('data', await remoteData());
  result('refused-frames', await remoteFrames());
});
