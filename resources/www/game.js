'use strict';
(() => {
  const canvas = document.getElementById('stars');
  const ctx = canvas.getContext('2d');
  const stars = [];
  const resize = () => { canvas.width = innerWidth; canvas.height = innerHeight; };
  addEventListener('resize', resize);
  resize();
  for (let i = 0; i < 160; i++) stars.push({ x: Math.random(), y: Math.random(), r: Math.random() * 1.8 + 0.3, s: Math.random() * 0.0006 + 0.0002 });
  const draw = () => {
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = '#ffffff';
    for (const star of stars) {
      star.y = (star.y + star.s) % 1;
      ctx.beginPath();
      ctx.arc(star.x * canvas.width, star.y * canvas.height, star.r, 0, Math.PI * 2);
      ctx.fill();
    }
    requestAnimationFrame(draw);
  };
  draw();
  let best = Number(localStorage.getItem('best') || 0);
  document.getElementById('best').textContent = best;
  document.getElementById('play').addEventListener('click', (event) => {
    best += 1;
    localStorage.setItem('best', String(best));
    document.getElementById('best').textContent = best;
    // detail is 0 for a button pressed from the keyboard, the click count for the mouse.
    console.log(`Star Hopper: play (${event.detail ? 'mouse' : 'keyboard'}), best ${best}`);
  });
  document.getElementById('play').focus();
  console.log('Star Hopper title screen ready');
})();
