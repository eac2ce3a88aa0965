'use strict';
// What the client remembers: the two answers right after a start.
(async () => {
  const consent = (action, args) => services.call('DidomiPlugin', action, args);
  await consent('initialize', ['e2e-key', 'e2e-notice']);
  await consent('getUserConsent');
  await consent('shouldUserStatusBeCollected');
  console.log('consent status done');
})().catch((failure) => console.log('consent status failed ' + JSON.stringify(failure)));
