'use strict';
// A start that fails, a start that works, then the answers before and after agreeing to all.
(async () => {
  const consent = (action, args) => services.call('DidomiPlugin', action, args);
  await consent('initialize', ['e2e-key-without-notice']).catch(() => {});
  await consent('initialize', ['e2e-key', 'e2e-notice']);
  await consent('getUserConsent');
  await consent('shouldUserStatusBeCollected');
  await consent('setUserAgreeToAll');
  await consent('getUserConsent');
  await consent('shouldUserStatusBeCollected');
  console.log('consent flow done');
})().catch((failure) => console.log('consent flow failed ' + JSON.stringify(failure)));
