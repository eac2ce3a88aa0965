'use strict';
// The preferences screen straight from the page, without the notice.
(async () => {
  const consent = (action, args) => services.call('DidomiPlugin', action, args);
  await consent('initialize', ['e2e-key', 'e2e-notice']);
  await consent('showPreferences');
})().catch((failure) => console.log('consent preferences failed ' + JSON.stringify(failure)));
