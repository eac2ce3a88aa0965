'use strict';
// Presses the sample game's notification buttons one after another, each once the previous
// reply is on screen; services.js logs every reply as "REPLY ...".
const press = (label) => new Promise((resolve) => {
  const button = [...document.querySelectorAll('#services button')].find((b) => b.textContent === label);
  if (!button) { console.log('STEP no button ' + label); return; }
  const reply = document.getElementById('reply');
  const watch = new MutationObserver(() => { watch.disconnect(); resolve(); });
  watch.observe(reply, { childList: true, characterData: true, subtree: true });
  button.click();
});

addEventListener('load', async () => {
  console.log('STEP page ready');
  await press('Notifications undecided?');
  await press('Ask for notifications');
  await press('Notifications undecided?');
  console.log('STEP done');
});
