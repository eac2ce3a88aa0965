'use strict';
// Consent: the notice at start while the player's choice is still needed, and a button for
// every action of the consent plugin, each showing its reply.
(() => {
  // The consent service's key and notice of this sample game.
  const API_KEY = 'starhopper-sample-key';
  const NOTICE_ID = 'starhopper-notice';
  const consent = (action, args) => services.call('DidomiPlugin', action, args);

  services.group('Consent', [
    ['Start consent', () => consent('initialize', [API_KEY, NOTICE_ID])],
    ['Show notice', () => consent('showNotice')],
    ['Preferences', () => consent('showPreferences')],
    ['Hide notice', () => consent('hideNotice')],
    ['Ads agreed?', () => consent('getUserConsent')],
    ['Consent needed?', () => consent('shouldUserStatusBeCollected')],
    // Never answered: it only hands the client the screen that hosts its notice.
    ['Set up consent UI', () => consent('setupUI')],
    ['Disagree to all', () => consent('setUserDisagreeToAll')],
    ['Agree to all', () => consent('setUserAgreeToAll')],
  ]);

  consent('initialize', [API_KEY, NOTICE_ID])
    .then(() => consent('shouldUserStatusBeCollected'))
    .then((collect) => (collect === 'true' ? consent('showNotice') : undefined))
    .catch(() => {});
})();
