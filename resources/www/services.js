'use strict';
// Calls a native service and shows the reply on the title screen (and in the console).
window.services = (() => {
  const output = document.getElementById('reply');
  const show = (label, outcome, payload) => {
    const text = `${label}: ${outcome}${payload === undefined ? '' : ' ' + JSON.stringify(payload)}`;
    output.textContent = text;
    console.log('REPLY ' + text);
  };
  const call = (service, action, args = []) => new Promise((resolve, reject) => {
    window.shell.exec(
      (payload) => { show(`${service}.${action}`, 'ok', payload); resolve(payload); },
      (payload) => { show(`${service}.${action}`, 'failed', payload); reject(payload); },
      service, action, args);
  });
  const group = (title, buttons) => {
    const box = document.createElement('div');
    box.className = 'group';
    box.setAttribute('aria-label', title);
    for (const [label, onClick] of buttons) {
      const button = document.createElement('button');
      button.textContent = label;
      button.addEventListener('click', () => onClick().catch(() => {}));
      box.appendChild(button);
    }
    document.getElementById('services').appendChild(box);
  };
  return { call, group };
})();
