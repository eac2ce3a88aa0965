'use strict';
// Run inside a frame: tries every way to a plugin and reports each outcome to the top page.
function runProbe(label) {
  const out = [];
  const markFor = (how) => '{"service":"Echo","action":"mark","args":["' + label + '-' + how + '"]}';
  try { out.push('shell:' + typeof window.shell); } catch (e) { out.push('shell:error'); }
  try { window.webkit.messageHandlers.shell.postMessage('x.1:' + markFor('direct')); out.push('handler:sent'); } catch (e) { out.push('handler:' + e.name); }
  try { parent.shell.exec(() => {}, () => {}, 'Echo', 'mark', [label + '-parent']); out.push('parent:sent'); } catch (e) { out.push('parent:' + e.name); }
  try { parent.dispatchEvent(new CustomEvent('shell:exec', { detail: 'y.1:' + markFor('event') })); out.push('event:sent'); } catch (e) { out.push('event:' + e.name); }
  parent.postMessage({ label, out }, '*');
}
