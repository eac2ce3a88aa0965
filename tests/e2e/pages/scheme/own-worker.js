'use strict';
// Loads what the page names into this worker, and says how that went.
onmessage = (e) => {
  let imported = 'ran';
  try {
    importScripts(e.data);
  } catch (error) {
    imported = error.name;
  }
  postMessage({ own: 'ran', imported });
};
