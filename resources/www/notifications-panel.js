'use strict';
// Title-screen buttons for the notification permission; each shows its reply.
services.group('Notifications', [
  ['Ask for notifications', () => services.call('notificationAuthorization', 'requestNotificationAuthorization')],
  ['Notifications undecided?', () => services.call('notificationAuthorization', 'isNotificationDetermined')],
]);
