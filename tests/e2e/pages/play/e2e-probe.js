'use strict';
// Added to the sample game for the tests: says where its Play button is, and asks for the
// notification permission at start when the page's address says so.
(() => {
  // The page is laid out in earnest once the web view shows, which resizes it.
  const report = () => {
    const r = document.getElementById('play').getBoundingClientRect();
    if (r.width === 0 || innerWidth === 0) return;
    console.log('PROBE play ' + JSON.stringify({ x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }));
  };
  addEventListener('load', report);
  addEventListener('resize', report);
  if (new URLSearchParams(location.search).get('ask') === 'notifications') {
    window.shell.exec(() => console.log('PROBE notifications answered'), () => {}, 'notificationAuthorization',
      'requestNotificationAuthorization', []);
  }
})();
