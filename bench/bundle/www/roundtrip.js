'use strict';
// Measures round trips through a channel: `send(n, done)` must call done(n) when the reply
// arrives. Logs one "BENCH {...}" line with microseconds per call.
window.runRoundTrips = async (label, send) => {
  const sequential = 5000, inFlightTotal = 50000, inFlight = 1000;
  const once = (n) => new Promise((resolve) => send(n, resolve));
  for (let i = 0; i < 500; i++) await once(i);  // warm up
  let t0 = performance.now();
  for (let i = 0; i < sequential; i++) await once(i);
  const sequentialUs = (performance.now() - t0) * 1000 / sequential;

  t0 = performance.now();
  await new Promise((finish) => {
    let sent = 0, done = 0;
    const next = () => {
      if (sent >= inFlightTotal) return;
      send(sent++, () => { if (++done === inFlightTotal) finish(); else next(); });
    };
    for (let i = 0; i < inFlight; i++) next();
  });
  const inFlightUs = (performance.now() - t0) * 1000 / inFlightTotal;
  console.log('BENCH ' + JSON.stringify({ label, sequentialUs, inFlightUs }));
};
