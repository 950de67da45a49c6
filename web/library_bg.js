// Emscripten library functions that SDL2's own JavaScript uses but does not declare, pulled
// in through one empty function the game calls at start-up.
mergeInto(LibraryManager.library, {
  // The pixel ratio SDL sizes the canvas with: the device's own, up to the page's cap
  // (Module.bgMaxPixelRatio), so the game draws the screen's real pixels.
  emscripten_get_device_pixel_ratio: function() {
    const ratio = window.devicePixelRatio || 1;
    const cap = Module['bgMaxPixelRatio'] || ratio;
    return Math.max(1, Math.min(ratio, cap));
  },
  bg_web_library_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  bg_web_library_deps: function() {},
  // Between frames of a still screen the game sleeps on a timer. A touch, a press or a key
  // wakes it at the next display frame rather than when the timer ends: the old timer's turn
  // is dropped (as the browser loop's own pause and resume drop it) and display frames run.
  // Also called by the automation channel, whose commands act at the next frame.
  bg_web_wake__deps: ['$Browser', 'emscripten_set_main_loop_timing'],
  bg_web_wake: function() {
    if (!Browser.mainLoop.func || Browser.mainLoop.method !== 'timeout') return;
    _emscripten_set_main_loop_timing(1, 1);
    Browser.mainLoop.resume();
  },
  bg_web_wake_on_input__deps: ['bg_web_wake'],
  bg_web_wake_on_input: function() {
    const wake = e => {
      if ((e.type === 'pointermove' || e.type === 'mousemove') && !e.buttons) return;
      _bg_web_wake();
    };
    for (const type of ['pointerdown', 'pointermove', 'mousedown', 'mousemove', 'touchstart', 'touchmove', 'keydown', 'wheel']) {
      document.addEventListener(type, wake, { capture: true, passive: true });
    }
  },

  // The game's sound in the browser's own audio nodes (src/platform/backend/sdl/web_audio.h).
  // The context is kept where the page looks for it (Module.SDL2.audioContext): the page wakes
  // it at the first touch, as browsers require.
  bg_audio_open__deps: ['$autoResumeAudioContext'],
  bg_audio_open: function(rate) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    // A 30 ms render buffer rather than the browser's smallest (10 ms on a desktop): a tap's
    // sound still comes no later than the frame that shows it (a browser shows a frame two or
    // three display frames after it is drawn), and the browser's audio thread wakes a third as
    // often, which is most of what a still screen with music costs.
    let ctx;
    try { ctx = new Context({ sampleRate: rate, latencyHint: 0.03 }); } catch (e) {
      try { ctx = new Context(); } catch (e2) { return 0; }
    }
    Module['SDL2'] = Module['SDL2'] || {};
    Module['SDL2'].audioContext = ctx;
    autoResumeAudioContext(ctx);
    // The desktop mixer's soft limiter, x / (1 + 0.6 |x|) * 1.1, over sums of up to four.
    const into = ctx.createGain();
    into.gain.value = 0.25;
    const limiter = ctx.createWaveShaper();
    const curve = new Float32Array(1025);
    for (let i = 0; i < curve.length; ++i) {
      const x = 4 * (i / 512 - 1);
      curve[i] = x / (1 + 0.6 * Math.abs(x)) * 1.1;
    }
    limiter.curve = curve;
    into.connect(limiter);
    limiter.connect(ctx.destination);
    const music = ctx.createGain();
    music.gain.value = 0;
    music.connect(into);
    const s = { ctx, into, music, clips: new Map(), voices: [], loop: null, resting: false, hidden: false, started: false };
    // Once the browser has let the sound run (after the first touch), effects play even while
    // the context wakes from a rest.
    const seen = () => { if (ctx.state === 'running') s.started = true; };
    ctx.addEventListener('statechange', seen);
    seen();
    Module.bgSound = s;
    return 1;
  },
  // A mono buffer of the browser's holding a copy of `count` floats of the game's memory.
  $bgMonoBuffer: function(ctx, samples, count, rate) {
    const buffer = ctx.createBuffer(1, count, rate);
    buffer.getChannelData(0).set(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
    return buffer;
  },
  bg_audio_play__deps: ['$bgMonoBuffer'],
  bg_audio_play: function(id, samples, count, rate, volume, pan) {
    const s = Module.bgSound;
    if (!s) return;
    let buffer = s.clips.get(id);
    if (!buffer) {
      buffer = bgMonoBuffer(s.ctx, samples, count, rate);
      s.clips.set(id, buffer);
    }
    // Before the first touch the browser keeps the sound off: effects are not saved up for it.
    if (!s.started || s.hidden) return;
    while (s.voices.length >= 32) {  // the oldest effect gives way
      const old = s.voices.shift();
      try { old.stop(); } catch (e) {}
    }
    const source = s.ctx.createBufferSource();
    source.buffer = buffer;
    // Equal-power panning of a mono clip, at the desktop mixer's level (half in each ear).
    const gain = s.ctx.createGain();
    gain.gain.value = volume * Math.SQRT1_2;
    source.connect(gain);
    let panner = null;
    if (s.ctx.createStereoPanner) {
      panner = s.ctx.createStereoPanner();
      panner.pan.value = pan;
      gain.connect(panner);
      panner.connect(s.into);
    } else {
      gain.connect(s.into);
    }
    source.onended = () => {
      const i = s.voices.indexOf(source);
      if (i >= 0) s.voices.splice(i, 1);
      source.disconnect();
      gain.disconnect();
      if (panner) panner.disconnect();
    };
    s.voices.push(source);
    source.start();
  },
  bg_audio_stop_effects: function() {
    const s = Module.bgSound;
    if (!s) return;
    for (const v of s.voices.splice(0)) { try { v.stop(); } catch (e) {} }
  },
  bg_audio_music_loop__deps: ['$bgMonoBuffer'],
  bg_audio_music_loop: function(samples, count, rate) {
    const s = Module.bgSound;
    if (!s || s.loop) return;
    const source = s.ctx.createBufferSource();
    source.buffer = bgMonoBuffer(s.ctx, samples, count, rate);
    source.loop = true;
    source.connect(s.music);
    source.start();
    s.loop = source;
  },
  // The music fades in and out over 0.3 s rather than clicking.
  bg_audio_music_gain: function(target) {
    const s = Module.bgSound;
    if (!s) return;
    const g = s.music.gain, now = s.ctx.currentTime;
    g.cancelScheduledValues(now);
    g.setValueAtTime(g.value, now);
    g.linearRampToValueAtTime(target, now + 0.3);
  },
  // The context runs unless nothing sounds (a rest, until the next sound) or the page is hidden.
  $bgSoundRuns: function(flag, on) {
    const s = Module.bgSound;
    if (!s) return;
    s[flag] = !!on;
    if (s.resting || s.hidden) s.ctx.suspend();
    else s.ctx.resume();
  },
  bg_audio_rest__deps: ['$bgSoundRuns'],
  bg_audio_rest: function(resting) { bgSoundRuns('resting', resting); },
  bg_audio_hidden__deps: ['$bgSoundRuns'],
  bg_audio_hidden: function(hidden) { bgSoundRuns('hidden', hidden); },
});
